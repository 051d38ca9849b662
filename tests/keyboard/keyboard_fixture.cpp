/*
 * Sets up and drives the keyboard tests' world: project manager, engine and panel are built in
 * dependency order and taken down with the panel's frame first. Mouse helpers build wx events and
 * hand them straight to the panel, whose immediate reactions are done on return, while queued ones
 * need Pump. Project changes come back through the test view, which passes each sync to the undo
 * history, the engine and the followers, and carries out the edits the engine asks for. Tests that
 * add zones call Sync before they rely on the keyboard's state.
 */
#include "keyboard_fixture.h"

#include <sstream>

#include "../project/project_fixture.h"
#include "kestor/product/limits.h"
#include "project/manager/undo_history.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/sync_scope.h"
#include "test_support.h"
#include "widgets/gui_style.h"

namespace KbdTest {

CTestView::CTestView()
{
    Bind(EVT_PNL_KBD, &CTestView::OnKeyboardEvent, this);
}

void CTestView::OnSync(Project::CProject* project, const Project::CSyncDescriptor& d)
{
    ++syncs;
    if (CUndoHistory* history = CUndoHistory::Get())
        history->OnProjectSync(project, d);
    if (Kbd::CEngine* engine = Kbd::CEngine::Get())
        engine->OnSync(project, d);
    // Followers come last, so they find the engine already brought up to date.
    for (Project::IView* follower : followers)
        follower->OnSync(project, d);
}

void CTestView::OnKeyboardEvent(CPnlKbdEvent& event)
{
    // Recorded before the manager check, so a test sees the event even when no project can be
    // edited.
    events.push_back(event);
    CProjectManager* manager = CProjectManager::Get();
    if (!manager)
        return;
    Project::CProject& project = *manager->GetProject();
    if (event.GetKind() == CPnlKbdEvent::kFilesDropped) {
        imports.push_back(ImportDroppedFiles(project, event.GetFiles(), event.GetKey(), false, ImportSettings(),
                                             nullptr));
    } else if (event.GetKind() == CPnlKbdEvent::kZonesCopied) {
        Project::CSyncScope scope(&project);
        project.CopySelectedZonesToKey(event.GetKey());
    }
}

void KeyboardTest::SetUp()
{
    // Errors go to the test's output, never into a dialog.
    m_oldLog = wxLog::SetActiveTarget(&m_log);
    // Events left over from an earlier test are drained before anything here can receive them.
    VeskTest::PumpPendingEvents();
    SetAppContentScaleFactor(1.0);
    (new CGuiStyle)->Init();
    new CUndoHistory;
    settings.projectFileDir = ManagerTest::W(dir / "projects");
    settings.workingDir = ManagerTest::W(dir / "work");
    settings.defaultProjectDir = ManagerTest::W(dir / "default");
    settings.tempFolder = ManagerTest::W(dir / "apptemp");
    manager = std::make_unique<CProjectManager>(&view, &ui, &settings);
    engine = Kbd::CEngine::Create(&view);
    // This must come before the panel is made, or its timers would not be the manual ones that
    // CursorTimer takes from the list.
    CPnlKeyboard::SetTimerFactory(timers.Factory());
    frame = new wxFrame(nullptr, wxID_ANY, "keyboard", wxPoint(0, 0), wxSize(1100, 800));
    frame->Bind(EVT_PNL_KBD, [this](CPnlKbdEvent& event) { panelEvents.push_back(event); });
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    panel = new CPnlKeyboard;
    panel->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(kPanelWidth, 120));
    FitPanel(kPanelWidth);
    mediaId = Media();
    Pump();
    // Steps made while setting up, such as adding the media record, are dropped so that tests
    // count only their own.
    CUndoHistory::Get()->Clear();
}

void KeyboardTest::TearDown()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse, which a test
    // that stops in mid-drag can leave behind.
    if (wxWindow* captured = wxWindow::GetCapture())
        captured->ReleaseMouse();
    // The frame deletes the panel as its child, while the engine and the manager still exist.
    delete frame;
    Pump();
    // The factory is static and tied to this fixture's timers, so it must not outlast them.
    CPnlKeyboard::SetTimerFactory({});
    Kbd::CEngine::Destroy();
    manager.reset();
    CUndoHistory::Destroy();
    CGuiStyle::Destroy();
    Pump();
    // m_log is a member and dies with the fixture, so the old target has to be back before then.
    wxLog::SetActiveTarget(m_oldLog);
}

