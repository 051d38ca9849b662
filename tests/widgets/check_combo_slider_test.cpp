/*
 * Drives the check box, combo, line and slider with simulated input and compares their values,
 * their events and single pixels of their drawn buffers. A test names the event types it counts
 * with Record before it acts. Queued events reach that record only after
 * VeskTest::PumpPendingEvents, which lets a test tell an immediate event from a posted one. The
 * widgets are children of the fixture's frame, which owns them, so the raw pointers are not
 * deleted here.
 */
#include "widget_fixture.h"

#include <wx/dcclient.h>

#include "kestor/ui/widgets.h"
#include "test_support.h"
#include "widgets/check_combo_slider.h"

#include <wx/clntdata.h>
#include <wx/menu.h>

namespace {
// The combo's popups, while it lives: each picks an entry instead of waiting
// for the user.
class CScriptedPopups {
public:
    // The hook keeps the address of this object and of the combo, so the object must not move or
    // be copied and has to go out of scope before the combo dies.
    explicit CScriptedPopups(const CCombo& combo)
    {
        Kestor::Widget::SetPopupMenuHook([this, &combo](wxWindow& window, wxMenu& menu) {
            EXPECT_EQ(&window, &combo);
            shown.clear();
            for (wxMenuItem* item : menu.GetMenuItems())
                shown.push_back({item->GetId(), item->IsCheckable() && item->IsChecked()});
            // The pick is processed inside the popup call, as if the user had chosen before the
            // menu closed. With pickId 0 no event is sent, which stands for a dismissed menu.
            if (pickId != 0) {
                wxCommandEvent pick(wxEVT_MENU, pickId);
                window.GetEventHandler()->ProcessEvent(pick);
            }
        });
    }
    // The hook outlives the test unless it is reset; a later popup would then call into a dead
    // object.
    ~CScriptedPopups() { Kestor::Widget::SetPopupMenuHook(nullptr); }
    CScriptedPopups(const CScriptedPopups&) = delete;
    CScriptedPopups& operator=(const CScriptedPopups&) = delete;

