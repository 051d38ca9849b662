// Reading the dependency records of instrument files (a program plays a
// piano or sample-library file of another partition) against the connected
// instrument's partitions: one record's target, its text for the file lists
// and whether the target is complete itself; a file's records sorted into
// satisfied and missing ones; and the files that use a given file. Only
// reads; GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"

namespace Kestor::FileManager::Util {

// One dependency record, read through the command interface.
class CDepView {
public:
    // The command interface and the record are not owned. partitionText: the
    // name of the partition the view is for (it chooses the sound-name
    // kind); noun: the word in the no-target text ("(No piano)").
    CDepView(ICommandEx& command, const SDepSpec& record, const wxString& partitionText, const wxString& noun)
        : m_command(command), m_record(record), m_partitionText(partitionText), m_noun(noun)
    {
    }

    // For a record of status 0 only: by name the file of that name in the
    // target partition's name index, by location the file there.
    bool FindTarget(CFile** target = nullptr) const;
    // The record's text: the target's name, the name the sound-name registry
    // knows for its hash ("(Unknown)"), "(No <noun>)", "(b:s is empty)" or
    // an error text.
    wxString GetText() const;
    std::int32_t GetPartitionIndex() const { return m_record.partition; }
    // False for a record without a target (status 3).
    bool IsPresent() const { return m_record.status != 3; }
    // Whether the target partition's files depend on others in turn.
    bool TargetHasDependencies() const;
    // The target exists and every dependency of the target exists too.
    bool IsComplete() const;

private:
    ICommandEx& m_command;
    const SDepSpec& m_record;
    wxString m_partitionText;
    wxString m_noun;
};

// The dependencies of all files.
class CDepQuery {
public:
    explicit CDepQuery(ICommandEx& command) : m_command(command) {}

    // Records without a target (status 3) and those whose target exists go
    // to satisfied, the others to missing: 0, or 2 at once for a record
    // naming a partition the instrument does not have.
    std::uint32_t Collect(const CFile& file, DependencyList& satisfied, DependencyList& missing);
    // The locations of every file, in partition and location order, that
    // depends on the file at the location (each once): 0, or 2 when no file
    // is there.
    std::uint32_t GetUsers(const SFileLocation& location, LocationList& users);

private:
    ICommandEx& m_command;
};

} // namespace Kestor::FileManager::Util
