/*
 * Lists the system's audio devices and holds at most one duplex stream, opened on a chosen input
 * and output. Enumerate records which directions of each device meet the fixed format and rate,
 * and picks first defaults for the current selection. Open replaces the stream and changes that
 * selection only on success. Both Open and the destructor release the stream through CloseStream.
 */
#include "audio/audio_device.h"

#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"

#include <algorithm>

namespace VAudio {

namespace KA = Kestor::Audio;

CAudioDevice::CAudioDevice() = default;

CAudioDevice::~CAudioDevice()
{
    CloseStream();
}

int CAudioDevice::MaxChannelsOf(int device, int direction) const
{
    if (device >= 0 && device < static_cast<int>(m_devices.size())) {
        const SAudioDeviceSpec& spec =
            direction == KA::kDirOutput ? m_devices[device].out : m_devices[device].in;
        // The fill step in Enumerate stamps this index into a side that passed its checks; a side
        // holding another value falls through to the answer 2.
        if (spec.device == device)
            return spec.maxChannels;
    }
    return 2;
}

void CAudioDevice::Enumerate()
{
    // Only the lists are rebuilt. The current selection stays, so a choice already made survives a
    // new enumeration.
    m_devices.clear();
    m_apis.clear();
    KA::CAudioSystem& system = KA::CAudioSystem::Get();
    const int defaultApi = system.GetDefaultHostApi();
    for (int i = 0, n = system.GetDeviceCount(); i < n; ++i) {
        const KA::CAudioDeviceInfo info = system.GetDevice(i);
        const int api = info.GetHostApi();
        // Many devices can share a host API, so it is added only when its first device is met.
        if (std::none_of(m_apis.begin(), m_apis.end(),
                         [api](const SAudioApiInfo& a) { return a.hostApi == api; }))
            m_apis.push_back({api, info.GetHostApiName()});

        SAudioDeviceSelection entry;
        auto fill = [&](int direction, SAudioDeviceSpec& spec, SAudioDeviceSpec& current) {
            const int max = info.GetMaxChannels(direction);
            spec.hostApi = api;
            spec.device = i;
            // Opening uses one or two channels, whatever the device offers: 0 gives 1, 1 gives 1
            // and 8 gives 2, while maxChannels keeps the 8.
            spec.channels = max <= 0 ? 1 : std::clamp(max, 1, 2);
            spec.maxChannels = max;
            spec.name = info.GetName();
            // The first suitable device of the default API wins, as later ones find the selection
            // already set. Input and output are decided separately.
            if (current.device == KA::kNoDevice && api == defaultApi)
                current = spec;
        };
        if (info.SupportsFormat(KA::kDirInput, KA::kFormatInt24) && info.HasChannels(KA::kDirInput, 1) &&
            info.SupportsRate(KA::kDirInput, kRate))
            fill(KA::kDirInput, entry.in, m_current.in);
        if (info.SupportsFormat(KA::kDirOutput, KA::kFormatInt16) && info.HasChannels(KA::kDirOutput, 2) &&
            info.SupportsRate(KA::kDirOutput, kRate))
            fill(KA::kDirOutput, entry.out, m_current.out);
        // Added even when neither direction passed, so that the position in the list equals the
        // device number, as MaxChannelsOf relies on.
        m_devices.push_back(entry);
    }
}

bool CAudioDevice::Open(const SAudioDeviceSelection& selection, wxString* message)
{
    m_requested = selection;
    KA::CAudioSystem& system = KA::CAudioSystem::Get();
    auto params = [&](const SAudioDeviceSpec& choice, int direction, unsigned long format) {
        KA::SStreamParams p;
        p.output = direction == KA::kDirOutput;
        p.device = choice.device;
        p.channels = std::clamp(choice.channels, 1, 2);
        p.sampleFormat = format;
        const KA::CAudioDeviceInfo info = system.GetDevice(choice.device);
        p.suggestedLatency = info.IsValid() ? info.GetDefaultHighLatency(direction) : 0.1;
        return p;
    };
    auto spec = std::make_unique<KA::CStreamDuplexSpec>();
    spec->in = params(selection.in, KA::kDirInput, KA::kFormatInt24);
    spec->out = params(selection.out, KA::kDirOutput, KA::kFormatInt16);
    spec->sampleRate = kRate;
    spec->framesPerBuffer = 0;
    m_spec = std::move(spec);

    // The old stream goes before the new one is tried, even when no device is selected, so a
    // failed Open leaves no stream at all.
    CloseStream();
    wxString reason;
    if (!selection.HasDevice()) {
        // Nothing to open: say so rather than pass the library an empty stream.
        reason = "<no device>";
    } else {
        m_stream = system.OpenDuplexStream(*m_spec, -1);
        if (!m_stream) {
            reason = system.GetStatusText();
            if (system.GetStatus() == KA::kErrBadIODeviceCombination)
                reason += "\n\nPlease try again with same Audio API for both input and output "
                          "(DirectSound/MME/ASIO).";
        }
    }
    if (!m_stream) {
        if (message)
            *message = "Unable to open audio device: " + reason;
        return false;
    }
    m_current = selection;
    return true;
}

void CAudioDevice::CloseStream()
{
    // Makes the call harmless when nothing is open, so callers need not test first.
    if (!m_stream)
        return;
    // Only an answer of exactly 0 leads to a Stop; the stream is released in either case.
    if (m_stream->IsStopped() == 0)
        m_stream->Stop();
    m_stream.reset();
}

} // namespace VAudio