    int pickId = 0;
    std::vector<std::pair<int, bool>> shown; // (menu id, checked)
};

// Counts its live instances in an int of the test, which shows when the combo deletes the data it
// was handed.
struct CCountedData : wxClientData {
    explicit CCountedData(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CCountedData() override { --*m_alive; }
    int* m_alive;
};
} // namespace

TEST_F(WidgetTest, CheckBoxClicksFollowValueAndUndeterminedRules)
{
    Record(wxEVT_BUTTON);
    auto* box = new CCheckBox(m_frame, 21, wxPoint(0, 0), wxSize(120, 20));
    struct SCase {
        bool value;
        bool undetermined;
        bool enabled;
        bool after;
        int events;
    };
    // An undetermined box goes to true whatever its value was, so the fourth row ends as true
    // where the plain true of the second ends as false. The last row is disabled: its value stays
    // and no event comes.
    const SCase cases[] = {
        {false, false, true, true, 1}, {true, false, true, false, 1}, {false, true, true, true, 1},
        {true, true, true, true, 1},   {true, false, false, true, 0},
    };
    for (const SCase& c : cases) {
        m_events.clear();
        box->SetValue(c.value);
        if (c.undetermined)
            box->SetUndetermined();
        box->Enable(c.enabled);
        Click(box);
        EXPECT_EQ(c.after, box->GetValue()) << c.value << c.undetermined << c.enabled;
        EXPECT_EQ(c.events, Count(wxEVT_BUTTON));
        if (c.enabled)
            EXPECT_FALSE(box->IsUndetermined());
    }
}

// A label never ends cut short: a box too narrow for its label widens to it,
// a wide one keeps its width, and the best size fits box and label.
TEST_F(WidgetTest, CheckBoxWidensToItsLabel)
{
    auto* narrow = new CCheckBox(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(60, 22));
    narrow->SetLabel("Undetermined");
    EXPECT_GE(narrow->GetSize().x, narrow->WidthForLabel(22));
    EXPECT_EQ(narrow->GetSize().y, 22);
    EXPECT_GE(narrow->GetMinSize().x, narrow->WidthForLabel(22));
    wxClientDC dc(narrow);
    dc.SetFont(narrow->GetWidgetFont());
    // Measured in the widget's own font, since another would give a different extent. The strict
    // comparison asks for some room beyond the height of 22 plus the bare text.
    EXPECT_GT(narrow->WidthForLabel(22), 22 + dc.GetTextExtent("Undetermined").x);
    auto* wide = new CCheckBox(m_frame, wxID_ANY, wxPoint(0, 30), wxSize(400, 22));
    wide->SetLabel("On");
    EXPECT_EQ(wide->GetSize().x, 400);
    auto* free = new CCheckBox(m_frame, wxID_ANY);
    free->SetLabel("MONO (LEFT)");
    EXPECT_GE(free->GetBestSize().x, free->WidthForLabel(free->GetBestSize().y));
}

TEST_F(WidgetTest, CheckBoxDrawsTickSignAndDisabledEmptyBox)
{
    // A height of 24 gives f = 22. In integer steps 2 * 22 / 5 is 8 and 3 * 22 / 4 is 16, so
    // another size would move the sampled pixels.
    auto* box = new CCheckBox(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(120, 24));
    box->SetLabel("Label");
    // f = 22: the tick passes (1 + 2f/5, 1 + 3f/4) = (9, 17).
    box->SetValue(true);
    EXPECT_COLOUR(164, 175, 183, Pixel(box->RenderBuffer(), 9, 16));
    // Undetermined: a filled square in colour 3 darkened by 0.8.
    box->SetUndetermined();
    // (164, 175, 183) times 0.8 is 131.2, 140 and 146.4, cut to whole numbers.
    EXPECT_COLOUR(131, 140, 146, Pixel(box->RenderBuffer(), 11, 11));
    // Disabled and checked: an empty face (disabled colour 2).
    box->SetValue(true);
    box->Disable();
    ASSERT_EQ(CWidgetBase::STATE_DISABLED, box->GetState());
    EXPECT_COLOUR(94, 102, 107, Pixel(box->RenderBuffer(), 9, 16));
}

TEST_F(WidgetTest, ComboPopsUpItemsAndQueuesTheChoice)
{
    Record(wxEVT_BUTTON);
    Record(wxEVT_CHOICE);
    auto* combo = new CCombo(m_frame, 22, wxPoint(0, 0), wxSize(150, 24));
    CScriptedPopups popups(*combo);
    int alive = 0;
    combo->Append("One", new CCountedData(&alive));
    combo->Append("Two");
    combo->Append("Three", new CCountedData(&alive));
    EXPECT_EQ(2, alive);
    combo->SetSelection(1);
    const int first = CCombo::kFirstMenuId;
    popups.pickId = first + 2;
    Click(combo);
    // The entries are noted before the pick is sent, so the check mark is still on index 1, the
    // old selection.
    const std::vector<std::pair<int, bool>> expected = {{first, false}, {first + 1, true}, {first + 2, false}};
    EXPECT_EQ(expected, popups.shown);
    EXPECT_EQ(2, combo->GetSelection());
    EXPECT_EQ("Three", combo->GetShownText());
    EXPECT_EQ(1, Count(wxEVT_BUTTON));
    EXPECT_EQ(0, Count(wxEVT_CHOICE)); // queued
    VeskTest::PumpPendingEvents();
    // Ends the test on failure, because back() on an empty list would be undefined.
    ASSERT_EQ(1, Count(wxEVT_CHOICE));
    EXPECT_EQ(2, m_events.back().value);
    EXPECT_EQ(22, m_events.back().id);

    // Clear and Set leave no client data and selection 0.
    combo->Clear();
    // The combo owns the objects given to Append: dropping the items deletes both.
    EXPECT_EQ(0, alive);
    combo->Set(wxArrayString(std::vector<wxString>{"a", "b"}.size(), std::vector<wxString>{"a", "b"}.data()));
    EXPECT_EQ(0, combo->GetSelection());
    EXPECT_EQ(nullptr, combo->GetClientObject(0));
    EXPECT_EQ(nullptr, combo->GetClientObject(1));
}

TEST_F(WidgetTest, ComboIndexOutOfRangeIsHarmless)
{
    Record(wxEVT_CHOICE);
    auto* combo = new CCombo(m_frame, 23, wxPoint(0, 0), wxSize(150, 24));
    CScriptedPopups popups(*combo);
    combo->Append("Only");
    // With one item only index 0 is valid; -1 lies before it and 1 is the first past the end.
    for (int index : {-1, 1, 5000}) {
        combo->SetSelection(index);
        EXPECT_EQ("", combo->GetShownText()) << index;
        EXPECT_EQ(nullptr, combo->GetClientObject(index)) << index;
        combo->RenderBuffer(); // draws an empty text
    }
    // A menu id outside the items picks nothing (a stock id neither).
    combo->SetSelection(0);
    // The only valid id here is kFirstMenuId, so its two neighbours test both bounds.
    for (int id : {CCombo::kFirstMenuId - 1, CCombo::kFirstMenuId + 1, static_cast<int>(wxID_OPEN)}) {
        popups.pickId = id;
        Click(combo);
    }
    // Choices are queued, so without pumping the count of 0 would hold even if one had been
    // posted.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(0, Count(wxEVT_CHOICE));
    EXPECT_EQ(0, combo->GetSelection());
}

TEST_F(WidgetTest, ComboCutsLongTextAndDrawsArrow)
{
    auto* combo = new CCombo(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(80, 24));
    combo->Append(wxString('W', 900)); // at most 1000 characters are cut
    // At 80 by 24 the arrow point is (66, 12) and the text limit is column 61, so column 62 below
    // lies just past it.
    const wxImage image = combo->RenderBuffer().ConvertToImage();
    // The arrow in colour 4 at (w - 14, h/2).
    EXPECT_COLOUR(213, 225, 233,
                  wxColour(image.GetRed(66, 12), image.GetGreen(66, 12), image.GetBlue(66, 12)));
    // Nothing of the text right of w - 19 (above the arrow).
    for (int y = 4; y < 10; ++y)
        EXPECT_COLOUR(94, 102, 107,
                      wxColour(image.GetRed(62, y), image.GetGreen(62, y), image.GetBlue(62, y)));
}

TEST_F(WidgetTest, LineDrawsAcrossOrDownTheMiddle)
{
    auto* line = new CLine(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(40, 20));
    line->SetColour(wxColour(200, 10, 10));
    EXPECT_COLOUR(200, 10, 10, Pixel(line->RenderBuffer(), 20, 10));
    EXPECT_COLOUR(241, 241, 241, Pixel(line->RenderBuffer(), 20, 3));
    line->SetVertical(true);
    EXPECT_COLOUR(200, 10, 10, Pixel(line->RenderBuffer(), 20, 2));
    EXPECT_COLOUR(200, 10, 10, Pixel(line->RenderBuffer(), 20, 18));
    // A horizontal line would cross (5, 10), so background there shows that the turn replaced the
    // line instead of adding one.
    EXPECT_COLOUR(241, 241, 241, Pixel(line->RenderBuffer(), 5, 10));
}

class SliderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Record(wxEVT_SLIDER);
        m_slider = new CSlider(m_frame, 24, wxPoint(0, 0), wxSize(150, 25));
        m_slider->RenderBuffer();
    }
    // Pumps the queue first, then returns the slider values in order and empties the whole record,
    // so a result holds just the steps since the previous call.
    std::vector<int> Posted()
    {
        VeskTest::PumpPendingEvents();
        std::vector<int> values;
        for (const auto& e : m_events)
            if (e.type == wxEVT_SLIDER)
                values.push_back(e.value);
        m_events.clear();
        return values;
    }
    CSlider* m_slider = nullptr;
};

