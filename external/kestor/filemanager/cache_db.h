// The file cache's database "cache_db.xml": the time each cached file was
// last used, by its cache name. A plain record with its own load and save;
// the cache decides when to do either. GUI thread only.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <map>

namespace Kestor::FileManager {

class CCacheDB {
public:
    // Load and save results.
    enum : std::uint32_t {
        DB_OK = 0,
        DB_UNREADABLE = 1,
        DB_NOT_WRITTEN = 2,
        DB_MISSING = 3,
        DB_VERSION = 4,
        DB_MALFORMED = 5,
    };
    static constexpr std::uint32_t VERSION = 1;
    // Entries read at most: reading stops after the one past this many.
    static constexpr std::uint32_t MAX_ENTRIES = 8192;
    static constexpr std::size_t MAX_NAME = 128;

    using Entries = std::map<wxString, wxDateTime>;

    explicit CCacheDB(const wxString& path) : m_path(path) {}

    // 0, 1 unreadable, 3 no such file, 4 another version, 5 no root or no
    // version. Entries whose name is not a plain file name (or is longer
    // than 128 characters, or not 7-bit) or whose date and time do not
    // parse are skipped; the first of two equal names wins.
    std::uint32_t Load();
    // 0, or 2 when the file is read-only or cannot be written (through a
    // temporary file beside it, renamed over it).
    std::uint32_t Save();

    // The entry's time becomes now (the entry is made when missing).
    void Touch(const wxString& name);
    void Touch(const wxString& name, const wxDateTime& when);
    // Drops the entry when there is one; dirty in any case.
    void Erase(const wxString& name);
    bool Has(const wxString& name) const { return m_entries.count(name) != 0; }
    // The least recently used entry (the first in name order on equal
    // times) other than skip; false when there is none.
    bool FindOldest(wxString& name, const wxString& skip = wxString()) const;
    const Entries& GetEntries() const { return m_entries; }
    bool IsDirty() const { return m_dirty; }
    const wxString& GetPath() const { return m_path; }

    // A cache name that stays inside the cache's folder: one path
    // component, not "." or "..", no separator and no control character.
    static bool IsSafeName(const wxString& name);

private:
    wxString m_path;
    Entries m_entries;
    bool m_dirty = false;
};

} // namespace Kestor::FileManager
