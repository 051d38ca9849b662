// The user-interface, instrument-control and MIDI-extension families for the
// protocol frame fuzz target: registered in the places of their ids, they
// decode what passes the frame checks with their own dispatchers; every
// handled message is checked for sane fields and encoded again.
#pragma once

#include "protocol/bit_stream.h"
#include "protocol/instctrl/instctrl_base.h"
#include "protocol/midix/midix_base.h"
#include "protocol/port/port_base.h"
#include "protocol/ui/ui_base.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace FamilyFuzz {

using namespace Druvo::Protocol;

// Encodes a decoded message again; it must fit a frame of the family's largest size.
inline void Reencode(const Druvo::Port::CMsgBase& msg)
{
    // The buffer is static, so each call overwrites the bytes of the one before and nothing in it
    // outlives a call. It also means that two threads must not encode at once.
    static std::uint8_t buffer[2048];
    // The stream takes its size in bits, not bytes: 2048 bytes are passed as 16384.
    Druvo::CBitStreamO stream(buffer, sizeof buffer * 8);
    msg.Write(stream);
    // The flag is tested once, after the whole message is written, and the abort turns an
    // oversized message into a crash that the fuzzer reports.
    if (stream.IsOverrun())
        std::abort();
}

// Aborts instead of using assert, which would disappear in a build with NDEBUG and leave the
// target checking nothing.
inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

class CUI : public UI::CUIBase {
public:
    using CUIBase::CUIBase;
    void OnReqProgress(const UI::CReqProgress& m) override { Reencode(m); }
    void OnReqText(const UI::CReqText& m) override
    {
        // The length is tested before the text is written again, so an overlong text stops here
        // and not inside the encoder. The limit is inclusive: exactly UI_TEXT_KEEP_MAX characters
        // pass.
        Check(std::strlen(m.text) <= UI::UI_TEXT_KEEP_MAX);
        Reencode(m);
    }
    void OnQryInfo(const UI::CQryInfo& m) override { Reencode(m); }
    void OnReqEnd(const UI::CReqEnd& m) override { Reencode(m); }
    void OnReqBegin(const UI::CReqBegin& m) override { Reencode(m); }
    void OnRpyInfo(const UI::CRpyInfo& m) override
    {
        // A count equal to UI_MAX_LINES is still valid; a larger one aborts before Write sees the
        // message.
        Check(m.count <= UI::UI_MAX_LINES);
        Reencode(m);
    }
    void OnAckEnd(const UI::CAckEnd& m) override { Reencode(m); }
    void OnAckBegin(const UI::CAckBegin& m) override { Reencode(m); }
};

