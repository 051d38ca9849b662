/*
 * Turns raw sample bytes into interleaved floats or integers, block by block, and advances the
 * current frame by the whole frames the source delivered. Attach comes first: until it accepts a
 * layout, reads give 0 frames. ReadDecoded fills a caller's buffer, while VisitBlocks decodes into
 * scratch memory and shows each frame to a callback; both fetch through ReadRaw and decode through
 * DecodeFrames. Unpadded little-endian float data skips these steps in ReadFrames. The reads,
 * GetMinMax included, share one position and the scratch buffers, so each continues where the last
 * one stopped.
 */
#include "kestor/audiofile/sample_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "kestor/audiofile/byte_source.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Kestor::RIFF {

namespace {

// Raw bytes read per block: large enough for fast sequential reads, small
// enough to stay in the cache while it is decoded.
constexpr int64_t kBlockBytes = 64 * 1024;

// Powers of two, so the scaling itself adds no rounding: the 8-bit values -128 and 127 become
// exactly -1.0 and 0.9921875.
constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale24 = 1.0f / 8388608.0f;
// A float holds 24 significant bits, so large 32-bit samples are rounded before scaling;
// 2147483647 becomes exactly 1.0.
constexpr float kScale32 = 1.0f / 2147483648.0f;

// The bytes are joined as unsigned, and the cast to int16_t brings in the sign: FF FF gives 65535,
// then -1.
inline int32_t Le16(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}
inline int32_t Be16(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}
inline int32_t Le24(const uint8_t* p)
{
    // The top byte shifted into place and back sign-extends.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 24) >>
           8;
}
// Same sign extension as Le24 with the first byte on top: 80 00 00 becomes 0x80000000, and the
// arithmetic shift by 8 leaves -8388608.
inline int32_t Be24(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[0]) << 24) >>
           8;
}
inline int32_t Le32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, so a top byte of 80 or more never shifts
    // a set bit into the sign of an int.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}