int KeyboardTest::Media(const wchar_t* name)
{
    return ProjectTest::AddMedia(P(), name)->GetId();
}

Project::CZone* KeyboardTest::Zone(int root, int strokes, int bottom, int top)
{
    return ProjectTest::AddZone(P(), root, strokes, mediaId, bottom, top);
}

void KeyboardTest::Pump()
{
    VeskTest::PumpPendingEvents();
}

void KeyboardTest::Sync()
{
    // Sorting comes first, so the views are refreshed from the final order.
    P().SortZones();
    P().RefreshAll();
    Pump();
}

void KeyboardTest::FocusKey(int key)
{
    P().FocusKey(key, false);
    Pump();
}

void KeyboardTest::FitPanel(int width)
{
    Kbd::SKeyMetrics metrics;
    wxSize size;
    // The second pass fits again with the first pass's metrics already set. A pass that returns
    // false sets none, and the panel takes the size from the last call.
    for (int i = 0; i < 2; ++i)
        if (panel->FitMetrics(width, 120, metrics, size))
            panel->SetMetrics(metrics);
    panel->SetSize(size);
    Pump();
}

wxPoint KeyboardTest::KeyPoint(int key) const
{
    // A black key is hit at its centre. A white key's centre line can run under a black key, so
    // its point lies 4 pixels below them: with a header of 20, a band of 16 and black keys of 50,
    // y is 90.
    const auto& k = Geometry().GetKeyPoints(key);
    if (engine->GetLayout().IsBlack(key))
        return k[Kbd::CKeyGeometry::kCentre];
    // Below the black keys, above the octave names.
    const int top = Geometry().GetMetrics().headerHeight + Geometry().GetMetrics().zoneBandHeight;
    return wxPoint(k[3].x + Geometry().GetMetrics().whiteKeyWidth / 2,
                   top + Geometry().GetMetrics().blackKeyHeight + 4);
}

wxPoint KeyboardTest::BandPoint(int key) const
{
    const Kbd::SKeyMetrics& m = Geometry().GetMetrics();
    return wxPoint(Geometry().GetKeyCentre(key), m.headerHeight + m.zoneBandHeight / 2);
}

void KeyboardTest::Mouse(wxEventType type, const wxPoint& point, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(panel);
    event.SetId(panel->GetId());
    // A synthetic event carries no button state of its own, so a motion counts as a drag only if
    // this is set.
    event.m_leftDown = leftDown;
    panel->GetEventHandler()->ProcessEvent(event);
}

void KeyboardTest::Drag(const wxPoint& from, const wxPoint& to, int steps)
{
    Press(from);
    // Multiplying before dividing makes the last step land exactly on the target: 10 pixels in 4
    // steps give offsets 2, 5, 7 and 10, where dividing first would stop at 8. With 0 steps there
    // is no motion at all.
    for (int i = 1; i <= steps; ++i)
        MoveTo(from + (to - from) * i / steps);
    Release(to);
    Pump();
}

std::vector<int> KeyboardTest::PanelEventKinds() const
{
    std::vector<int> kinds;
    for (const CPnlKbdEvent& e : panelEvents)
        kinds.push_back(e.GetKind());
    return kinds;
}

std::string KeyboardTest::ZoneList()
{
    std::ostringstream out;
    const auto& zones = P().GetZones();
    // Sorted zones are stored from the highest root down, so reading backwards gives ascending
    // roots. A zone on root 60 covering 53 to 64 with two strokes prints as "60:53-64/2".
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
        if (it != zones.rbegin())
            out << " ";
        out << (*it)->GetRootKey() << ":" << (*it)->GetBottomKey() << "-" << (*it)->GetTopKey() << "/"
            << (*it)->GetStrokeCount();
    }
    return out.str();
}

void FillKeyboard(Project::CProject& project, int mediaId)
{
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    // Both limits are included. One sort after the loop serves all the zones, and RefreshAll is
    // left to the caller.
    for (int key = limits.GetLowestKey(); key <= limits.GetHighestKey(); ++key)
        ProjectTest::AddZone(project, key, 16, mediaId);
    project.SortZones();
}

} // namespace KbdTest
