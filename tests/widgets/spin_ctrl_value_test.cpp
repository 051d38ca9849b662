/*
 * Checks three controls whose values are more than plain numbers: decibels, a frequency with three
 * rows of arrows, and a note typed by name. Each fixture records its own control's change event
 * and builds one control, which the tests then drive by typing, by arrow events or through
 * setters. The decibel and frequency fields clamp a readable number to their range and notify even
 * when a step at the limit changes nothing, whereas the note field refuses notes beyond the
 * keyboard and sends nothing for them.
 */
#include "widget_fixture.h"

#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"
#include "widgets/spin_ctrl_note.h"

#include "kestor/product/note_names.h"

#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <cmath>

// The control is built from parent and id alone, so the tests see its default range and text. The
// frame owns it as its parent, and the fixture only keeps a pointer.
class DecibelSpinTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Record(EVT_SPINCTRLDB_CHANGED);
        m_ctrl = new CSpinCtrldB(m_frame, 700);
    }
    CSpinCtrldB* m_ctrl = nullptr;
};

TEST_F(DecibelSpinTest, TypedDecimalsAreClampedAndShownWithOneDecimal)
{
    EXPECT_EQ("0.0 dB", m_ctrl->GetTextCtrl()->GetValue());
    EXPECT_DOUBLE_EQ(-9.0, m_ctrl->GetMin());
    EXPECT_DOUBLE_EQ(9.0, m_ctrl->GetMax());
    EXPECT_FALSE(m_ctrl->GetTextCtrl()->HasFlag(wxTE_RIGHT));
    // The rows run on one control, so a refused row expects the value of the row before it. "3.14
    // dB" is stored as 3.14 though the text shows one decimal. "-3 db" fails because the unit is
    // matched with its exact case.
    struct Case {
        const char* typed;
        double value;
        const char* shown;
        bool notified;
    } const cases[] = {
        {"3.14 dB", 3.14, "3.1 dB", true},
        {"20", 9.0, "9.0 dB", true},
        {"0.1", 0.0, "0.0 dB", true}, // inside the zero band
        {"-3 db", 0.0, "-3 db", false},
        {"-2,5dB", -2.5, "-2.5 dB", true}, // a decimal comma reads as a point
        {"-1e3", -2.5, "-1e3", false},
        {"inf", -2.5, "inf", false},
        {"", -2.5, "", false},
        {"-100", -9.0, "-9.0 dB", true},
    };
    for (const auto& c : cases) {
        m_events.clear();
        TypeAndEnter(m_ctrl->GetTextCtrl(), c.typed);
        EXPECT_DOUBLE_EQ(c.value, m_ctrl->GetValue()) << c.typed;
        EXPECT_EQ(c.shown, m_ctrl->GetTextCtrl()->GetValue()) << c.typed;
        ASSERT_EQ(c.notified ? 1u : 0u, m_events.size()) << c.typed;
        if (c.notified)
            EXPECT_EQ(700, m_events[0].id);
    }
}

