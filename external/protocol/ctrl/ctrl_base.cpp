/*
 * Turns control messages into frame bytes and back, and hands a received frame to the handler for
 * its code. Each Write puts down a header, then its fields in a fixed order, then calls Finish;
 * the matching Read takes the same order and ends with ReadTrailer, so a change to one must be
 * mirrored in the other. Dispatch picks the message type from the code and calls the virtual
 * handler only when Decode succeeds. Write and Read return the stream position in bytes, which is
 * the frame's length only if the stream began at position 0.
 */
#include "protocol/ctrl/ctrl_base.h"

#include "protocol/bit_stream.h"

namespace Druvo::Protocol::Ctrl {
namespace {

using Druvo::Port::SFrameHeader;

// With mask7 the top bit is dropped, not carried elsewhere: 0x85 goes out as 0x05. Values above
// 127 therefore do not survive in a seven-bit frame.
void WriteByte(CBitStreamO& stream, std::uint32_t value, bool mask7)
{
    stream.WriteU8(mask7 ? value & 0x7Fu : value & 0xFFu);
}

// The message lives on this function's stack, so a handler must copy whatever it wants to keep
// after it returns. A frame that fails to decode is dropped without a call.
template <class TMsg, class THandler>
void DecodeAndCall(CCtrlBase* self, CBitStreamI& stream, THandler handler)
{
    TMsg msg(self);
    if (CProtocolBase::Decode(msg, stream))
        (self->*handler)(msg);
}

} // namespace

std::uint32_t CMsgEmpty::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, m_code);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CMsgEmpty::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, m_code, &header);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyVersion::Write(CBitStreamO& stream) const
{
    // WriteHeader reports here whether the frame is in seven-bit form; the field writers below
    // need that answer, so the header must come first.
    bool sevenBit = false;
    WriteHeader(stream, CODE_RPY_VERSION, &sevenBit);
    WriteByte(stream, versionA, sevenBit);
    WriteByte(stream, versionB, sevenBit);
    CMsgBase::WriteU16Field(stream, sevenBit, versionC);
    WriteByte(stream, versionD, sevenBit);
    WriteByte(stream, versionE, sevenBit);
    CMsgBase::WriteU16Field(stream, sevenBit, versionF);
    CMsgBase::WriteU16Field(stream, sevenBit, versionG);
    CMsgBase::WriteU32Field(stream, sevenBit, versionH);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyVersion::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_RPY_VERSION, &header);
    const bool s = header.sevenBit;
    versionA = stream.ReadU8();
    versionB = stream.ReadU8();
    versionC = CMsgBase::ReadU16Field(stream, s);
    versionD = stream.ReadU8();
    versionE = stream.ReadU8();
    versionF = CMsgBase::ReadU16Field(stream, s);
    versionG = CMsgBase::ReadU16Field(stream, s);
    versionH = CMsgBase::ReadU32Field(stream, s);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

void CRpyProtocol::SetProtocol(std::uint32_t id, std::uint32_t v)
{
    // A refused id leaves the table unchanged and is not reported. Setting an id twice keeps the
    // later version.
    if (id >= 16)
        return;
    supported[id] = true;
    version[id] = v;
}

