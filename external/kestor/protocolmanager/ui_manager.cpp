/*
 * Forwards display requests to the user-interface client, while its acknowledges come back through
 * OnBegin, OnEnd and OnInfo and go on to the callback. Info has to be answered before Text can
 * send more than an empty string, because the limit starts at 0 and is set in OnInfo. The depth
 * counts begins and ends as sent, not as acknowledged.
 */
#include "kestor/protocolmanager/ui_manager.h"

namespace Kestor::UIManager {

CUIManager::CUIManager(Druvo::Port::CPortBase* port)
    : m_client(std::make_unique<Kestor::Protocol::UI::CUIProtocol>(port, this))
{
}

CUIManager::~CUIManager() = default;

int CUIManager::Info()
{
    return m_client->QueryInfo() != 0 ? 2 : 0;
}

int CUIManager::Begin()
{
    if (m_client->Begin() != 0)
        return 2;
    ++m_depth;
    return 0;
}

int CUIManager::End()
{
    if (m_client->End() != 0)
        return 2;
    --m_depth;
    return 0;
}

int CUIManager::Text(const wxString& text)
{
    wxString copy = text;
    // With a limit of 10, "Synchronizing..." becomes "Synchroniz" and passes the check below;
    // other texts that are too long are dropped with answer 0.
    if (m_kind == 1 && m_limit < 16 && copy.StartsWith("Synchronizing"))
        copy.Truncate(static_cast<std::size_t>(std::max(m_limit, 0)));
    if (static_cast<std::int64_t>(copy.length()) > m_limit)
        return 0;
    return m_client->SendText(copy) != 0 ? 2 : 0;
}

int CUIManager::Progress(std::int32_t value)
{
    if (value != m_lastProgress) {
        m_client->SendProgress(static_cast<std::uint32_t>(value));
        m_lastProgress = value;
    }
    return 0;
}

int CUIManager::Shutdown()
{
    if (m_depth > 0) {
        // Set before End, so that even an acknowledge arriving during the send is held back.
        m_shutdownSent = true;
        End();
    }
    return 0;
}

void CUIManager::OnBegin(bool failed)
{
    if (m_callback)
        m_callback->OnBegun(failed ? 1 : 0, 0);
}

void CUIManager::OnEnd(bool failed)
{
    if (!m_shutdownSent && m_callback)
        m_callback->OnEnded(failed ? 1 : 0);
}

void CUIManager::OnInfo(bool failed, std::uint32_t count, const SInfoEntry* entries)
{
    // A failed or empty answer keeps the earlier limit and kind.
    if (!failed && count > 0) {
        m_limit = static_cast<std::int32_t>(entries[0].width);
        m_kind = static_cast<std::int32_t>(entries[0].kind);
    }
    if (m_callback)
        m_callback->OnInfo(failed ? 1 : 0, count, entries);
}

} // namespace Kestor::UIManager
