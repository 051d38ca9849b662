/*
 * Moves audio stream settings between records in memory and keys in the wxWidgets configuration. A
 * device is stored by name and host API name, and Load searches the present devices for that pair,
 * so a stored choice doesn't depend on the device's index staying the same. The larger records
 * delegate: the base handles the shared rate and buffer size, then SStreamParams handles each
 * direction, whose output flag must be set before Load or Save because it selects the key group. A
 * null configuration is passed down unchanged and resolved where it is used.
 */
#include "kestor/audio/stream_spec.h"

#include "kestor/audio/audio_backend.h"
#include "kestor/audio/audio_system.h"

#include <wx/config.h>

namespace Kestor::Audio {

namespace {

const char* const kCommonGroup = "/Audio/Common/";
const char* const kInGroup = "/Audio/In/";
const char* const kOutGroup = "/Audio/Out/";
const char* const kNoDeviceName = "<no device>";
const char* const kNoAudioName = "<no audio>";
const char* const kNoApiName = "---";

// Get(false) returns the application's current configuration without creating one, so the result
// can still be null. The Read helpers below accept that and give their fallback.
const wxConfigBase* ReadConfig(const wxConfigBase* config)
{
    return config ? config : wxConfigBase::Get(false);
}

// The result can be null here too, so the savers test it before their first Write.
wxConfigBase* WriteConfig(wxConfigBase* config)
{
    return config ? config : wxConfigBase::Get(false);
}

// The index is padded to two digits: kInGroup, "Name" and 0 give "/Audio/In/Name_00". Load and
// Save both build their keys here, which keeps them in step.
wxString Key(const char* group, const char* name, int index)
{
    return wxString(group) + wxString::Format("%s_%02d", name, index);
}

// Stored API names and the library's may differ in this one name.
wxString NormaliseApiName(wxString name)
{
    // Applied to both sides of the comparison in Load, so a stored "Windows DirectSound" matches a
    // library that reports "DSound", and the reverse.
    name.Replace("Windows DirectSound", "DSound");
    return name;
}

double ReadDouble(const wxConfigBase* config, const wxString& key, double fallback)
{
    double value = fallback;
    return config && config->Read(key, &value) ? value : fallback;
}

// The value is read as a long and narrowed to int; a null configuration or an absent key gives the
// fallback.
int ReadInt(const wxConfigBase* config, const wxString& key, int fallback)
{
    long value = fallback;
    return config && config->Read(key, &value) ? static_cast<int>(value) : fallback;
}

wxString ReadString(const wxConfigBase* config, const wxString& key, const wxString& fallback)
{
    wxString value;
    return config && config->Read(key, &value) ? value : fallback;
}

} // namespace

// --- SStreamParams ----------------------------------------------------------

void SStreamParams::Load(int index, const wxConfigBase* config)
{
    config = ReadConfig(config);
    const char* group = output ? kOutGroup : kInGroup;
    const wxString name = ReadString(config, Key(group, "Name", index), kNoAudioName);
    const wxString api = NormaliseApiName(ReadString(config, Key(group, "API", index), wxString()));

    CAudioSystem& system = CAudioSystem::Get();
    // Cleared before the search, so a device index left from an earlier Load can't survive when
    // nothing matches.
    device = kNoDevice;
    const int direction = output ? kDirOutput : kDirInput;
    for (int i = 0, n = system.GetDeviceCount(); i < n; ++i) {
        const CAudioDeviceInfo info = system.GetDevice(i);
        // Devices without channels in this direction are skipped, because an input and an output
        // device may carry the same name.
        if (info.GetMaxChannels(direction) <= 0 || info.GetName() != name)
            continue;
        // One device name can be listed under several host APIs, so the API must match as well;
        // the first device that passes both tests wins.
        if (NormaliseApiName(info.GetHostApiName()) == api) {
            device = i;
            break;
        }
    }
    // The remaining settings are read even when no device was found, and they aren't checked
    // against the device's abilities.
    channels = ReadInt(config, Key(group, "Channels", index), 1);
    sampleFormat = static_cast<unsigned long>(ReadInt(config, Key(group, "Format", index), kFormatInt16));
    suggestedLatency = ReadDouble(config, Key(group, "LatencyTime", index), 0.1);
    // A pointer means nothing in a later run, so it is neither saved nor restored.
    hostApiSpecificStreamInfo = nullptr;
}

void SStreamParams::Save(int index, wxConfigBase* config) const
{
    config = WriteConfig(config);
    if (!config)
        return;
    const char* group = output ? kOutGroup : kInGroup;
    // The index is turned back into names. With no device, the placeholders "<no device>" and
    // "---" replace whatever names were stored at this index.
    config->Write(Key(group, "Name", index), GetDeviceName());
    config->Write(Key(group, "API", index), GetHostApiName());
    config->Write(Key(group, "Channels", index), channels);
    config->Write(Key(group, "Format", index), static_cast<long>(sampleFormat));
    config->Write(Key(group, "LatencyTime", index), suggestedLatency);
}

wxString SStreamParams::GetDeviceName() const
{
    if (device == kNoDevice)
        return kNoDeviceName;
    const CAudioDeviceInfo info = CAudioSystem::Get().GetDevice(device);
    // An index other than kNoDevice may still have no device behind it, so the info is checked
    // before its name is used.
    return info.IsValid() ? info.GetName() : wxString(kNoDeviceName);
}

int SStreamParams::GetHostApi() const
{
    if (device == kNoDevice)
        return kNoHostApi;
    return CAudioSystem::Get().GetDevice(device).GetHostApi();
}

wxString SStreamParams::GetHostApiName() const
{
    const int api = GetHostApi();
    if (api == kNoHostApi)
        return kNoApiName;
    const wxString name = CAudioSystem::Get().GetHostApiName(api);
    // Both a missing device and an API without a name end as "---", so callers never get an empty
    // string.
    return name.empty() ? wxString(kNoApiName) : name;
}

void SStreamParams::SetDefaultLatency(bool high)
{
    const CAudioDeviceInfo info = CAudioSystem::Get().GetDevice(device);
    const int direction = output ? kDirOutput : kDirInput;
    // Overwrites the latency that Load read; the configuration keeps the old value until Save.
    suggestedLatency = high ? info.GetDefaultHighLatency(direction) : info.GetDefaultLowLatency(direction);
}

// --- Records ------------------------------------------------------------------

void CStreamSpecBase::Load(const wxConfigBase* config)
{
    config = ReadConfig(config);
    // These keys carry no index, so every kind of record shares one stored rate and buffer size,
    // and the last one saved wins.
    sampleRate = ReadDouble(config, wxString(kCommonGroup) + "Rate", 44100.0);
    framesPerBuffer = ReadInt(config, wxString(kCommonGroup) + "Buffer", 0);
}

void CStreamSpecBase::Save(wxConfigBase* config) const
{
    config = WriteConfig(config);
    if (!config)
        return;
    config->Write(wxString(kCommonGroup) + "Rate", sampleRate);
    config->Write(wxString(kCommonGroup) + "Buffer", framesPerBuffer);
}

void CStreamSpec::Load(const wxConfigBase* config)
{
    CStreamSpecBase::Load(config);
    params.Load(0, config);
}

void CStreamSpec::Save(wxConfigBase* config) const
{
    CStreamSpecBase::Save(config);
    params.Save(0, config);
}

void CStreamDuplexSpec::Load(const wxConfigBase* config)
{
    CStreamSpecBase::Load(config);
    in.Load(0, config);
    out.Load(0, config);
}

void CStreamDuplexSpec::Save(wxConfigBase* config) const
{
    CStreamSpecBase::Save(config);
    in.Save(0, config);
    out.Save(0, config);
}

// --- List -------------------------------------------------------------------

CStreamDuplexSpecList::CStreamDuplexSpecList(const CStreamDuplexSpecList& other) : CStreamSpecBase(other)
{
    // The items are held by unique_ptr, which can't be copied, so each spec is duplicated and the
    // two lists share nothing.
    for (const auto& item : other.m_items)
        Add(*item);
}

CStreamDuplexSpecList& CStreamDuplexSpecList::operator=(const CStreamDuplexSpecList& other)
{
    // Without this test, assigning a list to itself would clear the very items it is about to
    // copy.
    if (this != &other) {
        CStreamSpecBase::operator=(other);
        Clear();
        for (const auto& item : other.m_items)
            Add(*item);
    }
    return *this;
}

void CStreamDuplexSpecList::Add(const CStreamDuplexSpec& spec)
{
    // Stores a copy on the heap. Growing the vector moves only the pointers, so references
    // obtained from Item stay valid until Clear, Load or an assignment.
    m_items.push_back(std::make_unique<CStreamDuplexSpec>(spec));
}

void CStreamDuplexSpecList::Clear()
{
    m_items.clear();
}

void CStreamDuplexSpecList::Load(const wxConfigBase* config)
{
    Clear();
    CStreamSpecBase::Load(config);
    const wxConfigBase* source = ReadConfig(config);
    const int inCount = ReadInt(source, wxString(kInGroup) + "InCnt", 0);
    const int outCount = ReadInt(source, wxString(kOutGroup) + "OutCnt", 0);

    // The counts don't say which input belongs to which output, so only the one-to-one case is
    // joined. Two inputs and one output give three items: input 0, input 1, output 0.
    if (inCount == 1 && outCount == 1) {
        CStreamDuplexSpec item;
        item.in.Load(0, config);
        item.out.Load(0, config);
        Add(item);
    } else {
        for (int i = 0; i < inCount; ++i) {
            CStreamDuplexSpec item;
            item.in.Load(i, config);
            // A new item has 1 channel in both directions; 0 marks this one as unused, which makes
            // Save skip it.
            item.out.channels = 0;
            Add(item);
        }
        for (int i = 0; i < outCount; ++i) {
            CStreamDuplexSpec item;
            item.out.Load(i, config);
            item.in.channels = 0;
            Add(item);
        }
    }
    // The items were filled direction by direction, so their rate is still the default until it is
    // set here. The loaded buffer size stays with the list alone.
    for (auto& item : m_items) {
        item->sampleRate = sampleRate;
        item->framesPerBuffer = 0;
    }
}

void CStreamDuplexSpecList::Save(wxConfigBase* config) const
{
    // The first item's rate takes precedence over the list's own: with the list at 44100 and the
    // first item at 48000, 48000 is stored. The list itself is left unchanged.
    double rate = sampleRate;
    if (!m_items.empty())
        rate = m_items.front()->sampleRate;
    CStreamSpecBase base;
    base.sampleRate = rate;
    base.framesPerBuffer = framesPerBuffer;
    base.Save(config);

    wxConfigBase* target = WriteConfig(config);
    if (!target)
        return;
    int inCount = 0, outCount = 0;
    for (const auto& item : m_items) {
        inCount += item->in.device != kNoDevice;
        outCount += item->out.device != kNoDevice;
    }
    target->Write(wxString(kInGroup) + "InCnt", inCount);
    target->Write(wxString(kOutGroup) + "OutCnt", outCount);

    int inIndex = 0, outIndex = 0;
    for (const auto& item : m_items) {
        if (item->in.channels > 0)
            item->in.Save(inIndex++, config);
        if (item->out.channels > 0)
            item->out.Save(outIndex++, config);
    }
}

} // namespace Kestor::Audio
