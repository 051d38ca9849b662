/*
 * Keeps a map from cache name to last-use time and stores it as XML. Load adds the valid entries
 * of the file to the map, Touch and Erase change it in memory and mark it dirty, and Save writes
 * it back. FindOldest picks the candidate for eviction. The dirty flag is cleared when a load or
 * save succeeds, so after a failed save the changes still count as unsaved.
 */
#include "kestor/filemanager/cache_db.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/xml_file.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>


namespace Kestor::FileManager {

bool CCacheDB::IsSafeName(const wxString& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (wxUniChar c : name) {
        const wxUint32 v = c.GetValue();
        if (v < 0x20 || v == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

std::uint32_t CCacheDB::Load()
{
    if (!Kestor::FileSystem::FileExists(m_path))
        return DB_MISSING;
    wxXmlDocument document;
    {
        wxLogNull quiet; // a damaged file is an answer, not a message
        if (!document.Load(m_path, "UTF-8"))
            return DB_UNREADABLE;
    }
    const wxXmlNode* root = document.GetRoot();
    if (!root)
        return DB_MALFORMED;
    wxString versionText;
    unsigned long version = 0;
    if (!root->GetAttribute("version", &versionText) || !versionText.ToULong(&version))
        return DB_MALFORMED;
    // The version must match exactly; older files are not converted, and no entry is taken from
    // them.
    if (version != VERSION)
        return DB_VERSION;
    std::uint32_t accepted = 0;
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString name, date, time;
        if (!child->GetAttribute("name", &name) || name.length() > MAX_NAME || !Util::IsSevenBit(name) ||
            !IsSafeName(name) || !child->GetAttribute("date", &date) || !child->GetAttribute("time", &time))
            continue;
        wxDateTime when;
        wxString::const_iterator end;
        const wxString text = date + " " + time;
        // The parse must consume the whole text, so a time such as "12:30:00x" is rejected.
        if (!when.ParseFormat(text, "%Y-%m-%d %H:%M:%S", &end) || end != text.end())
            continue;
        // The map is not emptied first and emplace never overwrites, so an entry already in memory
        // keeps its time over the one in the file.
        m_entries.emplace(name, when);
        if (++accepted > MAX_ENTRIES)
            break;
    }
    m_dirty = false;
    return DB_OK;
}

std::uint32_t CCacheDB::Save()
{
    // A file made read-only stays as it is, also for a user the system would
    // let write it.
    if (Util::IsReadOnlyFile(m_path))
        return DB_NOT_WRITTEN;
    wxXmlDocument document;
    document.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "root");
    root->AddAttribute("version", wxString::Format("%u", VERSION));
    document.SetRoot(root);
    wxXmlNode* last = nullptr;
    std::uint32_t written = 0;
    for (const auto& [name, when] : m_entries) {
        // Load would refuse such a name, so it is not written.
        if (!Util::IsSevenBit(name))
            continue;
        auto* entry = new wxXmlNode(wxXML_ELEMENT_NODE, "entry");
        // The two formats must match the one Load parses. Fractions of a second are dropped: uses
        // at 12:00:00.250 and 12:00:00.900 both reload as 12:00:00, and their order is then
        // decided by name.
        entry->AddAttribute("date", when.Format("%Y-%m-%d"));
        entry->AddAttribute("time", when.Format("%H:%M:%S"));
        entry->AddAttribute("name", name);
        Util::AppendElement(root, last, entry);
        if (written++ > MAX_ENTRIES)
            break;
    }
    if (!Util::SaveXmlFile(document, m_path))
        return DB_NOT_WRITTEN;
    m_dirty = false;
    return DB_OK;
}

void CCacheDB::Touch(const wxString& name)
{
    Touch(name, wxDateTime::UNow());
}

void CCacheDB::Touch(const wxString& name, const wxDateTime& when)
{
    m_entries.insert_or_assign(name, when);
    m_dirty = true;
}

void CCacheDB::Erase(const wxString& name)
{
    m_entries.erase(name);
    m_dirty = true;
}

bool CCacheDB::FindOldest(wxString& name, const wxString& skip) const
{
    const wxDateTime* oldest = nullptr;
    for (const auto& [n, when] : m_entries) {
        if (!skip.empty() && n == skip)
            continue;
        // The comparison is strict, so on equal times the earlier name stays. The pointer into the
        // map remains valid because nothing changes the map during the loop.
        if (!oldest || when.IsEarlierThan(*oldest)) {
            oldest = &when;
            name = n;
        }
    }
    // When nothing qualifies, name is left as the caller passed it.
    return oldest != nullptr;
}

} // namespace Kestor::FileManager
