/*
 * Stands in for the audio library in tests, answering its calls from scripted tables and running a
 * stream only when a test pumps it. OpenStream checks a request against the tables and appends a
 * stream record, StartStream marks it active, and Pump feeds it generated input and gathers what
 * its sink wrote. Closed streams stay in the list with their open flag cleared, so the settings of
 * the last stream can be read after it has closed. Stopping, closing and losing the device go
 * through Finish, which waits on the stream's callback lock. The list itself has no lock, so
 * opening must not overlap a pump on another thread.
 */
#include "test_audio_backend.h"

#include "kestor/audio/audio_system.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace Kestor::Audio {

// The address of this record is the handle callers get. Records are held by unique_ptr and not
// erased while the backend lives, so a handle keeps its address as the list grows and an old one
// cannot come to mean a newer stream.
struct CTestAudioBackend::SStream {
    // Read by a pumping thread while the test's GUI thread controls the stream.
    std::atomic<bool> open{true};
    std::atomic<bool> active{false};
    // Held for a whole buffer: stopping or closing waits for the buffer in
    // progress, as the library does.
    std::mutex callbackLock;
    bool hasIn = false, hasOut = false;
    SStreamParams in, out;
    double rate = 0.0;
    IStreamSink* sink = nullptr;
    // Not reset by StartStream: a stream stopped after 512 frames goes on with input frame 512
    // when it is started again.
    std::uint64_t framesPumped = 0;
    std::vector<unsigned char> inBuffer, outBuffer;
};

CTestAudioBackend::CTestAudioBackend(bool withDefaultDevice) : m_generator(&CTestAudioBackend::DefaultInput)
{
    if (withDefaultDevice) {
        AddHostApi("ALSA");
        SDeviceRecord r;
        r.name = "Test duplex";
        r.hostApi = 0;
        r.maxInputChannels = 2;
        r.maxOutputChannels = 2;
        r.defaultLowInputLatency = r.defaultLowOutputLatency = 0.01;
        r.defaultHighInputLatency = r.defaultHighOutputLatency = 0.1;
        r.defaultSampleRate = 48000.0;
        AddDevice(r);
    }
}

CTestAudioBackend::~CTestAudioBackend() = default;

int CTestAudioBackend::AddHostApi(const wxString& name)
{
    m_apis.push_back({name});
    return static_cast<int>(m_apis.size()) - 1;
}

int CTestAudioBackend::AddDevice(const SDeviceRecord& record, const SCaps& caps)
{
    m_devices.push_back({record, caps});
    return static_cast<int>(m_devices.size()) - 1;
}

CStreamDuplexSpec CTestAudioBackend::DuplexSpec(int inDevice, int inChannels, int outDevice, int outChannels,
                                                double rate)
{
    CStreamDuplexSpec spec;
    spec.sampleRate = rate;
    spec.framesPerBuffer = 0;
    spec.in.device = inDevice;
    spec.in.channels = inChannels;
    spec.in.sampleFormat = kFormatInt24;
    spec.out.device = outDevice;
    spec.out.channels = outChannels;
    spec.out.sampleFormat = kFormatInt16;
    return spec;
}

void CTestAudioBackend::DefaultInput(void* input, unsigned long frames, std::uint64_t firstFrame,
                                     const SStreamParams& in)
{
    const int size = GetSampleSize(in.sampleFormat);
    auto* p = static_cast<unsigned char*>(input);
    for (unsigned long f = 0; f < frames; ++f) {
        for (int c = 0; c < in.channels; ++c) {
            // Frame 10 of channel 1 gives 10 * 64 + 1 = 641 = 0x281, in three bytes 81 02 00. Up
            // to 64 channels get distinct values within a frame; in two bytes the pattern repeats
            // after 1024 frames, as 1024 * 64 = 65536.
            std::uint32_t value =
                static_cast<std::uint32_t>((firstFrame + f) * 64 + static_cast<unsigned>(c));
            for (int b = 0; b < size; ++b)
                *p++ = static_cast<unsigned char>(value >> (8 * b));
        }
    }
}

// A closed stream is not found, which is how calls on its handle come to return kErrBadStreamPtr.
CTestAudioBackend::SStream* CTestAudioBackend::Find(StreamHandle handle) const
{
    for (const auto& s : m_streams)
        if (s.get() == handle && s->open)
            return s.get();
    return nullptr;
}

