// The simple page's status line and the controls that follow the selected
// samples: icons by the kind of the line, the free memory in kilobytes up
// to 1000 and megabytes from there, the transfer button's captions, a page
// at rest after a failed operation, long texts in smaller fonts or cut with
// a tooltip, mixed values of the selected samples, a percent step that
// draws the bar and nothing else, and a new line that draws the status line
// and nothing else.
#include "simple_fixture.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <wx/app.h>
#include <wx/region.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "fake_instrument.h"
#include "laid_out_label.h"
#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "framework/status.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "main_frame.h"
#include "page_input.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "redraw_requests.h"
#include "widgets/button.h"
#include "widgets/gui_style.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/text_extents.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;

class SimpleStatus : public CSimpleTest {
protected:
    wxWindow* Window(const char* id) { return Page().FindWindow(wxXmlResource::GetXRCID(id)); }
    wxString Text(const char* id)
    {
        auto* text = dynamic_cast<wxStaticText*>(Window(id));
        return text ? text->GetLabel() : wxString("(none)");
    }
    bool Shown(const char* id)
    {
        wxWindow* w = Window(id);
        return w && w->IsShown();
    }
    void Report(int state, const wxString& text = Progress::CProgress::kNoMessage, int percent = -1)
    {
        Progress::CProgress::Get()->SetState(state, text, percent);
        Pump();
    }
    // The instrument stands for a connected one of the given free bytes.
    void Connect(uint32_t freeBytes)
    {
        if (m_instrument.partitions.empty()) {
            m_instrument.partitions.resize(1);
            m_instrument.partitions[0].blockSize = 1;
        }
        m_instrument.partitions[0].freeBlocks = freeBytes;
        Page().OnInstrumentChanged(nullptr);
        Page().GetAppState().SetInstrument(&m_instrument);
        Page().OnInstrumentReady(true);
        Pump();
    }
    // The text fields of the frame: their carets blink on a timer of their
    // own, drawing the field (and what its parents draw again under it).
    std::set<const wxWindow*> CaretWindows()
    {
        std::set<const wxWindow*> found;
        std::function<void(wxWindow*)> visit = [&](wxWindow* w) {
            if (dynamic_cast<wxTextCtrl*>(w) || dynamic_cast<CTextCtrl*>(w))
                found.insert(w);
            for (wxWindow* child : w->GetChildren())
                visit(child);
        };
        visit(m_frame);
        return found;
    }
    // The page at rest before a step is measured: the waveform has taken up
    // all of its audio (it comes from worker threads, late on a busy
    // machine, and the waveform is drawn again then), the toolkit has nothing
    // left to run, and what was asked before is drawn.
    bool ComeToRest()
    {
        const bool atRest = VeskTest::PumpUntil([&] {
            wxTheApp->Yield(true);
            return ShowsAllItsAudio(Plot()) && !wxTheApp->Pending();
        });
        m_frame->Update();
        return atRest;
    }
    // Watches what the program asks to draw again in the frame; a redraw of
    // the frame asked for is seen.
    std::unique_ptr<VeskTest::CRedrawRequests> WatchRedraws()
    {
        auto asked = std::make_unique<VeskTest::CRedrawRequests>(*m_frame);
        m_frame->Refresh();
        EXPECT_EQ(asked->Asked().GetBox(), wxRect(m_frame->GetClientSize())) << "the requests are not seen";
        m_frame->Update();
        asked->Clear();
        return asked;
    }

    StatusFakes::CFakeInstrument m_instrument;
};

} // namespace

