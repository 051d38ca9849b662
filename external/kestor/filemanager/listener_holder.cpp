/*
 * Puts one null test in front of each outgoing notification, so senders need not know whether
 * anybody listens. The calls are direct and nothing is queued: the listener has finished by the
 * time a notify method returns. The holder does not own the listener, which must stay alive until
 * SetListener replaces or clears it.
 */
#include "kestor/filemanager/listener_holder.h"

#include "kestor/filemanager/partition.h"

namespace Kestor::FileManager {

std::uint32_t CListenerHolder::Attach(CPartition& partition, ICallback* listener)
{
    // Tested before the partition is touched, so a refused attach does not activate it. Passing
    // null does not detach a listener: it is refused like any other stranger, and SetListener is
    // the way to clear it.
    if (m_listener && m_listener != listener)
        return ICommand::ARGUMENT_ERROR;
    partition.SetActive(true);
    m_listener = listener;
    return ICommand::SUCCESS;
}

void CListenerHolder::NotifyPartitionMessage(std::int32_t partition, std::uint32_t kindOwn,
                                             std::uint32_t kindOthers, const wxString& text)
{
    if (m_listener)
        m_listener->OnPartitionMessage(partition, kindOwn, kindOthers, text);
}

void CListenerHolder::NotifyMessage(std::uint32_t kind, const wxString& text)
{
    if (m_listener)
        m_listener->OnMessage(-2, kind, text);
}

void CListenerHolder::NotifyProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text)
{
    if (m_listener)
        m_listener->OnProgress(partition, commandKind, text);
}

bool CListenerHolder::QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                                  const Queue::SProgressInfo& progress)
{
    return m_listener && m_listener->QueryCancel(partition, commandKind, progress);
}

void CListenerHolder::NotifyPartitionUpdate(std::int32_t partition, std::uint32_t outcome,
                                            const SPartitionInfo& info, const CFileMap& files,
                                            const wxString& text, bool fromCache)
{
    if (m_listener)
        m_listener->OnPartitionUpdate(partition, outcome, info, files, text, fromCache);
}

void CListenerHolder::NotifyFile(std::int32_t partition, CFile& file)
{
    if (m_listener)
        m_listener->OnFile(partition, file);
}

void CListenerHolder::NotifyCommandCompleted(std::uint32_t kind, std::uint32_t outcome,
                                             const SFileLocation& location, const wxString& text,
                                             const wxString& localPath)
{
    if (!m_listener)
        return;
    // The result lives only for the duration of the call, so a listener that needs it later has to
    // keep a copy.
    SCommandResult result;
    result.kind = kind;
    result.outcome = outcome;
    result.location = location;
    result.text = text;
    result.localPath = localPath;
    m_listener->OnCommandCompleted(result);
}

void CListenerHolder::NotifyCommandCompleted(std::uint32_t kind, std::uint32_t outcome,
                                             std::int32_t partition, const wxString& text,
                                             const wxString& localPath)
{
    // Goes through the other overload, so listeners receive one form of result for files and whole
    // partitions.
    NotifyCommandCompleted(kind, outcome, SFileLocation(partition), text, localPath);
}

} // namespace Kestor::FileManager
