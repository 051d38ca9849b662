// The keyboard focus across a job that keeps the windows from taking input
// (opening a project, consolidating it), pressed and checked on the test's
// own display: the window that had the focus has it again afterwards, in
// simple mode and in expert mode, whether a click or Tab gave it and in
// whichever of the program's windows it was; when the job took that window
// away, the view places the focus as its mode has it. Either way the next key
// reaches its command. A toolbar drop-down opened by keys keeps the focus
// and its mark through its menu, shown by the toolkit, and the job chosen.
#include "frame_fixture.h"

#include <functional>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "display_input.h"
#include "file_history.h"
#include "framework/progress.h"
#include "kestor/ui/widgets.h"
#include "main/notebook.h"
#include "main_frame.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"
#include "widgets/button.h"
#include "widgets/focus_mark.h"
#include "widgets/gui_style.h"
#include "widgets/text_ctrl.h"

namespace FrameTest {
namespace {

class JobFocus : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        AddTones({60, 64});
        m_path = Path("Tones.vsmpproj");
        m_simple = SimplePage();
        ASSERT_NE(m_simple, nullptr);
        ASSERT_EQ(Project::SaveProjectFile(Project(), m_path), Project::ProjectFileError::kSuccess);
        // As the program has it: an open lets the toolkit run at its steps,
        // with the windows disabled.
        m_ui.onProgress = [this](int percent) {
            if (onStep)
                onStep();
            Progress::CProgress::Get()->SetPercent(percent);
        };
        // A project file dropped on the view goes to the frame.
        m_host.onOpenFile = [this](const wxString& file) { Frame().OpenFile(file); };
        ASSERT_TRUE(ShowForInput());
        ASSERT_TRUE(FocusTheView());
    }
    void TearDown() override
    {
        m_ui.onProgress = nullptr;
        m_host.onOpenFile = nullptr;
        SetAppUpdateUIHandler(nullptr);
        CTabSimple::SetRecentProjectsSource(nullptr);
        CFrameTest::TearDown();
    }
    CView& View() { return *Frame().GetView(); }
    wxWindow* Control(const char* id) const { return m_simple->wxWindow::FindWindow(XRCID(id)); }
    // The view places the focus as its mode has it; whether it arrived on a
    // window of the view that the screen shows.
    bool FocusTheView()
    {
        return WaitFor([&] {
            wxWindow* focus = wxWindow::FindFocus();
            if (!focus || !focus->IsShownOnScreen() || !View().IsDescendant(focus))
                View().SetFocus();
            return Shown(wxWindow::FindFocus());
        });
    }
    bool Shown(wxWindow* focus) { return focus && focus->IsShownOnScreen() && View().IsDescendant(focus); }
    void ToExpertMode()
    {
        View().SetExpertMode(true);
        Frame().Layout();
        ASSERT_TRUE(WaitFor([&] { return View().GetNotebook()->IsShownOnScreen(); }));
        ASSERT_TRUE(FocusTheView());
    }
    // The page the view shows, in expert mode when asked (the view stays in
    // it).
    wxWindow* PageInMode(bool expert)
    {
        if (!expert)
            return m_simple;
        ToExpertMode();
        return View().GetNotebook()->GetCurrentPage();
    }
    // Keys are pressed with the pointer on a text that takes no clicks: the
    // simple page's status, or the progress strip, which expert mode shows.
    wxWindow& KeySpot()
    {
        return View().IsExpertMode() ? *Frame().GetProgressPanel()->GetTextCtrl()
                                     : *Control("ID_TEXT_STATUS");
    }
    bool Press(int key, int modifiers, const std::function<bool()>& arrived)
    {
        return PressKey(KeySpot(), wxPoint(2, 2), key, modifiers, arrived);
    }
    // Whether `start` opened the project file: the frame has another project, of that file.
    bool Opens(const std::function<void()>& start)
    {
        const Project::CProject* before = Manager().GetProject();
        start();
        return Manager().GetProject() != before && Manager().GetProjectPath() == m_path;
    }
    // The project opened as a file named on the command line (or by a
    // second start of the program) is.
    bool OpenAsCommandLine()
    {
        return Opens([&] { Frame().OpenFile(m_path); });
    }
    // A project file dropped on the view.
    bool OpenByDrop()
    {
        wxArrayString files;
        files.Add(m_path);
        return Opens([&] { View().DropFiles(files); });
    }
    // The toolkit's events run for a while: what the job left to run later
    // has run.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            wxYield();
            wxMilliSleep(5);
        }
        VeskTest::PumpPendingEvents();
    }
    // Ctrl+, reaches its command (the configuration dialog, which the
    // test's host answers at once), and Tab moves the focus to a control.
    void ExpectKeysReachTheirCommands()
    {
        const size_t dialogs = m_host.dialogs.size();
        EXPECT_TRUE(Press(',', wxMOD_CONTROL, [&] { return m_host.dialogs.size() > dialogs; }))
            << "Ctrl+, did not reach its command";
        wxWindow* before = wxWindow::FindFocus();
        EXPECT_TRUE(Press(WXK_TAB, wxMOD_NONE, [&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus != before && Shown(focus);
        })) << "Tab moved the focus nowhere";
    }

    CTabSimple* m_simple = nullptr;
    wxString m_path;
    // Runs at each step of a job, before the toolkit does.
    std::function<void()> onStep;
};

} // namespace

