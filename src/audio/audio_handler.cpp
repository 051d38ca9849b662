/*
 * Ties the open stream to the players and the recorder that work on it, and keeps them in step
 * with the project. Changing the device tears down players and recorder, then the stream, opens
 * the new choice, rebuilds the players and finally runs OnProjectChanged with everything marked as
 * changed, which picks the mode and feeds the player. The recorder is made on demand and dropped
 * when it is idle. Calls from the players and the recorder come back here and go on to the two
 * clients, either of which may be null.
 */
#include "audio/audio_handler.h"

#include "audio/audio_data.h"
#include "audio/player_dummy.h"
#include "audio/player_stroke.h"
#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "kestor/audio/recorder.h"
#include "kestor/audio/stream_spec.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"

#include <wx/log.h>

#include <algorithm>

namespace VAudio {

namespace KA = Kestor::Audio;
namespace SP = Project::SystemParam;

CAudioHandler::CAudioHandler(IPlayClient* playClient, KA::IRecordClient* recordClient,
                             SAudioHandlerHooks hooks)
    : m_playClient(playClient), m_recordClient(recordClient), m_hooks(std::move(hooks)),
      m_device(std::make_unique<CAudioDevice>())
{
    // Dummies fill all three places, so there is a player to call before any device has been
    // opened.
    for (auto& player : m_players)
        player = std::make_unique<CPlayerDummy>();
}

CAudioHandler::~CAudioHandler()
{
    // Players and recorder were made with a pointer to the stream. Left to member order, m_device
    // would be destroyed before them, since it is declared after them.
    CloseAll();
    m_device.reset();
}

Project::CProject* CAudioHandler::CurrentProject() const
{
    // The hook wins over the project manager, even when it returns null. Callers must handle a
    // null project.
    if (m_hooks.project)
        return m_hooks.project();
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

void CAudioHandler::SetProjectParam(int id, bool value)
{
    if (Project::CProject* project = CurrentProject())
        project->SetSystemParam(id, Project::ParamValue::Bool(value));
}

// --- Device -------------------------------------------------------------------

void CAudioHandler::CloseAll()
{
    // The users of the stream go before the stream itself. The places stay empty until
    // CreatePlayers fills them again.
    for (int mode : {0, 1, 2})
        m_players[mode].reset();
    m_recorder.reset();
    m_device->CloseStream();
}

void CAudioHandler::CreatePlayers()
{
    // The old players are destroyed before new ones are made, so two generations never share a
    // stream.
    for (int mode : {0, 1, 2})
        m_players[mode].reset();
    m_players[2] = std::make_unique<CPlayerDummy>();
    m_players[0] = std::make_unique<CPlayerDummy>();
    if (KA::CStreamDuplex* stream = m_device->GetStream()) {
        if (m_hooks.makeStrokePlayer)
            m_players[1] = m_hooks.makeStrokePlayer(stream, this);
        else
            m_players[1] = std::make_unique<CPlayerStroke>(stream, this);
    }
    // Reached without a stream, or when the hook returned null. After this no place is empty.
    if (!m_players[1])
        m_players[1] = std::make_unique<CPlayerDummy>();
}

IPlayer& CAudioHandler::ActivePlayer()
{
    // A single empty place rebuilds all three, so the dereference below always finds a player.
    if (!m_players[0] || !m_players[1] || !m_players[2])
        CreatePlayers();
    return *m_players[GetPlayerMode()];
}

void CAudioHandler::InterruptBusyRecorder()
{
    // Callers do this before CloseAll destroys the recorder, so the client can still ask for the
    // file path of the interrupted take.
    if (m_recorder && m_recorder->IsBusy() && m_recordClient)
        m_recordClient->OnRecordInterrupted();
}

void CAudioHandler::EnumerateDevices()
{
    KA::CAudioSystem::Get();
    m_device->Enumerate();
}

SAudioDeviceSelection CAudioHandler::SelectionFromSettings() const
{
    KA::CStreamDuplexSpecList list;
    list.Load(m_hooks.config);
    KA::CAudioSystem& system = KA::CAudioSystem::Get();
    SAudioDeviceSelection selection;
    auto take = [&](const KA::SStreamParams& p, int direction, SAudioDeviceSpec& spec) {
        // A direction without a stored device keeps its defaults, or what an earlier list item
        // gave it.
        if (p.device == KA::kNoDevice)
            return;
        const KA::CAudioDeviceInfo info = system.GetDevice(p.device);
        // A stored device the library no longer knows keeps its number, but gets no host API and
        // the name "<no device>".
        spec.hostApi = info.IsValid() ? info.GetHostApi() : KA::kNoHostApi;
        spec.device = p.device;
        spec.channels = std::clamp(p.channels, 1, 2);
        spec.maxChannels = m_device->MaxChannelsOf(p.device, direction);
        spec.name = info.IsValid() ? info.GetName() : wxString("<no device>");
    };
    // Later items overwrite earlier ones, separately for each direction.
    for (int i = 0; i < list.GetCount(); ++i) {
        take(list.Item(i).out, KA::kDirOutput, selection.out);
        take(list.Item(i).in, KA::kDirInput, selection.in);
    }
    if (!selection.HasDevice())
        selection = m_device->GetCurrent();
    return selection;
}

void CAudioHandler::OpenConfiguredDevice()
{
    // Set before SelectDevice, whose closing OnProjectChanged hands the project's volume to
    // setAudioLevel. Set afterwards, the previous volume would be stored.
    if (Project::CProject* project = CurrentProject())
        project->SetSystemParam(SP::kVolume, Project::ParamValue::Float(m_hooks.defaultAudioLevel));
    SelectDevice(SelectionFromSettings());
}

void CAudioHandler::RestartAudio()
{
    CloseDevice();
    OpenConfiguredDevice();
}

void CAudioHandler::SelectDevice(const SAudioDeviceSelection& selection)
{
    InterruptBusyRecorder();
    CloseAll();
    wxString message;
    if (!m_device->Open(selection, &message)) {
        if (m_hooks.showError)
            m_hooks.showError(message, "Audio Device Error");
        else
            wxLogError("%s", message);
    }
    // Runs after a failed open too; with no stream held, all three players are then dummies.
    CreatePlayers();
    KA::CStreamDuplex* stream = m_device->GetStream();
    SetProjectParam(SP::kPlayerOpen, stream != nullptr);

    const bool monitoring = m_monitoring;
    ActivePlayer().SetMetering(false);
    // CloseAll took the recorder away, so monitoring needs a new one. If no stream opened,
    // m_monitoring stays true and the next successful choice resumes it.
    if (monitoring && stream) {
        EnsureRecorder();
        m_recorder->SetMonitoring(1);
        m_monitoring = true;
    } else if (!monitoring && m_recorder) {
        m_recorder->SetMonitoring(0);
        m_monitoring = false;
        DropRecorderUnlessBusy();
    }

    // The choice is stored even when it could not be opened.
    if (const KA::CStreamDuplexSpec* spec = m_device->GetSpec()) {
        KA::CStreamDuplexSpecList list;
        list.sampleRate = spec->sampleRate;
        list.Add(*spec);
        list.Save(m_hooks.config);
    }
    // A rebuilt player knows nothing of the project, hence kAll. Passing m_target back in switches
    // it off and, if it was active, on again.
    OnProjectChanged(CurrentProject(), Project::CSyncDescriptor(Project::ESync::kAll), m_target);
}

void CAudioHandler::CloseDevice()
{
    InterruptBusyRecorder();
    CloseAll();
    // Everything is closed first, so no stream is open across the restart; the lists are then
    // rebuilt from the restarted library.
    KA::CAudioSystem::Get().Restart();
    m_device->Enumerate();
}

// --- Players ------------------------------------------------------------------

void CAudioHandler::Play(int flag, int start, int length, int semitones)
{
    ActivePlayer().Start(flag, start, length, semitones);
}

void CAudioHandler::Stop()
{
    ActivePlayer().Stop();
}

bool CAudioHandler::IsPlaying()
{
    return ActivePlayer().IsPlaying();
}

void CAudioHandler::ResetPlayers()
{
    for (int mode : {2, 1, 0})
        if (m_players[mode])
            m_players[mode]->Reset();
}

void CAudioHandler::OnProjectChanged(Project::CProject* project, const Project::CSyncDescriptor& changes,
                                     IRealTimeNotify* target)
{
    // The caller's descriptor is const, while focus filters are added here and a mode change
    // replaces the whole content.
    Project::CSyncDescriptor copy(changes);
    if (project && project->IsFocusComplete())
        copy.SetFocusFilters(project->GetFocusIds());
    if (project && (copy.IsSystemParamChanged(SP::kVolume) || copy.IsAllLevel()) && m_hooks.setAudioLevel)
        m_hooks.setAudioLevel(static_cast<float>(project->GetSystemParam(SP::kVolume).AsDouble()));

    // The real-time target: the new one inherits the old one's state.
    bool wasActive = false;
    if (m_target) {
        // Read before the old target is switched off. With a null `target` the activity ends here
        // and is not passed on.
        wasActive = m_target->GetActive() != 0;
        m_target->SetActive(0);
        m_target = nullptr;
    }
    if (target) {
        m_target = target;
        if (wasActive)
            m_target->SetActive(1);
    }

    int mode = 2;
    if (project && project->HasFocusedMedia())
        mode = project->GetSystemParam(SP::kTabFocus).AsInt() != 0 ? 1 : 0;
    // Set to 1 only when mode 1 follows mode 1; staying in mode 0 or 2 leaves it 0.
    int carryOn = 0;
    if (m_mode == 1 && mode == 1) {
        carryOn = 1;
    } else if (m_mode != mode) {
        // Must come before m_mode changes, because ActivePlayer chooses by m_mode. The player
        // taking over has not followed earlier changes, so it is given kAll instead of the
        // caller's list.
        ActivePlayer().Stop();
        m_mode = mode;
        copy = Project::CSyncDescriptor(Project::ESync::kAll);
    }
    if (project)
        ActivePlayer().ProjectChanged(*project, copy, carryOn, m_target);
}

// --- Recording ----------------------------------------------------------------

void CAudioHandler::EnsureRecorder()
{
    // Does nothing without a stream, so callers that use m_recorder straight afterwards check the
    // stream first.
    if (!m_recorder && m_device->GetStream())
        m_recorder = std::make_unique<KA::CRecorder>(m_device->GetStream(), this);
}

void CAudioHandler::DropRecorderUnlessBusy()
{
    if (m_recorder && !m_recorder->IsBusy())
        m_recorder.reset();
}

bool CAudioHandler::HasRecordInput() const
{
    const KA::CStreamDuplex* stream = m_device->GetStream();
    // Any value of IsStopped other than 0 counts as not running.
    return stream && stream->GetChannels(KA::kDirInput) > 0 && stream->IsStopped() == 0;
}

void CAudioHandler::ArmRecording(const wxString& path)
{
    if (!m_device->GetStream())
        return;
    EnsureRecorder();
    const int trig = m_hooks.recordTrig ? m_hooks.recordTrig() : 0;
    // The hook's threshold counts only with trig 1: a hook value of -30 arms with -30 then, and
    // with 0 for any other trig.
    const float threshold = trig == 1 && m_hooks.recordThreshold ? m_hooks.recordThreshold() : 0.0f;
    m_recorder->Arm(path, threshold);
}

void CAudioHandler::StartRecordingNow()
{
    if (m_recorder)
        m_recorder->StartNow();
}

void CAudioHandler::StopRecording(int notify)
{
    if (!m_device->GetStream() || !m_recorder)
        return;
    m_recorder->Stop(notify);
    // Dropped only after Stop has returned, and kept if it still reports itself busy.
    DropRecorderUnlessBusy();
}

void CAudioHandler::SetInputMonitoring(bool on)
{
    ActivePlayer().SetMetering(false);
    if (on) {
        // A request without a stream is ignored and leaves m_monitoring as it was.
        if (!m_device->GetStream())
            return;
        EnsureRecorder();
        m_recorder->SetMonitoring(1);
        m_monitoring = true;
    } else if (m_recorder) {
        m_recorder->SetMonitoring(0);
        m_monitoring = false;
        DropRecorderUnlessBusy();
    } else {
        // Clearing the flag matters even without a recorder, because SelectDevice resumes
        // monitoring from it.
        m_monitoring = false;
    }
}

void CAudioHandler::UpdateRecordThreshold()
{
    // Without a recorder there is nothing to update; ArmRecording asks the hook again.
    if (m_recorder && m_hooks.recordThreshold)
        m_recorder->SetThreshold(m_hooks.recordThreshold());
}

wxString CAudioHandler::GetRecordFilePath() const
{
    return m_recorder ? m_recorder->GetPath() : wxString();
}

bool CAudioHandler::IsRecordArmed() const
{
    return m_recorder && m_recorder->IsArmed();
}

bool CAudioHandler::IsRecording() const
{
    return m_recorder && m_recorder->IsRecording();
}

bool CAudioHandler::IsRecorderBusy() const
{
    return m_recorder && (m_recorder->IsArmed() || m_recorder->IsRecording());
}

// --- Notifications ------------------------------------------------------------

void CAudioHandler::OnPlayStarting()
{
    if (m_playClient)
        m_playClient->OnPlayStarting();
}

void CAudioHandler::OnPlayStarted()
{
    // The target is switched before the client is told, so a client that looks at it finds the new
    // state.
    if (m_target)
        m_target->SetActive(1);
    if (m_playClient)
        m_playClient->OnPlayStarted();
}

void CAudioHandler::OnPlayStopped()
{
    if (m_target)
        m_target->SetActive(0);
    if (m_playClient)
        m_playClient->OnPlayStopped();
}

void CAudioHandler::OnPlayLevels(const float* levels)
{
    if (m_playClient)
        m_playClient->OnPlayLevels(levels);
}

void CAudioHandler::OnRecordStopped(int flag)
{
    // Only forwarded. Resetting m_recorder here would destroy the object that is making the call.
    if (m_recordClient)
        m_recordClient->OnRecordStopped(flag);
}

void CAudioHandler::OnRecordArmed()
{
    if (m_recordClient)
        m_recordClient->OnRecordArmed();
}

void CAudioHandler::OnRecordStarted()
{
    if (m_recordClient)
        m_recordClient->OnRecordStarted();
}

void CAudioHandler::OnRecordInterrupted()
{
    if (m_recordClient)
        m_recordClient->OnRecordInterrupted();
}

void CAudioHandler::OnRecordLevels(const KA::SRecordLevels* levels)
{
    if (m_recordClient)
        m_recordClient->OnRecordLevels(levels);
}

void CAudioHandler::OnRecordFailed(int reason)
{
    if (m_recordClient)
        m_recordClient->OnRecordFailed(reason);
}

} // namespace VAudio
