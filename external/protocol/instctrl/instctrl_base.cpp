/*
 * Turns instrument-control messages into frames and back, and routes incoming frames to their
 * handlers. A Write here puts out the header with the message's code, then the fields, then calls
 * Finish; the matching Read calls ReadHeader with the same code, takes the fields in the same
 * order and ends with ReadTrailer. Nothing in a frame names its fields, so order and widths must
 * stay equal in both halves of a pair. On reception, Dispatch picks a handler by code and passes
 * it with the stream to DecodeAndCall.
 */
#include "protocol/instctrl/instctrl_base.h"

#include "protocol/bit_stream.h"

#include <cstring>

namespace Druvo::Protocol::InstrCtrl {

using Druvo::Port::DecodeAndCall;
using Druvo::Port::SFrameHeader;

namespace {

// Signed values travel as their two's-complement bit pattern: -1 goes out as 0xFFFFFFFF. ReadS32
// is the exact inverse.
void WriteS32(CBitStreamO& stream, std::int32_t value)
{
    stream.WriteU32(static_cast<std::uint32_t>(value));
}

// The cast brings the sign back, so 0xFFFFFFFE gives -2. Every 32-bit pattern is a valid value,
// hence no range check.
std::int32_t ReadS32(CBitStreamI& stream)
{
    return static_cast<std::int32_t>(stream.ReadU32());
}

} // namespace

// The parameter is called value here so that text names the member.
void SName::Set(const char* value)
{
    Druvo::Port::CopyText(text, value, INSTRCTRL_NAME_MAX);
}

// The number returned is the stream's position in whole bytes, not the length of this message
// alone: bytes that were in front of the header are counted too. The same holds for the other
// Write and Read methods.
std::uint32_t CReqSetInstr::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_SET_INSTR);
    WriteString(stream, name.text, INSTRCTRL_NAME_MAX);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqSetInstr::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_SET_INSTR, &header);
    // This call fills name.text, so its limit must stay tied to that array's capacity without the
    // terminator, and equal to the limit in Write.
    ReadString(stream, name.text, INSTRCTRL_NAME_MAX);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// The result byte goes ahead of the name, so it sits at a fixed place whatever the name's length.
std::uint32_t CRpyGetInstr::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_RPY_GET_INSTR);
    stream.WriteU8(result);
    WriteString(stream, name.text, INSTRCTRL_NAME_MAX);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyGetInstr::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_RPY_GET_INSTR, &header);
    result = stream.ReadU8();
    ReadString(stream, name.text, INSTRCTRL_NAME_MAX);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// The fields take five bytes: one for the parameter, four for the value.
std::uint32_t CReqSetInstrParam::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_SET_INSTR_PARAM);
    stream.WriteU8(parameter);
    WriteS32(stream, value);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqSetInstrParam::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_SET_INSTR_PARAM, &header);
    parameter = stream.ReadU8();
    value = ReadS32(stream);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CQryGetInstrParam::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_QRY_GET_INSTR_PARAM);
    stream.WriteU8(parameter);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CQryGetInstrParam::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_QRY_GET_INSTR_PARAM, &header);
    parameter = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// One encoder serves several reply codes: the code comes from m_code, which the derived class
// fixes at construction.
std::uint32_t CRpyValue::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, m_code);
    stream.WriteU8(result);
    WriteS32(stream, value);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyValue::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    // The object must have been built for the code of the frame it decodes, since m_code is what
    // ReadHeader is given.
    ReadHeader(stream, m_code, &header);
    result = stream.ReadU8();
    value = ReadS32(stream);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// The fields take six bytes: note, selector, then the four of the value.
std::uint32_t CReqSetNoteParam::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_SET_NOTE_PARAM);
    stream.WriteU8(note);
    stream.WriteU8(selector);
    WriteS32(stream, value);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqSetNoteParam::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_SET_NOTE_PARAM, &header);
    note = stream.ReadU8();
    selector = stream.ReadU8();
    value = ReadS32(stream);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// Starts with the same note and selector bytes as the set request, but carries no value.
std::uint32_t CQryGetNoteParam::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_QRY_GET_NOTE_PARAM);
    stream.WriteU8(note);
    stream.WriteU8(selector);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CQryGetNoteParam::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_QRY_GET_NOTE_PARAM, &header);
    note = stream.ReadU8();
    selector = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// The selector byte is followed by one word per note, 513 bytes in all. The word of note n starts
// 1 + 4 * n bytes after the header, so note 60 is at 241.
std::uint32_t CReqSetNoteParamMap::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_SET_NOTE_PARAM_MAP);
    stream.WriteU8(selector);
    for (std::int32_t v : values)
        WriteS32(stream, v);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqSetNoteParamMap::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_SET_NOTE_PARAM_MAP, &header);
    selector = stream.ReadU8();
    // The frame holds no count: the loop takes as many words as the array has elements. The
    // reference is needed to store into the array rather than into a copy.
    for (std::int32_t& v : values)
        v = ReadS32(stream);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CQryGetNoteParamMap::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_QRY_GET_NOTE_PARAM_MAP);
    stream.WriteU8(selector);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CQryGetNoteParamMap::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_QRY_GET_NOTE_PARAM_MAP, &header);
    selector = stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// Laid out like the set request, with the result in the selector's place. The selector is not sent
