// The screenshot tour: with the environment variable VESK_SCREENSHOTS set to a
// folder, the program, once its main window shows, shows each of its windows
// in turn and ends: the main window at its default size, at the smallest
// size it allows and maximised on a 1920 x 1080 display (when the display is
// that large), every page of the view at the first two sizes, and every dialog the
// tour's table lists (opened through the program's own commands, then
// cancelled), then the main window and the configuration dialog with the
// focus mark of a control that the keyboard reached. For each window it writes "capture NAME X Y WIDTH HEIGHT" on its
// standard output and waits until FOLDER/NAME.png exists: the capturer that
// scripts/screenshots.sh runs beside it takes the picture from the display.
// A new page joins by itself, a new dialog by a row of the table. Pages are
// pictured in expert mode, where the notebook takes the simple page's place.
// Closing the window at the end answers No to the question whether to save
// the project (nobody is there to answer it).
#pragma once

#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/timer.h>

class CMainFrame;
class wxWindow;

class CScreenshotTour : public wxEvtHandler, private wxModalDialogHook {
public:
    static constexpr const char* kEnvironmentVariable = "VESK_SCREENSHOTS";

    // Starts the tour of the frame when the environment asks for one.
    static void StartIfAsked(CMainFrame* frame);

    CScreenshotTour(CMainFrame* frame, const wxString& folder);
    // "page_" and the page name in lower case, words joined by "_".
    static wxString PageFileName(const wxString& pageName);
    ~CScreenshotTour() override;


private:
    struct SStep {
        wxString name;
        std::function<void()> prepare;
        // True when the window to picture is a dialog the step opens.
        bool dialog = false;
        // The dialog's control that gets the keyboard's focus (with its
        // mark) when it shows; wxID_NONE for none.
        int focus = wxID_NONE;
    };

    void BuildSteps();
    void OnTick(wxTimerEvent& event);
    // Asks the capturer for the window's picture.
    void Capture(wxWindow* window, const wxString& name);
    void EndStep();
    static wxRect PictureRect(wxWindow* window);
    void Finish();
    // wxModalDialogHook: the modal dialog shown now (native ones included).
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

    CMainFrame* m_frame;
    wxString m_folder;
    std::vector<SStep> m_steps;
    size_t m_step = 0;
    int m_ticks = 0;
    int m_shownTicks = 0;
    bool m_prepared = false;
    wxDialog* m_modal = nullptr;
    // Set when the tour closes the window: every question is answered No.
    bool m_closing = false;
    wxString m_waitingFor;
    int m_waitTicks = 0;
    wxTimer m_timer;
};
