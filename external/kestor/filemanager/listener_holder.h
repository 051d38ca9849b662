// The file manager's one listener: every notification leaves the file
// manager through this holder, which forwards it to the listener attached
// (normally the protocol manager's fan-out notifier) and does nothing while
// none is. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"

namespace Kestor::FileManager {

class CPartition;

class CListenerHolder {
public:
    // 5 when another listener is attached (nothing changes); otherwise the
    // partition becomes active and the listener is kept: 0. The same
    // listener may attach again, for any partition.
    std::uint32_t Attach(CPartition& partition, ICallback* listener);
    // Sets the listener without a partition (the protocol manager's own).
    void SetListener(ICallback* listener) { m_listener = listener; }
    ICallback* GetListener() const { return m_listener; }

    void NotifyPartitionMessage(std::int32_t partition, std::uint32_t kindOwn, std::uint32_t kindOthers,
                                const wxString& text);
    // Always for every partition (-2).
    void NotifyMessage(std::uint32_t kind, const wxString& text);
    void NotifyProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text);
    // True only when a listener is attached and it answers true.
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind, const Queue::SProgressInfo& progress);
    void NotifyPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                               const CFileMap& files, const wxString& text, bool fromCache);
    void NotifyFile(std::int32_t partition, CFile& file);
    void NotifyCommandCompleted(std::uint32_t kind, std::uint32_t outcome, const SFileLocation& location,
                                const wxString& text, const wxString& localPath);
    // For a whole partition: bank and slot -1.
    void NotifyCommandCompleted(std::uint32_t kind, std::uint32_t outcome, std::int32_t partition,
                                const wxString& text, const wxString& localPath);

private:
    ICallback* m_listener = nullptr;
};

} // namespace Kestor::FileManager
