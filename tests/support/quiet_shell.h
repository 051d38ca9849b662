// The shell's side of the project manager for programs without a window of
// their own (the widget gallery, the benchmarks): no questions asked, no
// boxes shown, every folder one folder.
#pragma once

#include <wx/string.h>

#include "project/manager/shell_hooks.h"

namespace VeskTest {

class CQuietUI : public IProjectUI {
public:
    void ShowMessage(const wxString&, const wxString&, EMessageIcon) override {}
    EAnswer Ask(const wxString&, const wxString&, bool) override { return EAnswer::kNo; }
    bool ChooseFileToOpen(const SFileDialogRequest&, wxString&) override { return false; }
    bool ChooseFileToSave(const SFileDialogRequest&, wxString&, bool&) override { return false; }
    void SetTitle(const wxString&) override {}
    void EnableUI(bool) override {}
    void SetProgress(int) override {}
};

class CFolderSettings : public IProjectSettings {
public:
    explicit CFolderSettings(const wxString& folder) : m_folder(folder) {}
    wxString GetProjectFileDir() const override { return m_folder; }
    void SetProjectFileDir(const wxString&) override {}
    wxString GetWorkingDir() const override { return m_folder; }
    wxString GetDefaultProjectDir() const override { return m_folder; }
    wxString GetTempFolder() const override { return m_folder; }
    void AddFileToHistory(const wxString&) override {}

private:
    wxString m_folder;
};

} // namespace VeskTest
