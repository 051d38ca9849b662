// Encoder interface of the sample-library codec, its error values and the
// factory that makes the encoder of a format.
#pragma once

#include <memory>

namespace Kestor::Codec {

class CBinStream;
class CProgress;
class CSmpStream;
class SInstrument;
struct SEncoderOptions;
struct SFormat;
struct SStrokeInfo;

class CSmpEncode {
public:
    // Thrown by the encoder; the encode run turns them into its results.
    enum EException {
        LOOP_GRANULE = 0, // the loop failed to reach its granule
        BANDWIDTH = 1,    // no resolution down to 12 bits reaches the ratio, or a width above 14 bits
        CANCELLED = 2,
        INVALID_LOOP = 4,   // invalid loop settings
        UNKNOWN_STROKE = 5, // the stroke is not part of the instrument
        VALUE_RANGE = 6,    // a value does not fit its field in the file
    };

    virtual ~CSmpEncode() = default;
    // The header sections; before any stroke. The instrument must outlive the encoder's Finish.
    virtual void WriteHeader(SInstrument& instrument) = 0;
    // Codes one stroke; may run on several worker threads at once, one stroke each.
    virtual void EncodeStroke(const SStrokeInfo& info, CSmpStream& samples) = 0;
    // Writes the whole file to out, after every stroke was coded.
    virtual void Finish(CBinStream& out) = 0;
};

// Kinds 1..4 make the sample-library encoder, any other kind one that does nothing.
// progress may be null; it must outlive the encoder.
std::unique_ptr<CSmpEncode> CreateEncoder(const SFormat& format, const SEncoderOptions& options,
                                          CProgress* progress);

} // namespace Kestor::Codec
