#include "kestor/audiofile/audio_file_reader.h"

#include <wx/filename.h>

#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/wave_file.h"

CAudioFileReader::CAudioFileReader(const wxString& path) : m_path(path)
{
    const wxString ext = wxFileName(path).GetExt();
    if (ext.IsSameAs("aiff", false) || ext.IsSameAs("aif", false)) {
        m_kind = kAiff;
        m_aiff = std::make_unique<Kestor::RIFF::CAIFFFile>(path, "rb");
    } else if (ext.IsSameAs("wav", false)) {
        m_kind = kWav;
        m_wave = std::make_unique<Kestor::RIFF::CWaveFile>(path, "rb");
    } else {
        m_kind = kOther;
    }
}

CAudioFileReader::~CAudioFileReader() = default;

void CAudioFileReader::Close()
{
    m_wave.reset();
    m_aiff.reset();
}

bool CAudioFileReader::IsValid() const
{
    if (m_kind == kAiff)
        return m_aiff && m_aiff->IsValid();
    return m_wave && m_wave->IsValid();
}

int32_t CAudioFileReader::GetSampleRate() const
{
    if (!IsValid())
        return 0;
    if (m_kind == kAiff)
        return m_aiff->GetSampleRate();
    const uint32_t rate = m_wave->GetSampleRate();
    return rate > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(rate);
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
    if (!IsValid())
        return 0;
    return m_kind == kAiff ? m_aiff->GetFrameCount() : m_wave->GetFrameCount();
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
