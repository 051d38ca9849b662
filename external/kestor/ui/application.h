// The application base class: carries the program's name, version and build,
// sets up the toolkit services every window needs (vendor and application
// names, the settings store, image and layout handlers), answers whether the
// program already runs for this user, keeps the main window's geometry under
// "/Window" and runs the exit hooks when the program ends.
#pragma once

#include "kestor/base/window_geometry.h"

#include <wx/app.h>
#include <wx/gdicmn.h>

class wxConfigBase;
class wxSingleInstanceChecker;
class wxTopLevelWindow;

namespace Kestor {

class CApplication : public wxApp {
public:
    CApplication();
    explicit CApplication(const wxString& name);
    CApplication(const wxString& name, int version, int build, int branchBuild);
    // Build text: "branch,build" or a plain build number.
    CApplication(const wxString& name, int version, const wxString& buildText);
    ~CApplication() override;

    // The application object constructed last.
    static CApplication* Get();
    using wxApp::SetInstance;
    static void SetInstance(CApplication* app);

    wxString GetName() const { return m_name; }
    int GetVersion() const { return m_version; }
    int GetBuild() const { return m_build; }
    wxString GetBranch() const { return m_branch; }
    bool HasBranch() const { return !m_branch.empty(); }
    int GetBranchBuild() const { return m_branchBuild; }
    // "Name v4.30 build 1580", or "... build beta_7" on a branch.
    wxString GetVersionText() const;
    // Valid after OnInit until OnExit.
    wxConfigBase* GetConfig() const { return m_config; }

    // Start-up: geometry defaults, vendor and application names, the settings
    // store (a file in the user's XDG configuration folder unless one was set
    // already), image handlers (XPM, PNG, JPEG, GIF) and all layout handlers.
    bool OnInit() override;
    // Runs the exit hooks, deletes the settings store (writing it) and
    // releases the single-instance lock.
    int OnExit() override;
    // True when another process of the same user holds the lock named after
    // the application and the user id; the lock is held until exit.
    bool IsAnotherInstanceRunning();
    // Folder of the single-instance lock file (default: the home folder).
    void SetInstanceLockFolder(const wxString& folder) { m_lockFolder = folder; }
    static void RunExitHooks();
    void RaiseWindow(wxTopLevelWindow* frame);

    void SetDefaultPosition(const wxPoint& pos);
    void SetDefaultSize(const wxSize& size);
    void SetMinSize(const wxSize& size);
    void SetMaxSize(const wxSize& size);
    wxSize GetMinSize() const;
    wxSize GetMaxSize() const;
    wxSize GetDefaultSize() const;
    wxPoint GetDefaultPosition() const;

    // Window geometry under "/Window", held on a display and within the limits.
    void LoadWindowGeometry(wxPoint& pos, wxSize& size, bool* maximized = nullptr) const;
    void SaveWindowGeometry(const wxPoint& pos, const wxSize& size, bool maximized) const;
    bool HasWindowGeometry() const;
    int CenterOnDisplay(wxPoint& pos, const wxSize& size) const;
    int CheckPosition(wxPoint& pos) const;
    void ClampSize(const wxPoint& pos, wxSize& size) const;

private:
    wxString m_name;
    int m_version = 0;
    int m_build = 0;
    wxString m_branch;
    int m_branchBuild = 0;
    wxSingleInstanceChecker* m_checker = nullptr;
    wxConfigBase* m_config = nullptr;
    CWindowGeometry m_geometry;
    wxString m_lockFolder;

    wxDECLARE_CLASS(CApplication);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor
