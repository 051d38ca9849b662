// The USB frame: a big-endian header of four 32-bit words (total length, this
// word and the checksum included; protocol id; protocol version; message
// code), the payload, and the CRC-16 of everything before it. A frame is one
// USB transfer. The transport is left to the concrete port.
#pragma once

#include "protocol/port/port_base.h"

namespace Druvo::Port {

class CPortUSBBase : public CPortBase {
public:
    static constexpr std::uint32_t HEADER_SIZE = 16;
    static constexpr std::uint32_t TRAILER_SIZE = 2;

    // Checks, in this order: the frame holds at least a header and trailer
    // and its length word equals the bytes received (else 3), the CRC-16 (2),
    // the protocol id (4); then dispatches with the cursor on the payload and
    // returns 0.
    std::uint32_t ParseFrame(CBitStreamI& stream) override;

    std::uint32_t GetHeaderSize() const override { return HEADER_SIZE; }
    std::uint32_t GetTrailerSize() const override { return TRAILER_SIZE; }
    bool IsSevenBit() const override { return false; }
    std::uint32_t GetMaxFrameSize() const override { return 0; }

    // Leaves the length word for FinishFrame and writes id, version and code.
    void WriteHeader(CProtocolBase* protocol, CBitStreamO& stream, std::uint32_t code, bool* sevenBit) override;
    void ReadTrailer(CProtocolBase* protocol, CBitStreamI& stream) override;
    // Pads the payload to a whole byte, writes the length word and appends the CRC-16.
    void FinishFrame(CProtocolBase* protocol, CBitStreamO& stream) override;

    // The same two steps without a protocol object, for code that frames a
    // message of its own (the USB layer's version query when a port closes).
    // CompleteFrame returns the frame's length in bytes.
    static void WriteFrameHeader(CBitStreamO& stream, std::uint32_t protocolId, std::uint32_t version,
                                 std::uint32_t code);
    static std::uint32_t CompleteFrame(CBitStreamO& stream);
};

}  // namespace Druvo::Port
