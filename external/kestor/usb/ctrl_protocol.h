// The control-protocol client: asks a newly connected instrument for its list
// of protocol families and versions and keeps the answer for negotiation.
#pragma once

#include "kestor/usb/timeout_handler.h"
#include "protocol/ctrl/ctrl_base.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestor::Port {
class CPortUSB;
}

namespace Kestor::Protocol::Ctrl {

using namespace Druvo::Protocol::Ctrl;

class ICtrlProtocol {
public:
    virtual ~ICtrlProtocol() = default;
    // 0: a protocol list arrived; 1: none arrived in time.
    virtual void OnProtocols(int result) = 0;
};

class CCtrlProtocol : public CCtrlBase, public Kestor::Port::CTimeoutHandler {
public:
    static constexpr std::uint32_t SEND_BUFFER_SIZE = 16384;
    enum { STATE_IDLE = 0, STATE_WAITING = 1 };

    CCtrlProtocol(Kestor::Port::CPortUSB* port, ICtrlProtocol* callback);
    ~CCtrlProtocol() override;

    // 0 when the query went out (or was handed to the port), 2 while one is outstanding.
    int QueryProtocols();
    std::uint32_t GetProtocolVersion(std::uint32_t id) const;
    bool IsProtocolSupported(std::uint32_t id) const;
    int Reset();
    int GetState() const { return m_state; }
    bool HasReply() const { return m_hasReply; }
    Kestor::Port::CPortUSB* GetPortOwner() const { return m_portOwner; }

    void OnTimeout() override;
    void OnPortOpened() override;
    void OnPortClosed() override;

    void OnReqSetSerial(const CReqSetSerial&) override {}
    void OnQryVersionSpec(const CQryVersionSpec&) override {}
    void OnReqBoot(const CReqBoot&) override {}
    void OnReqReboot(const CReqReboot&) override {}
    void OnQryProtocol(const CQryProtocol&) override {}
    void OnQryVersion(const CQryVersion&) override {}
    void OnAckSetSerial(const CAckSetSerial&) override {}
    void OnRpyVersionSpec(const CRpyVersionSpec&) override {}
    void OnRpyProtocol(const CRpyProtocol& msg) override;
    void OnRpyVersion(const CRpyVersion&) override {}

private:
    std::unique_ptr<CRpyProtocol> m_reply;
    int m_state = STATE_IDLE;
    Kestor::Port::CPortUSB* m_portOwner;
    ICtrlProtocol* m_callback;
    std::vector<std::uint8_t> m_sendBuffer;
    bool m_hasReply = false;
};

} // namespace Kestor::Protocol::Ctrl
