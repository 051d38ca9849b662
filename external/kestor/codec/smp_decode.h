// Decoder interface of the sample-library codec, its error value and the
// factory that makes the decoder of a format.
#pragma once

#include <cstdint>
#include <functional>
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

    // Called by ReadHeader, on its thread, as soon as the file's strokes are
    // known (the key map read into the instrument) and before it reads the
    // sections that follow the strokes: from then on DecodeStroke may run on
    // other threads while ReadHeader goes on, so that the strokes of a file
    // still being loaded can be decoded as their bytes arrive.
    void SetStrokesKnown(std::function<void()> hook) { m_strokesKnown = std::move(hook); }

protected:
    void StrokesKnown()
    {
        if (m_strokesKnown)
            m_strokesKnown();
    }

private:
    std::function<void()> m_strokesKnown;
};

// Kinds 1..4 make the sample-library decoder, any other kind one that does nothing.
// name is the file's name: the oldest generations keep the instrument name only there.
std::unique_ptr<CSmpDecode> CreateDecoder(const SFormat& format, const wxString& name);

} // namespace Kestor::Codec
