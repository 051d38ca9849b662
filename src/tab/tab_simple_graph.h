// The logic behind the simple page's waveform graph: it shows the focused
// sample's media file with the regions of every sample cut from it and the
// focused sample's start, loop and stop markers; turns marker drags into
// loop edit records (the sample changes while it is dragged, one undo step
// per drag; a drag let go off the graph, or one that loses the mouse, leaves
// the sample as it was), clicks into sample selection, the wheel, pans and the zoom
// commands into views; keeps the markers in view when the focus moves; adds
// the level envelope of the rendered sample over the media when loops are
// shown; and shows the recording overlay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>

#include "audio/stroke_cache.h"

class CGraphCurveEvent;
class CGraphMarkerEvent;
class CGraphMouseEvent;
class CPnlWaveGraph;

namespace Project {
class CProject;
class CStroke;
class CSyncDescriptor;
} // namespace Project
namespace VAudio {
class CAThumbFile;
class CAThumbStroke;
} // namespace VAudio

namespace TabSimple {

// What the graph handler needs of the page.
class IGraphHandler {
public:
    virtual CPnlWaveGraph* GraphHandler_GetGraph() = 0;
    virtual std::shared_ptr<VAudio::CAThumbFile>& GraphHandler_GetMediaThumb() = 0;
    virtual bool GraphHandler_HasMediaThumb() const = 0;
    virtual bool GraphHandler_IsPlaying() const = 0;
    // The waveform's context menu at a sample position.
    virtual void GraphHandler_ShowContextMenu(double position) = 0;
    // A marker of the focused stroke moved: its loop goes to the other selected strokes.
    virtual void GraphHandler_MarkerUpdated() = 0;
    virtual void GraphHandler_ToggleStrokeSelection(int strokeId) = 0;
    virtual ~IGraphHandler() = default;
};

class CGraphHandler : private VAudio::IStrokeRenderedListener {
public:
    // The recording overlay's states.
    enum EOverlay : int { kOverlayNone = 0, kOverlayImporting = 1, kOverlayArmed = 2, kOverlayRecording = 3 };
    // Marker bits of the visible-markers set.
    enum EVisible : uint32_t { kVisibleStart = 2, kVisibleStop = 4, kVisibleLoopStart = 8 };
    // Rebuild bits.
    enum ERebuild : uint8_t { kRebuildMedia = 1, kRebuildEnvelope = 2, kRebuildChannels = 4 };
    // The envelope layer's key.
    static constexpr int kEnvelopeLayer = 2;

    struct SStrokeRegion {
        int strokeId = 0;
        int start = 0;
        int end = 0;
    };

    explicit CGraphHandler(IGraphHandler& owner);
    ~CGraphHandler() override;
    CGraphHandler(const CGraphHandler&) = delete;
    CGraphHandler& operator=(const CGraphHandler&) = delete;

    // After a project change (called with a focus).
    void OnSync(Project::CStroke& focused, const Project::CSyncDescriptor& descriptor);
    // Without a focus: the graph is emptied.
    void Clear();
    // A project was opened.
    void ResetState();

    void OnGraphMouse(CGraphMouseEvent& event);
    void OnGraphMarker(CGraphMarkerEvent& event);
    void OnGraphPan(CGraphCurveEvent& event);
    // The magnifier key ('M') down or up; true when the handler took it.
    bool OnMagnifyKey(bool down);

    // Views.
    void ZoomAudioFile();
    void ZoomStartStop();
    void ZoomStart();
    void ZoomLoop();
    void ZoomIn(double factor);
    void ZoomOut(double factor);
    void ZoomToRange(int first, int last);
    // Vertical zoom: 1 / factor as the scale; back to 1; points up or down (0 to 100).
    void SetVerticalZoom(double factor);
    void ResetVerticalZoom();
    void StepVerticalZoom(double points);
    // "All" of the context menu: the scale 1 without a refresh.
    void ShowAllVertically();

    void SetRecordOverlay(int state, int key);
    // After a view change: note the visible markers, split stereo channels
    // when zoomed in closely, rebuild the layers.
    void Refresh();

    // State, for the page and the tests.
    const std::vector<SStrokeRegion>& GetRegions() const { return m_regions; }
    uint32_t GetVisibleMarkers() const { return m_visibleMarkers; }
    bool IsDragging() const { return m_dragging; }
    bool IsPanning() const { return m_panning; }
    bool IsMagnifying() const { return m_magnifying; }
    bool IsEnvelopeShown() const { return m_showEnvelope; }
    bool AreChannelsSplit() const { return m_splitChannels; }
    double GetYZoom() const { return m_yZoom; }
    double GetYScale() const { return m_yScale; }
    CPnlWaveGraph* GetGraph() const { return m_graph; }

    // Selects the sample at a position of the focused media file (modifier
    // bits as CModifierKeys; focusOnly false also makes it the active one).
    void SelectSampleAt(int position, uint32_t modifiers, bool focusOnly);

private:
    class CBatch;
    void BeginBatch();
    void EndBatch();
    void UpdateMarkers(const Project::CProject& project, const Project::CStroke& stroke, bool dragging);
    void RebuildLayers();
    // The envelope waits for the focused stroke's render: the layers are
    // rebuilt when the stroke cache has rendered it.
    void OnStrokeRendered(int strokeId) override;
    void NoteVisibleMarkers(int first, int last);
    void KeepMarkersInView(const Project::CStroke& stroke);
    // The markers' part of keeping them in view; false when the view stays
    // as it is.
    bool FollowMarkers(const Project::CStroke& stroke);
    // A view taken over from another media file ends no later than this
    // file's whole view and is no wider; false when it already fits.
    bool FitViewToMedia();
    void ApplyYZoom();
    void ShowRange(double first, double last);
    void EditFocused(int kind, int first, int second, bool phaseReleased, bool snap);
    // A marker drag begins on the project's focused sample: the undo
    // history holds it as a gesture, with the values of the sample it may
    // change as the drag finds them.
    void NoteDragStart(const Project::CProject* project);
    // The marker drag is called off: those values go back into the sample,
    // and nothing else changes.
    void TakeDragBack();

    uint32_t m_visibleMarkers = 0;
    int m_visibleWidth = 0;
    // The media file whose sample the view was last kept for (-1 none).
    int m_viewMediaId = -1;
    // And the length of its file then, in frames (0: missing, or none).
    int m_viewFrames = 0;
    IGraphHandler& m_owner;
    CPnlWaveGraph* m_graph;
    double m_yScale = 1.0;
    double m_yZoom = 0.0;
    bool m_showEnvelope = false;
    bool m_splitChannels = false;
    int m_batchDepth = 0;
    CPnlWaveGraph* m_batchGraph = nullptr;
    // A batch's end draws the graph at once, as the GUI thread may go on
    // working; but not from a project's opening to the end of its first
    // sync, which draws the whole page anew.
    bool m_drawAtOnce = false;
    uint8_t m_rebuild = 0;
    bool m_dragging = false;
    bool m_dragEnded = false;
    bool m_panning = false;
    std::shared_ptr<VAudio::CAThumbStroke> m_envelopeThumb;
    // Told by the stroke cache when a stroke has been rendered (from the
    // first wait for one on).
    VAudio::CStrokeCache* m_renderedFrom = nullptr;
    int m_magnifySaved[2] = {0, 0};
    bool m_magnifying = false;
    std::vector<SStrokeRegion> m_regions;
};

} // namespace TabSimple
