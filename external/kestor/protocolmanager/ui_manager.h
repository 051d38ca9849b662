// The instrument's display while the program works on it: begin and end of
// a remote operation, a short text and a progress value, over the
// user-interface client. The request queue drives it through ICommand; the
// protocol manager hears the acknowledges through ICallback.
#pragma once

#include "kestor/usb/ui_protocol.h"

#include <cstdint>
#include <memory>

namespace Druvo::Port {
class CPortBase;
}

namespace Kestor::UIManager {

using Kestor::Protocol::UI::SInfoEntry;

class ICommand {
public:
    // 0 done, 2 the client could not send.
    virtual int Info() = 0;
    virtual int Begin() = 0;
    virtual int End() = 0;
    virtual int Text(const wxString& text) = 0;
    virtual int Progress(std::int32_t value) = 0;
    virtual int Shutdown() = 0;
    virtual ~ICommand() = default;
};

class ICallback {
public:
    virtual void OnInfo(int result, std::uint32_t count, const SInfoEntry* table) = 0;
    virtual void OnBegun(int result, std::int32_t value) = 0;
    virtual void OnEnded(int result) = 0;
    virtual ~ICallback() = default;
};

class CUIManager : public Kestor::Protocol::UI::IUIFinish, public ICommand {
public:
    explicit CUIManager(Druvo::Port::CPortBase* port);
    ~CUIManager() override;

    void SetCallback(ICallback* callback) { m_callback = callback; }

    int Info() override;
    int Begin() override;
    int End() override;
    // Sent only when it fits the display's limit ("Synchronizing..." is cut
    // to fit a one-row display of fewer than 16 characters).
    int Text(const wxString& text) override;
    // Sent only when it differs from the last value.
    int Progress(std::int32_t value) override;
    // Ends an open begin; its acknowledge is not relayed.
    int Shutdown() override;

    // The next operation sends its first progress value again.
    void ResetProgress() { m_lastProgress = -1; }
    std::int32_t GetBeginDepth() const { return m_depth; }
    std::int32_t GetTextLimit() const { return m_limit; }
    std::int32_t GetDisplayKind() const { return m_kind; }
    Kestor::Protocol::UI::CUIProtocol& GetClient() { return *m_client; }

    void OnBegin(bool failed) override;
    void OnEnd(bool failed) override;
    void OnInfo(bool failed, std::uint32_t count, const SInfoEntry* entries) override;

private:
    ICallback* m_callback = nullptr;
    std::unique_ptr<Kestor::Protocol::UI::CUIProtocol> m_client;
    std::int32_t m_lastProgress = -1;
    std::int32_t m_depth = 0;
    bool m_shutdownSent = false;
    std::int32_t m_limit = 0;
    std::int32_t m_kind = 0;
};

} // namespace Kestor::UIManager
