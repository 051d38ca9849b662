// AIFF files (IFF form "FORM" of type "AIFF", big-endian) with integer
// samples of 8, 16, 24 or 32 bits. AIFF files are only read; the reader is
// parsed at construction and positioned at the first frame when valid.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/chunk_walker.h"
#include "kestor/audiofile/sample_stream.h"

namespace Kestor::RIFF {

class IByteSource;

class CAIFFFile {
public:
    CAIFFFile(const wxString& path, const char* mode = "rb");
    CAIFFFile(std::unique_ptr<IByteSource> source, const wxString& path);
    ~CAIFFFile();
    CAIFFFile(const CAIFFFile&) = delete;
    CAIFFFile& operator=(const CAIFFFile&) = delete;

    // Open, form type "AIFF", both COMM and SSND found and whole, positive
    // channels and sample size, a frame of at least one byte and a rate that
    // decodes to a whole number of Hz above 0.
    bool IsValid() const { return m_status == kStatusUsable; }
    // kStatus* of audio_status.h, with a text naming the cause ("Unknown" for
    // a file that passed).
    int32_t GetStatus() const { return m_status; }
    const wxString& GetErrorText() const { return m_errorText; }
    const wxString& GetPath() const { return m_path; }

    int16_t GetChannels() const { return m_channels; }
    int16_t GetSampleSize() const { return m_sampleSize; }
    // The rate rounded to whole Hz.
    int32_t GetSampleRate() const { return m_sampleRate; }
    // The COMM frame count, or the whole frames the SSND chunk holds inside
    // the file when those are fewer.
    int64_t GetFrameCount() const;
    // Sample size x channels / 8.
    int32_t GetBytesPerFrame() const;
    // The SSND chunk; its samples begin 8 bytes into its data.
    const SChunk& GetSoundChunk() const { return m_ssnd; }
    uint32_t GetSoundOffset() const { return m_ssndOffset; }
    uint32_t GetSoundBlockSize() const { return m_ssndBlockSize; }
    IByteSource* GetSource() const { return m_source.get(); }

    // Reading (see CSampleStream): from the current frame on.
    int64_t GetCurrentFrame() const { return m_samples.GetPosition(); }
    bool SeekFrame(int64_t frame) { return m_samples.Seek(frame); }
    int64_t ReadFrames(float* buffer, int64_t frames) { return m_samples.ReadFrames(buffer, frames); }
    int64_t ReadIntFrames(int32_t* buffer, int64_t frames) { return m_samples.ReadIntFrames(buffer, frames); }
    int64_t ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags)
    {
        return m_samples.ReadFramesOfChannels(buffer, frames, channelFlags);
    }
    int64_t GetMinMax(float* minMax, int64_t frames) { return m_samples.GetMinMax(minMax, frames); }
    CSampleStream& GetSamples() { return m_samples; }

    // The whole-Hz rate of an 80-bit extended rate field, rounded half up; 0
    // for a negative value, a value below 0.5 or at 2^31 and above, infinity
    // and NaN.
    static int32_t RateFromExtended(const uint8_t field[10]);

private:
    void Parse();
    void Refuse(int32_t status, const wxString& text);

    std::unique_ptr<IByteSource> m_source;
    wxString m_path;
    int32_t m_status = kStatusInitial;
    wxString m_errorText = "Unknown";
    bool m_hasComm = false;
    bool m_hasSsnd = false;
    SChunk m_comm;
    int16_t m_channels = 0;
    uint32_t m_sampleFrames = 0;
    int16_t m_sampleSize = 0;
    int32_t m_sampleRate = 0;
    SChunk m_ssnd;
    uint32_t m_ssndOffset = 0;
    uint32_t m_ssndBlockSize = 0;
    CSampleStream m_samples;
};

} // namespace Kestor::RIFF
