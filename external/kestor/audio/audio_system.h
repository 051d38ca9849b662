// The audio library guard and the device queries. One per process, made on
// first use; GUI thread only (the first Get is safe from any thread).
#pragma once

#include "kestor/audio/audio_types.h"

#include <wx/string.h>

#include <memory>
#include <mutex>

namespace Kestor::Audio {

class IAudioBackend;
class CStreamDuplex;
class CStreamDuplexSpec;
struct SDeviceRecord;

// One library device. For an index that is not a device every query answers
// empty, 0 or false.
class CAudioDeviceInfo {
public:
    CAudioDeviceInfo(int index, const SDeviceRecord* record) : m_index(index), m_record(record) {}

    int GetIndex() const { return m_index; }
    bool IsValid() const { return m_record != nullptr; }
    wxString GetName() const;
    int GetHostApi() const; // kNoHostApi when there is none
    wxString GetHostApiName() const;
    int GetMaxChannels(int direction) const;
    bool HasChannels(int direction, int n) const;
    // The device with its maximum channels of the direction, at its default rate.
    bool SupportsFormat(int direction, unsigned long format) const;
    // The device with its maximum channels, 16-bit, at `rate`.
    bool SupportsRate(int direction, double rate) const;
    double GetDefaultLowLatency(int direction) const;
    double GetDefaultHighLatency(int direction) const;
    double GetDefaultSampleRate() const;

private:
    int m_index;
    const SDeviceRecord* m_record;
};

class CAudioSystem {
public:
    // The guard; the first call initialises the library.
    static CAudioSystem& Get();
    // Replaces the backend (null: PortAudio) for every later call. No stream
    // may be open. The present backend is terminated when it was initialised;
    // the new one is initialised by the next Get.
    static void UseBackend(IAudioBackend* backend);

    ~CAudioSystem();
    CAudioSystem(const CAudioSystem&) = delete;
    CAudioSystem& operator=(const CAudioSystem&) = delete;

    IAudioBackend& Backend() const { return *m_backend; }

    // Terminates the library when it is initialised, then initialises it.
    int Restart();
    // The result of the last initialisation, or the error of the last failed
    // stream open.
    int GetStatus() const { return m_status; }
    wxString GetStatusText() const;

    // The new open (stopped) stream, or null: the status then holds the
    // library's error. Input events go to no target until one is set.
    std::unique_ptr<CStreamDuplex> OpenDuplexStream(const CStreamDuplexSpec& spec, int id);
    // The library's answer for the directions of these stream settings that
    // have a device, at their rate; 0 means supported (and is the answer when
    // neither has one).
    int CheckFormat(const CStreamDuplexSpec& spec) const;

    int GetDeviceCount() const;
    CAudioDeviceInfo GetDevice(int index) const;
    int GetDefaultHostApi() const;
    // Empty when the index is not a host API.
    wxString GetHostApiName(int hostApi) const;

private:
    CAudioSystem() = default;
    static CAudioSystem& Instance();
    void InitialiseOnce();

    std::mutex m_initLock;
    bool m_initialised = false;
    IAudioBackend* m_backend = nullptr;
    int m_status = 0;
};

} // namespace Kestor::Audio
