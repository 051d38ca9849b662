#include "kestor/audiofile/wave_file.h"

#include <algorithm>
#include <iterator>

#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/riff_tree.h"

#include <cstdio>
#include <filesystem>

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

struct CWaveFile::SWriter {
    explicit SWriter(const wxString& path) : file(path, "wb") {}
    // Chunks go before the form and the file that hold them.
    ~SWriter()
    {
        data.reset();
        fmt.reset();
    }

    TplFile<CForm> file;
    std::unique_ptr<CChunk> fmt;
    std::unique_ptr<CChunk> data;
    int64_t frames = 0;
};

CWaveFile::CWaveFile(const wxString& path, int32_t channels, int32_t bytesPerSample, int32_t sampleRate,
                     uint16_t formatCode)
    : CSampleFile(path)
{
    // Refuse what no reader could use: the header must describe whole frames.
    const int64_t align = int64_t(channels) * bytesPerSample;
    if (channels <= 0 || bytesPerSample <= 0 || bytesPerSample > 8 || align > 0xFFFF || sampleRate <= 0 ||
        int64_t(sampleRate) * align > 0xFFFFFFFFll) {
        Refuse(kStatusNotUsable, wxString::Format("Cannot write %d channels of %d bytes at %d Hz.", channels,
                                                  bytesPerSample, sampleRate));
        return;
    }
    m_formatCode = formatCode;
    m_channels = static_cast<uint16_t>(channels);
    m_sampleRate = static_cast<uint32_t>(sampleRate);
    m_byteRate = static_cast<uint32_t>(int64_t(sampleRate) * align);
    m_blockAlign = static_cast<uint16_t>(align);
    m_bitsPerSample = static_cast<uint16_t>(bytesPerSample * 8);

    auto writer = std::make_unique<SWriter>(path);
    if (!writer->file.IsOpen()) {
        Refuse(kStatusCannotOpen, "Could not open file: " + writer->file.GetOpenError());
        return;
    }
    CForm* form = writer->file.CreateForm(kByteOrderLittle, FourCC("WAVE"), FourCC("RIFF"));
    writer->fmt = std::make_unique<CChunk>(kByteOrderLittle, form, FourCC("fmt "));
    uint8_t fields[16];
    auto put16 = [&fields](int at, uint32_t v) {
        fields[at] = static_cast<uint8_t>(v);
        fields[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    put16(0, m_formatCode);
    put16(2, m_channels);
    put32(4, m_sampleRate);
    put32(8, m_byteRate);
    put16(12, m_blockAlign);
    put16(14, m_bitsPerSample);
    writer->fmt->WriteData(fields, sizeof fields);
    writer->data = std::make_unique<CChunk>(kByteOrderLittle, form, FourCC("data"));
    if (writer->file.GetLength() != 44 || !writer->file.Flush()) {
        Refuse(kStatusCannotOpen, "Could not open file: the header could not be written.");
        return;
    }
    m_writer = std::move(writer);
    m_status = kStatusUsable;
    m_errorText.clear();
}

int64_t CWaveFile::WriteFrames(const void* buffer, int64_t frames)
{
    if (!m_writer || !buffer || frames <= 0 || frames >= kMaxRiffFileLength)
        return 0;
    // Sizes are 32-bit signed: an append that would reach 2 GiB writes nothing.
    const int64_t bytes = frames * m_blockAlign;
    if (int64_t(m_writer->file.GetLength()) + bytes >= kMaxRiffFileLength)
        return 0;
    const int32_t written = m_writer->data->WriteData(buffer, static_cast<int32_t>(bytes));
    m_writer->frames += written / m_blockAlign;
    // Hand the data and both sizes to the system: a reader that opens the
    // file now sees a complete WAV file.
    const bool flushed = m_writer->file.Flush();
    if (written != bytes || !flushed) {
        // The system took less than it was given (a full disk, a file size
        // limit): what reached the file is kept, with sizes that say so.
        CloseAfterFailedWrite();
        return 0;
    }
    return written;
}

void CWaveFile::CloseAfterFailedWrite()
{
    m_writer.reset();
    m_failed = true;
    m_failedFrames = 0;
    // The header is the 44 bytes the writer made; whatever whole frames lie
    // behind it on disk are the recording.
    constexpr int64_t kHeader = 44;
    std::error_code error;
    const std::filesystem::path path(GetPath().fn_str().data());
    const auto length = static_cast<int64_t>(std::filesystem::file_size(path, error));
    if (error || length < kHeader || m_blockAlign == 0)
        return;
    const int64_t data = (length - kHeader) / m_blockAlign * m_blockAlign;
    if (kHeader + data != length)
        std::filesystem::resize_file(path, static_cast<uintmax_t>(kHeader + data), error);
    FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file)
        return;
    uint8_t field[4];
    auto put = [&](long at, uint32_t value) {
        field[0] = static_cast<uint8_t>(value);
        field[1] = static_cast<uint8_t>(value >> 8);
        field[2] = static_cast<uint8_t>(value >> 16);
        field[3] = static_cast<uint8_t>(value >> 24);
        return std::fseek(file, at, SEEK_SET) == 0 && std::fwrite(field, 1, 4, file) == 4;
    };
    // Rewriting bytes already on disk needs no room.
    const bool ok = put(4, static_cast<uint32_t>(kHeader - 8 + data)) && put(40, static_cast<uint32_t>(data));
    if (std::fclose(file) == 0 && ok)
        m_failedFrames = data / m_blockAlign;
}

CWaveFile::CWaveFile(const wxString& path, const char* mode) : CSampleFile(path)
{
    if (OpenSource(mode))
        Parse();
}

CWaveFile::CWaveFile(std::unique_ptr<IByteSource> source, const wxString& path) : CSampleFile(path)
{
    if (AdoptSource(std::move(source)))
        Parse();
}

CWaveFile::~CWaveFile() = default;

bool CWaveFile::IsValid() const
{
    if (m_writer)
        return m_status == kStatusUsable;
    return m_source && m_hasFmt && m_hasData && m_status == kStatusUsable;
}

int64_t CWaveFile::GetFrameCount() const
{
    if (m_writer)
        return m_writer->frames;
    if (m_failed)
        return m_failedFrames;
    if (!m_hasData || m_blockAlign == 0)
        return 0;
    return m_data.availableSize / m_blockAlign;
}

void CWaveFile::Parse()
{
    if (!CheckLength("WAV"))
        return;
    const int64_t length = m_source->GetLength();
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
            uint8_t b[40];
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
            // The extension of the extensible form: its size (22), the valid
            // bits, the speaker mask and the sub-format GUID, whose first two
            // bytes are the format code and whose other fourteen are those of
            // every standard sub-format.
            static const uint8_t kStandardGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            if (n >= 40 && ReadLe16(b + 16) >= 22 &&
                std::equal(b + 26, b + 40, std::begin(kStandardGuidTail))) {
                m_validBits = ReadLe16(b + 18);
                m_subFormat = ReadLe16(b + 24);
            }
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
    // The extensible form of a PCM or float file of one or two channels
    // reads as that format (its other sub-formats, compressed ones among
    // them, and more channels are refused).
    const bool extensible = m_formatCode == kFormatExtensible;
    if (extensible && (m_subFormat == kFormatPCM || m_subFormat == kFormatIEEEFloat) && m_channels <= 2)
        m_formatCode = m_subFormat;
    if (m_formatCode != kFormatPCM && m_formatCode != kFormatIEEEFloat) {
        Refuse(kStatusNotUsable,
               "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.");
        return;
    }
    // Valid bits lie within the container; the samples are read by the
    // container's size either way (the bits below the valid ones are zero).
    if (extensible && m_validBits > m_bitsPerSample) {
        Refuse(kStatusNotUsable, wxString::Format("Valid bits %u exceed the %u bits of each sample.",
                                                  unsigned(m_validBits), unsigned(m_bitsPerSample)));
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
