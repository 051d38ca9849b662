// The program's own message boxes in the real frame, answered from the keys
// of the test's own display: they come one at a time, each modal to the
// window, in the order they were asked for, never over the toolkit's file
// chooser, and a question asked while a box is up takes the box down until
// it is answered; a box whose window went never comes.
#include "simple_frame_fixture.h"

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_recordings.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/ui/dlg_msg.h"
#include "message_boxes.h"
#include "own_dialogs.h"
#include "panel/import_windows.h"
#include "project/manager/project_manager.h"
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

// The captions of the program's boxes as each opens, whether it reaches the
// screen or not.
class CBoxesOpened : public wxModalDialogHook {
public:
    CBoxesOpened() { Register(); }
    ~CBoxesOpened() override { Unregister(); }
    CBoxesOpened(const CBoxesOpened&) = delete;
    CBoxesOpened& operator=(const CBoxesOpened&) = delete;
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<Kestor::CDlgMsg*>(dialog))
            captions.push_back(dialog->GetTitle().utf8_string());
        return wxID_NONE;
    }

    std::vector<std::string> captions;
};

// The encode page's next run, whose end (which the run reports to the page
// on the GUI thread) is held until the test lets it through; the runs after
// it report as usual.
class CHeldRunEnd : public Kestor::Codec::Util::INotifyEncode {
public:
    explicit CHeldRunEnd(CTabEncode& page) : m_page(&page)
    {
        page.SetRunFactory([this](const Kestor::Codec::SFormat& format, const wxString& path,
                                  Kestor::Codec::Util::IProgress* progress,
                                  Kestor::Codec::Util::INotifyEncode* notify) {
            Kestor::Codec::Util::INotifyEncode* told = m_made ? notify : this;
            m_made = true;
            return std::make_unique<Kestor::Codec::Util::CEncodeBundle>(format, path, progress, told);
        });
    }
    ~CHeldRunEnd() override
    {
        if (m_page)
            m_page->SetRunFactory(nullptr);
    }
    CHeldRunEnd(const CHeldRunEnd&) = delete;
    CHeldRunEnd& operator=(const CHeldRunEnd&) = delete;

    void OnEncodeDone(int result) override { m_result = result; }
    // The run has ended; the page does not know yet.
    bool Ended() const { return m_result.has_value(); }
    // The page hears of the end from the event loop, as from the run.
    void LetThrough()
    {
        m_page->CallAfter([page = m_page, result = *m_result] { page->OnEncodeDone(result); });
    }
    // The page went (with the window): nothing more is told to it.
    void Forget() { m_page = nullptr; }

private:
    CTabEncode* m_page;
    bool m_made = false;
    std::optional<int> m_result;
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
    // From here on each box of the program is noted as it comes and
    // answered with Return, while the result lives.
    std::unique_ptr<COwnDialogs> ReturnToEachBox(std::vector<SBox>& boxes)
    {
        return std::make_unique<COwnDialogs>([this, &boxes](wxDialog& box) {
            boxes.push_back(Seen(box));
            wxUIActionSimulator().Char(WXK_RETURN);
        });
    }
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

    // A project whose library the disk does not take, saved onto that disk
    // (the save's own run failed): "Strings" from one recording, from here
    // on with the program's own boxes.
    bool SaveOntoTooSmallDisk(const VeskTest::CSmallDisk& disk)
    {
        fs::create_directories(m_scratch / "B");
        VeskTest::WriteDecayingTone(In("B", "Strings D5.wav"), 0.8, 587.33, 6.0);
        if (!New() || !Import(In("B", "Strings D5.wav")))
            return false;
        Change("Strings");
        m_ui.files = {wxString::FromUTF8(disk.Path().string()) + "/Strings.vsmpproj"};
        // The library of the save does not fit.
        if (!PressUntilRunOrBox('s') || m_ui.messages.size() != 1)
            return false;
        ShowOwnBoxes();
        m_ui.messages.clear();
        return true;
    }

