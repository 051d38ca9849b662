// The project manager's user interface and settings for the real program:
// the program's message box and file dialog with the main frame as parent,
// and the settings, the recent-projects list and the temporary folder as the
// project manager sees them.
#pragma once

#include <memory>

#include "project/manager/shell_hooks.h"

class CAppSettings;
class CFileDialogFilter;
class wxFrame;
class wxWindow;

class CProjectUI : public IProjectUI {
public:
    explicit CProjectUI(wxFrame* frame) : m_frame(frame) {}

    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override;
    EAnswer Ask(const wxString& caption, const wxString& text, bool withCancel) override;
    EAnswer AskDefaultNo(const wxString& caption, const wxString& text) override;
    bool ChooseFileToOpen(const SFileDialogRequest& request, wxString& path) override;
    bool ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder) override;
    bool ChooseFilesToOpen(const SFileDialogRequest& request, wxArrayString& paths) override;
    bool ChooseFolder(const wxString& message, const wxString& folder, wxString& path) override;
    int RunModal(wxDialog& dialog) override;
    void SetTitle(const wxString& title) override;
    // The main frame's busy lock.
    void EnableUI(bool enabled) override;
    // The global progress sink shows it.
    void SetProgress(int percent) override;

    // "Description (*.a;*.b)|*.a;*.b" as a filter record.
    static CFileDialogFilter FilterFromWildcard(const wxString& wildcard);

private:
    wxFrame* m_frame;
};

// The project manager's view of the settings: the "/Global" record, the
// recent projects (CFileHistory) and the application's private temporary
// folder.
class CProjectSettings : public IProjectSettings {
public:
    CProjectSettings(CAppSettings& settings, const wxString& tempFolder);

    wxString GetProjectFileDir() const override;
    void SetProjectFileDir(const wxString& folder) override;
    wxString GetWorkingDir() const override;
    wxString GetDefaultProjectDir() const override;
    wxString GetTempFolder() const override { return m_tempFolder; }
    void AddFileToHistory(const wxString& path) override;

private:
    CAppSettings& m_settings;
    wxString m_tempFolder;
};
