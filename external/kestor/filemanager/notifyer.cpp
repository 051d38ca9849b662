/*
 * Passes the file manager's notifications on to registered listeners along two paths. Messages go
 * through ForEachOnce, which can walk all the lists and calls a listener a single time however
 * many of them hold it; the other notifications go to the list that ListenersOf gives for their
 * partition. The lists hold bare pointers and own nothing, so a listener has to be unregistered,
 * once for each registration, before it is destroyed.
 */
#include "kestor/filemanager/notifyer.h"

#include <algorithm>

namespace Kestor::FileManager {

const std::vector<ICallback*>& CNotifyer::ListenersOf(std::int32_t partition) const
{
    // Static because a reference is returned: a partition outside 0 to 31, such as -2, yields this
    // empty list, and loops over it call nobody.
    static const std::vector<ICallback*> none;
    if (partition < 0 || static_cast<std::uint32_t>(partition) >= PARTITION_COUNT)
        return none;
    return m_lists[partition];
}

template <class F> void CNotifyer::ForEachOnce(std::int32_t partition, F call) const
{
    std::vector<ICallback*> met;
    for (std::uint32_t i = 0; i < PARTITION_COUNT; ++i) {
        // -2 means every partition: a listener in lists 3 and 7 is then called once, with 3. Any
        // other number outside 0 to 31 matches no list.
        if (partition != -2 && static_cast<std::int32_t>(i) != partition)
            continue;
        for (ICallback* listener : m_lists[i]) {
            if (std::find(met.begin(), met.end(), listener) != met.end())
                continue;
            met.push_back(listener);
            call(listener, static_cast<std::int32_t>(i));
        }
    }
}

std::uint32_t CNotifyer::Register(std::int32_t partition, ICallback* listener)
{
    if (partition < 0 || static_cast<std::uint32_t>(partition) >= PARTITION_COUNT || !listener)
        return ICommand::ARGUMENT_ERROR;
    // Duplicates are not refused: a listener entered twice gets each progress call twice and needs
    // two Unregister calls.
    m_lists[partition].push_back(listener);
    return ICommand::SUCCESS;
}

std::uint32_t CNotifyer::Unregister(std::int32_t partition, ICallback* listener)
{
    if (partition < 0 || static_cast<std::uint32_t>(partition) >= PARTITION_COUNT)
        return ICommand::ARGUMENT_ERROR;
    auto& list = m_lists[partition];
    const auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end())
        return ICommand::ARGUMENT_ERROR;
    list.erase(it);
    return ICommand::SUCCESS;
}

std::uint32_t CNotifyer::GetListenerCount(std::int32_t partition) const
{
    return static_cast<std::uint32_t>(ListenersOf(partition).size());
}

void CNotifyer::OnPartitionMessage(std::int32_t partition, std::uint32_t kindOwn, std::uint32_t kindOthers,
                                   const wxString& text)
{
    ForEachOnce(-2, [&](ICallback* l, std::int32_t list) {
        l->OnMessage(list, list == partition ? kindOwn : kindOthers, text);
    });
}

void CNotifyer::OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    ForEachOnce(partition, [&](ICallback* l, std::int32_t list) { l->OnMessage(list, kind, text); });
}

void CNotifyer::OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text)
{
    // A copy is walked, so that a listener may register or unregister during its call without
    // invalidating the loop.
    for (ICallback* l : std::vector<ICallback*>(ListenersOf(partition)))
        l->OnProgress(partition, commandKind, text);
}

bool CNotifyer::QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                            const Queue::SProgressInfo& progress)
{
    bool cancel = false;
    // Each listener is asked before the || looks at cancel; the other way round, the first true
    // would keep the later ones from being asked.
    for (ICallback* l : std::vector<ICallback*>(ListenersOf(partition)))
        cancel = l->QueryCancel(partition, commandKind, progress) || cancel;
    return cancel;
}

void CNotifyer::OnCommandCompleted(const SCommandResult& result)
{
    for (ICallback* l : std::vector<ICallback*>(ListenersOf(result.location.partition)))
        l->OnCommandCompleted(result);
}

void CNotifyer::OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                                  const CFileMap& files, const wxString& text, bool fromCache)
{
    for (ICallback* l : std::vector<ICallback*>(ListenersOf(partition)))
        l->OnPartitionUpdate(partition, outcome, info, files, text, fromCache);
}

void CNotifyer::OnFile(std::int32_t partition, CFile& file)
{
    for (ICallback* l : std::vector<ICallback*>(ListenersOf(partition)))
        l->OnFile(partition, file);
}

} // namespace Kestor::FileManager
