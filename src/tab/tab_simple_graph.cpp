// The simple page's waveform handler, and the page's context menu of the
// waveform and its choice of the media file the graph shows.
#include "tab_simple_graph.h"

#include <algorithm>
#include <cmath>

#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "audio/stroke_cache.h"
#include "audio/stroke_handles.h"
#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "kestor/base/file_system.h"
#include "kestor/product/note_names.h"
#include "loop_edit.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/named_values.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab_simple.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"

namespace TabSimple {

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace FP = Project::FocusParam;
namespace SysP = Project::SystemParam;

namespace {

// The project is looked up on every call and not kept, since it can be replaced while the handler
// lives. OnGraphMarker, for one, asks again after a drag was called off. Null means there is no
// manager or no project.
Project::CProject* GraphProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

// A stroke holds two loop lengths, and the short-loop switch tells which one counts. Whether the
// loop is on at all is not tested, so callers check that first.
double LoopLengthOf(const Project::CStroke& stroke)
{
    return stroke.GetParam(SP::kShortLoopEnabled).AsBool() ? stroke.GetParam(SP::kLoopLengthShort).GetNumber()
                                                           : stroke.GetParam(SP::kLoopLengthLong).GetNumber();
}

// Where the focused sample ends on the graph: the loop's end with the loop
// on, else the stop.
double RegionEndOf(const Project::CStroke& stroke)
{
    // With the loop on from 1000 and a length of 500 the region ends at 1500, wherever the stop
    // parameter lies. With the loop off the stop decides.
    return stroke.GetParam(SP::kLoopEnabled).AsBool() ? stroke.GetParam(SP::kLoopStart).GetNumber() + LoopLengthOf(stroke)
                                                      : stroke.GetParam(SP::kStop).GetNumber();
}

// Converting a double outside the int range is undefined in C++, so the value is clamped first.
// The fraction is cut towards zero: 12.9 becomes 12 and -5.5 becomes -5.
int ToInt(double value)
{
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// The stroke cache has rendered the stroke (or there is no cache to wait for).
bool IsStrokeRendered(int strokeId)
{
    VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance();
    if (!cache)
        return true;
    // An unfinished job of this stroke means that it has yet to be rendered. A stroke without a
    // job in the list counts as rendered.
    for (const VAudio::SRenderJob& job : cache->GetRenderer().GetJobs())
        if (job.strokeId == strokeId && job.IsUnfinished())
            return false;
    return true;
}

// The index is the rank worked out in UpdateMarkers: 0 for a sample of another zone, 1 for one in
// the zone of the focused sample, 2 for a selected one and 3 for the focused one. The value is
// passed on as the label mode.
const uint32_t kSampleRegionStyles[4] = {0, 1, 2, 3};

} // namespace

// --- Construction and batches ---------------------------------------------------------------

CGraphHandler::CGraphHandler(IGraphHandler& owner) : m_owner(owner), m_graph(owner.GraphHandler_GetGraph()) {}

CGraphHandler::~CGraphHandler()
{
    // Only the cache it listens to, if that still lives.
    if (m_renderedFrom && m_renderedFrom == VAudio::CStrokeCache::GetInstance())
        m_renderedFrom->RemoveRenderedListener(this);
    m_envelopeThumb.reset();
    m_regions.clear();
}

// Batches may be nested. The depth goes up with each call, but only the step from 0 to 1 makes the
// graph hold back its drawing. A call without its EndBatch would leave the graph in that state.
void CGraphHandler::BeginBatch()
{
    if (m_batchDepth++ == 0 && m_graph) {
        // The graph is remembered so that EndUpdate goes to the one that got BeginUpdate.
        m_batchGraph = m_graph;
        m_batchGraph->BeginUpdate();
    }
}

// Closing an inner batch, 2 to 1 for example, just counts down; the step from 1 to 0 does the
// work. A call without an open batch is ignored, so the depth does not drop below 0.
void CGraphHandler::EndBatch()
{
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    // The layers are rebuilt while the graph still holds back its drawing, so markers and curves
    // that changed in one batch appear together.
    RebuildLayers();
    if (m_batchGraph) {
        m_batchGraph->EndUpdate();
        // Refresh marks the graph for painting and Update paints what is marked at once, so the
        // order matters. Without Update the painting waits for the event loop.
        m_batchGraph->Refresh();
        if (m_drawAtOnce)
            m_batchGraph->Update();
    }
    m_batchGraph = nullptr;
}

// Empties the graph and drops what was built for it. The view and drag state stay as they are;
// ResetState deals with those.
void CGraphHandler::Clear()
{
    if (m_graph)
        m_graph->Clear();
    m_regions.clear();
    m_envelopeThumb.reset();
}

// Puts the flags and the remembered view back to their start values without touching the graph
// itself.
void CGraphHandler::ResetState()
{
    m_dragging = false;
    m_panning = false;
    m_showEnvelope = false;
    m_splitChannels = false;
    m_visibleMarkers = 0;
    // With -1 here the next media file counts as another one in KeepMarkersInView, and with no
    // visible markers noted FollowMarkers shows it whole.
    m_viewMediaId = -1;
    m_viewFrames = 0;
    // Until the next sync has ended, the end of a batch marks the graph for painting without
    // forcing the painting.
    m_drawAtOnce = false;
}

// --- Sync ---------------------------------------------------------------------------------------

void CGraphHandler::OnSync(Project::CStroke& focused, const Project::CSyncDescriptor& d)
{
    // From the end of this sync on, a batch's end draws the graph at once.
    struct SSynced {
        // The destructor sets the flag on every way out of this method, the early returns
        // included. As it runs after the batch below has closed, the first sync itself still
        // leaves the painting to the event loop.
        bool& drawAtOnce;
        ~SSynced() { drawAtOnce = true; }
    } synced{m_drawAtOnce};
    Project::CProject* project = GraphProject();
    if (!project || !m_graph)
        return;
    // The stroke parameters whose change calls for new markers. A parameter that UpdateMarkers
    // reads has to be in this list, or changing it alone would leave the old markers on the graph.
    static const int kMarkerParams[] = {SP::kIsEnabled,        SP::kStart,         SP::kLoopEnabled,
                                        SP::kShortLoopEnabled, SP::kLoopStart,     SP::kLoopLengthLong,
                                        SP::kLoopLengthShort,  SP::kFadeOutEnable, SP::kFadeOutLength,
                                        SP::kLoopXFModeLong,   SP::kLoopXFadeLengthLong,
                                        SP::kLoopXFadeShort,   SP::kStop,          SP::kEnd,
                                        SP::kBegin};
    // A change of either the focused stroke or the focused media file counts as a move of the
    // focus.
    const bool focusMoved = d.IsFocusParamChanged(FP::kStrokeID) || d.IsFocusParamChanged(FP::kMediaID);
    bool matters = d.IsAllLevel() || d.IsGraphLevel() || focusMoved || d.IsFocusParamChanged(FP::kSelection) ||
                   d.IsZoneParamChanged(ZP::kRootKey) || d.IsZoneParamChanged(ZP::kIsEnabled) ||
                   d.IsSystemParamChanged(SysP::kLoopOut);
    for (int id : kMarkerParams)
        matters = matters || d.IsStrokeParamChanged(id);
    if (!matters)
        return;
    // UpdateMarkers removes markers and sets them again. The batch keeps the states in between
    // from showing.
    BeginBatch();
    UpdateMarkers(*project, focused, m_dragging);
    // The curves of the sample focused before do not fit the new one, so the switches go back and
    // the layers are marked for rebuilding. Refresh splits the channels again when the view is
    // close enough.
    if (focusMoved) {
        m_showEnvelope = false;
        m_splitChannels = false;
        m_rebuild |= kRebuildMedia | kRebuildEnvelope | kRebuildChannels;
    }
    // These parameters decide how the loop sounds or where it lies, so a change in one of them
    // makes the drawn envelope out of date.
    static const int kEnvelopeParams[] = {SP::kStart,           SP::kLoopStart,      SP::kLoopLengthLong,
                                          SP::kLoopEnabled,     SP::kLoopLengthShort, SP::kLoopXFadeLengthLong,
                                          SP::kLoopXFModeLong,  SP::kLoopXFadeShort,  SP::kShortLoopEnabled};
    bool envelope = d.IsSystemParamChanged(SysP::kLoopOut);
    for (int id : kEnvelopeParams)
        envelope = envelope || d.IsStrokeParamChanged(id);
    if (envelope) {
        // The envelope shows when the system's loop switch and the sample's own loop are both on.
        // The rebuild is requested even if one is off, since the rebuild is also what removes the
        // old envelope.
        m_showEnvelope = project->GetSystemParam(SysP::kLoopOut).AsBool() &&
                         focused.GetParam(SP::kLoopEnabled).AsBool();
        m_rebuild |= kRebuildEnvelope;
    }
    // This comes before the batch ends, so a Refresh inside it changes the view and leaves the
    // layers to EndBatch, which rebuilds them once.
    if (focusMoved)
        KeepMarkersInView(focused);
    EndBatch();
}

// Draws the markers anew from the stroke's parameters. The kinds depend on the loop: with it, a
// start flag and a loop-stop marker plus cross-fade bands; without it, one start-stop marker plus
// the fade-out. While a marker is being dragged, those main markers are not set here.
void CGraphHandler::UpdateMarkers(const Project::CProject& project, const Project::CStroke& stroke, bool dragging)
{
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    // The upper bound for dragging. Without a thumb of the media file the stroke's own end
    // parameter serves instead.
    const int frames = thumb ? thumb->GetEndFrame() : ToInt(stroke.GetParam(SP::kEnd).GetNumber());
    const bool recording = m_graph->GetRecordState() == kOverlayRecording;
    // These three are removed first and set again further down only if they have a length, so a
    // fade that was turned to 0 disappears.
    m_graph->RemoveMarker(Plot::MARKER_LOOP_START_XFADE);
    m_graph->RemoveMarker(Plot::MARKER_LOOP_END_XFADE);
    m_graph->RemoveMarker(Plot::MARKER_FADE_OUT);
    const int start = ToInt(stroke.GetParam(SP::kStart).GetNumber());
    const int stop = ToInt(stroke.GetParam(SP::kStop).GetNumber());
    if (stroke.GetParam(SP::kLoopEnabled).AsBool()) {
        const int loopStart = ToInt(stroke.GetParam(SP::kLoopStart).GetNumber());
        const double length = LoopLengthOf(stroke);
        // The sum is cut to a whole frame once. A loop start of 100.6 and a length of 50.6 end at
        // 151, while cutting both before adding would give 150.
        const int loopEnd = ToInt(stroke.GetParam(SP::kLoopStart).GetNumber() + length);
        m_graph->RemoveMarker(Plot::MARKER_START_STOP);
        if (!dragging) {
            // The start and the loop start stay the second start's distance apart.
            const int apart = ToInt(project.GetSecondaryStartDistance(stroke));
            // The last two arguments bound the drag. With a distance of 200, a start at 1000 and a
            // loop start at 5000, the start can move from 0 to 4800 and the loop start cannot go
            // below 1200, so neither marker can be pulled into the other's distance.
            m_graph->SetMarkerRange(Plot::MARKER_START_FLAG, start, start, 0, loopStart - apart);
            m_graph->SetMarkerRange(Plot::MARKER_LOOP_STOP, loopStart, loopEnd, start + apart, frames);
        }
        // A long loop stores its cross-fade in frames. A short loop stores a setting, which is
        // turned into frames with the help of the loop's length.
        const int xfade =
            ToInt(stroke.GetParam(SP::kShortLoopEnabled).AsBool()
                      ? Project::LoopXFadeFrames(stroke.GetParam(SP::kLoopXFadeShort).AsInt(),
                                                 stroke.GetParam(SP::kLoopLengthShort).GetNumber())
                      : stroke.GetParam(SP::kLoopXFadeLengthLong).GetNumber());
        // Both bands end at their loop point. A cross-fade of 100 in a loop from 1000 to 3000 is
        // shown from 900 to 1000 and from 2900 to 3000.
        if (xfade > 0) {
            m_graph->SetMarkerRange(Plot::MARKER_LOOP_START_XFADE, loopStart - xfade, loopStart, 0, frames);
            m_graph->SetMarkerRange(Plot::MARKER_LOOP_END_XFADE, loopEnd - xfade, loopEnd, 0, frames);
        }
    } else {
        m_graph->RemoveMarker(Plot::MARKER_START_FLAG);
        m_graph->RemoveMarker(Plot::MARKER_LOOP_STOP);
        // The marker is left out while it is in the user's hand and also while a recording overlay
        // shows.
        if (!dragging && !recording)
            m_graph->SetMarkerRange(Plot::MARKER_START_STOP, start, stop, 0, frames);
        // The fade-out lies before the stop: a length of 4800 with the stop at 48000 is drawn from
        // 43200 to 48000.
        const int fade = stroke.GetParam(SP::kFadeOutLength).AsInt();
        if (stroke.GetParam(SP::kFadeOutEnable).AsBool() && fade > 0)
            m_graph->SetMarkerRange(Plot::MARKER_FADE_OUT, stop - fade, stop, 0, frames);
    }

    // One region for every sample cut from the focused media file.
    m_graph->RemoveMarker(Plot::MARKER_CURVE);
    // This list mirrors the regions drawn on the graph. SelectSampleAt uses it to find what a
    // Shift click covers, and OnGraphMarker updates it while a start flag is moved.
    m_regions.clear();
    const int mediaId = stroke.GetParam(SP::kFileID).AsInt();
    const int focusedId = stroke.GetGlobalId();
    const Project::CZone* focusedZone = project.GetZoneOfStroke(focusedId);
    for (auto zone = project.ZonesBegin(); zone != project.ZonesEnd(); ++zone) {
        int number = 0;
        for (const auto& other : (*zone)->GetStrokes()) {
            // The number counts all samples of the zone, also those cut from other files that are
            // skipped next. With three samples and the second from another file, the labels read
            // Sample 1 and Sample 3.
            ++number;
            if (other->GetParam(SP::kFileID).AsInt() != mediaId)
                continue;
            const int id = other->GetGlobalId();
            const bool selected = project.IsSelected(1, id);
            // A sample counts as enabled only if its zone is enabled too.
            const bool enabled = (*zone)->IsEnabled() && other->GetParam(SP::kIsEnabled).AsBool();
            // The first match decides, so the focused sample keeps its own style even when it is
            // selected as well.
            const uint32_t style = id == focusedId                ? kSampleRegionStyles[3]
                                   : selected                     ? kSampleRegionStyles[2]
                                   : zone->get() == focusedZone ? kSampleRegionStyles[1]
                                                                  : kSampleRegionStyles[0];
            Plot::SCurveMarkerStyle look;
            // The region has one colour while recording and another otherwise. An alpha of 100 out
            // of 255 lets the waveform show through.
            const wxColour region = CGuiStyle::GetColour(recording ? 9 : 8);
            look.brush = wxBrush(wxColour(region.Red(), region.Green(), region.Blue(), 100));
            look.pen = wxPen(wxColour(region.Red(), region.Green(), region.Blue(), 100), 1);
            look.labelA = CGuiStyle::GetColour(enabled ? 53 : 51);
            look.labelB = selected ? CGuiStyle::GetColour(5) : CGuiStyle::GetColour(enabled ? 53 : 51);
            look.labelBackground = selected ? CGuiStyle::GetColour(10) : CGuiStyle::GetColour(50);
            // Darkens the label of a sample that is selected but not focused, which sets it apart
            // from the focused one.
            if (style == 2 && enabled)
                look.labelBackground = ScaleColourDarker(look.labelBackground, 0.7f);
            Plot::SCurveMarkerLabels labels;
            labels.textA = Kestor::Product::NoteName((*zone)->GetRootKey());
            labels.textB = wxString::Format("Sample %d", number);
            labels.labelMode = static_cast<int>(style);
            labels.unused = enabled;
            labels.emphasis = selected;
            labels.id = id;
            const int regionStart = ToInt(other->GetParam(SP::kStart).GetNumber());
            // The end follows the loop when it is on, so the region covers what is used of the
            // file and can differ from the stop parameter.
            const int regionEnd = ToInt(RegionEndOf(*other));
            m_graph->SetCurveMarker(regionStart, regionEnd, look, labels, 0);
            m_regions.push_back({id, regionStart, regionEnd});
        }
    }
    std::stable_sort(m_regions.begin(), m_regions.end(),
                     [](const SStrokeRegion& a, const SStrokeRegion& b) { return a.start < b.start; });
}

// --- Layers ---------------------------------------------------------------------------------------

void CGraphHandler::RebuildLayers()
{
    // Carries out what the flags in m_rebuild ask for and leaves in them what has to wait. Without
    // a graph or a media thumb there is nothing to draw on, and the requests are dropped, a
    // waiting envelope included.
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    if (!m_graph || !thumb) {
        m_rebuild = 0;
        return;
    }
    if (m_rebuild & (kRebuildMedia | kRebuildChannels)) {
        // Split view draws two curves from the same thumb: the first as the source, the second as
        // a layer on top. Otherwise a single curve stands for the file.
        if (m_splitChannels) {
            m_graph->SetSourceWithSpec(thumb, SPlotCurveSpec(0, 5, 1, 4));
            m_graph->AddLayer(thumb, SPlotCurveSpec(4, 5, 1, 5));
        } else {
            m_graph->SetSourceWithSpec(thumb, SPlotCurveSpec(0, 5, 1, 3));
        }
        // A newly set source is followed by a new envelope layer, so that the envelope lies over
        // the curve just drawn.
        if (m_showEnvelope)
            m_rebuild |= kRebuildEnvelope;
    }
    // Collects the work that cannot be done yet. It becomes the new value of m_rebuild at the end.
    uint8_t left = 0;
    if (m_rebuild & kRebuildEnvelope) {
        // The old layer goes first in every case. Turning the envelope off therefore needs no step
        // of its own: it is removed and not added again.
        m_graph->RemoveLayer(kEnvelopeLayer);
        m_envelopeThumb.reset();
        Project::CProject* project = GraphProject();
        if (m_showEnvelope && project && project->HasFocus()) {
            const Project::CStroke& stroke = *project->GetFocusedStroke();
            // The sample as it sounds, over the media; only once the stroke
            // cache has rendered it, so that nothing here waits for that.
            if (IsStrokeRendered(stroke.GetGlobalId())) {
                const double loopStart = stroke.GetParam(SP::kLoopStart).GetNumber();
                const double start = stroke.GetParam(SP::kStart).GetNumber();
                m_envelopeThumb = std::make_shared<VAudio::CAThumbStroke>(
                    VAudio::GetCachedStrokeRef(*project, stroke), VAudio::SRenderSettings(), loopStart);
                SPlotCurveSpec envelope(1, 5, kEnvelopeLayer, 2);
                // The envelope counts frames from the sample's start, the media curve from the
                // start of the file. With a start of 1000, a loop start of 5000 and a length of
                // 2000 the offset is -1000 and the limits are 4000 and 6000, so just the loop is
                // covered.
                envelope.offset = -ToInt(start);
                envelope.startLimit = ToInt(loopStart - start);
                envelope.endLimit = ToInt(loopStart - start + LoopLengthOf(stroke));
                const double mediaRate = thumb->GetRate();
                // Converts between the two frame rates. A rendered stroke at 44100 over a file at
                // 88200 gives 0.5. A media rate of 0 would divide by zero, so it falls back to 1.
                envelope.positionScale = mediaRate > 0 ? m_envelopeThumb->GetRate() / mediaRate : 1.0;
                m_graph->AddLayer(m_envelopeThumb, envelope);
            } else {
                // Keeping the flag makes the envelope wait. OnStrokeRendered looks at this flag to
                // know that a rebuild is due.
                left = kRebuildEnvelope;
                VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance();
                // The handler registers once with a given cache, however often it has to wait.
                // m_renderedFrom also tells the destructor where to take the listener off again.
                if (cache && cache != m_renderedFrom) {
                    cache->AddRenderedListener(this);
                    m_renderedFrom = cache;
                }
            }
        }
    }
    m_rebuild = left;
}

// The id passed in is ignored, because the test is made on the focused stroke. A notice about
// another stroke therefore does no harm: the envelope goes on waiting.
void CGraphHandler::OnStrokeRendered(int /*strokeId*/)
{
    // Only while the envelope waits, and outside a batch (whose end rebuilds
    // the layers anyway); only once the focused stroke is rendered.
    if ((m_rebuild & kRebuildEnvelope) == 0 || m_batchDepth > 0)
        return;
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus() || !IsStrokeRendered(project->GetFocusedStroke()->GetGlobalId()))
        return;
    // The batch is empty on purpose. Closing it rebuilds the layers and repaints the graph, which
    // is what is needed here.
    BeginBatch();
    EndBatch();
}

// Notes which markers of the focused sample lie in the view, both ends counted in, and how wide
// the view is. FollowMarkers reads this after the focus has moved, so it describes what the user
// was looking at before.
void CGraphHandler::NoteVisibleMarkers(int first, int last)
{
    m_visibleMarkers = 0;
    m_visibleWidth = last - first;
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    auto inside = [&](double position) {
        const int p = ToInt(position);
        return first <= p && p <= last;
    };
    if (inside(stroke.GetParam(SP::kStart).GetNumber()))
        m_visibleMarkers |= kVisibleStart;
    // The loop start counts only with the loop on, since it is not drawn otherwise.
    if (stroke.GetParam(SP::kLoopEnabled).AsBool() && inside(stroke.GetParam(SP::kLoopStart).GetNumber()))
        m_visibleMarkers |= kVisibleLoopStart;
    if (inside(stroke.GetParam(SP::kStop).GetNumber()))
        m_visibleMarkers |= kVisibleStop;
}

// To be called after the view has changed. It notes the visible markers for the next move of the
// focus and checks whether the channels should be drawn apart at the new zoom.
void CGraphHandler::Refresh()
{
    if (!m_graph)
        return;
    int first = 0;
    int last = 0;
    m_graph->GetVisibleRange(first, last);
    NoteVisibleMarkers(first, last);
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    if (thumb && thumb->GetChannels() > 1) {
        // Files with more than one channel are split from 12 frames per pixel down. A graph 1000
        // pixels wide splits once it shows 12000 frames or fewer.
        const bool split = m_graph->GetSamplesPerPixel() <= 12;
        // The rebuild is requested only when the limit is crossed, so panning at a steady zoom
        // leaves the layers alone.
        if (split != m_splitChannels) {
            m_splitChannels = split;
            m_rebuild |= kRebuildChannels;
        }
    }
    // Inside a batch the rebuilding is left to EndBatch, so several changes cost one rebuild.
    if (m_batchDepth == 0)
        RebuildLayers();
}

// Chooses the view after the focus has moved. The same file with a new length is shown whole;
// otherwise the view follows the markers the user had in sight and is then fitted to the file if
// that is another one.
void CGraphHandler::KeepMarkersInView(const Project::CStroke& stroke)
{
    const int mediaId = stroke.GetParam(SP::kFileID).AsInt();
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    const int frames = thumb ? thumb->GetEndFrame() : 0;
    const bool otherFile = mediaId != m_viewMediaId;
    // The same media file read again with another length: a missing file
    // located (its view showed no audio), or a file of another length
    // chosen in its place. Its view is that of a project opened: the file whole.
    const bool fileFound = !otherFile && frames != m_viewFrames && frames > 0 &&
                           m_graph->GetRecordState() == kOverlayNone;
    // Stored after the comparisons above, which need the old values, and before the return below,
    // so that the same change is not found twice.
    m_viewMediaId = mediaId;
    m_viewFrames = frames;
    if (fileFound) {
        // The whole file with 5 percent of margin on both sides: 100000 frames are shown from
        // -5000 to 105000.
        ShowRange(-0.05 * frames, 1.05 * frames);
        Refresh();
        return;
    }
    // The markers are followed first, and the fit then works on the resulting view. Both steps are
    // run before the result is used, since following the markers may itself lead past the end of a
    // shorter file.
    const bool followed = FollowMarkers(stroke);
    // The span of a longer file does not stay for a shorter one.
    const bool fitted = otherFile && FitViewToMedia();
    if (followed || fitted)
        Refresh();
}

// Gives true when it has changed the view. While a record overlay shows, the view is left alone.
bool CGraphHandler::FitViewToMedia()
{
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    if (!thumb || thumb->GetEndFrame() <= 0 || m_graph->GetRecordState() != kOverlayNone)
        return false;
    const double frames = thumb->GetEndFrame();
    const int wholeFirst = ToInt(-0.05 * frames);
    const int wholeLast = ToInt(1.05 * frames);
    int first = 0;
    int last = 0;
    m_graph->GetVisibleRange(first, last);
    // The view is wider than the file with its margins. For 10000 frames that is -500 to 10500, so
    // a view of more than 11000 frames is replaced by the whole file.
    if (last - first > wholeLast - wholeFirst) {
        ShowRange(-0.05 * frames, 1.05 * frames);
        return true;
    }
    // The width fits but the view reaches past the end, so it slides back with its width kept. For
    // the same file a view from 8000 to 12000 becomes 6500 to 10500.
    if (last > wholeLast) {
        ShowRange(wholeLast - (last - first), wholeLast);
        return true;
    }
    return false;
}

// Brings those markers of the new sample into view that were visible for the old one. The result
// is false when they are in view already and nothing has to move.
bool CGraphHandler::FollowMarkers(const Project::CStroke& stroke)
{
    int first = 0;
    int last = 0;
    m_graph->GetVisibleRange(first, last);
    const bool loop = stroke.GetParam(SP::kLoopEnabled).AsBool();
    const double start = stroke.GetParam(SP::kStart).GetNumber();
    const double stop = stroke.GetParam(SP::kStop).GetNumber();
    if (m_visibleMarkers != 0) {
        std::vector<double> named;
        bool allInside = true;
        // Handles one kind of marker. If it was not in sight before, it is ignored. If it was but
        // the new sample has none, as with a loop start and no loop, the view has to move even
        // though there is no position to note.
        auto note = [&](uint32_t bit, bool usable, double position) {
            if (!(m_visibleMarkers & bit))
                return;
            if (!usable) {
                allInside = false;
                return;
            }
            named.push_back(position);
            const int p = ToInt(position);
            allInside = allInside && first <= p && p <= last;
        };
        // The calls go from start to stop, because the code below takes the first and the last
        // noted position as the two ends.
        note(kVisibleStart, true, start);
        note(kVisibleLoopStart, loop, stroke.GetParam(SP::kLoopStart).GetNumber());
        note(kVisibleStop, true, stop);
        if (allInside && !named.empty())
            return false;
        if (!named.empty()) {
            const double from = named.front();
            // The span is at least as wide as the old view, so the zoom is kept where the markers
            // allow it. With markers at 1000 and 5000 and an old width of 8000, the range asked
            // for is 600 to 9400. For a single position the range begins right at it.
            const double width = std::max<double>(m_visibleWidth, named.back() - from);
            if (named.back() > from)
                m_graph->EnsureVisible(ToInt(from - 0.05 * width), ToInt(from + 1.05 * width));
            else
                m_graph->EnsureVisible(ToInt(from), ToInt(from + width));
        } else {
            // Reached when the loop start was the only marker in sight and the new sample has no
            // loop. The view then shows the sample from start to stop with 5 percent around it.
            const double d = stop - start;
            ShowRange(start - 0.05 * d, stop + 0.05 * d);
        }
    } else if (const auto& thumb = m_owner.GraphHandler_GetMediaThumb()) {
        // None of the markers was in sight, which is also the state after ResetState, so there is
        // nothing to follow and the whole file is shown.
        const double frames = thumb->GetEndFrame();
        ShowRange(-0.05 * frames, 1.05 * frames);
    }
    return true;
}

// --- Views ----------------------------------------------------------------------------------------

void CGraphHandler::ShowRange(double first, double last)
{
    // An empty or reversed range is ignored and the view stays. This covers a file without frames
    // and a sample whose stop is not after its start.
    if (m_graph && last > first)
        m_graph->SetVisibleRange(ToInt(first), ToInt(last));
}

// The vertical zoom is reset along with the horizontal one, so the whole file is seen at full
// height.
void CGraphHandler::ZoomAudioFile()
{
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    if (!thumb)
        return;
    const double frames = thumb->GetEndFrame();
    ShowRange(-0.05 * frames, 1.05 * frames);
    ResetVerticalZoom();
    Refresh();
}

void CGraphHandler::ZoomStartStop()
{
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double start = stroke.GetParam(SP::kStart).GetNumber();
    const double stop = stroke.GetParam(SP::kStop).GetNumber();
    // The margin is 5 percent of the sample on both sides, so a sample from 2000 to 12000 is shown
    // from 1500 to 12500. The stop is used even when the loop is on.
    const double d = stop - start;
    ShowRange(start - 0.05 * d, stop + 0.05 * d);
    ResetVerticalZoom();
    Refresh();
}

void CGraphHandler::ZoomStart()
{
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double start = stroke.GetParam(SP::kStart).GetNumber();
    // The view covers about 5 percent of the sample, a third of it before the start. For a sample
    // from 1000 to 21000 the value is 1000 and the view runs from 670 to 1660. The vertical zoom
    // is left as it is, unlike in the other zoom commands beside it.
    const double b = 0.05 * (stroke.GetParam(SP::kStop).GetNumber() - start);
    ShowRange(start - 0.33 * b, start + 0.66 * b);
    Refresh();
}

void CGraphHandler::ZoomLoop()
{
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus())
        return;
    const SLoopValues values(*project->GetFocusedStroke());
    // The loop fills the middle third of the view: with a start of 4000 and a length of 1000 the
    // view runs from 3000 to 6000, so the sound before and after the loop can be compared with it.
    const double s = values.GetLoopStart();
    const double l = values.GetLoopLength();
    ShowRange(s - l, s + 2 * l);
    ResetVerticalZoom();
    Refresh();
}

