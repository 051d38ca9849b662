// The one way the program opens an audio file: picks the WAV or the AIFF
// reader from the file's extension (never from its content) and answers the
// same queries and reads over either.
//
// Channels: the engine handles one or two channels, so this reader refuses a
// file with more (status kStatusTooManyChannels, IsValid false), before
// anything else its header would be refused for. Every layer
// above (media buffers and their page tables, import, pitch estimation) can
// rely on GetChannels() being 1 or 2 for a valid reader.
//
// Frames: counts and positions are whole frames. A file whose header claims
// more frames than it holds reports and reads only the frames present.
// Floats: integer samples scaled by 2^-(bits-1) (the most negative value is
// exactly -1.0), float samples as stored. Integers: the file's own bit depth
// (16 bits give -32768..32767, 24 bits -8388608..8388607); 32- and 64-bit
// float samples are scaled to the 32-bit range and clamped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

namespace Kestor::RIFF {
class CAIFFFile;
class CWaveFile;
class CSampleFile;
class CSampleStream;
} // namespace Kestor::RIFF

class CAudioFileReader {
public:
    enum EKind : int32_t { kWav = 0, kAiff = 1, kOther = 2 };

    // The most channels a valid reader has.
    static constexpr int32_t kMaxChannels = 2;

    // Opens the file and parses its header; never throws. A file that cannot
    // be read gives a handle that IsValid rejects, with a status and a text.
    explicit CAudioFileReader(const wxString& path);
    ~CAudioFileReader();
    CAudioFileReader(const CAudioFileReader&) = delete;
    CAudioFileReader& operator=(const CAudioFileReader&) = delete;

    // Deletes the format readers and closes the file; the handle is done with
    // afterwards (not valid, zero counts, reads return 0).
    void Close();

    EKind GetKind() const { return m_kind; }
    bool IsValid() const;
    // Kestor::RIFF::EAudioStatus (audio_status.h): 0 usable, 1 cannot open,
    // 2 not a usable WAV or AIFF file, 3 unsupported extension, 4 more than
    // two channels. After Close: 1.
    int32_t GetStatus() const;
    // Names the cause of a status other than 0; "Unknown" for a valid file.
    wxString GetErrorText() const;
    // The text of kStatusTooManyChannels for a file of so many channels.
    static wxString TooManyChannelsText(int32_t channels);
    // Why a read gave fewer frames than the file's header and size promise
    // (the system's reason, or that the file system gives fewer bytes than
    // the file's size); empty while every read got what it asked for.
    wxString GetReadError() const;

    // 0 for a handle that is not valid.
    int32_t GetSampleRate() const;
    int32_t GetChannels() const;
    int32_t GetBitsPerSample() const;
    int64_t GetFrameCount() const;
    const wxString& GetPath() const { return m_path; }
    // The system's descriptor of the open file (to ask the system about the
    // file read: fstat); -1 when no file is open.
    int GetDescriptor() const;

    // The current frame; reads start there and advance it.
    int64_t GetPosition() const;
    // Moves to a frame in 0..frame count; false (and no move) outside it or
    // for a handle that is not valid.
    bool Seek(int64_t frame);

    // Reads at most frames frames (fewer at the end of the data) as
    // interleaved samples into buffer, which holds frames x channels values;
    // returns the frames read (0 at the end, for an unsupported bit depth or
    // a handle that is not valid).
    int64_t ReadFrames(float* buffer, int64_t frames);
    int64_t ReadIntFrames(int32_t* buffer, int64_t frames);
    // The same, starting at a frame (Seek, then read); 0 when the frame lies
    // outside 0..frame count.
    int64_t ReadFramesAt(int64_t frame, float* buffer, int64_t frames);
    int64_t ReadIntFramesAt(int64_t frame, int32_t* buffer, int64_t frames);
    // Only the channels whose flag (one byte per channel of the file) is
    // nonzero, interleaved in channel order; 0 when none is selected.
    int64_t ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags);
    // Scans frames frames from the current frame: minMax receives the minimum
    // of every channel followed by the maximum of every channel (2 x channels
    // floats, 4 at most), starting from 0 so that a minimum is never above 0
    // and a maximum never below. Returns the frames scanned; the position is
    // left after them.
    int64_t GetMinMax(float* minMax, int64_t frames);

private:
    // The format reader of the kind, if any.
    Kestor::RIFF::CSampleFile* File() const;
    Kestor::RIFF::CSampleStream* Samples() const;

    wxString m_path;
    EKind m_kind = kOther;
    bool m_closed = false;
    std::unique_ptr<Kestor::RIFF::CWaveFile> m_wave;
    std::unique_ptr<Kestor::RIFF::CAIFFFile> m_aiff;
};

// The readable extensions, without the dot: "wav", "aiff", "aif".
const std::vector<wxString>& GetSupportedAudioExtensions();
// True when the extension (without the dot) is one of them, ignoring case.
bool IsSupportedAudioExtension(const wxString& extension);
// The filter of the file dialogs for readable audio files.
wxString GetAudioFileDialogFilter();
