/*
 * Checks number parsing and unit stripping first, then the numeric fields themselves, through
 * typed entries, arrow events, clicks on the drawn buttons and direct setter calls. The control
 * tests build their controls on the shared frame, feed input in, and compare the stored value, the
 * text shown and the change events recorded since m_events was last cleared. A refused entry or
 * setter call keeps the stored value; an accepted setter call updates value and text but sends no
 * event. Rows of the typing table share their controls, so each row starts from what the earlier
 * rows left behind.
 */
#include "widget_fixture.h"

#include "widgets/gui_style.h"
#include "widgets/number_text.h"
#include "widgets/spin_ctrl.h"

#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

// Both parsers must take the whole text or refuse it: "12s" and "3-" fail although they start with
// digits. A point and a comma both read as the decimal mark, so "2.5" and "2,5" give 2.5 whatever
// the locale. 2147483648 is one above the largest int32_t, so only the decimal parser accepts it.
TEST(NumberText, WholeAndDecimalNumbersAreReadTheSameInEveryLocale)
{
    struct Case {
        const char* text;
        bool whole;
        int32_t wholeValue;
        bool decimal;
        double decimalValue;
    } const cases[] = {
        {"7", true, 7, true, 7.0},
        {"-12", true, -12, true, -12.0},
        {"+3", true, 3, true, 3.0},
        {"2.5", false, 0, true, 2.5},
        {"2,5", false, 0, true, 2.5},
        {"-0,25", false, 0, true, -0.25},
        {"1.2.3", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {".", false, 0, false, 0},
        {"12s", false, 0, false, 0},
        {"1e3", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"nan", false, 0, false, 0},
        {"2147483647", true, 2147483647, true, 2147483647.0},
        {"2147483648", false, 0, true, 2147483648.0},
        {"-2147483648", true, INT32_MIN, true, -2147483648.0},
        {"3-", false, 0, false, 0},
        {"\xD9\xA3", false, 0, false, 0}, // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        int32_t whole = 0;
        double decimal = 0;
        const wxString text = wxString::FromUTF8(c.text);
        EXPECT_EQ(c.whole, ParseWholeNumber(text, whole)) << c.text;
        // The expected number is compared only for accepted text; the zeros in the refused rows
        // are fillers and say nothing about what the parser leaves in its output.
        if (c.whole)
            EXPECT_EQ(c.wholeValue, whole) << c.text;
        EXPECT_EQ(c.decimal, ParseDecimalNumber(text, decimal)) << c.text;
        if (c.decimal)
            EXPECT_DOUBLE_EQ(c.decimalValue, decimal) << c.text;
    }
    // Blanks go everywhere, the tab included, and then the unit goes as a plain piece of text.
    // That is why "12 cents" leaves "12s", which the parsers refuse, and why "db" survives when
    // the unit is "dB": the match is case-sensitive.
    EXPECT_EQ("12", StripBlanksAndUnit(" 1 2\tcent", "cent"));
    EXPECT_EQ("12s", StripBlanksAndUnit("12 cents", "cent"));
    EXPECT_EQ("-3db", StripBlanksAndUnit("-3 db", "dB"));
    EXPECT_EQ("440Hz", StripBlanksAndUnit("440 Hz", ""));
}

class SpinCtrlTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Record(EVT_SPINCTRL_CHANGED);
        SetAppUpdateUIHandler([this] { ++m_updates; });
    }
    // The parent window destroys its children, so the raw pointer is handed out without an owner.
    // The shared id 600 is what the change events are later checked against.
    template <class C> C* Make() { return new C(m_frame, 600, wxPoint(0, 0)); }
    // Counts calls of the installed update handler. Tests compare it with an earlier reading
    // rather than with zero.
    int m_updates = 0;
};