void CGraphHandler::ZoomIn(double factor)
{
    if (!m_graph)
        return;
    m_graph->ZoomBy(factor);
    Refresh();
}

void CGraphHandler::ZoomOut(double factor)
{
    if (!m_graph)
        return;
    m_graph->ZoomTo(factor);
    Refresh();
}

// Shows exactly the given frames, without a margin, and clears the selection afterwards. An empty
// or reversed range changes nothing and leaves the selection in place.
void CGraphHandler::ZoomToRange(int first, int last)
{
    if (!m_graph || last <= first)
        return;
    m_graph->SetVisibleRange(first, last);
    m_graph->ClearSelection();
    Refresh();
}

void CGraphHandler::ApplyYZoom()
{
    // The zoom runs from 0 to 100 and is turned into a cubic scale, which makes equal steps feel
    // alike. 0 gives a scale of 1, 50 gives 1 over 4.5 cubed, about 1/91, and 100 gives 1/512. The
    // member itself is not clamped here, as a pan may carry it outside the range for a while.
    const double z = std::clamp(m_yZoom, 0.0, 100.0);
    const double x = 1 + 7 * z / 100;
    m_yScale = 1 / (x * x * x);
    if (m_graph)
        m_graph->SetYScale(m_yScale);
}

void CGraphHandler::SetVerticalZoom(double factor)
{
    // Written this way the test also turns away a factor that is not a number, besides 0 and
    // negative ones.
    if (!(factor > 0))
        return;
    m_yScale = 1 / factor;
    // The inverse of the formula in ApplyYZoom, so that a later wheel step goes on from the height
    // set here. A factor of 10 gives about 16.5 and a factor of 100 about 52.
    m_yZoom = (100 * std::cbrt(factor) - 100) / 7;
    if (m_graph)
        m_graph->SetYScale(m_yScale);
    Refresh();
}