// A step of a job's percentage moves the bar; the rest of the page is not
// drawn again (it was drawn in full at every step, thousands of paints per
// transfer). A record that did not change at all draws nothing either.
TEST_F(SimpleStatus, AProgressStepDrawsOnlyTheBar)
{
    AddSample("c4.wav", 60);
    auto* bar = dynamic_cast<Widget::CProgress*>(Window("ID_PROGRESS_SMOOTH"));
    ASSERT_NE(bar, nullptr);
    Report(Progress::kDownloading, "Transferring", 0);
    ASSERT_TRUE(ComeToRest());
    // The bar moves on its own timer, and the caret of a text field blinks
    // on its own: what they ask is theirs.
    std::set<const wxWindow*> theirs = CaretWindows();
    theirs.insert(bar);
    const auto asked = WatchRedraws();

    for (int percent = 2; percent <= 98; percent += 2) {
        Report(Progress::kDownloading, Progress::CProgress::kNoMessage, percent);
        wxTheApp->Yield(true);
    }
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
        Pump();
    }
    const wxRegion page = asked->AskedOutside(theirs);
    EXPECT_TRUE(page.IsEmpty()) << ::testing::PrintToString(asked->WindowsIn(page));
    EXPECT_EQ(bar->GetTarget(), Page().GetAppState().GetStatusLine().percent);
    EXPECT_GT(bar->GetTarget(), 50);

    // The same record once more, unforced: nothing at all.
    Page().UpdateStatusLine(false);
    wxTheApp->Yield(true);
    Pump();
    EXPECT_TRUE(asked->AskedOutside(theirs).IsEmpty());
}

// A new line (a new text, a new icon) draws the status line at once and no
// other part of the page: the whole page (the graph, the sample controls,
// the keyboard, the toolbar) was drawn again at every change of the line, a
// project's open drawing it several times over.
TEST_F(SimpleStatus, ANewLineDrawsTheStatusLineAndNoOtherPartOfThePage)
{
    AddSample("c4.wav", 60);
    Report(Progress::kGenerating, "Buffering...", 10);
    ASSERT_TRUE(ComeToRest());
    // The panel that holds the status line may be drawn whole (its icons
    // and texts move together), and the carets blink.
    wxWindow* panel = Window("ID_TEXT_STATUS")->GetParent();
    ASSERT_NE(panel, nullptr);
    wxWindow* bar = Window("ID_PROGRESS_SMOOTH");
    ASSERT_TRUE(bar && panel->IsDescendant(bar));
    std::set<const wxWindow*> theirs = CaretWindows();
    theirs.insert(panel);
    // (the bar's paints are counted while the frame lives, past the test)
    const auto barPaints = std::make_shared<int>(0);
    bar->Bind(wxEVT_PAINT, [barPaints](wxPaintEvent& event) {
        ++*barPaints;
        event.Skip();
    });
    const auto asked = WatchRedraws();

    const struct {
        const char* what;
        std::function<void()> step;
        const char* text;
    } cases[] = {
        {"a new text", [&] { Report(Progress::kDownloading, "Transferring", 20); }, "Transferring..."},
        {"a new icon", [&] { Report(Progress::kError, "Download failed", -1); }, "Download failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked->Clear();
        const int drawn = *barPaints;
        c.step();
        EXPECT_EQ(Text("ID_TEXT_STATUS"), c.text);
        // The line was drawn before anything else could run.
        EXPECT_GT(*barPaints, drawn);
        for (int i = 0; i < 5; ++i) {
            wxTheApp->Yield(true);
            Pump();
        }
        const wxRegion page = asked->AskedOutside(theirs);
        EXPECT_TRUE(page.IsEmpty()) << ::testing::PrintToString(asked->WindowsIn(page));
    }
}

// The icon shows the kind of the line, the connection icon the instrument.
TEST_F(SimpleStatus, TheIconsFollowTheKindOfTheLineAndTheConnection)
{
    struct SCase {
        const char* what;
        std::function<void()> step;
        const char* shown; // the one status icon shown
    };
    const SCase cases[] = {
        {"nothing imported (a notice)", [] {}, "ID_BITMAP_STATUS_INFO"},
        {"busy", [&] { Report(Progress::kGenerating, "Buffering...", 10); }, "ID_BITMAP_DUMMY"},
        {"a failure", [&] { Report(Progress::kError, "Download failed", -1); }, "ID_BITMAP_STATUS_WARN"},
        {"cancelled", [&] { Report(Progress::kCancel, Progress::CProgress::kNoMessage, -1); },
         "ID_BITMAP_STATUS_INFO"},
        {"generated, nothing connected", [&] { Report(Progress::kGenerateComplete, "Generate completed.", -1); },
         "ID_BITMAP_STATUS_OK"},
        {"changes not saved (a notice with attention)", [&] {
             AddSample("c4.wav", 60);
             Project().SetModified(true);
             Report(Progress::kIdle);
             Project().RefreshAll();
             Pump();
         },
         "ID_BITMAP_STATUS_CHANGES"},
    };
    const char* icons[] = {"ID_BITMAP_STATUS_OK", "ID_BITMAP_STATUS_INFO", "ID_BITMAP_STATUS_CHANGES",
                           "ID_BITMAP_STATUS_WARN", "ID_BITMAP_DUMMY"};
    Report(Progress::kIdle, "start");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        for (const char* icon : icons)
            EXPECT_EQ(Shown(icon), std::string(icon) == c.shown) << icon;
        EXPECT_FALSE(Shown("ID_BITMAP_CONNECTED"));
        EXPECT_TRUE(Shown("ID_BITMAP_NOT_CONNECTED"));
    }
    Connect(500 * 1024);
    EXPECT_TRUE(Shown("ID_BITMAP_CONNECTED"));
    EXPECT_FALSE(Shown("ID_BITMAP_NOT_CONNECTED"));
    // A failure empties the bar.
    Report(Progress::kDownloading, "Transferring", 60);
    EXPECT_GT(Page().GetAppState().GetStatusLine().percent, 0);
    Report(Progress::kError, "Download failed: Instrument disconnected", -1);
    EXPECT_EQ(Page().GetAppState().GetStatusLine().percent, 0);
    EXPECT_EQ(dynamic_cast<Widget::CProgress*>(Window("ID_PROGRESS_SMOOTH"))->GetTarget(), 0);
}

