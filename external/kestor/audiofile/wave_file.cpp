#include "kestor/audiofile/wave_file.h"

#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"

namespace Kestor::RIFF {

CWaveFile::CWaveFile(const wxString& path, const char* mode) : m_path(path)
{
    auto file = std::make_unique<CFileByteSource>(path, mode);
    if (!file->IsOpen()) {
        m_status = kStatusCannotOpen;
        m_errorText = "Could not open file: " + file->GetOpenError();
        return;
    }
    m_source = std::move(file);
    Parse();
}

CWaveFile::CWaveFile(std::unique_ptr<IByteSource> source, const wxString& path)
    : m_source(std::move(source)), m_path(path)
{
    if (!m_source) {
        m_status = kStatusCannotOpen;
        m_errorText = "Could not open file: ";
        return;
    }
    Parse();
}

CWaveFile::~CWaveFile() = default;

int64_t CWaveFile::GetFrameCount() const
{
    if (!m_hasData || m_blockAlign == 0)
        return 0;
    return m_data.declaredSize / m_blockAlign;
}

void CWaveFile::Parse()
{
    const SForm form = ReadRootForm(*m_source, EByteOrder::kLittleEndian);
    if (!form.valid || !IsFormId(form.chunk.id) || form.formType != FourCC("WAVE")) {
        m_status = kStatusNotUsable;
        m_errorText = wxString::Format("Format is not supported. Expected '%s', got '%s'.", "WAVE",
                                       form.valid ? FourCCText(form.formType) : wxString());
        return;
    }
    WalkChildren(*m_source, form, EByteOrder::kLittleEndian, [this](const SChunk& chunk) {
        if (chunk.id == FourCC("fmt ") && !m_hasFmt) {
            uint8_t b[16];
            const size_t n = ReadChunkData(*m_source, chunk, 0, b, sizeof b);
            // Fields the chunk does not hold keep their initial values.
            if (n >= 2)
                m_formatCode = ReadLe16(b);
            if (n >= 4)
                m_channels = ReadLe16(b + 2);
            if (n >= 8)
                m_sampleRate = ReadLe32(b + 4);
            if (n >= 12)
                m_byteRate = ReadLe32(b + 8);
            if (n >= 14)
                m_blockAlign = ReadLe16(b + 12);
            if (n >= 16)
                m_bitsPerSample = ReadLe16(b + 14);
            m_hasFmt = true;
        } else if (chunk.id == FourCC("data") && !m_hasData) {
            m_data = chunk;
            m_hasData = true;
        }
        return !(m_hasFmt && m_hasData);
    });
    if (!m_hasFmt || !m_hasData) {
        m_status = kStatusNotUsable;
        m_errorText = "Did not find both kIdFmt and kIdData chunks.";
    } else if (m_formatCode != kFormatPCM && m_formatCode != kFormatIEEEFloat) {
        m_status = kStatusNotUsable;
        m_errorText = "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.";
    } else if (m_channels == 0 || m_blockAlign == 0 || m_bitsPerSample == 0) {
        // Frame counts and decoding divide by these.
        m_status = kStatusNotUsable;
        m_errorText = "Audio format has no channels, no block align or no bits per sample.";
    } else {
        m_status = kStatusUsable;
    }
}

} // namespace Kestor::RIFF