TEST_F(SpinCtrlTest, FreshControlsShowTheirValueRangeAndUnit)
{
    struct Case {
        std::function<wxWindow*(wxWindow*)> make;
        const char* text;
        double min, max, step;
    };
    auto* plain = Make<CSpinCtrl>();
    auto* cent = Make<CSpinCtrlCent>();
    auto* percent = Make<CSpinCtrlPercent>();
    auto* time = Make<CSpinCtrlTimeMs>();
    auto* dbl = Make<CSpinCtrlDouble>();
    auto* db = Make<CSpinCtrldB2>();
    EXPECT_EQ("1", plain->GetTextCtrl()->GetValue());
    EXPECT_EQ(1, plain->GetValue());
    EXPECT_EQ(-100, plain->GetMin());
    EXPECT_EQ(100, plain->GetMax());
    EXPECT_EQ("0 cent", cent->GetTextCtrl()->GetValue());
    EXPECT_EQ(-50, cent->GetMin());
    EXPECT_EQ(50, cent->GetMax());
    EXPECT_EQ("0 %", percent->GetTextCtrl()->GetValue());
    EXPECT_EQ("0 ms", time->GetTextCtrl()->GetValue());
    EXPECT_EQ(5, time->GetStep());
    EXPECT_EQ("1.0", dbl->GetTextCtrl()->GetValue());
    EXPECT_EQ("0.0 dB", db->GetTextCtrl()->GetValue());
    EXPECT_DOUBLE_EQ(0.5, db->GetStep());
    EXPECT_EQ(0, Count(EVT_SPINCTRL_CHANGED)); // creation sends nothing

    // The children carry the fixed ids; the drawn buttons start hidden.
    EXPECT_EQ(30500, plain->GetTextCtrl()->GetId());
    EXPECT_EQ(30501, plain->GetArrows()->GetId());
    EXPECT_EQ(30502, plain->GetPlusButton()->GetId());
    EXPECT_EQ(30503, plain->GetMinusButton()->GetId());
    EXPECT_TRUE(plain->GetTextCtrl()->HasFlag(wxTE_RIGHT));
    // The native field and arrows wear the drawn controls' colours, not the
    // desktop's white.
    EXPECT_EQ(plain->GetTextCtrl()->GetBackgroundColour(), CGuiStyle::GetColour(51));
    EXPECT_EQ(plain->GetTextCtrl()->GetForegroundColour(), CGuiStyle::GetColour(53));
    EXPECT_EQ(plain->GetArrows()->GetBackgroundColour(), CGuiStyle::GetColour(51));
    EXPECT_FALSE(plain->GetPlusButton()->IsShown());
    EXPECT_FALSE(plain->GetMinusButton()->IsShown());
    EXPECT_TRUE(plain->GetPlusButton()->GetAutoRepeat());
    // 16 pixels wide, or the toolkit's own width when that is larger.
    auto* native = new wxSpinButton(m_frame, wxID_ANY, wxDefaultPosition, wxSize(16, -1), wxSP_VERTICAL);
    // The expected width comes from a real native control, because the toolkit may insist on more
    // than the 16 pixels asked for.
    EXPECT_EQ(std::max(16, native->GetBestSize().x), plain->GetArrows()->GetSize().x);
    EXPECT_EQ(wxSize(25, 25), plain->GetPlusButton()->GetSize());
    // The field fits the formatted maximum plus a margin.
    const int extent = time->GetTextCtrl()->GetTextExtent("1000 ms").x;
    // "1000 ms" is the longest text of this control's upper limit. The wanted width is its extent
    // plus 12 pixels, but the toolkit's own size for that text wins when it is larger.
    EXPECT_EQ(std::max(extent + 12, time->GetTextCtrl()->GetSizeFromTextSize(extent).x),
              time->GetTextCtrl()->GetMinSize().x);
    // The cent field is wide enough for the wider limit, "-50 cent".
    EXPECT_GE(cent->GetTextCtrl()->GetMinSize().x, cent->GetTextCtrl()->GetTextExtent("-50 cent").x + 12);
}