bool CTestAudioBackend::Pump(unsigned long frames)
{
    SStream* s = nullptr;
    // Walks from the newest record back and ends at the first open one. With two streams open only
    // the later is pumped, until it closes.
    for (auto it = m_streams.rbegin(); it != m_streams.rend() && !s; ++it)
        if ((*it)->open)
            s = it->get();
    if (!s)
        return false;
    // Taken before active is read: Finish clears the flag under the same lock, so once a stop has
    // returned no further buffer can begin. The lock is not recursive, so a sink must not stop or
    // close its stream from inside OnBackendBuffer.
    std::lock_guard<std::mutex> lock(s->callbackLock);
    if (!s->active || !s->sink)
        return false;
    const size_t inBytes = s->hasIn ? frames * s->in.channels * GetSampleSize(s->in.sampleFormat) : 0;
    const size_t outBytes = s->hasOut ? frames * s->out.channels * GetSampleSize(s->out.sampleFormat) : 0;
    s->inBuffer.resize(inBytes);
    // Refills the whole buffer every time, so output left from the previous buffer cannot pass for
    // new output.
    s->outBuffer.assign(outBytes, 0x5A);
    if (s->hasIn && m_generator)
        m_generator(s->inBuffer.data(), frames, s->framesPumped, s->in);
    s->sink->OnBackendBuffer(s->hasIn ? s->inBuffer.data() : nullptr,
                             s->hasOut ? s->outBuffer.data() : nullptr, frames);
    s->framesPumped += frames;
    // Output of successive streams runs together here until ClearOutput. An input-only stream adds
    // nothing.
    m_output.insert(m_output.end(), s->outBuffer.begin(), s->outBuffer.end());
    return true;
}

// The stream stays open but inactive, so it still counts as open, and Pump still picks it and
// returns false, until its owner closes it or starts it again.
bool CTestAudioBackend::LoseDevice()
{
    SStream* s = nullptr;
    for (auto it = m_streams.rbegin(); it != m_streams.rend() && !s; ++it)
        if ((*it)->open)
            s = it->get();
    // The library tells the stream it finished, as after an error of the host.
    return s && Finish(*s);
}

bool CTestAudioBackend::Finish(SStream& s)
{
    bool wasActive = false;
    {
        std::lock_guard<std::mutex> lock(s.callbackLock);
        // The exchange lets one caller alone see true, so a stream stopped twice reports its
        // finish once.
        wasActive = s.active.exchange(false);
    }
    // Called after the lock is released, so the sink may call StopStream or CloseStream from here
    // without blocking on itself.
    if (wasActive && s.sink)
        s.sink->OnBackendFinished();
    return wasActive;
}

std::vector<unsigned char> PcmWavHeader(int channels, int bytesPerSample, int rate, std::uint32_t dataSize)
{
    std::vector<unsigned char> h;
    auto id = [&](const char* s) { h.insert(h.end(), s, s + 4); };
    // Appends the low n bytes of v, lowest first: le(48000, 4) gives 80 BB 00 00.
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            h.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    };
    // Bytes per frame: 16-bit stereo gives 2 * 2 = 4, and at 48000 Hz a byte rate of 192000.
    const auto align = static_cast<std::uint32_t>(channels * bytesPerSample);
    id("RIFF");
    // The RIFF size leaves out its own eight-byte chunk head: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's head make 36, plus the samples.
    le(36 + dataSize, 4);
    id("WAVE");
    id("fmt ");
    le(16, 4);
    le(1, 2);
    le(static_cast<std::uint32_t>(channels), 2);
    le(static_cast<std::uint32_t>(rate), 4);
    le(static_cast<std::uint32_t>(rate) * align, 4);
    le(align, 2);
    le(static_cast<std::uint32_t>(bytesPerSample * 8), 2);
    id("data");
    le(dataSize, 4);
    return h;
}

// Uses the same generator as a pumped stream, so a test can compare recorded bytes with it as long
// as it has set no other generator.
std::vector<unsigned char> CTestAudioBackend::DefaultInputBytes(std::uint64_t firstFrame,
                                                                unsigned long frames, int channels,
                                                                unsigned long format)
{
    SStreamParams p;
    p.channels = channels;
    p.sampleFormat = format;
    std::vector<unsigned char> bytes(frames * channels * GetSampleSize(format));
    DefaultInput(bytes.data(), frames, firstFrame, p);
    return bytes;
}