// Free memory: kilobytes below 1000 of them, megabytes from there (1000 KB
// is 0.977 MB, shown as 1.0); without an instrument "Free n/a".
TEST_F(SimpleStatus, TheFreeMemoryTurnsToMegabytesAtAThousandKilobytes)
{
    // A label too narrow for its caption shows the value alone.
    auto captioned = [&](const char* id, const wxString& caption, const wxString& value) {
        auto* label = dynamic_cast<wxStaticText*>(Window(id));
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        return dc.GetTextExtent(caption + value).x > label->GetSize().x ? value : caption + value;
    };
    Page().UpdateStatusLine(true);
    EXPECT_EQ(Text("ID_TEXT_AVAILABLE_SPACE"), captioned("ID_TEXT_AVAILABLE_SPACE", "Free ", "n/a"));
    EXPECT_EQ(Text("ID_TEXT_CONNECTED"), "No Vesk Connected");
    const struct {
        uint32_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0.0 KB"},
        {1000 * 1024 - 1, "1000.0 KB"},
        {1000 * 1024, "1.0 MB"},
        {5 * 1024 * 1024, "5.0 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Connect(c.bytes);
        EXPECT_EQ(Text("ID_TEXT_AVAILABLE_SPACE"), captioned("ID_TEXT_AVAILABLE_SPACE", "Free ", c.shown));
        const wxString model = Kestor::Product::GetCurrentProduct()->GetName();
        EXPECT_EQ(Text("ID_TEXT_CONNECTED"), captioned("ID_TEXT_CONNECTED", "Connected to ", model));
    }
    // With room for the captions they are there.
    Window("ID_TEXT_AVAILABLE_SPACE")->SetSize(400, -1);
    Page().UpdateStatusLine(true);
    EXPECT_EQ(Text("ID_TEXT_AVAILABLE_SPACE"), "Free 5.0 MB");
    // Deleted blocks count as free (a clean gives them back).
    m_instrument.partitions[0].deletedBlocks = 1024;
    Connect(1024);
    EXPECT_EQ(Text("ID_TEXT_AVAILABLE_SPACE"), captioned("ID_TEXT_AVAILABLE_SPACE", "Free ", "2.0 KB"));
    Page().OnInstrumentDisconnected();
    EXPECT_EQ(Text("ID_TEXT_AVAILABLE_SPACE"), captioned("ID_TEXT_AVAILABLE_SPACE", "Free ", "n/a"));
    EXPECT_EQ(Text("ID_TEXT_CONNECTED"), "No Vesk Connected");
}

// The texts right of SAVE and MANAGE show whole in every width class when a
// longer text follows a shorter one: the library's "n/a" while a save runs,
// then the size of the library it wrote (14,470,000 bytes: 13.8 MB); "n/a"
// without an instrument, then the free memory of one that connects. The
// narrow class plans less room for them than some texts take even without
// their word; the room it plans comes back with a text that fits it.
TEST_F(SimpleStatus, TheSizeAndFreeTextsShowWholeWhenALongerTextFollows)
{
    AddSample("c4.wav", 60);
    m_frame->SetMinSize(wxSize(1024, 720));
    auto* size = dynamic_cast<wxStaticText*>(Window("ID_TEXT_INSTR_SIZE"));
    auto* free = dynamic_cast<wxStaticText*>(Window("ID_TEXT_AVAILABLE_SPACE"));
    ASSERT_TRUE(size && free);
    // What a save leaves once its library is written: the library's
    // checksum and size, in one sync.
    auto library = [&](uint32_t bytes) {
        {
            Project::CSyncScope scope(&Project());
            Project().SetInstrumentParam(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(0x5A17C0DE));
            Project().SetSystemParam(Project::SystemParam::kVsmpSize, Project::ParamValue::UInt32(bytes));
        }
        Pump();
    };
    // The label shows the value (with its word or without), as wide and high
    // as the text in its font, on one line at its width as the toolkit lays
    // it out, inside the page and over none of the controls beside it.
    auto whole = [&](wxStaticText* label, const wxString& value) -> ::testing::AssertionResult {
        const wxString shown = label->GetLabel();
        if (!shown.EndsWith(value))
            return ::testing::AssertionFailure() << "shows \"" << shown << "\", not " << value;
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        const wxSize extent = dc.GetTextExtent(shown);
        if (extent.x > label->GetSize().x || extent.y > label->GetSize().y)
            return ::testing::AssertionFailure() << "\"" << shown << "\" needs " << extent.x << "x" << extent.y
                                                 << ", has " << label->GetSize().x << "x" << label->GetSize().y;
        VeskTest::SLaidOut laidOut;
        if (!VeskTest::LaidOut(*label, laidOut))
            return ::testing::AssertionFailure() << "never laid out at its size";
        if (laidOut.text.x > laidOut.shown.x || laidOut.text.y > laidOut.shown.y)
            return ::testing::AssertionFailure() << "\"" << shown << "\" laid out " << laidOut.text.x << "x"
                                                 << laidOut.text.y << " in " << laidOut.shown.x << "x"
                                                 << laidOut.shown.y << " (wrapped)";
        const wxRect rect(Page().ScreenToClient(label->GetScreenPosition()), label->GetSize());
        if (!wxRect(Page().GetClientSize()).Contains(rect))
            return ::testing::AssertionFailure() << "out of the page at " << rect.x << "," << rect.y;
        for (const char* id : {"ID_BUTTON_SAMPLE_TRANSFER", "ID_PROGRESS_SMOOTH", "ID_TEXT_INSTR_SIZE",
                               "ID_BUTTON_MANAGE_VESK", "ID_TEXT_AVAILABLE_SPACE", "ID_TEXT_CONNECTED",
                               "ID_BITMAP_NOT_CONNECTED", "ID_BITMAP_CONNECTED"}) {
            wxWindow* other = Window(id);
            if (other != label && other->IsShown() && other->GetScreenRect().Intersects(label->GetScreenRect()))
                return ::testing::AssertionFailure() << "over " << id;
        }
        return ::testing::AssertionSuccess();
    };
    const struct {
        int width;
        int widthClass;
        int planned; // the labels' width the class plans
    } sizes[] = {{1024, 0, 50}, {1290, 1, 90}, {1600, 2, 90}, {1024, 0, 50}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.width);
        ASSERT_TRUE(ResizeFromOutside(m_frame, wxSize(s.width, 800)));
        Pump();
        ASSERT_EQ(Page().GetWidthClass(), s.widthClass);

        library(0);
        EXPECT_TRUE(whole(size, "n/a"));
        library(14470000);
        EXPECT_TRUE(whole(size, "13.8 MB"));
        library(0);
        EXPECT_TRUE(whole(size, "n/a"));
        EXPECT_EQ(size->GetMinSize().x, s.planned);

        Page().OnInstrumentDisconnected();
        Pump();
        EXPECT_TRUE(whole(free, "n/a"));
        Connect(1000 * 1024 - 1);
        EXPECT_TRUE(whole(free, "1000.0 KB"));
        Connect(489160704);
        EXPECT_TRUE(whole(free, "466.5 MB"));
        Page().OnInstrumentDisconnected();
        Pump();
        EXPECT_TRUE(whole(free, "n/a"));
        EXPECT_EQ(free->GetMinSize().x, s.planned);
    }
}

