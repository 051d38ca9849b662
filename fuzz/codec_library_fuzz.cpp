// Whole sample-library files: any bytes must decode or end with the decoder's
// error, never read or write out of bounds, loop or allocate without bound.
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_stream.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Kestor::Codec;

namespace {
// Counts the samples it is given and stores none, so memory stays constant however much a stroke
// decodes to. Position and size are the same number, and SetPosition has no effect.
class CSink : public CSmpStream {
public:
    std::uint32_t GetPosition() const override { return m_size; }
    void SetPosition(std::uint32_t) override {}
    std::int32_t* At(std::uint32_t) override { return &m_scratch; }
    void Push(std::int32_t v) override { Append(&v, 1); }
    std::uint32_t GetSize() const override { return m_size; }
    std::uint32_t Append(const std::int32_t*, std::uint32_t count) override { return m_size += count; }
    void Write(std::uint32_t, const std::int32_t*, std::uint32_t count) override { m_size += count; }
    // Hands out at most one zero sample per call, whatever count asks for, and 0 from m_size on. A
    // caller must use the returned number, as the rest of d is left untouched.
    std::uint32_t Read(std::int32_t* d, std::uint32_t count, std::uint32_t position) const override
    {
        if (position >= m_size || count == 0)
            return 0;
        *d = 0;
        return 1;
    }
    std::uint32_t ReadNext(std::int32_t*, std::uint32_t) override { return 0; }

private:
    std::uint32_t m_size = 0;
    std::int32_t m_scratch = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CBinStreamMemory file;
    for (std::size_t i = 0; i < size; ++i)
        file.WriteU8(data[i]);
    SFormat format;
    if (!ReadFormat(file, format))
        return 0;
    auto decoder = CreateDecoder(format, "Name_Sub_Aux 1.2.vsmp");
    SInstrument instrument;
    try {
        decoder->ReadHeader(file, instrument);
        const SKeyMap& map = instrument.GetKeyMap();
        // The layer count comes from the file, so at most 64 strokes are decoded per input.
        for (int i = 0; i < map.GetLayerCount() && i < 64; ++i) {
            SStrokeInfo info;
            CSink sink;
            Util::CBinStreamRef view(file);
            // Caught per stroke, so one broken stroke neither keeps the later layers from being
            // decoded nor skips Finish.
            try {
                decoder->DecodeStroke(map.GetLayer(i).m_strokeId, view, info, sink);
            } catch (CSmpDecode::EException) {
            }
        }
        // Runs after the strokes, and is reached only when ReadHeader did not throw.
        decoder->Finish(file, instrument);
    } catch (CSmpDecode::EException) {
    }
    return 0;
}
