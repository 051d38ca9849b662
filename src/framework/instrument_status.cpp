/*
 * Answers the status model's questions about the instrument by forwarding them to the file
 * manager's command interface. GetPartition hands out small adapters, owned here, that hold just
 * that interface and an index. An adapter looks its partition up again for each question, and a
 * lookup that gives null turns into a neutral answer, so an adapter handed out earlier can still
 * be asked.
 */
#include "framework/instrument_status.h"

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/partition.h"

namespace Status {

using Kestor::FileManager::CPartition;

class CInstrumentStatus::CPartitionStatus : public IPartition {
public:
    CPartitionStatus(Kestor::FileManager::ICommandEx& commands, uint32_t index)
        : m_commands(commands), m_index(index)
    {
    }

    wxString GetName() const override
    {
        const CPartition* partition = Partition();
        return partition ? partition->GetName() : wxString("Undefined");
    }
    // crc is written only on success: a missing partition, a nonzero lookup result or a null file
    // leaves it as the caller set it.
    bool FindFileCrc(const wxString& name, int32_t& crc) const override
    {
        const CPartition* partition = Partition();
        Kestor::FileManager::CFile* file = nullptr;
        if (!partition || partition->FindFileByName(name, file, true) != 0 || !file)
            return false;
        // The checksum the instrument reported; none reads as -1.
        crc = static_cast<int32_t>(file->meta.GetCRC());
        return true;
    }
    uint32_t GetFreeSize() const override { return Usage(CPartition::USAGE_FREE); }
    uint32_t GetDeletedSize() const override { return Usage(CPartition::USAGE_DELETED); }
    uint32_t GetBlockSize() const override
    {
        const CPartition* partition = Partition();
        return partition ? partition->GetInfo().blockSize : 0;
    }

private:
    const CPartition* Partition() const
    {
        return m_commands.GetPartition(m_index);
    }
    uint32_t Usage(uint32_t which) const
    {
        const CPartition* partition = Partition();
        return partition ? partition->GetUsage(which) : 0;
    }

    Kestor::FileManager::ICommandEx& m_commands;
    uint32_t m_index;
};

CInstrumentStatus::CInstrumentStatus(Kestor::FileManager::ICommandEx& commands) : m_commands(commands) {}

CInstrumentStatus::~CInstrumentStatus() = default;

bool CInstrumentStatus::IsReady() const
{
    return m_commands.IsConnected();
}

int CInstrumentStatus::GetPartitionCount() const
{
    return static_cast<int>(m_commands.GetPartitionCount());
}

const IPartition* CInstrumentStatus::GetPartition(int index) const
{
    if (index < 0 || index >= GetPartitionCount())
        return nullptr;
    const auto i = static_cast<size_t>(index);
    // Grown on demand: a first request for index 2 makes three slots and fills the last. Growth
    // moves the owning pointers and not the adapters, so pointers handed out earlier stay valid.
    if (m_partitions.size() <= i)
        m_partitions.resize(i + 1);
    if (!m_partitions[i])
        m_partitions[i] = std::make_unique<CPartitionStatus>(m_commands, static_cast<uint32_t>(index));
    return m_partitions[i].get();
}

} // namespace Status