// Does not refresh. The zoom commands call it just before their own Refresh.
void CGraphHandler::ResetVerticalZoom()
{
    m_yZoom = 0;
    m_yScale = 1;
    if (m_graph)
        m_graph->SetYScale(1);
}

void CGraphHandler::StepVerticalZoom(double points)
{
    // The clamp keeps the stored zoom within its range, so wheel steps made at the limit do not
    // pile up and have to be undone one by one.
    m_yZoom = std::clamp(m_yZoom + points, 0.0, 100.0);
    ApplyYZoom();
    Refresh();
}

void CGraphHandler::ShowAllVertically()
{
    m_yZoom = 0;
    m_yScale = 1;
    if (m_graph)
        m_graph->SetYScale(1);
}

// Switches the graph between its normal look and a record overlay. Mode 3 applies to both axes
// during the overlay and mode 1 without it. The batch makes the state, the modes and the anchor
// change in one repaint.
void CGraphHandler::SetRecordOverlay(int state, int key)
{
    if (!m_graph)
        return;
    BeginBatch();
    m_graph->SetRecordState(state, key);
    m_graph->SetXZoomMode(state != kOverlayNone ? 3 : 1);
    m_graph->SetYZoomMode(state != kOverlayNone ? 3 : 1);
    m_graph->SetViewAnchor(SPlotAnchor{0, 0.0});
    EndBatch();
}

