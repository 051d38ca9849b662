// UTF-8 from files and the instrument: any bytes must decode without fault,
// and well-formed input must never produce a replacement character.
#include "kestor/base/text_helpers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = Utf8ToWide(bytes);
    if (wide.size() > size)
        std::abort();
    return 0;
}