    std::unique_ptr<CProjectUI> m_own;
    // The toolkit's file chooser keeps its choices in the desktop's
    // settings: here in memory only.
    VeskTest::CScopedEnv m_desktopSettings{"GSETTINGS_BACKEND", "memory"};
};

// The window's close that waits for a library run that fails: a suite of
// its own, run with the other closes that wait.
class FrameCloseAfterFailedRun : public FrameBoxes {};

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
    ASSERT_TRUE(SaveOntoTooSmallDisk(disk));
    std::vector<SBox> boxes;
    {
        const std::unique_ptr<COwnDialogs> answer = ReturnToEachBox(boxes);
        ASSERT_TRUE(PressUntilRunOrBox('t'));
        EXPECT_TRUE(WaitFor([&] { return boxes.size() >= 2 && BoxesUp() == 0; })) << BoxesUp() << " boxes up";
        EXPECT_FALSE(answer->stuck);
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

// Ctrl+G in a project whose library the disk does not take; IMPORT is
// clicked before the run ends (the window takes clicks while the library is
// made, not the job keys), and the run's "Generate Failed" is asked for
// while the import's file chooser is up. The box waits while the chooser
// is up, and comes, alone and modal to the window, once the chooser was
// cancelled (Escape) or answered (a recording's path typed and Return: the
// recording is imported).
TEST_F(FrameBoxes, ABoxAskedForWhileTheFileChooserIsUpComesOnceTheChooserIsAnswered)
{
    const VeskTest::CSmallDisk disk(m_scratch / "small", "64k");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    ASSERT_TRUE(SaveOntoTooSmallDisk(disk));
    fs::create_directories(m_scratch / "C");
    VeskTest::WriteDecayingTone(In("C", "Strings E5.wav"), 0.8, 659.26, 0.5);
    // The toolkit's file chooser for the import.
    IImportWindows* scripted = SetImportWindows(nullptr);
    wxWindow* import = m_simple->FindWindow(XRCID("ID_TOOL_BUTTON_IMPORT"));
    ASSERT_NE(import, nullptr);

    struct SCase {
        const char* how;
        bool answered;
    };
    for (const SCase& answer : {SCase{"cancelled", false}, SCase{"answered", true}}) {
        SCOPED_TRACE(answer.how);
        m_ui.messages.clear();
        const int samples = Project().GetStrokeCount();
        CHeldRunEnd held(*m_encode);
        ASSERT_TRUE(Press('g', [&] { return m_encode->GetRunState() != CTabEncode::kIdle; }));
        ASSERT_TRUE(VeskTest::PumpUntil([&] { return held.Ended(); }));

        std::vector<SBox> boxes;
        std::vector<bool> overTheChooser;
        size_t askedWhileChooserUp = 0;
        wxWeakRef<wxDialog> chooser;
        {
            COwnDialogs use([&](wxDialog& dialog) {
                if (dynamic_cast<wxFileDialog*>(&dialog)) {
                    chooser = &dialog;
                    // The run's end reaches the page, which asks for its
                    // box; then the program has had its turn to show it.
                    held.LetThrough();
                    WaitFor([&] { return !m_ui.messages.empty(); });
                    bool turned = false;
                    wxTheApp->CallAfter([&] { turned = true; });
                    WaitFor([&] { return turned; });
                    askedWhileChooserUp = m_ui.messages.size();
                    if (answer.answered) {
                        wxUIActionSimulator().Text(In("C", "Strings E5.wav").utf8_string().c_str());
                        wxUIActionSimulator().Char(WXK_RETURN);
                    } else {
                        wxUIActionSimulator().Char(WXK_ESCAPE);
                    }
                    return;
                }
                boxes.push_back(Seen(dialog));
                overTheChooser.push_back(chooser && chooser->IsModal());
                wxUIActionSimulator().Char(WXK_RETURN);
            });
            const size_t chosen = m_ui.dialogs.size();
            const wxSize size = import->GetClientSize();
            ASSERT_TRUE(
                ClickAt(*import, wxPoint(size.x / 2, size.y / 2), [&] { return m_ui.dialogs.size() > chosen; }));
            EXPECT_TRUE(WaitFor([&] { return !boxes.empty() && BoxesUp() == 0; })) << BoxesUp() << " boxes up";
            EXPECT_TRUE(RunEnded());
            EXPECT_FALSE(use.stuck);
        }
        EXPECT_EQ(askedWhileChooserUp, 1u) << "the box was asked for while the chooser was up";
        EXPECT_EQ(overTheChooser, std::vector<bool>{false}) << "the box came over the chooser";
        ExpectOneAtATime(boxes, {"Generate Failed"});
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_TRUE(m_ui.messages[0].StartsWith("Generate Failed: Encoding failed")) << m_ui.messages[0];
        EXPECT_TRUE(WaitFor([&] { return Project().GetStrokeCount() == samples + (answer.answered ? 1 : 0); }))
            << Project().GetStrokeCount() << " samples";
    }
    SetImportWindows(scripted);
}

// A box asked for while a modal dialog is up, of the program (one of its
// own dialogs) or of the toolkit (its file chooser), waits through the
// event loop's turns while the dialog is up, and comes, alone and modal to
// the window, once the dialog was cancelled (Escape).
TEST_F(FrameBoxes, ABoxAskedForWhileAnyDialogIsUpComesOnceTheDialogIsAnswered)
{
    struct SCase {
        const char* dialog;
        std::function<std::unique_ptr<wxDialog>()> make;
    };
    const SCase cases[] = {
        {"a dialog of the program",
         [this] {
             auto dialog = std::make_unique<wxDialog>(&Frame(), wxID_ANY, "Program's");
             dialog->SetSizer(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL));
             dialog->Fit();
             return dialog;
         }},
        {"the toolkit's file chooser",
         [this] {
             return std::make_unique<wxFileDialog>(&Frame(), "Chooser", Path(""), "", "*.*", wxFD_OPEN);
         }},
    };
    for (const SCase& up : cases) {
        SCOPED_TRACE(up.dialog);
        std::vector<SBox> boxes;
        std::vector<bool> overTheDialog;
        int upWhileTheDialogIs = -1;
        wxWeakRef<wxDialog> open;
        {
            COwnDialogs use([&](wxDialog& dialog) {
                if (!dynamic_cast<Kestor::CDlgMsg*>(&dialog)) {
                    open = &dialog;
                    MessageBoxes::Show(&Frame(), "Asked for meanwhile.", "Waits", wxOK);
                    // The program has its turns to show it.
                    for (int turn = 0; turn < 3; ++turn) {
                        bool turned = false;
                        wxTheApp->CallAfter([&] { turned = true; });
                        WaitFor([&] { return turned; });
                    }
                    upWhileTheDialogIs = BoxesUp();
                    wxUIActionSimulator().Char(WXK_ESCAPE);
                    return;
                }
                boxes.push_back(Seen(dialog));
                overTheDialog.push_back(open && open->IsModal());
                wxUIActionSimulator().Char(WXK_RETURN);
            });
            const std::unique_ptr<wxDialog> dialog = up.make();
            EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
            EXPECT_TRUE(WaitFor([&] { return !boxes.empty() && BoxesUp() == 0; })) << BoxesUp() << " boxes up";
            EXPECT_FALSE(use.stuck);
        }
        EXPECT_EQ(upWhileTheDialogIs, 0) << "the box came while the dialog was up";
        EXPECT_EQ(overTheDialog, std::vector<bool>{false}) << "the box came over the dialog";
        ExpectOneAtATime(boxes, {"Waits"});
    }
}

