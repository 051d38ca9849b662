#include "kestor/features/dependency_links.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/partition.h"

#include <cstring>

namespace Kestor::FileManager::Feature {

namespace {

enum : std::int32_t { STATUS_TARGET = 0, STATUS_HASH_ONLY = 1, STATUS_NONE = 3 };

const CPartition* PartitionOf(ICommandEx& command, std::int32_t index)
{
    return index >= 0 && static_cast<std::uint32_t>(index) < command.GetPartitionCount()
               ? command.GetPartition(static_cast<std::uint32_t>(index))
               : nullptr;
}

} // namespace

wxString DependencyName(const SDepSpec& record)
{
    std::size_t n = 0;
    while (n < sizeof record.name && record.name[n] != 0)
        ++n;
    return wxString(record.name, wxConvISO8859_1, n);
}

bool SetDependencyName(SDepSpec& record, const wxString& name)
{
    const wxCharBuffer bytes = name.mb_str(wxConvISO8859_1);
    if (!bytes.data() || (bytes.length() == 0 && !name.empty()))
        return false;
    const std::size_t n = std::min(bytes.length(), sizeof record.name - 1);
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, bytes.data(), n);
    return true;
}

bool RefersTo(const SDepSpec& record, const SFileLocation& sound, const wxString& soundName)
{
    if (record.status == STATUS_NONE || record.partition != sound.partition)
        return false;
    if (record.hasLocation == 1)
        return record.bank == sound.bank && record.location == sound.location;
    return DependencyName(record) == soundName;
}

std::uint32_t FindUsers(ICommandEx& command, const SFileLocation& location, LocationList& users)
{
    const CPartition* own = PartitionOf(command, location.partition);
    const CFile* used = own ? own->FindFile(location) : nullptr;
    if (!used)
        return ICommand::UP_TO_DATE;
    const wxString name = used->meta.GetName();
    for (std::uint32_t i = 0; i < command.GetPartitionCount(); ++i) {
        const CPartition* partition = command.GetPartition(i);
        if (!partition || !partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES))
            continue;
        for (const auto& [at, file] : partition->GetFileMap()) {
            if (file->GetDependencyStatus() != CFile::DEPS_VALID)
                continue;
            for (const SDepSpec& record : file->GetDependencies())
                if (RefersTo(record, location, name)) {
                    users.push_back(at);
                    break;
                }
        }
    }
    return ICommand::SUCCESS;
}

wxString DescribeDependency(ICommandEx& command, const SDepSpec& record, const wxString& noun)
{
    const std::int32_t status = record.status;
    if (record.hasLocation > 1)
        return wxString::Format("ERROR: Unknown dep type: %d", static_cast<int>(record.hasLocation));
    if (status == STATUS_NONE)
        return "(No " + noun + ")";
    if (status != STATUS_TARGET && status != STATUS_HASH_ONLY)
        return wxString::Format("ERROR: Status %d", status);
    const wxString empty = wxString::Format("(%d:%d is empty)", record.bank + 1, record.location + 1);
    if (record.hasLocation == 0)
        return status == STATUS_TARGET ? DependencyName(record) : wxString("(Unknown)");
    if (status == STATUS_HASH_ONLY)
        return empty;
    const CPartition* partition = PartitionOf(command, record.partition);
    const CFile* file =
        partition ? partition->FindFile(SFileLocation(record.partition, record.bank, record.location)) : nullptr;
    return file ? file->meta.GetName() : empty;
}

bool IsDependencySatisfied(ICommandEx& command, const SDepSpec& record)
{
    if (record.status == STATUS_NONE)
        return true;
    return Util::CDepQuery(command).FindTarget(record);
}

} // namespace Kestor::FileManager::Feature
