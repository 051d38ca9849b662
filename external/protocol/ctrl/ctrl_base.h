// The control protocol (id 7, version 0): the first family spoken with a newly
// connected instrument. It lists the instrument's protocol families and
// versions, and carries version information, reboot and boot requests and the
// setting of a serial number. The family base decodes every message and calls
// one handler per message.
#pragma once

#include "protocol/port/msg_base.h"
#include "protocol/port/protocol_base.h"

#include <array>
#include <cstdint>

namespace Druvo::Protocol::Ctrl {

using Druvo::Port::CMsgBase;
using Druvo::Port::CProtocolBase;

// Below 16, so the protocol can list itself in the table of CRpyProtocol.
inline constexpr std::uint32_t CTRL_PROTOCOL_ID = 7;
// Handed to the family base and also the one version Dispatch accepts, so changing it makes frames
// of version 0 go unheard.
inline constexpr std::uint32_t CTRL_PROTOCOL_VERSION = 0;

// These numbers travel in the frame header and select the case in Dispatch, so they cannot be
// renumbered without breaking the other end. The reboot and boot requests have no answering code.
enum : std::uint32_t {
    CODE_QRY_VERSION = 0,
    CODE_RPY_VERSION = 1,
    CODE_QRY_PROTOCOL = 2,
    CODE_RPY_PROTOCOL = 3,
    CODE_REQ_REBOOT = 4,
    CODE_REQ_BOOT = 5,
    CODE_QRY_VERSION_SPEC = 6,
    CODE_RPY_VERSION_SPEC = 7,
    CODE_REQ_SET_SERIAL = 8,
    CODE_ACK_SET_SERIAL = 9,
};

// A message without fields.
class CMsgEmpty : public CMsgBase {
public:
    CMsgEmpty(CProtocolBase* protocol, std::uint32_t code) : CMsgBase(protocol), m_code(code) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

private:
    // Set once by the derived class. With no fields to send, the code is all that tells one empty
    // message from another.
    std::uint32_t m_code;
};

// A type of its own, though it adds no data, so that DecodeAndCall can build it from the protocol
// alone and the handler's parameter names the exact message.
class CQryVersion : public CMsgEmpty {
public:
    explicit CQryVersion(CProtocolBase* protocol) : CMsgEmpty(protocol, CODE_QRY_VERSION) {}
};

class CQryProtocol : public CMsgEmpty {
public:
    explicit CQryProtocol(CProtocolBase* protocol) : CMsgEmpty(protocol, CODE_QRY_PROTOCOL) {}
};

class CRpyVersion : public CMsgBase {
public:
    explicit CRpyVersion(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    // Kept as 32-bit numbers but sent narrower: A, B, D and E as bytes, C, F and G as 16-bit
    // fields, H as a 32-bit field. Higher bits are lost on sending, so 0x1FF in versionA arrives
    // as 0xFF at best.
    std::uint32_t versionA = 0, versionB = 0, versionC = 0, versionD = 0, versionE = 1, versionF = 0,
                  versionG = 0, versionH = 0;
};

class CRpyProtocol : public CMsgBase {
public:
    explicit CRpyProtocol(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    // Ids above 15 are refused.
    void SetProtocol(std::uint32_t id, std::uint32_t version);
    bool IsSupported(std::uint32_t id) const { return id < 16 && supported[id]; }
    // Returns 0 both for an id that is not supported and for a family at version 0, such as this
    // one. Ask IsSupported first to tell them apart.
    std::uint32_t GetVersion(std::uint32_t id) const { return id < 16 ? version[id] : 0; }

    // Both arrays are indexed by protocol id and belong together: Write sends a version only where
    // supported is true. SetProtocol and Read update the two as a pair, and code that writes to
    // them directly must do the same.
    std::array<bool, 16> supported{};
    std::array<std::uint32_t, 16> version{};
};

// One field of a fixed width; kind says how it travels.
class CMsgValue : public CMsgBase {
public:
    // BYTE sends the low eight bits, BYTE_7BIT the low seven, and WORD_PACKED a 32-bit field whose
    // form depends on the frame's seven-bit flag.
    enum EKind { BYTE, BYTE_7BIT, WORD_PACKED };
    CMsgValue(CProtocolBase* protocol, std::uint32_t code, EKind kind, std::uint32_t value)
        : CMsgBase(protocol), value(value), m_code(code), m_kind(kind)
    {
    }
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    // Read overwrites the value given to the constructor. Only WORD_PACKED can carry more than
    // eight bits of it.
    std::uint32_t value;

private:
    std::uint32_t m_code;
    // The kind is not sent, so sender and receiver must build the message with the same one or the
    // field is misread.
    EKind m_kind;
};

class CReqReboot : public CMsgValue {
public:
    explicit CReqReboot(CProtocolBase* protocol) : CMsgValue(protocol, CODE_REQ_REBOOT, BYTE_7BIT, 0) {}
};
class CReqBoot : public CMsgValue {
public:
    explicit CReqBoot(CProtocolBase* protocol) : CMsgValue(protocol, CODE_REQ_BOOT, WORD_PACKED, 0) {}
};
class CQryVersionSpec : public CMsgValue {
public:
    explicit CQryVersionSpec(CProtocolBase* protocol) : CMsgValue(protocol, CODE_QRY_VERSION_SPEC, BYTE, 0) {}
};
// The serial number needs the 32-bit form, while its acknowledgement below comes back as a single
// byte.
class CReqSetSerial : public CMsgValue {
public:
    explicit CReqSetSerial(CProtocolBase* protocol) : CMsgValue(protocol, CODE_REQ_SET_SERIAL, WORD_PACKED, 0)
    {
    }
};
class CAckSetSerial : public CMsgValue {
public:
    explicit CAckSetSerial(CProtocolBase* protocol) : CMsgValue(protocol, CODE_ACK_SET_SERIAL, BYTE, 0) {}
};

class CRpyVersionSpec : public CMsgBase {
public:
    explicit CRpyVersionSpec(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    // A reply whose fields are left alone goes out as 3, 0xFFFF, 0xFFFF. Only the low eight bits
    // of value are sent, and the low sixteen of the other two at most.
    std::uint32_t value = 3;
    std::uint32_t first = 0xFFFF;
    std::uint32_t second = 0xFFFF;
};

// One class serves both ends of the link: it has handlers for requests as well as for replies, and
// since they are pure virtual a derived class must define even those its side does not expect.
class CCtrlBase : public CProtocolBase {
public:
    explicit CCtrlBase(Druvo::Port::CPortBase* port) : CProtocolBase(port, CTRL_PROTOCOL_VERSION) {}

    void Dispatch(CBitStreamI& stream, const Druvo::Port::SFrameHeader& header) override;
    std::uint32_t GetProtocolId() const override { return CTRL_PROTOCOL_ID; }

    // Called from Dispatch with a message that is destroyed right after the handler returns, so
    // neither the reference nor its address may be stored.
    virtual void OnReqSetSerial(const CReqSetSerial& msg) = 0;
    virtual void OnQryVersionSpec(const CQryVersionSpec& msg) = 0;
    virtual void OnReqBoot(const CReqBoot& msg) = 0;
    virtual void OnReqReboot(const CReqReboot& msg) = 0;
    virtual void OnQryProtocol(const CQryProtocol& msg) = 0;
    virtual void OnQryVersion(const CQryVersion& msg) = 0;
    virtual void OnAckSetSerial(const CAckSetSerial& msg) = 0;
    virtual void OnRpyVersionSpec(const CRpyVersionSpec& msg) = 0;
    virtual void OnRpyProtocol(const CRpyProtocol& msg) = 0;
    virtual void OnRpyVersion(const CRpyVersion& msg) = 0;
};

} // namespace Druvo::Protocol::Ctrl
