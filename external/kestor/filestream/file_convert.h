// Converter of bank and location numbers that an instrument model offers to
// the instrument file streams; the streams call it once a file's header is read.
#pragma once

#include "kestor/filestream/type_tag.h"

#include <cstdint>

namespace Kestor::FileStream {

class IConvert {
public:
    // Maps a file's bank and location into the model's numbering. streamType:
    // 0 plain instrument file, 1 "CBIN" container, 2 "CVBP" container.
    // 0 when translated (newBank and newLocation set), any other answer when not.
    virtual int32_t ConvertLocation(const CTag& tag, int32_t streamType, int32_t category, int32_t bank,
                                    int32_t location, int32_t& newBank, int32_t& newLocation) = 0;
    virtual ~IConvert() = default;

    // The shared converter that translates nothing (answers 1 for every file).
    static IConvert& GetDefault();
};

} // namespace Kestor::FileStream
