// The open duplex stream and the input event it delivers to its event target.
//
// Threads: the GUI thread opens, controls, exchanges the client and the
// target, delivers input and destroys; the backend's audio thread runs
// OnBuffer only. OnBuffer never waits and never allocates: input goes into a
// ring reserved at open whenever a target is set (the GUI thread hands it to
// the target with DeliverInput), whatever happens to the mutex; the client,
// which the mutex guards, renders only when OnBuffer gets the mutex at once
// (a buffer that cannot take it plays silence). Host buffers larger than
// kMaxFramesPerCall are split.
#pragma once

#include "kestor/audio/audio_backend.h"
#include "kestor/audio/ring_buffer.h"
#include "kestor/audio/stream_spec.h"

#include <wx/event.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Kestor::Audio {

class ICallback;
class CStreamBase;

// A block of input samples from a stream, in its input format.
class CEvent : public wxEvent {
public:
    CEvent(wxEventType type = wxEVT_NULL, int id = 0);
    CEvent(const CEvent& other); // the clone owns a copy of the data
    ~CEvent() override;
    CEvent& operator=(const CEvent&) = delete;
    wxEvent* Clone() const override { return new CEvent(*this); }

    CStreamBase* GetStream() const { return m_stream; }
    int GetFrames() const { return m_frames; }
    const void* GetData() const { return m_data; }
    bool OwnsData() const { return m_ownsData; }
    // Bytes of the data: frames x input channels x input sample size.
    size_t GetDataSize() const;

    // Refers to `data` without owning it.
    void Set(CStreamBase* stream, int frames, const void* data);
    // Replaces the data by an owned copy.
    void SetOwnedCopy(CStreamBase* stream, int frames, const void* data);

private:
    CStreamBase* m_stream = nullptr;
    int m_frames = 0;
    const void* m_data = nullptr;
    bool m_ownsData = false;
};

wxDECLARE_EVENT(AUDIO_INPUT_EVENT, CEvent);

// Thrown by the stream constructor when the library refuses to open it; the
// library's code is in CStreamBase::GetLastError.
class CStreamOpenError : public std::runtime_error {
public:
    CStreamOpenError() : std::runtime_error("audio stream open refused") {}
    int Code() const { return -1; }
};

class CStreamBase : private IStreamSink {
public:
    // Opens the stream (stopped) on the present backend. `target` may be null
    // (no input events until one is set). Throws CStreamOpenError.
    CStreamBase(const CStreamDuplexSpec& spec, wxEvtHandler* target, int id);
    // Detaches the client, then closes the stream in the library, running or not.
    virtual ~CStreamBase();
    CStreamBase(const CStreamBase&) = delete;
    CStreamBase& operator=(const CStreamBase&) = delete;

    // Audio thread: one host buffer.
    virtual void OnBuffer(const void* input, void* output, unsigned long frames);
    // The library reports that the stream finished.
    virtual void OnFinished();

    // Both wait for a buffer in progress; both return the previous value.
    ICallback* SetCallback(ICallback* client);
    wxEvtHandler* SetEventTarget(wxEvtHandler* target, int id);

    int Start();
    int Stop();  // when active
    int Abort(); // when active
    // 1 stopped, 0 running, negative: an error (also when closed).
    int IsStopped() const;
    bool IsOpen() const { return m_handle != nullptr; }

    int GetChannels(int direction) const;
    unsigned long GetSampleFormat(int direction) const;
    int GetSampleSize(int direction) const;
    double GetSampleRate() const { return m_spec.sampleRate; }
    bool HasDirection(int direction) const { return m_spec.Params(direction).device != kNoDevice; }
    const CStreamDuplexSpec& GetSpec() const { return m_spec; }

    // The result of the last library call made through any stream.
    static int GetLastError();

    // GUI thread: hands the input that arrived since the last call to the
    // event target, synchronously, as AUDIO_INPUT_EVENT events of at most
    // kMaxFramesPerCall frames whose data the events do not own. Returns the
    // frames delivered. Input that arrives while no target is set is dropped.
    unsigned long DeliverInput();
    // Whole input frames lost because the GUI thread fell behind by more than
    // the input ring (2 seconds); the only way input is lost while a target is set.
    unsigned long GetDroppedInputFrames() const { return m_droppedInput.load(std::memory_order_relaxed); }

private:
    void OnBackendBuffer(const void* input, void* output, unsigned long frames) override;
    void OnBackendFinished() override;
    void PushInput(const unsigned char* data, unsigned long frames);
    void Close();

    StreamHandle m_handle = nullptr;
    CStreamDuplexSpec m_spec;
    std::mutex m_mutex; // guards the three below
    wxEvtHandler* m_target = nullptr;
    int m_id = 0;
    ICallback* m_client = nullptr;
    // Whether a target is set: what the audio thread reads instead of the target.
    std::atomic<bool> m_keepInput{false};

    // Input ring: whole frames, one writer (audio thread), one reader (GUI).
    size_t m_inFrameBytes = 0;
    size_t m_outFrameBytes = 0;
    std::unique_ptr<CRingBuffer> m_inRing; // null without input
    std::atomic<unsigned long> m_droppedInput{0};
    std::vector<unsigned char> m_deliverBuffer; // GUI thread
};

class CStreamDuplex : public CStreamBase {
public:
    using CStreamBase::CStreamBase;
    ~CStreamDuplex() override;
};

} // namespace Kestor::Audio