// A box asked for a window that goes while the boxes before it are up (a
// panel of the window deleted; a window of its own closed, which the
// toolkit deletes once idle) never comes and crashes nothing; the box asked
// for after it comes, as the first goes at a Return.
TEST_F(FrameBoxes, ABoxWhoseWindowWentBeforeItsTurnNeverComesAndTheNextDoes)
{
    struct SCase {
        const char* window;
        bool ownWindow;
    };
    for (const SCase& gone : {SCase{"a panel of the window", false}, SCase{"a window of its own", true}}) {
        SCOPED_TRACE(gone.window);
        std::vector<SBox> boxes;
        CBoxesOpened opened;
        {
            COwnDialogs use([&](wxDialog& box) {
                boxes.push_back(Seen(box));
                if (box.GetTitle() == "First") {
                    wxWindow* window = gone.ownWindow ? static_cast<wxWindow*>(new wxFrame(&Frame(), wxID_ANY, "Own"))
                                                      : new wxPanel(&Frame());
                    window->Show();
                    MessageBoxes::Show(window, "Its window goes.", "Gone", wxOK);
                    MessageBoxes::Show(&Frame(), "After it.", "Next", wxOK);
                    window->Destroy();
                }
                wxUIActionSimulator().Char(WXK_RETURN);
            });
            MessageBoxes::Show(&Frame(), "Up first.", "First", wxOK);
            EXPECT_TRUE(WaitFor([&] { return boxes.size() >= 2 && BoxesUp() == 0; })) << BoxesUp() << " boxes up";
            EXPECT_FALSE(use.stuck);
        }
        EXPECT_EQ(opened.captions, (std::vector<std::string>{"First", "Next"}));
        ExpectOneAtATime(boxes, {"First", "Next"});
    }
}

} // namespace FrameTest

