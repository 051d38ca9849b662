// Encoder interface of the sample-library codec, its error values and the
// factory that makes the encoder of a format.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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

    // Writing the file while the strokes are still being coded, so that the
    // writing overlaps the coding and is shared by the threads that code:
    // StartOutput, after WriteHeader and before any EncodeStroke, writes the
    // header sections to out and fixes the file peak from the samples every
    // stroke will be coded from (all of them, by stroke id); StrokeCoded, on
    // any thread once that stroke's EncodeStroke has returned, writes every
    // stroke section whose turn has come (they go out in descending stroke-id
    // order): the call that finds the next section due writes it and every
    // one after it already coded, while calls made meanwhile return at once,
    // their sections left to it. A section that cannot be written throws from
    // the call writing it, and no section is written after it. Finish(out),
    // once every StrokeCoded has returned, writes the rest. The file's bytes
    // are those Finish alone would have written.
    using SStrokeSamples = std::pair<std::int32_t, const CSmpStream*>;
    virtual void StartOutput(CBinStream& out, const std::vector<SStrokeSamples>& strokes)
    {
        (void)out;
        (void)strokes;
    }
    virtual void StrokeCoded(std::int32_t strokeId) { (void)strokeId; }
};

// Kinds 1..4 make the sample-library encoder, any other kind one that does nothing.
// progress may be null; it must outlive the encoder.
std::unique_ptr<CSmpEncode> CreateEncoder(const SFormat& format, const SEncoderOptions& options,
                                          CProgress* progress);

} // namespace Kestor::Codec
