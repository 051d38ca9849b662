/*
 * Keeps two elements apart: the one last given to the fader, which the audio thread renders, and a
 * spare that the project side may still change. Prepare builds and configures a spare and hands it
 * over; ProjectChanged updates the spare while playing and hands it over when the sound has
 * changed. HandOverSpare then builds the next spare from the project, so a further change again
 * has an element to work on. RenderFrames uses the fader alone, while OnPlaying reaches the media
 * through the spare.
 */
#include "audio/player_stroke.h"

#include <cmath>

#include "audio/audio_stroke.h"
#include "audio/playback_element.h"
#include "audio/stroke_fader.h"
#include "audio/stroke_handles.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace VAudio {

namespace {

// The default project source. Prepare asks it again for each start, so no project pointer is kept
// between plays; null means there is nothing to play.
Project::CProject* ManagerProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

// The changes as they concern the focus: the per-object filters of the
// zone, stroke, note and media file name the focused ones (unless the
// descriptor already counts every object as changed).
Project::CSyncDescriptor FocusedChanges(const Project::CProject& project,
                                        const Project::CSyncDescriptor& changes)
{
    Project::CSyncDescriptor copy(changes);
    const Project::CFocusIds& focus = project.GetFocusIds();
    const std::pair<Project::EObjectType, int> filters[] = {{Project::kZone, focus.zoneId},
                                                            {Project::kStroke, focus.strokeId},
                                                            {Project::kNote, focus.noteNumber},
                                                            {Project::kMedia, focus.mediaId}};
    // The parameter queries in ProjectChanged pass no object id, so these filters decide which
    // zone, stroke, note and media file they are about.
    for (const auto& [type, id] : filters)
        if (copy.GetFilter(type) != Project::kFilterAllChanged)
            copy.SetFilter(type, id);
    return copy;
}

} // namespace

// The base is constructed first, so its output rate and channel count can already be read when the
// fader is made.
CPlayerStroke::CPlayerStroke(Kestor::Audio::CStreamBase* stream, IPlayClient* client, ProjectSource project)
    : CPlayerBase(stream, client), m_project(project ? std::move(project) : ProjectSource(ManagerProject)),
      m_fader(std::make_unique<CStrokeFader>(GetOutputRate(), GetOutputChannels()))
{
}

// Members are destroyed before the base destructor runs, so leaving the shutdown to the base would
// come after m_fader is gone.
CPlayerStroke::~CPlayerStroke()
{
    // The audio thread must be done with the fader before it goes.
    Shutdown();
}

// The parts are added as fractions and truncated once at the end: 0.6 + 0.6 + 0 gives 1, where
// truncating each part would give 0. A missing stroke or note adds nothing.
int CPlayerStroke::GetPlayDetune(Project::CProject& project)
{
    const Project::CStroke* stroke = project.GetFocusedStroke();
    const Project::CNote* note = project.GetFocusedNote();
    double cents = project.GetInstrumentParam(Project::InstrumentParam::kDetune).GetNumber();
    if (stroke)
        cents += stroke->GetParam(Project::StrokeParam::kDetune).GetNumber();
    if (note)
        cents += note->GetParam(Project::NoteParam::kDetune).GetNumber();
    // Truncated toward zero; a value beyond the int range is no detune anyone set.
    return std::isfinite(cents) && std::fabs(cents) < 2e9 ? static_cast<int>(cents) : 0;
}

// The gains are linear factors: instrument 0.5, macro 0.8, note 1.0 and stroke 2.0 give 0.8.
// Without a focused note its macro gain is left out as well.
double CPlayerStroke::GetPlayGain(Project::CProject& project)
{
    const Project::CStroke* stroke = project.GetFocusedStroke();
    const Project::CNote* note = project.GetFocusedNote();
    double gain = project.GetInstrumentParam(Project::InstrumentParam::kGain).GetNumber();
    if (note)
        gain *=
            project.GetNoteMacroGain(note->GetNo()) * note->GetParam(Project::NoteParam::kGain).GetNumber();
    if (stroke)
        gain *= stroke->GetParam(Project::StrokeParam::kGain).GetNumber();
    return gain;
}

