// Base of every port: the framing layer between the protocol families and a
// byte transport. It keeps one protocol per id, parses received frames and
// hands them to their protocol, and turns result codes into texts. The frame
// format belongs to a derived port (USB or MIDI), the transport to the
// concrete one.
#pragma once

#include "protocol/port/port_types.h"

#include <cstdint>

namespace Druvo {
class CBitStreamI;
class CBitStreamO;
}  // namespace Druvo

namespace Druvo::Port {

class CProtocolBase;

class CPortBase {
public:
    CPortBase();
    CPortBase(const CPortBase&) = delete;
    CPortBase& operator=(const CPortBase&) = delete;
    virtual ~CPortBase() = default;

    // Puts the protocol in the place of its id (replacing what was there) and
    // returns the id; a null protocol or an id above 15 is refused and gives
    // 0xFFFFFFFF.
    virtual std::uint32_t RegisterProtocol(CProtocolBase* protocol);
    // Puts the placeholder back in the place of the protocol's id.
    virtual void UnregisterProtocol(CProtocolBase* protocol);
    // Checks one received frame (a reader over exactly its bytes), records its
    // header and dispatches it; a port result code.
    virtual std::uint32_t ParseFrame(CBitStreamI& stream) = 0;
    // Writes the stream's bytes 0 .. position / 8 and waits: 0, or 1 on failure.
    virtual std::uint32_t SendSync(CProtocolBase* protocol, CBitStreamO& stream) = 0;
    // Starts writing the same bytes: the transfer id, or -1. The protocol
    // learns the completion through OnSent(id).
    virtual std::int32_t Send(CProtocolBase* protocol, CBitStreamO& stream) = 0;

    virtual std::uint32_t GetHeaderSize() const = 0;   // bytes before the payload
    virtual std::uint32_t GetTrailerSize() const = 0;  // bytes after the payload
    virtual bool IsSevenBit() const = 0;
    virtual std::uint32_t GetMaxFrameSize() const = 0;  // 0 when not known
    // The text of a result code that the port kind defines (outside 1..7).
    virtual const char* GetPortErrorText(std::uint32_t code) const = 0;

    // Copies the header of the frame being dispatched into *out; moves nothing.
    virtual void ReadHeader(CProtocolBase* protocol, CBitStreamI& stream, std::uint32_t code,
                            SFrameHeader* out);
    virtual void WriteHeader(CProtocolBase* protocol, CBitStreamO& stream, std::uint32_t code,
                             bool* sevenBit) = 0;
    virtual void ReadTrailer(CProtocolBase* protocol, CBitStreamI& stream) = 0;
    virtual void FinishFrame(CProtocolBase* protocol, CBitStreamO& stream) = 0;

    // Codes 1..7 have fixed texts; any other code goes to GetPortErrorText.
    const char* GetErrorText(const SPortResult& result) const;
    std::uint32_t GetProtocolVersion(std::uint32_t id) const;  // 0 for an empty place
    bool IsRegistered(const CProtocolBase* protocol) const;
    bool IsProtocolRegistered(std::uint32_t id) const;
    const SFrameHeader& GetLastHeader() const { return m_lastHeader; }

    // Tell every place, id 0 first.
    void NotifyOpened();
    void NotifyClosed();
    void NotifyError(const SPortResult& result);

protected:
    // Narrows the reader to the payload of the frame just parsed, calls the
    // protocol at lastHeader's id, and restores the reader's limit.
    void DispatchFrame(CBitStreamI& stream, std::uint32_t payloadEndBits);

    CProtocolBase* m_protocols[PROTOCOL_COUNT];  // not owned; empty places hold the placeholder
    SFrameHeader m_lastHeader;
};

}  // namespace Druvo::Port
