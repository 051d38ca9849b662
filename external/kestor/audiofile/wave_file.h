// WAV files (RIFF form of type "WAVE", little-endian): integer PCM of 8, 16,
// 24 or 32 bits or IEEE float of 32 or 64 bits, in the plain format chunk or
// in the extensible one (format code 0xFFFE with a PCM or float sub-format,
// one or two channels, as recording tools write 24-bit and float files). A CWaveFile is either a
// reader (parsed at construction, positioned at the first frame when valid)
// or a writer (a PCM file created with its 44-byte header, frames appended);
// it is never switched between the two.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "kestor/audiofile/chunk_walker.h"
#include "kestor/audiofile/sample_file.h"

namespace Kestor::RIFF {

class CFile;
class CForm;
class CChunk;

class CWaveFile : public CSampleFile {
public:
    enum EFormatCode : uint16_t {
        kFormatPCM = 1,
        kFormatIEEEFloat = 3,
        // Read as its sub-format (PCM or IEEE float) with one or two
        // channels; GetFormatCode then answers the sub-format's code.
        kFormatExtensible = 0xFFFE,
    };

    // Opens an existing file (the system passes "rb") and parses its header.
    CWaveFile(const wxString& path, const char* mode = "rb");
    // Parses a source that is already open (memory, for example).
    CWaveFile(std::unique_ptr<IByteSource> source, const wxString& path);
    // Creates a file ("wb") of the format code given (the recorder passes
    // kFormatPCM) and writes its 44-byte header with an empty data chunk.
    CWaveFile(const wxString& path, int32_t channels, int32_t bytesPerSample, int32_t sampleRate,
              uint16_t formatCode);
    ~CWaveFile() override;

    // Reader: open, both "fmt " and "data" found, status 0. Writer: the
    // header was written.
    bool IsValid() const;
    bool IsWriter() const { return m_writer != nullptr; }
    // A file is open behind this object (read or being written).
    bool IsOpen() const { return m_writer != nullptr || m_source != nullptr; }
    // The status text is "Unknown" for a read file that passed and empty for
    // a created one. Status 6 (no memory) is never set: allocation failures
    // throw.

    uint16_t GetFormatCode() const { return m_formatCode; }
    uint16_t GetChannels() const { return m_channels; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetByteRate() const { return m_byteRate; }
    uint16_t GetBlockAlign() const { return m_blockAlign; }
    uint16_t GetBitsPerSample() const { return m_bitsPerSample; }
    // Reader: the whole frames the data chunk holds inside the file (a data
    // size that claims more than the file holds counts only what is there).
    // Writer: the frames written so far.
    int64_t GetFrameCount() const;
    // The sample data: its chunk (declared and available sizes).
    const SChunk& GetDataChunk() const { return m_data; }

    int32_t GetChannelCount() const override { return m_channels; }
    int32_t GetBitDepth() const override { return m_bitsPerSample; }
    // Valid files have rates of 1 to 2^31 - 1 Hz.
    int32_t GetRateHz() const override { return static_cast<int32_t>(m_sampleRate & 0x7FFFFFFFu); }

    // Writing (writers only): appends frames x block align bytes, taken as
    // they are, to the data chunk; the data size and the RIFF size on disk are
    // rewritten and the file flushed before it returns, so the file is a
    // complete WAV file after every append. Returns the bytes written (0 when
    // the file would reach 2 GiB). An append the system does not take whole
    // (a full disk) returns 0 and ends the writing: the file is closed with
    // the whole frames that reached it and sizes that match them.
    int64_t WriteFrames(const void* buffer, int64_t frames);
    // A write failed and the file was closed (GetFrameCount: the frames it keeps).
    bool HasWriteFailed() const { return m_failed; }

private:
    struct SWriter;

    void Parse();
    void CloseAfterFailedWrite();

    std::unique_ptr<SWriter> m_writer;
    bool m_hasFmt = false;
    bool m_hasData = false;
    SChunk m_fmt;
    SChunk m_data;
    // Values before a format chunk is read.
    uint16_t m_formatCode = kFormatPCM;
    uint16_t m_channels = 1;
    uint32_t m_sampleRate = 44100;
    uint32_t m_byteRate = 88200;
    uint16_t m_blockAlign = 2;
    uint16_t m_bitsPerSample = 16;
    // The extensible format chunk: valid bits, and the sub-format's code
    // (0 when its GUID is not one of the standard sub-formats or is missing).
    uint16_t m_validBits = 0;
    uint16_t m_subFormat = 0;
    bool m_failed = false;
    int64_t m_failedFrames = 0;
};

} // namespace Kestor::RIFF
