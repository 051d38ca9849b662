#include "kestor/audiofile/audio_file_reader.h"

#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/wave_file.h"
#include "kestor/base/file_collection.h"

using namespace Kestor::RIFF;

CAudioFileReader::CAudioFileReader(const wxString& path) : m_path(path)
{
    const wxString ext = Kestor::FileSystem::CFile(path).GetExt();
    if (ext.IsSameAs("aiff", false) || ext.IsSameAs("aif", false)) {
        m_kind = kAiff;
        m_aiff = std::make_unique<CAIFFFile>(path, "rb");
    } else if (ext.IsSameAs("wav", false)) {
        m_kind = kWav;
        m_wave = std::make_unique<CWaveFile>(path, "rb");
    } else {
        m_kind = kOther;
    }
}

CAudioFileReader::~CAudioFileReader() = default;

void CAudioFileReader::Close()
{
    m_wave.reset();
    m_aiff.reset();
    m_closed = true;
}

int32_t CAudioFileReader::GetStatus() const
{
    if (m_closed)
        return kStatusCannotOpen;
    if (m_kind == kOther)
        return kStatusUnsupportedExtension;
    const int32_t status = m_kind == kAiff ? m_aiff->GetStatus() : m_wave->GetStatus();
    if (status != kStatusUsable)
        return status;
    const int32_t channels = m_kind == kAiff ? m_aiff->GetChannels() : m_wave->GetChannels();
    return channels > kMaxChannels ? kStatusTooManyChannels : kStatusUsable;
}

wxString CAudioFileReader::GetErrorText() const
{
    switch (GetStatus()) {
    case kStatusUsable:
        return "Unknown";
    case kStatusUnsupportedExtension:
        return wxString::Format("The extension '%s' is not one of a supported audio file.",
                                Kestor::FileSystem::CFile(m_path).GetExt());
    case kStatusTooManyChannels:
        return wxString::Format("The file has %d channels; only files of one or two channels can be used.",
                                m_kind == kAiff ? int(m_aiff->GetChannels()) : int(m_wave->GetChannels()));
    default:
        if (m_closed)
            return "The file is closed.";
        return m_kind == kAiff ? m_aiff->GetErrorText() : m_wave->GetErrorText();
    }
}

bool CAudioFileReader::IsValid() const
{
    return GetStatus() == kStatusUsable;
}

CSampleStream* CAudioFileReader::Samples() const
{
    if (!IsValid())
        return nullptr;
    return m_kind == kAiff ? &m_aiff->GetSamples() : &m_wave->GetSamples();
}

int32_t CAudioFileReader::GetSampleRate() const
{
    if (!IsValid())
        return 0;
    // Both readers refuse rates of 2^31 Hz and above.
    return m_kind == kAiff ? m_aiff->GetSampleRate() : static_cast<int32_t>(m_wave->GetSampleRate());
}

int32_t CAudioFileReader::GetChannels() const
{
    if (!IsValid())
        return 0;
    return m_kind == kAiff ? m_aiff->GetChannels() : m_wave->GetChannels();
}

int32_t CAudioFileReader::GetBitsPerSample() const
{
    if (!IsValid())
        return 0;
    return m_kind == kAiff ? m_aiff->GetSampleSize() : m_wave->GetBitsPerSample();
}

int64_t CAudioFileReader::GetFrameCount() const
{
    const CSampleStream* samples = Samples();
    return samples ? samples->GetFrameCount() : 0;
}

int64_t CAudioFileReader::GetPosition() const
{
    const CSampleStream* samples = Samples();
    return samples ? samples->GetPosition() : 0;
}

bool CAudioFileReader::Seek(int64_t frame)
{
    CSampleStream* samples = Samples();
    return samples && samples->Seek(frame);
}

int64_t CAudioFileReader::ReadFrames(float* buffer, int64_t frames)
{
    CSampleStream* samples = Samples();
    return samples ? samples->ReadFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadIntFrames(int32_t* buffer, int64_t frames)
{
    CSampleStream* samples = Samples();
    return samples ? samples->ReadIntFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadFramesAt(int64_t frame, float* buffer, int64_t frames)
{
    return Seek(frame) ? ReadFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadIntFramesAt(int64_t frame, int32_t* buffer, int64_t frames)
{
    return Seek(frame) ? ReadIntFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags)
{
    CSampleStream* samples = Samples();
    return samples ? samples->ReadFramesOfChannels(buffer, frames, channelFlags) : 0;
}

int64_t CAudioFileReader::GetMinMax(float* minMax, int64_t frames)
{
    CSampleStream* samples = Samples();
    return samples ? samples->GetMinMax(minMax, frames) : 0;
}

const std::vector<wxString>& GetSupportedAudioExtensions()
{
    static const std::vector<wxString> extensions = {"wav", "aiff", "aif"};
    return extensions;
}

bool IsSupportedAudioExtension(const wxString& extension)
{
    for (const wxString& e : GetSupportedAudioExtensions())
        if (extension.length() == e.length() && extension.IsSameAs(e, false))
            return true;
    return false;
}

wxString GetAudioFileDialogFilter()
{
    return "Audio Files (*.wav;*.aiff;*.aif)|*.wav;*.aiff;*.aif";
}
