/*
 * Encodes and decodes the upstream switch and the note messages, and routes incoming frames to the
 * handlers of CMIDIXBase. Each Write and its Read must agree on field order and widths, because
 * the frame does not describe them. Dispatch chooses by version and code, and DecodeAndCall takes
 * over with the chosen handler.
 */
#include "protocol/midix/midix_base.h"

#include "protocol/bit_stream.h"

namespace Druvo::Protocol::MIDIX {

using Druvo::Port::DecodeAndCall;
using Druvo::Port::SFrameHeader;

std::uint32_t CReqUpstreamEnable::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, CODE_REQ_UPSTREAM_ENABLE);
    stream.WriteU8(enable ? 1 : 0);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqUpstreamEnable::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE_REQ_UPSTREAM_ENABLE, &header);
    // Any nonzero byte switches on, though Write sends only 1.
    enable = stream.ReadU8() != 0;
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// Shared layout of three 32-bit words, 12 bytes in all; only m_code sets the frames apart.
std::uint32_t CNote::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, m_code);
    stream.WriteU32(first);
    stream.WriteU32(key);
    stream.WriteU32(velocity);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CNote::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, m_code, &header);
    first = stream.ReadU32();
    key = stream.ReadU32();
    velocity = stream.ReadU32();
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// Exactly one version is accepted. Frames of another version, like unknown codes, are dropped
// without a handler call.
void CMIDIXBase::Dispatch(CBitStreamI& stream, const SFrameHeader& header)
{
    if (header.version != MIDIX_PROTOCOL_VERSION)
        return;
    switch (header.code) {
    case CODE_REQ_UPSTREAM_ENABLE:
        DecodeAndCall(this, stream, &CMIDIXBase::OnReqUpstreamEnable);
        break;
    case CODE_ACK_UPSTREAM_ENABLE:
        DecodeAndCall(this, stream, &CMIDIXBase::OnAckUpstreamEnable);
        break;
    case CODE_NOTE_ON:
        DecodeAndCall(this, stream, &CMIDIXBase::OnNoteOn);
        break;
    case CODE_REQ_NOTE_ON:
        DecodeAndCall(this, stream, &CMIDIXBase::OnReqNoteOn);
        break;
    case CODE_ACK_NOTE_ON:
        DecodeAndCall(this, stream, &CMIDIXBase::OnAckNoteOn);
        break;
    case CODE_NOTE_OFF:
        DecodeAndCall(this, stream, &CMIDIXBase::OnNoteOff);
        break;
    case CODE_REQ_NOTE_OFF:
        DecodeAndCall(this, stream, &CMIDIXBase::OnReqNoteOff);
        break;
    case CODE_ACK_NOTE_OFF:
        DecodeAndCall(this, stream, &CMIDIXBase::OnAckNoteOff);
        break;
    default:
        break;
    }
}

} // namespace Druvo::Protocol::MIDIX
