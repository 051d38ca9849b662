/*
 * Gives the process one audio system, which starts its backend on first use and answers questions
 * about devices, host APIs and formats. Get creates the object and initialises the backend; the
 * other members then use m_backend directly, so they rely on having been reached through Get.
 * GetDevice wraps a backend record in a CAudioDeviceInfo, which gives empty or zero answers when
 * there is no record. UseBackend swaps the backend, and the new one is started by the next Get.
 */
#include "kestor/audio/audio_system.h"

#include "kestor/audio/audio_backend.h"
#include "kestor/audio/audio_stream.h"

namespace Kestor::Audio {

int GetSampleSize(unsigned long format)
{
    switch (format) {
    case kFormatFloat32:
    case kFormatInt32:
        return 4;
    case kFormatInt24:
        return 3;
    case kFormatInt16:
        return 2;
    case kFormatInt8:
        return 1;
    // An unknown format has size 0, so a stream using it gets a frame size of 0 and no input ring.
    default:
        return 0;
    }
}

// --- CAudioDeviceInfo -------------------------------------------------------

wxString CAudioDeviceInfo::GetName() const
{
    return m_record ? m_record->name : wxString();
}

int CAudioDeviceInfo::GetHostApi() const
{
    return m_record ? m_record->hostApi : kNoHostApi;
}

wxString CAudioDeviceInfo::GetHostApiName() const
{
    return m_record ? CAudioSystem::Get().GetHostApiName(m_record->hostApi) : wxString();
}

int CAudioDeviceInfo::GetMaxChannels(int direction) const
{
    if (!m_record)
        return 0;
    // Any value other than kDirOutput is taken as input.
    return direction == kDirOutput ? m_record->maxOutputChannels : m_record->maxInputChannels;
}

bool CAudioDeviceInfo::HasChannels(int direction, int n) const
{
    return m_record && GetMaxChannels(direction) >= n;
}

namespace {

bool CheckOneDirection(int device, int direction, int channels, unsigned long format, double rate)
{
    SStreamParams p;
    p.output = direction == kDirOutput;
    p.device = device;
    p.channels = channels;
    p.sampleFormat = format;
    p.suggestedLatency = 0.0;
    p.hostApiSpecificStreamInfo = nullptr;
    IAudioBackend& backend = CAudioSystem::Get().Backend();
    // The null pointer marks the direction that is not being asked about.
    const int result = direction == kDirOutput ? backend.IsFormatSupported(nullptr, &p, rate)
                                               : backend.IsFormatSupported(&p, nullptr, rate);
    return result == kNoError;
}

} // namespace

// Asks for all the device's channels at its default rate: a device with 8 outputs is tested with 8
// channels, so false does not show that 2 would fail as well.
bool CAudioDeviceInfo::SupportsFormat(int direction, unsigned long format) const
{
    return m_record && CheckOneDirection(m_index, direction, GetMaxChannels(direction), format,
                                         m_record->defaultSampleRate);
}

// Tested with 16-bit samples and the full channel count, so the answer holds for that combination
// only.
bool CAudioDeviceInfo::SupportsRate(int direction, double rate) const
{
    return m_record && CheckOneDirection(m_index, direction, GetMaxChannels(direction), kFormatInt16, rate);
}

double CAudioDeviceInfo::GetDefaultLowLatency(int direction) const
{
    if (!m_record)
        return 0.0;
    return direction == kDirOutput ? m_record->defaultLowOutputLatency : m_record->defaultLowInputLatency;
}

double CAudioDeviceInfo::GetDefaultHighLatency(int direction) const
{
    if (!m_record)
        return 0.0;
    return direction == kDirOutput ? m_record->defaultHighOutputLatency : m_record->defaultHighInputLatency;
}

double CAudioDeviceInfo::GetDefaultSampleRate() const
{
    return m_record ? m_record->defaultSampleRate : 0.0;
}

// --- CAudioSystem -----------------------------------------------------------

CAudioSystem& CAudioSystem::Instance()
{
    // Built on first use. UseBackend comes here rather than through Get, so that a backend can be
    // installed without starting PortAudio first.
    static CAudioSystem system;
    return system;
}

CAudioSystem& CAudioSystem::Get()
{
    CAudioSystem& system = Instance();
    system.InitialiseOnce();
    return system;
}

void CAudioSystem::InitialiseOnce()
{
    std::lock_guard<std::mutex> lock(m_initLock);
    if (m_initialised)
        return;
    if (!m_backend)
        m_backend = &GetPortAudioBackend();
    m_status = m_backend->Initialize();
    // Set even when Initialize failed, so later Get calls do not try again; the failure stays in
    // m_status until Restart or UseBackend.
    m_initialised = true;
}

// Streams close through the backend that is current at that moment, so destroy them before the
// switch or their handles reach the wrong one. Passing null brings PortAudio back at the next Get;
// until then m_backend is null and a reference kept from earlier must not be used.
void CAudioSystem::UseBackend(IAudioBackend* backend)
{
    CAudioSystem& system = Instance();
    std::lock_guard<std::mutex> lock(system.m_initLock);
    if (system.m_initialised && system.m_status == kNoError)
        system.m_backend->Terminate();
    system.m_initialised = false;
    system.m_status = kNoError;
    system.m_backend = backend;
}

CAudioSystem::~CAudioSystem()
{
    if (m_initialised && m_status == kNoError && m_backend)
        m_backend->Terminate();
}

// PortAudio builds its device list when it initialises, so device indexes and streams obtained
// before a restart must not be used after it.
int CAudioSystem::Restart()
{
    if (m_status == kNoError)
        m_backend->Terminate();
    m_status = m_backend->Initialize();
    return m_status;
}

wxString CAudioSystem::GetStatusText() const
{
    return m_backend->GetErrorText(m_status);
}

std::unique_ptr<CStreamDuplex> CAudioSystem::OpenDuplexStream(const CStreamDuplexSpec& spec, int id)
{
    try {
        // Opened without a target, so no input is kept until SetEventTarget is called, and that
        // call also replaces the id.
        return std::make_unique<CStreamDuplex>(spec, nullptr, id);
    } catch (const CStreamOpenError&) {
        m_status = CStreamBase::GetLastError();
        return nullptr;
    }
}

int CAudioSystem::CheckFormat(const CStreamDuplexSpec& spec) const
{
    const SStreamParams* in = spec.in.device != kNoDevice ? &spec.in : nullptr;
    const SStreamParams* out = spec.out.device != kNoDevice ? &spec.out : nullptr;
    // With neither direction in use there is nothing to ask, and the spec passes.
    if (!in && !out)
        return kNoError;
    return m_backend->IsFormatSupported(in, out, spec.sampleRate);
}

int CAudioSystem::GetDeviceCount() const
{
    const int count = m_backend->GetDeviceCount();
    // A backend may report an error as a negative count; 0 makes loops over the devices do
    // nothing.
    return count > 0 ? count : 0;
}

CAudioDeviceInfo CAudioSystem::GetDevice(int index) const
{
    // A bad index still gives a usable object, one without a record, so callers need no null
    // check.
    if (index < 0 || index >= GetDeviceCount())
        return CAudioDeviceInfo(index, nullptr);
    return CAudioDeviceInfo(index, m_backend->GetDeviceInfo(index));
}

int CAudioSystem::GetDefaultHostApi() const
{
    return m_backend->GetDefaultHostApi();
}

wxString CAudioSystem::GetHostApiName(int hostApi) const
{
    if (hostApi < 0 || hostApi >= m_backend->GetHostApiCount())
        return wxString();
    const SHostApiRecord* record = m_backend->GetHostApiInfo(hostApi);
    return record ? record->name : wxString();
}

} // namespace Kestor::Audio