inline int32_t Be32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 |
                                uint32_t(p[0]) << 24);
}
// Built from the assembled bits, so the result does not depend on the byte order of the machine or
// the alignment of p.
inline float LeFloat(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(Le32(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline double LeDouble(const uint8_t* p)
{
    // Both halves pass through uint32_t before widening. A low half with its top bit set would
    // otherwise sign-extend and overwrite the high half with ones.
    const uint64_t bits =
        uint64_t(static_cast<uint32_t>(Le32(p))) | uint64_t(static_cast<uint32_t>(Le32(p + 4))) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The range checks come before the cast because converting an out-of-range double to int32_t is
// undefined; 1.0 itself would give 2147483648, one too many. Exactly -1.0 passes through and gives
// -2147483648, and 0.5 gives 1073741824.
inline int32_t FloatToInt(double x)
{
    if (x >= 1.0)
        return std::numeric_limits<int32_t>::max();
    if (x < -1.0)
        return std::numeric_limits<int32_t>::min();
    // NaN fails both comparisons above, so it has to be caught here before the cast.
    if (x != x) // NaN
        return 0;
    return static_cast<int32_t>(x * 2147483648.0);
}

// Integer samples: the value itself, or scaled to -1..1.
template <typename Out, bool kToFloat, typename Sample>
void DecodeInts(const uint8_t* src, int64_t count, int32_t step, float scale, Out* out, Sample sample)
{
    // The count is in samples, not frames, and step is the bytes from one sample to the next.
    for (int64_t i = 0; i < count; ++i) {
        const int32_t v = sample(src + i * step);
        if constexpr (kToFloat)
            out[i] = static_cast<float>(v) * scale;
        else
            out[i] = v;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// 24-bit samples four at a time with one shuffle: the sixteen bytes from a
// group's first byte are arranged into four 32-bit lanes whose low byte is
// empty, and an arithmetic shift puts each sample in place with its sign.
// The last group of a block, whose sixteen bytes would run past it, is left
// to the caller. Answers the samples done.
template <typename Out, bool kToFloat, bool kBigEndian>
__attribute__((target("ssse3"))) int64_t Decode24Shuffled(const uint8_t* src, int64_t count, Out* out)
{
    // An index of -1 makes the shuffle write a zero byte. That is the empty low byte of each lane,
    // which the shift by 8 then drops.
    const __m128i order = kBigEndian ? _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                                     : _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m128 scale = _mm_set1_ps(kScale24);
    int64_t i = 0;
    // Each pass loads 16 bytes but uses 12, so the bound is on the load. With 8 samples (24 bytes)
    // the first pass fits, the second would need 28, and 4 is returned; with 5 samples (15 bytes)
    // nothing is done here.
    for (; 3 * i + 16 <= 3 * count; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        const __m128i samples = _mm_srai_epi32(_mm_shuffle_epi8(bytes, order), 8);
        if constexpr (kToFloat)
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(samples), scale));
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), samples);
    }
    return i;
}

// Decode24Shuffled is compiled for SSSE3 whatever the rest of the build targets, so it may run
// only when this is true. The processor is asked once and the answer kept.
bool HasShuffles()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// 24-bit samples in blocks: by shuffles where the processor has them, else
// four at a time from two overlapping 8-byte loads (the group's twelve
// bytes), each sample shifted out with its sign. The loads assume a
// little-endian machine; elsewhere, and for the last samples of a block, the
// bytes are assembled one by one. Every way gives the same values.
template <typename Out, bool kToFloat, bool kBigEndian>
void Decode24(const uint8_t* src, int64_t count, Out* out)
{
    const auto put = [out](int64_t i, int32_t v) {
        if constexpr (kToFloat)
            out[i] = static_cast<float>(v) * kScale24;
        else
            out[i] = v;
    };
    // Carried through all three stages: each one starts at the first sample the previous one left.
    int64_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (HasShuffles())
        i = Decode24Shuffled<Out, kToFloat, kBigEndian>(src, count, out);
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Both loads stay inside the group's twelve bytes, so four remaining samples are enough
        // and nothing past the block is touched.
        for (; i + 4 <= count; i += 4) {
            const uint8_t* p = src + 3 * i;
            uint64_t a, b;
            std::memcpy(&a, p, 8);     // bytes 0..7
            std::memcpy(&b, p + 4, 8); // bytes 4..11
            if constexpr (kBigEndian) {
                // After the swap, sample 0 fills the top 24 bits of a, and sample 1 lies 24 bits
                // below the top. In b, which starts at byte 4, samples 2 and 3 begin at bytes 6
                // and 9, hence the shifts by 16 and 40. The signed shift right by 40 then extends
                // the sign.
                a = __builtin_bswap64(a); // byte 0 on top
                b = __builtin_bswap64(b);
                put(i, static_cast<int32_t>(static_cast<int64_t>(a) >> 40));
                put(i + 1, static_cast<int32_t>(static_cast<int64_t>(a << 24) >> 40));
                put(i + 2, static_cast<int32_t>(static_cast<int64_t>(b << 16) >> 40));
                put(i + 3, static_cast<int32_t>(static_cast<int64_t>(b << 40) >> 40));
            } else {
                // Here byte 0 is lowest, so each sample is moved up until its last byte is on top:
                // sample 1, bytes 3..5, sits at bits 24..47 of a and needs 16. Sample 3, bytes
                // 9..11, is already at the top of b.
                put(i, static_cast<int32_t>(static_cast<int64_t>(a << 40) >> 40));
                put(i + 1, static_cast<int32_t>(static_cast<int64_t>(a << 16) >> 40));
                put(i + 2, static_cast<int32_t>(static_cast<int64_t>(b << 24) >> 40));
                put(i + 3, static_cast<int32_t>(static_cast<int64_t>(b) >> 40));
            }
        }
    }
    // At most three samples are left here on a little-endian machine, and the whole block on
    // others.
    for (; i < count; ++i)
        put(i, kBigEndian ? Be24(src + 3 * i) : Le24(src + 3 * i));
}

// Float samples: as stored (64-bit rounded to the nearest float), or scaled
// to the 32-bit integer range.
template <typename Out, bool kToFloat, typename Sample>
void DecodeFloats(const uint8_t* src, int64_t count, int32_t step, Out* out, Sample sample)
{
    for (int64_t i = 0; i < count; ++i) {
        const auto x = sample(src + i * step);
        // A 32-bit sample widens to double without loss on its way into FloatToInt, so both float
        // widths are clamped alike.
        if constexpr (kToFloat)
            out[i] = static_cast<float>(x);
        else
            out[i] = FloatToInt(x);
    }
}

// Picks the decoder for count samples lying back to back. The step given for each encoding must
// equal its GetBytesPerSample, so a new encoding needs a case in both. For kUnsupported it returns
// false and leaves out untouched.
template <typename Out, bool kToFloat>
bool Decode(ESampleEncoding encoding, const uint8_t* src, int64_t count, Out* out)
{
    using E = ESampleEncoding;
    switch (encoding) {
    case E::kUnsigned8:
        // Subtracting 128 centres offset binary on zero: 0 gives -128, 128 gives 0 and 255 gives
        // 127.
        DecodeInts<Out, kToFloat>(src, count, 1, kScale8, out,
                                  [](const uint8_t* p) { return int32_t(p[0]) - 128; });
        return true;
    case E::kSigned8:
        DecodeInts<Out, kToFloat>(src, count, 1, kScale8, out,
                                  [](const uint8_t* p) { return int32_t(int8_t(p[0])); });
        return true;
    case E::kSigned16Le:
        DecodeInts<Out, kToFloat>(src, count, 2, kScale16, out, [](const uint8_t* p) { return Le16(p); });
        return true;
    case E::kSigned16Be:
        DecodeInts<Out, kToFloat>(src, count, 2, kScale16, out, [](const uint8_t* p) { return Be16(p); });
        return true;
    case E::kSigned24Le:
        Decode24<Out, kToFloat, false>(src, count, out);
        return true;
    case E::kSigned24Be:
        Decode24<Out, kToFloat, true>(src, count, out);
        return true;
    case E::kSigned32Le:
        DecodeInts<Out, kToFloat>(src, count, 4, kScale32, out, [](const uint8_t* p) { return Le32(p); });
        return true;
    case E::kSigned32Be:
        DecodeInts<Out, kToFloat>(src, count, 4, kScale32, out, [](const uint8_t* p) { return Be32(p); });
        return true;
    case E::kFloat32Le:
        DecodeFloats<Out, kToFloat>(src, count, 4, out, [](const uint8_t* p) { return LeFloat(p); });
        return true;
    case E::kFloat64Le:
        DecodeFloats<Out, kToFloat>(src, count, 8, out, [](const uint8_t* p) { return LeDouble(p); });
        return true;
    case E::kUnsupported:
        break;
    }
    return false;
}

} // namespace

