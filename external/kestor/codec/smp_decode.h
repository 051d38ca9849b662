// Decoder interface of the sample-library codec and its error value.
#pragma once

namespace Kestor::Codec {

class CSmpDecode {
public:
    // Every decoder failure carries this value.
    enum EException {
        DECODE_ERROR = 19,
    };

    virtual ~CSmpDecode() = default;
};

}  // namespace Kestor::Codec
