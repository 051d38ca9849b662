/*
 * Supplies the shared fallback converter, which answers 1 for every file and leaves newBank and
 * newLocation as the caller set them.
 */
#include "kestor/filestream/file_convert.h"

namespace Kestor::FileStream {

namespace {

class CConvertNothing final : public IConvert {
public:
    int32_t ConvertLocation(const CTag&, int32_t, int32_t, int32_t, int32_t, int32_t&, int32_t&) override
    {
        return 1;
    }
};

} // namespace

IConvert& IConvert::GetDefault()
{
    static CConvertNothing converter;
    return converter;
}

} // namespace Kestor::FileStream
