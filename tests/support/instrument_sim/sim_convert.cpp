// The instrument's conversion of old programs: the file takes the current
// format version; a dependency that points at a place names the file there.
// A fault switch refuses the conversions after a given number.
#include "sim_flash_fs.h"

namespace VeskSim {

namespace {
constexpr std::uint32_t CONVERT_OK = 0;
constexpr std::uint32_t CONVERT_NOT_FOUND = 1;
constexpr std::uint32_t CONVERT_REFUSED = 18; // internal error
} // namespace

std::uint32_t CFlashFamily::ConvertFile(std::int32_t partition, std::int32_t bank, std::int32_t location)
{
    SSimFile* file = partition >= 0 ? FindFile(static_cast<std::uint32_t>(partition), bank, location) : nullptr;
    if (!file)
        return CONVERT_NOT_FOUND;
    if (refuseConvertAfter >= 0 && converted >= refuseConvertAfter)
        return CONVERT_REFUSED;
    file->version = convertedVersion;
    for (SSimDep& dep : file->deps)
        if (dep.partition >= 0)
            if (SSimFile* target = FindFile(static_cast<std::uint32_t>(dep.partition), dep.bank, dep.location))
                dep.name = target->name;
    ++converted;
    return CONVERT_OK;
}

} // namespace VeskSim