// Typed entries are refused rather than clamped when they lie outside the range, and a refused
// text stays in the field so the user can correct it. An accepted one is rewritten in the
// control's own format, as "12cent" becomes "12 cent".
TEST_F(SpinCtrlTest, TypedTextSetsValueAndNotifiesOnlyWhenAccepted)
{
    auto* time = Make<CSpinCtrlTimeMs>();
    auto* percent = Make<CSpinCtrlPercent>();
    auto* cent = Make<CSpinCtrlCent>();
    auto* db = Make<CSpinCtrldB2>();
    auto* dbl = Make<CSpinCtrlDouble>();
    // One of the two control pointers is set per row and picks the branch in the loop. The value
    // is a double for both kinds and is cast to int for the whole-number controls. Rows depend on
    // their predecessors: "12 cents" expects 12 because the row before it stored 12.
    struct Case {
        TSpinCtrl<int>* intCtrl;
        TSpinCtrl<double>* doubleCtrl;
        const char* typed;
        double value; // after the entry
        const char* shown;
        bool notified;
    } const cases[] = {
        {time, nullptr, "7 ms", 7, "7 ms", true},
        {time, nullptr, "3", 0, "0 ms", true}, // zero band of one step
        {time, nullptr, "-4", 0, "-4", false}, // below the range: refused, text kept
        {time, nullptr, "1001ms", 0, "1001ms", false},
        {time, nullptr, "1000ms", 1000, "1000 ms", true},
        {percent, nullptr, "150", 0, "150", false},
        {percent, nullptr, "99 %", 99, "99 %", true},
        {percent, nullptr, "2,5", 99, "2,5", false}, // whole numbers only
        {cent, nullptr, "12cent", 12, "12 cent", true},
        {cent, nullptr, "12 cents", 12, "12 cents", false},
        {cent, nullptr, "cent-7", -7, "-7 cent", true},
        {cent, nullptr, "", -7, "", false},
        {cent, nullptr, "99999999999", -7, "99999999999", false},
        {nullptr, db, "2 dB", 2.0, "2.0 dB", true},
        {nullptr, db, "2.5", 2.0, "2.5", false}, // the integer parse refuses fractions
        {nullptr, db, "-9", -9.0, "-9.0 dB", true},
        {nullptr, db, "10", -9.0, "10", false},
        {nullptr, dbl, "-100", -100.0, "-100.0", true},
    };
    for (const auto& c : cases) {
        // Clearing here limits the recorded events to this row, so that the first one can be
        // checked by index.
        m_events.clear();
        const int updates = m_updates;
        if (c.intCtrl) {
            TypeAndEnter(c.intCtrl->GetTextCtrl(), c.typed);
            EXPECT_EQ(static_cast<int>(c.value), c.intCtrl->GetValue()) << c.typed;
            EXPECT_EQ(c.shown, c.intCtrl->GetTextCtrl()->GetValue()) << c.typed;
        } else {
            TypeAndEnter(c.doubleCtrl->GetTextCtrl(), c.typed);
            EXPECT_DOUBLE_EQ(c.value, c.doubleCtrl->GetValue()) << c.typed;
            EXPECT_EQ(c.shown, c.doubleCtrl->GetTextCtrl()->GetValue()) << c.typed;
        }
        // An assertion that stops the test, because the next check reads m_events[0] and needs it
        // to exist.
        ASSERT_EQ(c.notified ? 1u : 0u, m_events.size()) << c.typed;
        if (c.notified)
            EXPECT_EQ(600, m_events[0].id);
        EXPECT_EQ(updates + 1, m_updates) << c.typed; // every Enter refreshes the UI
    }
}

