/*
 * Provides the messages, protocol and ports that the protocol tests share. Writing runs from
 * Encode through a message's Write into a buffer; reading runs from Parse through the frame port
 * to Dispatch, which decodes by code and records the result. Read must take the fields in the
 * order in which Write put them, or the values shift. The test ports keep sent frames in m_frames
 * instead of passing them to a device.
 */
#include "test_family.h"

#include <memory>

namespace ProtocolTest {
namespace {

// Sends stream bytes 0 .. position / 8 into frames; the transfer id is the index.
std::int32_t Keep(std::vector<Bytes>& frames, const CBitStreamO& stream)
{
    // The position counts bits, and just the written part is kept, not the whole buffer.
    const std::uint8_t* bytes = stream.GetBuffer();
    frames.emplace_back(bytes, bytes + stream.GetPosition() / 8);
    return static_cast<std::int32_t>(frames.size() - 1);
}

// The copy is freed once parsing ends, so nothing recorded may point into it. An empty frame gets
// one spare byte, but the stream is still told a length of 0.
std::uint32_t ParseExact(CPortBase& port, const Bytes& frame)
{
    // A heap copy of exactly the frame's size: a read past it is an error
    // the address sanitizer reports.
    auto copy = std::make_unique<std::uint8_t[]>(frame.size() + (frame.empty() ? 1 : 0));
    std::copy(frame.begin(), frame.end(), copy.get());
    CBitStreamI stream(copy.get(), static_cast<std::uint32_t>(frame.size() * 8));
    return port.ParseFrame(stream);
}

} // namespace

std::uint32_t CQryTest::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, m_code);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CQryTest::Read(CBitStreamI& stream)
{
    ReadHeader(stream, m_code, &m_header);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqValue::Write(CBitStreamO& stream) const
{
    // WriteHeader sets this from the port; without a port it stays false, and the value is then
    // written as 32 plain bits.
    bool sevenBit = false;
    WriteHeader(stream, CODE, &sevenBit);
    WriteU32Field(stream, sevenBit, m_value);
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqValue::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE, &header);
    m_value = ReadU32Field(stream, header.sevenBit);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqFields::Write(CBitStreamO& stream) const
{
    bool sevenBit = false;
    WriteHeader(stream, CODE, &sevenBit);
    // Written as 8 plain bits in both frame kinds, so a value for a 7-bit frame has to stay below
    // 0x80.
    stream.WriteU8(m_byte);
    WriteU16Field(stream, sevenBit, m_half);
    WriteU32Field(stream, sevenBit, m_word);
    WriteString(stream, m_text, MAX_TEXT);
    WriteBlock(stream, m_block.data(), static_cast<std::uint32_t>(m_block.size()));
    Finish(stream);
    return stream.GetPosition() / 8;
}

std::uint32_t CReqFields::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, CODE, &header);
    m_byte = stream.ReadU8();
    m_half = ReadU16Field(stream, header.sevenBit);
    m_word = ReadU32Field(stream, header.sevenBit);
    m_textLength = ReadString(stream, m_text, MAX_TEXT);
    m_blockData = ReadBlock(stream, m_blockSize);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

// Records a header after its message was decoded. A failed decoding adds to m_dropped instead, and
// a version or code not handled here leaves no record.
void CTestProtocol::Dispatch(CBitStreamI& stream, const SFrameHeader& header)
{
    if (header.version != 2 && header.version != 3)
        return;
    switch (header.code) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Decoded under a code of its own: the header read back must still be
        // the frame's, whatever code the message asks for.
        CQryTest msg(this, 99);
        if (!Decode(msg, stream)) {
            ++m_dropped;
            return;
        }
        // This is the frame's code, such as 2, and not the 99 above.
        m_queries.push_back(msg.m_header.code);
        break;
    }
    case CReqValue::CODE: {
        CReqValue msg(this);
        if (!Decode(msg, stream)) {
            ++m_dropped;
            return;
        }
        m_values.push_back(msg.m_value);
        break;
    }
    case CReqFields::CODE: {
        CReqFields msg(this);
        if (!Decode(msg, stream)) {
            ++m_dropped;
            return;
        }
        // The block's bytes are copied and the pointer cleared before the message is stored,
        // because the frame they came from doesn't outlive the parse.
        msg.m_block.assign(msg.m_blockData, msg.m_blockData + msg.m_blockSize);
        msg.m_blockData = nullptr;
        m_fields.push_back(msg);
        break;
    }
    default:
        return;
    }
    m_headers.push_back(header);
}

std::uint32_t CTestUSBPort::SendSync(CProtocolBase* protocol, CBitStreamO& stream)
{
    // The frame's index is of no use here, since 0 stands for success.
    Keep(m_frames, stream);
    return 0;
}

std::int32_t CTestUSBPort::Send(CProtocolBase* protocol, CBitStreamO& stream)
{
    return Keep(m_frames, stream);
}

std::uint32_t CTestUSBPort::Parse(const Bytes& frame)
{
    return ParseExact(*this, frame);
}

std::uint32_t CTestMIDIPort::SendSync(CProtocolBase* protocol, CBitStreamO& stream)
{
    Keep(m_frames, stream);
    return 0;
}

std::int32_t CTestMIDIPort::Send(CProtocolBase* protocol, CBitStreamO& stream)
{
    return Keep(m_frames, stream);
}

const char* CTestMIDIPort::GetPortErrorText(std::uint32_t code) const
{
    switch (code) {
    case PORT_MIDI_WRONG_MANUFACTURER:
        return "Wrong manufacturer";
    case PORT_MIDI_WRONG_DEVICE:
        return "Wrong device";
    default:
        return "MIDI error";
    }
}

std::uint32_t CTestMIDIPort::Parse(const Bytes& frame)
{
    return ParseExact(*this, frame);
}

Bytes Encode(const CMsgBase& msg, std::size_t bufferSize)
{
    Bytes buffer(bufferSize, 0);
    CBitStreamO stream(buffer);
    const std::uint32_t length = msg.Write(stream);
    // An overrun stream still counts its position on, so length can exceed the buffer. Without the
    // limit, resize would add zero bytes that were never written.
    buffer.resize(std::min<std::size_t>(length, bufferSize));
    return buffer;
}

} // namespace ProtocolTest
