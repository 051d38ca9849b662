/*
 * Resolves a file's dependency records against the partitions the connected instrument reports. A
 * record is read in two steps: status says whether it has a target at all, then hasLocation says
 * whether that target is sought by name or by slot. CDepQuery reads records through short-lived
 * CDepView objects, using FindTarget to sort them and GetText to match the users of a file. A view
 * keeps references, so the command interface and the record must outlive it.
 */
#include "kestor/filemanager/dependencies.h"

#include "kestor/filemanager/partition.h"
#include "kestor/filemanager/sound_names.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::FileManager::Util {

namespace {

// Values of SDepSpec::status; a value not named here ends in the error text of GetText and never
// has a target.
enum : std::int32_t { STATUS_TARGET = 0, STATUS_HASH_ONLY = 1, STATUS_NONE = 3 };
enum : std::uint32_t { BY_NAME = 0, BY_LOCATION = 1 };

// The record's name (8-bit text, at most 128 characters).
wxString NameOf(const SDepSpec& record)
{
    std::size_t n = 0;
    // The size is tested before the character, so a name that fills the field without a closing
    // zero does not run past it.
    while (n < sizeof record.name && record.name[n] != 0)
        ++n;
    return wxString(record.name, wxConvISO8859_1, n);
}

wxString EmptySlotText(const SDepSpec& record)
{
    // Banks and locations count from 0 in the record and from 1 on screen: bank 0, location 4
    // gives "(1:5 is empty)".
    return wxString::Format("(%d:%d is empty)", record.bank + 1, record.location + 1);
}

// The item noun of the model's description of a partition.
wxString ItemNoun(const wxString& partitionName)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    return product ? product->GetPartitionByName(partitionName).GetItemNoun() : wxString();
}

} // namespace

bool CDepView::FindTarget(CFile** target) const
{
    if (target)
        *target = nullptr;
    // The negative test comes before the cast below, which would turn -1 into a huge index. The
    // out parameter is already null here, so each false return leaves it null.
    if (m_record.status != STATUS_TARGET || m_record.partition < 0)
        return false;
    const CPartition* partition = m_command.GetPartition(static_cast<std::uint32_t>(m_record.partition));
    if (!partition)
        return false;
    CFile* file = nullptr;
    if (m_record.hasLocation == BY_NAME)
        partition->FindFileByName(NameOf(m_record), file, false);
    else if (m_record.hasLocation == BY_LOCATION)
        file = partition->FindFile(SFileLocation(m_record.partition, m_record.bank, m_record.location));
    if (target)
        *target = file;
    return file != nullptr;
}

wxString CDepView::GetText() const
{
    const std::int32_t status = m_record.status;
    if (m_record.hasLocation == BY_NAME) {
        // The recorded name is returned without looking for the file, so a missing target still
        // shows by name. By location, the name comes from the file now in the slot.
        if (status == STATUS_TARGET)
            return NameOf(m_record);
        if (status == STATUS_HASH_ONLY) {
            std::int32_t kind = 0;
            if (CSoundNameRegistry::GetKind(m_partitionText, kind)) {
                const std::string name = CSoundNameRegistry::Get().GetName(kind, m_record.word4);
                if (!name.empty())
                    return wxString(name.c_str(), wxConvISO8859_1);
            }
            return "(Unknown)";
        }
        if (status == STATUS_NONE)
            return "(No " + m_noun + ")";
        return wxString::Format("ERROR: Status %d", status);
    }
    if (m_record.hasLocation == BY_LOCATION) {
        if (status == STATUS_TARGET) {
            CFile* file = nullptr;
            const CPartition* partition =
                m_record.partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(m_record.partition))
                                        : nullptr;
            if (partition)
                file = partition->FindFile(SFileLocation(m_record.partition, m_record.bank, m_record.location));
            return file ? file->meta.GetName() : EmptySlotText(m_record);
        }
        if (status == STATUS_HASH_ONLY)
            return EmptySlotText(m_record);
        if (status == STATUS_NONE)
            return "(No " + m_noun + ")";
        return wxString::Format("ERROR: Status %d", status);
    }
    return wxString::Format("ERROR: Unknown dep type: %d", static_cast<int>(m_record.hasLocation));
}

bool CDepView::TargetHasDependencies() const
{
    if (m_record.status == STATUS_NONE || m_record.partition == -1 || m_record.partition < 0)
        return false;
    const CPartition* partition = m_command.GetPartition(static_cast<std::uint32_t>(m_record.partition));
    return partition && partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES);
}

bool CDepView::IsComplete() const
{
    CFile* target = nullptr;
    if (!FindTarget(&target) || !target)
        return false;
    // Looks one level down only: the target's own records are tested with FindTarget, not
    // IsComplete, so files that refer to each other cannot cause endless recursion. A hash-only
    // record has no target to find and makes the file incomplete.
    for (const SDepSpec& record : target->GetDependencies()) {
        if (record.status == STATUS_NONE)
            continue;
        const CPartition* partition =
            record.partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(record.partition)) : nullptr;
        const wxString name = partition ? partition->GetName() : wxString();
        if (!CDepView(m_command, record, name, ItemNoun(name)).FindTarget())
            return false;
    }
    return true;
}

// Appends to both lists without clearing them, and on an early return the records sorted so far
// stay in them. With 4 partitions, a record for partition 4 ends the call with 2, while one for
// partition -1 passes the range test and lands in missing.
std::uint32_t CDepQuery::Collect(const CFile& file, DependencyList& satisfied, DependencyList& missing)
{
    for (const SDepSpec& record : file.GetDependencies()) {
        if (record.status == STATUS_NONE) {
            satisfied.push_back(record);
            continue;
        }
        if (record.partition >= 0 && static_cast<std::uint32_t>(record.partition) >= m_command.GetPartitionCount())
            return ICommand::UP_TO_DATE;
        const CPartition* partition =
            record.partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(record.partition)) : nullptr;
        const CDepView view(m_command, record, partition ? partition->GetName() : wxString(), wxString());
        (view.FindTarget() ? satisfied : missing).push_back(record);
    }
    return ICommand::SUCCESS;
}

std::uint32_t CDepQuery::GetUsers(const SFileLocation& location, LocationList& users)
{
    const CPartition* own =
        location.partition >= 0 ? m_command.GetPartition(static_cast<std::uint32_t>(location.partition)) : nullptr;
    const CFile* used = own ? own->FindFile(location) : nullptr;
    if (!used)
        return ICommand::UP_TO_DATE;
    const wxString name = used->meta.GetName();
    for (std::uint32_t i = 0; i < m_command.GetPartitionCount(); ++i) {
        const CPartition* partition = m_command.GetPartition(i);
        if (!partition || !partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES))
            continue;
        for (const auto& [at, file] : partition->GetFileMap()) {
            if (file->GetDependencyStatus() != CFile::DEPS_VALID || file->GetDependencies().empty())
                continue;
            for (const SDepSpec& record : file->GetDependencies()) {
                if (record.status == STATUS_NONE || record.partition != location.partition)
                    continue;
                // Users are matched by text, not by slot. The noun may be empty because GetText
                // needs it only for status 3, which was skipped above. The break lists a file once
                // even if several of its records match.
                if (CDepView(m_command, record, partition->GetName(), wxString()).GetText() == name) {
                    users.push_back(at);
                    break;
                }
            }
        }
    }
    return ICommand::SUCCESS;
}

} // namespace Kestor::FileManager::Util
