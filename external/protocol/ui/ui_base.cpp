/*
 * Encodes and decodes the UI messages that carry fields of their own, and routes received frames
 * to the handlers of CUIBase. Each Write puts down a header with the message code, then the
 * fields, then calls Finish; the matching Read takes the fields in the same order, so the two must
 * change together. Both return the cursor in whole bytes. Read makes no check of its own for a
 * short payload: Decode in the protocol base looks at the stream afterwards.
 */
#include "protocol/ui/ui_base.h"

#include "protocol/bit_stream.h"

#include <algorithm>
#include <cstring>

namespace Druvo::Protocol::UI {

using Druvo::Port::DecodeAndCall;
using Druvo::Port::SFrameHeader;

std::uint32_t CRpyInfo::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_RPY_INFO);
    stream.WriteU32(result);
    stream.WriteU8(count & 0xFFu);
    // entries has UI_MAX_LINES places while count is a public field that may hold more, so the
    // loop is clamped to stay inside the array. Two lines give 4 + 1 + 2 * 3 = 11 bytes between
    // header and trailer.
    const std::uint32_t n = std::min(count, UI_MAX_LINES);
    for (std::uint32_t i = 0; i < n; ++i) {
        stream.WriteU8(entries[i].width);
        stream.WriteU8(entries[i].kind);
        stream.WriteU8(entries[i].extra);
    }
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyInfo::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_RPY_INFO, &header);
    result = stream.ReadU32();
    // Clamped before the loop, because the byte can say up to 255 and entries holds 8.
    count = std::min(stream.ReadU8(), UI_MAX_LINES);
    for (std::uint32_t i = 0; i < count; ++i) {
        entries[i].width = stream.ReadU8();
        entries[i].kind = stream.ReadU8();
        entries[i].extra = stream.ReadU8();
    }
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

void CReqText::SetText(const char* value)
{
    // text is one char longer than UI_TEXT_SEND_MAX, which leaves room for the terminator after 33
    // characters.
    Druvo::Port::CopyText(text, value, UI_TEXT_SEND_MAX);
}

std::uint32_t CReqText::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_TEXT);
    stream.WriteU8(line);
    stream.WriteU8(second);
    stream.WriteU8(third);
    WriteString(stream, text, UI_TEXT_SEND_MAX);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqText::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_TEXT, &header);
    line = stream.ReadU8();
    second = stream.ReadU8();
    third = stream.ReadU8();
    // Keeps one character less than Write sends: a text of 33 characters arrives with 32.
    ReadString(stream, text, UI_TEXT_KEEP_MAX);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqProgress::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_PROGRESS);
    stream.WriteU8(line);
    stream.WriteU8(graphic);
    stream.WriteU8(third);
    stream.WriteU8(value);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqProgress::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_PROGRESS, &header);
    line = stream.ReadU8();
    graphic = stream.ReadU8();
    third = stream.ReadU8();
    value = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

void CUIBase::Dispatch(CBitStreamI& stream, const SFrameHeader& header)
{
    // Checked before the code, since the code numbers below hold for this version alone.
    if (header.version != UI_PROTOCOL_VERSION)
        return;
    switch (header.code) {
    case CODE_REQ_BEGIN:
        // The handler passed here is what ties a code to its message class; a new message needs
        // its own case.
        DecodeAndCall(this, stream, &CUIBase::OnReqBegin);
        break;
    case CODE_ACK_BEGIN:
        DecodeAndCall(this, stream, &CUIBase::OnAckBegin);
        break;
    case CODE_REQ_END:
        DecodeAndCall(this, stream, &CUIBase::OnReqEnd);
        break;
    case CODE_ACK_END:
        DecodeAndCall(this, stream, &CUIBase::OnAckEnd);
        break;
    case CODE_QRY_INFO:
        DecodeAndCall(this, stream, &CUIBase::OnQryInfo);
        break;
    case CODE_RPY_INFO:
        DecodeAndCall(this, stream, &CUIBase::OnRpyInfo);
        break;
    case CODE_REQ_TEXT:
        DecodeAndCall(this, stream, &CUIBase::OnReqText);
        break;
    case CODE_REQ_PROGRESS:
        DecodeAndCall(this, stream, &CUIBase::OnReqProgress);
        break;
    default:
        break;
    }
}

} // namespace Druvo::Protocol::UI
