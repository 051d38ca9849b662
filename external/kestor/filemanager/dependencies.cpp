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

} // namespace Kestor::FileManager::Util
