// The recorder: turns the input of the open duplex stream into level meters,
// a level-triggered or manual start, and a WAV file that grows while it is
// written (every append leaves a complete file that others can read).
//
// Threads: GUI thread only. The stream keeps the input it receives on the
// audio thread and hands it over on the GUI thread (CStreamBase::DeliverInput,
// called by every tick) as AUDIO_INPUT_EVENT events to its event target,
// which the recorder is from its construction to its destruction. Input is
// kept in whole frames everywhere: what does not fit is dropped a frame at a
// time, so channels never swap.
#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "kestor/audio/record_client.h"

namespace Kestor::RIFF {
class CWaveFile;
}

namespace Kestor::Audio {

class CEvent;
class CRingBuffer;
class CStreamBase;

class CRecorder : public wxEvtHandler {
public:
    enum EState : int { kIdle = 0, kArmed = 1, kRecording = 2 };
    static constexpr int kFirstTickMilliseconds = 100;
    static constexpr int kTickMilliseconds = 50;

    // The input format and its last measured levels.
    struct SMeter {
        int channels = 0;
        int formatCode = 0;
        int sampleSize = 0;
        double rate = 0.0;
        SRecordLevels levels;
    };

    // Becomes the stream's event target and starts its timer (first tick
    // after 100 ms, then every 50 ms).
    CRecorder(CStreamBase* stream, IRecordClient* client);
    // Gives up the stream, writes what has come in when recording, closes the file.
    ~CRecorder() override;
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // Waits for a start: at the threshold (dB; 0 = no level trigger) or by StartNow.
    void Arm(const wxString& path, float thresholdDb);
    // Opens the file and records; nothing changes when it cannot be created.
    void StartNow();
    // Ends the recording; notify non-zero tells the client. The file stays
    // open until the next start or the destruction.
    void Stop(int notify);
    void SetMonitoring(int monitoring) { m_monitoring = monitoring; }
    void SetThreshold(float thresholdDb) { m_threshold = thresholdDb; }

    bool IsBusy() const { return m_state == kArmed || m_state == kRecording || m_monitoring == 1; }
    bool IsArmed() const { return m_state == kArmed; }
    bool IsRecording() const { return m_state == kRecording; }
    bool IsFileOpen() const;
    const wxString& GetPath() const { return m_path; }
    int GetState() const { return m_state; }
    const SMeter& GetMeter() const { return *m_meter; }
    // Whole input frames lost since the recorder took the stream's input:
    // those the stream could not keep (its ring of 2 seconds was full) and
    // those that did not fit the capture ring (more than 5 seconds came in
    // between ticks).
    unsigned long GetDroppedFrames() const;

    // One tick of the timer: takes the input that has come in, measures it,
    // starts at the threshold, keeps the pre-roll or appends to the file,
    // and restarts the timer. A file that takes no more, or a stream that
    // stopped by itself, ends the recording, or the wait of an armed one
    // (IRecordClient::OnRecordFailed).
    // The timer calls it; tests may too.
    void Tick();
    // One block of input (the stream delivers it on the GUI thread).
    void OnInputData(CEvent& event);

private:
    void OnTimer(wxTimerEvent& event);
    void Process(bool restartTimer);
    // Appends whole frames; false when the file did not take them all.
    bool Append(const unsigned char* data, size_t frames);
    // Stops a recording that cannot go on (ERecordFailure) and tells the client.
    void Fail(int reason);
    bool OpenWriter();
    void MeasureLevels(const unsigned char* block, size_t samples);

    wxString m_path;
    IRecordClient* m_client;
    std::unique_ptr<RIFF::CWaveFile> m_writer;
    CStreamBase* m_stream;
    std::unique_ptr<SMeter> m_meter;
    int m_channels = 0;
    int m_sampleSize = 0;
    double m_rate = 0.0;
    std::unique_ptr<CRingBuffer> m_capture;
    std::unique_ptr<CRingBuffer> m_preRoll;
    wxTimer m_timer;
    int m_state = kIdle;
    int m_monitoring = 0;
    float m_threshold = 0.0f;
    bool m_firstTick = true;
    unsigned long m_droppedFrames = 0;
    unsigned long m_streamDroppedBefore = 0; // the stream's count when the recorder took its input

    wxDECLARE_CLASS(CRecorder);
};

} // namespace Kestor::Audio
