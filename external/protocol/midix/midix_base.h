// The MIDI extension protocol (id 13, version 0): the instrument reports the
// notes played on its keyboard up to the computer once the computer has
// switched the reports on. Every field travels plain, whatever the port.
#pragma once

#include "protocol/port/msg_result.h"

#include <cstdint>

namespace Druvo::Protocol::MIDIX {

using Druvo::Port::CMsgBase;
using Druvo::Port::CProtocolBase;

inline constexpr std::uint32_t MIDIX_PROTOCOL_ID = 13;
inline constexpr std::uint32_t MIDIX_PROTOCOL_VERSION = 0;

enum : std::uint32_t {
    CODE_REQ_UPSTREAM_ENABLE = 0,
    CODE_ACK_UPSTREAM_ENABLE = 1,
    CODE_NOTE_ON = 2,
    CODE_REQ_NOTE_ON = 3,
    CODE_ACK_NOTE_ON = 4,
    CODE_NOTE_OFF = 5,
    CODE_REQ_NOTE_OFF = 6,
    CODE_ACK_NOTE_OFF = 7,
};

class CReqUpstreamEnable : public CMsgBase {
public:
    explicit CReqUpstreamEnable(CProtocolBase* protocol, bool enable = false)
        : CMsgBase(protocol), enable(enable)
    {
    }
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    bool enable; // read: any non-zero byte is on
};

// Result 0 means success.
class CAckUpstreamEnable : public Druvo::Port::CMsgResult {
public:
    explicit CAckUpstreamEnable(CProtocolBase* protocol)
        : CMsgResult(protocol, CODE_ACK_UPSTREAM_ENABLE, 32, 1)
    {
    }
};
class CAckNoteOn : public Druvo::Port::CMsgResult {
public:
    explicit CAckNoteOn(CProtocolBase* protocol) : CMsgResult(protocol, CODE_ACK_NOTE_ON, 32, 1) {}
};
class CAckNoteOff : public Druvo::Port::CMsgResult {
public:
    explicit CAckNoteOff(CProtocolBase* protocol) : CMsgResult(protocol, CODE_ACK_NOTE_OFF, 32, 1) {}
};

// A note: a first word carried without meaning, the key and the velocity.
class CNote : public CMsgBase {
public:
    CNote(CProtocolBase* protocol, std::uint32_t code) : CMsgBase(protocol), m_code(code) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t first = 0;
    std::uint32_t key = 0;
    std::uint32_t velocity = 0;

private:
    std::uint32_t m_code;
};
class CNoteOn : public CNote {
public:
    explicit CNoteOn(CProtocolBase* protocol) : CNote(protocol, CODE_NOTE_ON) {}
};
class CReqNoteOn : public CNote {
public:
    explicit CReqNoteOn(CProtocolBase* protocol) : CNote(protocol, CODE_REQ_NOTE_ON) {}
};
class CNoteOff : public CNote {
public:
    explicit CNoteOff(CProtocolBase* protocol) : CNote(protocol, CODE_NOTE_OFF) {}
};
class CReqNoteOff : public CNote {
public:
    explicit CReqNoteOff(CProtocolBase* protocol) : CNote(protocol, CODE_REQ_NOTE_OFF) {}
};

class CMIDIXBase : public CProtocolBase {
public:
    explicit CMIDIXBase(Druvo::Port::CPortBase* port) : CProtocolBase(port, MIDIX_PROTOCOL_VERSION) {}

    // Frames of another version and codes above 7 are dropped.
    void Dispatch(CBitStreamI& stream, const Druvo::Port::SFrameHeader& header) override;
    std::uint32_t GetProtocolId() const override { return MIDIX_PROTOCOL_ID; }

    virtual void OnReqNoteOff(const CReqNoteOff& msg) = 0;
    virtual void OnReqNoteOn(const CReqNoteOn& msg) = 0;
    virtual void OnReqUpstreamEnable(const CReqUpstreamEnable& msg) = 0;
    virtual void OnAckNoteOff(const CAckNoteOff& msg) = 0;
    virtual void OnAckNoteOn(const CAckNoteOn& msg) = 0;
    virtual void OnAckUpstreamEnable(const CAckUpstreamEnable& msg) = 0;
    virtual void OnNoteOn(const CNoteOn& msg) = 0;
    virtual void OnNoteOff(const CNoteOff& msg) = 0;
};

} // namespace Druvo::Protocol::MIDIX