// A step first cuts the value to a multiple of the step, then adds or subtracts one step, and is
// refused if the result leaves the range. With step 5, 7 becomes 5 and then 10.
TEST_F(SpinCtrlTest, StepsAlignToTheStepAndStopAtTheLimits)
{
    auto* time = Make<CSpinCtrlTimeMs>();
    TypeAndEnter(time->GetTextCtrl(), "7");
    m_events.clear();
    Arrow(time->GetArrows(), true); // 7 is first cut to 5
    EXPECT_EQ(10, time->GetValue());
    EXPECT_EQ("10 ms", time->GetTextCtrl()->GetValue());
    // From 10 the three presses go to 5, to 0 and then to -5, which is refused. Only the steps
    // that were taken send an event, hence three in total with the one upwards.
    Arrow(time->GetArrows(), false);
    Arrow(time->GetArrows(), false);
    Arrow(time->GetArrows(), false); // refused below 0
    EXPECT_EQ(0, time->GetValue());
    EXPECT_EQ(3, Count(EVT_SPINCTRL_CHANGED)); // up, down, down

    auto* percent = Make<CSpinCtrlPercent>();
    percent->SetValue(98);
    m_events.clear();
    // Starting at 98, two presses reach 100 and the other eight are refused without an event.
    for (int i = 0; i < 10; ++i)
        Arrow(percent->GetArrows(), true);
    EXPECT_EQ(100, percent->GetValue());
    EXPECT_EQ("100 %", percent->GetTextCtrl()->GetValue());
    EXPECT_EQ(2, Count(EVT_SPINCTRL_CHANGED));

    // A refused step keeps the cut value but not a new text.
    auto* plain = Make<CSpinCtrl>();
    // 25 is cut to 20, and 20 + 10 = 30 lies above the maximum of 25, so the step is refused. The
    // cut has already been stored by then, which leaves the value at 20 beside the text "25".
    plain->SetStep(10);
    plain->SetMax(25);
    plain->SetValue(25);
    m_events.clear();
    Arrow(plain->GetArrows(), true);
    EXPECT_EQ(20, plain->GetValue());
    EXPECT_EQ("25", plain->GetTextCtrl()->GetValue());
    EXPECT_EQ(0, Count(EVT_SPINCTRL_CHANGED));

    // Huge ranges and steps never overflow, and a zero step does not divide by zero.
    plain->SetMax(INT32_MAX);
    // INT32_MAX is a multiple of itself, so the cut changes nothing, and adding the step would go
    // past 32 bits. The sum has to be judged in a way that cannot wrap round to a negative number
    // inside the range.
    plain->SetStep(INT32_MAX);
    plain->SetValue(INT32_MAX);
    Arrow(plain->GetArrows(), true);
    EXPECT_EQ(INT32_MAX, plain->GetValue());
    // Cutting to a multiple would divide by the step, so zero needs its own path; the value then
    // stays as it was.
    plain->SetStep(0);
    plain->SetValue(5);
    Arrow(plain->GetArrows(), true);
    EXPECT_EQ(5, plain->GetValue());

    auto* db = Make<CSpinCtrldB2>();
    // The first press goes from 8.5 to the limit of 9.0; the second would give 9.5 and is refused.
    db->SetValue(8.5);
    Arrow(db->GetArrows(), true);
    Arrow(db->GetArrows(), true);
    EXPECT_DOUBLE_EQ(9.0, db->GetValue());
    EXPECT_EQ("9.0 dB", db->GetTextCtrl()->GetValue());
}

TEST_F(SpinCtrlTest, SettersRefuseOutOfRangeAndSendNothing)
{
    auto* db = Make<CSpinCtrldB2>();
    // A linear factor is turned into decibels as 20 * log10(factor): 1.0 gives 0 dB and 2.0 gives
    // about 6.0206 dB. Zero and negative factors have no finite logarithm and are refused.
    EXPECT_TRUE(db->SetLinearValue(1.0));
    EXPECT_EQ("0.0 dB", db->GetTextCtrl()->GetValue());
    EXPECT_FALSE(db->SetLinearValue(0));
    EXPECT_FALSE(db->SetLinearValue(-1));
    EXPECT_TRUE(db->SetLinearValue(2.0));
    EXPECT_NEAR(6.0206, db->GetValue(), 1e-4);
    EXPECT_EQ("6.0 dB", db->GetTextCtrl()->GetValue());
    // The value keeps its full precision although the text shows "6.0 dB"; reading it back from
    // the rounded text would give about 1.995 instead of 2.0.
    EXPECT_NEAR(2.0, db->GetLinearValue(), 1e-12);
    EXPECT_FALSE(db->SetValue(9.5));
    // Comparisons with a NaN are false, so a test for "below minimum or above maximum" alone would
    // let it through.
    EXPECT_FALSE(db->SetValue(std::nan("")));
    EXPECT_TRUE(db->SetValue(0.3)); // inside the zero band of 0.5
    EXPECT_EQ(0.0, db->GetValue());

    auto* plain = Make<CSpinCtrl>();
    EXPECT_FALSE(plain->SetValue(101));
    EXPECT_EQ(1, plain->GetValue());
    plain->SetUnit("x", true);
    EXPECT_EQ("1 x", plain->GetTextCtrl()->GetValue());
    // The second argument asks for a blank before the unit, and the blank stays even when the unit
    // is cleared.
    plain->SetUnit(wxString(), true);
    EXPECT_EQ("1 ", plain->GetTextCtrl()->GetValue());
    EXPECT_EQ(0, Count(EVT_SPINCTRL_CHANGED));
}

