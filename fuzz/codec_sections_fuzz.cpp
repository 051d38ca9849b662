// Sample-library containers from a file: detecting the generation and scanning
// every section must end for any bytes, inside the data.
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/codec/section.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestor::Codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    Util::CBinStreamRef stream(data, static_cast<std::uint32_t>(size));
    SFormat format;
    ReadFormat(stream, format);
    if (stream.GetPosition() != 0)
        std::abort();
    const int kind = SniffFormatKind(stream);
    for (int k : {kind, 1, 4}) {
        CSectionReader reader(k, stream);
        int sections = 0;
        while (reader.NextSection()) {
            if (reader.GetBodyStart() > size || ++sections > static_cast<int>(size))
                std::abort();
            (void)reader.GetRemaining();
        }
    }
    return 0;
}
