// The fan-out listener of the file manager: 32 listener lists, one per
// partition; every notification goes to the listeners of the partition it
// concerns (messages for every partition to each listener once).
#pragma once

#include "kestor/filemanager/command.h"

#include <array>
#include <vector>

namespace Kestor::FileManager {

class CNotifyer : public ICallback {
public:
    static constexpr std::uint32_t PARTITION_COUNT = 32;

    void OnPartitionMessage(std::int32_t partition, std::uint32_t kindOwn, std::uint32_t kindOthers,
                            const wxString& text) override;
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    // Every listener of the partition is asked; true when one of them answered true.
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                     const Queue::SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                           const CFileMap& files, const wxString& text, bool fromCache) override;
    void OnFile(std::int32_t partition, CFile& file) override;
    // 5 (input argument error) for a partition of 32 or more or no listener.
    virtual std::uint32_t Register(std::int32_t partition, ICallback* listener);
    // Takes the listener out of the partition's list (5 when it is not there).
    std::uint32_t Unregister(std::int32_t partition, ICallback* listener);

    std::uint32_t GetListenerCount(std::int32_t partition) const;

protected:
    // The listeners of a partition; an empty list past the partitions.
    const std::vector<ICallback*>& ListenersOf(std::int32_t partition) const;

private:
    // Every listener once, with the index of the list it was met in first.
    template <class F> void ForEachOnce(std::int32_t partition, F call) const;

    std::array<std::vector<ICallback*>, PARTITION_COUNT> m_lists;
};

} // namespace Kestor::FileManager
