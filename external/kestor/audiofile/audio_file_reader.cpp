/*
 * Opens an audio file through the WAV or the AIFF reader and forwards queries and reads to
 * whichever was created. The constructor creates at most one of them, and File returns it as their
 * common base. GetStatus combines the closed flag, the presence of a reader, the channel limit and
 * the reader's own status. The format queries and all sample access depend on it through IsValid
 * or Samples, so a refused file yields zeros and no stream.
 */
#include "kestor/audiofile/audio_file_reader.h"

#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/byte_source.h"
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
        // No format reader is created, so File returns null and GetStatus reports the extension as
        // unsupported.
        m_kind = kOther;
    }
}

// Defined here because the header only declares CWaveFile and CAIFFFile, and unique_ptr needs the
// complete types to delete them.
CAudioFileReader::~CAudioFileReader() = default;

void CAudioFileReader::Close()
{
    m_wave.reset();
    m_aiff.reset();
    // Once both readers are gone, a closed file would look the same as one with an unsupported
    // extension; this flag tells them apart.
    m_closed = true;
}

CSampleFile* CAudioFileReader::File() const
{
    if (m_kind == kAiff)
        return m_aiff.get();
    // Null for kOther, where m_wave was never set, and after Close.
    return m_wave.get();
}

int32_t CAudioFileReader::GetStatus() const
{
    // Must come before the null test below, which would otherwise report a closed file as an
    // unsupported extension.
    if (m_closed)
        return kStatusCannotOpen;
    const CSampleFile* file = File();
    if (!file)
        return kStatusUnsupportedExtension;
    // The channel count, where the header gives one, comes first: a file of
    // more channels is told so whatever else its header holds (its coding,
    // an extensible form).
    if (file->GetChannelCount() > kMaxChannels)
        return kStatusTooManyChannels;
    return file->GetStatus();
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
        // File is not null here: GetStatus gives this code only after reading the channel count
        // from it.
        return TooManyChannelsText(File()->GetChannelCount());
    default:
        // After Close there is no reader to ask, so the flag is tested before File is
        // dereferenced.
        return m_closed ? wxString("The file is closed.") : File()->GetErrorText();
    }
}

wxString CAudioFileReader::TooManyChannelsText(int32_t channels)
{
    // The limit is spelled out in words, so a change to kMaxChannels needs a change here too.
    return wxString::Format("The file has %d channels; only files of one or two channels can be used.",
                            static_cast<int>(channels));
}

bool CAudioFileReader::IsValid() const
{
    return GetStatus() == kStatusUsable;
}

CSampleStream* CAudioFileReader::Samples() const
{
    // The stream belongs to the format reader, so the pointer must not be kept past Close. It is
    // null for a file with too many channels, even if the format reader itself accepted it.
    return IsValid() ? &File()->GetSamples() : nullptr;
}

int CAudioFileReader::GetDescriptor() const
{
    const CSampleFile* file = File();
    // Doesn't ask IsValid, so a file whose header was refused still gives its descriptor as long
    // as its reader has a source.
    return file && file->GetSource() ? file->GetSource()->GetDescriptor() : -1;
}

wxString CAudioFileReader::GetReadError() const
{
    const CSampleFile* file = File();
    // Independent of IsValid as well. Close drops the source and its error text with it, so ask
    // before closing.
    return file && file->GetSource() ? file->GetSource()->GetReadError() : wxString();
}

int32_t CAudioFileReader::GetSampleRate() const
{
    return IsValid() ? File()->GetRateHz() : 0;
}

int32_t CAudioFileReader::GetChannels() const
{
    // A six-channel file gives 0 here, not 6; its real count appears only in the error text.
    return IsValid() ? File()->GetChannelCount() : 0;
}

int32_t CAudioFileReader::GetBitsPerSample() const
{
    return IsValid() ? File()->GetBitDepth() : 0;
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
    // Float reads, integer reads and GetMinMax work on the same stream, so each continues where
    // the previous one stopped.
    return samples ? samples->ReadFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadIntFrames(int32_t* buffer, int64_t frames)
{
    CSampleStream* samples = Samples();
    return samples ? samples->ReadIntFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadFramesAt(int64_t frame, float* buffer, int64_t frames)
{
    // The position isn't restored afterwards: the next plain read continues behind these frames. A
    // frame equal to the frame count is a valid target, and the read then returns 0.
    return Seek(frame) ? ReadFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadIntFramesAt(int64_t frame, int32_t* buffer, int64_t frames)
{
    return Seek(frame) ? ReadIntFrames(buffer, frames) : 0;
}

int64_t CAudioFileReader::ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags)
{
    CSampleStream* samples = Samples();
    // The flags are indexed by the file's channels, so two bytes are enough for any valid reader.
    return samples ? samples->ReadFramesOfChannels(buffer, frames, channelFlags) : 0;
}

int64_t CAudioFileReader::GetMinMax(float* minMax, int64_t frames)
{
    CSampleStream* samples = Samples();
    return samples ? samples->GetMinMax(minMax, frames) : 0;
}

const std::vector<wxString>& GetSupportedAudioExtensions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The constructor's extension tests and the dialog filter below repeat these names and
    // must change together with them.
    static const std::vector<wxString> extensions = {"wav", "aiff", "aif"};
    return extensions;
}

bool IsSupportedAudioExtension(const wxString& extension)
{
    // "WAV" matches. ".wav" doesn't: it has the length of "aiff" but not its text.
    for (const wxString& e : GetSupportedAudioExtensions())
        if (extension.length() == e.length() && extension.IsSameAs(e, false))
            return true;
    return false;
}

wxString GetAudioFileDialogFilter()
{
    // The part before the bar is the text shown to the user; the part after it holds the patterns,
    // separated by semicolons.
    return "Audio Files (*.wav;*.aiff;*.aif)|*.wav;*.aiff;*.aif";
}
