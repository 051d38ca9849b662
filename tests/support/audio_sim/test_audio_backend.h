// A deterministic audio backend for tests: a scripted list of host APIs and
// devices with their format answers, and streams that run only when the test
// pumps them. Pump calls the stream's buffer callback on the calling thread
// with synthetic input and keeps the output it produced.
//
//   Kestor::Audio::CTestAudioBackend backend;         // one stereo duplex device
//   Kestor::Audio::CScopedAudioBackend use(backend);  // the audio system uses it
//   auto stream = Kestor::Audio::CAudioSystem::Get().OpenDuplexStream(
//       backend.DuplexSpec(0, 2, 0, 2), -1);
//   stream->SetCallback(&client); stream->Start();
//   backend.Pump(512);                                // one host buffer
//   std::vector<int16_t> out = backend.Output16();
#pragma once

#include "kestor/audio/audio_backend.h"
#include "kestor/audio/stream_spec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace Kestor::Audio {

// What a scripted device accepts, per direction (as IsFormatSupported answers).
struct STestDeviceCaps {
    std::set<unsigned long> inputFormats{kFormatInt16, kFormatInt24, kFormatInt32, kFormatFloat32};
    std::set<unsigned long> outputFormats{kFormatInt16, kFormatInt24, kFormatInt32, kFormatFloat32};
    std::set<double> rates{44100.0, 48000.0, 96000.0};
};

class CTestAudioBackend : public IAudioBackend {
public:
    using SCaps = STestDeviceCaps;
    // Fills `frames` frames of input in the stream's input format;
    // `firstFrame` counts the frames pumped through the stream before.
    using InputGenerator = std::function<void(void* input, unsigned long frames, std::uint64_t firstFrame,
                                              const SStreamParams& in)>;

    // With `withDefaultDevice`: host API 0 "ALSA" and device 0 "Test duplex",
    // 2 in / 2 out channels, default rate 48000, latencies 0.01 / 0.1 s.
    explicit CTestAudioBackend(bool withDefaultDevice = true);
    ~CTestAudioBackend() override;

    // Scripting. Indices are assigned in call order.
    int AddHostApi(const wxString& name);
    int AddDevice(const SDeviceRecord& record, const SCaps& caps = SCaps());
    void SetDefaultHostApi(int hostApi) { m_defaultHostApi = hostApi; }
    void SetInitializeResult(int code) { m_initResult = code; }
    // The next OpenStream fails with `code` (0: opens normally).
    void FailNextOpen(int code) { m_failNextOpen = code; }
    // Every OpenStream combining devices of two host APIs fails with kErrBadIODeviceCombination.
    void RefuseMixedHostApis(bool refuse) { m_refuseMixed = refuse; }
    void SetInputGenerator(InputGenerator generator) { m_generator = std::move(generator); }

    // Duplex stream settings on these devices (-1: no device): 24-bit input and 16-bit
    // output at `rate`, frames per buffer 0.
    static CStreamDuplexSpec DuplexSpec(int inDevice, int inChannels, int outDevice, int outChannels,
                                        double rate = 48000.0);

    // Drives the most recently opened stream that is still open: one host
    // buffer of `frames` frames. May run on another thread (the audio thread
    // of the test) while the test's thread stops or closes the stream, which
    // then waits for the buffer in progress; streams are not opened meanwhile. The output buffer is filled
    // with a garbage pattern (0x5A bytes) before the call, so a stream that leaves it shows. False when no
    // stream is open or it is not started.
    bool Pump(unsigned long frames);
    // The device of the most recently opened stream that is still open goes
    // away (unplugged): the stream stops by itself and says it finished;
    // nothing more is pumped. False when no such stream was running.
    bool LoseDevice();
    // The default input: channel c of frame n is (n * 64 + c) wrapped to the
    // format's range, little-endian.
    static void DefaultInput(void* input, unsigned long frames, std::uint64_t firstFrame,
                             const SStreamParams& in);
    // The default input of frames [firstFrame, firstFrame + frames), as bytes.
    static std::vector<unsigned char> DefaultInputBytes(std::uint64_t firstFrame, unsigned long frames,
                                                        int channels = 2,
                                                        unsigned long format = kFormatInt24);

    // The output of every pumped buffer, in order (raw bytes), and as 16-bit samples.
    const std::vector<unsigned char>& Output() const { return m_output; }
    std::vector<std::int16_t> Output16() const;
    void ClearOutput() { m_output.clear(); }

    // Call counts and the state of the last stream.
    int InitializeCount() const { return m_initCount; }
    int TerminateCount() const { return m_termCount; }
    int OpenCount() const { return m_openCount; }
    int CloseCount() const { return m_closeCount; }
    int OpenStreamCount() const; // streams open now
    bool IsInitialized() const { return m_initialized; }
    unsigned long LastFramesPerBuffer() const { return m_lastFramesPerBuffer; }
    const SStreamParams* LastInput() const; // null: none, or no stream opened yet
    const SStreamParams* LastOutput() const;
    double LastRate() const;

    // IAudioBackend
    int Initialize() override;
    int Terminate() override;
    wxString GetErrorText(int code) const override;
    int GetDeviceCount() const override;
    const SDeviceRecord* GetDeviceInfo(int device) const override;
    int GetHostApiCount() const override;
    const SHostApiRecord* GetHostApiInfo(int hostApi) const override;
    int GetDefaultHostApi() const override;
    int IsFormatSupported(const SStreamParams* input, const SStreamParams* output, double rate) override;
    int OpenStream(StreamHandle* handle, const SStreamParams* input, const SStreamParams* output, double rate,
                   unsigned long framesPerBuffer, IStreamSink* sink) override;
    int CloseStream(StreamHandle handle) override;
    int StartStream(StreamHandle handle) override;
    int StopStream(StreamHandle handle) override;
    int AbortStream(StreamHandle handle) override;
    int IsStreamActive(StreamHandle handle) const override;
    int IsStreamStopped(StreamHandle handle) const override;

private:
    struct SStream;
    // Stops a running stream as the library does when it finishes; false
    // when it was not running.
    bool Finish(SStream& stream);
    struct SDevice {
        SDeviceRecord record;
        SCaps caps;
    };
    SStream* Find(StreamHandle handle) const;
    int CheckDirection(const SStreamParams& p, int direction, double rate) const;

    std::vector<SHostApiRecord> m_apis;
    std::vector<SDevice> m_devices;
    std::vector<std::unique_ptr<SStream>> m_streams; // open and closed, in open order
    int m_defaultHostApi = 0;
    int m_initResult = 0;
    int m_failNextOpen = 0;
    bool m_refuseMixed = false;
    bool m_initialized = false;
    int m_initCount = 0, m_termCount = 0, m_openCount = 0, m_closeCount = 0;
    unsigned long m_lastFramesPerBuffer = 0;
    InputGenerator m_generator;
    std::vector<unsigned char> m_output;
};

// The 44-byte header of a PCM WAV file as the recorder writes it.
std::vector<unsigned char> PcmWavHeader(int channels, int bytesPerSample, int rate, std::uint32_t dataSize);

// Makes the audio system use a backend while it lives, then PortAudio again
// (initialised only when next used).
class CScopedAudioBackend {
public:
    explicit CScopedAudioBackend(IAudioBackend& backend);
    ~CScopedAudioBackend();
    CScopedAudioBackend(const CScopedAudioBackend&) = delete;
    CScopedAudioBackend& operator=(const CScopedAudioBackend&) = delete;
};

} // namespace Kestor::Audio
