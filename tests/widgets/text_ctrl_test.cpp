/*
 * Drives a text control key by key and click by click, and checks the text, caret, selection,
 * change events and pixels that result. The fixture puts the control in a frame, gives it a fake
 * clipboard and records the string of each text event that reaches the frame. Tests set a starting
 * state, drop the events recorded so far, send input straight to the key handling or as mouse
 * events, and compare. The clipboard pointer is static state of the control class, so setup and
 * teardown have to set and clear it in pairs.
 */
#include "widget_fixture.h"

#include "test_support.h"
#include "widgets/text_ctrl.h"

#include <wx/dcmemory.h>

namespace {
// An in-memory clipboard with two ways to fail: not open, or open without text. A failed read
// leaves the caller's string alone, and a failed write changes neither the text nor the count.
class CFakeClipboard : public ITextClipboard {
public:
    bool open = true;
    // Kept apart from text: assigning text alone does not make it readable. Either a successful
    // write or the test itself has to set this.
    bool holds = false;
    wxString text;
    int writes = 0;
    bool ReadText(wxString& out) override
    {
        if (!open || !holds)
            return false;
        out = text;
        return true;
    }
    bool WriteText(const wxString& in) override
    {
        if (!open)
            return false;
        text = in;
        holds = true;
        ++writes;
        return true;
    }
};

class TextCtrlTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        CTextCtrl::SetClipboard(&m_clipboard);
        // Command events travel up from a control to its parent, so binding at the frame is enough
        // to see the control's changes.
        m_frame->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { m_changes.push_back(e.GetString()); });
        // The frame owns the control, as a wxWidgets parent deletes its children, so the fixture
        // never deletes it.
        m_ctrl = new CTextCtrl(m_frame, 40, wxPoint(0, 0), wxSize(200, 24));
    }
    void TearDown() override
    {
        // The pointer is static and would outlast the fixture, while m_clipboard is destroyed with
        // it.
        CTextCtrl::SetClipboard(nullptr);
        WidgetTest::TearDown();
    }
    void Type(const wxString& text)
    {
        for (wxUniChar c : text)
            m_ctrl->HandleKey(static_cast<int>(c.GetValue()), false, false);
    }
    void Key(int code, bool ctrl = false, bool shift = false) { m_ctrl->HandleKey(code, ctrl, shift); }
    // Returns the changes since the previous call and forgets them. Events still queued are
    // delivered first, so a late one cannot leak into the next check. Tests also call it just to
    // discard what their preparation caused.
    std::vector<wxString> Changes()
    {
        VeskTest::PumpPendingEvents();
        auto changes = m_changes;
        m_changes.clear();
        return changes;
    }
    void SetTo(const wxString& text)
    {
        m_ctrl->SetText(text);
        m_ctrl->MoveCaretToEnd();
    }

    CFakeClipboard m_clipboard;
    CTextCtrl* m_ctrl = nullptr;
    std::vector<wxString> m_changes;
};
} // namespace

TEST_F(TextCtrlTest, AllowsExactlyTheListedCharacters)
{
    int allowed = 0;
    for (int code = 0; code < 0x10000; ++code)
        allowed += CTextCtrl::IsAllowed(code);
    // This equals the 95 printable ASCII characters less the eight refused ones listed below.
    EXPECT_EQ(87, allowed);
    for (char c : wxString("\"'/:;\\`|").ToStdString())
        EXPECT_FALSE(CTextCtrl::IsAllowed(c)) << c;
    EXPECT_FALSE(CTextCtrl::IsAllowed(0xE9));
    // The low 16 bits of 0x10041 are 0x41, the letter A, so a check that cut the code to 16 bits
    // would wrongly accept it.
    EXPECT_FALSE(CTextCtrl::IsAllowed(0x10041));

    Type(":/\xE9");
    // Passes the code itself, since what the byte in the string above becomes depends on the
    // locale's conversion.
    m_ctrl->HandleKey(0xE9, false, false);
    EXPECT_EQ("", m_ctrl->GetText());
    EXPECT_TRUE(Changes().empty());
    Type("Ab 1");
    EXPECT_EQ("Ab 1", m_ctrl->GetText());
    EXPECT_EQ((std::vector<wxString>{"A", "Ab", "Ab ", "Ab 1"}), Changes());
}