namespace FrameTest {

// Ctrl+S in a project saved onto a small disk that does not take its
// library, and the window's close button while the run goes on: the close
// waits for the run, which fails. The close goes no further: the program
// stays, and the run's "Generate Failed" comes, alone and modal to the
// window. A close after it ends the program, asking nothing.
TEST_F(FrameCloseAfterFailedRun, AWindowCloseThatWaitedForARunThatFailedGoesNoFurther)
{
    const VeskTest::CSmallDisk disk(m_scratch / "small", "64k");
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    ASSERT_TRUE(SaveOntoTooSmallDisk(disk));
    std::vector<SBox> boxes;
    {
        const std::unique_ptr<COwnDialogs> answer = ReturnToEachBox(boxes);
        CHeldRunEnd held(*m_encode);
        ASSERT_TRUE(Press('s', [&] { return m_encode->GetRunState() != CTabEncode::kIdle; }));
        ASSERT_TRUE(VeskTest::PumpUntil([&] { return held.Ended(); }));
        EXPECT_FALSE(Frame().Close());
        EXPECT_TRUE(Frame().IsCloseAfterDeferredGenerate());
        const wxWeakRef<wxFrame> window(&Frame());
        held.LetThrough();
        WaitFor([&] { return !window || wxPendingDelete.Member(window.get()) || (!boxes.empty() && BoxesUp() == 0); });
        if (!window || wxPendingDelete.Member(window.get())) {
            held.Forget();
            m_frame = window ? m_frame : nullptr;
            FAIL() << "the program ended with the library not made";
        }
        EXPECT_TRUE(RunEnded());
        VeskTest::PumpPendingEvents();
        EXPECT_FALSE(answer->stuck);
    }
    EXPECT_FALSE(Frame().IsCloseAfterDeferredGenerate());
    ExpectOneAtATime(boxes, {"Generate Failed"});
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_TRUE(m_ui.messages[0].StartsWith("Generate Failed: Encoding failed")) << m_ui.messages[0];

    Frame().Close();
    EXPECT_TRUE(wxPendingDelete.Member(&Frame()));
    EXPECT_TRUE(m_ui.questions.empty());
    ForgetClosedFrame();
}

} // namespace FrameTest