std::unique_ptr<CAudioElement> CPlayerStroke::BuildElement(Project::CProject& project)
{
    // The focused stroke must also be found in the project by its global id; otherwise there is no
    // element, and callers must expect null.
    const Project::CStroke* stroke = project.GetFocusedStroke();
    if (!stroke || !project.GetStroke(stroke->GetGlobalId()))
        return nullptr;
    std::shared_ptr<CAStroke> copy = CloneCachedStroke(project, *stroke, "Player");
    auto element = std::make_unique<CAudioElement>(std::move(copy), GetListener(), GetOutputRate());
    // Detune and gain are set here so that an element is complete before it can reach the fader.
    element->SetDetune(GetPlayDetune(project));
    element->SetGain(GetPlayGain(project));
    return element;
}

void CPlayerStroke::HandOverSpare(Project::CProject& project)
{
    // The id is read before the move, which leaves m_spare empty. Without a spare nothing is
    // handed over, but a new one is still built.
    if (m_spare) {
        m_playedStroke = m_spare->GetStroke().GetStrokeId();
        m_fader->HandOver(std::move(m_spare));
    }
    m_spare = BuildElement(project);
}

bool CPlayerStroke::Prepare(int flag, int start, int length, int semitones)
{
    Project::CProject* project = m_project();
    if (!project || !project->HasFocus())
        return false;
    // Any older spare is replaced, since it may belong to another stroke or to earlier parameters.
    m_spare = BuildElement(*project);
    if (!m_spare)
        return false;
    // This must come before the hand-over, which moves the configured element away and leaves a
    // different one in m_spare.
    m_spare->Configure(flag, start, length, semitones);
    HandOverSpare(*project);
    return true;
}

// The ids differ after a focus change that was not carried over: the old stroke still plays while
// the spare is for the new one, and the old stroke's source frame means nothing in the new media.
// INT32_MIN is treated as no position.
void CPlayerStroke::OnPlaying(int sourceFrame)
{
    // The spare shares the played stroke's media buffer; the played copy
    // itself belongs to the audio thread.
    if (m_spare && m_spare->GetStroke().GetStrokeId() == m_playedStroke && sourceFrame != INT32_MIN)
        m_spare->GetStroke().LoadMediaForPlay(sourceFrame);
}

int CPlayerStroke::RenderFrames(int frames, float* out)
{
    return m_fader->Render(frames, out) ? 1 : 0;
}

void CPlayerStroke::Reset()
{
    // Playback is stopped before the fader is cleared. m_playedStroke keeps its old id, but
    // without a spare OnPlaying ignores it.
    Stop();
    m_fader->Reset();
    m_spare.reset();
}

void CPlayerStroke::ProjectChanged(Project::CProject& project, const Project::CSyncDescriptor& changes,
                                   int carryOn, IRealTimeNotify* listener)
{
    CPlayerBase::ProjectChanged(project, changes, carryOn, listener);
    if (!project.HasFocus()) {
        Stop();
        m_spare.reset();
        return;
    }
    const Project::CSyncDescriptor focused = FocusedChanges(project, changes);
    if (focused.IsFocusParamChanged(Project::FocusParam::kStrokeID)) {
        // When nothing plays no spare is needed, because Prepare builds its own.
        if (!IsPlaying())
            return;
        m_spare = BuildElement(project);
        // With any other carryOn value the old stroke plays on, and the spare for the new one
        // waits for the next change that hands it over.
        if (carryOn == 1)
            HandOverSpare(project);
        // The spare was just built from the current project, so the parameter checks below would
        // have nothing to add.
        return;
    }
    if (!IsPlaying() || !m_spare)
        return;
    // Collected over all checks, so that several changes in one descriptor cause a single
    // hand-over.
    bool handOver = false;
    if (focused.IsStrokeParamChanged(Project::StrokeParam::kDetune) ||
        focused.IsNoteParamChanged(Project::NoteParam::kDetune) ||
        focused.IsInstrumentParamChanged(Project::InstrumentParam::kDetune)) {
        // The whole sum is computed again rather than adjusted by a difference, so it does not
        // matter which of the three parts changed.
        m_spare->SetDetune(GetPlayDetune(project));
        handOver = true;
    }
    if (focused.IsStrokeParamChanged(Project::StrokeParam::kGain) ||
        focused.IsNoteParamChanged(Project::NoteParam::kGain) ||
        focused.IsInstrumentParamChanged(Project::InstrumentParam::kGain)) {
        m_spare->SetGain(GetPlayGain(project));
        handOver = true;
    }
    // Called even if handOver is already set, because the spare must take in the remaining changes
    // before it goes to the fader.
    if (m_spare->ApplyProjectChanges(project, focused))
        handOver = true;
    if (handOver)
        HandOverSpare(project);
}

} // namespace VAudio
