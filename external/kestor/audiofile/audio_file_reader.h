// The one way the program opens an audio file: picks the WAV or the AIFF
// reader from the file's extension and answers the same queries over either.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

namespace Kestor::RIFF {
class CAIFFFile;
class CWaveFile;
} // namespace Kestor::RIFF

class CAudioFileReader {
public:
    enum EKind : int32_t { kWav = 0, kAiff = 1, kOther = 2 };

    // Opens the file; never throws. A file that cannot be read gives a
    // handle that IsValid rejects.
    explicit CAudioFileReader(const wxString& path);
    ~CAudioFileReader();
    CAudioFileReader(const CAudioFileReader&) = delete;
    CAudioFileReader& operator=(const CAudioFileReader&) = delete;

    // Deletes the format readers; the handle is done with afterwards.
    void Close();

    EKind GetKind() const { return m_kind; }
    bool IsValid() const;
    // 0 for a handle that is not valid.
    int32_t GetSampleRate() const;
    int32_t GetChannels() const;
    int32_t GetBitsPerSample() const;
    int64_t GetFrameCount() const;
    const wxString& GetPath() const { return m_path; }

private:
    wxString m_path;
    EKind m_kind = kOther;
    std::unique_ptr<Kestor::RIFF::CWaveFile> m_wave;
    std::unique_ptr<Kestor::RIFF::CAIFFFile> m_aiff;
};

// The readable extensions, without the dot: "wav", "aiff", "aif".
const std::vector<wxString>& GetSupportedAudioExtensions();
// True when the extension (without the dot) is one of them, ignoring case.
bool IsSupportedAudioExtension(const wxString& extension);
// The filter of the file dialogs for readable audio files.
wxString GetAudioFileDialogFilter();
