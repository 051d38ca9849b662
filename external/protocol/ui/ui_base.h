// The user-interface protocol (id 6, version 1): the computer claims the
// instrument's display (begin), asks how its lines are laid out (info),
// writes texts and progress values on the lines and hands the display back
// (end). Every field travels plain, never 7-bit packed.
#pragma once

#include "protocol/ctrl/ctrl_base.h"
#include "protocol/port/msg_result.h"

#include <array>
#include <cstdint>

namespace Druvo::Protocol::UI {

using Druvo::Port::CMsgBase;
using Druvo::Port::CProtocolBase;

inline constexpr std::uint32_t UI_PROTOCOL_ID = 6;
inline constexpr std::uint32_t UI_PROTOCOL_VERSION = 1;
// Display lines an info reply describes at most.
inline constexpr std::uint32_t UI_MAX_LINES = 8;
// Characters a text request carries at most, and what its decoder keeps.
inline constexpr std::uint32_t UI_TEXT_SEND_MAX = 33;
inline constexpr std::uint32_t UI_TEXT_KEEP_MAX = 32;

enum : std::uint32_t {
    CODE_REQ_BEGIN = 0,
    CODE_ACK_BEGIN = 1,
    CODE_REQ_END = 2,
    CODE_ACK_END = 3,
    CODE_QRY_INFO = 4,
    CODE_RPY_INFO = 5,
    CODE_REQ_TEXT = 6,
    CODE_REQ_PROGRESS = 7,
};

class CReqBegin : public Druvo::Protocol::Ctrl::CMsgEmpty {
public:
    explicit CReqBegin(CProtocolBase* protocol) : CMsgEmpty(protocol, CODE_REQ_BEGIN) {}
};
class CReqEnd : public Druvo::Protocol::Ctrl::CMsgEmpty {
public:
    explicit CReqEnd(CProtocolBase* protocol) : CMsgEmpty(protocol, CODE_REQ_END) {}
};
class CQryInfo : public Druvo::Protocol::Ctrl::CMsgEmpty {
public:
    explicit CQryInfo(CProtocolBase* protocol) : CMsgEmpty(protocol, CODE_QRY_INFO) {}
};
// Result 0 means success.
class CAckBegin : public Druvo::Port::CMsgResult {
public:
    explicit CAckBegin(CProtocolBase* protocol) : CMsgResult(protocol, CODE_ACK_BEGIN, 32, 1) {}
};
class CAckEnd : public Druvo::Port::CMsgResult {
public:
    explicit CAckEnd(CProtocolBase* protocol) : CMsgResult(protocol, CODE_ACK_END, 32, 1) {}
};

// One display line: its width in characters, its display kind (above 1: it
// shows progress as a graphic) and a byte carried without use.
struct SInfoEntry {
    std::uint32_t width = 0;
    std::uint32_t kind = 0;
    std::uint32_t extra = 0;
};

class CRpyInfo : public CMsgBase {
public:
    explicit CRpyInfo(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    std::uint32_t result = 1;
    std::uint32_t count = 0; // the decoder keeps at most UI_MAX_LINES
    std::array<SInfoEntry, UI_MAX_LINES> entries{};
};

class CReqText : public CMsgBase {
public:
    explicit CReqText(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Keeps the first UI_TEXT_SEND_MAX characters.
    void SetText(const char* text);

    std::uint32_t line = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    char text[UI_TEXT_SEND_MAX + 1] = {};
};

class CReqProgress : public CMsgBase {
public:
    explicit CReqProgress(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;

    std::uint32_t line = 0;
    std::uint32_t graphic = 0;
    std::uint32_t third = 0;
    std::uint32_t value = 0;
};

class CUIBase : public CProtocolBase {
public:
    explicit CUIBase(Druvo::Port::CPortBase* port) : CProtocolBase(port, UI_PROTOCOL_VERSION) {}

    // Frames of another version and unknown codes are dropped.
    void Dispatch(CBitStreamI& stream, const Druvo::Port::SFrameHeader& header) override;
    std::uint32_t GetProtocolId() const override { return UI_PROTOCOL_ID; }

    virtual void OnReqProgress(const CReqProgress& msg) = 0;
    virtual void OnReqText(const CReqText& msg) = 0;
    virtual void OnQryInfo(const CQryInfo& msg) = 0;
    virtual void OnReqEnd(const CReqEnd& msg) = 0;
    virtual void OnReqBegin(const CReqBegin& msg) = 0;
    virtual void OnRpyInfo(const CRpyInfo& msg) = 0;
    virtual void OnAckEnd(const CAckEnd& msg) = 0;
    virtual void OnAckBegin(const CAckBegin& msg) = 0;
};

} // namespace Druvo::Protocol::UI
