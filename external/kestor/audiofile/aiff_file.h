// AIFF files (IFF form "FORM" of type "AIFF", big-endian) with integer
// samples. This reader parses the header: the COMM chunk and the place of the
// sample data in the SSND chunk. AIFF files are only read.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "kestor/audiofile/chunk_walker.h"

namespace Kestor::RIFF {

class IByteSource;

class CAIFFFile {
public:
    CAIFFFile(const wxString& path, const char* mode = "rb");
    CAIFFFile(std::unique_ptr<IByteSource> source, const wxString& path);
    ~CAIFFFile();
    CAIFFFile(const CAIFFFile&) = delete;
    CAIFFFile& operator=(const CAIFFFile&) = delete;

    // Open, form type "AIFF", both COMM and SSND found, positive channels and
    // sample size and a non-zero frame size.
    bool IsValid() const;
    const wxString& GetPath() const { return m_path; }

    int16_t GetChannels() const { return m_channels; }
    int16_t GetSampleSize() const { return m_sampleSize; }
    // The rate rounded to whole Hz.
    int32_t GetSampleRate() const { return m_sampleRate; }
    int64_t GetFrameCount() const { return m_sampleFrames; }
    // Sample size x channels / 8.
    int32_t GetBytesPerFrame() const;
    // The SSND chunk; its samples begin 8 bytes into its data.
    const SChunk& GetSoundChunk() const { return m_ssnd; }
    uint32_t GetSoundOffset() const { return m_ssndOffset; }
    uint32_t GetSoundBlockSize() const { return m_ssndBlockSize; }
    IByteSource* GetSource() const { return m_source.get(); }

    // The whole-Hz rate of an 80-bit extended rate field: the low byte of the
    // exponent and the top 32 bits of the mantissa, rounded half up.
    static int32_t RateFromExtended(const uint8_t field[10]);

private:
    void Parse();

    std::unique_ptr<IByteSource> m_source;
    wxString m_path;
    bool m_hasComm = false;
    bool m_hasSsnd = false;
    int16_t m_channels = 0;
    uint32_t m_sampleFrames = 0;
    int16_t m_sampleSize = 0;
    int32_t m_sampleRate = 0;
    SChunk m_ssnd;
    uint32_t m_ssndOffset = 0;
    uint32_t m_ssndBlockSize = 0;
};

} // namespace Kestor::RIFF
