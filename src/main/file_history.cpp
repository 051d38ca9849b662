// The recent-projects list.
#include "file_history.h"

#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <algorithm>
#include <vector>

#include "app_settings.h"

namespace {
CFileHistory* g_history = nullptr;

wxString Normalised(const wxString& path)
{
    wxFileName name(path);
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return name.GetFullPath();
}

// The last names of the file's folder, so many of them (all when it has
// fewer), joined.
wxString FolderTail(const wxFileName& name, size_t count)
{
    const wxArrayString& folders = name.GetDirs();
    wxString tail;
    for (size_t i = folders.size() > count ? folders.size() - count : 0; i < folders.size(); ++i)
        tail += (tail.empty() ? "" : "/") + folders[i];
    return tail;
}
} // namespace

std::vector<wxString> CFileHistory::MakeLabels(const std::vector<wxString>& paths)
{
    std::vector<wxFileName> names;
    for (const wxString& path : paths)
        names.emplace_back(path);
    std::vector<wxString> labels;
    for (size_t i = 0; i < names.size(); ++i) {
        const wxString file = names[i].GetFullName();
        std::vector<size_t> sameName;
        for (size_t j = 0; j < names.size(); ++j)
            if (j != i && names[j].GetFullName() == file)
                sameName.push_back(j);
        wxString shown = file;
        if (!sameName.empty()) {
            // As few of the folder's last names as no other entry of that
            // name ends with too; the whole folder when it takes all of them.
            size_t count = 1;
            for (; count < names[i].GetDirCount(); ++count) {
                const wxString tail = FolderTail(names[i], count);
                const bool apart = std::none_of(sameName.begin(), sameName.end(),
                                                [&](size_t j) { return FolderTail(names[j], count) == tail; });
                if (apart)
                    break;
            }
            const wxString folder = count < names[i].GetDirCount() ? FolderTail(names[i], count) : names[i].GetPath();
            shown = folder + (folder.EndsWith("/") ? "" : "/") + file;
        }
        shown.Replace("&", "&&"); // not a mnemonic
        labels.push_back(wxString::Format("&%zu %s", i + 1, shown));
    }
    return labels;
}

CFileHistory* CFileHistory::Create(size_t maxFiles, wxConfigBase* config)
{
    delete g_history;
    g_history = new CFileHistory(maxFiles, config);
    return g_history;
}

void CFileHistory::Destroy()
{
    delete g_history;
    g_history = nullptr;
}

CFileHistory* CFileHistory::Get()
{
    return g_history;
}

CFileHistory::CFileHistory(size_t maxFiles, wxConfigBase* config)
    : m_history(std::make_unique<wxFileHistory>(maxFiles)), m_menu(std::make_unique<wxMenu>()), m_config(config)
{
    CAppSettings::LoadFileHistory(*m_history, m_config);
    // What was stored may name a file twice (once relative, once absolute)
    // or files that have gone since: keep the first of each, newest first.
    std::vector<wxString> kept;
    for (size_t i = 0; i < m_history->GetCount(); ++i) {
        const wxString path = Normalised(m_history->GetHistoryFile(i));
        if (wxFileName::FileExists(path) && std::find(kept.begin(), kept.end(), path) == kept.end())
            kept.push_back(path);
    }
    while (m_history->GetCount() > 0)
        m_history->RemoveFileFromHistory(0);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        m_history->AddFileToHistory(*it);
    m_history->UseMenu(m_menu.get());
    m_history->AddFilesToMenu(m_menu.get());
    Relabel();
}

CFileHistory::~CFileHistory()
{
    if (m_history && m_menu)
        m_history->RemoveMenu(m_menu.get());
    if (g_history == this)
        g_history = nullptr;
}

void CFileHistory::Save()
{
    CAppSettings::SaveFileHistory(*m_history, m_config);
}

void CFileHistory::AddFileToHistory(const wxString& path)
{
    // An empty newest entry would end the stored list at the next start.
    if (path.empty())
        return;
    const wxString normalised = Normalised(path);
    // The newest entry already: the list and its menus stay as they are
    // (the toolkit's history would take the entry out, put it back and
    // renumber every menu item for nothing, at every save and open).
    if (m_history->GetCount() > 0 && m_history->GetHistoryFile(0) == normalised)
        return;
    m_history->AddFileToHistory(normalised);
    Relabel();
}

void CFileHistory::DropMissingFiles()
{
    for (size_t i = m_history->GetCount(); i-- > 0;)
        if (!wxFileName::FileExists(m_history->GetHistoryFile(i)))
            m_history->RemoveFileFromHistory(i);
}

void CFileHistory::RenewMenus()
{
    // Re-adding the newest entry keeps the order and renews every menu's items.
    if (m_history->GetCount() > 0)
        m_history->AddFileToHistory(m_history->GetHistoryFile(0));
    Relabel();
}

void CFileHistory::Relabel()
{
    std::vector<wxString> paths;
    for (size_t i = 0; i < m_history->GetCount(); ++i)
        paths.push_back(m_history->GetHistoryFile(i));
    const std::vector<wxString> labels = MakeLabels(paths);
    for (wxList::compatibility_iterator node = m_history->GetMenus().GetFirst(); node; node = node->GetNext()) {
        auto* menu = static_cast<wxMenu*>(node->GetData());
        for (size_t i = 0; i < paths.size(); ++i) {
            if (wxMenuItem* item = menu->FindItem(m_history->GetBaseId() + static_cast<int>(i))) {
                item->SetItemLabel(labels[i]);
                item->SetHelp(paths[i]);
            }
        }
    }
}

void CFileHistory::Refresh()
{
    DropMissingFiles();
    RenewMenus();
}

void CFileHistory::Remove(size_t index)
{
    if (index >= m_history->GetCount())
        return;
    m_history->RemoveFileFromHistory(index);
    RenewMenus();
}

void CFileHistory::RemoveFile(const wxString& path)
{
    const wxString normalised = Normalised(path);
    for (size_t i = 0; i < m_history->GetCount(); ++i)
        if (m_history->GetHistoryFile(i) == normalised) {
            Remove(i);
            return;
        }
}

void CFileHistory::UseMenu(wxMenu* menu)
{
    if (!menu)
        return;
    m_history->UseMenu(menu);
    m_history->AddFilesToMenu(menu);
    Relabel();
}

int CFileHistory::GetBaseId() const
{
    return m_history->GetBaseId();
}

size_t CFileHistory::GetCount() const
{
    return m_history->GetCount();
}

size_t CFileHistory::GetMaxFiles() const
{
    return m_history->GetMaxFiles();
}

wxString CFileHistory::GetHistoryFile(size_t index) const
{
    return index < m_history->GetCount() ? m_history->GetHistoryFile(index) : wxString();
}
