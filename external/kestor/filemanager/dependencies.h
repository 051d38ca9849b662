// Reading a file's dependency records against the connected instrument's
// partitions: which targets exist and which are missing.
#pragma once

#include "kestor/filemanager/command.h"

namespace Kestor::FileManager::Util {

class CDepQuery {
public:
    explicit CDepQuery(ICommandEx& command) : m_command(command) {}

    // Records without a target (status 3) and those whose target exists go
    // to satisfied, the others to missing; 2 for a record naming a partition
    // the instrument does not have.
    std::uint32_t Collect(const CFile& file, DependencyList& satisfied, DependencyList& missing);
    // Whether the record's target is on the instrument.
    bool FindTarget(const SDepSpec& record, CFile** target = nullptr);
    // Appends the location of every instrument file whose records point at
    // the file at that location; 2 when no file is there.
    std::uint32_t GetUsers(const SFileLocation& location, LocationList& users);

private:
    ICommandEx& m_command;
};

// One dependency record of a file, as the views describe it.
class CDepView {
public:
    CDepView(ICommandEx& command, const SDepSpec& record, const wxString& partitionName, const wxString& itemNoun)
        : m_command(command), m_record(record), m_partitionName(partitionName), m_itemNoun(itemNoun)
    {
    }

    // False for an empty slot (status 3).
    bool IsPresent() const { return m_record.status != 3; }
    bool FindTarget(CFile** target);
    // The target's name, the name or place it asks for, or why there is none.
    wxString GetText();
    std::int32_t GetPartitionIndex() const { return m_record.partition; }
    // The target's partition holds files that depend on others.
    bool TargetHasDependencies();
    // The target exists and each of its own records is empty or found.
    bool IsComplete();

private:
    ICommandEx& m_command;
    SDepSpec m_record;
    wxString m_partitionName;
    wxString m_itemNoun;
};

} // namespace Kestor::FileManager::Util