// --- The mouse ------------------------------------------------------------------------------------

void CGraphHandler::SelectSampleAt(int position, uint32_t modifiers, bool focusOnly)
{
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus())
        return;
    const Project::CStroke& focused = *project->GetFocusedStroke();
    const int mediaId = focused.GetParam(SP::kFileID).AsInt();
    // The search covers samples cut from the focused file, start and stop included. Where samples
    // overlap, the first one in the order of the zones is taken.
    const Project::CStroke* found = nullptr;
    for (auto zone = project->ZonesBegin(); zone != project->ZonesEnd() && !found; ++zone)
        for (const auto& stroke : (*zone)->GetStrokes())
            if (stroke->GetParam(SP::kFileID).AsInt() == mediaId && ToInt(stroke->GetParam(SP::kStart).GetNumber()) <= position &&
                position <= ToInt(stroke->GetParam(SP::kStop).GetNumber())) {
                found = stroke.get();
                break;
            }
    // A click beside the samples drops the selection and leaves the focused sample.
    if (!found) {
        project->ResetSelectionToFocus();
        return;
    }
    const int id = found->GetGlobalId();
    const CModifierKeys keys(modifiers);
    // Holds the changes below together, so that selection and focus are synced as one change when
    // the scope ends.
    Project::CSyncScope scope(project);
    if (keys.IsCtrl()) {
        m_owner.GraphHandler_ToggleStrokeSelection(id);
    } else if (keys.IsShift()) {
        // A Shift click takes the samples between the start of the focused one and the click. With
        // a start of 1000 and a click at 9000, a region from 4000 to 6000 is taken, while one that
        // begins at 9000 is not. The focused sample is put first in the list, left out of the
        // search and keeps the focus.
        const double from = focused.GetParam(SP::kStart).GetNumber();
        const double lo = std::min<double>(from, position);
        const double hi = std::max<double>(from, position);
        std::vector<int> ids{focused.GetGlobalId()};
        for (const SStrokeRegion& region : m_regions)
            if (region.end > lo && region.start < hi && region.strokeId != ids.front())
                ids.push_back(region.strokeId);
        project->SetSelection(1, ids);
        project->FocusStroke(ids.front(), focusOnly);
    } else {
        // Clicking a sample that is already selected moves the focus within the selection.
        // Clicking one outside it starts a new selection.
        if (!project->IsSelected(1, id))
            project->ResetSelectionToFocus();
        project->FocusStroke(id, focusOnly);
    }
}

