// Decoder interface of the sample-library codec, its error value and the
// factory that makes the decoder of a format.
#pragma once

#include <cstdint>
#include <memory>

class wxString;

namespace Kestor::Codec {

class CBinStream;
class CSmpStream;
class SInstrument;
struct SFormat;
struct SStrokeInfo;

class CSmpDecode {
public:
    // Every decoder failure carries this value.
    enum EException {
        DECODE_ERROR = 19,
    };

    virtual ~CSmpDecode() = default;
    // Reads the header sections into the instrument (the stream holds the whole file).
    virtual void ReadHeader(CBinStream& stream, SInstrument& instrument) = 0;
    // Decodes one stroke into sink and fills its information; one stroke per thread at a time,
    // each with its own stream over the file's bytes.
    virtual void DecodeStroke(std::int32_t strokeId, CBinStream& stream, SStrokeInfo& info,
                              CSmpStream& sink) = 0;
    // The closing sections.
    virtual void Finish(CBinStream& stream, SInstrument& instrument) = 0;
};

// Kinds 1..4 make the sample-library decoder, any other kind one that does nothing.
// name is the file's name: the oldest generations keep the instrument name only there.
std::unique_ptr<CSmpDecode> CreateDecoder(const SFormat& format, const wxString& name);

} // namespace Kestor::Codec
