#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

// The GUI test harness: a top-level window can be created, shown and closed
// on the test display, and closing it is finished by pumping events.
TEST(GuiHarness, FrameOpensAndClosesCleanly)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Vesk Sample Editor");
    frame->Show();
    EXPECT_EQ("Vesk Sample Editor", frame->GetTitle());
    EXPECT_TRUE(frame->Close(true));
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle(); // deletes windows pending destruction
}
