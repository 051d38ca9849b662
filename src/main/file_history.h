// The recently used project files: at most ten paths, newest first, kept in
// the group "/FileHistory" of the user's configuration ("file1" ... "file10")
// and shown as a menu of their own whose entry i sends the command id
// 5051 + i. One object for the program, made and destroyed by the main
// frame; the list is written only by the close that ends the program.
//
// The list never holds the same file twice (paths are made absolute before
// they are compared) nor a file that no longer exists: entries whose files
// are gone are dropped when the list is read and whenever its menu is
// refreshed.
//
// Every entry's menu item reads the same way: its number and the file's
// name, and where entries share a name, the end of the folder that tells
// them apart ("2 Old/My Piano.vsmpproj"); the item's help text is the full
// path.
#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

class wxConfigBase;
class wxFileHistory;
class wxMenu;

class CFileHistory {
public:
    static constexpr size_t kMaxFiles = 10;

    // Makes the object with its menu and loads the group (config null: the
    // application's configuration at the time of each read and write).
    static CFileHistory* Create(size_t maxFiles, wxConfigBase* config = nullptr);
    // Deletes the object without saving it.
    static void Destroy();
    static CFileHistory* Get();

    ~CFileHistory();
    CFileHistory(const CFileHistory&) = delete;
    CFileHistory& operator=(const CFileHistory&) = delete;

    // Writes the group.
    void Save();
    // The path becomes the newest entry (an equal one moves to the top; the
    // oldest drops beyond the maximum). Empty paths are ignored; the newest
    // entry added again changes nothing (not even the menus' items).
    void AddFileToHistory(const wxString& path);
    // Drops entries whose files are gone and renews the menus.
    void Refresh();
    void Remove(size_t index);
    // Removes the entry of that file, when the list holds one.
    void RemoveFile(const wxString& path);
    // The history also fills this menu (not owned).
    void UseMenu(wxMenu* menu);
    wxMenu* GetMenu() const { return m_menu.get(); }

    int GetBaseId() const;
    size_t GetCount() const;
    size_t GetMaxFiles() const;
    wxString GetHistoryFile(size_t index) const;

    // The menu labels of the paths, in their order (see above).
    static std::vector<wxString> MakeLabels(const std::vector<wxString>& paths);

private:
    CFileHistory(size_t maxFiles, wxConfigBase* config);
    void DropMissingFiles();
    void RenewMenus();
    // Gives every menu's items their labels and help texts.
    void Relabel();

    std::unique_ptr<wxFileHistory> m_history;
    std::unique_ptr<wxMenu> m_menu;
    wxConfigBase* m_config;
};
