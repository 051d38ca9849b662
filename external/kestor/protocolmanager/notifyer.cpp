/*
 * Passes each notification to the file manager's notifyer first and then to the progress sink, if
 * there is one.
 */
#include "kestor/protocolmanager/notifyer.h"

namespace Kestor::ProtocolManager {

using namespace Kestor::FileManager;

void CNotifyer::ToSink(std::uint32_t kind, const wxString& text)
{
    if (!m_progress)
        return;
    // An error text is also remembered, because a later fatal message shows it below its own text
    // as the cause.
    if (kind == MSG_ERROR) {
        m_text = text;
        m_progress->SetText(text);
    } else if (kind == MSG_FATAL) {
        m_progress->ShowError(wxString::Format("%s\n\nError: %s", text, m_text), "Error");
    }
}

void CNotifyer::OnPartitionMessage(std::int32_t partition, std::uint32_t kindOwn, std::uint32_t kindOthers,
                                   const wxString& text)
{
    Kestor::FileManager::CNotifyer::OnPartitionMessage(partition, kindOwn, kindOthers, text);
    ToSink(kindOwn, text);
}

void CNotifyer::OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    Kestor::FileManager::CNotifyer::OnMessage(partition, kind, text);
    ToSink(kind, text);
}

bool CNotifyer::QueryCancel(std::int32_t partition, std::uint32_t commandKind, const Queue::SProgressInfo& progress)
{
    bool cancel = Kestor::FileManager::CNotifyer::QueryCancel(partition, commandKind, progress);
    // SetPercent stands on the left of the || so that it runs even when a listener has already
    // cancelled; swapped, the sink would miss that progress step.
    if (m_progress)
        cancel = m_progress->SetPercent(SProgressRecord{progress.percent}) || cancel;
    return cancel;
}

} // namespace Kestor::ProtocolManager
