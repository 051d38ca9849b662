// The MIDI system-exclusive frame: F0, manufacturer id, 7F, device id,
// protocol id, version and code (a byte each), the payload with its 16- and
// 32-bit fields 7-bit packed, a checksum byte (bits 15..9 of the CRC-16 of
// everything before it) and F7. The byte transport is left to a derived port.
#pragma once

#include "protocol/port/port_base.h"

namespace Druvo::Port {

class CPortMIDIBase : public CPortBase {
public:
    static constexpr std::uint32_t HEADER_SIZE = 7;
    static constexpr std::uint32_t TRAILER_SIZE = 2;
    // The manufacturer id byte written into and expected in every frame
    // (the id set aside for non-commercial use).
    static constexpr std::uint8_t MANUFACTURER_ID = 0x7D;
    static constexpr std::uint8_t ALL_DEVICES = 0x7F;

    explicit CPortMIDIBase(std::uint8_t deviceId) : m_deviceId(deviceId) {}

    std::uint8_t GetDeviceId() const { return m_deviceId; }

    // Checks, in this order: the frame holds at least a header and trailer
    // (else 3), the manufacturer (47), the device (48), the checksum (2) and
    // the protocol id (4); then dispatches with the cursor on the payload
    // and returns 0.
    std::uint32_t ParseFrame(CBitStreamI& stream) override;

    std::uint32_t GetHeaderSize() const override { return HEADER_SIZE; }
    std::uint32_t GetTrailerSize() const override { return TRAILER_SIZE; }
    bool IsSevenBit() const override { return true; }
    std::uint32_t GetMaxFrameSize() const override { return 0; }

    // Writes the seven header bytes at the cursor.
    void WriteHeader(CProtocolBase* protocol, CBitStreamO& stream, std::uint32_t code, bool* sevenBit) override;
    void ReadTrailer(CProtocolBase* protocol, CBitStreamI& stream) override;
    // Pads the payload to a whole byte and appends the checksum byte and F7.
    void FinishFrame(CProtocolBase* protocol, CBitStreamO& stream) override;

    // The checksum byte of the first count bytes of a frame.
    static std::uint8_t Checksum(const std::uint8_t* bytes, std::uint32_t count);

private:
    std::uint8_t m_deviceId;  // 0x7F: all devices
};

}  // namespace Druvo::Port
