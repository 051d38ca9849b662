#include "kestor/audiofile/aiff_file.h"

#include <cstring>
#include <limits>

#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"

namespace Kestor::RIFF {

CAIFFFile::CAIFFFile(const wxString& path, const char* mode) : m_path(path)
{
    auto file = std::make_unique<CFileByteSource>(path, mode);
    if (!file->IsOpen())
        return;
    m_source = std::move(file);
    Parse();
}

CAIFFFile::CAIFFFile(std::unique_ptr<IByteSource> source, const wxString& path)
    : m_source(std::move(source)), m_path(path)
{
    if (m_source)
        Parse();
}

CAIFFFile::~CAIFFFile() = default;

bool CAIFFFile::IsValid() const
{
    // Channels and sample size are signed: two negative values would still
    // multiply to a positive frame size.
    return m_source && m_hasComm && m_hasSsnd && m_channels > 0 && m_sampleSize > 0 && GetBytesPerFrame() > 0;
}

int32_t CAIFFFile::GetBytesPerFrame() const
{
    return int32_t(m_sampleSize) * int32_t(m_channels) / 8;
}

int32_t CAIFFFile::RateFromExtended(const uint8_t field[10])
{
    const unsigned e = field[1];
    const uint32_t m = ReadBe32(field + 2);
    if (e > 30)
        return 0;
    uint32_t rate = m;
    const unsigned shift = 30 - e;
    if (shift > 0) {
        rate = m >> shift;
        if ((m >> (shift - 1)) & 1u)
            ++rate;
    }
    const uint32_t maxRate = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(rate > maxRate ? maxRate : rate);
}

void CAIFFFile::Parse()
{
    const SForm form = ReadRootForm(*m_source, EByteOrder::kBigEndian);
    if (!form.valid || form.formType != FourCC("AIFF"))
        return;
    WalkChildren(*m_source, form, EByteOrder::kBigEndian, [this](const SChunk& chunk) {
        if (chunk.id == FourCC("COMM") && !m_hasComm) {
            uint8_t b[18];
            std::memset(b, 0, sizeof b);
            ReadChunkData(*m_source, chunk, 0, b, sizeof b);
            m_channels = static_cast<int16_t>(ReadBe16(b));
            m_sampleFrames = ReadBe32(b + 2);
            m_sampleSize = static_cast<int16_t>(ReadBe16(b + 6));
            m_sampleRate = RateFromExtended(b + 8);
            m_hasComm = true;
        } else if (chunk.id == FourCC("SSND") && !m_hasSsnd) {
            uint8_t b[8];
            std::memset(b, 0, sizeof b);
            ReadChunkData(*m_source, chunk, 0, b, sizeof b);
            m_ssndOffset = ReadBe32(b);
            m_ssndBlockSize = ReadBe32(b + 4);
            m_ssnd = chunk;
            m_hasSsnd = true;
        }
        return !(m_hasComm && m_hasSsnd);
    });
}

} // namespace Kestor::RIFF