TEST_F(DecibelSpinTest, ArrowsStepATenthAndNotifyEvenAtTheLimit)
{
    // The step and the zero band are both 0.1 wide. The band must leave out its own edge,
    // otherwise a press from 0 would snap back and the arrows could not leave zero.
    Arrow(m_ctrl->GetArrows(), true);
    EXPECT_EQ("0.1 dB", m_ctrl->GetTextCtrl()->GetValue()); // exactly one step is outside the band
    Arrow(m_ctrl->GetArrows(), false);
    EXPECT_EQ(0.0, m_ctrl->GetValue());
    m_ctrl->SetValue(9.0);
    m_events.clear();
    // 9.0 + 0.1 is clamped to 9.0 again, yet the press still sends its event; listeners cannot
    // take an event as proof of a new value.
    Arrow(m_ctrl->GetArrows(), true);
    EXPECT_DOUBLE_EQ(9.0, m_ctrl->GetValue());
    EXPECT_EQ(1, Count(EVT_SPINCTRLDB_CHANGED));
    // The direct call sends an event just like an arrow, which brings the count to two.
    m_ctrl->StepDown();
    EXPECT_EQ("8.9 dB", m_ctrl->GetTextCtrl()->GetValue());
    EXPECT_EQ(2, Count(EVT_SPINCTRLDB_CHANGED));

    // 20 * log10(0.5) is about -6.02, shown as "-6.0 dB".
    EXPECT_TRUE(m_ctrl->SetLinearValue(0.5));
    EXPECT_EQ("-6.0 dB", m_ctrl->GetTextCtrl()->GetValue());
    EXPECT_TRUE(m_ctrl->SetLinearValue(0)); // minus infinity clamps to the minimum
    EXPECT_DOUBLE_EQ(-9.0, m_ctrl->GetValue());
    m_ctrl->SetValue(0);
    EXPECT_DOUBLE_EQ(1.0, m_ctrl->GetLinearValue());
    // A stored NaN would fail later comparisons with the limits, so the control must still read 0
    // afterwards.
    m_ctrl->SetValue(std::nan(""));
    EXPECT_DOUBLE_EQ(0.0, m_ctrl->GetValue());
    EXPECT_EQ(2, Count(EVT_SPINCTRLDB_CHANGED)); // setters send nothing

    m_ctrl->ShowArrows(false);
    EXPECT_FALSE(m_ctrl->GetArrows()->IsShown());
    EXPECT_TRUE(m_ctrl->Disable());
    EXPECT_FALSE(m_ctrl->GetTextCtrl()->IsEnabled());
    EXPECT_FALSE(m_ctrl->Disable());
}

// The recorded event type is the one all three arrow rows and the text field report through.
class FrequencySpinTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Record(EVT_SPINCTRLEX_CHANGED);
        m_ctrl = new CSpinCtrlFreq(m_frame, 701);
    }
    CSpinCtrlFreq* m_ctrl = nullptr;
};

// Row 0 takes coarse steps, row 1 multiplies or divides by the semitone ratio 2^(1/12), and row 2
// moves by a tenth of what that ratio adds, so 1000 becomes about 1005.95.
TEST_F(FrequencySpinTest, ArrowRowsStepCoarseSemitoneAndFine)
{
    EXPECT_EQ("20Hz", m_ctrl->GetTextCtrl()->GetValue());
    EXPECT_TRUE(m_ctrl->GetTextCtrl()->HasFlag(wxTE_CENTRE));
    EXPECT_TRUE(m_ctrl->GetArrows(CSpinCtrlFreq::ARROWS_COARSE)->HasFlag(wxSP_HORIZONTAL));
    EXPECT_EQ(30502, m_ctrl->GetArrows(CSpinCtrlFreq::ARROWS_SEMITONE)->GetId());
    // The coarse step depends on the value and the direction. Upwards, 99 adds 25, 100 adds 100
    // and 1000 adds 1000. Downwards, 2000 loses 1000, but 1000 and 1999 lose only 100 and 150
    // loses 25. From 30 the step of 25 would give 5, which is clamped to 20.
    struct Case {
        double from;
        int arrows;
        bool up;
        double to;
    } const cases[] = {
        {1000, 0, true, 2000},
        {1000, 0, false, 900},
        {2000, 0, false, 1000},
        {1999, 0, false, 1899},
        {150, 0, false, 125},
        {30, 0, false, 20},
        {99, 0, true, 124},
        {100, 0, true, 200},
        {20000, 0, true, 20000},
        {1000, 1, true, 1000 * std::pow(2.0, 1.0 / 12)},
        {1000, 1, false, 1000 / std::pow(2.0, 1.0 / 12)},
        {1000, 2, true, 1000 * (1 + (std::pow(2.0, 1.0 / 12) - 1) / 10)},
    };
    for (const auto& c : cases) {
        m_ctrl->SetValue(c.from);
        m_events.clear();
        Arrow(m_ctrl->GetArrows(c.arrows), c.up);
        EXPECT_NEAR(c.to, m_ctrl->GetValue(), 1e-9) << c.from << " arrows " << c.arrows;
        EXPECT_EQ(1, Count(EVT_SPINCTRLEX_CHANGED)); // also at the limit
    }
    m_ctrl->SetValue(1000);
    Arrow(m_ctrl->GetArrows(1), true);
    // The field shows whole hertz while the value stays near 1059.46. Stepping on from the rounded
    // text would miss the octave checked below.
    EXPECT_EQ("1059Hz", m_ctrl->GetTextCtrl()->GetValue());
    // Starts at 1 because one semitone has already been taken; twelve together double the
    // frequency.
    for (int i = 1; i < 12; ++i)
        Arrow(m_ctrl->GetArrows(1), true);
    EXPECT_NEAR(2000, m_ctrl->GetValue(), 1e-6);
    m_ctrl->Step(7, 0); // unknown row: target 0, clamped to the minimum
    EXPECT_DOUBLE_EQ(20, m_ctrl->GetValue());
    m_ctrl->SetValue(std::nan("")); // not a number: ignored, not clamped to a limit
    EXPECT_DOUBLE_EQ(20, m_ctrl->GetValue());
}

