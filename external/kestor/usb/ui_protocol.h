// The user-interface client: claims the instrument's display while the
// program works on the instrument, learns its line layout, writes texts and
// progress values on its lines and hands it back. One request with an answer
// is outstanding at a time; each arms the 60 s time-out.
#pragma once

#include "kestor/usb/timeout_handler.h"
#include "protocol/ui/ui_base.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Kestor::Protocol::UI {

using namespace Druvo::Protocol::UI;

// The owner of the client: told of every answer.
class IUIFinish {
public:
    // The instrument acknowledged a begin request (failed: its result was not 0).
    virtual void OnBegin(bool failed) = 0;
    virtual void OnEnd(bool failed) = 0;
    // The instrument answered an info query; on failure count is 0.
    virtual void OnInfo(bool failed, std::uint32_t count, const SInfoEntry* entries) = 0;
    virtual ~IUIFinish() = default;
};

class CUIProtocol : public CUIBase, public Kestor::Port::CTimeoutHandler {
public:
    static constexpr std::uint32_t SEND_BUFFER_SIZE = 4096;
    enum EState : std::uint32_t {
        STATE_IDLE = 1,
        STATE_WAIT_INFO = 2,
        STATE_WAIT_BEGIN = 3,
        STATE_WAIT_END = 4,
        STATE_FAILED = 5,
    };
    // Results of the request senders.
    enum : int { UI_SENT = 0, UI_BUSY = 2, UI_NO_INFO = 3, UI_BAD_LINE = 4 };

    CUIProtocol(Druvo::Port::CPortBase* port, IUIFinish* callback);
    ~CUIProtocol() override;

    int Begin();
    int End();
    int QueryInfo();
    // On line 0 (needs a successful info reply first) or on a given line (below 8).
    int SendProgress(std::uint32_t value);
    int SendProgress(std::uint32_t value, std::uint32_t line);
    int SendText(const wxString& text);
    int SendText(const wxString& text, std::uint32_t line);

    std::uint32_t GetState() const { return m_state; }
    std::uint32_t GetEntryCount() const { return m_entryCount; }
    const SInfoEntry& GetEntry(std::uint32_t line) const { return m_entries.at(line); }

    void OnTimeout() override;
    void OnPortError(const Druvo::Port::SPortResult& result) override;

    void OnReqProgress(const CReqProgress&) override {}
    void OnReqText(const CReqText&) override {}
    void OnQryInfo(const CQryInfo&) override {}
    void OnReqEnd(const CReqEnd&) override {}
    void OnReqBegin(const CReqBegin&) override {}
    void OnRpyInfo(const CRpyInfo& msg) override;
    void OnAckEnd(const CAckEnd& msg) override;
    void OnAckBegin(const CAckBegin& msg) override;

private:
    int SendWaiting(const CMsgBase& msg, EState state);
    std::int32_t SendNow(const CMsgBase& msg);
    int SendProgressOn(std::uint32_t value, std::uint32_t line);
    int SendTextOn(const wxString& text, std::uint32_t line);

    std::vector<std::uint8_t> m_sendBuffer;
    IUIFinish* m_callback; // not owned
    std::uint32_t m_state = STATE_IDLE;
    std::uint32_t m_entryCount = 0;
    std::array<SInfoEntry, UI_MAX_LINES> m_entries{};
};

} // namespace Kestor::Protocol::UI