// In both modes the window that had the focus before an open or a
// consolidation has it again afterwards, and the keys reach their commands
// at once, whichever road the job came by.
TEST_F(JobFocus, AfterAnOpenOrAConsolidationTheFocusIsBackAndTheKeysWorkInBothModes)
{
    const struct {
        const char* road;
        std::function<bool()> run;
    } roads[] = {
        {"the open dialog",
         [&] {
             m_ui.files = {m_path};
             return Opens([&] { Send("ID_MENUITEM_OPEN_PROJECT"); });
         }},
        {"the command line", [&] { return OpenAsCommandLine(); }},
        {"a project file dropped on the window", [&] { return OpenByDrop(); }},
        {"a consolidation",
         [&] {
             // Into the project's own folder (its Save As, when it asks).
             m_ui.files = {m_path};
             Send(CMainFrame::ID_CONSOLIDATE);
             return Manager().IsConsolidated();
         }},
    };
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert ? "expert mode" : "simple mode");
        if (expert)
            ToExpertMode();
        for (const auto& r : roads) {
            SCOPED_TRACE(r.road);
            CFocusMark::ClearMark();
            ASSERT_TRUE(FocusTheView());
            wxWindow* focused = wxWindow::FindFocus();
            ASSERT_TRUE(r.run());
            Settle();
            EXPECT_EQ(wxWindow::FindFocus(), focused);
            EXPECT_TRUE(Shown(wxWindow::FindFocus())) << "the focus is on a hidden window";
            ExpectKeysReachTheirCommands();
        }
    }
}

