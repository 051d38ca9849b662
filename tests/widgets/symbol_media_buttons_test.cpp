/*
 * Checks the symbol, media, bitmap and toolbar buttons by what they send and what they draw. Input
 * goes in through the fixture's Click, Mouse, Wheel and Tick helpers; events are counted in
 * m_events, and drawing is checked by sampling single pixels of RenderBuffer at places where two
 * states must differ. Some controls send their events at once, while the volume button's volumes
 * and the segment panel's events are queued and arrive only after PumpPendingEvents. Buttons
 * mostly report a click and leave their state to the listener, so the tests also check what must
 * not change.
 */
#include "widget_fixture.h"

#include "test_support.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/media_buttons.h"
#include "widgets/progress.h"
#include "widgets/symbol_buttons.h"

#include <wx/dcmemory.h>

#include <memory>

namespace {
// A picture of a single colour lets one sampled pixel tell which of several pictures was drawn.
wxBitmap Solid(int w, int h, const wxColour& colour)
{
    wxBitmap bitmap(w, h, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return bitmap;
}
} // namespace

TEST_F(WidgetTest, EveryNewControlIsCreatedByItsClassName)
{
    const char* names[] = {"CButtonSymbol",
                           "CButtonToggle",
                           "CButtonFadeIn",
                           "CButtonFadeOut",
                           "CButtonLoop",
                           "CButtonRemoveZone",
                           "CButtonSelectZone",
                           "CButtonSelectZoneAll",
                           "CButtonShowFile",
                           "CButtonUnpitched",
                           "CCheckBoxSymbol",
                           "CButtonRecord",
                           "CButtonPlay",
                           "CButtonVolume",
                           "CButtonZoom",
                           "CButtonSegment",
                           "CButtonSegment3",
                           "CBitmap",
                           "CButtonBitmap",
                           "CButtonToolbar",
                           "CCheckBox",
                           "CCombo",
                           "CLine",
                           "CSlider",
                           "CTextCtrl",
                           "CVUMeter"};
    for (const char* name : names) {
        wxWindow* child = CreateChildByClassName(m_frame, name);
        ASSERT_NE(nullptr, child) << name;
        // Comparing the run-time class name catches a class that is created under one name but
        // reports another, such as that of its base.
        EXPECT_STREQ(wxString(name).wc_str(), child->GetClassInfo()->GetClassName()) << name;
    }
}

// One click on each kind: the events it sends and what it changes.
TEST_F(WidgetTest, ClicksOfTheButtonKindsInATable)
{
    Record(wxEVT_BUTTON);
    // The same widget may appear twice, once enabled and once disabled; the loop sets the state
    // before each click.
    struct SCase {
        const char* name;
        CWidgetBase* widget;
        bool enabled;
        int events;
    };
    auto* toggle = new CButtonLoop(m_frame, 31, wxPoint(0, 0), wxSize(40, 30));
    auto* symbolBox = new CCheckBoxSymbol(m_frame, 32, wxPoint(0, 0), wxSize(22, 22));
    auto* play = new CButtonPlay(m_frame, 33, wxPoint(0, 0), wxSize(40, 30));
    auto* symbol = new CButtonSymbol(m_frame, 34, wxPoint(0, 0), wxSize(30, 30));
    auto* zoom = new CButtonZoom(m_frame, 35, wxPoint(0, 0), wxSize(80, 30));
    const SCase cases[] = {
        {"toggle", toggle, true, 1}, {"toggle disabled", toggle, false, 0},
        {"box", symbolBox, true, 1}, {"box disabled", symbolBox, false, 0},
        {"play", play, true, 1},     {"symbol", symbol, true, 1},
        {"zoom", zoom, true, 1},
    };
    for (const SCase& c : cases) {
        m_events.clear();
        c.widget->Enable(c.enabled);
        // Read afresh for each row, because the enabled box row flips the value and the rows after
        // it must find it unchanged. The toggle and the play button stay off throughout: they only
        // report the click.
        const bool boxBefore = symbolBox->GetValue();
        Click(c.widget);
        EXPECT_EQ(c.events, Count(wxEVT_BUTTON)) << c.name;
        if (c.events)
            EXPECT_EQ(c.widget->GetId(), m_events[0].id) << c.name;
        // Only the symbol check box changes its own value.
        EXPECT_EQ(c.widget == symbolBox && c.enabled ? !boxBefore : boxBefore, symbolBox->GetValue())
            << c.name;
        EXPECT_FALSE(toggle->GetValue()) << c.name;
        EXPECT_FALSE(play->IsPlaying()) << c.name;
    }
}

// An "on" toggle looks the same whether enabled or disabled, since the value is looked at before
// the enabled state. Pixel (5, 5) lies on the bare face and (30, 20) inside the symbol.
TEST_F(WidgetTest, ToggleFaceSymbolAndMixedStar)
{
    auto* toggle = new CButtonFadeIn(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(40, 30));
    // Off: normal face; the symbol in colour 3 (triangle right part).
    const wxBitmap& off = toggle->RenderBuffer();
    EXPECT_COLOUR(94, 102, 107, Pixel(off, 5, 5));
    EXPECT_COLOUR(164, 175, 183, Pixel(off, 30, 20));
    // On: hover face and a black symbol, also when disabled.
    toggle->SetValue(true);
    toggle->Disable();
    const wxBitmap& on = toggle->RenderBuffer();
    EXPECT_COLOUR(164, 175, 183, Pixel(on, 5, 5));
    EXPECT_COLOUR(0, 0, 0, Pixel(on, 30, 20));
    // Off and disabled: the symbol in colour 0 of the disabled set.
    toggle->SetValue(false);
    EXPECT_COLOUR(241, 241, 241, Pixel(toggle->RenderBuffer(), 30, 20));

    toggle->Enable();
    // The mixed mark sits beside the value and does not change it. Setting a value clears the
    // mark, even when the value stays the same, as with false here.
    toggle->SetMixed();
    EXPECT_TRUE(toggle->IsMixed());
    EXPECT_FALSE(toggle->GetValue());
    toggle->SetValue(false);
    EXPECT_FALSE(toggle->IsMixed());
    toggle->SetValue(true);
    toggle->SetMixed();
    EXPECT_TRUE(toggle->GetValue());
    EXPECT_TRUE(toggle->IsMixed());
}

TEST_F(WidgetTest, SymbolButtonRepeatsWhileHeldAndDrawsOnlyKnownSymbols)
{
    Record(wxEVT_BUTTON);
    auto* button = new CButtonSymbol(m_frame, 36, wxPoint(0, 0), wxSize(30, 30));
    EXPECT_TRUE(button->GetAutoRepeat());
    // The press itself sends nothing but starts the timer with the longer first delay. Two ticks
    // send two events and the release adds a third.
    Mouse(button, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(button->GetRepeatTimer().IsRunning());
    EXPECT_EQ(CWidgetBase::kRepeatDelayMs, button->GetRepeatTimer().GetInterval());
    Tick(button, button->GetRepeatTimer());
    Tick(button, button->GetRepeatTimer());
    EXPECT_EQ(2, Count(wxEVT_BUTTON));
    Mouse(button, wxEVT_LEFT_UP);
    EXPECT_EQ(3, Count(wxEVT_BUTTON));

    // W = H = 29: the minus line at y = 15, from x 8 to 22.
    struct SCase {
        int kind;
        bool minusLine;
        bool plusLine;
    };
    // Symbol 1 is the minus and symbol 2 the plus, which contains the minus line. Numbers without
    // a symbol, here 0, 5 and -1, must leave the bare face.
    const SCase cases[] = {
        {0, false, false}, {1, true, false}, {2, true, true}, {5, false, false}, {-1, false, false}};
    for (const SCase& c : cases) {
        button->SetSymbol(c.kind);
        const wxBitmap& image = button->RenderBuffer();
        // Pixel (10, 15) lies on the horizontal line and (15, 10) only on the vertical one, so the
        // two samples tell the three pictures apart. 164, 175, 183 is the symbol's colour and 94,
        // 102, 107 the face.
        EXPECT_COLOUR(c.minusLine ? 164 : 94, c.minusLine ? 175 : 102, c.minusLine ? 183 : 107,
                      Pixel(image, 10, 15))
            << c.kind;
        EXPECT_COLOUR(c.plusLine ? 164 : 94, c.plusLine ? 175 : 102, c.plusLine ? 183 : 107,
                      Pixel(image, 15, 10))
            << c.kind;
    }
}

TEST_F(WidgetTest, SymbolCheckBoxDrawsASquareAndABarByValue)
{
    // Deliberately taller than wide: the square takes its side from the smaller extent, 22 - 1 =
    // 21, and the rest stays background.
    auto* box = new CCheckBoxSymbol(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(22, 40));
    box->SetSymbol(CCheckBoxSymbol::SYMBOL_BAR);
    // Below the square of side 21 the background shows.
    EXPECT_COLOUR(241, 241, 241, Pixel(box->RenderBuffer(), 11, 35));
    box->SetValue(true);
    // (11, 15) lies on the bar, which is drawn for both values and changes only its colour.
    EXPECT_COLOUR(164, 175, 183, Pixel(box->RenderBuffer(), 11, 15));
    box->SetValue(false);
    EXPECT_COLOUR(98, 105, 109, Pixel(box->RenderBuffer(), 11, 15));
}

TEST_F(WidgetTest, RecordButtonBlinksOnlyFromItsOwnTimer)
{
    auto* record = new CButtonRecord(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(30, 30));
    EXPECT_COLOUR(153, 0, 0, Pixel(record->RenderBuffer(), 15, 15));
    record->StartBlinking();
    EXPECT_TRUE(record->IsLit());
    EXPECT_EQ(CButtonRecord::kBlinkMs, record->GetBlinkTimer().GetInterval());
    EXPECT_COLOUR(229, 0, 0, Pixel(record->RenderBuffer(), 15, 15));
    // The timer event is built by hand and sent straight to the button, so the test need not wait
    // for real time. The cast is needed because the getter returns a const reference while the
    // event wants a changeable timer.
    wxTimerEvent own(const_cast<wxTimer&>(record->GetBlinkTimer()));
    record->GetEventHandler()->ProcessEvent(own);
    EXPECT_FALSE(record->IsLit());
    // This timer has the same owner, so its event reaches the same handler; only the comparison
    // with the button's own timer keeps it from toggling the light.
    wxTimer other(record, 999);
    wxTimerEvent foreign(other);
    record->GetEventHandler()->ProcessEvent(foreign);
    EXPECT_FALSE(record->IsLit());
    record->GetEventHandler()->ProcessEvent(own);
    EXPECT_TRUE(record->IsLit());
    // Both fixed states end the blinking: SetUnlit stops the running timer, and SetLit lights the
    // button without starting it.
    record->SetUnlit();
    EXPECT_FALSE(record->IsLit());
    EXPECT_FALSE(record->GetBlinkTimer().IsRunning());
    record->SetLit();
    EXPECT_TRUE(record->IsLit());
    EXPECT_FALSE(record->GetBlinkTimer().IsRunning());
}

TEST_F(WidgetTest, PlayButtonDrawsTriangleOrSquare)
{
    auto* play = new CButtonPlay(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(30, 30));
    // The triangle spans x 12 to 22 (tip at y 15), the square x 10 to 19.
    EXPECT_COLOUR(164, 175, 183, Pixel(play->RenderBuffer(), 20, 15));
    // Each sample belongs to one shape only: x = 20 is inside the triangle but right of the
    // square, and x = 11 is inside the square but left of the triangle. Both must swap when
    // playing starts.
    EXPECT_COLOUR(94, 102, 107, Pixel(play->RenderBuffer(), 11, 10));
    play->SetPlaying(true);
    EXPECT_COLOUR(164, 175, 183, Pixel(play->RenderBuffer(), 11, 10));
    EXPECT_COLOUR(94, 102, 107, Pixel(play->RenderBuffer(), 20, 15));
}

TEST_F(WidgetTest, VolumeButtonQueuesVolumesFromClickAndWheel)
{
    // The shared recorder is not enough here, because a volume event is told from a plain click by
    // its string and carries the volume in its integer.
    std::vector<std::pair<wxString, int>> events;
    m_frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { events.push_back({e.GetString(), e.GetInt()}); });
    auto* volume = new CButtonVolume(m_frame, 37, wxPoint(0, 0), wxSize(40, 40));
    EXPECT_EQ(80, volume->GetValue());
    struct SCase {
        int start;
        int rotation; // 0: a click
        int posted;
    };
    // A click posts 80 when the volume is 0 and otherwise 0, to mute. On the wheel 120 units make
    // one notch worth 5: 360 from 90 would give 105 and is held at 100, -120 from 3 stops at 0,
    // and -240 from 50 gives 40. Half a notch, 60, posts the unchanged 50.
    const SCase cases[] = {{0, 0, 80},   {37, 0, 0},   {90, 360, 100},
                           {3, -120, 0}, {50, 60, 50}, {50, -240, 40}};
    for (const SCase& c : cases) {
        events.clear();
        volume->SetValue(c.start);
        if (c.rotation == 0) {
            Click(volume);
            // The button only proposes the new volume; its own value stays until someone calls
            // SetValue.
            EXPECT_EQ(c.start, volume->GetValue());
        } else {
            Wheel(volume, c.rotation);
        }
        // The volume event is queued, so it has not reached the frame before this call.
        VeskTest::PumpPendingEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(CButtonVolume::kVolumeTag, events.back().first);
        EXPECT_EQ(c.posted, events.back().second) << c.start << " " << c.rotation;
        // The plain click comes first.
        if (c.rotation == 0)
            EXPECT_EQ("", events.front().first);
    }
    volume->Disable();
    events.clear();
    Wheel(volume, 120);
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetTest, VolumeButtonDrawsArcsByVolume)
{
    auto* volume = new CButtonVolume(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(40, 40));
    // Radii 17, 12 and 7 right of the centre (20, 20).
    auto arcs = [&] {
        // Samples one pixel per arc at 20 + 7, 20 + 12 and 20 + 17. The background has a red value
        // of 241, so anything below 200 counts as drawn.
        const wxImage image = volume->RenderBuffer().ConvertToImage();
        int n = 0;
        for (int x : {27, 32, 37})
            n += image.GetRed(x, 20) < 200;
        return n;
    };
    struct SCase {
        int volume;
        int arcs;
    };
    // Volume 1 already shows one arc, 60 shows two and 76 all three.
    for (const SCase& c : {SCase{60, 2}, SCase{76, 3}, SCase{1, 1}}) {
        volume->SetValue(c.volume);
        EXPECT_EQ(c.arcs, arcs()) << c.volume;
    }
    // Volume 0: no arc, the cross whose lines meet at (32, 20).
    volume->SetValue(0);
    const wxBitmap& muted = volume->RenderBuffer();
    EXPECT_COLOUR(241, 241, 241, Pixel(muted, 27, 20));
    EXPECT_COLOUR(241, 241, 241, Pixel(muted, 37, 20));
    // Only the middle sample is dark, which tells the cross from the second arc: arcs are filled
    // from the inside out, so that arc would come with the one at 27.
    EXPECT_LT(Pixel(muted, 32, 20).Red(), 120);
}

TEST_F(WidgetTest, SegmentPanelSelectsClickedSegmentAndQueuesOneEvent)
{
    Record(wxEVT_BUTTON);
    auto* panel = new CButtonSegment3(m_frame, 38, wxPoint(0, 0), wxSize(150, 24));
    // 150 pixels shared among three segments give 50 each.
    EXPECT_EQ(wxSize(50, 24), panel->GetSegment(2)->GetSize());
    panel->SetSegmentLabel(1, "Mid");
    EXPECT_EQ("Mid", panel->GetSegment(1)->GetLabel());
    EXPECT_TRUE(panel->GetSegment(0)->IsSelected());
    Click(panel->GetSegment(1));
    EXPECT_EQ(1, panel->GetSelection());
    EXPECT_FALSE(panel->GetSegment(0)->IsSelected());
    EXPECT_TRUE(panel->GetSegment(1)->IsSelected());
    // The selection has changed already, but the event is still queued. A listener that runs later
    // therefore finds the new selection in place.
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(1, Count(wxEVT_BUTTON));
    // The event carries the panel's id, not that of the segment that was clicked.
    EXPECT_EQ(38, m_events[0].id);
    // Clicking the segment that is already selected reports again, while SetSelection below stays
    // silent.
    Click(panel->GetSegment(1));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(2, Count(wxEVT_BUTTON));
    panel->SetSelection(2);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(2, Count(wxEVT_BUTTON));
    EXPECT_TRUE(panel->GetSegment(2)->IsSelected());
    // Selected: the pressed face; disabled and selected: the disabled face.
    EXPECT_COLOUR(114, 122, 128, Pixel(panel->GetSegment(2)->RenderBuffer(), 20, 4));
    // The state goes to the segments and the panel itself stays enabled, so its own IsEnabled()
    // does not tell whether the segments can be clicked.
    EXPECT_TRUE(panel->Enable(false));
    EXPECT_FALSE(panel->GetSegment(2)->IsEnabled());
    EXPECT_TRUE(panel->IsEnabled());
    EXPECT_COLOUR(94, 102, 107, Pixel(panel->GetSegment(2)->RenderBuffer(), 20, 4));
}

TEST_F(WidgetTest, ZoomButtonShiftsItsLabelForAnIcon)
{
    auto* zoom = new CButtonZoom(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 30));
    zoom->SetLabel("");
    zoom->SetState(CButtonZoom::ICON_IN);
    // a = 20: the lens centre (2 + 21/2, 29/2) = (12, 14); the plus across it.
    EXPECT_COLOUR(164, 175, 183, Pixel(zoom->RenderBuffer(), 12, 12));
    // Without the upright stroke (12, 12) falls back to the face, while (10, 14) lies on the level
    // stroke that both icons share. With no icon that pixel is face too.
    zoom->SetState(CButtonZoom::ICON_OUT);
    EXPECT_COLOUR(94, 102, 107, Pixel(zoom->RenderBuffer(), 12, 12));
    EXPECT_COLOUR(164, 175, 183, Pixel(zoom->RenderBuffer(), 10, 14));
    zoom->SetState(CButtonZoom::ICON_NONE);
    EXPECT_COLOUR(94, 102, 107, Pixel(zoom->RenderBuffer(), 10, 14));
}

