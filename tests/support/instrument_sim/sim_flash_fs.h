// The simulated instrument's flash file system and the file-transfer family
// (id 12) that serves it: partitions with banks of locations, files with
// their metadata and dependencies, block accounting (free, used, deleted),
// erase and format in steps, and fault switches that bend the answers.
// Frames are decoded with the simulator's own payload reader.
#pragma once

#include "sim_firmware.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VeskSim {

struct SSimDep {
    std::string name;
    std::int32_t partition = 0;
    std::int32_t bank = -1;
    std::int32_t location = -1;
    std::int32_t status = 0;   // 0 target named or located, 1 known by its hash only, 3 none
    std::uint32_t byLocation = 1; // the reference mode: 0 by name, 1 by location
    std::int32_t hash = 0;     // the name's hash (status 1)
};

struct SSimFile {
    std::string name;
    std::uint32_t size = 0; // as declared at creation
    std::uint32_t type = 0;
    std::int32_t date = 0;
    std::int32_t category = -1;
    std::int32_t version = 1; // the format version, which the instrument reads from the bytes
    std::int32_t span = 1;
    std::int32_t status = 0;
    Bytes data;
    bool complete = true;
    // The checksum of data, kept when a write completes the file (the
    // instrument computes it once, not at every question).
    bool checksumKept = false;
    std::uint32_t checksum = 0;
    std::vector<SSimDep> deps;
};

struct SSimBank {
    std::string name;
    std::uint32_t size = 16; // locations
};

struct SSimPartition {
    std::string name = "Samples";
    std::uint32_t blockSize = 4096;
    std::uint32_t padding = 64;
    std::uint32_t granule = 4;
    std::uint32_t word4 = 0;
    std::uint8_t flags[13] = {}; // flags 1..13
    std::uint32_t totalBlocks = 4096;
    std::uint32_t deletedBlocks = 0;
    std::vector<SSimBank> banks{{"Bank A", 16}, {"Bank B", 16}};
    std::map<std::pair<std::int32_t, std::int32_t>, SSimFile> files;
    // A delete returns the file's blocks to free space at once (else they
    // stay deleted until a clean).
    bool freeOnDelete = false;
    // Non-zero: a convert raises a file of an older version to this one.
    std::int32_t convertVersion = 0;

    std::uint32_t BlocksOf(std::uint32_t size) const;
    std::uint32_t UsedBlocks() const;
    std::uint32_t FreeBlocks() const;
};

// CRC-32 (reflected 0xEDB88320, preset and final inversion), as the
// instrument checks its containers.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t count);

// The checksum the instrument reports for a file: that of its CBIN container
// (computed over the bytes the file holds), else the CRC-32 of its bytes.
std::uint32_t FileChecksum(const Bytes& data);

// Faults of the file-transfer family; each stays on until switched off.
struct SFlashFaults {
    int readCountDelta = 0;      // read acknowledges carry this many bytes more (or fewer) than asked
    int readOffsetDelta = 0;     // read acknowledges name an offset off by this
    bool emptyRead = false;      // read acknowledges carry no data
    int dropWriteBlock = -1;     // the write block of this index (from 0, per file) never arrives
    bool fullPartition = false;  // every create is refused as out of space
    bool iterateRepeats = false; // the file iteration answers the same file forever
    bool failDependency = false; // dependency queries fail
    bool failFileInfo = false;   // file information fails with "Internal error"
    int relocateCreate = 0;      // a created file is placed this many locations further
    bool failWrite = false;      // the write acknowledge reports a write error
    std::uint32_t announcedPartitions = 0; // non-zero: the partition list announces this many
    std::int32_t bankListPartition = -2;   // not -2: bank lists name this partition
    std::uint32_t eraseStep = 8;           // blocks erased per status query
    int failIterateAfter = -1;             // the file iteration fails after this many answers (from now)
    bool failEnd = false;                  // the end of a partition's work is refused
    std::uint32_t refuseCode = 0;          // not 0: requests of that code are refused
    std::uint32_t refuseAfter = 0;         // ... after this many of them were served
};

class CFlashFamily : public IFamily {
public:
    static constexpr std::uint32_t ID = 12;
    explicit CFlashFamily(std::uint32_t version = 10) : m_version(version) {}

    std::uint32_t GetVersion() const override { return m_version; }
    void OnFrame(CFirmware& firmware, const SFrame& frame) override;
    // A file the host was writing and never closed stays, marked incomplete
    // (status 1) as a close would mark it; the partition work ends.
    void OnHostGone() override;

    std::vector<SSimPartition>& Partitions() { return m_partitions; }
    SFlashFaults& Faults() { return m_faults; }
    SSimFile* FindFile(std::uint32_t partition, std::int32_t bank, std::int32_t location);
    std::uint32_t GetContentVersion() const { return contentVersion; }
    // The instrument changed something on its own: it tells the host when
    // the host switched its notices on for that partition (false otherwise).
    bool RaisePartition(CFirmware& fw, std::int32_t partition);
    bool RaiseBank(CFirmware& fw, std::int32_t partition, std::int32_t bank);
    bool RaiseFile(CFirmware& fw, std::int32_t partition, std::int32_t bank, std::int32_t location);
    bool IsInvalidateOn(std::int32_t partition) const { return m_invalidateOn.count(partition) != 0; }
    // A notice the instrument sends whatever the host switched on: kind 0 a
    // partition, 1 a bank, 2 a file (any index, also one it never listed).
    void SendNotice(CFirmware& fw, int kind, std::int32_t partition, std::int32_t bank = -1,
                    std::int32_t location = -1);
    // Changes the user makes on the instrument itself: the file system
    // changes and the host hears of it when it asked to.
    bool PutFileOnInstrument(CFirmware& fw, std::int32_t partition, std::int32_t bank, std::int32_t location,
                             const SSimFile& file);
    bool RemoveFileOnInstrument(CFirmware& fw, std::int32_t partition, std::int32_t bank, std::int32_t location);

    // The format version the instrument reads from the bytes the host wrote:
    // a CBIN container's version word; for contents the simulator made up
    // (which stand for files of a version without holding their format) the
    // version noted for them; else 1.
    std::int32_t ReadVersion(const Bytes& data) const;
    void NoteMadeContent(const Bytes& data, std::int32_t version);

    std::uint32_t contentVersion = 77;
    bool HasOpenFile() const { return m_open.first >= 0; }
    // The bank and location the host last selected (focused); -1, -1 before any.
    std::pair<std::int32_t, std::int32_t> GetFocus() const { return {m_focusBank, m_focusLocation}; }

private:
    void Answer(CFirmware& fw, std::uint32_t code, const Bytes& payload);
    SSimPartition* Current();
    std::uint32_t m_version;
    std::vector<SSimPartition> m_partitions{SSimPartition{}};
    SFlashFaults m_faults;
    std::int32_t m_begun = -1;
    std::pair<std::int32_t, std::int32_t> m_open{-1, -1};
    bool m_openForWrite = false;
    int m_blockIndex = 0;
    std::int32_t m_focusBank = -1, m_focusLocation = -1;
    std::set<std::int32_t> m_invalidateOn;
    int m_iterations = 0; // iterate answers since the fault was armed
    std::map<std::uint32_t, std::uint32_t> m_served; // requests of the refused code served so far
    // The versions of the made-up contents, by size and CRC-32.
    std::map<std::pair<std::size_t, std::uint32_t>, std::int32_t> m_madeVersions;
    // The running erase.
    bool m_erasing = false;
    bool m_format = false;
    std::uint32_t m_eraseTotal = 0, m_eraseDone = 0;
};

} // namespace VeskSim
