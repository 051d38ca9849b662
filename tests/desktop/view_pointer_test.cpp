// The view's modifier-key move on the display: with the pointer over a
// window, Shift, Ctrl or Alt pressed sends that window a pointer move with
// the key's state, at the pointer's place in the window's coordinates.
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "main_frame.h"
#include "view.h"

namespace FrameTest {
namespace {

using ViewPointer = CFrameTest;

TEST_F(ViewPointer, AModifierKeySendsThePointersWindowAMove)
{
    Frame().Show();
    CView* view = Frame().GetView();
    auto* under = new wxWindow(view, wxID_ANY, wxPoint(200, 100), wxSize(200, 100));
    std::vector<wxPoint> moves;
    std::vector<bool> shifts;
    under->Bind(wxEVT_MOTION, [&](wxMouseEvent& e) {
        moves.push_back(e.GetPosition());
        shifts.push_back(e.ShiftDown());
    });
    const wxPoint target = under->ClientToScreen(wxPoint(20, 10));
    wxUIActionSimulator().MouseMove(target);
    for (int i = 0; i < 50 && wxGetMousePosition() != target; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    ASSERT_EQ(wxGetMousePosition(), target);
    moves.clear();
    view->SendMouseMove(true, false, false);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], wxPoint(20, 10));
    EXPECT_TRUE(shifts.back());
}

} // namespace
} // namespace FrameTest