std::uint32_t CRpyProtocol::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_RPY_PROTOCOL);
    // The number of entries is not known yet, so a zero byte holds its place and is patched before
    // Finish. Ids 3 and 7 with versions 10 and 0 give the bytes 2, 3, 10, 7, 0.
    const std::uint32_t countAt = stream.GetPosition();
    stream.WriteU8(0);
    std::uint32_t count = 0;
    for (std::uint32_t id = 0; id < 16; ++id) {
        if (!supported[id])
            continue;
        stream.WriteU8(id);
        stream.WriteU8(version[id] & 0xFFu);
        ++count;
    }
    stream.WriteBitsAt(countAt, count, 8);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyProtocol::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_RPY_PROTOCOL, &header);
    // Clearing first keeps entries of an earlier Read out of the result when the object is reused.
    supported.fill(false);
    version.fill(0);
    const std::uint32_t count = stream.ReadU8();
    for (std::uint32_t i = 0; i < count && !stream.IsOverrun(); ++i) {
        const std::uint32_t id = stream.ReadU8();
        const std::uint32_t v = stream.ReadU8();
        // The second overrun test matters because reads past the limit return zeros: a cut-off
        // pair would otherwise register id 0 or a false version 0. Ids of 16 and up are consumed
        // but not stored, which keeps the following pairs in step.
        if (id < 16 && !stream.IsOverrun()) {
            supported[id] = true;
            version[id] = v;
        }
    }
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CMsgValue::Write(CBitStreamO& stream) const
{
    bool sevenBit = false;
    WriteHeader(stream, m_code, &sevenBit);
    if (m_kind == WORD_PACKED)
        CMsgBase::WriteU32Field(stream, sevenBit, value);
    else
        WriteByte(stream, value, m_kind == BYTE_7BIT);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CMsgValue::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, m_code, &header);
    value = m_kind == WORD_PACKED ? CMsgBase::ReadU32Field(stream, header.sevenBit) : stream.ReadU8();
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyVersionSpec::Write(CBitStreamO& stream) const
{
    bool sevenBit = false;
    WriteHeader(stream, CODE_RPY_VERSION_SPEC, &sevenBit);
    // This byte goes out with its full eight bits even in a seven-bit frame; only the two 16-bit
    // fields follow the flag.
    stream.WriteU8(value);
    CMsgBase::WriteU16Field(stream, sevenBit, first);
    CMsgBase::WriteU16Field(stream, sevenBit, second);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CRpyVersionSpec::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_RPY_VERSION_SPEC, &header);
    value = stream.ReadU8();
    first = CMsgBase::ReadU16Field(stream, header.sevenBit);
    second = CMsgBase::ReadU16Field(stream, header.sevenBit);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

void CCtrlBase::Dispatch(CBitStreamI& stream, const Druvo::Port::SFrameHeader& header)
{
    // Frames of another version are ignored without an answer, as are unknown codes in the default
    // case below.
    if (header.version != CTRL_PROTOCOL_VERSION)
        return;
    switch (header.code) {
    case CODE_QRY_VERSION:
        DecodeAndCall<CQryVersion>(this, stream, &CCtrlBase::OnQryVersion);
        break;
    case CODE_RPY_VERSION:
        DecodeAndCall<CRpyVersion>(this, stream, &CCtrlBase::OnRpyVersion);
        break;
    case CODE_QRY_PROTOCOL:
        DecodeAndCall<CQryProtocol>(this, stream, &CCtrlBase::OnQryProtocol);
        break;
    case CODE_RPY_PROTOCOL:
        DecodeAndCall<CRpyProtocol>(this, stream, &CCtrlBase::OnRpyProtocol);
        break;
    case CODE_REQ_REBOOT:
        DecodeAndCall<CReqReboot>(this, stream, &CCtrlBase::OnReqReboot);
        break;
    case CODE_REQ_BOOT:
        DecodeAndCall<CReqBoot>(this, stream, &CCtrlBase::OnReqBoot);
        break;
    case CODE_QRY_VERSION_SPEC:
        DecodeAndCall<CQryVersionSpec>(this, stream, &CCtrlBase::OnQryVersionSpec);
        break;
    case CODE_RPY_VERSION_SPEC:
        DecodeAndCall<CRpyVersionSpec>(this, stream, &CCtrlBase::OnRpyVersionSpec);
        break;
    case CODE_REQ_SET_SERIAL:
        DecodeAndCall<CReqSetSerial>(this, stream, &CCtrlBase::OnReqSetSerial);
        break;
    case CODE_ACK_SET_SERIAL:
        DecodeAndCall<CAckSetSerial>(this, stream, &CCtrlBase::OnAckSetSerial);
        break;
    default:
        break;
    }
}

} // namespace Druvo::Protocol::Ctrl
