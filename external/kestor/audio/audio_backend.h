// The seam between the stream layer and the sound library. The program uses
// PortAudio (GetPortAudioBackend); tests install a scripted backend whose
// streams are driven by hand. Every call is made on the GUI thread except the
// sink's, which the backend makes on its audio thread.
#pragma once

#include "kestor/audio/audio_types.h"

#include <wx/string.h>

namespace Kestor::Audio {

struct SStreamParams;

// A device as the library describes it.
struct SDeviceRecord {
    wxString name;
    int hostApi = kNoHostApi;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultLowInputLatency = 0.0;
    double defaultLowOutputLatency = 0.0;
    double defaultHighInputLatency = 0.0;
    double defaultHighOutputLatency = 0.0;
    double defaultSampleRate = 0.0;
};

struct SHostApiRecord {
    wxString name;
};

// What a backend stream calls: every buffer (audio thread), and once when the
// stream has finished after a stop or abort.
class IStreamSink {
public:
    virtual void OnBackendBuffer(const void* input, void* output, unsigned long frames) = 0;
    virtual void OnBackendFinished() = 0;

protected:
    ~IStreamSink() = default;
};

using StreamHandle = void*;

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    virtual int Initialize() = 0;
    virtual int Terminate() = 0;
    virtual wxString GetErrorText(int code) const = 0;

    virtual int GetDeviceCount() const = 0;
    // Null for an index that is not a device.
    virtual const SDeviceRecord* GetDeviceInfo(int device) const = 0;
    virtual int GetHostApiCount() const = 0;
    // Null for an index that is not a host API.
    virtual const SHostApiRecord* GetHostApiInfo(int hostApi) const = 0;
    virtual int GetDefaultHostApi() const = 0;
    // 0 when the format is supported; either direction may be null.
    virtual int IsFormatSupported(const SStreamParams* input, const SStreamParams* output, double rate) = 0;

    // Opens a stream (stopped). `sink` null gives a blocking stream. On
    // success *handle is set and 0 returned.
    virtual int OpenStream(StreamHandle* handle, const SStreamParams* input, const SStreamParams* output,
                           double rate, unsigned long framesPerBuffer, IStreamSink* sink) = 0;
    virtual int CloseStream(StreamHandle handle) = 0;
    virtual int StartStream(StreamHandle handle) = 0;
    virtual int StopStream(StreamHandle handle) = 0;
    virtual int AbortStream(StreamHandle handle) = 0;
    // 1 running, 0 not, negative: an error.
    virtual int IsStreamActive(StreamHandle handle) const = 0;
    // 1 stopped, 0 running, negative: an error.
    virtual int IsStreamStopped(StreamHandle handle) const = 0;
};

// The PortAudio backend, one per process.
IAudioBackend& GetPortAudioBackend();

} // namespace Kestor::Audio