void CGraphHandler::OnGraphMouse(CGraphMouseEvent& event)
{
    Project::CProject* project = GraphProject();
    // A touch input zooms in smaller steps than a wheel.
    const double k = event.GetTouch() ? 1.1 : 1.25;
    switch (event.GetAction()) {
    case CGraphMouseEvent::RIGHT_DOWN:
        // A right click outside the focused sample first moves the focus to the sample under the
        // mouse, because the menu's commands work on the focused one. The scope closes before the
        // menu opens, so the menu is built from the new focus.
        if (project && project->HasFocus()) {
            const Project::CStroke& focused = *project->GetFocusedStroke();
            const int p = event.GetSample();
            if (p < ToInt(focused.GetParam(SP::kStart).GetNumber()) || p > ToInt(focused.GetParam(SP::kStop).GetNumber())) {
                Project::CSyncScope scope(project, 1);
                SelectSampleAt(p, 0, true);
            }
        }
        m_owner.GraphHandler_ShowContextMenu(event.GetSourcePosition());
        break;
    case CGraphMouseEvent::LEFT_UP:
        // A click selects on release and only if it was nothing else: not the end of a marker
        // drag, not a pan and not on a marker. The flag of the ended drag is cleared next, so it
        // holds back just this one release.
        if (!m_dragEnded && !m_panning && event.GetMarkerKind() == 0)
            SelectSampleAt(event.GetSample(), event.GetModifiers().GetBits(), true);
        m_dragEnded = false;
        break;
    case CGraphMouseEvent::WHEEL_FORWARD:
        if (event.GetModifiers().IsShift()) {
            // With Shift the same number is used as points on the vertical scale from 0 to 100,
            // not as a factor.
            StepVerticalZoom(k);
        } else if (m_graph) {
            m_graph->ZoomByAt(k, event.GetSample());
            Refresh();
        }
        break;
    case CGraphMouseEvent::WHEEL_BACKWARD:
        if (event.GetModifiers().IsShift()) {
            StepVerticalZoom(-k);
        } else if (m_graph) {
            m_graph->ZoomToAt(k, event.GetSample());
            Refresh();
        }
        break;
    case CGraphMouseEvent::MARKER_DCLICK:
        if (event.GetMarkerKind() == Plot::MARKER_CURVE)
            SelectSampleAt(event.GetSample(), 0, false);
        break;
    default:
        break;
    }
}