TEST_F(SliderTest, MapsPositionsAndJumpsOnTrackPress)
{
    struct SCase {
        int x;
        int value;
    };
    // The 100 steps spread over the 140 pixels from 5 to 145, or 1.4 pixels a step: 75 gives 70 /
    // 1.4 = 50, and 144 gives 139 / 1.4 = 99.3, cut to 99. Position 4 lies left of the range and
    // is held at 0.
    const SCase cases[] = {{4, 0}, {145, 100}, {75, 50}, {5, 0}, {144, 99}};
    for (const SCase& c : cases) {
        EXPECT_EQ(c.value, m_slider->PositionToValue(c.x)) << c.x;
        // Starts at the far end, so the press meets the track and not the thumb, and the value has
        // to change.
        m_slider->SetValue(c.value < 50 ? 100 : 0);
        m_slider->RenderBuffer();
        Click(m_slider, wxPoint(c.x, 12));
        EXPECT_EQ(c.value, m_slider->GetValue()) << c.x;
        EXPECT_EQ(std::vector<int>{c.value}, Posted()) << c.x;
    }
    EXPECT_EQ(75, m_slider->ValueToPosition(50));
    m_slider->SetValue(250);
    EXPECT_EQ(100, m_slider->GetValue());
    m_slider->SetValue(-3);
    EXPECT_EQ(0, m_slider->GetValue());
}

