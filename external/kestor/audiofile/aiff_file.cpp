/*
 * Parses an AIFF header and connects the sample stream to the sound data. Each constructor runs
 * Parse only once it has a source. Parse walks the chunks, copies the COMM and SSND fields, then
 * checks them in turn; the first failure is passed to Refuse with its reason and ends the parsing.
 * Only a header that passes every check sets the usable status and attaches m_samples, which reads
 * through the source held in m_source.
 */
#include "kestor/audiofile/aiff_file.h"

#include <algorithm>
#include <cstring>

#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/byte_source.h"

namespace Kestor::RIFF {

namespace {

// Only these exact depths have an encoding. A 12-bit file still passes Parse, but its stream is
// attached as kUnsupported.
ESampleEncoding AiffEncoding(int16_t bits)
{
    switch (bits) {
    case 8:
        return ESampleEncoding::kSigned8;
    case 16:
        return ESampleEncoding::kSigned16Be;
    case 24:
        return ESampleEncoding::kSigned24Be;
    case 32:
        return ESampleEncoding::kSigned32Be;
    default:
        return ESampleEncoding::kUnsupported;
    }
}

// Bytes a frame takes in the SSND chunk: every sample is stored in whole bytes.
int64_t StoredFrameBytes(int16_t channels, int16_t bits)
{
    // Rounds each sample up to whole bytes: 2 channels of 12 bits take 2 x ((12 + 7) / 8) = 4
    // bytes, where GetBytesPerFrame gives 24 / 8 = 3. Offsets into the data need this size.
    return int64_t(channels) * ((int64_t(bits) + 7) / 8);
}

} // namespace

CAIFFFile::CAIFFFile(const wxString& path, const char* mode) : CSampleFile(path)
{
    if (OpenSource(mode))
        Parse();
}

CAIFFFile::CAIFFFile(std::unique_ptr<IByteSource> source, const wxString& path) : CSampleFile(path)
{
    if (AdoptSource(std::move(source)))
        Parse();
}

CAIFFFile::~CAIFFFile() = default;

int32_t CAIFFFile::GetBytesPerFrame() const
{
    // The product of two 16-bit values fits in 32 bits. The division drops any remainder, so one
    // channel of 4 bits gives 0, which Parse refuses.
    return int32_t(m_sampleSize) * int32_t(m_channels) / 8;
}

int64_t CAIFFFile::GetFrameCount() const
{
    return IsValid() ? m_samples.GetFrameCount() : 0;
}

int32_t CAIFFFile::RateFromExtended(const uint8_t field[10])
{
    // value = m x 2^(exponent - 16383 - 31), m being the top 32 bits of the
    // mantissa with the integer bit at bit 31.
    const bool negative = (field[0] & 0x80) != 0;
    const int exponent = (field[0] & 0x7F) << 8 | field[1];
    const uint64_t m = ReadBe32(field + 2);
    if (negative || exponent == 0x7FFF || m == 0)
        return 0;
    // For 44100 Hz the exponent is 16398 and m is 0xAC440000, so shift is 16 and m >> 16 gives
    // 0xAC44 = 44100.
    const int shift = 16383 + 31 - exponent;
    uint64_t rate;
    if (shift <= 0) {
        // m has at most 32 bits, so a left shift of up to 31 can't overflow 64 bits.
        if (shift < -31)
            return 0;
        rate = m << -shift;
    } else {
        // A shift of 32 is still useful: m >> 32 is 0, but the rounding bit turns a value from 0.5
        // up to 1 into 1. Larger shifts mean a value below 0.5.
        if (shift > 32)
            return 0;
        // Rounded half up: the last bit shifted out adds one.
        rate = (m >> shift) + ((m >> (shift - 1)) & 1u);
    }
    // Tested after rounding, since rounding can itself reach the limit: m = 0xFFFFFFFF with a
    // shift of 1 becomes 0x80000000.
    return rate > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(rate);
}

void CAIFFFile::Parse()
{
    if (!CheckLength("AIFF"))
        return;
    const int64_t length = m_source->GetLength();
    const SForm form = ReadRootForm(*m_source, EByteOrder::kBigEndian);
    if (!form.valid) {
        Refuse(kStatusNotUsable,
               wxString::Format("The file holds %lld bytes, too few for an IFF header.", (long long)length));
        return;
    }
    if (form.formType != FourCC("AIFF")) {
        Refuse(kStatusNotUsable, wxString::Format("Format is not supported. Expected '%s', got '%s'.", "AIFF",
                                                  FourCCText(form.formType)));
        return;
    }
    // The two chunks may come in either order. The first of each kind counts and later ones are
    // ignored.
    WalkChildren(*m_source, form, EByteOrder::kBigEndian, [this](const SChunk& chunk) {
        if (chunk.id == FourCC("COMM") && !m_hasComm) {
            uint8_t b[18];
            // Zeroed first so that a chunk shorter than its fields leaves zeros, not stray stack
            // bytes. The size checks after the walk then refuse such a chunk.
            std::memset(b, 0, sizeof b);
            ReadChunkData(*m_source, chunk, 0, b, sizeof b);
            m_channels = static_cast<int16_t>(ReadBe16(b));
            m_sampleFrames = ReadBe32(b + 2);
            m_sampleSize = static_cast<int16_t>(ReadBe16(b + 6));
            m_sampleRate = RateFromExtended(b + 8);
            m_comm = chunk;
            m_hasComm = true;
        } else if (chunk.id == FourCC("SSND") && !m_hasSsnd) {
            uint8_t b[8];
            std::memset(b, 0, sizeof b);
            ReadChunkData(*m_source, chunk, 0, b, sizeof b);
            // Kept for the getters only; the position of the samples doesn't depend on either
            // field.
            m_ssndOffset = ReadBe32(b);
            m_ssndBlockSize = ReadBe32(b + 4);
            m_ssnd = chunk;
            m_hasSsnd = true;
        }
        return !(m_hasComm && m_hasSsnd);
    });
    if (!m_hasComm || !m_hasSsnd) {
        Refuse(kStatusNotUsable, "Did not find both COMM and SSND chunks.");
        return;
    }
    if (m_comm.availableSize < 18) {
        Refuse(kStatusNotUsable, wxString::Format("The COMM chunk holds %u bytes of the 18 its fields need.",
                                                  m_comm.availableSize));
        return;
    }
    if (m_ssnd.availableSize < 8) {
        Refuse(kStatusNotUsable,
               wxString::Format("The SSND chunk holds %u bytes of the 8 its offset and block "
                                "size need.",
                                m_ssnd.availableSize));
        return;
    }
    // Both fields are signed: two negative values would still multiply to a
    // positive frame size.
    if (m_channels <= 0 || m_sampleSize <= 0) {
        Refuse(kStatusNotUsable, wxString::Format("Channels (%d) and sample size (%d) must both be above 0.",
                                                  int(m_channels), int(m_sampleSize)));
        return;
    }
    if (GetBytesPerFrame() <= 0) {
        Refuse(kStatusNotUsable,
               wxString::Format("A frame of %d channels of %d bits is shorter than one byte.",
                                int(m_channels), int(m_sampleSize)));
        return;
    }
    // RateFromExtended returns 0 for every rate it can't express, so this one test covers
    // negative, infinite and out-of-range values.
    if (m_sampleRate <= 0) {
        Refuse(kStatusNotUsable, "The sample rate is not a whole number of Hz between 1 and 2147483647.");
        return;
    }
    m_status = kStatusUsable;
    // The samples follow the offset and block-size fields, whatever the
    // offset field says; frames the chunk does not hold are not counted.
    const int64_t frameBytes = StoredFrameBytes(m_channels, m_sampleSize);
    // Can't be negative, because chunks under 8 bytes were refused above.
    const int64_t held = int64_t(m_ssnd.availableSize) - 8;
    // Computed in 64 bits: a 32-bit frame count times the frame size can pass 4 GB.
    const int64_t claimed = int64_t(m_sampleFrames) * frameBytes;
    // The smaller size wins. If COMM claims 1000 frames of 16-bit stereo (4000 bytes) and the
    // chunk holds 3000 sample bytes, 750 frames are readable. The stream gets a plain pointer, so
    // m_source must stay in place while it is used.
    m_samples.Attach(m_source.get(), m_ssnd.DataOffset() + 8, std::min(held, claimed),
                     AiffEncoding(m_sampleSize), m_channels, static_cast<int32_t>(frameBytes));
}

} // namespace Kestor::RIFF
