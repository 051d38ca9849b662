// The screenshot tour: with the environment variable VESK_SCREENSHOTS set to a
// folder, the program, once its main window shows, writes one PNG file per
// window into that folder and ends. It pictures the main window at its
// default size and at the smallest size it allows, every page of the view
// at both sizes, and every dialog the tour's table lists (opened through the
// program's own commands, pictured, then cancelled). scripts/screenshots.sh
// runs it; a new page joins by itself, a new dialog by a row of the table.
#pragma once

#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/timer.h>

class wxFrame;
class wxWindow;

class CScreenshotTour : public wxEvtHandler, private wxModalDialogHook {
public:
    static constexpr const char* kEnvironmentVariable = "VESK_SCREENSHOTS";

    // Starts the tour of the frame when the environment asks for one.
    static void StartIfAsked(wxFrame* frame);

    CScreenshotTour(wxFrame* frame, const wxString& folder);
    ~CScreenshotTour() override;

    // Writes a picture of the window as it shows on the screen.
    static bool SaveWindowPicture(wxWindow* window, const wxString& path);

private:
    struct SStep {
        wxString name;
        std::function<void()> prepare;
        // True when the window to picture is a dialog the step opens.
        bool dialog = false;
    };

    void BuildSteps();
    void OnTick(wxTimerEvent& event);
    void Capture(wxWindow* window, const wxString& name);
    void Finish();
    // wxModalDialogHook: the modal dialog shown now (native ones included).
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

    wxFrame* m_frame;
    wxString m_folder;
    std::vector<SStep> m_steps;
    size_t m_step = 0;
    int m_ticks = 0;
    bool m_prepared = false;
    wxDialog* m_modal = nullptr;
    wxTimer m_timer;
};
