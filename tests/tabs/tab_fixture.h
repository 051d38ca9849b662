// The real pages inside the real view and frame, on the scripted sound card:
// the global progress sink shows on a progress panel of the frame and every
// report it makes is kept (state, text, percent), the application settings
// are the test's, and runs of the worker pool are waited for with the event
// loop running as the program's would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/xrc/xmlres.h>

#include "project/project.h"
#include "project/sync_handler.h"
#include "view_fixture.h"

class CProgressPnl;
class wxButton;
class wxCheckBox;
class wxSpinButton;
class wxTextCtrl;
class CTabBase;
class CEventAppState;

namespace TabTest {

// One report of the progress sink.
struct SReport {
    int state = -1;
    std::string text; // empty: the report carried no text
    int percent = -1;
};

// Keeps every report of the progress sink; onReport may act on one (press
// cancel, start another run).
class CReportLog : public wxEvtHandler {
public:
    CReportLog();
    std::vector<SReport> reports;
    std::function<void(const SReport&)> onReport;
    // The texts in order, and the percents.
    std::vector<std::string> Texts() const;
    std::vector<int> Percents() const;
    bool HasText(const std::string& text) const;
    const SReport* LastWithState() const;

private:
    void OnState(CEventAppState& event);
};

// What a user's typing and clicks raise, sent to a control as the toolkit
// would (command events then rise to the page).
void Send(wxWindow* target, wxEvent& event);
// The text into a field, then Enter.
void Enter(wxTextCtrl* field, const wxString& text);
// The text into a field as typed (the change event).
void TypeText(wxTextCtrl* field, const wxString& text);
void Click(wxCheckBox* box, bool on);
void Press(wxButton* button);
void Spin(wxSpinButton* button, bool up);
// A control of the page by its layout id, as its class (null when it is not).
template <class T> T* Control(wxWindow* page, const char* id)
{
    return dynamic_cast<T*>(page->FindWindow(wxXmlResource::GetXRCID(id)));
}

// Counts the project's syncs while it is attached.
class CSyncCounter : public Project::IView {
public:
    explicit CSyncCounter(Project::CProject& project) : m_project(project) { m_project.AddView(this); }
    ~CSyncCounter() override { m_project.RemoveView(this); }
    void OnSync(Project::CProject*, const Project::CSyncDescriptor&) override { ++syncs; }
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}
    int syncs = 0;

private:
    Project::CProject& m_project;
};

class CTabTest : public ViewTest::CViewTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The notebook's page object of the id, as its class.
    template <class T> T* Page(int pageId) { return dynamic_cast<T*>(View().GetPage(pageId)); }
    // Shows the page (it becomes the active page and is synced in full).
    void ShowPage(int pageId);
    // Shows the frame on the display (the tests' frame is not shown unless
    // a test asks) and lets it lay out until the window has a size: false
    // when it never gets one.
    bool ShowFrameUntilSized(wxWindow* window);
    // Lets the event loop run (timers too) until done() holds; false after
    // a generous bound that only a hung run reaches.
    bool RunUntil(const std::function<bool()>& done);
    // The window and every window inside it are enabled (a drawn control
    // enables its parts, not itself).
    static bool Usable(const wxWindow* window);
    // A click of the progress panel's cancel button.
    void PressCancel();
    // A zone on the key with one enabled stroke over the whole of a PCM
    // recording (a decaying tone of the key's note), focused.
    Project::CStroke* AddRecording(const std::string& name, int key, int bits = 16, int channels = 1,
                                   int rate = 44100, int frames = 8000);
    // The files of a folder, by name.
    std::vector<std::string> FilesIn(const std::string& folder) const;

    CProgressPnl* m_panel = nullptr;
    CReportLog m_log;
};

} // namespace TabTest
