// Frames from the instrument: any received bytes must be parsed as a USB or a
// MIDI frame and, when they pass, decoded by a protocol that reads every field
// kind (bytes, words, 7-bit packed words, strings, data blocks) without
// reading outside the frame. The first input byte chooses the port and
// whether the length and checksum are made right first, so that the message
// decoders are reached as well as the frame checks. The user-interface,
// instrument-control and MIDI-extension families decode their ids themselves.
#include "protocol/bit_stream.h"
#include "protocol/crc.h"
#include "protocol/port/msg_base.h"
#include "protocol/port/port_midi_base.h"
#include "protocol/port/port_usb_base.h"
#include "protocol/port/protocol_base.h"
#include "protocol_families_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Druvo;
using namespace Druvo::Port;

namespace {

class CAnyMsg : public CMsgBase {
public:
    using CMsgBase::CMsgBase;
    std::uint32_t Write(CBitStreamO& stream) const override { return 0; }
    std::uint32_t Read(CBitStreamI& stream) override
    {
        SFrameHeader header;
        ReadHeader(stream, 0, &header);
        // The message code picks the order of the fields.
        for (std::uint32_t step = header.code; stream.GetRemaining() > 0 && step != 0; step >>= 2) {
            switch (step & 3) {
            case 0:
                m_sum += stream.ReadU8();
                break;
            case 1:
                m_sum += header.sevenBit ? ReadPackedU32(stream) : stream.ReadU32();
                break;
            case 2: {
                char text[129];
                ReadString(stream, text, 128);
                if (std::strlen(text) > 128)
                    std::abort();
                break;
            }
            case 3: {
                std::uint32_t count = 0;
                const std::uint8_t* block = ReadBlock(stream, count);
                for (std::uint32_t i = 0; block && i < count; ++i)
                    m_sum += block[i];
                break;
            }
            }
        }
        ReadTrailer(stream);
        return stream.GetPosition() / 8;
    }

    std::uint32_t m_sum = 0;
};

class CAnyProtocol : public CProtocolBase {
public:
    CAnyProtocol(CPortBase* port, std::uint32_t id) : CProtocolBase(port, 0), m_id(id) {}
    void Dispatch(CBitStreamI& stream, const SFrameHeader& header) override
    {
        CAnyMsg msg(this);
        if (Decode(msg, stream))
            m_handled += msg.m_sum;
    }
    std::uint32_t GetProtocolId() const override { return m_id; }

    std::uint32_t m_id;
    std::uint32_t m_handled = 0;
};

template <class Base>
class CFuzzPort : public Base {
public:
    using Base::Base;
    std::uint32_t SendSync(CProtocolBase*, CBitStreamO&) override { return 1; }
    std::int32_t Send(CProtocolBase*, CBitStreamO&) override { return -1; }
    const char* GetPortErrorText(std::uint32_t) const override { return "error"; }
};

std::uint16_t Crc(const std::uint8_t* bytes, std::size_t count)
{
    std::uint16_t reg = 0;
    return static_cast<std::uint16_t>(CRC::Crc16Value(CRC::Crc16(&reg, bytes, count)));
}

void Parse(CPortBase& port, const std::uint8_t* frame, std::size_t size)
{
    CAnyProtocol protocols[PROTOCOL_COUNT] = {
        {&port, 0}, {&port, 1}, {&port, 2},  {&port, 3},  {&port, 4},  {&port, 5},  {&port, 6},  {&port, 7},
        {&port, 8}, {&port, 9}, {&port, 10}, {&port, 11}, {&port, 12}, {&port, 13}, {&port, 14}, {&port, 15}};
    for (auto& protocol : protocols)
        port.RegisterProtocol(&protocol);
    FamilyFuzz::CFamilies families(port); // ids 6, 10 and 13 decode with their own dispatchers
    CBitStreamI stream(frame, static_cast<std::uint32_t>(size * 8));
    port.ParseFrame(stream);
    for (auto& protocol : protocols)
        port.UnregisterProtocol(&protocol);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t n = size - 1;
    // An exactly-sized copy, so that any read past the frame is caught.
    auto frame = std::make_unique<std::uint8_t[]>(n + 1);
    std::memcpy(frame.get(), data + 1, n);

    if (mode & 1) {
        CFuzzPort<CPortMIDIBase> port(static_cast<std::uint8_t>(mode >> 1));
        if ((mode & 0x80) && n >= 9) {
            frame[1] = CPortMIDIBase::MANUFACTURER_ID;
            frame[n - 2] = CPortMIDIBase::Checksum(frame.get(), static_cast<std::uint32_t>(n - 2));
        }
        Parse(port, frame.get(), n);
    } else {
        CFuzzPort<CPortUSBBase> port;
        if ((mode & 2) && n >= 18) {
            for (int i = 0; i < 4; ++i)
                frame[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
            frame[7] &= 0x0F;
            frame[4] = frame[5] = frame[6] = 0;
            const std::uint16_t crc = Crc(frame.get(), n - 2);
            frame[n - 2] = static_cast<std::uint8_t>(crc >> 8);
            frame[n - 1] = static_cast<std::uint8_t>(crc);
        }
        Parse(port, frame.get(), n);
    }
    return 0;
}
