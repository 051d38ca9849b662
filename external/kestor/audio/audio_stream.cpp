/*
 * Opens a backend stream and carries samples between its audio thread and the GUI thread. A host
 * buffer enters at OnBackendBuffer; OnBuffer then silences the output, puts the input into
 * m_inRing and lets the client render if the mutex is free. DeliverInput later empties the ring on
 * the GUI thread and sends the blocks to the event target as CEvent objects. The mutex covers the
 * client and target pointers, while the ring is used without it. The stream keeps a bare pointer
 * to its client, so a client must be exchanged through SetCallback before it is destroyed.
 */
#include "kestor/audio/audio_stream.h"

#include "kestor/audio/audio_callback.h"
#include "kestor/audio/audio_system.h"

#include <algorithm>
#include <cstring>

namespace Kestor::Audio {

wxDEFINE_EVENT(AUDIO_INPUT_EVENT, CEvent);

namespace {

// Shared by all streams and read after a CStreamOpenError, which does not carry the library's code
// itself. Relaxed order is enough because no other data is published through it.
std::atomic<int> s_lastError{0};

// Input kept for the GUI thread: two seconds at the stream's rate.
unsigned long InputRingFrames(double rate)
{
    const double seconds = 2.0;
    const double clamped = std::clamp(rate, 8000.0, 768000.0); // also catches NaN as 8000
    // At 48000 Hz this gives 96000 frames; the floor below keeps room for two full client calls
    // when that is more.
    const auto frames = static_cast<unsigned long>(clamped * seconds);
    return std::max(frames, 2 * kMaxFramesPerCall);
}

// Two channels of 24-bit samples give 2 x 3 = 6 bytes. An absent direction or an unknown format
// gives 0, which the constructor takes as "no input ring" and OnBuffer as "nothing to silence".
size_t FrameBytes(const SStreamParams& p)
{
    if (p.device == kNoDevice || p.channels <= 0)
        return 0;
    return static_cast<size_t>(p.channels) * static_cast<size_t>(GetSampleSize(p.sampleFormat));
}

} // namespace

// --- CEvent -----------------------------------------------------------------

CEvent::CEvent(wxEventType type, int id) : wxEvent(id, type) {}

CEvent::CEvent(const CEvent& other) : wxEvent(other), m_stream(other.m_stream), m_frames(other.m_frames)
{
    SetOwnedCopy(other.m_stream, other.m_frames, other.m_data);
}

CEvent::~CEvent()
{
    if (m_ownsData)
        delete[] static_cast<const unsigned char*>(m_data);
}

size_t CEvent::GetDataSize() const
{
    // The size comes from the stream's format, so the stream must still exist when an event is
    // cloned or measured. For 480 frames of 16-bit stereo it is 480 x 2 x 2 = 1920 bytes.
    if (!m_stream || m_frames <= 0)
        return 0;
    return static_cast<size_t>(m_frames) * static_cast<size_t>(m_stream->GetChannels(kDirInput)) *
           static_cast<size_t>(m_stream->GetSampleSize(kDirInput));
}

void CEvent::Set(CStreamBase* stream, int frames, const void* data)
{
    // The owned copy is freed first, so `data` must not point into it.
    if (m_ownsData)
        delete[] static_cast<const unsigned char*>(m_data);
    m_stream = stream;
    m_frames = frames;
    m_data = data;
    m_ownsData = false;
}

void CEvent::SetOwnedCopy(CStreamBase* stream, int frames, const void* data)
{
    // The old copy is freed last, so `data` may point into the block this event already owns.
    const void* old = m_ownsData ? m_data : nullptr;
    m_stream = stream;
    m_frames = frames;
    m_data = nullptr;
    m_ownsData = false;
    const size_t size = GetDataSize();
    if (data && size > 0) {
        auto* copy = new unsigned char[size];
        std::memcpy(copy, data, size);
        m_data = copy;
        m_ownsData = true;
    }
    delete[] static_cast<const unsigned char*>(old);
}

// --- CStreamBase ------------------------------------------------------------

CStreamBase::CStreamBase(const CStreamDuplexSpec& spec, wxEvtHandler* target, int id)
    : m_spec(spec), m_target(target), m_id(id), m_keepInput(target != nullptr)
{
    const SStreamParams* in = m_spec.in.device != kNoDevice ? &m_spec.in : nullptr;
    const SStreamParams* out = m_spec.out.device != kNoDevice ? &m_spec.out : nullptr;
    m_inFrameBytes = FrameBytes(m_spec.in);
    m_outFrameBytes = FrameBytes(m_spec.out);
    if (m_inFrameBytes > 0) {
        // Reserved here so the audio thread never allocates.
        m_inRing = std::make_unique<CRingBuffer>(InputRingFrames(m_spec.sampleRate) + CRingBuffer::kReserve,
                                                 m_inFrameBytes);
        m_deliverBuffer.assign(kMaxFramesPerCall * m_inFrameBytes, 0);
    }

    // Always a callback stream: the client and the target come later.
    StreamHandle handle = nullptr;
    // A negative framesPerBuffer is raised to 0, since the cast to unsigned would turn it into a
    // huge count.
    const int result = CAudioSystem::Get().Backend().OpenStream(
        &handle, in, out, m_spec.sampleRate, static_cast<unsigned long>(std::max(m_spec.framesPerBuffer, 0)),
        static_cast<IStreamSink*>(this));
    s_lastError.store(result, std::memory_order_relaxed);
    if (result != kNoError) {
        // The destructor does not run when a constructor throws, so a handle set despite the error
        // has to be closed here.
        if (handle)
            CAudioSystem::Get().Backend().CloseStream(handle);
        throw CStreamOpenError();
    }
    m_handle = handle;
}

CStreamBase::~CStreamBase()
{
    ICallback* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex); // waits for a buffer in progress
        client = m_client;
        m_client = nullptr;
        m_target = nullptr;
        m_keepInput.store(false, std::memory_order_release);
    }
    // Called with the mutex released: a client that answers with SetCallback would otherwise lock
    // it twice on one thread.
    if (client)
        client->Detached(this);
    // A finish reported while the stream closes can take the mutex and finds no client to call.
    Close();
}

