// A connected instrument as the status model reads it, made up by a test:
// partitions with a name, free, deleted and block sizes, and the checksums
// of their files by name.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "framework/status.h"

namespace StatusFakes {

class CFakePartition : public Status::IPartition {
public:
    wxString name = "Samp Lib";
    std::map<wxString, int32_t> files;
    uint32_t freeBlocks = 0, deletedBlocks = 0, blockSize = 0;

    wxString GetName() const override { return name; }
    bool FindFileCrc(const wxString& file, int32_t& crc) const override
    {
        const auto it = files.find(file);
        if (it == files.end())
            return false;
        crc = it->second;
        return true;
    }
    uint32_t GetFreeSize() const override { return freeBlocks; }
    uint32_t GetDeletedSize() const override { return deletedBlocks; }
    uint32_t GetBlockSize() const override { return blockSize; }
};

class CFakeInstrument : public Status::IInstrument {
public:
    bool ready = true;
    std::vector<CFakePartition> partitions;

    bool IsReady() const override { return ready; }
    int GetPartitionCount() const override { return static_cast<int>(partitions.size()); }
    const Status::IPartition* GetPartition(int index) const override { return &partitions.at(index); }
};

} // namespace StatusFakes
