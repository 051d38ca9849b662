// The connected instrument as the status model reads it, from the
// librarian's picture of its partitions: each partition's name, its free and
// deleted blocks and block size, and the checksums of its files. Nothing is
// copied: every question reads the file manager's current picture, so the
// model sees what the last refresh or transfer left there. After the
// instrument has gone the partitions answer as empty. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "framework/status.h"

namespace Kestor::FileManager {
class ICommandEx;
class CPartition;
} // namespace Kestor::FileManager

namespace Status {

class CInstrumentStatus : public IInstrument {
public:
    // The commands must outlive this object (the protocol manager does).
    explicit CInstrumentStatus(Kestor::FileManager::ICommandEx& commands);
    ~CInstrumentStatus() override;

    bool IsReady() const override;
    int GetPartitionCount() const override;
    const IPartition* GetPartition(int index) const override;

private:
    class CPartitionStatus;

    Kestor::FileManager::ICommandEx& m_commands;
    // One per partition the instrument reported, made on first request.
    mutable std::vector<std::unique_ptr<CPartitionStatus>> m_partitions;
};

} // namespace Status
