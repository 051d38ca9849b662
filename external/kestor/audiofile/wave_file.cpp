#include "kestor/audiofile/wave_file.h"

#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"

namespace Kestor::RIFF {

namespace {

ESampleEncoding WaveEncoding(uint16_t formatCode, uint16_t bits)
{
    if (formatCode == CWaveFile::kFormatPCM) {
        switch (bits) {
        case 8:
            return ESampleEncoding::kUnsigned8;
        case 16:
            return ESampleEncoding::kSigned16Le;
        case 24:
            return ESampleEncoding::kSigned24Le;
        case 32:
            return ESampleEncoding::kSigned32Le;
        default:
            break;
        }
    } else if (formatCode == CWaveFile::kFormatIEEEFloat) {
        if (bits == 32)
            return ESampleEncoding::kFloat32Le;
        if (bits == 64)
            return ESampleEncoding::kFloat64Le;
    }
    return ESampleEncoding::kUnsupported;
}

} // namespace

struct CWaveFile::SWriter {};

CWaveFile::CWaveFile(const wxString& path, const char* mode) : m_path(path)
{
    auto file = std::make_unique<CFileByteSource>(path, mode);
    if (!file->IsOpen()) {
        Refuse(kStatusCannotOpen, "Could not open file: " + file->GetOpenError());
        return;
    }
    m_source = std::move(file);
    Parse();
}

CWaveFile::CWaveFile(std::unique_ptr<IByteSource> source, const wxString& path)
    : m_source(std::move(source)), m_path(path)
{
    if (!m_source) {
        Refuse(kStatusCannotOpen, "Could not open file: ");
        return;
    }
    Parse();
}

CWaveFile::~CWaveFile() = default;

bool CWaveFile::IsValid() const
{
    return m_source && m_hasFmt && m_hasData && m_status == kStatusUsable;
}

void CWaveFile::Refuse(int32_t status, const wxString& text)
{
    m_status = status;
    m_errorText = text;
}

int64_t CWaveFile::GetFrameCount() const
{
    if (!m_hasData || m_blockAlign == 0)
        return 0;
    return m_data.availableSize / m_blockAlign;
}

void CWaveFile::Parse()
{
    const int64_t length = m_source->GetLength();
    if (length >= kMaxRiffFileLength) {
        Refuse(kStatusNotUsable, "The file is 2 GiB or larger, which WAV files of this program never are.");
        return;
    }
    const SForm form = ReadRootForm(*m_source, EByteOrder::kLittleEndian);
    if (!form.valid) {
        Refuse(kStatusNotUsable,
               wxString::Format("The file holds %lld bytes, too few for a RIFF header.", (long long)length));
        return;
    }
    if (!IsFormId(form.chunk.id) || form.formType != FourCC("WAVE")) {
        Refuse(kStatusNotUsable, wxString::Format("Format is not supported. Expected '%s', got '%s'.", "WAVE",
                                                  FourCCText(form.formType)));
        return;
    }
    WalkChildren(*m_source, form, EByteOrder::kLittleEndian, [this](const SChunk& chunk) {
        if (chunk.id == FourCC("fmt ") && !m_hasFmt) {
            uint8_t b[16];
            const size_t n = ReadChunkData(*m_source, chunk, 0, b, sizeof b);
            // Fields the chunk does not hold keep their initial values; such
            // a chunk is refused below.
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
            m_fmt = chunk;
            m_hasFmt = true;
        } else if (chunk.id == FourCC("data") && !m_hasData) {
            m_data = chunk;
            m_hasData = true;
        }
        return !(m_hasFmt && m_hasData);
    });
    if (!m_hasFmt || !m_hasData) {
        Refuse(kStatusNotUsable, "Did not find both kIdFmt and kIdData chunks.");
        return;
    }
    if (m_fmt.availableSize < 16) {
        Refuse(kStatusNotUsable,
               wxString::Format("The format chunk holds %u bytes of the 16 its fields need.",
                                m_fmt.availableSize));
        return;
    }
    if (m_formatCode != kFormatPCM && m_formatCode != kFormatIEEEFloat) {
        Refuse(kStatusNotUsable,
               "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.");
        return;
    }
    if (m_channels == 0 || m_blockAlign == 0 || m_bitsPerSample == 0) {
        // Frame counts and decoding divide by these.
        Refuse(kStatusNotUsable, "Audio format has no channels, no block align or no bits per sample.");
        return;
    }
    if (m_sampleRate == 0 || m_sampleRate > 0x7FFFFFFFu) {
        Refuse(kStatusNotUsable, wxString::Format("Sample rate %u Hz is not usable.", m_sampleRate));
        return;
    }
    // A frame holds exactly channels x whole bytes per sample: a larger block
    // align would skip bytes, a smaller one would decode past the frame.
    const uint32_t packed = uint32_t(m_channels) * ((uint32_t(m_bitsPerSample) + 7) / 8);
    if (m_blockAlign != packed) {
        Refuse(kStatusNotUsable,
               wxString::Format("Block align %u does not match %u channels of %u bits.",
                                unsigned(m_blockAlign), unsigned(m_channels), unsigned(m_bitsPerSample)));
        return;
    }
    m_status = kStatusUsable;
    m_samples.Attach(m_source.get(), m_data.DataOffset(), m_data.availableSize,
                     WaveEncoding(m_formatCode, m_bitsPerSample), m_channels, m_blockAlign);
}

} // namespace Kestor::RIFF
