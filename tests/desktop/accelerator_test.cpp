// Accelerators of the main frame from key presses on the display.
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <functional>

#include "framework/progress.h"
#include "main_frame.h"

namespace FrameTest {

using Accelerators = CFrameTest;

// A press that did not reach the frame (the display was busy) is pressed
// again, with the frame brought forward first.
TEST_F(Accelerators, KeyPressesSendTheirCommands)
{
    wxUIActionSimulator keys;
    auto press = [&](int key, int modifiers, const std::function<bool()>& arrived) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Frame().Raise();
            Frame().GetView()->SetFocus();
            keys.MouseMove(Frame().GetScreenRect().GetPosition() + wxPoint(200, 200));
            for (int i = 0; i < 5; ++i)
                wxYield();
            keys.Char(key, modifiers);
            for (int i = 0; i < 40 && !arrived(); ++i) {
                wxYield();
                wxMilliSleep(5);
            }
            if (arrived())
                return true;
        }
        return false;
    };
    // The frame's table as the toolkit reads it.
    const wxAcceleratorTable* table = Frame().GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());
    Frame().GetProgressPanel()->GetTextCtrl()->SetLabel("");
    EXPECT_TRUE(press('n', wxMOD_CONTROL, [&] { return StatusText() == "New project created successfully."; }));
    EXPECT_TRUE(press('s', wxMOD_CONTROL | wxMOD_SHIFT, [&] { return !m_ui.dialogs.empty(); }));
    EXPECT_EQ(StatusText(), "Project save cancelled."); // the dialog was dismissed here
}

} // namespace FrameTest
