// Base of every protocol family bound to a port: the version this side speaks,
// the port it sends through, and the operations the port calls when frames
// arrive or the connection changes. Each family base adds its dispatcher and
// one handler per message code.
#pragma once

#include "protocol/port/port_types.h"

#include <cstdint>

namespace Druvo {
class CBitStreamI;
class CBitStreamO;
}  // namespace Druvo

namespace Druvo::Port {

class CMsgBase;
class CPortBase;

class CProtocolBase {
public:
    CProtocolBase(CPortBase* port, std::uint32_t version) : m_version(version), m_port(port) {}
    CProtocolBase(const CProtocolBase&) = delete;
    CProtocolBase& operator=(const CProtocolBase&) = delete;
    virtual ~CProtocolBase() = default;

    // A frame sent with Send has been written; id is what Send returned.
    virtual void OnSent(std::int32_t id) {}
    // Decodes one received message and calls its handler. The stream's read
    // limit is the end of the payload; the cursor stands on its first bit.
    virtual void Dispatch(CBitStreamI& stream, const SFrameHeader& header) = 0;
    virtual void OnPortOpened() {}
    virtual void OnPortClosed() {}
    virtual void OnPortError(const SPortResult& result) {}
    virtual std::uint32_t GetProtocolId() const = 0;

    // Sends the bytes 0 .. position / 8 of the stream through the port; the
    // transfer id, or -1 when nothing was started (no port, or a stream that
    // overran its buffer).
    std::int32_t Send(CBitStreamO& stream);
    // The same, waiting for the write: 0 on success, 1 on failure.
    std::uint32_t SendSync(CBitStreamO& stream);
    // The port's text of a result code.
    const char* GetErrorText(const SPortResult& result) const;

    std::uint32_t GetVersion() const { return m_version; }
    void SetVersion(std::uint32_t version) { m_version = version; }
    CPortBase* GetPort() const { return m_port; }

    // Decodes msg from a dispatched frame; false when a field reached past the
    // payload, in which case the dispatcher drops the message.
    static bool Decode(CMsgBase& msg, CBitStreamI& stream);

protected:
    std::uint32_t m_version;  // goes into the header of every frame this protocol sends
    CPortBase* m_port;        // not owned
};

}  // namespace Druvo::Port