// A control that the user clicked into, or that Tab reached, keeps the focus
// through an open started by a key pressed in it; the one Tab reached keeps
// its mark too.
TEST_F(JobFocus, AControlClickedIntoOrReachedByTabKeepsTheFocusThroughAnOpen)
{
    auto* name = dynamic_cast<CTextCtrl*>(Control("ID_TEXT_CTRL_CUSTOM"));
    wxWindow* loop = Control("ID_TOGGLEBUTTON_LOOP_ENABLE");
    ASSERT_TRUE(name && loop);
    const struct {
        const char* how;
        wxWindow* control;
        std::function<bool()> give;
        bool marked;
    } cases[] = {
        // The name field comes last: it keeps the focus for the keys below.
        {"the loop button, reached by Tab", loop,
         [&] {
             for (size_t i = 0; i < 60 && CFocusMark::GetMarkedWindow() != loop; ++i) {
                 wxWindow* before = wxWindow::FindFocus();
                 if (!Press(WXK_TAB, wxMOD_NONE, [&] { return wxWindow::FindFocus() != before; }))
                     return false;
             }
             return wxWindow::FindFocus() == loop;
         },
         true},
        {"the name field, clicked into", name,
         [&] {
             const wxSize size = name->GetClientSize();
             return ClickAt(*name, wxPoint(size.x - 8, size.y / 2),
                            [&] { return wxWindow::FindFocus() == name; });
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CFocusMark::ClearMark();
        ASSERT_TRUE(FocusTheView());
        ASSERT_TRUE(c.give());
        m_ui.files = {m_path};
        const Project::CProject* before = Manager().GetProject();
        ASSERT_TRUE(Press('o', wxMOD_CONTROL, [&] { return Manager().GetProject() != before; }));
        Settle();
        EXPECT_EQ(wxWindow::FindFocus(), c.control);
        EXPECT_EQ(CFocusMark::GetMarkedWindow() == c.control, c.marked);
        if (c.marked)
            EXPECT_TRUE(MarkDrawn(c.control));
    }
    // The name field has the keyboard's keys too: a letter typed goes into
    // the instrument's name.
    ASSERT_EQ(wxWindow::FindFocus(), name);
    const wxString before = name->GetText();
    EXPECT_TRUE(Press('q', wxMOD_NONE, [&] { return name->GetText() == before + "q"; }));
}

// The program's other top-level windows: the one that held the focus while
// a project opened (from the command line of a second start, or dropped on
// the main window) keeps it; the toolkit's record names its control, not the
// main window's page.
TEST_F(JobFocus, AnotherWindowThatHeldTheFocusKeepsItThroughAnOpen)
{
    auto* other = new wxFrame(nullptr, wxID_ANY, "Other", wxPoint(300, 300), wxSize(300, 120));
    auto* panel = new wxPanel(other);
    auto* entry = new wxTextCtrl(panel, wxID_ANY, "text", wxPoint(10, 10), wxSize(200, 30));
    other->Show();
    other->Raise();
    ASSERT_TRUE(WaitFor([&] { return entry->IsShownOnScreen(); }));
    const struct {
        const char* road;
        std::function<bool()> open;
    } roads[] = {
        {"the command line", [&] { return OpenAsCommandLine(); }},
        {"a project file dropped on the main window", [&] { return OpenByDrop(); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        entry->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == entry; }));
        ASSERT_TRUE(r.open());
        Settle();
        EXPECT_EQ(wxWindow::FindFocus(), entry);
        EXPECT_TRUE(entry->IsEnabled());
        EXPECT_TRUE(Frame().IsEnabled());
    }
    other->Destroy();
    Settle();
}

// The window that had the focus is taken away while the job runs (as a page
// that an open rebuilds): the view places the focus as its mode has it, on
// the simple page in simple mode and on a window the screen shows in expert
// mode, and the keys reach their commands.
TEST_F(JobFocus, AFocusedWindowTheJobDestroysLeavesTheFocusToTheView)
{
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert ? "expert mode" : "simple mode");
        // A button of the page the view shows.
        wxWindow* page = PageInMode(expert);
        ASSERT_NE(page, nullptr);
        auto* holder = new wxPanel(page, wxID_ANY, wxPoint(0, 0), wxSize(200, 40));
        auto* button = new CButton(holder, wxID_ANY, wxPoint(4, 4), wxSize(100, 26));
        ASSERT_TRUE(WaitFor([&] { return button->IsShownOnScreen(); }));
        button->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == button; }));
        onStep = [&] {
            if (holder) {
                holder->Destroy();
                holder = nullptr;
            }
        };
        ASSERT_TRUE(OpenAsCommandLine());
        onStep = nullptr;
        ASSERT_EQ(holder, nullptr) << "the job never let the toolkit run";
        Settle();
        wxWindow* focus = wxWindow::FindFocus();
        EXPECT_TRUE(Shown(focus)) << "the focus is on a hidden window";
        if (expert)
            EXPECT_FALSE(m_simple == focus || m_simple->IsDescendant(focus));
        else
            EXPECT_EQ(focus, m_simple);
        ExpectKeysReachTheirCommands();
    }
}

// A click beside the controls, or on a caption, ends the editing of a field
// (the program's application object hands such a click, which no window
// took, to the frame): the view places the focus as its mode has it, on the
// simple page in simple mode, never on that hidden page in expert mode, and
// the keys reach their commands.
TEST_F(JobFocus, AClickBesideTheControlsLeavesAFieldForTheViewInBothModes)
{
    auto* name = dynamic_cast<CTextCtrl*>(Control("ID_TEXT_CTRL_CUSTOM"));
    ASSERT_NE(name, nullptr);
    for (bool expert : {false, true}) {
        SCOPED_TRACE(expert ? "expert mode" : "simple mode");
        wxWindow* page = PageInMode(expert);
        ASSERT_NE(page, nullptr);
        // A field of the page the view shows: the name field, or one made on
        // the expert page for the test; and a caption of that page.
        wxWindow* field = name;
        if (expert)
            field = new wxTextCtrl(page, wxID_ANY, "field", wxPoint(0, 0), wxSize(160, 30));
        auto* caption = new wxStaticText(page, wxID_ANY, "Caption", wxPoint(0, 40));
        ASSERT_TRUE(WaitFor([&] { return field->IsShownOnScreen() && caption->IsShownOnScreen(); }));
        for (wxObject* clicked : {static_cast<wxObject*>(caption), static_cast<wxObject*>(page)}) {
            SCOPED_TRACE(clicked == caption ? "a caption" : "the page beside its controls");
            if (expert) {
                field->SetFocus();
            } else {
                const wxSize size = field->GetClientSize();
                ASSERT_TRUE(ClickAt(*field, wxPoint(size.x - 8, size.y / 2),
                                    [&] { return wxWindow::FindFocus() == field; }));
            }
            ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == field; }));
            EXPECT_TRUE(CMainFrame::TakesClick(&Frame(), clicked));
            if (expert)
                Settle();
            else
                EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_simple; }));
            wxWindow* focus = wxWindow::FindFocus();
            EXPECT_TRUE(Shown(focus)) << "the focus is on a hidden window";
            EXPECT_FALSE(expert && (m_simple == focus || m_simple->IsDescendant(focus)));
            ExpectKeysReachTheirCommands();
        }
        caption->Destroy();
        if (expert)
            field->Destroy();
    }
}

