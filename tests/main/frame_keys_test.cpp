// The main frame's keyboard: its two accelerator tables, the zoom keys
// pressed on the display's keyboard, and the key handlers on the window tree
// (text editors keep their keys, a busy program swallows them). Other
// accelerators from real key presses: tests/desktop.
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


#include "display_input.h"
#include "framework/progress.h"
#include "main_frame.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/zone_clipboard.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/manager/project_manager.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/tab_simple.h"

namespace FrameTest {

using Keys = CFrameTest;

namespace {

struct SEntry {
    int flags;
    int key;
    const char* command;
};

// The frame's table, in its order.
const SEntry kFrameTable[] = {
    {wxACCEL_CTRL, 'N', "ID_MENUITEM_NEW_PROJECT"},
    {wxACCEL_CTRL, 'O', "ID_MENUITEM_OPEN_PROJECT"},
    {wxACCEL_CTRL, 'S', "ID_MENUITEM_SAVE_PROJECT"},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', "ID_MENUITEM_SAVEAS_PROJECT"},
    {wxACCEL_CTRL, 'W', "ID_MENUITEM_NEW_PROJECT"},
    {wxACCEL_CTRL, 'F', "ID_MENUITEM_IMPORT_SMART"},
    {wxACCEL_CTRL, 'D', "ID_MENUITEM_IMPORT_FOLDER"},
    {wxACCEL_CTRL, 'Q', "ID_MENUITEM_EXIT"},
    {wxACCEL_CTRL, 'Z', "ID_MENUITEM_UNDO"},
    {wxACCEL_CTRL, 'Y', "ID_MENUITEM_REDO"},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', "ID_MENUITEM_REDO"},
    {wxACCEL_CTRL, 'T', "ID_MENUITEM_ENCODE_AND_TRANSFER"},
    {wxACCEL_CTRL, 'G', "ID_MENUITEM_ENCODE_ONLY"},
    {wxACCEL_CTRL, ',', "ID_MENUITEM_SETTINGS"},
    {wxACCEL_CTRL, 'A', "ID_SELECT_ALL"},
    {wxACCEL_CTRL, 'I', "ID_MENUITEM_IMPORT_SMART"},
    {wxACCEL_CTRL, 'R', "ID_MENUITEM_RECORD"},
    {wxACCEL_CTRL, '+', "ID_MENUITEM_ZOOM_IN"},
    {wxACCEL_CTRL, '-', "ID_MENUITEM_ZOOM_OUT"},
    {wxACCEL_CTRL, WXK_NUMPAD_ADD, "ID_MENUITEM_ZOOM_IN"},
    {wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, "ID_MENUITEM_ZOOM_OUT"},
    {wxACCEL_CTRL, '=', "ID_MENUITEM_ZOOM_IN"},
    {wxACCEL_CTRL | wxACCEL_SHIFT, '=', "ID_MENUITEM_ZOOM_IN"},
};

void Key(wxWindow* window, int code, bool ctrl = false)
{
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = code;
    down.m_controlDown = ctrl;
    down.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(down);
}

} // namespace

TEST_F(Keys, TheTwoTablesHoldTheCommandsInOrder)
{
    const std::vector<wxAcceleratorEntry> frame = CMainFrame::FrameAccelerators();
    ASSERT_EQ(frame.size(), std::size(kFrameTable));
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(frame[i].GetFlags(), kFrameTable[i].flags) << i;
        EXPECT_EQ(frame[i].GetKeyCode(), kFrameTable[i].key) << i;
        EXPECT_EQ(frame[i].GetCommand(), XRCID(kFrameTable[i].command)) << i;
    }
    const std::vector<wxAcceleratorEntry> controls = CMainFrame::ControlAccelerators();
    ASSERT_EQ(controls.size(), 35u);
    const int arrows[] = {WXK_UP, WXK_DOWN, WXK_LEFT, WXK_RIGHT};
    for (int i = 0; i < 12; ++i) {
        const int group = i / 4;
        EXPECT_EQ(controls[i].GetKeyCode(), arrows[i % 4]) << i;
        EXPECT_EQ(controls[i].GetFlags(), group == 0 ? wxACCEL_NORMAL : group == 1 ? wxACCEL_CTRL : wxACCEL_SHIFT);
        EXPECT_EQ(controls[i].GetCommand(), i < 4 ? 54300 + i : 54301 + i) << i;
    }
    for (size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(controls[12 + i].GetCommand(), frame[i].GetCommand()) << i;
}

// Ctrl++ and Ctrl+- zoom the waveform in and out by a tenth, pressed on the
// display's keyboard (a US layout, where + is Shift+=): Ctrl+= with or
// without Shift and the keypad's + zoom in, Ctrl+- and the keypad's - out.
TEST_F(Keys, TheZoomKeysOfTheMainKeysAndTheKeypadZoomTheWaveform)
{
    AddTones({60});
    Project().RefreshAll();
    Settle();
    VeskTest::PumpPendingEvents();
    ASSERT_TRUE(ShowForKeys());
    CPnlWavePlot& plot = *SimplePage()->GetGraph(0)->GetPlot();
    wxWindow* status = SimplePage()->wxWindow::FindWindow(XRCID("ID_TEXT_STATUS"));
    ASSERT_NE(status, nullptr);
    const auto span = [&] {
        int first = 0;
        int last = 0;
        plot.GetVisibleRange(first, last);
        return last - first;
    };
    const struct {
        const char* keys;
        int key;
        int modifiers;
        double factor; // of the span shown
    } cases[] = {
        {"Ctrl+=", '=', wxMOD_CONTROL, 1 / 1.1},
        {"Ctrl+Shift+= (Ctrl++)", '=', wxMOD_CONTROL | wxMOD_SHIFT, 1 / 1.1},
        {"Ctrl+keypad +", WXK_NUMPAD_ADD, wxMOD_CONTROL, 1 / 1.1},
        {"Ctrl+-", '-', wxMOD_CONTROL, 1.1},
        {"Ctrl+keypad -", WXK_NUMPAD_SUBTRACT, wxMOD_CONTROL, 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const int before = span();
        ASSERT_GT(before, 0);
        EXPECT_TRUE(PressKey(*status, wxPoint(2, 2), c.key, c.modifiers, [&] { return span() != before; }));
        // The ends are whole frames: a frame either way.
        EXPECT_NEAR(span(), before * c.factor, 2);
    }
}

TEST_F(Keys, KeysReachTheViewExceptInTextFieldsOrWhileBusy)
{
    // A zone in focus: Ctrl+C copies it.
    Project::CProject& project = Project();
    {
        using namespace Project;
        CSyncScope scope(&project);
        auto media = std::make_unique<CMediaFile>(L"/m/a.wav", 44100);
        media->SetId(project.NewMediaId());
        const int mediaId = project.AdoptMedia(std::move(media))->GetId();
        auto zone = std::make_unique<CZone>(60);
        zone->SetId(project.NewZoneId());
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
        auto stroke = std::make_unique<CStroke>(project.NewStrokeId());
        stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
        stroke->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(true));
        zone->AdoptStroke(std::move(stroke));
        project.FocusZone(project.AdoptZone(std::move(zone))->GetId());
    }
    VeskTest::PumpPendingEvents();
    CZoneClipboard* clipboard = CZoneClipboard::Get();
    wxWindow* view = Frame().GetView();

    {
        const CBusyState::CHold job = Frame().GetManager().Busy().Hold();
        Key(view, 'C', true);
        EXPECT_FALSE(clipboard->HasContent()); // swallowed while busy
    }

    // A text field keeps every key: it gets no handler, and with the focus
    // in it the keys do nothing to the project.
    auto* panel = new wxPanel(&Frame());
    auto* field = new wxTextCtrl(panel, wxID_ANY, "12");
    auto* button = new wxButton(panel, wxID_ANY, "Push");
    const std::vector<wxAcceleratorEntry> entries = CMainFrame::ControlAccelerators();
    Frame().BindKeyHandlers(panel, wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    const auto& texts = Frame().GetTextControls();
    EXPECT_NE(std::find(texts.begin(), texts.end(), field), texts.end());
    EXPECT_NE(button->GetAcceleratorTable(), nullptr);
    EXPECT_TRUE(button->GetAcceleratorTable()->IsOk());
    Frame().Show();
    field->SetFocus();
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(wxWindow::FindFocus(), field);
    Key(view, 'C', true);
    EXPECT_FALSE(clipboard->HasContent());
    view->SetFocus();
    VeskTest::PumpPendingEvents();
    Key(view, 'C', true);
    EXPECT_TRUE(clipboard->HasContent());
    // The clipboard tells the frame: the paste item follows (in the menu bar
    // the frame keeps off the window while the simple page is there).
    wxMenuBar* bar = Frame().GetLayoutMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsEnabled(CMainFrame::ID_PASTE));
}

} // namespace FrameTest