TEST_F(TextCtrlTest, EditingKeysInATable)
{
    struct SCase {
        const char* name;
        const char* start;
        int caret;
        std::vector<std::tuple<int, bool, bool>> keys; // code, ctrl, shift
        const char* text;
        int caretAfter;
        // Counts events, not differences in the text: Delete at the end of "abc" is expected to
        // report one change with the same text, while Delete in an empty control reports none.
        int changes;
    };
    // Select all comes in two forms here, as control character 1 and as the letter A with the ctrl
    // flag. Typing over a selection counts as one change: with "abc" of "abcdef" selected, X gives
    // "Xdef", caret 1 and one event, not one for the removal and another for the insertion.
    const SCase cases[] = {
        {"backspace", "abc", 3, {{WXK_BACK, false, false}}, "ab", 2, 1},
        {"backspace at 0", "abc", 0, {{WXK_BACK, false, false}}, "abc", 0, 0},
        {"delete", "abc", 0, {{WXK_DELETE, false, false}}, "bc", 0, 1},
        {"delete at end", "abc", 3, {{WXK_DELETE, false, false}}, "abc", 3, 1},
        {"delete empty", "", 0, {{WXK_DELETE, false, false}}, "", 0, 0},
        {"left right",
         "abc",
         3,
         {{WXK_LEFT, false, false}, {WXK_LEFT, false, false}, {WXK_RIGHT, false, false}},
         "abc",
         2,
         0},
        {"left at 0", "abc", 0, {{WXK_LEFT, false, false}}, "abc", 0, 0},
        {"insert in middle", "ac", 1, {{'b', false, false}}, "abc", 2, 1},
        {"ctrl letter inserts nothing", "ac", 1, {{'b', true, false}}, "ac", 1, 0},
        {"shift select then type",
         "abcdef",
         0,
         {{WXK_RIGHT, false, true}, {WXK_RIGHT, false, true}, {WXK_RIGHT, false, true}, {'X', false, false}},
         "Xdef",
         1,
         1},
        {"select all then backspace", "abc", 1, {{1, false, false}, {WXK_BACK, false, false}}, "", 0, 1},
        {"ctrl A then delete", "abc", 1, {{'A', true, false}, {WXK_DELETE, false, false}}, "", 0, 1},
        {"shift up selects all", "abc", 1, {{WXK_UP, false, true}, {'z', false, false}}, "z", 1, 1},
        {"return changes nothing",
         "abc",
         3,
         {{WXK_RETURN, false, false}, {WXK_TAB, false, false}},
         "abc",
         3,
         0},
    };
    for (const SCase& c : cases) {
        m_ctrl->SetText(c.start);
        m_ctrl->MoveCaretToEnd();
        // Can only move the caret left from the end, so a case's caret has to lie between 0 and
        // the length of its text. A negative one would loop forever, because Left at 0 stays at 0.
        while (m_ctrl->GetCaret() > c.caret)
            Key(WXK_LEFT);
        Changes();
        for (const auto& [code, ctrl, shift] : c.keys)
            Key(code, ctrl, shift);
        EXPECT_EQ(c.text, m_ctrl->GetText()) << c.name;
        EXPECT_EQ(c.caretAfter, m_ctrl->GetCaret()) << c.name;
        const auto changes = Changes();
        EXPECT_EQ(c.changes, static_cast<int>(changes.size())) << c.name;
        if (!changes.empty())
            EXPECT_EQ(c.text, changes.back()) << c.name;
        Key(WXK_LEFT); // clears any selection for the next case
    }
}

TEST_F(TextCtrlTest, ReturnAsksForAnInterfaceRefresh)
{
    int refreshes = 0;
    SetAppUpdateUIHandler([&] { ++refreshes; });
    for (int code : {WXK_TAB, WXK_RETURN, WXK_ESCAPE, WXK_NUMPAD_ENTER})
        Key(code);
    EXPECT_EQ(4, refreshes);
}

TEST_F(TextCtrlTest, LengthLimitAndReplacingASelection)
{
    SetTo(wxString('a', 128));
    Changes();
    Type("b");
    // The text is already 128 long, so the typed character is dropped and no event is sent.
    EXPECT_EQ(128u, m_ctrl->GetText().length());
    EXPECT_TRUE(Changes().empty());
    // A selection of three is replaced by the typed character.
    Key(WXK_LEFT, false, true);
    Key(WXK_LEFT, false, true);
    Key(WXK_LEFT, false, true);
    Type("b");
    // The limit applies to the length after the selection is gone: 128 - 3 + 1 = 126 characters,
    // although the control was full when the key came.
    EXPECT_EQ(wxString('a', 125) + "b", m_ctrl->GetText());
    EXPECT_EQ(1u, Changes().size());
}

