// The one object through which the program drives the sound card: it owns the
// audio device (device lists, choice, the open duplex stream), the players of
// the three player modes and, while recording or input monitoring needs one,
// the recorder, and passes their notifications on to the view.
//
// Player modes: 0 a focused media file with "tabFocus" 0 (no real player yet),
// 1 a focused media file with "tabFocus" not 0 (the stroke player), 2 no
// focused media file. Without an open stream the active mode is 2.
//
// GUI thread only, except EnumerateDevices (see there).
#pragma once

#include "audio/audio_device.h"
#include "audio/player.h"
#include "kestor/audio/record_client.h"

#include <functional>
#include <memory>

class wxConfigBase;

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace Kestor::Audio {
class CRecorder;
class CStreamBase;
} // namespace Kestor::Audio

namespace VAudio {

// What the handler needs of the application; every member may be left empty.
struct SAudioHandlerHooks {
    // The current project; empty: the project manager's.
    std::function<Project::CProject*()> project;
    // The recording settings "RecordTrig" and "RecordThreshold" (dB); empty: 0.
    std::function<int()> recordTrig;
    std::function<float()> recordThreshold;
    // Stores the playback level in the application's settings ("AudioLevel").
    std::function<void(float level)> setAudioLevel;
    // Shows a device error (message, caption); empty: logged as an error.
    std::function<void(const wxString& message, const wxString& caption)> showError;
    // Makes the mode-1 player on an open stream; empty: the stroke player.
    std::function<std::unique_ptr<IPlayer>(Kestor::Audio::CStreamBase*, IPlayClient*)> makeStrokePlayer;
    // The playback level a restart gives the project.
    float defaultAudioLevel = 0.8f;
    // Where the stream settings are kept; null: the application's configuration.
    wxConfigBase* config = nullptr;
};

class CAudioHandler : public IPlayClient, public Kestor::Audio::IRecordClient {
public:
    CAudioHandler(IPlayClient* playClient, Kestor::Audio::IRecordClient* recordClient,
                  SAudioHandlerHooks hooks = SAudioHandlerHooks());
    ~CAudioHandler() override;
    CAudioHandler(const CAudioHandler&) = delete;
    CAudioHandler& operator=(const CAudioHandler&) = delete;

    // Device.
    // Closes everything, restarts the library, enumerates and opens the
    // stored choice (or the defaults).
    void RestartAudio();
    // The first half of a start: initialises the library and enumerates the
    // devices. May run on a worker thread, provided nothing else uses the
    // handler or the audio system until it has returned.
    void EnumerateDevices();
    // The second half (GUI thread): opens the stored choice, or the defaults.
    void OpenConfiguredDevice();
    void SelectDevice(const SAudioDeviceSelection& selection);
    // Closes everything and restarts the library: no stream is open afterwards.
    void CloseDevice();
    const std::vector<SAudioApiInfo>& GetApiList() const { return m_device->GetApiList(); }
    const std::vector<SAudioDeviceSelection>& GetDeviceList() const { return m_device->GetDeviceList(); }
    SAudioDeviceSelection GetDeviceSelection() const { return m_device->GetCurrent(); }
    bool IsDeviceOpen() const { return m_device->GetStream() != nullptr; }
    int GetPlayerMode() const { return IsDeviceOpen() ? m_mode : 2; }
    CAudioDevice& GetDevice() { return *m_device; }

    // Players.
    void Play(int flag, int start, int length, int semitones);
    void Stop();
    bool IsPlaying();
    void ResetPlayers();
    void OnProjectChanged(Project::CProject* project, const Project::CSyncDescriptor& changes,
                          IRealTimeNotify* target);
    void OnProjectClosed() {}
    // The player of a mode (null while the places are empty).
    IPlayer* GetPlayer(int mode) const { return mode >= 0 && mode < 3 ? m_players[mode].get() : nullptr; }

    // Recording.
    // Whether a take can be recorded: the open stream takes input from a
    // device and runs (a device that went away stops it).
    bool HasRecordInput() const;
    void ArmRecording(const wxString& path);
    void StartRecordingNow();
    void StopRecording(int notify);
    void SetInputMonitoring(bool on);
    void UpdateRecordThreshold();
    wxString GetRecordFilePath() const;
    bool IsRecordArmed() const;
    bool IsRecording() const;
    bool IsRecorderBusy() const;
    bool IsMonitoring() const { return m_monitoring; }
    Kestor::Audio::CRecorder* GetRecorder() const { return m_recorder.get(); }

    // IPlayClient.
    void OnPlayStarting() override;
    void OnPlayStarted() override;
    void OnPlayStopped() override;
    void OnPlayLevels(const float* levels) override;
    // IRecordClient.
    void OnRecordStopped(int flag) override;
    void OnRecordArmed() override;
    void OnRecordStarted() override;
    void OnRecordInterrupted() override;
    void OnRecordLevels(const Kestor::Audio::SRecordLevels* levels) override;
    void OnRecordFailed(int reason) override;

private:
    Project::CProject* CurrentProject() const;
    IPlayer& ActivePlayer();
    void CloseAll();
    void CreatePlayers();
    void InterruptBusyRecorder();
    void EnsureRecorder();
    void DropRecorderUnlessBusy();
    SAudioDeviceSelection SelectionFromSettings() const;
    void SetProjectParam(int id, bool value);

    IPlayClient* m_playClient;
    Kestor::Audio::IRecordClient* m_recordClient;
    SAudioHandlerHooks m_hooks;
    int m_mode = 2;
    std::unique_ptr<IPlayer> m_players[3]; // by mode
    IRealTimeNotify* m_target = nullptr;
    std::unique_ptr<Kestor::Audio::CRecorder> m_recorder;
    std::unique_ptr<CAudioDevice> m_device;
    bool m_monitoring = false;
};

} // namespace VAudio
