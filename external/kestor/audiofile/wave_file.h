// WAV files (RIFF form of type "WAVE", little-endian): integer PCM of 8, 16,
// 24 or 32 bits or IEEE float of 32 or 64 bits. This reader parses the
// header: the format chunk and the place of the sample data.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "kestor/audiofile/chunk_walker.h"

namespace Kestor::RIFF {

class IByteSource;

class CWaveFile {
public:
    enum EStatus : int32_t {
        kStatusUsable = 0,
        kStatusCannotOpen = 1,
        kStatusNotUsable = 2,
        kStatusInitial = 5,
    };
    enum EFormatCode : uint16_t {
        kFormatPCM = 1,
        kFormatIEEEFloat = 3,
    };

    // Opens an existing file (the system passes "rb") and parses its header.
    CWaveFile(const wxString& path, const char* mode = "rb");
    // Parses a source that is already open (memory, for example).
    CWaveFile(std::unique_ptr<IByteSource> source, const wxString& path);
    ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Open, both "fmt " and "data" found, and a usable format: PCM or float,
    // with channels, block align and bits per sample all above 0.
    bool IsValid() const { return m_source && m_hasFmt && m_hasData && m_status == kStatusUsable; }
    int32_t GetStatus() const { return m_status; }
    const wxString& GetErrorText() const { return m_errorText; }
    const wxString& GetPath() const { return m_path; }

    uint16_t GetFormatCode() const { return m_formatCode; }
    uint16_t GetChannels() const { return m_channels; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetByteRate() const { return m_byteRate; }
    uint16_t GetBlockAlign() const { return m_blockAlign; }
    uint16_t GetBitsPerSample() const { return m_bitsPerSample; }
    // Data size as stored, divided by the block align.
    int64_t GetFrameCount() const;
    // The sample data: its chunk (declared and available sizes).
    const SChunk& GetDataChunk() const { return m_data; }
    IByteSource* GetSource() const { return m_source.get(); }

private:
    void Parse();

    std::unique_ptr<IByteSource> m_source;
    wxString m_path;
    int32_t m_status = kStatusInitial;
    wxString m_errorText = "Unknown";
    bool m_hasFmt = false;
    bool m_hasData = false;
    SChunk m_data;
    // Values before a format chunk is read.
    uint16_t m_formatCode = kFormatPCM;
    uint16_t m_channels = 1;
    uint32_t m_sampleRate = 44100;
    uint32_t m_byteRate = 88200;
    uint16_t m_blockAlign = 2;
    uint16_t m_bitsPerSample = 16;
};

} // namespace Kestor::RIFF
