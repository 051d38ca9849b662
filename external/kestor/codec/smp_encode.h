// Encoder interface of the sample-library codec and its error values.
#pragma once

namespace Kestor::Codec {

class CSmpEncode {
public:
    // Thrown by the stroke coder; the encode run turns them into its results.
    enum EException {
        LOOP_GRANULE = 0,   // the loop failed to reach its granule
        BANDWIDTH = 1,      // no resolution down to 12 bits reaches the ratio, or a width above 14 bits
        CANCELLED = 2,
        INVALID_LOOP = 4,   // invalid loop settings
        UNKNOWN_STROKE = 5, // the stroke is not part of the instrument
    };

    virtual ~CSmpEncode() = default;
};

}  // namespace Kestor::Codec
