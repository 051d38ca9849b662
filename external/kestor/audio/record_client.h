// What a recorder tells its owner: armed, started, stopped, interrupted, and
// the input levels it measured.
#pragma once

namespace Kestor::Audio {

// Input levels in dB: RMS and peak of the first two channels. A mono input
// reports its one channel in both; nothing measured yet is -120 dB.
struct SRecordLevels {
    int channels = 2;
    float rms0 = -120.0f;
    float rms1 = -120.0f;
    float peak0 = -120.0f;
    float peak1 = -120.0f;
};

class IRecordClient {
public:
    virtual ~IRecordClient() = default;
    // The recording has ended (called by CRecorder::Stop when asked to notify,
    // with that flag).
    virtual void OnRecordStopped(int flag) = 0;
    // Armed: waiting for a start by level or by hand.
    virtual void OnRecordArmed() = 0;
    // The file is open and recording has begun.
    virtual void OnRecordStarted() = 0;
    // The audio device is about to close or reopen while the recorder is busy
    // (told by the audio handler, never by the recorder itself).
    virtual void OnRecordInterrupted() = 0;
    // New input levels; the record is valid only during the call.
    virtual void OnRecordLevels(const SRecordLevels* levels) = 0;
    // The recording could not go on, or an armed one start (ERecordFailure):
    // the recorder has stopped by itself; the file, when one was begun,
    // holds, as a complete WAV file, what was written before. Called from
    // inside the recorder: the recorder must not be destroyed before the
    // call has returned.
    virtual void OnRecordFailed(int reason) {}
};

// Why a recording stopped by itself.
enum ERecordFailure : int {
    kRecordWriteFailed = 1, // the file could not take more (disk full, file gone)
    kRecordDeviceLost = 2,  // the input stopped: the device is gone or failed
};

} // namespace Kestor::Audio
