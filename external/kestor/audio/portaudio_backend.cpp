// The program's audio backend: PortAudio (ALSA, PulseAudio through ALSA, JACK).
#include "kestor/audio/audio_backend.h"
#include "kestor/audio/stream_spec.h"

#include <portaudio.h>

#include <vector>

namespace Kestor::Audio {

namespace {

// The zeroed struct and the null host API pointer mean that PortAudio gets the plain settings with
// no host-specific extras.
PaStreamParameters ToPa(const SStreamParams& p)
{
    PaStreamParameters pa{};
    pa.device = p.device;
    pa.channelCount = p.channels;
    pa.sampleFormat = static_cast<PaSampleFormat>(p.sampleFormat);
    pa.suggestedLatency = p.suggestedLatency;
    pa.hostApiSpecificStreamInfo = nullptr;
    return pa;
}

// Runs on PortAudio's audio thread, so whatever the sink does here must not block. userData is the
// IStreamSink pointer given to Pa_OpenStream; the sink has to outlive the stream.
int StreamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* userData)
{
    static_cast<IStreamSink*>(userData)->OnBackendBuffer(input, output, frames);
    // The callback does not end a stream itself: the stream runs on until it is stopped or
    // aborted, or the device fails.
    return paContinue;
}

// Answers device and host API queries from tables copied at initialisation and passes the stream
// calls on to PortAudio.
class CPortAudioBackend final : public IAudioBackend {
public:
    int Initialize() override
    {
        const int result = Pa_Initialize();
        // Cleared before the result is looked at, so after a failed initialisation the counts are
        // 0 and the record queries answer null.
        m_devices.clear();
        m_apis.clear();
        if (result == paNoError) {
            // Pa_GetHostApiCount may return a negative error code; the loop then does not run and
            // the table stays empty.
            for (PaHostApiIndex i = 0, n = Pa_GetHostApiCount(); i < n; ++i) {
                const PaHostApiInfo* info = Pa_GetHostApiInfo(i);
                // An entry without info still gets an empty name, so that the table index stays
                // equal to PortAudio's host API index.
                m_apis.push_back({info && info->name ? wxString::FromUTF8(info->name) : wxString()});
            }
            for (PaDeviceIndex i = 0, n = Pa_GetDeviceCount(); i < n; ++i) {
                // A device without info keeps this default record. Skipping it would shift the
                // later devices: with 1 missing, device 2 would be found at index 1 and the wrong
                // device opened.
                SDeviceRecord r;
                if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i)) {
                    r.name = info->name ? wxString::FromUTF8(info->name) : wxString();
                    r.hostApi = info->hostApi;
                    r.maxInputChannels = info->maxInputChannels;
                    r.maxOutputChannels = info->maxOutputChannels;
                    r.defaultLowInputLatency = info->defaultLowInputLatency;
                    r.defaultLowOutputLatency = info->defaultLowOutputLatency;
                    r.defaultHighInputLatency = info->defaultHighInputLatency;
                    r.defaultHighOutputLatency = info->defaultHighOutputLatency;
                    r.defaultSampleRate = info->defaultSampleRate;
                }
                m_devices.push_back(r);
            }
        }
        return result;
    }
    int Terminate() override
    {
        // Pointers handed out by GetDeviceInfo and GetHostApiInfo point into these vectors, so
        // they end here and at the next Initialize.
        m_devices.clear();
        m_apis.clear();
        return Pa_Terminate();
    }
    wxString GetErrorText(int code) const override { return wxString::FromUTF8(Pa_GetErrorText(code)); }

    int GetDeviceCount() const override { return static_cast<int>(m_devices.size()); }
    const SDeviceRecord* GetDeviceInfo(int device) const override
    {
        return device >= 0 && device < GetDeviceCount() ? &m_devices[device] : nullptr;
    }
    int GetHostApiCount() const override { return static_cast<int>(m_apis.size()); }
    const SHostApiRecord* GetHostApiInfo(int hostApi) const override
    {
        return hostApi >= 0 && hostApi < GetHostApiCount() ? &m_apis[hostApi] : nullptr;
    }
    // Asked of PortAudio at each call, unlike the tables; without initialisation the answer is a
    // negative error code.
    int GetDefaultHostApi() const override { return Pa_GetDefaultHostApi(); }
    int IsFormatSupported(const SStreamParams* input, const SStreamParams* output, double rate) override
    {
        // Local copies are enough, as PortAudio reads them only during the call. A null direction
        // stays null, which tells PortAudio that it is unused.
        PaStreamParameters in{}, out{};
        if (input)
            in = ToPa(*input);
        if (output)
            out = ToPa(*output);
        return Pa_IsFormatSupported(input ? &in : nullptr, output ? &out : nullptr, rate);
    }

    int OpenStream(StreamHandle* handle, const SStreamParams* input, const SStreamParams* output, double rate,
                   unsigned long framesPerBuffer, IStreamSink* sink) override
    {
        PaStreamParameters in{}, out{};
        if (input)
            in = ToPa(*input);
        if (output)
            out = ToPa(*output);
        PaStream* stream = nullptr;
        // Without a sink no callback is given, which opens the stream in PortAudio's blocking
        // read/write mode.
        int result = Pa_OpenStream(&stream, input ? &in : nullptr, output ? &out : nullptr, rate,
                                   framesPerBuffer, paNoFlag, sink ? &StreamCallback : nullptr, sink);
        if (result == paNoError && sink) {
            // PortAudio accepts a finished callback only while the stream is stopped, so it is set
            // here, before the caller can start it.
            result = Pa_SetStreamFinishedCallback(
                stream, [](void* userData) { static_cast<IStreamSink*>(userData)->OnBackendFinished(); });
            if (result != paNoError) {
                // The caller gets a null handle on failure and could not close the stream itself.
                // The result kept is the error of the callback call, not that of the close.
                Pa_CloseStream(stream);
                stream = nullptr;
            }
        }
        *handle = result == paNoError ? stream : nullptr;
        return result;
    }
    int CloseStream(StreamHandle handle) override { return Pa_CloseStream(handle); }
    int StartStream(StreamHandle handle) override { return Pa_StartStream(handle); }
    int StopStream(StreamHandle handle) override { return Pa_StopStream(handle); }
    int AbortStream(StreamHandle handle) override { return Pa_AbortStream(handle); }
    // 1, 0 or a negative error code. A stream that ended by itself is inactive, yet does not count
    // as stopped until StopStream or AbortStream.
    int IsStreamActive(StreamHandle handle) const override { return Pa_IsStreamActive(handle); }
    int IsStreamStopped(StreamHandle handle) const override { return Pa_IsStreamStopped(handle); }

private:
    std::vector<SDeviceRecord> m_devices;
    std::vector<SHostApiRecord> m_apis;
};

} // namespace

IAudioBackend& GetPortAudioBackend()
{
    // Never destroyed: the audio system's guard terminates the library
    // through it at process exit, after function-local statics made later
    // than the guard are gone.
    static CPortAudioBackend* backend = new CPortAudioBackend;
    return *backend;
}

} // namespace Kestor::Audio
