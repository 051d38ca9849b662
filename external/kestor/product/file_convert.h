// Converter of bank and location numbers that an instrument model offers to
// the instrument file streams.
#pragma once

#include "kestor/product/type_tag.h"

#include <cstdint>

namespace Kestor::FileStream {

class IConvert {
public:
    virtual ~IConvert() = default;

    // Maps a file's bank and location into the model's numbering. streamKind:
    // 0 plain instrument file, 1 "CBIN" container, 2 "CVBP" container.
    // 0 when handled (newBank and newLocation set), 1 when not.
    virtual int Convert(const CTag& tag, int streamKind, uint32_t category, int32_t bank, int32_t location,
                        int32_t& newBank, int32_t& newLocation) = 0;

    // The shared converter that handles nothing (answers 1 for every file).
    static IConvert& GetDefault();
};

}  // namespace Kestor::FileStream