CStreamDuplex::~CStreamDuplex() = default;

void CStreamBase::Close()
{
    if (!m_handle)
        return;
    // Running or stopped: a stream left open would hold the device until the
    // library is terminated.
    s_lastError.store(CAudioSystem::Get().Backend().CloseStream(m_handle), std::memory_order_relaxed);
    m_handle = nullptr;
}

int CStreamBase::GetLastError()
{
    return s_lastError.load(std::memory_order_relaxed);
}

void CStreamBase::OnBackendBuffer(const void* input, void* output, unsigned long frames)
{
    OnBuffer(input, output, frames);
}

void CStreamBase::OnBackendFinished()
{
    OnFinished();
}

void CStreamBase::OnBuffer(const void* input, void* output, unsigned long frames)
{
    auto* out = static_cast<unsigned char*>(output);
    const auto* in = static_cast<const unsigned char*>(input);
    // Silence first: a skipped buffer, or one no client fills, plays nothing
    // rather than whatever the host left in memory.
    if (out && m_outFrameBytes > 0)
        std::memset(out, 0, frames * m_outFrameBytes);
    // Input is kept before the lock is tried: a recording loses nothing
    // because the GUI thread was exchanging the client at that moment.
    if (in && m_keepInput.load(std::memory_order_acquire))
        PushInput(in, frames);

    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Render runs with the mutex held, so a client must not call SetCallback or SetEventTarget on
    // this stream from there.
    if (m_client) {
        for (unsigned long done = 0; done < frames;) {
            // A host buffer of two and a half times the limit becomes two full calls and one of
            // half the size, with both pointers moved on by whole frames.
            const unsigned long n = std::min(frames - done, kMaxFramesPerCall);
            m_client->Render(this, in ? in + done * m_inFrameBytes : nullptr,
                             out ? out + done * m_outFrameBytes : nullptr, n);
            done += n;
        }
    }
}