// Only whole numbers are read, so "440.5" is refused and leaves 440 in place. Readable numbers
// outside the range are clamped: 50000 becomes 20000 and -5 becomes 20.
TEST_F(FrequencySpinTest, TypedWholeHertzAreTakenAndClamped)
{
    int updates = 0;
    SetAppUpdateUIHandler([&] { ++updates; });
    struct Case {
        const char* typed;
        double value;
        bool notified;
    } const cases[] = {{"440Hz", 440, true},   {"440", 440, true},       {"440.5", 440, false},
                       {"50000", 20000, true}, {"1 000 Hz", 1000, true}, {"-5", 20, true},
                       {"x", 20, false}};
    for (const auto& c : cases) {
        m_events.clear();
        TypeAndEnter(m_ctrl->GetTextCtrl(), c.typed);
        EXPECT_DOUBLE_EQ(c.value, m_ctrl->GetValue()) << c.typed;
        EXPECT_EQ(c.notified ? 1 : 0, Count(EVT_SPINCTRLEX_CHANGED)) << c.typed;
    }
    // One refresh for each of the seven rows: Enter asks for it whether or not the text was
    // accepted.
    EXPECT_EQ(7, updates);
    EXPECT_TRUE(m_ctrl->Disable());
    EXPECT_FALSE(m_ctrl->GetArrows(2)->IsEnabled());
    EXPECT_FALSE(m_ctrl->Disable());
}

// The event's integer carries the direction of the change, 0 for up and 1 for down, not the note;
// listeners get the note from the control.
class NoteSpinTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Record(EVT_SPINCTRLNOTE_CHANGED);
        m_ctrl = new CSpinCtrlNote(m_frame, 702);
    }
    // Typing as the user does: each change raises the text event.
    void Type(const wxString& text) { m_ctrl->GetTextCtrl()->SetValue(text); }
    CSpinCtrlNote* m_ctrl = nullptr;
};

TEST_F(NoteSpinTest, ArrowsMoveOneSemitoneWithinTheKeyboard)
{
    EXPECT_EQ(36, m_ctrl->GetValue());
    EXPECT_EQ(Kestor::Product::NoteName(36), m_ctrl->GetTextCtrl()->GetValue());
    // The notes run 36, 37, 36, 35, one event for each.
    Arrow(m_ctrl->GetArrows(), true);
    Arrow(m_ctrl->GetArrows(), false);
    Arrow(m_ctrl->GetArrows(), false);
    ASSERT_EQ(3u, m_events.size());
    EXPECT_EQ(0, m_events[0].value); // up
    EXPECT_EQ(1, m_events[1].value); // down
    EXPECT_EQ(702, m_events[2].id);
    EXPECT_EQ(35, m_ctrl->GetValue());

    EXPECT_TRUE(m_ctrl->SetValueQuiet(108));
    EXPECT_EQ("C8", m_ctrl->GetTextCtrl()->GetValue());
    m_events.clear();
    Arrow(m_ctrl->GetArrows(), true); // beyond the highest key
    EXPECT_EQ(108, m_ctrl->GetValue());
    EXPECT_EQ("C8", m_ctrl->GetTextCtrl()->GetValue());
    EXPECT_TRUE(m_events.empty());
    // The lowest accepted note is 17 and 16 is already refused. Going from 108 down to 17 reports
    // direction 1.
    EXPECT_FALSE(m_ctrl->SetNote(16));
    EXPECT_FALSE(m_ctrl->SetNote(-1));
    EXPECT_TRUE(m_ctrl->SetNote(17));
    EXPECT_EQ(1, m_events.back().value);
}