// The meaning of the two positions depends on the marker: start alone for the start flag, start
// and stop for the start-stop marker, loop start and stop for the loop-stop one.
void CGraphHandler::EditFocused(int kind, int first, int second, bool released, bool snap)
{
    Project::CProject* project = GraphProject();
    if (!project || !project->HasFocus())
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    {
        // The inner block ends the life of the edit before the page is told about the result.
        // Without the block the owner would be called while the edit is still open.
        CLoopEdit edit(project, stroke, m_owner.GraphHandler_GetMediaThumb(), !snap);
        if (kind == Plot::MARKER_START_FLAG) {
            edit.SetStart(first);
        } else if (kind == Plot::MARKER_START_STOP) {
            edit.SetStart(first);
            edit.SetStop(second);
        } else {
            edit.SetLoopStart(first);
            edit.SetStop(second);
        }
    }
    // The other selected samples take the new loop once it is written.
    if (released)
        m_owner.GraphHandler_MarkerUpdated();
}

// A drag arrives as a press, moves, a release and an end. m_dragging holds from the press to the
// release or the end, and m_dragEnded then tells the mouse-up handler that the button was let go
// after a drag.
void CGraphHandler::OnGraphMarker(CGraphMarkerEvent& event)
{
    const int kind = event.GetKind();
    const int phase = event.GetPhase();
    Project::CProject* project = GraphProject();
    if (phase == CGraphMarkerEvent::PRESS) {
        m_dragging = true;
        // The starting values are noted before anything is written, since they are what calling
        // off the drag returns to. The stored marker is taken off for the duration, and the end
        // phase sets it again.
        NoteDragStart(project);
        if (m_graph)
            m_graph->RemoveMarker(kind);
        return;
    }
    if (phase == CGraphMarkerEvent::END) {
        // A drag that lost the mouse before it was let go is called off.
        // A drag let go on the graph has ended already.
        if (event.IsOutside())
            TakeDragBack();
        else if (CUndoHistory* history = CUndoHistory::Get(); history && m_dragging)
            history->CallOff();
        m_dragging = false;
        // The project the drag was called off to, when it was.
        project = GraphProject();
        // Sets the markers again with dragging off, which brings back the one removed at the
        // press. It shows the sample's values as they are now, changed or restored.
        if (project && project->HasFocus()) {
            BeginBatch();
            UpdateMarkers(*project, *project->GetFocusedStroke(), false);
            EndBatch();
        }
        return;
    }
    if (!project || !project->HasFocus() || (phase != CGraphMarkerEvent::DRAG && phase != CGraphMarkerEvent::RELEASE))
        return;
    const bool released = phase == CGraphMarkerEvent::RELEASE;
    if (phase == CGraphMarkerEvent::DRAG && !m_dragging) {
        // The marker jumped to the mouse on an Alt press (a release without
        // a grab) and the mouse moves on: the rest is a drag of its own.
        m_dragging = true;
        NoteDragStart(project);
    }
    if (released && event.IsOutside()) {
        // Let go off the graph: the sample stays as it was before the drag,
        // and the drag is no step of the undo history.
        TakeDragBack();
        m_dragEnded = m_dragging;
        m_dragging = false;
        return;
    }
    // Snapping follows the system setting, and holding Alt suspends it for as long as the key is
    // down.
    const bool snap = project->GetSystemParam(SysP::kLoopQuant).AsBool() && !event.GetModifiers().IsAlt();
    switch (kind) {
    case Plot::MARKER_START_FLAG:
        // While the start flag moves, just the picture follows, and the stroke is written once on
        // release. The other two markers write on every move.
        if (!released) {
            const int id = project->GetFocusedStrokeId();
            m_graph->MoveMarkers(id, event.GetStart());
            // The noted region follows the flag and the list is sorted again, so it keeps matching
            // the graph while the stroke still has its old start.
            for (SStrokeRegion& region : m_regions)
                if (region.strokeId == id)
                    region.start = event.GetStart();
            std::stable_sort(m_regions.begin(), m_regions.end(),
                             [](const SStrokeRegion& a, const SStrokeRegion& b) { return a.start < b.start; });
        } else {
            EditFocused(kind, event.GetStart(), event.GetEnd(), true, snap);
        }
        break;
    case Plot::MARKER_START_STOP:
    case Plot::MARKER_LOOP_STOP:
        EditFocused(kind, event.GetStart(), event.GetEnd(), released, snap);
        break;
    default:
        break;
    }
    if (released) {
        // Taken from m_dragging and not simply set, so a release that had no drag before it does
        // not hold back the next click. The gesture is closed last, after the final values have
        // been written.
        m_dragEnded = m_dragging;
        m_dragging = false;
        // One drag, one undo step.
        if (CUndoHistory* history = CUndoHistory::Get())
            history->EndGesture();
    }
}

