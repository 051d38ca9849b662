// The simple page's entry points for the view, its interfaces towards the
// graph handler, the record handler and the graph, and its activation.
#include "tab_simple.h"

#include "audio/thumb_file_list.h"
#include "audio/thumbnails.h"
#include "keyboard/top_panel.h"
#include "loop_edit.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/tooltip.h"

namespace SP = Project::StrokeParam;

namespace {

// The loop of the focused stroke onto every other selected stroke: the same
// distance from each stroke's own start and the same length.
class CLoopCopy : public CTabSimple::IAction {
public:
    // The offset is relative to a stroke's own start, not a position in the audio file, so one
    // action object fits strokes that start at different places.
    CLoopCopy(int skipStrokeId, double offset, double length)
        : m_skip(skipStrokeId), m_offset(offset), m_length(length)
    {
    }
    void Apply(CTabSimple& page, TabSimple::CLoopEdit& edit) override
    {
        Project::CStroke* stroke = edit.GetStroke();
        // The skipped stroke is the one the offset and length were taken from, so it already has
        // this loop.
        if (!stroke || stroke->GetGlobalId() == m_skip)
            return;
        // With a source start of 1000, loop start of 5000 and length of 2000, the offset is 4000;
        // a stroke starting at 300 is asked for a loop from 4300 to 6300.
        const double loopStart = edit.GetStart() + m_offset;
        edit.SetLoopStart(loopStart);
        // The loop start is read back from the edit instead of reusing loopStart, so the length
        // counts from the start the edit really holds.
        edit.SetStop(edit.GetLoopStart() + m_length);
        edit.Commit();
        page.UpdateStrokeLoopDecay(*stroke);
    }
    // The instrument-wide update is kept out of Apply, so it is not repeated for each stroke.
    void Finish(CTabSimple& page) override { page.UpdateInstrumentLoopDecay(); }

private:
    int m_skip;
    double m_offset;
    double m_length;
};

} // namespace

// Null when the project has no media for the stroke's file id or no thumbnail list exists, so
// callers must test the result.
std::shared_ptr<VAudio::CAThumbFile> CTabSimple::ThumbOf(const Project::CProject& project,
                                                         const Project::CStroke& stroke) const
{
    const Project::CMediaFile* media = project.GetMedia(stroke.GetParam(SP::kFileID).AsInt());
    VAudio::CThumbFileList* thumbs = VAudio::CThumbFileList::GetInstance();
    if (!media || !thumbs)
        return nullptr;
    return thumbs->GetThumb(*media);
}

void CTabSimple::OnActivate(bool active)
{
    if (!m_hover)
        return;
    if (active) {
        // A repeated activation leaves a running poll undisturbed.
        if (!m_hover->IsRunning())
            m_hover->Start(kPollMs);
    } else {
        // No tooltip on a page that is not shown.
        m_hover->Stop();
    }
}

void CTabSimple::GraphHandler_MarkerUpdated()
{
    Project::CProject* project = CurrentProject();
    // The focus is tested first because the focused stroke is dereferenced below.
    if (project && project->HasFocus() && project->HasMultipleSelected(1)) {
        Project::CStroke* focused = project->GetFocusedStroke();
        const TabSimple::SLoopValues values(*focused);
        CLoopCopy copy(focused->GetGlobalId(), values.GetLoopStart() - values.GetStart(), values.GetLoopLength());
        ApplyToSelectedStrokes(copy);
    }
    AppUpdateUI();
}

void CTabSimple::RecordHandler_StateChanged()
{
    // Only the button's look follows the record handler here; m_isPlaying keeps its value. Without
    // a handler the button shows stopped.
    if (m_btnPlay)
        m_btnPlay->SetPlaying(m_recordHandler && m_recordHandler->IsActive());
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
}

void CTabSimple::OnGraphResize()
{
    // Applies the check box's present state again, so a resize does not change whether the meter
    // is wanted.
    if (m_chkMonitor)
        ShowLevelMeter(m_chkMonitor->GetValue());
}

void CTabSimple::LockKeyboard(bool lock)
{
    if (m_topPanel)
        m_topPanel->Enable(!lock);
}

void CTabSimple::SelectFocusedOnly()
{
    if (Project::CProject* project = CurrentProject())
        project->ResetSelectionToFocus();
}

// Both outputs are written even when the result is false; a selection from 200 to 200 is empty and
// gives false.
bool CTabSimple::GetAudioSelection(int& start, int& end) const
{
    start = m_selBegin;
    end = m_selEnd;
    return m_selEnd > m_selBegin;
}

void CTabSimple::SetPlaying(bool playing)
{
    // The flag is set even without a button, since GraphHandler_IsPlaying and IsPlaying answer
    // from it.
    m_isPlaying = playing;
    if (m_btnPlay)
        m_btnPlay->SetPlaying(playing);
}

void CTabSimple::ZoomIn()
{
    Project::CProject* project = CurrentProject();
    if (project && project->HasFocus() && m_graphHandler)
        m_graphHandler->ZoomIn(kZoomKeyFactor);
}

void CTabSimple::ZoomOut()
{
    Project::CProject* project = CurrentProject();
    if (project && project->HasFocus() && m_graphHandler)
        m_graphHandler->ZoomOut(kZoomKeyFactor);
}
