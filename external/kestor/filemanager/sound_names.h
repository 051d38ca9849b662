// The process-wide registry that turns the name hashes of dependency records
// back into sound names: kind 0 piano sounds, kind 1 sample-library sounds,
// learned from the file lists of the instrument's "Piano" and "Samp Lib"
// partitions. GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <string>

namespace Kestor::FileManager {

class CSoundNameRegistry {
public:
    static CSoundNameRegistry& Get();

    // "Piano" kind 0, "Samp Lib" kind 1; false for any other partition.
    static bool GetKind(const wxString& partitionName, std::int32_t& kind);
    // The hash the instrument keys a sound name by (never 0).
    static std::int32_t Hash(const std::string& name);

    bool Contains(std::int32_t kind, const std::string& name) const;
    // "" when the hash is unknown.
    std::string GetName(std::int32_t kind, std::int32_t hash) const;
    // Learns a name; a hash already known keeps its first name.
    void AddName(std::int32_t kind, const wxString& name);

private:
    std::map<std::int32_t, std::string> m_names[2];
};

} // namespace Kestor::FileManager