// The transfer button's caption by project file and instrument; after a
// failed operation the page is at rest again, never left showing CANCEL.
TEST_F(SimpleStatus, TheCaptionsAndAFailedOperationLeavesThePageAtRest)
{
    AddSample("c4.wav", 60);
    auto* transfer = dynamic_cast<CButton*>(Window("ID_BUTTON_SAMPLE_TRANSFER"));
    auto* cancel = Window("ID_BUTTON_CANCEL");
    auto* manage = Window("ID_BUTTON_MANAGE_VESK");
    ASSERT_TRUE(transfer && cancel && manage);
    // Never ready, an operation that failed (a connection that did not come about).
    Page().OnInstrumentReady(false);
    EXPECT_EQ(transfer->GetLabel(), "GENERATE");
    EXPECT_TRUE(transfer->IsEnabled());
    EXPECT_FALSE(manage->IsEnabled());
    Connect(1024);
    EXPECT_EQ(transfer->GetLabel(), "GENERATE & TRANSFER TO VESK");

    // Busy, then the operation fails: the transfer button is back, usable.
    Page().OnInstrumentNotReady();
    EXPECT_TRUE(cancel->IsShown());
    EXPECT_FALSE(transfer->IsShown());
    EXPECT_FALSE(manage->IsEnabled());
    Page().OnInstrumentReady(false);
    EXPECT_FALSE(cancel->IsShown());
    EXPECT_TRUE(transfer->IsShown());
    EXPECT_TRUE(transfer->IsEnabled());
    EXPECT_EQ(transfer->GetLabel(), "GENERATE & TRANSFER TO VESK");
    EXPECT_TRUE(manage->IsEnabled());
    EXPECT_TRUE(Page().IsInstrumentReady());
    EXPECT_TRUE(Shown("ID_BITMAP_CONNECTED"));

    // With a project file.
    CProjectManager& manager = m_frame->GetManager();
    const wxString path = wxString::FromUTF8(File("song.")) + CProjectManager::GetProjectFileExtension();
    ASSERT_EQ(manager.SaveProject(path, false), CProjectManager::kDone);
    Project().RefreshAll();
    Pump();
    Page().OnInstrumentReady(true);
    EXPECT_EQ(transfer->GetLabel(), "SAVE & TRANSFER TO VESK");
    Page().OnInstrumentDisconnected();
    EXPECT_EQ(transfer->GetLabel(), "SAVE");
    EXPECT_FALSE(manage->IsEnabled());
    // The end of a queue whose instrument has gone leaves it gone.
    Page().OnInstrumentReady(false);
    EXPECT_EQ(transfer->GetLabel(), "SAVE");
    EXPECT_FALSE(Page().IsInstrumentReady());
    EXPECT_TRUE(Shown("ID_BITMAP_NOT_CONNECTED"));
}