TEST_F(SliderTest, ThumbDragPostsEachStepAndWheelMovesByNotches)
{
    m_slider->SetValue(50);
    m_slider->RenderBuffer();
    const wxRect thumb = m_slider->GetThumbRect();
    EXPECT_EQ(wxRect(75 - 4, 1, 9, 23), thumb);
    const wxPoint centre(thumb.x + 4, 12);
    Mouse(m_slider, wxEVT_LEFT_DOWN, centre);
    EXPECT_TRUE(m_slider->IsDragging());
    EXPECT_EQ(50, m_slider->GetValue());
    EXPECT_TRUE(Posted().empty());
    Mouse(m_slider, wxEVT_MOTION, wxPoint(89, 12));
    Mouse(m_slider, wxEVT_MOTION, wxPoint(103, 12));
    EXPECT_EQ((std::vector<int>{60, 70}), Posted());
    Mouse(m_slider, wxEVT_LEFT_UP, wxPoint(103, 12));
    EXPECT_FALSE(m_slider->IsDragging());
    Posted();

    struct SWheel {
        int start;
        int rotation;
        int value;
    };
    // One notch is 120: -240 moves two steps down, 60 is too little for a step, and 360 at 100 or
    // -480 at 1 stop at the ends. An event is posted even where the value stays.
    const SWheel wheels[] = {{70, 120, 71}, {70, -240, 68}, {70, 60, 70}, {100, 360, 100}, {1, -480, 0}};
    for (const SWheel& w : wheels) {
        m_slider->SetValue(w.start);
        Wheel(m_slider, w.rotation);
        EXPECT_EQ(w.value, m_slider->GetValue()) << w.rotation;
        EXPECT_EQ(std::vector<int>{w.value}, Posted()) << w.rotation;
    }
    m_slider->Disable();
    Wheel(m_slider, 120);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(SliderTest, HoverBrightensThumbAndFilledWedgeShows)
{
    m_slider->SetValue(100);
    // A reference to the slider's own buffer, so its pixels are read before the hover leads to
    // another drawing.
    const wxBitmap& plain = m_slider->RenderBuffer();
    const wxRect thumb = m_slider->GetThumbRect();
    EXPECT_COLOUR(164, 175, 183, Pixel(plain, thumb.x + 4, 12));
    // The filled wedge in colour 2 left of the thumb, mid-height.
    EXPECT_COLOUR(94, 102, 107, Pixel(plain, 110, 12));
    Mouse(m_slider, wxEVT_MOTION, wxPoint(thumb.x + 4, 12));
    EXPECT_TRUE(m_slider->IsThumbHovered());
    // The plain colour times 1.2, cut to whole numbers: 196.8, 210 and 219.6.
    EXPECT_COLOUR(196, 210, 219, Pixel(m_slider->RenderBuffer(), thumb.x + 4, 12));
}

TEST_F(WidgetTest, SliderWithMaximumZeroIsHarmless)
{
    Record(wxEVT_SLIDER);
    // A range of zero steps leaves nothing to divide by when pixels and values are converted; the
    // left end, pixel 5, and value 0 are the expected answers.
    auto* slider = new CSlider(m_frame, 25, wxPoint(0, 0), wxSize(150, 25), 0, 0);
    EXPECT_EQ(0, slider->GetMax());
    slider->SetValue(10);
    EXPECT_EQ(0, slider->GetValue());
    slider->RenderBuffer();
    EXPECT_EQ(5 - 4, slider->GetThumbRect().x);
    EXPECT_EQ(5, slider->ValueToPosition(0));
    for (int x : {0, 75, 149}) {
        EXPECT_EQ(0, slider->PositionToValue(x));
        Click(slider, wxPoint(x, 12));
        Mouse(slider, wxEVT_LEFT_DOWN, wxPoint(x, 12));
        Mouse(slider, wxEVT_MOTION, wxPoint(x + 30, 12));
        Mouse(slider, wxEVT_LEFT_UP, wxPoint(x + 30, 12));
        Wheel(slider, 240);
        EXPECT_EQ(0, slider->GetValue());
    }
    VeskTest::PumpPendingEvents();
    for (const auto& e : m_events)
        EXPECT_EQ(0, e.value);
}