class CInstrCtrl : public InstrCtrl::CInstrCtrlBase {
public:
    // The second base argument is fixed at 3, so CFamilies can build this member from the port
    // alone, as it does the other two.
    explicit CInstrCtrl(Druvo::Port::CPortBase* port) : CInstrCtrlBase(port, 3) {}
    // Shared by the two messages that carry an instrument name, the set request and the get reply.
    // A name of exactly INSTRCTRL_NAME_MAX characters passes.
    void Name(const InstrCtrl::SName& n) { Check(std::strlen(n.text) <= InstrCtrl::INSTRCTRL_NAME_MAX); }
    void OnReqStrokeEnable(const InstrCtrl::CReqStrokeEnable& m) override { Reencode(m); }
    void OnQryGetNoteParamMap(const InstrCtrl::CQryGetNoteParamMap& m) override { Reencode(m); }
    void OnReqSetNoteParamMap(const InstrCtrl::CReqSetNoteParamMap& m) override { Reencode(m); }
    void OnQryGetNoteParam(const InstrCtrl::CQryGetNoteParam& m) override { Reencode(m); }
    void OnReqSetNoteParam(const InstrCtrl::CReqSetNoteParam& m) override { Reencode(m); }
    void OnQryGetInstrParam(const InstrCtrl::CQryGetInstrParam& m) override { Reencode(m); }
    void OnReqSetInstrParam(const InstrCtrl::CReqSetInstrParam& m) override { Reencode(m); }
    void OnQryGetInstr(const InstrCtrl::CQryGetInstr& m) override { Reencode(m); }
    void OnReqSetInstr(const InstrCtrl::CReqSetInstr& m) override
    {
        Name(m.name);
        Reencode(m);
    }
    void OnAckStrokeEnable(const InstrCtrl::CAckStrokeEnable& m) override { Reencode(m); }
    void OnRpyGetNoteParamMap(const InstrCtrl::CRpyGetNoteParamMap& m) override { Reencode(m); }
    void OnAckSetNoteParamMap(const InstrCtrl::CAckSetNoteParamMap& m) override { Reencode(m); }
    void OnRpyGetNoteParam(const InstrCtrl::CRpyGetNoteParam& m) override { Reencode(m); }
    void OnAckSetNoteParam(const InstrCtrl::CAckSetNoteParam& m) override { Reencode(m); }
    void OnRpyGetInstrParam(const InstrCtrl::CRpyGetInstrParam& m) override { Reencode(m); }
    void OnAckSetInstrParam(const InstrCtrl::CAckSetInstrParam& m) override { Reencode(m); }
    void OnRpyGetInstr(const InstrCtrl::CRpyGetInstr& m) override
    {
        Name(m.name);
        Reencode(m);
    }
    void OnAckSetInstr(const InstrCtrl::CAckSetInstr& m) override { Reencode(m); }
    void OnStroke(const InstrCtrl::CStroke& m) override { Reencode(m); }
};

// No handler here tests a field by itself; a message of this family fails only if it overruns the
// buffer in Reencode.
class CMIDIX : public MIDIX::CMIDIXBase {
public:
    using CMIDIXBase::CMIDIXBase;
    void OnReqNoteOff(const MIDIX::CReqNoteOff& m) override { Reencode(m); }
    void OnReqNoteOn(const MIDIX::CReqNoteOn& m) override { Reencode(m); }
    void OnReqUpstreamEnable(const MIDIX::CReqUpstreamEnable& m) override { Reencode(m); }
    void OnAckNoteOff(const MIDIX::CAckNoteOff& m) override { Reencode(m); }
    void OnAckNoteOn(const MIDIX::CAckNoteOn& m) override { Reencode(m); }
    void OnAckUpstreamEnable(const MIDIX::CAckUpstreamEnable& m) override { Reencode(m); }
    void OnNoteOn(const MIDIX::CNoteOn& m) override { Reencode(m); }
    void OnNoteOff(const MIDIX::CNoteOff& m) override { Reencode(m); }
};

// The three families in their places on a port for as long as it lives.
class CFamilies {
public:
    // Registration waits for the constructor body, when all three members are complete, because
    // the port is handed their addresses. Parse builds this object after registering its general
    // protocols for all ids, so these three come last for theirs.
    explicit CFamilies(Druvo::Port::CPortBase& port)
        : m_port(port), m_ui(&port), m_instrCtrl(&port), m_midix(&port)
    {
        port.RegisterProtocol(&m_ui);
        port.RegisterProtocol(&m_instrCtrl);
        port.RegisterProtocol(&m_midix);
    }
    // The body runs before the members are destroyed, so the port is told to drop each pointer
    // while its object still exists. In Parse this happens after the general protocols are
    // unregistered.
    ~CFamilies()
    {
        m_port.UnregisterProtocol(&m_ui);
        m_port.UnregisterProtocol(&m_instrCtrl);
        m_port.UnregisterProtocol(&m_midix);
    }

private:
    // Borrowed, not owned: the port must outlive this object, since the destructor still calls it.
    Druvo::Port::CPortBase& m_port;
    CUI m_ui;
    CInstrCtrl m_instrCtrl;
    CMIDIX m_midix;
};

} // namespace FamilyFuzz
