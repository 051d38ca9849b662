// The shared fixture of the keyboard tests: a project manager with its
// scripted user interface, the undo history, the keyboard engine with a test
// view (which follows the project as the program's view does: undo history
// first, then the engine, and which imports dropped files and copies zones
// when the engine asks), and a keyboard panel in a shown frame with its
// timers fired by hand.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <memory>
#include <string>
#include <vector>

#include "import/import_commands.h"
#include "keyboard/engine.h"
#include "keyboard/kbd_event.h"
#include "keyboard/pnl_keyboard.h"
#include "held_keys.h"
#include "kestor/base/manual_timer.h"
#include "manager_fixture.h"
#include "project/project.h"

namespace KbdTest {

// The view's duties towards the keyboard.
class CTestView : public wxEvtHandler, public Project::IView {
public:
    CTestView();
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& d) override;
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}

    std::vector<CPnlKbdEvent> events; // the keyboard events queued to the view
    std::vector<SImportOutcome> imports;
    std::vector<Project::IView*> followers; // pass the syncs on (a page's top panel)
    int syncs = 0;

private:
    void OnKeyboardEvent(CPnlKbdEvent& event);
};

class KeyboardTest : public ::testing::Test {
protected:
    static constexpr int kPanelWidth = 1000;

    void SetUp() override;
    void TearDown() override;

    Project::CProject& P() { return *manager->GetProject(); }
    // A media file record (the file need not exist).
    int Media(const wchar_t* name = L"/media/a.wav");
    // An enabled zone on root covering bottom .. top (the root alone for -1)
    // with strokes of one media file, the first stroke enabled.
    Project::CZone* Zone(int root, int strokes = 1, int bottom = -1, int top = -1);
    // Every view hears that everything changed.
    void Sync();
    void Pump();
    void FocusKey(int key);
    // The white-key width of the panel's metrics after fitting to the width.
    void FitPanel(int width);

    // Points on the panel.
    wxPoint KeyPoint(int key) const;
    wxPoint BandPoint(int key) const;
    void Mouse(wxEventType type, const wxPoint& point, bool leftDown = false);
    void Press(const wxPoint& point) { Mouse(wxEVT_LEFT_DOWN, point, true); }
    void MoveTo(const wxPoint& point) { Mouse(wxEVT_MOTION, point, true); }
    void Release(const wxPoint& point) { Mouse(wxEVT_LEFT_UP, point); }
    void Hover(const wxPoint& point) { Mouse(wxEVT_MOTION, point); }
    // A drag from one point to another in steps, released at the end.
    void Drag(const wxPoint& from, const wxPoint& to, int steps = 4);
    // The first of the panel's timers (its cursor delay).
    Kestor::CManualTimer& CursorTimer() { return *timers.timers.at(0); }
    const Kbd::CKeyGeometry& Geometry() const { return panel->GetGeometry(); }
    // The kinds of the keyboard events that reached the frame (sent by the panel).
    std::vector<int> PanelEventKinds() const;
    // The root keys of the project's zones, ascending, "root:bottom-top" each.
    std::string ZoneList();

    VeskTest::CScratchDir dir;
    ManagerTest::CFakeUI ui;
    ManagerTest::CFakeSettings settings;
    CTestView view;
    std::unique_ptr<CProjectManager> manager;
    Kestor::CManualTimers timers;
    Kbd::CEngine* engine = nullptr;
    wxFrame* frame = nullptr;
    CPnlKeyboard* panel = nullptr;
    std::vector<CPnlKbdEvent> panelEvents;
    int mediaId = -1;

private:
    wxLogStderr m_log;
    wxLog* m_oldLog = nullptr;
};

// A project whose keyboard is full: every key of the range holds a zone of
// 16 strokes (92 keys, 1,472 strokes).
void FillKeyboard(Project::CProject& project, int mediaId);

} // namespace KbdTest

namespace KbdTest {

// Holds modifier keys down while it lives: the keyboard reads the live
// modifier state, as the program does.
using VeskTest::CHeldKeys;

// Counts the repaints the engine asks of a panel.
class CCountingPanel : public Kbd::IKeyboardPnl {
public:
    void Invalidate() override { ++invalidations; }
    void Freeze() override {}
    void Thaw() override {}
    void UpdateHover() override {}
    int invalidations = 0;
};

} // namespace KbdTest
