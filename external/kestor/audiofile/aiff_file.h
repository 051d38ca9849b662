// AIFF files (IFF form "FORM" of type "AIFF", big-endian) with integer
// samples of 8, 16, 24 or 32 bits. AIFF files are only read; the reader is
// parsed at construction and positioned at the first frame when valid.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "kestor/audiofile/chunk_walker.h"
#include "kestor/audiofile/sample_file.h"

namespace Kestor::RIFF {

class IByteSource;

class CAIFFFile : public CSampleFile {
public:
    CAIFFFile(const wxString& path, const char* mode = "rb");
    CAIFFFile(std::unique_ptr<IByteSource> source, const wxString& path);
    ~CAIFFFile() override;

    // Open, form type "AIFF", both COMM and SSND found and whole, positive
    // channels and sample size, a frame of at least one byte and a rate that
    // decodes to a whole number of Hz above 0.
    bool IsValid() const { return m_status == kStatusUsable; }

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

    int32_t GetChannelCount() const override { return m_channels; }
    int32_t GetBitDepth() const override { return m_sampleSize; }
    int32_t GetRateHz() const override { return m_sampleRate; }

    // The whole-Hz rate of an 80-bit extended rate field, rounded half up; 0
    // for a negative value, a value below 0.5 or at 2^31 and above, infinity
    // and NaN.
    static int32_t RateFromExtended(const uint8_t field[10]);

private:
    void Parse();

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
};

} // namespace Kestor::RIFF