// Hands the undo history the stroke's values from before the drag. Without a history or a focused
// stroke no gesture is opened.
void CGraphHandler::NoteDragStart(const Project::CProject* project)
{
    CUndoHistory* history = CUndoHistory::Get();
    const Project::CStroke* stroke =
        project && project->HasFocus() ? project->GetStroke(project->GetFocusedStrokeId()) : nullptr;
    if (!history || !stroke)
        return;
    Project::CNamedValues start;
    // The list of parameters comes from CLoopEdit itself, so the snapshot covers what an edit can
    // write. A parameter missing from that list would not be restored.
    start.TakeStroke(*stroke, CLoopEdit::WrittenParams());
    history->HoldGesture(start);
}

void CGraphHandler::TakeDragBack()
{
    if (CUndoHistory* history = CUndoHistory::Get())
        history->CallOff();
}

void CGraphHandler::OnGraphPan(CGraphCurveEvent& event)
{
    if (!m_graph)
        return;
    switch (event.GetPhase()) {
    case CGraphCurveEvent::END:
        m_panning = false;
        break;
    case CGraphCurveEvent::DRAG:
    case CGraphCurveEvent::RELEASE: {
        // A drag pans until it ends; a horizontal wheel step (a release
        // without a drag) pans once.
        if (event.GetPhase() == CGraphCurveEvent::DRAG)
            m_panning = true;
        // The factor of 1.0 keeps the horizontal zoom, so this call moves the view without scaling
        // it.
        m_graph->PanZoom(event.GetRangeStart(), event.GetRangeEnd(), event.GetPressSample(),
                         event.GetDeltaSamples(), 1.0);
        if (event.GetDeltaY() != 0) {
            // Ten units of vertical movement are one point of zoom, so a movement of 20 changes it
            // by 2. During the drag the value may fall below 0, while ApplyYZoom limits what is
            // shown.
            m_yZoom -= event.GetDeltaY() / 10.0;
            ApplyYZoom();
        }
        Refresh();
        // A value left below 0 goes back to 0 at the release, so the next gesture starts from the
        // visible state.
        if (event.GetPhase() == CGraphCurveEvent::RELEASE && m_yZoom < 0)
            m_yZoom = 0;
        break;
    }
    default:
        break;
    }
}

// A magnifier that lasts as long as the key is held. The result tells whether the key was used. A
// repeated key-down while magnifying gives false and changes nothing, so the saved view is not
// overwritten by the magnified one.
bool CGraphHandler::OnMagnifyKey(bool down)
{
    const std::shared_ptr<VAudio::CAThumbFile>& thumb = m_owner.GraphHandler_GetMediaThumb();
    if (down && !m_magnifying) {
        const wxPoint pointer = wxGetMousePosition();
        // The key works without modifier keys, with the pointer over one of the program's windows
        // and with a file to look at.
        if (!CModifierKeys::FromKeyboard().IsNone() || !wxFindWindowAtPoint(pointer) || !thumb || !m_graph)
            return false;
        m_graph->GetVisibleRange(m_magnifySaved[0], m_magnifySaved[1]);
        const double perMs = thumb->GetRate() * 0.001;
        // Magnifies only if the view spans 200 milliseconds or more, which is 8820 frames at a
        // rate of 44100. A closer view stays as it is, but the key still counts as used.
        if (perMs > 0 && (m_magnifySaved[1] - m_magnifySaved[0]) / perMs >= 200) {
            m_magnifying = true;
            m_graph->SetZoomCursor(true);
            m_graph->ZoomToSpanAt(pointer, 200);
            Refresh();
        }
        return true;
    }
    if (!down && m_magnifying) {
        m_magnifying = false;
        if (m_graph) {
            m_graph->SetZoomCursor(false);
            int first = 0;
            int last = 0;
            m_graph->GetVisibleRange(first, last);
            // The old view returns only if the present one is still narrower. If the view was
            // widened in the meantime, it stays.
            if (last - first < m_magnifySaved[1] - m_magnifySaved[0])
                m_graph->SetVisibleRange(m_magnifySaved[0], m_magnifySaved[1]);
        }
        Refresh();
        return true;
    }
    return false;
}

} // namespace TabSimple

// --- The page's part: the waveform menu and the media source -----------------------------------------