// A text too wide for the label takes a smaller font; one too wide even in
// the smallest is cut after a word, the whole text in the tooltip.
TEST_F(SimpleStatus, ALongTextTakesASmallerFontThenIsCutWithTheWholeTextInItsTooltip)
{
    auto* label = dynamic_cast<wxStaticText*>(Window("ID_TEXT_STATUS"));
    ASSERT_NE(label, nullptr);
    const wxFont normal = CGuiStyle::Get()->GetFont(2);
    const wxFont smallest = CGuiStyle::Get()->GetFont(0);
    auto width = [&](const wxFont& font, const wxString& text) {
        wxClientDC dc(label);
        dc.SetFont(font);
        return dc.GetTextExtent(text).x;
    };
    const int room = label->GetSize().x;
    // Words until the text no longer fits in the normal font, but fits in the smallest.
    wxString medium = "Download failed:";
    while (width(normal, medium) <= room)
        medium += " again";
    ASSERT_LE(width(smallest, medium), room) << "the label leaves no room between the fonts";
    wxString longer = medium;
    while (width(smallest, longer) <= room)
        longer += " and again";
    longer += " Instrument disconnected";

    Report(Progress::kError, "Short", -1);
    EXPECT_EQ(label->GetLabel(), "Short");
    EXPECT_EQ(label->GetFont(), normal);
    EXPECT_EQ(label->GetToolTip(), nullptr);

    Report(Progress::kError, medium, -1);
    EXPECT_EQ(label->GetLabel(), medium);
    EXPECT_NE(label->GetFont(), normal);
    EXPECT_LE(width(label->GetFont(), medium), room);
    EXPECT_EQ(label->GetToolTip(), nullptr);

    Report(Progress::kError, longer, -1);
    const wxString shown = label->GetLabel();
    EXPECT_TRUE(shown.EndsWith("...")) << shown;
    EXPECT_TRUE(longer.StartsWith(shown.substr(0, shown.length() - 3))) << shown;
    EXPECT_EQ(longer[shown.length() - 3], ' ') << "cut after a whole word";
    EXPECT_LE(width(label->GetFont(), shown), room);
    ASSERT_NE(label->GetToolTip(), nullptr);
    EXPECT_EQ(label->GetToolTipText(), longer);
    // Laid out again, the line shows alike and measures no text again (each
    // measure made a DC of its own, dozens for a cut text).
    const long measured = MeasuredTextExtents();
    ASSERT_GT(measured, 0);
    Page().UpdateStatusLine(true);
    EXPECT_EQ(label->GetLabel(), shown);
    EXPECT_EQ(label->GetFont(), smallest);
    EXPECT_EQ(label->GetToolTipText(), longer);
    EXPECT_EQ(MeasuredTextExtents(), measured);
    // A picture of the instrument row for review, with an instrument connected.
    Connect(1000 * 1024);
    EXPECT_TRUE(SavePicture(Window("ID_PANEL_INSTR"), "status_line_cut"));

    // A short text again: the normal font, no tooltip.
    Report(Progress::kError, "Short", -1);
    EXPECT_EQ(label->GetFont(), normal);
    EXPECT_EQ(label->GetToolTip(), nullptr);
}

