// The warning under the instrument's name in the real main window: a name
// typed that is too long for the instrument's display shows "Name is too
// long for Vesk display" while it is typed, on a line of its own that the
// page keeps for it, so no control of the page moves or is cut when it
// shows, when it goes, or after New and an import; at the smallest window
// and at a wide one. The instrument takes the longest beginning of the name
// that its display shows, however fast the keys came, and the field shows
// it once the typing ends.
#include "frame_fixture.h"

#include <wx/stattext.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "app_settings.h"
#include "chosen_files.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "main_frame.h"
#include "panel/config_settings.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "tab/tab_simple.h"
#include "widgets/gui_style.h"
#include "widgets/text_ctrl.h"

namespace FrameTest {
namespace {

const char kLongName[] = "Autumn Sessions Upright Piano With Felt And Room Mics Take Three";
// Its longest beginning that the display shows (104 pixels in its condensed
// font): "Autumn Sessions Upright" is 5+5+4+5+6+5 +3 +5+5+5+5+2+5+5+5 +3
// +5+5+5+2+5+5+4 = 104 pixels, the blank after it would make 107.
const char kLongNameCut[] = "Autumn Sessions Upright";
const char kWarning[] = "Name is too long for Vesk display";

// A click, while it is made, as the program's application takes a click
// that no window took (the test has no application of the program's).
struct SClicksToTheApplication : wxEventFilter {
    explicit SClicksToTheApplication(CMainFrame& frame) : frame(frame) { wxEvtHandler::AddFilter(this); }
    ~SClicksToTheApplication() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_LEFT_DOWN && CMainFrame::TakesClick(&frame, event.GetEventObject()))
            return Event_Processed;
        return Event_Skip;
    }
    CMainFrame& frame;
};

class NameWarning : public CFrameTest {
protected:
    void SetUp() override
    {
        // The pause that ends the typing of a name comes when the test says.
        CTabSimple::SetNameTimers(m_nameTimers.Factory());
        CFrameTest::SetUp();
        IConfigSettings::SetApplicationSettings(m_settings.get());
        // As the application installs it: Return in the name field gives the
        // keyboard back to the page.
        SetAppUpdateUIHandler([this] { Frame().FocusView(); });
        m_page = SimplePage();
        ASSERT_NE(m_page, nullptr);
        ASSERT_TRUE(ShowForKeys());
    }
    // The smallest size, as the program's start gives it.
    void PrepareFrame(CMainFrame& frame) override { frame.SetMinSize(CApp::ScaledFrameSize(1.0)); }
    void TearDown() override
    {
        SetAppUpdateUIHandler(nullptr);
        IConfigSettings::SetApplicationSettings(nullptr);
        CFrameTest::TearDown();
        CTabSimple::SetNameTimers(nullptr);
    }
    wxWindow* Control(const char* id) const { return m_page->wxWindow::FindWindow(XRCID(id)); }
    wxStaticText* Warning() const { return dynamic_cast<wxStaticText*>(Control("ID_TEXT_INSTR_INFO")); }
    CTextCtrl* NameField() const { return dynamic_cast<CTextCtrl*>(Control("ID_TEXT_CTRL_CUSTOM")); }