TEST_F(TextCtrlTest, CopyCutAndPaste)
{
    SetTo("abcdef");
    while (m_ctrl->GetCaret() > 0)
        Key(WXK_LEFT);
    for (int i = 0; i < 3; ++i)
        Key(WXK_RIGHT, false, true);
    Key(3); // copy
    EXPECT_EQ("abc", m_clipboard.text);
    EXPECT_EQ("abcdef", m_ctrl->GetText());
    // Empty also because SetText, caret moves and selecting report no change. Other tests rely on
    // this when they count events right after SetTo.
    EXPECT_TRUE(Changes().empty());
    Key('X', true, false); // cut
    EXPECT_EQ("def", m_ctrl->GetText());
    EXPECT_FALSE(m_ctrl->HasSelection());
    Changes();

    // No selection: the clipboard stays.
    m_clipboard.writes = 0;
    Key('C', true, false);
    EXPECT_EQ(0, m_clipboard.writes);

    // Pasting "x:y" types the allowed characters one by one.
    m_clipboard.text = "x:y";
    // Character 22 is Ctrl+V. The cut left the caret at 0, so x and y land before "def" with one
    // event each, and the colon is skipped without one.
    Key(22);
    EXPECT_EQ("xydef", m_ctrl->GetText());
    EXPECT_EQ((std::vector<wxString>{"xdef", "xydef"}), Changes());

    // A clipboard that can't be opened: nothing happens.
    m_clipboard.open = false;
    Key('V', true, false);
    Key(1);
    // Everything is selected and cut while writing fails. The text has to stay, or a cut would
    // lose what the clipboard never received.
    Key(24);
    EXPECT_EQ("xydef", m_ctrl->GetText());
}

TEST_F(TextCtrlTest, PastedControlCharactersAreSkippedNotRun)
{
    // Character 22 would paste again inside the paste; 1, 3, 8, 24 and 127
    // would select, copy, delete or cut.
    SetTo("keep");
    // Nothing was copied in this test, so the fake has to be told that it holds text.
    m_clipboard.holds = true;
    m_clipboard.text = wxString("a") + wxUniChar(22) + "b" + wxUniChar(1) + wxUniChar(8) + wxUniChar(24) +
                       wxUniChar(127) + wxUniChar(3) + "c";
    Key(22);
    EXPECT_EQ("keepabc", m_ctrl->GetText());
    EXPECT_EQ(3u, Changes().size());
}

TEST_F(TextCtrlTest, ShorteningTheTextPullsCaretAndSelectionInside)
{
    SetTo("abcdefgh");
    Key(WXK_LEFT, false, true);
    Key(WXK_LEFT, false, true); // selection 8 -> 6, caret 6
    m_ctrl->SetText("abc");
    EXPECT_LE(m_ctrl->GetCaret(), 3);
    // Both ends, 8 and 6, are pulled back to the new length 3.
    EXPECT_FALSE(m_ctrl->HasSelection()); // 3 -> 3 is empty
    // With a stale selection these two keys would delete or copy beyond the end of the text.
    Key(WXK_DELETE);
    Key(3);
    EXPECT_EQ("abc", m_ctrl->GetText());

    // A selection that overlaps the new end is cut at it.
    SetTo("abcdefgh");
    for (int i = 0; i < 6; ++i)
        Key(WXK_LEFT, false, true); // selection 8 -> 2
    m_ctrl->SetText("abcd");
    ASSERT_TRUE(m_ctrl->HasSelection());
    // The end at 8 moves to 4 while the caret stays at 2, which leaves characters 2 and 3
    // selected.
    EXPECT_EQ("cd", m_ctrl->GetSelectedText());
    Key(WXK_BACK);
    EXPECT_EQ("ab", m_ctrl->GetText());
    EXPECT_EQ(2, m_ctrl->GetCaret());
}

