// The instrument-control client: switches the instrument's reports of played
// strokes, sets the instrument parameter and per-note parameters, and turns
// every stroke message into a stroke event for its owner.
#pragma once

#include "kestor/usb/timeout_handler.h"
#include "protocol/instctrl/instctrl_base.h"

#include <wx/event.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kestor::Protocol::InstrCtrl {

using namespace Druvo::Protocol::InstrCtrl;

// A played stroke, or the port's closing (every value then says so). A plain
// toolkit event: this layer links the toolkit's base library only.
class CStrokeEvent : public wxEvent {
public:
    CStrokeEvent();
    // From a stroke message: kind 0 or 1 for a first byte of 0 or 1, else 2.
    explicit CStrokeEvent(const CStroke& msg);
    static CStrokeEvent PortClosed();
    wxEvent* Clone() const override { return new CStrokeEvent(*this); }

    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetPortClosed() const { return m_portClosed; }
    std::int32_t GetWord() const { return m_word; }
    std::int32_t GetThird() const { return m_third; }
    std::int32_t GetFourth() const { return m_fourth; }

private:
    std::int32_t m_kind = 0;
    std::int32_t m_portClosed = 0;
    std::int32_t m_word = 0;
    std::int32_t m_third = 0;
    std::int32_t m_fourth = 0;
};

wxDECLARE_EVENT(EVT_STROKE_PLAYED, CStrokeEvent);

class IInstrCtrl {
public:
    // The outcome of a request, or a failure; code 0 is success.
    virtual void OnResult(int code, const std::string& text) = 0;
    virtual void OnStrokePlayed(const CStrokeEvent& event) = 0;
    virtual ~IInstrCtrl() = default;
};

class CInstrCtrl : public CInstrCtrlBase, public Kestor::Port::CTimeoutHandler {
public:
    enum EState : std::int32_t {
        STATE_IDLE = 0,
        STATE_NOT_READY = 1,
        STATE_TIMED_OUT = 2,
        STATE_WAIT_STROKE_ENABLE = 18,
        STATE_WAIT_INSTR_PARAM = 22,
    };
    static constexpr int RESULT_PORT_ERROR = 1;
    static constexpr int RESULT_TIMEOUT = 8;

    CInstrCtrl(Druvo::Port::CPortBase* port, std::uint32_t version, IInstrCtrl* callback);
    CInstrCtrl(Druvo::Port::CPortBase* port, std::uint32_t version, wxEvtHandler* receiver);
    ~CInstrCtrl() override;

    void StrokePlayedEnable(bool flag);
    void SetInstrParam(std::int32_t value);
    // Sent only once the port is open; a note above 127 is refused. false: nothing sent.
    bool SetNoteParam0(std::uint32_t note, std::int32_t value) { return SetNoteParam(0, note, value); }
    bool SetNoteParam1(std::uint32_t note, std::int32_t value) { return SetNoteParam(1, note, value); }
    bool SetNoteParamMap0(const NoteValues& values) { return SetNoteParamMap(0, values); }
    bool SetNoteParamMap1(const NoteValues& values) { return SetNoteParamMap(1, values); }

    std::int32_t GetState() const { return m_state; }

    void OnTimeout() override;
    void OnPortOpened() override;
    void OnPortClosed() override;
    void OnPortError(const Druvo::Port::SPortResult& result) override;

    void OnReqStrokeEnable(const CReqStrokeEnable&) override {}
    void OnQryGetNoteParamMap(const CQryGetNoteParamMap&) override {}
    void OnReqSetNoteParamMap(const CReqSetNoteParamMap&) override {}
    void OnQryGetNoteParam(const CQryGetNoteParam&) override {}
    void OnReqSetNoteParam(const CReqSetNoteParam&) override {}
    void OnQryGetInstrParam(const CQryGetInstrParam&) override {}
    void OnReqSetInstrParam(const CReqSetInstrParam&) override {}
    void OnQryGetInstr(const CQryGetInstr&) override {}
    void OnReqSetInstr(const CReqSetInstr&) override {}
    void OnAckStrokeEnable(const CAckStrokeEnable& msg) override;
    void OnRpyGetNoteParamMap(const CRpyGetNoteParamMap&) override {}
    void OnAckSetNoteParamMap(const CAckSetNoteParamMap&) override {}
    void OnRpyGetNoteParam(const CRpyGetNoteParam&) override {}
    void OnAckSetNoteParam(const CAckSetNoteParam&) override {}
    void OnRpyGetInstrParam(const CRpyGetInstrParam&) override {}
    void OnAckSetInstrParam(const CAckSetInstrParam& msg) override;
    void OnRpyGetInstr(const CRpyGetInstr&) override {}
    void OnAckSetInstr(const CAckSetInstr&) override {}
    void OnStroke(const CStroke& msg) override;

private:
    bool SetNoteParam(std::uint32_t selector, std::uint32_t note, std::int32_t value);
    bool SetNoteParamMap(std::uint32_t selector, const NoteValues& values);
    std::int32_t SendInto(std::vector<std::uint8_t>& buffer, const CMsgBase& msg);

    std::int32_t m_state = STATE_NOT_READY;
    IInstrCtrl* m_callback = nullptr;   // not owned
    wxEvtHandler* m_receiver = nullptr; // not owned
    // One buffer per kind of request: stroke enable, instrument parameter,
    // single note per selector (128 bytes), map per selector (1024 bytes).
    std::vector<std::uint8_t> m_strokeBuffer, m_paramBuffer, m_noteBuffer[2], m_mapBuffer[2];
};

} // namespace Kestor::Protocol::InstrCtrl