// Attach checks the frame size with these widths, and DecodeFrames uses them to tell whether
// frames carry padding.
int32_t GetBytesPerSample(ESampleEncoding encoding)
{
    using E = ESampleEncoding;
    switch (encoding) {
    case E::kUnsigned8:
    case E::kSigned8:
        return 1;
    case E::kSigned16Le:
    case E::kSigned16Be:
        return 2;
    case E::kSigned24Le:
    case E::kSigned24Be:
        return 3;
    case E::kSigned32Le:
    case E::kSigned32Be:
    case E::kFloat32Le:
        return 4;
    case E::kFloat64Le:
        return 8;
    case E::kUnsupported:
        break;
    }
    return 0;
}

void CSampleStream::Attach(IByteSource* source, int64_t dataOffset, int64_t dataBytes,
                           ESampleEncoding encoding, int32_t channels, int32_t bytesPerFrame)
{
    m_source = source;
    m_dataOffset = dataOffset;
    m_position = 0;
    m_channels = channels;
    m_bytesPerFrame = bytesPerFrame;
    // A frame must hold the samples decoded from it.
    const bool decodable = source && channels > 0 && bytesPerFrame > 0 &&
                           int64_t(channels) * GetBytesPerSample(encoding) <= bytesPerFrame;
    // Two 24-bit channels need 6 bytes: a frame of 8 is accepted with 2 bytes of padding, a frame
    // of 4 makes the stream unsupported. Every other encoding value therefore guarantees a source
    // and positive channel and frame sizes, which the reads rely on without checking again.
    m_encoding = decodable ? encoding : ESampleEncoding::kUnsupported;
    // Counted apart from the encoding, so data that cannot be decoded still reports its length. A
    // partial last frame is dropped: 1003 bytes in frames of 4 give 250 frames.
    m_frameCount = source && bytesPerFrame > 0 && dataBytes > 0 ? dataBytes / bytesPerFrame : 0;
    m_raw.clear();
    m_decoded.clear();
}