    // Every window of the page that shows, by its rectangle in the page.
    std::map<wxWindow*, wxRect> Rects() const
    {
        std::map<wxWindow*, wxRect> rects;
        const wxPoint origin = m_page->GetScreenPosition();
        std::vector<wxWindow*> windows(m_page->GetChildren().begin(), m_page->GetChildren().end());
        while (!windows.empty()) {
            wxWindow* window = windows.back();
            windows.pop_back();
            if (!window->IsShown())
                continue;
            rects[window] = wxRect(window->GetScreenPosition() - origin, window->GetSize());
            windows.insert(windows.end(), window->GetChildren().begin(), window->GetChildren().end());
        }
        // The warning's line, shown or not.
        rects[Warning()] = wxRect(Warning()->GetScreenPosition() - origin, Warning()->GetSize());
        return rects;
    }
    static std::string Describe(wxWindow* window, const wxRect& rect)
    {
        std::ostringstream text;
        text << window->GetName() << " \"" << window->GetLabel() << "\" " << rect.x << "," << rect.y << " "
             << rect.width << "x" << rect.height;
        return text.str();
    }
    // The windows that show at both times and whose rectangle differs (the
    // status line's icons take turns at one place).
    static std::vector<std::string> Moved(const std::map<wxWindow*, wxRect>& before,
                                          const std::map<wxWindow*, wxRect>& now)
    {
        std::vector<std::string> moved;
        for (const auto& [window, rect] : before) {
            const auto found = now.find(window);
            if (found != now.end() && found->second != rect)
                moved.push_back(Describe(window, rect) + " -> " + Describe(window, found->second));
        }
        return moved;
    }
    // The shown windows of the instrument's row (name, category, status,
    // transfer, connection) that overlap another one of them.
    std::vector<std::string> Overlaps() const
    {
        wxWindow* row = Control("ID_PANEL_INSTR");
        std::vector<std::pair<wxWindow*, wxRect>> shown;
        for (const auto& [window, rect] : Rects())
            if (window != row && row->IsDescendant(window) && window->IsShown() && window->GetChildren().empty())
                shown.emplace_back(window, rect);
        std::vector<std::string> overlaps;
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (shown[i].second.Intersects(shown[j].second))
                    overlaps.push_back(Describe(shown[i].first, shown[i].second) + " over " +
                                       Describe(shown[j].first, shown[j].second));
        return overlaps;
    }

    // Keys pressed with the pointer on the status text (which takes no
    // clicks), each until its release has come through.
    bool Key(int key, int modifiers = wxMOD_NONE)
    {
        return PressAndRelease(*Control("ID_TEXT_STATUS"), m_keyUps, key, modifiers);
    }
    bool Type(const std::string& text) { return TypeText(*Control("ID_TEXT_STATUS"), m_keyUps, text); }
    // The keys of the text all sent before the program handles any of them,
    // as fast typing brings them; once all have come through.
    bool Burst(const std::string& text)
    {
        const int before = m_keyUps.count;
        PointAt(*Control("ID_TEXT_STATUS"), wxPoint(2, 2));
        wxUIActionSimulator().Text(text.c_str());
        return WaitFor([&] { return m_keyUps.count >= before + static_cast<int>(text.size()); });
    }
    // A click into the name field (the caret at the end), and Ctrl+A.
    bool SelectName()
    {
        CTextCtrl* field = NameField();
        const wxSize size = field->GetClientSize();
        return ClickAt(*field, wxPoint(size.x - 8, size.y / 2),
                       [&] { return wxWindow::FindFocus() == field; }) &&
               Key('a', wxMOD_CONTROL);
    }
    // The name typed over the one in the field, and Return.
    bool TypeName(const std::string& name) { return SelectName() && Type(name) && Key(WXK_RETURN); }
    wxString Name() { return Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText(); }
    // A second passes without a key: the typing's timer expires.
    bool Pause() { return m_nameTimers.FireRunning(CTabSimple::kNameTypingPauseMs); }

    CTabSimple* m_page = nullptr;
    Kestor::CManualTimers m_nameTimers;
    CChosenFiles m_chooser;
    SKeyReleases m_keyUps;
};