void CTabSimple::GraphHandler_ShowContextMenu(double position)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    namespace SP = Project::StrokeParam;
    // Kept for OnMenuGraph, because the command arrives without the position that was clicked.
    m_menuPos = position;
    const Project::CStroke& stroke = *project->GetFocusedStroke();
    const double start = stroke.GetParam(SP::kStart).GetNumber();
    const double stop = stroke.GetParam(SP::kStop).GetNumber();
    const double loopStart = stroke.GetParam(SP::kLoopStart).GetNumber();
    const bool loop = stroke.GetParam(SP::kLoopEnabled).AsBool();
    // The menu offers only moves that keep the markers in order. With a start of 1000, a loop
    // start of 5000, a stop of 9000 and a click at 3000, Start and Loop Begin can be chosen but
    // Stop cannot, as it would lie before the loop. Without a loop the stop takes the place of the
    // loop start as the limit.
    const double limit = loop ? loopStart : stop;
    const bool canLoopBegin = loop && position > start && stop > position;
    const bool canStop = loop ? position > loopStart : position > start;

    auto menu = std::make_unique<wxMenu>();
    // Made with new because the main menu takes ownership when the submenu is appended.
    auto* markers = new wxMenu;
    markers->Append(kGraphSetStart, "Start")->Enable(limit > position);
    markers->Append(kGraphSetLoopBegin, "Loop Begin")->Enable(canLoopBegin);
    markers->Append(kGraphSetStop, "Stop")->Enable(canStop);
    menu->AppendSubMenu(markers, "Set Marker Here");
    auto* horizontal = new wxMenu;
    horizontal->Append(kGraphZoomAudioFile, "Audio File");
    horizontal->Append(kGraphZoomStartStop, "Start-Stop");
    horizontal->Append(kGraphZoomStart, "Start");
    horizontal->Append(kGraphZoomLoop, "Loop");
    menu->AppendSubMenu(horizontal, "Zoom Horizontal");
    auto* vertical = new wxMenu;
    vertical->Append(kGraphVerticalAll, "All");
    vertical->Append(kGraphVertical10, "x 10");
    vertical->Append(kGraphVertical100, "x 100");
    menu->AppendSubMenu(vertical, "Zoom Vertical");
    menu->AppendSeparator();
    menu->Append(kGraphSplitSample, "Split Sample At Cursor");
    menu->Append(kGraphReanalyze, "Reanalyze Root Key");
    menu->AppendSeparator();
    // Offered only while the sample is disabled. The command behind it is EnableOnlyStroke.
    menu->Append(kGraphEnableSample, "Enable Sample")->Enable(!stroke.GetParam(SP::kIsEnabled).AsBool());
    menu->Append(kGraphRemoveSample, "Remove Sample");
    // The waveform of a sample whose audio file went sends the musician
    // here: the sample button's command, for this sample.
    if (IsFileMissing(stroke)) {
        menu->AppendSeparator();
        menu->Append(kMenuLocateMissing, "Locate Missing File...");
        // The locate command works on a sample button's index, so the index of the focused stroke
        // is stored for it.
        m_menuSampleIndex = GetButtonIndex(stroke.GetGlobalId());
    }
    if (CPnlWaveGraph* graph = GetGraph(0))
        graph->SetGuideLineVisible(true);
    // A plain pointer for use while the popup is shown. It is taken before the menu is moved into
    // ShowPopup and cleared right after, so it does not outlast the menu.
    m_contextMenu = menu.get();
    ShowPopup(std::move(menu), ScreenToClient(wxGetMousePosition()));
    m_contextMenu = nullptr;
}

// Carries out a command of the waveform menu on the focused sample. The project and the focus are
// tested again, as they may have changed since the menu was built.
void CTabSimple::OnMenuGraph(wxCommandEvent& event)
{
    namespace SP = Project::StrokeParam;
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus() || !m_graphHandler)
        return;
    Project::CStroke* stroke = project->GetFocusedStroke();
    const double p = m_menuPos;
    switch (event.GetId()) {
    case kGraphZoomAudioFile: m_graphHandler->ZoomAudioFile(); break;
    case kGraphZoomStartStop: m_graphHandler->ZoomStartStop(); break;
    case kGraphZoomStart: m_graphHandler->ZoomStart(); break;
    case kGraphZoomLoop: m_graphHandler->ZoomLoop(); break;
    case kGraphVerticalAll: m_graphHandler->ShowAllVertically(); break;
    case kGraphVertical10: m_graphHandler->SetVerticalZoom(10); break;
    case kGraphVertical100: m_graphHandler->SetVerticalZoom(100); break;
    case kGraphSetStart:
    case kGraphSetLoopBegin:
    case kGraphSetStop: {
        // The last argument is false, the value EditFocused passes when snapping is on, whatever
        // the system setting says. The edit ends with this block.
        TabSimple::CLoopEdit edit(project, stroke, m_mediaThumb, false);
        if (event.GetId() == kGraphSetStart)
            edit.SetStart(p);
        else if (event.GetId() == kGraphSetLoopBegin)
            edit.SetLoopStart(p);
        else
            edit.SetStop(p);
        break;
    }
    case kGraphEnableSample: EnableOnlyStroke(stroke->GetGlobalId()); break;
    case kGraphRemoveSample:
        CProjectManager::Get()->RemoveSamples({stroke->GetGlobalId()}, 0);
        break;
    case kGraphReanalyze: ReanalyzeRootKey(); break;
    case kGraphSplitSample: {
        // The old stop is read before the edit below moves it, because it becomes the end of the
        // new sample.
        const double stop = stroke->GetParam(SP::kStop).GetNumber();
        if (!(stop > p))
            break;
        // Splitting shortens this sample and imports the rest as a selection. With a click at
        // 4000.7 and a stop at 9000, this sample stops at the click and the selection runs from
        // 4001 to 9000, so the two parts do not share a frame.
        TabSimple::CLoopEdit edit(project, stroke, m_mediaThumb, false);
        edit.SetStop(p);
        // The rest of the sample becomes a new one.
        m_selBegin = static_cast<int>(p) + 1;
        m_selEnd = static_cast<int>(stop);
        RaiseCommand("ID_MENUITEM_IMPORT_SELECTION");
        break;
    }
    default: break;
    }
}

// Keeps the thumb, the missing-file notice and the file combo in step with the focused media file.
void CTabSimple::UpdateMediaSource(Project::CProject& project, const Project::CSyncDescriptor& descriptor)
{
    // Nothing is done unless the focus went to another file or a file's path changed. A page that
    // has no thumb yet goes on in any case, so the first sync always loads one if it can.
    if (!descriptor.IsFocusParamChanged(Project::FocusParam::kMediaID) &&
        !descriptor.IsMediaParamChanged(Project::AudioFileParam::kFullName) && m_mediaThumb)
        return;
    const Project::CMediaFile* media = project.HasFocusedMedia() ? project.GetFocusedMedia() : nullptr;
    CPnlWaveGraph* graph = GetGraph(0);
    if (!media) {
        m_comboAudioFile->Clear();
        // With no file in focus the id goes to -1, so the next focused file is seen as a new one
        // and its thumb is fetched.
        m_mediaThumbId = -1;
        if (graph)
            graph->SetMissingFile(wxString());
        return;
    }
    // A file found again under another path is read from there.
    if (media->GetId() != m_mediaThumbId || !m_mediaThumb ||
        descriptor.IsMediaParamChanged(Project::AudioFileParam::kFullName)) {
        if (VAudio::CThumbFileList* thumbs = VAudio::CThumbFileList::GetInstance())
            m_mediaThumb = thumbs->GetThumb(*media);
        m_mediaThumbId = media->GetId();
    }
    // The path is given to the graph as missing only if no file exists there. The test is repeated
    // with each update that gets this far, so a file found again clears the notice.
    if (graph)
        graph->SetMissingFile(Kestor::FileSystem::FileExists(media->GetFullName()) ? wxString()
                                                                                   : media->GetFullName());
    wxArrayString names;
    int selection = 0;
    for (auto it = project.MediaBegin(); it != project.MediaEnd(); ++it) {
        // The row is the number of names collected so far, read before this file's own name is
        // added. For the third file two names are there already, which gives row 2.
        if ((*it)->GetId() == media->GetId())
            selection = static_cast<int>(names.size());
        names.Add((*it)->GetDisplayName());
    }
    // The names go in first, because the selection refers to a row of the new list.
    m_comboAudioFile->Set(names);
    m_comboAudioFile->SetSelection(selection);
}