// Two selected samples of one zone: the cross-fade shows the first one's
// percentage while the others lie within 1 of it, else it is undefined; a
// loop on one and off on the other marks the loop button mixed and disables
// the loop controls and the fade-out.
TEST_F(SimpleStatus, MixedValuesOfTheSelectedSamples)
{
    Project::CStroke* first = AddSample("c4.wav", 60);
    const int media = first->GetParam(SP::kFileID).AsInt();
    const int a = first->GetGlobalId();
    const int b = AddStrokeOf(media, 60, 0, 44100)->GetGlobalId();
    Project::CProject& p = Project();
    {
        Project::CSyncScope scope(&p);
        p.FocusStroke(a, true);
        p.AddToSelection(1, b);
    }
    Pump();
    ASSERT_TRUE(Project().HasMultipleSelected(1));
    auto* xfade = dynamic_cast<CSpinCtrlCustom*>(Window("ID_SPIN_LOOP_XFADE"));
    auto* loop = dynamic_cast<CButtonToggle*>(Window("ID_TOGGLEBUTTON_LOOP_ENABLE"));
    auto* fadeOut = Window("ID_TOGGLEBUTTON_FADEOUT");
    auto* fadeOutSpin = dynamic_cast<CSpinCtrlCustom*>(Window("ID_SPIN_FADEOUT"));
    ASSERT_TRUE(xfade && loop && fadeOut && fadeOutSpin);

    struct SCase {
        bool loopA, loopB;
        double fadeA, fadeB; // cross-fade lengths of long loops of 10000 frames
        bool mixedLoop;
        bool undefined;
        int shown;
    };
    const SCase cases[] = {
        {true, true, 2400, 2500, false, false, 24},
        {true, true, 2500, 2400, false, false, 25},
        {true, true, 2400, 2600, false, true, 0},
        // (the page follows the changes of the focused sample: its loop goes off)
        {false, true, 2400, 2400, true, false, 24},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fadeA << "/" << c.fadeB << (c.mixedLoop ? " mixed loop" : ""));
        {
            Project::CSyncScope scope(&p);
            for (auto [id, on, fade] : {std::tuple{a, c.loopA, c.fadeA}, std::tuple{b, c.loopB, c.fadeB}}) {
                Project::CStroke* s = p.GetStroke(id);
                p.SetStrokeParamAs(s, SP::kLoopEnabled, Project::ParamValue::Bool(on), 0);
                p.SetStrokeParamAs(s, SP::kShortLoopEnabled, Project::ParamValue::Bool(false), 0);
                p.SetStrokeParamAs(s, SP::kLoopStart, Project::ParamValue(Project::ParamType::kDouble, 30000), 0);
                p.SetStrokeParamAs(s, SP::kLoopLengthLong, Project::ParamValue(Project::ParamType::kDouble, 10000),
                                   0);
                p.SetStrokeParamAs(s, SP::kLoopXFadeLengthLong, Project::ParamValue(Project::ParamType::kDouble, fade),
                                   0);
            }
        }
        Pump();
        EXPECT_EQ(loop->IsMixed(), c.mixedLoop);
        // (a drawn spin control enables its parts)
        EXPECT_EQ(xfade->GetValueSegment()->IsEnabled(), !c.mixedLoop);
        if (!c.mixedLoop) {
            EXPECT_EQ(xfade->IsUndefined(), c.undefined);
            if (!c.undefined)
                EXPECT_EQ(xfade->GetValue(), c.shown);
        } else {
            EXPECT_FALSE(fadeOut->IsEnabled());
            EXPECT_FALSE(fadeOutSpin->GetValueSegment()->IsEnabled());
            EXPECT_FALSE(Window("ID_TOGGLEBUTTON_LOOP")->IsEnabled());
        }
    }
}

} // namespace SimpleTest