void CStreamBase::PushInput(const unsigned char* data, unsigned long frames)
{
    if (!m_inRing)
        return;
    // If the ring takes 500 of 512 frames, the other 12 are added to the dropped count.
    const size_t n = m_inRing->Write(data, frames);
    if (n < frames)
        m_droppedInput.fetch_add(frames - n, std::memory_order_relaxed); // whole frames only
}

unsigned long CStreamBase::DeliverInput()
{
    if (!m_inRing)
        return 0;
    unsigned long delivered = 0;
    for (;;) {
        // The target and id change only on this (the GUI) thread, so they are
        // read without the mutex: taking it here would make a buffer arriving
        // meanwhile skip, dropping its input and playing silence.
        wxEvtHandler* const target = m_target;
        const int id = m_id;
        // Read again on every pass because the handler may have changed the target. Frames skipped
        // here are not counted as dropped.
        if (!target) {
            m_inRing->Skip(m_inRing->GetUsed());
            break;
        }
        const size_t n = m_inRing->Read(m_deliverBuffer.data(), kMaxFramesPerCall);
        if (n == 0)
            break;

        CEvent event(AUDIO_INPUT_EVENT, id);
        // The event borrows m_deliverBuffer, which the next pass overwrites: a handler that needs
        // the samples later must clone the event. It must also neither destroy the stream nor call
        // DeliverInput again, as this loop goes on using both the stream and the buffer.
        event.Set(this, static_cast<int>(n), m_deliverBuffer.data());
        target->ProcessEvent(event);
        delivered += n;
    }
    return delivered;
}

void CStreamBase::OnFinished()
{
    // The GUI thread holds the mutex only to exchange pointers.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Finished also runs under the mutex, so the client must not exchange itself or the target
    // from inside it.
    if (m_client)
        m_client->Finished(this);
}

// Once this returns, no Render or Finished call on the previous client is running or can start.
// The previous client gets no Detached call; the caller has its pointer and deals with it.
ICallback* CStreamBase::SetCallback(ICallback* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ICallback* previous = m_client;
    m_client = client;
    return previous;
}

wxEvtHandler* CStreamBase::SetEventTarget(wxEvtHandler* target, int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    wxEvtHandler* previous = m_target;
    m_target = target;
    m_id = id;
    // Frames already in the ring stay there: the next DeliverInput hands them to whatever target
    // is set by then, or discards them if there is none.
    m_keepInput.store(target != nullptr, std::memory_order_release);
    return previous;
}

int CStreamBase::Start()
{
    const int result = m_handle ? CAudioSystem::Get().Backend().StartStream(m_handle) : kErrBadStreamPtr;
    s_lastError.store(result, std::memory_order_relaxed);
    return result;
}

int CStreamBase::Stop()
{
    IAudioBackend& backend = CAudioSystem::Get().Backend();
    // Anything but 1, an error code included, counts as nothing to stop: the call succeeds and the
    // last error stays as it was.
    if (!m_handle || backend.IsStreamActive(m_handle) != 1)
        return kNoError;
    const int result = backend.StopStream(m_handle);
    s_lastError.store(result, std::memory_order_relaxed);
    return result;
}

int CStreamBase::Abort()
{
    IAudioBackend& backend = CAudioSystem::Get().Backend();
    if (!m_handle || backend.IsStreamActive(m_handle) != 1)
        return kNoError;
    const int result = backend.AbortStream(m_handle);
    s_lastError.store(result, std::memory_order_relaxed);
    return result;
}

int CStreamBase::IsStopped() const
{
    return m_handle ? CAudioSystem::Get().Backend().IsStreamStopped(m_handle) : kErrBadStreamPtr;
}

int CStreamBase::GetChannels(int direction) const
{
    const SStreamParams& p = m_spec.Params(direction);
    return p.device == kNoDevice ? 0 : p.channels;
}

unsigned long CStreamBase::GetSampleFormat(int direction) const
{
    return m_spec.Params(direction).sampleFormat;
}

int CStreamBase::GetSampleSize(int direction) const
{
    // The qualified name is needed: unqualified, it would find this member and call itself with
    // the format as a direction.
    return Kestor::Audio::GetSampleSize(m_spec.Params(direction).sampleFormat);
}

} // namespace Kestor::Audio