TEST_F(NameWarning, TheWarningShowsOnItsOwnLineAndMovesNoControlAtAnySize)
{
    fs::create_directories(m_scratch / "Recordings");
    const struct {
        const char* window;
        wxSize size;
        int widthClass;
    } sizes[] = {{"the smallest window", CApp::ScaledFrameSize(1.0), 0}, {"a wide window", wxSize(1600, 900), 2}};
    int imported = 0;
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.window);
        ASSERT_TRUE(ResizeFromOutside(&Frame(), size.size))
            << Frame().GetSize().x << "x" << Frame().GetSize().y;
        ASSERT_TRUE(WaitFor([&] { return m_page->IsShownOnScreen(); }));
        VeskTest::PumpPendingEvents();
        ASSERT_EQ(m_page->GetWidthClass(), size.widthClass);
        const std::map<wxWindow*, wxRect> before = Rects();
        EXPECT_EQ(Overlaps(), std::vector<std::string>()) << "before the warning";
        EXPECT_FALSE(Warning()->IsShown());

        // The long name, being typed: the warning shows.
        ASSERT_TRUE(SelectName() && Type(kLongName));
        ASSERT_TRUE(WaitFor([&] { return Warning()->IsShownOnScreen(); }));
        EXPECT_EQ(Warning()->GetLabel(), kWarning);
        EXPECT_EQ(Moved(before, Rects()), std::vector<std::string>()) << "while the warning shows";
        EXPECT_EQ(Overlaps(), std::vector<std::string>()) << "while the warning shows";
        // Its whole text fits its line.
        const wxSize text = Warning()->GetTextExtent(kWarning);
        EXPECT_LE(text.x, Warning()->GetClientSize().x);
        EXPECT_LE(text.y, Warning()->GetClientSize().y);
        // Return: the field shows the name the instrument took, which fits.
        ASSERT_TRUE(Key(WXK_RETURN));
        ASSERT_TRUE(WaitFor([&] { return !Warning()->IsShown(); }));
        EXPECT_EQ(NameField()->GetText(), kLongNameCut);
        EXPECT_EQ(Moved(before, Rects()), std::vector<std::string>()) << "after the warning";

        // A name that fits: the warning goes and leaves no trace, also after
        // New and an import.
        ASSERT_TRUE(TypeName("Piano"));
        ASSERT_TRUE(WaitFor([&] { return !Warning()->IsShown(); }));
        EXPECT_EQ(Moved(before, Rects()), std::vector<std::string>()) << "after the warning";
        m_ui.answers = {EAnswer::kNo};
        ASSERT_TRUE(Key('n', wxMOD_CONTROL));
        ASSERT_TRUE(WaitFor([&] { return Project().GetInstrumentParam(Project::InstrumentParam::kName).GetText() ==
                                         "Instrument"; }));
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(Moved(before, Rects()), std::vector<std::string>()) << "after New";
        const std::string file = "Piano C" + std::to_string(4 + imported);
        const wxString path = wxString::FromUTF8((m_scratch / "Recordings" / (file + ".wav")).string());
        VeskTest::WriteDecayingTone(path, 0.8, 261.63 * (1 << imported), 0.5);
        m_chooser.files.push_back({path});
        ASSERT_TRUE(Key('i', wxMOD_CONTROL));
        ASSERT_TRUE(WaitFor([&] { return Project().GetMediaCount() == 1; }));
        ++imported;
        VeskTest::PumpPendingEvents();
        EXPECT_EQ(Moved(before, Rects()), std::vector<std::string>()) << "after an import";
        // The next size starts from a new project.
        m_ui.answers = {EAnswer::kNo};
        ASSERT_TRUE(Key('n', wxMOD_CONTROL));
        ASSERT_TRUE(WaitFor([&] { return Project().GetMediaCount() == 0; }));
    }
}