// The text is judged on each change, without Enter. A note number is (octave + 1) * 12 plus the
// place in the octave: "D3" gives 4 * 12 + 2 = 50 and "Eb4" gives 5 * 12 + 3 = 63, which is shown
// with its sharp name "D#4".
TEST_F(NoteSpinTest, CompleteTypedNamesAreTakenAtOnce)
{
    int updates = 0;
    SetAppUpdateUIHandler([&] { ++updates; });
    // Text of a complete length that names no playable note is replaced by the current name; text
    // that is too short or too long is left alone so typing can go on. Each row starts from the
    // note the rows before it left.
    struct Case {
        const char* typed;
        int note;
        const char* shown;
        int events;
        int value;
    } const cases[] = {
        {"D", 36, "D", 0, 0},                                // incomplete: left as typed
        {"D3", 50, "D3", 1, 0},                              // up
        {"C#2", 37, "C#2", 1, 1},                            // down
        {"c#2", 37, "C#2", 0, 0},                            // the same note: no event, name rewritten
        {"X3", 37, "C#2", 0, 0},                             // no note letter: the name is put back
        {"H3", 37, "C#2", 0, 0},    {"C9", 37, "C#2", 0, 0}, // above the keyboard
        {"Eb4", 63, "D#4", 1, 0},                            // a flat
        {"Cb", 63, "Cb", 0, 0},                              // a flat makes three characters: incomplete
        {"Cb ", 63, "D#4", 0, 0},                            // no octave digit: the name is put back
        {"C#10", 63, "C#10", 0, 0},                          // too long: left as typed
    };
    for (const auto& c : cases) {
        m_events.clear();
        Type(c.typed);
        EXPECT_EQ(c.note, m_ctrl->GetValue()) << c.typed;
        EXPECT_EQ(c.shown, m_ctrl->GetTextCtrl()->GetValue()) << c.typed;
        ASSERT_EQ(static_cast<size_t>(c.events), m_events.size()) << c.typed;
        if (c.events)
            EXPECT_EQ(c.value, m_events[0].value) << c.typed;
    }
    // TypeAndEnter changes the text without a text event, so the control sees only Enter, which
    // refreshes the UI and keeps note 63.
    TypeAndEnter(m_ctrl->GetTextCtrl(), "A4");
    EXPECT_EQ(1, updates);
    EXPECT_EQ(63, m_ctrl->GetValue()); // Enter itself takes nothing

    m_events.clear();
    // The quiet form sets the note without an event. The plain form then moves from 69 down to 57
    // and sends one.
    EXPECT_TRUE(m_ctrl->SetFromTextQuiet("A4"));
    EXPECT_EQ(69, m_ctrl->GetValue());
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(m_ctrl->SetFromText("A3"));
    EXPECT_EQ(1u, m_events.size());
    EXPECT_EQ("A3", m_ctrl->GetText());
}

TEST_F(NoteSpinTest, ControlWithoutChildrenReportsNoEnableChange)
{
    // Made by the default constructor only, so it has no field or arrows yet; Enable must cope
    // with that and report no change.
    CSpinCtrlNote unborn;
    EXPECT_FALSE(unborn.Enable(false));
    EXPECT_TRUE(m_ctrl->Disable());
    EXPECT_FALSE(m_ctrl->GetArrows()->IsEnabled());
    EXPECT_FALSE(m_ctrl->Disable());
}