TEST_F(SpinCtrlTest, DrawnButtonsStepLikeTheArrowsAndRepeat)
{
    auto* plain = Make<CSpinCtrl>();
    plain->SetButtonStyle(2);
    EXPECT_FALSE(plain->GetArrows()->IsShown());
    ASSERT_TRUE(plain->GetPlusButton()->IsShown());
    // One click is one step of 1, so a plus and two minus clicks lead from 1 to 2, 1 and 0.
    Click(plain->GetPlusButton());
    EXPECT_EQ(2, plain->GetValue());
    Click(plain->GetMinusButton());
    Click(plain->GetMinusButton());
    EXPECT_EQ(0, plain->GetValue());
    EXPECT_EQ(3, Count(EVT_SPINCTRL_CHANGED));
    // Press, one tick of the repeat timer, release: the tick takes one step and the release
    // another, so 0 becomes 2.
    Mouse(plain->GetPlusButton(), wxEVT_LEFT_DOWN);
    Tick(plain->GetPlusButton(), plain->GetPlusButton()->GetRepeatTimer());
    Mouse(plain->GetPlusButton(), wxEVT_LEFT_UP);
    EXPECT_EQ(2, plain->GetValue());
    // The drawn button events stop at the control.
    EXPECT_EQ(0, Count(wxEVT_BUTTON));

    // Plus: a vertical bar in colour 4 at the centre; minus: none there.
    const wxSize size = plain->GetPlusButton()->GetSize();
    // The buttons are 25 pixels square, so the sample lies at x = (25 - 2) / 2 + 1 = 12 and y = 25
    // / 3 = 8, above the horizontal bar that both symbols share. The minus button shows its plain
    // face there.
    EXPECT_COLOUR(213, 225, 233,
                  Pixel(plain->GetPlusButton()->RenderBuffer(), (size.x - 2) / 2 + 1, size.y / 3));
    EXPECT_COLOUR(94, 102, 107,
                  Pixel(plain->GetMinusButton()->RenderBuffer(), (size.x - 2) / 2 + 1, size.y / 3));

    // Read before the style changes, since style 1 makes the same arrows 5 pixels wider.
    const int arrowWidth = plain->GetArrows()->GetSize().x;
    plain->SetButtonStyle(1);
    EXPECT_TRUE(plain->GetArrows()->IsShown());
    EXPECT_EQ(arrowWidth + 5, plain->GetArrows()->GetSize().x);
}

TEST_F(SpinCtrlTest, EnableReachesEveryChildAndReportsChange)
{
    auto* plain = Make<CSpinCtrl>();
    // The result tells whether the children changed state. The panel's own IsEnabled() stays true,
    // so callers cannot learn the state of the field from it.
    EXPECT_TRUE(plain->Disable());
    EXPECT_FALSE(plain->GetArrows()->IsEnabled());
    EXPECT_FALSE(plain->GetTextCtrl()->IsEnabled());
    EXPECT_FALSE(plain->GetPlusButton()->IsEnabled());
    EXPECT_FALSE(plain->GetMinusButton()->IsEnabled());
    EXPECT_TRUE(plain->IsEnabled()); // the panel itself keeps its state
    EXPECT_TRUE(plain->Enable(true));
    EXPECT_FALSE(plain->Enable(true)); // already enabled
}
