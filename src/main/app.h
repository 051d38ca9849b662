// The program's application object: start-up and shut-down, and the services
// the rest of the program reaches through CApp::Get (or wxGetApp in the
// program): the settings, the main frame, the display scale, the private
// temporary folder, the busy lock and a delayed relayout of the main window.
#pragma once

#include <memory>

#include <wx/timer.h>

#include "kestor/ui/application.h"

class CAppSettings;
class CMainFrame;
class wxActivateEvent;
class wxCloseEvent;
class wxMouseEvent;

namespace Kestor::FileSystem {
class CTempFolder;
}

namespace VAudio {
class CAudioHandler;
}

class CApp : public Kestor::CApplication {
public:
    static constexpr int kRelayoutTimerId = 33333;

    CApp();
    ~CApp() override;

    // The one application object; null before it is made and after it is gone.
    static CApp* Get();

    bool OnInit() override;
    int OnExit() override;

    CAppSettings* GetSettings() const { return m_settings; }
    CMainFrame* GetMainFrame() const { return m_mainFrame; }
    double GetContentScaleFactor() const { return m_scale; }
    // The private temporary folder when it exists, else the WorkingDir setting.
    wxString GetWorkFolder() const;
    bool IsInTempFolder(const wxString& path) const;
    static float GetDefaultAudioLevel() { return 0.8f; }
    // The view's audio handler (null before the main frame is up).
    VAudio::CAudioHandler* GetAudioHandler() const;
    bool IsExiting() const { return m_exiting; }

    // These do nothing while the main frame does not exist.
    void EnableUI(bool enable);
    void SetRecording(bool recording);
    void UpdateUI();
    void CheckMenuItem(const wxString& menu, const wxString& item, bool check);
    void EnableMenuItem(const wxString& menu, const wxString& item, bool enable);
    void OpenFile(const wxString& path);
    // Only once the main frame exists.
    bool IsUIEnabled() const;
    bool IsRecording() const;
    void RaiseMainFrame();
    // (Re)starts the 100 ms one-shot relayout of the main frame.
    void RequestRelayout();

    // The main frame tells the application when it goes.
    void OnMainFrameDestroyed(CMainFrame* frame)
    {
        if (m_mainFrame == frame)
            m_mainFrame = nullptr;
    }

    // Start-up steps, also used by the tests.
    static void LoadLayouts();
    static void AddProgramLayoutHandlers();
    // Frame size for a display scale: 1024 x 720 times the scale, truncated.
    static wxSize ScaledFrameSize(double scale);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnRelayout(wxTimerEvent& event);
    void OnSignalPoll(wxTimerEvent& event);
    // The desktop session ends: the main window closes as its close button
    // closes it (CMainFrame::EndSession).
    void OnEndSession(wxCloseEvent& event);

    CMainFrame* m_mainFrame = nullptr;
    CAppSettings* m_settings = nullptr;
    double m_scale = 1.0;
    wxTimer m_relayoutTimer;
    wxTimer m_signalTimer;
    Kestor::FileSystem::CTempFolder* m_tempFolder = nullptr;
    bool m_exiting = false;

    wxDECLARE_EVENT_TABLE();
};
