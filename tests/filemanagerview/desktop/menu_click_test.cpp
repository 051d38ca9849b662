// A real right click on the display (the pointer moved and the button
// pressed through the desktop): the file list shows its context menu once,
// on a row and beside the rows.
#include "../lib_fixture.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "kestor/ui/widgets.h"

namespace LibTest {

namespace {

using RightClick = CLibrarianTest;

} // namespace

TEST_F(RightClick, ARealRightClickShowsOneMenu)
{
    Start();
    frame->Raise();
    auto settle = [] {
        for (int i = 0; i < 30; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
    };
    settle();
    std::vector<wxWindow*> shown;
    Kestor::Widget::SetPopupMenuHook([&](wxWindow& window, wxMenu&) { shown.push_back(&window); });
    wxUIActionSimulator mouse;
    // On a row: the toolkit's list reports the press twice; one menu shows.
    mouse.MouseMove(List().GetRowsWindow()->ClientToScreen(RowPoint(1) + wxPoint(30, 0)));
    settle();
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    settle();
    EXPECT_EQ(shown, std::vector<wxWindow*>{&List()});
    EXPECT_EQ(List().GetSelectedRows(), std::vector<long>{1});
    // Beside the rows: the selection goes, one menu shows.
    shown.clear();
    const wxSize size = List().GetRowsWindow()->GetClientSize();
    mouse.MouseMove(List().GetRowsWindow()->ClientToScreen(wxPoint(30, size.y - 5)));
    settle();
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    settle();
    EXPECT_EQ(shown, std::vector<wxWindow*>{&List()});
    EXPECT_TRUE(List().GetSelectedRows().empty());
}

} // namespace LibTest
