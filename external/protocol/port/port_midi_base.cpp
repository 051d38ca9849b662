/*
 * Builds and checks system-exclusive frames. On sending, WriteHeader comes first, then the
 * payload, then FinishFrame, which takes its checksum from byte 0 of the buffer, so a frame has to
 * start at the beginning of its stream. On receipt, ParseFrame stores the header only after every
 * check has passed, then dispatches.
 */
#include "protocol/port/port_midi_base.h"

#include "protocol/bit_stream.h"
#include "protocol/crc.h"
#include "protocol/port/protocol_base.h"

#include <algorithm>

namespace Druvo::Port {

std::uint8_t CPortMIDIBase::Checksum(const std::uint8_t* bytes, std::uint32_t count)
{
    std::uint16_t reg = 0;
    // Keeps the top seven bits of the CRC, because a data byte inside a system-exclusive message
    // must stay below 0x80: 0xABCD gives 0x55.
    return static_cast<std::uint8_t>((CRC::Crc16Value(CRC::Crc16(&reg, bytes, count)) >> 9) & 0x7F);
}

std::uint32_t CPortMIDIBase::ParseFrame(CBitStreamI& stream)
{
    const std::uint32_t n = stream.GetSize() / 8;
    if (n < HEADER_SIZE + TRAILER_SIZE)
        return PORT_BUFFER_SIZE_ERROR;
    stream.SetPosition(0);
    stream.ReadU8();  // F0, not examined
    if (stream.ReadU8() != MANUFACTURER_ID)
        return PORT_MIDI_WRONG_MANUFACTURER;
    stream.ReadU8();  // 7F, not examined
    const std::uint32_t device = stream.ReadU8();
    // The all-devices id matches on either side, in the frame or as this port's own id.
    if (device != ALL_DEVICES && m_deviceId != ALL_DEVICES && device != m_deviceId)
        return PORT_MIDI_WRONG_DEVICE;
    const std::uint32_t protocol = stream.ReadU8();
    const std::uint32_t version = stream.ReadU8();
    const std::uint32_t code = stream.ReadU8();
    // In the shortest frame, n = 9, the checksum is byte 7 and covers the seven header bytes.
    if (stream.ReadBitsAt(8 * (n - 2), 8) != Checksum(stream.GetBuffer(), n - 2))
        return PORT_CRC_ERROR;
    if (protocol >= PROTOCOL_COUNT)
        return PORT_UNKNOWN_PROTOCOL;
    m_lastHeader.protocol = protocol;
    m_lastHeader.version = version;
    m_lastHeader.code = code;
    m_lastHeader.sevenBit = true;
    m_lastHeader.payloadLength = n - HEADER_SIZE - TRAILER_SIZE;
    DispatchFrame(stream, 8 * (n - TRAILER_SIZE));
    // Reports a frame passed on, not what its handler did with it.
    return PORT_OK;
}

void CPortMIDIBase::WriteHeader(CProtocolBase* protocol, CBitStreamO& stream, std::uint32_t code, bool* sevenBit)
{
    stream.WriteU8(0xF0);
    stream.WriteU8(MANUFACTURER_ID);
    stream.WriteU8(0x7F);
    stream.WriteU8(m_deviceId);
    stream.WriteU8(protocol ? protocol->GetProtocolId() : 0);
    stream.WriteU8(protocol ? protocol->GetVersion() : 0);
    stream.WriteU8(code);
    if (sevenBit)
        *sevenBit = true;
}

void CPortMIDIBase::ReadTrailer(CProtocolBase* protocol, CBitStreamI& stream)
{
    // The dispatch limit ends at the payload, so it is lifted before the two trailer bytes are
    // read.
    stream.SetLimit(stream.GetSize());
    stream.ReadU8();
    stream.ReadU8();
}

void CPortMIDIBase::FinishFrame(CProtocolBase* protocol, CBitStreamO& stream)
{
    // Position 61 needs 3 bits; an aligned position needs none.
    const std::uint32_t pad = (8 - stream.GetPosition() % 8) % 8;
    stream.WriteBits(0, pad);
    const std::uint32_t covered = std::min(stream.GetPosition() / 8, stream.GetSize() / 8);
    stream.WriteU8(Checksum(stream.GetBuffer(), covered));
    stream.WriteU8(0xF7);
}

}  // namespace Druvo::Port