bool CSampleStream::Seek(int64_t frame)
{
    // The frame count itself is allowed: it is the end position, where reads give 0 frames.
    // Keeping the position within this range means the frames remaining are never negative.
    if (frame < 0 || frame > m_frameCount)
        return false;
    m_position = frame;
    return true;
}

int64_t CSampleStream::FramesPerBlock() const
{
    // Frames of 6 bytes give 10922 per block, or 65532 bytes. A frame larger than a block still
    // gives 1, or the read loops could not advance. The division needs a nonzero frame size, so
    // callers rule out kUnsupported first.
    return std::max<int64_t>(1, kBlockBytes / m_bytesPerFrame);
}

int64_t CSampleStream::ReadRaw(int64_t frames)
{
    frames = std::min(frames, m_frameCount - m_position);
    if (frames <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(frames * m_bytesPerFrame);
    // Sized for a full block at once, so later blocks reuse it. Callers must ask for no more than
    // FramesPerBlock frames, or the buffer would be too small for the read.
    if (m_raw.size() < bytes)
        m_raw.resize(static_cast<size_t>(FramesPerBlock() * m_bytesPerFrame));
    const size_t n = m_source->ReadAt(m_dataOffset + m_position * m_bytesPerFrame, m_raw.data(), bytes);
    // After a short read only whole frames count: 10 bytes in frames of 4 give 2, and the next
    // read starts again at the third frame's first byte.
    const int64_t got = static_cast<int64_t>(n) / m_bytesPerFrame;
    m_position += got;
    return got;
}

namespace {

// Decodes whole frames whose samples may be followed by padding bytes.
template <typename Out, bool kToFloat>
void DecodeFrames(ESampleEncoding encoding, const uint8_t* src, int64_t frames, int32_t channels,
                  int32_t bytesPerFrame, Out* out)
{
    const int32_t packed = channels * GetBytesPerSample(encoding);
    // Without padding the block is one run of samples, so 24-bit groups of four may span frames.
    // With padding each frame is decoded alone, and only its own channels can form a group.
    if (packed == bytesPerFrame) {
        Decode<Out, kToFloat>(encoding, src, frames * channels, out);
        return;
    }
    for (int64_t f = 0; f < frames; ++f)
        Decode<Out, kToFloat>(encoding, src + f * bytesPerFrame, channels, out + f * channels);
}

} // namespace

template <typename Out, bool kToFloat> int64_t CSampleStream::ReadDecoded(Out* buffer, int64_t frames)
{
    if (m_encoding == ESampleEncoding::kUnsupported || !buffer)
        return 0;
    int64_t done = 0;
    while (done < frames) {
        const int64_t got = ReadRaw(std::min(frames - done, FramesPerBlock()));
        // The end of the data and a source that delivers less than one frame both end the loop;
        // the frames already decoded are still returned.
        if (got <= 0)
            break;
        DecodeFrames<Out, kToFloat>(m_encoding, m_raw.data(), got, m_channels, m_bytesPerFrame,
                                    buffer + done * m_channels);
        done += got;
    }
    return done;
}

// Expects a decodable encoding, which its callers check. The pointer given to visit covers one
// frame in m_decoded, which the next block overwrites, so visit must not keep it.
template <typename Visit> int64_t CSampleStream::VisitBlocks(int64_t frames, Visit visit)
{
    const int64_t block = FramesPerBlock();
    m_decoded.resize(static_cast<size_t>(block * m_channels));
    int64_t done = 0;
    while (done < frames) {
        const int64_t got = ReadRaw(std::min(frames - done, block));
        if (got <= 0)
            break;
        DecodeFrames<float, true>(m_encoding, m_raw.data(), got, m_channels, m_bytesPerFrame,
                                  m_decoded.data());
        const float* in = m_decoded.data();
        for (int64_t f = 0; f < got; ++f, in += m_channels)
            visit(in);
        done += got;
    }
    return done;
}

int64_t CSampleStream::ReadFrames(float* buffer, int64_t frames)
{
    if (m_encoding == ESampleEncoding::kFloat32Le && std::endian::native == std::endian::little &&
        m_bytesPerFrame == 4 * m_channels && buffer) {
        // Stored as the caller wants it: straight into the buffer.
        frames = std::clamp<int64_t>(frames, 0, m_frameCount - m_position);
        const size_t n = frames > 0 ? m_source->ReadAt(m_dataOffset + m_position * m_bytesPerFrame, buffer,
                                                       static_cast<size_t>(frames * m_bytesPerFrame))
                                    : 0;
        // The buffer may also have received bytes of an incomplete last frame; they are not
        // counted and the position stays before them.
        const int64_t got = static_cast<int64_t>(n) / m_bytesPerFrame;
        m_position += got;
        return got;
    }
    return ReadDecoded<float, true>(buffer, frames);
}

int64_t CSampleStream::ReadIntFrames(int32_t* buffer, int64_t frames)
{
    return ReadDecoded<int32_t, false>(buffer, frames);
}

int64_t CSampleStream::ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags)
{
    if (m_encoding == ESampleEncoding::kUnsupported || !buffer || !channelFlags)
        return 0;
    // Returning before any read leaves the current frame where it was, instead of skipping frames
    // that yield no output.
    if (std::none_of(channelFlags, channelFlags + m_channels, [](uint8_t f) { return f != 0; }))
        return 0;
    // Captured by reference, so it runs on across frames and blocks: flags 1, 0, 1 write channels
    // 0 and 2 of the first frame, then 0 and 2 of the next, with no gaps.
    float* out = buffer;
    return VisitBlocks(frames, [&](const float* frame) {
        for (int32_t c = 0; c < m_channels; ++c)
            if (channelFlags[c])
                *out++ = frame[c];
    });
}

int64_t CSampleStream::GetMinMax(float* minMax, int64_t frames)
{
    if (!minMax)
        return 0;
    // Filled before the encoding check, so unsupported data yields zeros rather than leftovers.
    // Because both start at 0, a channel holding only 0.25 and 0.5 reports a minimum of 0 and a
    // maximum of 0.5.
    std::fill(minMax, minMax + 2 * m_channels, 0.0f);
    if (m_encoding == ESampleEncoding::kUnsupported)
        return 0;
    float* mins = minMax;
    // For two channels the layout is min 0, min 1, max 0, max 1.
    float* maxs = minMax + m_channels;
    return VisitBlocks(frames, [&](const float* frame) {
        for (int32_t c = 0; c < m_channels; ++c) {
            // NaN compares false both ways and changes nothing.
            if (frame[c] < mins[c])
                mins[c] = frame[c];
            if (frame[c] > maxs[c])
                maxs[c] = frame[c];
        }
    });
}

} // namespace Kestor::RIFF