// A toolbar drop-down reached by Tab and opened by Space: when its menu
// closes, by Escape or by a choice, and when the job chosen has ended, the
// arrow has the focus and the mark, and Space and Return open its menu again
// (they do not play).
TEST_F(JobFocus, ADropDownOpenedByKeysKeepsTheFocusAndTheMarkThroughItsMenuAndTheJob)
{
    CKeyedMenus menus;
    // As the program has them: the open arrow lists the recent projects, and
    // after a command the focus goes back to the view.
    CTabSimple::SetRecentProjectsSource([]() -> const wxMenu* {
        CFileHistory* history = CFileHistory::Get();
        return history ? history->GetMenu() : nullptr;
    });
    SetAppUpdateUIHandler([this] { Frame().FocusView(); });
    ASSERT_NE(CFileHistory::Get(), nullptr);
    CFileHistory::Get()->AddFileToHistory(m_path);
    auto* encode = dynamic_cast<CTabEncode*>(View().GetPage(CTabBase::kPageEncode));
    ASSERT_NE(encode, nullptr);
    const Project::CProject* project = nullptr;
    const wxString savedAs = Path("Saved As.vsmpproj");
    const struct {
        const char* what;
        const char* arrow;
        std::vector<int> keys;
        std::function<bool()> done;
    } cases[] = {
        {"Escape on the save drop-down", "ID_BITMAP_BUTTON_SAVE_DROPDOWN", {WXK_ESCAPE}, [] { return true; }},
        {"Save As", "ID_BITMAP_BUTTON_SAVE_DROPDOWN", {WXK_DOWN, WXK_RETURN},
         [&] { return Manager().GetProjectPath() == savedAs; }},
        {"Consolidate Project", "ID_BITMAP_BUTTON_SAVE_DROPDOWN", {WXK_DOWN, WXK_DOWN, WXK_RETURN},
         [&] { return Manager().IsConsolidated(); }},
        {"a recent project", "ID_BITMAP_BUTTON_OPEN_DROPDOWN", {WXK_DOWN, WXK_RETURN},
         [&] { return Manager().GetProject() != project && StatusText() == "Project opened successfully."; }},
        {"Escape on the open drop-down", "ID_BITMAP_BUTTON_OPEN_DROPDOWN", {WXK_ESCAPE}, [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* arrow = Control(c.arrow);
        ASSERT_NE(arrow, nullptr);
        // Tab from the page, as after a click beside the controls.
        CFocusMark::ClearMark();
        Frame().FocusView();
        ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == m_simple; }));
        for (size_t i = 0; i < 60 && CFocusMark::GetMarkedWindow() != arrow; ++i) {
            wxWindow* before = wxWindow::FindFocus();
            ASSERT_TRUE(Press(WXK_TAB, wxMOD_NONE, [&] { return wxWindow::FindFocus() != before; }));
        }
        ASSERT_EQ(wxWindow::FindFocus(), arrow);
        // Save As and a consolidation choose the file the project gets.
        m_ui.files = {savedAs};
        project = Manager().GetProject();
        menus.Answer(c.keys);
        const int closed = menus.closed;
        ASSERT_TRUE(Press(' ', wxMOD_NONE, [&] { return menus.closed > closed && c.done(); }));
        // The library that a save in simple mode makes.
        EXPECT_TRUE(WaitFor([&] { return encode->GetRunState() == CTabEncode::kIdle; }));
        Settle();
        EXPECT_EQ(wxWindow::FindFocus(), arrow);
        EXPECT_TRUE(WaitFor([&] { return MarkShown(arrow); })) << "the display shows no mark on the arrow";
        // Its keys open its menu again, answered by Escape, and it keeps
        // the focus and the mark.
        for (int key : {static_cast<int>(' '), static_cast<int>(WXK_RETURN)}) {
            menus.Answer({WXK_ESCAPE});
            const int before = menus.closed;
            EXPECT_TRUE(Press(key, wxMOD_NONE, [&] { return menus.closed > before; }))
                << "key " << key << " did not open the menu";
            Settle();
            EXPECT_EQ(wxWindow::FindFocus(), arrow);
            EXPECT_TRUE(WaitFor([&] { return MarkShown(arrow); }));
        }
    }
    EXPECT_EQ(menus.leftOpen, 0) << "a menu stayed up after its keys";
}

} // namespace FrameTest
