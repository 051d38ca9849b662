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

private:
    ICommandEx& m_command;
};

} // namespace Kestor::FileManager::Util
