// A small protocol family and loopback ports for the port and frame tests:
// the family's messages cover every field kind (bytes, packed words, strings,
// data blocks), the ports keep what they send and parse what they are given.
#pragma once

#include "protocol/bit_stream.h"
#include "protocol/port/msg_base.h"
#include "protocol/port/port_midi_base.h"
#include "protocol/port/port_usb_base.h"
#include "protocol/port/protocol_base.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ProtocolTest {

using Bytes = std::vector<std::uint8_t>;
using namespace Druvo;
using namespace Druvo::Port;

// No payload: the shape of a query.
class CQryTest : public CMsgBase {
public:
    CQryTest(CProtocolBase* protocol, std::uint32_t code) : CMsgBase(protocol), m_code(code) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    std::uint32_t m_code;
    SFrameHeader m_header;
};

// One 32-bit word, packed on a 7-bit port.
class CReqValue : public CMsgBase {
public:
    static constexpr std::uint32_t CODE = 5;
    explicit CReqValue(CProtocolBase* protocol, std::uint32_t value = 0) : CMsgBase(protocol), m_value(value) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    std::uint32_t m_value;
};

// Every field kind in turn.
class CReqFields : public CMsgBase {
public:
    static constexpr std::uint32_t CODE = 10;
    static constexpr std::uint32_t MAX_TEXT = 32;
    explicit CReqFields(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    std::uint32_t m_byte = 0;
    std::uint32_t m_half = 0;
    std::uint32_t m_word = 0;
    char m_text[MAX_TEXT + 1] = {};
    std::uint32_t m_textLength = 0;  // as declared on the wire
    Bytes m_block;                   // copied out of the frame by the handler
    const std::uint8_t* m_blockData = nullptr;
    std::uint32_t m_blockSize = 0;
};

// Accepts versions 2 and 3; codes 0..3 are queries, 5 and 10 as above.
class CTestProtocol : public CProtocolBase {
public:
    CTestProtocol(CPortBase* port, std::uint32_t id, std::uint32_t version = 3)
        : CProtocolBase(port, version), m_id(id)
    {
    }

    void Dispatch(CBitStreamI& stream, const SFrameHeader& header) override;
    std::uint32_t GetProtocolId() const override { return m_id; }
    void OnSent(std::int32_t id) override { m_sent.push_back(id); }
    void OnPortOpened() override { m_events.push_back("opened"); }
    void OnPortClosed() override { m_events.push_back("closed"); }
    void OnPortError(const SPortResult& result) override { m_events.push_back("error " + std::to_string(result.code)); }

    std::uint32_t m_id;
    std::vector<std::uint32_t> m_queries;  // codes of the queries handled
    std::vector<std::uint32_t> m_values;
    std::vector<CReqFields> m_fields;
    std::vector<SFrameHeader> m_headers;  // of every message handled
    int m_dropped = 0;                    // messages refused because they overran their payload
    std::vector<std::int32_t> m_sent;
    std::vector<std::string> m_events;
};

// Loopback transports: Send keeps the bytes; a test parses them back.
class CTestUSBPort : public CPortUSBBase {
public:
    std::uint32_t SendSync(CProtocolBase* protocol, CBitStreamO& stream) override;
    std::int32_t Send(CProtocolBase* protocol, CBitStreamO& stream) override;
    const char* GetPortErrorText(std::uint32_t code) const override { return "USB layer error"; }

    std::uint32_t Parse(const Bytes& frame);  // over an exactly-sized copy

    std::vector<Bytes> m_frames;
};

class CTestMIDIPort : public CPortMIDIBase {
public:
    explicit CTestMIDIPort(std::uint8_t deviceId) : CPortMIDIBase(deviceId) {}
    std::uint32_t SendSync(CProtocolBase* protocol, CBitStreamO& stream) override;
    std::int32_t Send(CProtocolBase* protocol, CBitStreamO& stream) override;
    const char* GetPortErrorText(std::uint32_t code) const override;

    std::uint32_t Parse(const Bytes& frame);

    std::vector<Bytes> m_frames;
};

// Encodes msg into a buffer of the given size and returns the bytes written
// (Write's count of them).
Bytes Encode(const CMsgBase& msg, std::size_t bufferSize = 256);

}  // namespace ProtocolTest