TEST_F(TextCtrlTest, MousePlacesCaretDragSelectsDoubleClickSelectsAll)
{
    SetTo("abcdef");
    EXPECT_EQ(0, m_ctrl->IndexAtX(3));
    // Far beyond the 200 pixel wide control, the index stops at the text length.
    EXPECT_EQ(6, m_ctrl->IndexAtX(1000));
    const int x3 = m_ctrl->PositionOfIndex(3);
    EXPECT_EQ(3, m_ctrl->IndexAtX(x3));
    Click(m_ctrl, wxPoint(x3, 12));
    EXPECT_EQ(3, m_ctrl->GetCaret());
    EXPECT_FALSE(m_ctrl->HasSelection());

    // Drag from index 1 to 4 (both 5 pixels right of the index).
    Mouse(m_ctrl, wxEVT_LEFT_DOWN, wxPoint(m_ctrl->PositionOfIndex(1) + 6, 12));
    Mouse(m_ctrl, wxEVT_MOTION, wxPoint(m_ctrl->PositionOfIndex(4) + 6, 12));
    Mouse(m_ctrl, wxEVT_LEFT_UP, wxPoint(m_ctrl->PositionOfIndex(4) + 6, 12));
    EXPECT_EQ("bcd", m_ctrl->GetSelectedText());
    EXPECT_EQ(4, m_ctrl->GetCaret());

    // Double-click: everything, and the release keeps the caret.
    Mouse(m_ctrl, wxEVT_LEFT_DOWN, wxPoint(x3, 12));
    Mouse(m_ctrl, wxEVT_LEFT_UP, wxPoint(x3, 12));
    // A real double-click arrives as down, up, double-click, up, so the last release must not
    // collapse the selection.
    Mouse(m_ctrl, wxEVT_LEFT_DCLICK, wxPoint(x3, 12));
    Mouse(m_ctrl, wxEVT_LEFT_UP, wxPoint(x3, 12));
    EXPECT_EQ("abcdef", m_ctrl->GetSelectedText());

    // A disabled control sends no click event.
    Record(wxEVT_BUTTON);
    m_ctrl->Disable();
    Click(m_ctrl, wxPoint(x3, 12));
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
}

// The caret and the index positions are those of the text shown, in the
// font it is shown in, however often they are asked for and whatever
// changed in between (a new text, the same text again, another font).
TEST_F(TextCtrlTest, PositionsFollowTheTextAndTheFont)
{
    // An independent reference for the positions: a fresh device context measures the whole text
    // before the index in one go, as summed character widths could differ from it.
    auto measured = [&](int index) {
        wxMemoryDC dc;
        dc.SetFont(m_ctrl->GetWidgetFont());
        return CTextCtrl::kTextMargin + dc.GetTextExtent(m_ctrl->GetText().Left(index)).x;
    };
    const wxFont normal = m_ctrl->GetWidgetFont();
    const wxFont large = normal.Scaled(2.0f);
    const struct {
        const char* text;
        const wxFont* font;
    } cases[] = {{"Grand Piano", &normal}, {"Grand Piano", &normal}, {"Grand Pianos", &normal},
                 {"Grand Piano", &large},  {"ii", &large},           {"WWWWWW", &normal}};
    // The order of the rows matters. Each one repeats the row before or changes the text, with or
    // without the font, so positions kept from an earlier row would show up as a mismatch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_ctrl->SetFont(*c.font);
        m_ctrl->SetText(c.text);
        m_ctrl->MoveCaretToEnd();
        const int length = static_cast<int>(m_ctrl->GetText().length());
        EXPECT_EQ(m_ctrl->GetCaret(), length);
        // The second pass asks for the same positions again, to check that a repeated query gives
        // the same answer.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i <= length; ++i)
                EXPECT_EQ(m_ctrl->PositionOfIndex(i), measured(i)) << i;
        EXPECT_EQ(m_ctrl->IndexAtX(measured(length) + 1), length);
        // Needs at least two characters in every row, which "ii" just meets.
        EXPECT_EQ(m_ctrl->IndexAtX(measured(2)), 2);
    }
    // The last text has six characters, so this is its end against its start. It fails if all text
    // measures as zero wide, which the comparisons of positions above would not notice.
    EXPECT_GT(m_ctrl->PositionOfIndex(6), measured(0));
}

TEST_F(TextCtrlTest, CharacterEventsReachTheKeyHandling)
{
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = 'q';
    key.m_uniChar = 'q';
    // Goes through the event handler instead of calling HandleKey, so it covers the binding that
    // the other tests bypass.
    m_ctrl->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ("q", m_ctrl->GetText());
    EXPECT_TRUE(m_ctrl->GetBlinkTimer().IsRunning());
    EXPECT_EQ(CTextCtrl::kBlinkMs, m_ctrl->GetBlinkTimer().GetInterval());
}

TEST_F(TextCtrlTest, DrawsFaceTextAndSelection)
{
    SetTo("WWWW");
    const wxBitmap& plain = m_ctrl->RenderBuffer();
    EXPECT_COLOUR(94, 102, 107, Pixel(plain, 150, 12));
    // Select all: the selection colour (normal colour 0) behind the text.
    Key(1);
    const int left = m_ctrl->PositionOfIndex(0);
    EXPECT_COLOUR(241, 241, 241, Pixel(m_ctrl->RenderBuffer(), left + 1, 4));
    // x 150 lies right of the four letters: the selection colour covers the text, not the whole
    // control.
    EXPECT_COLOUR(94, 102, 107, Pixel(m_ctrl->RenderBuffer(), 150, 12));
}
