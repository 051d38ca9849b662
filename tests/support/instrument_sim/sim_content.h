// What a simulated instrument holds: files of its model's types with real
// container headers (written by the program's own CBIN writer), spread over
// the partitions, banks and slots, programs that depend on the piano and
// sample files they use, the partition flags the librarian reads, and the
// changes the instrument makes on its own (with their notices). The
// firmware still reads none of it with the program's code: it keeps bytes
// and computes their checksums itself.
#pragma once

#include "sim_flash_fs.h"

#include <string>
#include <vector>

namespace VeskSim {

// The librarian's flag bytes of a partition record (0 hidden, 6 plain names,
// 7 names may repeat, 9 dated, 10 deleted space kept, 11 dependent files, 12
// cached, 13 compare checksums), on a simulated partition, whose own flags
// are the wire's flags 1..13.
void SetFlagByte(SSimPartition& partition, int flagByte, bool on);
bool GetFlagByte(const SSimPartition& partition, int flagByte);

// What the instrument stores of a file: its content, without the container
// (piano files begin with their CVBP header naming the bank).
Bytes MakeInstrumentContent(const std::string& tag, std::int32_t bank, std::int32_t version,
                            const Bytes& payload);
// A CBIN file (the 44-byte layout with its CRC-32) of that type tag, made by
// the program's writer through a scratch file; piano files ("vklt", "vbp")
// begin their content with the instrument's CVBP header naming the bank.
Bytes MakeInstrumentFile(const std::string& tag, std::int32_t bank, std::int32_t location,
                         std::int32_t category, std::int32_t version, const Bytes& payload);
// Bytes that follow from a seed.
Bytes PatternBytes(std::size_t count, std::uint32_t seed);
// A type tag as the file-transfer family carries it.
std::uint32_t TagWord(const std::string& tag);

struct SPopulateSpec {
    std::uint32_t filesPerPartition = 4; // in every partition that is shown and has file types
    std::uint32_t banks = 2;             // banks of each filled partition ("Bank A", ...)
    bool categoryBanks = false;          // a sample partition sorted by category gets the model's category banks
    std::uint32_t slotsPerBank = 16;
    std::uint32_t payload = 2000;        // bytes of content of most files
    std::uint32_t largePayload = 150000; // of piano and sample-library files (above 128 KiB)
    // Every file gets its own header; false: one file per type and size is
    // made and its bytes reused (large instruments, where only the listing counts).
    bool uniqueFiles = true;
    std::uint32_t totalBlocks = 65536; // of every filled partition
};

// Fills the instrument of that model: partitions that are shown and name
// file types get files "<Type> <n>"; piano and sample-library partitions are
// cached and compare checksums; partitions whose files use others (programs)
// carry dependencies, each file naming one file of every partition it uses,
// by name and location; every file names to the model the bank it lies in
// (a piano by its bank code, a sample by its category), as the model keeps
// pianos and samples in their own banks. Hidden partitions stay empty.
void Populate(CFlashFamily& flash, int productId, const SPopulateSpec& spec = {});

// The index of the first partition of that name, -1 when none.
std::int32_t FindSimPartition(CFlashFamily& flash, const std::string& name);
// The files of a partition as "bank:slot name" lines, in location order.
std::vector<std::string> ListFiles(CFlashFamily& flash, std::int32_t partition);

} // namespace VeskSim