TEST_F(WidgetTest, BitmapWidgetsSizeToAndChooseTheirPictures)
{
    auto* picture = new CBitmap(m_frame, wxID_ANY);
    picture->SetBitmap(Solid(340, 32, *wxRED), *wxWHITE);
    EXPECT_EQ(wxSize(340, 32), picture->GetSize());
    // The minimum size is set along with the size, so that a sizer does not squeeze the picture.
    EXPECT_EQ(wxSize(340, 32), picture->GetMinSize());
    EXPECT_COLOUR(255, 0, 0, Pixel(picture->RenderBuffer(), 100, 10));

    auto* button = new CButtonBitmap(m_frame, wxID_ANY, wxPoint(0, 40));
    // The size comes from the first picture even though the second is missing, but nothing is
    // drawn until both are there.
    button->SetBitmaps(Solid(15, 15, *wxRED), wxBitmap(), *wxWHITE);
    EXPECT_EQ(wxSize(15, 15), button->GetSize());
    EXPECT_COLOUR(241, 241, 241, Pixel(button->RenderBuffer(), 7, 7)); // one picture missing
    button->ReplaceBitmaps(Solid(15, 15, *wxRED), Solid(15, 15, *wxGREEN));
    EXPECT_COLOUR(255, 0, 0, Pixel(button->RenderBuffer(), 7, 7));
    button->SetHighlighted(true);
    EXPECT_COLOUR(0, 255, 0, Pixel(button->RenderBuffer(), 7, 7));
    // Pressing wins over the highlight, so the picture visibly changes under the mouse and returns
    // on release.
    Mouse(button, wxEVT_LEFT_DOWN);
    EXPECT_COLOUR(255, 0, 0, Pixel(button->RenderBuffer(), 7, 7)); // pressed: the normal picture
    Mouse(button, wxEVT_LEFT_UP);
}