std::vector<std::int16_t> CTestAudioBackend::Output16() const
{
    // Meaningful for 16-bit output only. An odd last byte is dropped, and samples the stream left
    // untouched read as 0x5A5A = 23130.
    std::vector<std::int16_t> samples(m_output.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(m_output[2 * i] | (m_output[2 * i + 1] << 8));
    return samples;
}

int CTestAudioBackend::OpenStreamCount() const
{
    return static_cast<int>(
        std::count_if(m_streams.begin(), m_streams.end(), [](const auto& s) { return s->open.load(); }));
}

// Looks at the last record even when that stream is closed, unlike Pump. The pointer stays valid
// while the backend lives.
const SStreamParams* CTestAudioBackend::LastInput() const
{
    return m_streams.empty() || !m_streams.back()->hasIn ? nullptr : &m_streams.back()->in;
}

const SStreamParams* CTestAudioBackend::LastOutput() const
{
    return m_streams.empty() || !m_streams.back()->hasOut ? nullptr : &m_streams.back()->out;
}

double CTestAudioBackend::LastRate() const
{
    return m_streams.empty() ? 0.0 : m_streams.back()->rate;
}

// --- IAudioBackend ------------------------------------------------------------

int CTestAudioBackend::Initialize()
{
    // Failed attempts count too. The state is a flag and not a depth, so one Terminate ends it
    // however often Initialize was called.
    ++m_initCount;
    m_initialized = m_initResult == kNoError;
    return m_initResult;
}

int CTestAudioBackend::Terminate()
{
    ++m_termCount;
    // Like the library: every stream still open is closed.
    for (auto& s : m_streams) {
        // Closes without Finish: sinks get no OnBackendFinished and the callback lock is not
        // taken, so no pump may be running.
        if (s->open) {
            s->open = false;
            ++m_closeCount;
        }
    }
    m_initialized = false;
    return kNoError;
}

wxString CTestAudioBackend::GetErrorText(int code) const
{
    switch (code) {
    case kNoError:
        return "Success";
    case kErrNotInitialized:
        return "PortAudio not initialized";
    case kErrInvalidChannelCount:
        return "Invalid number of channels";
    case kErrInvalidSampleRate:
        return "Invalid sample rate";
    case kErrInvalidDevice:
        return "Invalid device";
    case kErrSampleFormatNotSupported:
        return "Sample format not supported";
    case kErrBadIODeviceCombination:
        return "Illegal combination of I/O devices";
    case kErrDeviceUnavailable:
        return "Device unavailable";
    default:
        return "Invalid error code";
    }
}

int CTestAudioBackend::GetDeviceCount() const
{
    return m_initialized ? static_cast<int>(m_devices.size()) : kErrNotInitialized;
}

const SDeviceRecord* CTestAudioBackend::GetDeviceInfo(int device) const
{
    if (!m_initialized || device < 0 || device >= static_cast<int>(m_devices.size()))
        return nullptr;
    // Points into the vector, so a later AddDevice may invalidate it; script the devices before
    // handing records out.
    return &m_devices[device].record;
}

int CTestAudioBackend::GetHostApiCount() const
{
    return m_initialized ? static_cast<int>(m_apis.size()) : kErrNotInitialized;
}

const SHostApiRecord* CTestAudioBackend::GetHostApiInfo(int hostApi) const
{
    if (!m_initialized || hostApi < 0 || hostApi >= static_cast<int>(m_apis.size()))
        return nullptr;
    return &m_apis[hostApi];
}

int CTestAudioBackend::GetDefaultHostApi() const
{
    return m_initialized ? m_defaultHostApi : kErrNotInitialized;
}

// The first failing check decides the answer. Three channels at 22050 Hz on the default device
// give kErrInvalidChannelCount, not the rate error.
int CTestAudioBackend::CheckDirection(const SStreamParams& p, int direction, double rate) const
{
    if (p.device < 0 || p.device >= static_cast<int>(m_devices.size()))
        return kErrInvalidDevice;
    const SDevice& d = m_devices[p.device];
    const int max = direction == kDirOutput ? d.record.maxOutputChannels : d.record.maxInputChannels;
    if (p.channels <= 0 || p.channels > max)
        return kErrInvalidChannelCount;
    const auto& formats = direction == kDirOutput ? d.caps.outputFormats : d.caps.inputFormats;
    if (!formats.count(p.sampleFormat))
        return kErrSampleFormatNotSupported;
    if (!d.caps.rates.count(rate))
        return kErrInvalidSampleRate;
    return kNoError;
}

int CTestAudioBackend::IsFormatSupported(const SStreamParams* input, const SStreamParams* output, double rate)
{
    if (!m_initialized)
        return kErrNotInitialized;
    if (input)
        if (const int r = CheckDirection(*input, kDirInput, rate))
            return r;
    if (output)
        if (const int r = CheckDirection(*output, kDirOutput, rate))
            return r;
    // Comes last because both device indices are known to be in range only after CheckDirection
    // has passed them.
    if (input && output && m_refuseMixed &&
        m_devices[input->device].record.hostApi != m_devices[output->device].record.hostApi)
        return kErrBadIODeviceCombination;
    return kNoError;
}

int CTestAudioBackend::OpenStream(StreamHandle* handle, const SStreamParams* input,
                                  const SStreamParams* output, double rate, unsigned long framesPerBuffer,
                                  IStreamSink* sink)
{
    *handle = nullptr;
    // Precedes every other check, so the scripted code comes back even for a request that would be
    // refused anyway. It is cleared first, which makes it hold for one call.
    if (m_failNextOpen) {
        const int code = m_failNextOpen;
        m_failNextOpen = 0;
        return code;
    }
    if (!input && !output)
        return kErrInvalidDevice;
    if (const int r = IsFormatSupported(input, output, rate))
        return r;
    auto s = std::make_unique<SStream>();
    s->hasIn = input != nullptr;
    s->hasOut = output != nullptr;
    if (input)
        s->in = *input;
    if (output)
        s->out = *output;
    s->rate = rate;
    s->sink = sink;
    m_lastFramesPerBuffer = framesPerBuffer;
    *handle = s.get();
    // Moving the unique_ptr leaves the record where it is, so the handle taken above stays good.
    m_streams.push_back(std::move(s));
    ++m_openCount;
    return kNoError;
}

int CTestAudioBackend::CloseStream(StreamHandle handle)
{
    SStream* s = Find(handle);
    if (!s)
        return kErrBadStreamPtr;
    StopStream(handle); // a running stream finishes first
    // From here Find no longer sees the stream, so a second close returns kErrBadStreamPtr and is
    // not counted.
    s->open = false;
    ++m_closeCount;
    return kNoError;
}

int CTestAudioBackend::StartStream(StreamHandle handle)
{
    SStream* s = Find(handle);
    if (!s)
        return kErrBadStreamPtr;
    s->active = true;
    return kNoError;
}

int CTestAudioBackend::StopStream(StreamHandle handle)
{
    SStream* s = Find(handle);
    if (!s)
        return kErrBadStreamPtr;
    // The result is ignored: stopping a stream that is not running succeeds and tells the sink
    // nothing.
    Finish(*s);
    return kNoError;
}

int CTestAudioBackend::AbortStream(StreamHandle handle)
{
    // Nothing is queued that an abort could discard, since buffers run only inside Pump.
    return StopStream(handle);
}

int CTestAudioBackend::IsStreamActive(StreamHandle handle) const
{
    const SStream* s = Find(handle);
    return s ? (s->active ? 1 : 0) : kErrBadStreamPtr;
}

int CTestAudioBackend::IsStreamStopped(StreamHandle handle) const
{
    const SStream* s = Find(handle);
    return s ? (s->active ? 0 : 1) : kErrBadStreamPtr;
}

// --- CScopedAudioBackend ----------------------------------------------------

CScopedAudioBackend::CScopedAudioBackend(IAudioBackend& backend)
{
    // Only the address is passed on, so the backend must be declared before this object and
    // outlive it.
    CAudioSystem::UseBackend(&backend);
}

CScopedAudioBackend::~CScopedAudioBackend()
{
    // Does not bring back a backend that was in use before, so scopes must not be nested.
    CAudioSystem::UseBackend(nullptr);
}

} // namespace Kestor::Audio
