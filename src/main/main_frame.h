// The main frame: built from its layout (menu bar, view, progress strip), it
// creates the global progress sink, the limits record, the undo history, the
// zone clipboard, the sample warnings and the project manager, and deletes
// them. It is also the main view the project manager relays to.
#pragma once

#include <memory>

#include <wx/frame.h>
#include <wx/xrc/xmlres.h>

#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/sync_handler.h"

class CAppSettings;
class CProgressPnl;
class CView;
class CProjectManager;
class CProjectSettings;
class CProjectUI;
class IProjectSettings;

namespace Kestor::FileSystem {
class CTempFolder;
}
namespace VAudio {
class CAudioCacheHooks;
class CStrokeCache;
class CThumbFileList;
} // namespace VAudio

class CMainFrame : public wxFrame, public Project::IView, public IUndoUI, public IClipboardHandlerUI {
public:
    // Command ids of the layout.
    static inline const int ID_NEW = wxXmlResource::GetXRCID("ID_MENUITEM_NEW_PROJECT");
    static inline const int ID_OPEN = wxXmlResource::GetXRCID("ID_MENUITEM_OPEN_PROJECT");
    static inline const int ID_SAVE = wxXmlResource::GetXRCID("ID_MENUITEM_SAVE_PROJECT");
    static inline const int ID_SAVE_AS = wxXmlResource::GetXRCID("ID_MENUITEM_SAVEAS_PROJECT");
    static inline const int ID_CLOSE = wxXmlResource::GetXRCID("ID_CLOSE_PROJECT");
    static inline const int ID_CONSOLIDATE = wxXmlResource::GetXRCID("ID_MENUITEM_CONSOLIDATE_PROJECT");
    static inline const int ID_EXIT = wxXmlResource::GetXRCID("ID_MENUITEM_EXIT");
    static inline const int ID_UNDO = wxXmlResource::GetXRCID("ID_MENUITEM_UNDO");
    static inline const int ID_REDO = wxXmlResource::GetXRCID("ID_MENUITEM_REDO");
    static inline const int ID_PASTE = wxXmlResource::GetXRCID("ID_MENUITEM_PASTE_ZONE");

    // settings null: the program's own settings and recent-projects list.
    explicit CMainFrame(const wxString& appName, IProjectSettings* settings = nullptr);
    ~CMainFrame() override;

    // After construction, before the frame is shown: geometry, menus, greeting.
    void InitAfterCreate();

    CProjectManager& GetManager() { return *m_manager; }
    CProjectUI& GetProjectUI() { return *m_ui; }
    CProgressPnl* GetProgressPanel() const { return m_progressPanel; }
    wxWindow* GetViewBase() const { return m_viewBase; }
    CView* GetView() const { return m_view; }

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
    void OpenFile(const wxString& path);

    // The busy lock and the recording flag.
    void EnableUI(bool enable);
    bool IsUIEnabled() const;
    void SetRecording(bool recording) { m_recording = recording; }
    bool IsRecording() const { return m_recording; }
    // Gives the keyboard focus to the simple page.
    void FocusSimplePage();
    void CheckMenuItem(const wxString& menu, const wxString& item, bool check);
    void EnableMenuItem(const wxString& menu, const wxString& item, bool enable);

private:
    void CreateControls(const wxString& appName);
    void OnMenu(wxCommandEvent& event);
    void OnRecent(wxCommandEvent& event);
    void OnUpdateConsolidate(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    wxString ProjectFileDir() const;

    wxString m_appName;
    std::unique_ptr<CAppSettings> m_ownAppSettings;
    std::unique_ptr<Kestor::FileSystem::CTempFolder> m_ownTempFolder;
    std::unique_ptr<CProjectSettings> m_ownSettings;
    IProjectSettings* m_settings;
    std::unique_ptr<CProjectUI> m_ui;
    std::unique_ptr<CProjectManager> m_manager;
    CProgressPnl* m_progressPanel = nullptr;
    wxWindow* m_viewBase = nullptr;
    CView* m_view = nullptr;
    std::unique_ptr<VAudio::CStrokeCache> m_strokeCache;
    std::unique_ptr<VAudio::CThumbFileList> m_thumbs;
    std::unique_ptr<VAudio::CAudioCacheHooks> m_audioCaches;
    bool m_recording = false;
};
