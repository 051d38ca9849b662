/*
 * Hands out a stream's samples in consecutive blocks, lowered by a right shift to a target
 * resolution and repeating the loop once the play end is passed. The constructor and
 * LowerResolution set the shift; Read serves from the block it holds or refills it, and Seek
 * empties it. The next sample's position is m_position plus m_consumed, which Read and GetPosition
 * pass through Wrap to bring it back into the loop.
 */
#include "kestor/codec/smp_reader.h"

#include "kestor/codec/block_coder.h"
#include "kestor/codec/smp_stream.h"

#include <algorithm>

namespace Kestor::Codec {

namespace {
std::int32_t ShiftValue(std::int32_t value, int shift)
{
    // The cast to unsigned keeps a left shift of a negative value defined, and 31 is the largest
    // shift a 32-bit value allows.
    if (shift > 0)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << std::min(shift, 31));
    if (shift < 0)
        return value >> std::min(-shift, 31);
    return value;
}
// ShiftValue over a span, copied from source to destination (which may be the
// same), the shift's direction chosen once.
void ShiftSpan(const std::int32_t* source, std::int32_t* destination, std::uint32_t count, int shift)
{
    if (shift > 0) {
        const int by = std::min(shift, 31);
        for (std::uint32_t i = 0; i < count; ++i)
            destination[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(source[i]) << by);
    } else if (shift < 0) {
        const int by = std::min(-shift, 31);
        for (std::uint32_t i = 0; i < count; ++i)
            destination[i] = source[i] >> by;
    } else if (source != destination) {
        std::copy(source, source + count, destination);
    }
}
} // namespace

CSmpReader::CSmpReader(CSmpStream& stream, std::uint32_t bufferSize, const SCoderSettings& settings)
    : m_stream(stream), m_settings(settings), m_targetBits(settings.targetResolution), m_buffer(bufferSize)
{
    ComputeShift();
}

int CSmpReader::BitsNeeded(std::int32_t value)
{
    return ValueWidth(value);
}

void CSmpReader::ComputeShift()
{
    const SStrokeAudio& info = m_stream.GetInfo();
    int shift = 0;
    if (m_settings.shiftMode == 0)
        shift = m_targetBits - info.m_bits;
    else if (m_settings.shiftMode == 2)
        shift = m_targetBits - BitsNeeded(info.m_emphasisPeak);
    // Only a lowering shift is kept. With a target of 16, a 24-bit stream in mode 0 gets -8; in
    // mode 2 a peak needing 12 bits would give +4 and gets 0.
    m_shift = shift < 0 ? shift : 0;
}

void CSmpReader::LowerResolution(int bits)
{
    // Samples already held keep the old shift; a Seek empties them, so that the next Read applies
    // the new one.
    if (bits < m_stream.GetInfo().m_bits) {
        m_targetBits = bits;
        ComputeShift();
    }
}

std::uint32_t CSmpReader::Wrap(std::uint64_t position) const
{
    const SStrokeAudio& info = m_stream.GetInfo();
    const std::int64_t loopStart = info.m_loopStart;
    const std::int64_t playEnd = info.m_playEnd;
    // No wrap without a loop of positive length: reads past the data then give zeros.
    if (loopStart < 0 || playEnd <= loopStart || std::int64_t(position) <= loopStart)
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(position, 0xFFFFFFFFu));
    // With a loop from 100 to 400, position 400 maps to 100 and 750 to 100 + 650 % 300 = 150.
    return static_cast<std::uint32_t>(loopStart +
                                      (std::int64_t(position) - loopStart) % (playEnd - loopStart));
}

const std::int32_t* CSmpReader::Read(std::uint32_t count)
{
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(m_buffer.size()));
    if (m_consumed + count < m_filled) {
        const std::int32_t* out = m_held + m_consumed;
        m_consumed += count;
        return out;
    }
    const SStrokeAudio& info = m_stream.GetInfo();
    const bool looping = info.m_loopStart >= 0 && info.m_playEnd > info.m_loopStart;
    // Samples held but not yet consumed are fetched again, because the block returned must be
    // contiguous.
    std::uint32_t p = Wrap(std::uint64_t(m_position) + m_consumed);
    m_position = p;
    m_filled = m_consumed = 0;
    const auto size = static_cast<std::uint32_t>(m_buffer.size());
    m_held = m_buffer.data();
    while (m_filled < count) {
        std::uint32_t want = size - m_filled;
        // A loop turns at the play end even when the stream holds more samples.
        if (looping && p < static_cast<std::uint32_t>(info.m_playEnd))
            want = std::min(want, static_cast<std::uint32_t>(info.m_playEnd) - p);
        // Samples the stream holds in memory are shifted on their way into
        // the buffer, or, needing no shift, handed out where they lie.
        std::uint32_t got = want;
        const std::int32_t* lent = m_stream.LendSamples(p, got);
        // Lent memory is handed out directly only when one unshifted run covers the whole request;
        // otherwise the run is copied into the buffer.
        if (lent && m_filled == 0 && m_shift == 0 && got >= count) {
            m_held = lent;
            m_filled = got;
            break;
        }
        if (lent)
            ShiftSpan(lent, m_buffer.data() + m_filled, got, m_shift);
        else
            got = m_stream.Read(m_buffer.data() + m_filled, want, p);
        if (got == 0) {
            // The zeros cover just this request, so the next Read tries the stream again.
            std::fill(m_buffer.begin() + m_filled, m_buffer.begin() + count, 0);
            m_filled = count;
            break;
        }
        if (!lent)
            ShiftSpan(m_buffer.data() + m_filled, m_buffer.data() + m_filled, got, m_shift);
        m_filled += got;
        p = Wrap(std::uint64_t(p) + got);
    }
    m_consumed = count;
    return m_held;
}

void CSmpReader::Seek(std::uint32_t position)
{
    m_stream.SetPosition(position);
    m_position = position;
    m_filled = m_consumed = 0;
}

std::uint32_t CSmpReader::GetPosition() const
{
    return Wrap(std::uint64_t(m_position) + m_consumed);
}

std::int32_t CSmpReader::GetScaledPeak() const
{
    return ScaledPeak(m_stream.GetInfo(), m_settings.targetResolution);
}

std::int32_t CSmpReader::ScaledPeak(const SStrokeAudio& info, int targetResolution)
{
    // Unlike the reader's own shift, this one may also scale up: a 16-bit peak of 1000 becomes
    // 256000 at 24 bits and 62 at 12.
    return ShiftValue(info.m_peak, targetResolution - info.m_bits);
}

std::int32_t CSmpReader::GetFullScale() const
{
    // The clamp holds the shift below to 0 through 30, so the result fits; 16 bits give 32768.
    const int bits = std::clamp(m_settings.targetResolution, 1, 31);
    return std::int32_t(1) << (bits - 1);
}

const SStrokeAudio& CSmpReader::GetStreamInfo() const
{
    return m_stream.GetInfo();
}

void CSmpReader::FreeBuffer()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_held = nullptr;
    m_filled = m_consumed = 0;
}

} // namespace Kestor::Codec
