// The configuration dialog from the keyboard, opened with Ctrl+, in the real
// main window on a sound system without a device (the start said "Unable to
// open audio device" once): Escape cancels and Return confirms, right after
// the dialog opens and after a click inside it; Return on a button the
// keyboard reached presses that button; and neither Cancel nor an OK that
// changed nothing tries the missing device again, so the box does not come
// back.
#include "frame_fixture.h"

#include <wx/dialog.h>

#include "app.h"
#include "app_settings.h"
#include "display_input.h"
#include "main_frame.h"
#include "panel/pnl_config_dialog.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/focus_mark.h"

namespace FrameTest {
namespace {

int s_folderAsked = 0;

bool DismissFolderChooser(wxWindow*, const wxString&, const wxString&, wxString&)
{
    ++s_folderAsked;
    return false;
}

class ConfigKeys : public CFrameTest {
protected:
    ConfigKeys() : CFrameTest(false) {}
    void TearDown() override
    {
        CPnlConfigDialog::SetFolderChooser(nullptr);
        CFrameTest::TearDown();
    }
    void SetUp() override
    {
        CFrameTest::SetUp();
        m_settings->SetToolTipEnable(false);
        Frame().SetSize(CApp::ScaledFrameSize(1.0));
        Frame().Raise();
        ASSERT_TRUE(WaitFor([&] { return Frame().IsShownOnScreen(); }));
    }
    int DeviceErrors() const
    {
        return static_cast<int>(std::count_if(m_host.messages.begin(), m_host.messages.end(), [](const wxString& m) {
            return m.StartsWith("Audio Device Error: Unable to open audio device");
        }));
    }
    // A key pressed in the dialog, with the pointer over its path text.
    static bool Key(CPnlConfigDialog& dialog, int key)
    {
        return PressKey(*dialog.GetPathText(), wxPoint(2, 2), key, wxMOD_NONE, [&] { return !dialog.IsModal(); });
    }
};

TEST_F(ConfigKeys, EscapeCancelsAndReturnConfirmsWithoutTryingTheMissingDeviceAgain)
{
    ASSERT_TRUE(WaitFor([&] { return DeviceErrors() == 1; })) << "the start reports the missing device";

    // Escape, as soon as the dialog shows.
    EXPECT_EQ(RunConfigDialog([](CPnlConfigDialog& dialog) { EXPECT_TRUE(Key(dialog, WXK_ESCAPE)); }),
              wxID_CANCEL);
    EXPECT_EQ(DeviceErrors(), 1) << "Cancel tried the missing device again";

    // Return after a click inside: on the folder button, whose chooser is
    // dismissed, so the choice is as it was.
    CPnlConfigDialog::SetFolderChooser(&DismissFolderChooser);
    EXPECT_EQ(RunConfigDialog([&](CPnlConfigDialog& dialog) {
                  const int asked = s_folderAsked;
                  ASSERT_TRUE(ClickAt(*dialog.GetFolderButton(), wxPoint(5, 5),
                                      [&] { return s_folderAsked > asked; }));
                  EXPECT_TRUE(Key(dialog, WXK_RETURN));
              }),
              wxID_OK);
    EXPECT_EQ(DeviceErrors(), 1) << "an OK that changed nothing tried the missing device again";

    // Escape after a click.
    EXPECT_EQ(RunConfigDialog([&](CPnlConfigDialog& dialog) {
                  const int asked = s_folderAsked;
                  ASSERT_TRUE(ClickAt(*dialog.GetFolderButton(), wxPoint(5, 5),
                                      [&] { return s_folderAsked > asked; }));
                  EXPECT_TRUE(Key(dialog, WXK_ESCAPE));
              }),
              wxID_CANCEL);
    EXPECT_EQ(DeviceErrors(), 1);
    CPnlConfigDialog::SetFolderChooser(nullptr);
}

TEST_F(ConfigKeys, TabReachesTheButtonsWithTheMarkAndReturnPressesTheOneReached)
{
    EXPECT_EQ(RunConfigDialog([](CPnlConfigDialog& dialog) {
                  auto* cancel = dynamic_cast<CButton*>(dialog.FindWindow(wxID_CANCEL));
                  ASSERT_NE(cancel, nullptr);
                  // The dialog's controls in their order, the last two OK and Cancel.
                  const std::vector<wxWindow*> stops = CFocusMark::TabStops(&dialog);
                  ASSERT_GE(stops.size(), 7u);
                  EXPECT_EQ(stops[stops.size() - 2], dialog.FindWindow(wxID_OK));
                  EXPECT_EQ(stops.back(), cancel);
                  for (wxWindow* stop : stops)
                      EXPECT_EQ(dynamic_cast<CLine*>(stop), nullptr);
                  // Shift+Tab from the start: the last control.
                  ASSERT_TRUE(PressKey(*dialog.GetPathText(), wxPoint(2, 2), WXK_TAB, wxMOD_SHIFT,
                                       [&] { return wxWindow::FindFocus() == cancel; }));
                  EXPECT_TRUE(cancel->ShowsFocusMark());
                  EXPECT_TRUE(MarkDrawn(cancel));
                  EXPECT_FALSE(MarkDrawn(dialog.FindWindow(wxID_OK)));
                  EXPECT_TRUE(Key(dialog, WXK_RETURN));
              }),
              wxID_CANCEL);
}

} // namespace
} // namespace FrameTest