TEST_F(WidgetTest, ToolbarButtonReportsOneClickOnlyWhenEnabled)
{
    Record(wxEVT_BUTTON);
    // Created in two steps: Create makes the window, and Setup then supplies pictures, label and
    // font. The inner button and the label are fetched only after that.
    auto* toolbar = new CButtonToolbar;
    toolbar->Create(m_frame, 39, wxPoint(0, 0), wxSize(60, 60));
    const wxColour label(200, 200, 200);
    toolbar->Setup(Solid(20, 20, *wxRED), Solid(20, 20, *wxGREEN), "New", label, *wxNORMAL_FONT);
    CButtonBitmap* inner = toolbar->GetInnerButton();
    CText* text = toolbar->GetLabelText();

    // Set up but never enabled: silent, no highlight.
    Click(inner);
    Click(text);
    Mouse(toolbar, wxEVT_ENTER_WINDOW);
    Click(toolbar);
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
    EXPECT_FALSE(inner->IsHighlighted());

    toolbar->Enable(true);
    struct SCase {
        const char* part;
        wxWindow* window;
    };
    // A click on the picture, the label or the bare panel must give one event with the toolbar
    // button's own id. The inner button is a button too, and its own event must not reach the
    // frame as a second one.
    for (const SCase& c : {SCase{"picture", inner}, SCase{"label", text}, SCase{"panel", toolbar}}) {
        m_events.clear();
        Click(c.window);
        ASSERT_EQ(1, Count(wxEVT_BUTTON)) << c.part;
        EXPECT_EQ(39, m_events[0].id) << c.part;
    }
    // Hover over the label highlights the whole button.
    Mouse(toolbar, wxEVT_LEAVE_WINDOW);
    Mouse(text, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(inner->IsHighlighted());
    // The label brightens along with the picture, from 200 to 200 * 1.05 = 210, and gets its exact
    // colour back on leaving.
    EXPECT_EQ(ScaleColourBrighter(label, 1.05f), text->GetTextColour());
    Mouse(text, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(inner->IsHighlighted());
    EXPECT_EQ(label, text->GetTextColour());

    toolbar->Enable(false);
    // Disabling swaps the label's colour for a fixed one from the style table, whatever colour
    // Setup was given, and silences the parts again.
    EXPECT_EQ(CGuiStyle::GetColour(51), text->GetTextColour());
    m_events.clear();
    Click(inner);
    Click(toolbar);
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
}
