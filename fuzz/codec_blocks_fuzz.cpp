// Block-coded stroke data from a file: any bytes must decode or end with the
// decoder's error, never read or write out of bounds. The first byte picks the
// coder profile, the channel count and the layout offsets.
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_coder.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestor::Codec;

namespace {
// Keeps a count and a checksum of the samples only, so a run stays cheap.
class CCountingSink : public CSmpStream {
public:
    std::uint32_t GetPosition() const override { return m_size; }
    void SetPosition(std::uint32_t) override {}
    std::int32_t* At(std::uint32_t) override { return &m_scratch; }
    void Push(std::int32_t v) override { Append(&v, 1); }
    std::uint32_t GetSize() const override { return m_size; }
    std::uint32_t Append(const std::int32_t* source, std::uint32_t count) override
    {
        for (std::uint32_t i = 0; i < count; ++i)
            m_sum += static_cast<std::uint32_t>(source[i]);
        m_size += count;
        return m_size;
    }
    void Write(std::uint32_t, const std::int32_t* source, std::uint32_t count) override
    {
        Append(source, count);
    }
    std::uint32_t Read(std::int32_t*, std::uint32_t, std::uint32_t) const override { return 0; }
    std::uint32_t ReadNext(std::int32_t*, std::uint32_t) override { return 0; }

private:
    std::uint32_t m_size = 0;
    std::uint32_t m_sum = 0;
    std::int32_t m_scratch = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const SCoderProfile* profiles[] = {&PROFILE_DEFAULT, &PROFILE_24, &PROFILE_32_KIND3, &PROFILE_32_KIND4};
    const SCoderProfile& profile = *profiles[data[0] & 3];
    const int channels = (data[0] & 4) ? 2 : 1;
    SStrokeLayout layout;
    layout.secondStart = (data[0] >> 3) & 3;
    layout.loopStart = (data[0] >> 5) & 3;
    layout.loopEnd = 4;
    Util::CBinStreamRef stream(data + 1, static_cast<std::uint32_t>(size - 1));
    CCountingSink sink;
    try {
        CBlockDecoder decoder(profile, channels);
        const SDecodedPositions found = decoder.DecodeStroke(stream, layout, stream.GetSize(), sink);
        if (found.samples < 0 || static_cast<std::uint32_t>(found.samples) != sink.GetSize())
            std::abort();
    } catch (CSmpDecode::EException) {
    }
    return 0;
}