// The long name typed at different speeds over "Piano": key by key, all at
// once, in bursts that end where a typist's would, with pauses of a second
// in it; and the typing ended by Return, Tab, a click elsewhere or a pause.
// Whatever came in one go, the instrument is named by the longest beginning
// that fits, the field shows that name once the typing ends and the warning
// goes; the typing is one undo step (each pause of a second ends one).
TEST_F(NameWarning, ALongNameKeepsTheLongestBeginningThatFitsHoweverFastItIsTyped)
{
    CTextCtrl* field = NameField();
    const std::string name = kLongName;
    // "keys:TEXT" key by key, "burst:TEXT" all keys at once, "pause" a second.
    const struct {
        const char* what;
        std::vector<std::string> typing;
        const char* end;
        std::vector<std::string> undone; // the name after each Ctrl+Z
    } cases[] = {
        {"key by key, then Return", {"keys:" + name}, "return", {"Piano"}},
        {"in one burst, then Return", {"burst:" + name}, "return", {"Piano"}},
        {"in bursts, then Tab",
         {"burst:Autumn Sessions U", "burst:prig", "burst:" + name.substr(21)},
         "tab",
         {"Piano"}},
        {"in bursts, then a click elsewhere",
         {"burst:Autumn Sessions Upr", "keys:ight P", "burst:" + name.substr(25)},
         "click",
         {"Piano"}},
        {"in one burst, then a pause", {"burst:" + name}, "pause", {"Piano"}},
        {"with pauses of a second, then Return",
         {"keys:Autumn Sessions Uprig", "pause", "burst:" + name.substr(21, 12), "pause",
          "keys:" + name.substr(33)},
         "return",
         {"Autumn Sessions Uprig", "Piano"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TypeName("Piano"));
        ASSERT_TRUE(WaitFor([&] { return Name() == "Piano" && !NameField()->HasFocus(); }));
        Pause();
        CUndoHistory::Get()->Clear();
        CUndoHistory::Get()->Snapshot();

        ASSERT_TRUE(SelectName());
        for (const std::string& step : c.typing) {
            if (step == "pause") {
                EXPECT_TRUE(Pause());
                // The field shows the name the typing so far gave.
                EXPECT_EQ(field->GetText(), Name());
                EXPECT_FALSE(Warning()->IsShown());
            } else if (step.rfind("burst:", 0) == 0) {
                ASSERT_TRUE(Burst(step.substr(6)));
            } else {
                ASSERT_TRUE(Type(step.substr(5)));
            }
        }
        VeskTest::PumpPendingEvents();
        // While it is typed the field shows it as it is, with the warning.
        if (c.typing.back() != "pause") {
            EXPECT_EQ(field->GetText().utf8_string(),
                      c.undone.size() > 1 ? kLongNameCut + name.substr(33) : name);
            EXPECT_TRUE(Warning()->IsShown());
        }
        const std::string end = c.end;
        if (end == "return") {
            ASSERT_TRUE(Key(WXK_RETURN));
        } else if (end == "tab") {
            ASSERT_TRUE(Key(WXK_TAB));
        } else if (end == "click") {
            // On the status line's text, which takes no click of its own:
            // the application gives the keyboard to the view.
            SClicksToTheApplication application(Frame());
            ASSERT_TRUE(ClickAt(*Control("ID_TEXT_STATUS"), wxPoint(2, 2),
                                [&] { return wxWindow::FindFocus() != field; }));
        } else {
            EXPECT_TRUE(Pause());
        }
        EXPECT_TRUE(WaitFor([&] { return field->GetText() == kLongNameCut; })) << field->GetText();
        EXPECT_EQ(Name().utf8_string(), kLongNameCut);
        EXPECT_FALSE(Warning()->IsShown());

        // Ctrl+Z undoes the typing (each pause ended a step); the field
        // follows. Ctrl+Y brings the name back.
        if (field->HasFocus())
            ASSERT_TRUE(Key(WXK_RETURN));
        for (const std::string& undone : c.undone) {
            ASSERT_TRUE(Key('z', wxMOD_CONTROL));
            EXPECT_TRUE(WaitFor([&] { return Name() == undone && field->GetText() == undone; }))
                << undone << ": " << Name() << " / " << field->GetText();
        }
        EXPECT_FALSE(CUndoHistory::Get()->CanUndo());
        for (size_t k = 0; k < c.undone.size(); ++k)
            ASSERT_TRUE(Key('y', wxMOD_CONTROL));
        EXPECT_TRUE(WaitFor([&] { return Name() == kLongNameCut && field->GetText() == kLongNameCut; }));
    }
}

} // namespace
} // namespace FrameTest
