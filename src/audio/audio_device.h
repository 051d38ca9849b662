// The sound card as the audio handler sees it: the host APIs and devices the
// library offers for the handler's format (24-bit input, 16-bit output, 48000
// Hz), the current and the requested choice, and the open duplex stream.
// GUI thread, except Enumerate, which may also run on a worker before anyone
// else uses the device.
#pragma once

#include "kestor/audio/audio_types.h"

#include <wx/string.h>

#include <memory>
#include <vector>

namespace Kestor::Audio {
class CStreamDuplex;
class CStreamDuplexSpec;
} // namespace Kestor::Audio

namespace VAudio {

struct SAudioApiInfo {
    int hostApi = Kestor::Audio::kNoHostApi;
    wxString name;
};

// One direction of a device choice.
struct SAudioDeviceSpec {
    int hostApi = Kestor::Audio::kNoHostApi;
    int device = Kestor::Audio::kNoDevice;
    int channels = 0;    // to open: 1 or 2
    int maxChannels = 2; // the device's maximum for the direction
    wxString name = "<no device>";

    bool operator==(const SAudioDeviceSpec&) const = default;
};

struct SAudioDeviceSelection {
    SAudioDeviceSpec in;
    SAudioDeviceSpec out;

    bool HasDevice() const
    {
        return in.device != Kestor::Audio::kNoDevice || out.device != Kestor::Audio::kNoDevice;
    }
    bool operator==(const SAudioDeviceSelection&) const = default;
};

class CAudioDevice {
public:
    static constexpr double kRate = 48000.0;

    CAudioDevice();
    virtual ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;

    // Rebuilds both lists from the library; the directions of the current
    // selection that have no device take the first usable device of the
    // library's default host API.
    virtual void Enumerate();

    // Opens a duplex stream on the selection; on success the selection becomes
    // the current one. On failure no stream is held and the message says why
    // ("Unable to open audio device: ..."). A stream still held is closed first.
    bool Open(const SAudioDeviceSelection& selection, wxString* message);
    // Stops the stream when it runs, and closes it.
    void CloseStream();

    Kestor::Audio::CStreamDuplex* GetStream() const { return m_stream.get(); }
    // The stream settings of the last open attempt, or null.
    const Kestor::Audio::CStreamDuplexSpec* GetSpec() const { return m_spec.get(); }
    const std::vector<SAudioApiInfo>& GetApiList() const { return m_apis; }
    const std::vector<SAudioDeviceSelection>& GetDeviceList() const { return m_devices; }
    const SAudioDeviceSelection& GetCurrent() const { return m_current; }
    const SAudioDeviceSelection& GetRequested() const { return m_requested; }
    // The maximum channels the device list gives a device in a direction (2 when absent).
    int MaxChannelsOf(int device, int direction) const;

private:
    std::unique_ptr<Kestor::Audio::CStreamDuplex> m_stream;
    std::unique_ptr<Kestor::Audio::CStreamDuplexSpec> m_spec;
    std::vector<SAudioDeviceSelection> m_devices;
    std::vector<SAudioApiInfo> m_apis;
    SAudioDeviceSelection m_current;
    SAudioDeviceSelection m_requested;
};

} // namespace VAudio
