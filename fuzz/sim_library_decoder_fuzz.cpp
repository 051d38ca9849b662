// The simulated instrument's decoder of stored sample libraries: any bytes,
// as a stored file (a CBIN container or a bare library) and as a library
// alone, must decode or be refused with a reason, never read or write out of
// bounds, loop or allocate without bound.
#include "sim_library_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const VeskSim::SLibraryResult& r :
         {VeskSim::DecodeLibraryFile(data, size), VeskSim::DecodeLibraryPayload(data, size)}) {
        if (r.ok == r.reason.empty())
            continue;
        std::abort(); // a refusal always says why, a decode never does
    }
    return 0;
}
