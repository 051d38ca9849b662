#include "kestor/filemanager/dependencies.h"

#include "kestor/filemanager/partition.h"

namespace Kestor::FileManager::Util {

bool CDepQuery::FindTarget(const SDepSpec& record, CFile** target)
{
    if (record.status != 0 || record.partition < 0)
        return false;
    const CPartition* partition = m_command.GetPartition(static_cast<std::uint32_t>(record.partition));
    if (!partition)
        return false;
    CFile* file = nullptr;
    if (record.hasLocation == 0)
        partition->FindFileByName(wxString(record.name, wxConvISO8859_1), file, false);
    else if (record.hasLocation == 1)
        file = partition->FindFile(SFileLocation(record.partition, record.bank, record.location));
    if (target)
        *target = file;
    return file != nullptr;
}

std::uint32_t CDepQuery::Collect(const CFile& file, DependencyList& satisfied, DependencyList& missing)
{
    for (const SDepSpec& record : file.GetDependencies()) {
        if (record.status == 3) {
            satisfied.push_back(record);
            continue;
        }
        if (record.partition >= 0 && static_cast<std::uint32_t>(record.partition) >= m_command.GetPartitionCount())
            return ICommand::UP_TO_DATE;
        (FindTarget(record) ? satisfied : missing).push_back(record);
    }
    return ICommand::SUCCESS;
}

std::uint32_t CDepQuery::GetUsers(const SFileLocation& location, LocationList& users)
{
    const CPartition* own =
        location.partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(location.partition)) : nullptr;
    const CFile* file = own ? own->FindFile(location) : nullptr;
    if (!file)
        return ICommand::UP_TO_DATE;
    const std::uint32_t count = m_command.GetPartitionCount();
    for (std::uint32_t p = 0; p < count; ++p) {
        const CPartition* partition = m_command.GetPartition(p);
        if (!partition)
            continue;
        for (auto it = partition->Begin(); it != partition->End(); ++it) {
            for (const SDepSpec& record : it->second->GetDependencies()) {
                CFile* target = nullptr;
                if (FindTarget(record, &target) && target == file) {
                    users.push_back(it->first);
                    break;
                }
            }
        }
    }
    return ICommand::SUCCESS;
}

bool CDepView::FindTarget(CFile** target)
{
    return CDepQuery(m_command).FindTarget(m_record, target);
}

wxString CDepView::GetText()
{
    if (m_record.status == 3)
        return "(No " + m_itemNoun + ")";
    if (m_record.status != 0)
        return wxString::Format("ERROR: Status %d", m_record.status);
    CFile* target = nullptr;
    if (FindTarget(&target) && target)
        return target->meta.GetName();
    if (m_record.hasLocation == 1)
        return wxString::Format("(%d:%d is empty)", m_record.bank, m_record.location);
    if (m_record.hasLocation == 0) {
        const wxString name(m_record.name, wxConvISO8859_1);
        return name.empty() ? wxString("(Unknown)") : name;
    }
    return wxString::Format("ERROR: Unknown dep type: %d", static_cast<int>(m_record.hasLocation));
}

bool CDepView::TargetHasDependencies()
{
    if (m_record.partition < 0)
        return false;
    const CPartition* partition = m_command.GetPartition(static_cast<std::uint32_t>(m_record.partition));
    return partition && partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES);
}

bool CDepView::IsComplete()
{
    CFile* target = nullptr;
    if (!FindTarget(&target) || !target)
        return false;
    CDepQuery query(m_command);
    for (const SDepSpec& record : target->GetDependencies())
        if (record.status != 3 && !query.FindTarget(record))
            return false;
    return true;
}

} // namespace Kestor::FileManager::Util
