// The main frame: the File and Edit menus over the project manager, the undo
// history, the zone clipboard and the sample warnings, which it creates and
// deletes. It is also the main view the project manager relays to.
#pragma once

#include <memory>

#include <wx/frame.h>

#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/sync_handler.h"

class CAppSettings;
class CProjectManager;
class CProjectUI;
class IProjectSettings;

class CMainFrame : public wxFrame, public Project::IView, public IUndoUI, public IClipboardHandlerUI {
public:
    enum {
        ID_NEW = wxID_NEW,
        ID_OPEN = wxID_OPEN,
        ID_SAVE = wxID_SAVE,
        ID_SAVE_AS = wxID_SAVEAS,
        ID_CLOSE = wxID_CLOSE,
        ID_UNDO = wxID_UNDO,
        ID_REDO = wxID_REDO,
        ID_PASTE = wxID_PASTE,
        ID_CONSOLIDATE = wxID_HIGHEST + 1,
    };

    // settings null: the program's own settings and recent-projects list.
    explicit CMainFrame(const wxString& appName, IProjectSettings* settings = nullptr);
    ~CMainFrame() override;

    CProjectManager& GetManager() { return *m_manager; }
    CProjectUI& GetProjectUI() { return *m_ui; }

    // Project::IView.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;
    // IUndoUI, IClipboardHandlerUI.
    void OnUndoStateChanged() override;
    void ClipboardChanged() override;

    // The File commands; false when the user kept the project open.
    bool CloseProject();
    void OpenProject();

private:
    void OnMenu(wxCommandEvent& event);
    void OnRecent(wxCommandEvent& event);
    void OnUpdateConsolidate(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    wxString ProjectFileDir() const;

    std::unique_ptr<CAppSettings> m_ownSettings;
    IProjectSettings* m_settings;
    std::unique_ptr<CProjectUI> m_ui;
    std::unique_ptr<CProjectManager> m_manager;
};
