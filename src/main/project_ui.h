// The project manager's user interface and settings for the real program:
// the program's message box and file dialog with the main frame as parent,
// the settings of "/Global", the recent-projects list of the File menu and
// the application's private temporary folder.
#pragma once

#include <memory>

#include "project/manager/shell_hooks.h"

class CFileDialogFilter;
class wxFileHistory;
class wxFrame;
class wxWindow;

namespace Kestor::FileSystem {
class CTempFolder;
}

class CProjectUI : public IProjectUI {
public:
    explicit CProjectUI(wxFrame* frame) : m_frame(frame) {}

    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override;
    EAnswer Ask(const wxString& caption, const wxString& text, bool withCancel) override;
    bool ChooseFileToOpen(const SFileDialogRequest& request, wxString& path) override;
    bool ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder) override;
    void SetTitle(const wxString& title) override;
    void EnableUI(bool enabled) override;
    void SetProgress(int percent) override {}

    bool IsUIEnabled() const { return m_enabled; }
    // "Description (*.a;*.b)|*.a;*.b" as a filter record.
    static CFileDialogFilter FilterFromWildcard(const wxString& wildcard);

private:
    wxFrame* m_frame;
    bool m_enabled = true;
};

class CAppSettings : public IProjectSettings {
public:
    // Reads "/Global" and "/FileHistory"; creates the default project folder.
    CAppSettings();
    // Writes them back.
    ~CAppSettings() override;

    wxString GetProjectFileDir() const override { return m_projectFileDir; }
    void SetProjectFileDir(const wxString& folder) override { m_projectFileDir = folder; }
    wxString GetWorkingDir() const override { return m_workingDir; }
    wxString GetDefaultProjectDir() const override { return m_defaultProjectDir; }
    wxString GetTempFolder() const override;
    void AddFileToHistory(const wxString& path) override;

    wxFileHistory& GetFileHistory() { return *m_history; }

private:
    wxString m_projectFileDir;
    wxString m_workingDir;
    wxString m_defaultProjectDir;
    std::unique_ptr<wxFileHistory> m_history;
    std::unique_ptr<Kestor::FileSystem::CTempFolder> m_temp;
};
