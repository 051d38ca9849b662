#include "protocol/port/port_usb_base.h"

#include "protocol/bit_stream.h"
#include "protocol/crc.h"
#include "protocol/port/protocol_base.h"

#include <algorithm>

namespace Druvo::Port {
namespace {

std::uint16_t FrameCrc(const std::uint8_t* bytes, std::uint32_t count)
{
    std::uint16_t reg = 0;
    return static_cast<std::uint16_t>(CRC::Crc16Value(CRC::Crc16(&reg, bytes, count)));
}

}  // namespace

std::uint32_t CPortUSBBase::ParseFrame(CBitStreamI& stream)
{
    const std::uint32_t n = stream.GetSize() / 8;
    // A transfer too short for a header and trailer is refused before any
    // field is read: its length word alone could claim it is whole.
    if (n < HEADER_SIZE + TRAILER_SIZE)
        return PORT_BUFFER_SIZE_ERROR;
    stream.SetPosition(0);
    if (stream.ReadU32() != n)
        return PORT_BUFFER_SIZE_ERROR;
    const std::uint32_t crc = stream.ReadBitsAt(8 * n - 16, 16);
    if (crc != FrameCrc(stream.GetBuffer(), n - 2))
        return PORT_CRC_ERROR;
    const std::uint32_t protocol = stream.ReadU32();
    if (protocol >= PROTOCOL_COUNT)
        return PORT_UNKNOWN_PROTOCOL;
    m_lastHeader.protocol = protocol;
    m_lastHeader.version = stream.ReadU32();
    m_lastHeader.code = stream.ReadU32();
    m_lastHeader.sevenBit = false;
    m_lastHeader.payloadLength = n - HEADER_SIZE - TRAILER_SIZE;
    DispatchFrame(stream, 8 * (n - TRAILER_SIZE));
    return PORT_OK;
}

void CPortUSBBase::WriteHeader(CProtocolBase* protocol, CBitStreamO& stream, std::uint32_t code, bool* sevenBit)
{
    WriteFrameHeader(stream, protocol ? protocol->GetProtocolId() : 0, protocol ? protocol->GetVersion() : 0, code);
    if (sevenBit)
        *sevenBit = false;
}

void CPortUSBBase::ReadTrailer(CProtocolBase* protocol, CBitStreamI& stream)
{
    // The checksum was verified when the frame was parsed; the payload limit
    // is lifted so that the trailer itself can be stepped over.
    stream.SetLimit(stream.GetSize());
    stream.ReadBits(16);
}

void CPortUSBBase::FinishFrame(CProtocolBase* protocol, CBitStreamO& stream)
{
    CompleteFrame(stream);
}

void CPortUSBBase::WriteFrameHeader(CBitStreamO& stream, std::uint32_t protocolId, std::uint32_t version,
                                    std::uint32_t code)
{
    // The length word stays open until the payload is known.
    stream.SetPosition(32);
    stream.WriteU32(protocolId);
    stream.WriteU32(version);
    stream.WriteU32(code);
}

std::uint32_t CPortUSBBase::CompleteFrame(CBitStreamO& stream)
{
    const std::uint32_t pad = (8 - stream.GetPosition() % 8) % 8;
    stream.WriteBits(0, pad);
    const std::uint32_t bytes = stream.GetPosition() / 8;
    stream.WriteBitsAt(0, bytes + TRAILER_SIZE, 32);
    // A stream that ran past its buffer holds no whole frame; the checksum is
    // taken over what exists and the send refuses it anyway.
    const std::uint32_t covered = std::min(bytes, stream.GetSize() / 8);
    stream.WriteU16(FrameCrc(stream.GetBuffer(), covered));
    return stream.GetPosition() / 8;
}

}  // namespace Druvo::Port
