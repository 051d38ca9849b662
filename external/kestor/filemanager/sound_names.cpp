/*
 * Maps 32-bit hashes back to sound names, one map per kind, and carries learned names from one run
 * to the next in a small XML file. All data sits in one static state; the registry object itself
 * holds nothing. The first Get fills the maps from the factory tables and then loads the file,
 * AddName extends them, and Exit saves and empties everything. A list owns the learned names and
 * the maps only point into it, so the two must be filled and cleared together.
 */
#include "kestor/filemanager/sound_names.h"

#include "kestor/base/app_exit.h"
#include "kestor/base/file_system.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/xml_file.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <map>
#include <memory>
#include <vector>

namespace Kestor::FileManager {

namespace {

// The factory tables: fixed records holding a zero-terminated name padded
// with zeros (56 bytes for pianos, 60 for sample libraries).
struct SPianoRecord {
    char name[56];
};
struct SSampleRecord {
    char name[60];
};

const SPianoRecord kFactoryPianos[] = {
    {"Concert Grand"}, {"Studio Grand"}, {"Bright Grand"}, {"Mellow Grand"}, {"Upright"},
    {"Electric Piano"}, {"Vintage EP"},  {"Stage Piano"},  {"Honky Tonk"},   {"Harpsichord"},
};

const SSampleRecord kFactorySamples[] = {
    {"Strings"},      {"Slow Strings"}, {"Choir"},     {"Pad"},        {"Brass"},      {"Flute"},
    {"Nylon Guitar"}, {"Acoustic Bass"}, {"Vibraphone"}, {"Marimba"},  {"Church Organ"}, {"Accordion"},
};

constexpr const char* FILE_NAME = "sniffed_names.xml";

// Everything the registry knows lives here, for the whole process.
struct SState {
    // Hash -> name; factory names point into the tables, learned ones into
    // the learned copies.
    std::map<std::int32_t, const char*> maps[2];
    // Each string has its own allocation: growing the vector moves only the unique_ptr, so the
    // c_str() pointers in the maps stay valid. With plain strings, a short name stored inside the
    // string object would move with it.
    std::vector<std::unique_ptr<std::string>> learned;
    wxString folder; // empty: the user's data folder
};

SState& State()
{
    static SState state;
    return state;
}

CSoundNameRegistry* g_registry = nullptr;

// Saves and frees the registry at the application's exit.
class CRegistryExit : public Kestor::CAppExit {
public:
    void OnExit() override { CSoundNameRegistry::Exit(); }
};

// An unsigned decimal number.
bool ReadUnsigned(const wxString& text, unsigned long& value)
{
    if (text.empty())
        return false;
    // ToULong alone would also take signs and leading blanks, so "-1" or " 1" is turned away here;
    // a number too large for the type then fails in ToULong.
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return text.ToULong(&value);
}

std::string To8Bit(const wxString& name)
{
    const wxCharBuffer converted = name.mb_str(wxConvISO8859_1);
    return converted.data() && (converted.length() > 0 || name.empty()) ? std::string(converted.data())
                                                                         : std::string();
}

// Guards the array index: kinds 0 and 1 are also the positions in SState::maps.
bool IsKind(std::int32_t kind)
{
    return kind == CSoundNameRegistry::KIND_PIANO || kind == CSoundNameRegistry::KIND_SAMPLE_LIBRARY;
}

} // namespace

CSoundNameRegistry& CSoundNameRegistry::Get()
{
    static CRegistryExit hook;
    if (!g_registry) {
        hook.Register();
        g_registry = new CSoundNameRegistry();
        SState& state = State();
        state.maps[0].clear();
        state.maps[1].clear();
        // The tables go in before the file is read, so a factory name found in the file under the
        // same kind counts as known and is not learned again.
        for (const SPianoRecord& record : kFactoryPianos)
            state.maps[0].emplace(Hash(record.name), record.name);
        for (const SSampleRecord& record : kFactorySamples)
            state.maps[1].emplace(Hash(record.name), record.name);
        g_registry->Load();
    }
    return *g_registry;
}

void CSoundNameRegistry::Exit()
{
    if (!g_registry)
        return;
    // Saving comes first, as Save reads the learned names that are freed below. The maps are
    // emptied before the strings they point to, so no map is left holding freed names.
    g_registry->Save();
    delete g_registry;
    g_registry = nullptr;
    SState& state = State();
    state.maps[0].clear();
    state.maps[1].clear();
    state.learned.clear();
}

bool CSoundNameRegistry::GetKind(const wxString& partitionName, std::int32_t& kind)
{
    if (partitionName == "Piano") {
        kind = KIND_PIANO;
        return true;
    }
    if (partitionName == "Samp Lib") {
        kind = KIND_SAMPLE_LIBRARY;
        return true;
    }
    return false;
}

std::int32_t CSoundNameRegistry::Hash(const std::string& name)
{
    // MurmurHash2 with each 4-byte block read big-endian.
    constexpr std::uint32_t m = 0x5bd1e995u;
    const auto* data = reinterpret_cast<const unsigned char*>(name.data());
    std::size_t len = name.size();
    std::uint32_t h = static_cast<std::uint32_t>(len);
    while (len >= 4) {
        // For "Choir" the block is 0x43686F69, and the final 'r' is left for the tail.
        std::uint32_t k = static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16 |
                          static_cast<std::uint32_t>(data[2]) << 8 | data[3];
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    // The one to three bytes left go in low byte first, unlike the blocks: for "Pad", h is 3 and
    // becomes 0x646153 before the multiplication.
    switch (len) {
    case 3:
        h ^= static_cast<std::uint32_t>(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= static_cast<std::uint32_t>(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= data[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    // An empty name leaves h at 0 through every step and so gets hash 1.
    return static_cast<std::int32_t>(h == 0 ? 1 : h);
}

wxString CSoundNameRegistry::GetFilePath()
{
    const wxString folder = State().folder.empty() ? Kestor::FileSystem::GetUserXDGDataFolder() : State().folder;
    return folder + wxFileName::GetPathSeparator() + FILE_NAME;
}

void CSoundNameRegistry::SetFolder(const wxString& folder)
{
    // GetFilePath reads this afresh at each call, so it must be set before the first Get to choose
    // the file that is loaded. Exit does not reset it.
    State().folder = folder;
}

bool CSoundNameRegistry::Contains(std::int32_t kind, const std::string& name) const
{
    return IsKind(kind) && State().maps[kind].count(Hash(name)) != 0;
}

std::string CSoundNameRegistry::GetName(std::int32_t kind, std::int32_t hash) const
{
    if (!IsKind(kind))
        return {};
    const auto& map = State().maps[kind];
    const auto it = map.find(hash);
    return it == map.end() ? std::string() : std::string(it->second);
}

// The kind must already be 0 or 1, as it indexes the maps unchecked; AddName and Load test it
// first. The string is stored before the map entry so that the entry can point at the stored copy
// rather than at the caller's text.
void CSoundNameRegistry::Learn(std::int32_t kind, const std::string& name)
{
    SState& state = State();
    const std::int32_t hash = Hash(name);
    if (state.maps[kind].count(hash))
        return;
    state.learned.push_back(std::make_unique<std::string>(name));
    state.maps[kind].emplace(hash, state.learned.back()->c_str());
}

void CSoundNameRegistry::AddName(std::int32_t kind, const wxString& name)
{
    if (!IsKind(kind))
        return;
    // The instrument's names are 8-bit text: a name that has no 8-bit form
    // is not one the instrument can have hashed.
    const std::string text = To8Bit(name);
    if (text.empty() && !name.empty())
        return;
    Learn(kind, text);
}

std::uint32_t CSoundNameRegistry::GetLearnedCount() const
{
    return static_cast<std::uint32_t>(State().learned.size());
}

void CSoundNameRegistry::Load()
{
    // Keeps the toolkit's own log messages away from the user; an unreadable file just leaves the
    // factory names.
    wxLogNull quiet;
    const wxString path = GetFilePath();
    if (!Kestor::FileSystem::FileExists(path))
        return;
    wxXmlDocument document;
    if (!document.Load(path, "UTF-8"))
        return;
    const wxXmlNode* root = document.GetRoot();
    wxString text;
    unsigned long version = 0;
    if (!root || !root->GetAttribute("version", &text) || !ReadUnsigned(text, version) || version != 1)
        return;
    std::uint32_t position = 0;
    // Entries are learned as they are read, and the first one with a bad kind or name ends the
    // load. Nodes that are not elements are passed over without counting.
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString map, name;
        unsigned long kind = 0;
        if (!child->GetAttribute("map", &map) || !ReadUnsigned(map, kind) || kind > 1)
            return;
        if (!child->GetAttribute("name", &name) || name.length() > MAX_NAME || !Util::IsSevenBit(name))
            return;
        const std::string bytes(name.ToStdString());
        if (!Contains(static_cast<std::int32_t>(kind), bytes))
            Learn(static_cast<std::int32_t>(kind), bytes);
        // The test sees the position before it is raised, so position 16385 is still learned and
        // then ends the loop: 16386 entries at most. Save counts the same way.
        if (position++ > MAX_ENTRIES)
            return;
    }
}

void CSoundNameRegistry::Save()
{
    wxLogNull quiet;
    const wxString path = GetFilePath();
    if (Util::IsReadOnlyFile(path))
        return;
    const SState& state = State();
    wxXmlDocument document;
    document.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "root");
    root->AddAttribute("version", "1");
    document.SetRoot(root);
    wxXmlNode* last = nullptr;
    std::uint32_t written = 0;
    // Newest first: when the limit cuts the list, the names learned earliest are the ones dropped.
    for (auto it = state.learned.rbegin(); it != state.learned.rend(); ++it) {
        const std::string& name = **it;
        const wxString text(name.c_str(), wxConvISO8859_1);
        // Names the next load would stop at are not written.
        if (!Util::IsSevenBit(text) || text.length() > MAX_NAME)
            continue;
        const std::int32_t hash = Hash(name);
        const char* kind = state.maps[0].count(hash) ? "0" : state.maps[1].count(hash) ? "1" : nullptr;
        if (!kind)
            continue;
        auto* entry = new wxXmlNode(wxXML_ELEMENT_NODE, "entry");
        entry->AddAttribute("map", kind);
        entry->AddAttribute("name", text);
        Util::AppendElement(root, last, entry);
        if (written++ > MAX_ENTRIES)
            break;
    }
    Util::SaveXmlFile(document, path); // a failure is not reported
}

} // namespace Kestor::FileManager