// back, so the receiver has to know which one it asked for.
std::uint32_t CRpyGetNoteParamMap::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_RPY_GET_NOTE_PARAM_MAP);
    stream.WriteU8(result);
    for (std::int32_t v : values)
        WriteS32(stream, v);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyGetNoteParamMap::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_RPY_GET_NOTE_PARAM_MAP, &header);
    result = stream.ReadU8();
    // The words are read whatever the result says, because Write sends them in every case.
    for (std::int32_t& v : values)
        v = ReadS32(stream);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqStrokeEnable::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_STROKE_ENABLE);
    stream.WriteU8(enable ? 1 : 0);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqStrokeEnable::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_STROKE_ENABLE, &header);
    // Write sends 1 or 0, but any nonzero byte counts as true here.
    enable = stream.ReadU8() != 0;
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// The fields take 19 bytes at version 2 (three bytes, one word, three signed words) and 20 from
// version 3 on.
std::uint32_t CStroke::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_STROKE);
    stream.WriteU8(first);
    stream.WriteU8(second);
    stream.WriteU8(third);
    stream.WriteU32(word);
    for (std::int32_t w : words)
        WriteS32(stream, w);
    // The null test comes first because a message may have no protocol; the fourth byte is then
    // left out.
    if (GetProtocol() && GetProtocol()->GetVersion() >= 3)
        stream.WriteU8(fourth);
    Finish(stream);
    return stream.GetPosition() / 8;
}

// The one Read here that uses the decoded header: its version is the fallback when the message has
// no protocol.
std::uint32_t CStroke::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_STROKE, &header);
    // The fourth byte belongs to the version in force (the one the protocol
    // runs at), as for the encoder, not to whatever the frame's header says.
    const std::uint32_t version = GetProtocol() ? GetProtocol()->GetVersion() : header.version;
    first = stream.ReadU8();
    second = stream.ReadU8();
    third = stream.ReadU8();
    word = stream.ReadU32();
    for (std::int32_t& w : words)
        w = ReadS32(stream);
    // Below version 3 the field is set to 0, so a reused object does not keep the byte of an
    // earlier stroke.
    fourth = version >= 3 ? stream.ReadU8() : 0;
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// The header given here only selects the handler. Each message's Read starts with ReadHeader and
// so works through the header itself.
void CInstrCtrlBase::Dispatch(CBitStreamI& stream, const SFrameHeader& header)
{
    // This tests the frame's own version, not the one in force: frames of version 2 and of version
    // 3 both pass, whichever the protocol runs at.
    if (!IsVersionSupported(header.version))
        return;
    switch (header.code) {
    // Each case names only a handler; its parameter type tells which message class belongs to the
    // code. A new message therefore needs a code, a class, a handler and a case here.
    case CODE_REQ_SET_INSTR:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnReqSetInstr);
        break;
    case CODE_ACK_SET_INSTR:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnAckSetInstr);
        break;
    case CODE_QRY_GET_INSTR:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnQryGetInstr);
        break;
    case CODE_RPY_GET_INSTR:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnRpyGetInstr);
        break;
    case CODE_REQ_SET_INSTR_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnReqSetInstrParam);
        break;
    case CODE_ACK_SET_INSTR_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnAckSetInstrParam);
        break;
    case CODE_QRY_GET_INSTR_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnQryGetInstrParam);
        break;
    case CODE_RPY_GET_INSTR_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnRpyGetInstrParam);
        break;
    case CODE_REQ_SET_NOTE_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnReqSetNoteParam);
        break;
    case CODE_ACK_SET_NOTE_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnAckSetNoteParam);
        break;
    case CODE_QRY_GET_NOTE_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnQryGetNoteParam);
        break;
    case CODE_RPY_GET_NOTE_PARAM:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnRpyGetNoteParam);
        break;
    case CODE_REQ_SET_NOTE_PARAM_MAP:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnReqSetNoteParamMap);
        break;
    case CODE_ACK_SET_NOTE_PARAM_MAP:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnAckSetNoteParamMap);
        break;
    case CODE_QRY_GET_NOTE_PARAM_MAP:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnQryGetNoteParamMap);
        break;
    case CODE_RPY_GET_NOTE_PARAM_MAP:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnRpyGetNoteParamMap);
        break;
    case CODE_REQ_STROKE_ENABLE:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnReqStrokeEnable);
        break;
    case CODE_ACK_STROKE_ENABLE:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnAckStrokeEnable);
        break;
    case CODE_STROKE:
        DecodeAndCall(this, stream, &CInstrCtrlBase::OnStroke);
        break;
    // Unknown codes end here without any handler being called.
    default:
        break;
    }
}

} // namespace Druvo::Protocol::InstrCtrl
