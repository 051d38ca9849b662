// The program's own message boxes in the real frame, answered from the keys
// of the test's own display: they come one at a time, each modal to the
// window, in the order they were asked for, and a question asked while a
// box is up takes the box down until it is answered.
#include "simple_frame_fixture.h"

#include <wx/uiaction.h>

#include <memory>
#include <vector>

#include "demo_recordings.h"
#include "kestor/ui/dlg_msg.h"
#include "message_boxes.h"
#include "own_dialogs.h"
#include "project_ui.h"
#include "test_mounts.h"

namespace FrameTest {
namespace {

// A box as it came on the screen.
struct SBox {
    wxString caption;
    bool modal;
    bool onTheWindow;
    int up; // the program's boxes on the screen with it
};

class FrameBoxes : public CSimplePageFrameTest {
protected:
    void TearDown() override
    {
        m_ui.own = nullptr;
        m_host.onMessage = nullptr;
        CSimplePageFrameTest::TearDown();
    }
    // From here on the boxes and questions of the project manager, the view
    // and the frame are the program's, as its shell shows them (noted all
    // the same).
    void ShowOwnBoxes()
    {
        m_own = std::make_unique<CProjectUI>(&Frame());
        m_ui.own = m_own.get();
        m_host.onMessage = [this](const wxString& caption, const wxString& text, long style) {
            MessageBoxes::Show(&Frame(), text, caption, wxOK | style);
        };
        CMainFrame::SetMessageBoxHook(nullptr);
    }
    static int BoxesUp()
    {
        int up = 0;
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<Kestor::CDlgMsg*>(window) && window->IsShown() && !wxPendingDelete.Member(window))
                ++up;
        return up;
    }
    SBox Seen(wxDialog& box) { return {box.GetTitle(), box.IsModal(), box.GetParent() == &Frame(), BoxesUp()}; }
    // Each box came alone and modal to the window, with these captions.
    void ExpectOneAtATime(const std::vector<SBox>& boxes, const std::vector<wxString>& captions)
    {
        std::vector<wxString> came;
        for (const SBox& box : boxes) {
            came.push_back(box.caption);
            SCOPED_TRACE(box.caption);
            EXPECT_TRUE(box.modal);
            EXPECT_TRUE(box.onTheWindow);
            EXPECT_EQ(box.up, 1) << "another box was up with it";
        }
        EXPECT_EQ(came, captions);
        EXPECT_EQ(BoxesUp(), 0);
    }

    std::unique_ptr<CProjectUI> m_own;
};

} // namespace

// Ctrl+T without an instrument, in a project saved onto a small disk that
// does not take its library: "No Vesk Connected" as the run begins, then
// "Generate Failed" as it ends. They come one at a time, each modal to the
// window, in that order, and each goes at a Return; then no box is left.
TEST_F(FrameBoxes, TheBoxesOfARunComeOneAtATimeEachModalInTheOrderTheirJobsEnd)
{
    const VeskTest::CSmallDisk disk(m_scratch / "small", "64k");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    fs::create_directories(m_scratch / "B");
    VeskTest::WriteDecayingTone(In("B", "Strings D5.wav"), 0.8, 587.33, 6.0);
    ASSERT_TRUE(New());
    ASSERT_TRUE(Import(In("B", "Strings D5.wav")));
    Change("Strings");
    m_ui.files = {wxString::FromUTF8(disk.Path().string()) + "/Strings.vsmpproj"};
    ASSERT_TRUE(PressUntilRunOrBox('s'));
    ASSERT_EQ(m_ui.messages.size(), 1u) << "the library of the save does not fit";

    ShowOwnBoxes();
    m_ui.messages.clear();
    std::vector<SBox> boxes;
    {
        COwnDialogs answer([&](wxDialog& box) {
            boxes.push_back(Seen(box));
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        ASSERT_TRUE(PressUntilRunOrBox('t'));
        EXPECT_TRUE(WaitFor([&] { return boxes.size() >= 2 && BoxesUp() == 0; })) << BoxesUp() << " boxes up";
        EXPECT_FALSE(answer.stuck);
    }
    EXPECT_EQ(m_host.messages, std::vector<wxString>{"Save and Transfer: No Vesk Connected.\n\nThe sample library "
                                                     "is not transferred: connect your Vesk and press Ctrl+T again."});
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_TRUE(m_ui.messages[0].StartsWith("Generate Failed: Encoding failed")) << m_ui.messages[0];
    ExpectOneAtATime(boxes, {"Save and Transfer", "Generate Failed"});
}

// A request to end the program (what a log-out sends: the window is closed
// from the event loop) while a box is up, in a project with changes: the
// question about the changes takes the box down until it is answered
// (Escape: the program stays); then the box comes back, and goes at a Return.
TEST_F(FrameBoxes, AQuestionAskedWhileABoxIsUpTakesTheBoxDownUntilItIsAnswered)
{
    Change("Strings");
    fs::create_directory(m_scratch / "Dir.vsmpproj");
    ShowOwnBoxes();
    std::vector<SBox> boxes;
    bool endRequested = false;
    {
        COwnDialogs answer([&](wxDialog& box) {
            boxes.push_back(Seen(box));
            if (!endRequested) {
                endRequested = true;
                Frame().CallAfter([this] { Frame().Close(); });
                return;
            }
            wxUIActionSimulator().Char(box.GetTitle() == "Save Project" ? WXK_ESCAPE : WXK_RETURN);
        });
        EXPECT_FALSE(Frame().OpenFile(Path("Dir.vsmpproj")));
        EXPECT_TRUE(WaitFor([&] { return boxes.size() >= 3 && BoxesUp() == 0; })) << BoxesUp() << " boxes up";
        EXPECT_FALSE(answer.stuck);
    }
    ExpectOneAtATime(boxes, {"Cannot Open File", "Save Project", "Cannot Open File"});
    EXPECT_EQ(m_ui.questions, std::vector<wxString>{"Save Project"});
    EXPECT_FALSE(wxPendingDelete.Member(&Frame())) << "Escape keeps the program";
    EXPECT_TRUE(Project().IsModified());
}

} // namespace FrameTest
