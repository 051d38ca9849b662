// The process-wide registry that turns the name hashes of dependency records
// back into sound names: kind 0 piano sounds, kind 1 sample-library sounds.
// It starts from two factory tables built into the program and learns every
// name it sees in the file lists of the instrument's "Piano" and "Samp Lib"
// partitions; the learned names are kept in "sniffed_names.xml" in the
// user's data folder, read at the first use and written (through the safe
// save) by an exit hook. GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

namespace Kestor::FileManager {

class CSoundNameRegistry {
public:
    enum : std::int32_t { KIND_PIANO = 0, KIND_SAMPLE_LIBRARY = 1 };
    // Entries read or written at most (positions 0 to 16385).
    static constexpr std::uint32_t MAX_ENTRIES = 16384;
    static constexpr std::size_t MAX_NAME = 128;

    // The singleton, created, seeded and loaded on the first call.
    static CSoundNameRegistry& Get();
    // What the exit hook does: saves, then frees every learned name (the next
    // Get starts anew from the file).
    static void Exit();

    // "Piano" kind 0, "Samp Lib" kind 1 (exact); false for any other name.
    static bool GetKind(const wxString& partitionName, std::int32_t& kind);
    // The hash the instrument keys a sound name by (MurmurHash2 with its
    // blocks read big-endian, seed 0; never 0).
    static std::int32_t Hash(const std::string& name);
    // The file: the user's data folder + "sniffed_names.xml". Tests point
    // the folder elsewhere (empty: the user's data folder).
    static wxString GetFilePath();
    static void SetFolder(const wxString& folder);

    bool Contains(std::int32_t kind, const std::string& name) const;
    // "" when the hash is unknown (or the kind is not 0 or 1).
    std::string GetName(std::int32_t kind, std::int32_t hash) const;
    // Learns a name; one whose hash the kind knows already is left alone.
    // Other kinds are ignored.
    void AddName(std::int32_t kind, const wxString& name);
    // Reads the file (at the first Get): names learned before a bad entry stay.
    void Load();
    // Writes the learned names, the last learned first; a read-only file is
    // left alone.
    void Save();
    // The learned names in the order they were learned.
    std::uint32_t GetLearnedCount() const;

private:
    CSoundNameRegistry() = default;
    // Learns an 8-bit name (a copy) unless its hash is known.
    void Learn(std::int32_t kind, const std::string& name);
};

} // namespace Kestor::FileManager
