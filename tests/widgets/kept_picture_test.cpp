// A drawn widget keeps its picture between paints: a paint with nothing
// changed copies the kept buffer, and every change to what the widget shows
// draws it anew.
#include "widget_fixture.h"

#include "test_support.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/media_buttons.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/vu_meter.h"

#include <wx/dcmemory.h>

#include <functional>
#include <string>

namespace {

// A solid square, so two of them in different colours differ in every pixel and a swapped picture
// cannot go unnoticed.
wxBitmap Filled(const wxColour& colour, int side)
{
    wxBitmap bitmap(side, side, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return bitmap;
}

// Copies the picture's RGB bytes, three per pixel, into a string, so that == compares whole
// pictures and the copy outlives a later redraw of the widget's buffer. A 90 by 40 widget gives
// 10,800 bytes. Alpha is not part of the comparison.
std::string Pixels(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3);
}

// The value segment has no window-making constructor of its own.
class CTestSegment2 : public CButtonSegment2 {
public:
    // Takes the same four arguments that Setter passes to new T, so this class can be used in the
    // case tables like the others.
    CTestSegment2(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    {
        Create(parent, id, pos, size, 0);
    }
};

// One row of a case table. make creates the widget in its starting state and change applies the
// setter under test; both work on the base class so that rows for different widget classes fit in
// one array.
struct SSetterCase {
    const char* name;
    std::function<CWidgetBase*(wxWindow*)> make;
    std::function<void(CWidgetBase&)> change;
};

// T has to be named at the call, because it cannot be deduced from a lambda passed as
// std::function. The downcast in change is valid only for a widget that came from the same row's
// make, since both use the same T. setup may be null, but change is called unchecked and must be
// given.
template <class T>
SSetterCase Setter(const char* name, std::function<void(T&)> setup, std::function<void(T&)> change,
                   wxSize size = wxSize(90, 40))
{
    return {name,
            [setup, size](wxWindow* parent) -> CWidgetBase* {
                auto* widget = new T(parent, wxID_ANY, wxPoint(0, 0), size);
                if (setup)
                    setup(*widget);
                return widget;
            },
            [change](CWidgetBase& widget) { change(static_cast<T&>(widget)); }};
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class KeptPictureTest : public WidgetTest {};

TEST_F(KeptPictureTest, AnUnchangedWidgetIsDrawnOnceAndAgainAfterEveryChange)
{
    auto* button = new CButton(m_frame, wxID_ANY, wxPoint(10, 10), wxSize(60, 30));
    button->SetLabel("Kept");
    auto* other = new CButton(m_frame, wxID_ANY, wxPoint(10, 60), wxSize(60, 30));
    // Brings the kept picture up to date before the count is read, so that the draw owed to
    // creation and SetLabel is not counted against the second paint.
    button->PaintedPicture();
    const int first = button->GetRenderCount();
    button->PaintedPicture();
    EXPECT_EQ(first, button->GetRenderCount());

    struct SCase {
        const char* change;
        std::function<void()> apply;
    };
    // The rows run in order on the same button, and each starts from the state the one before
    // left: the release needs the press, the flash's end needs the flash, and losing the focus
    // mark needs having it. Moving or removing a row can leave a later one with nothing to change.
    const SCase cases[] = {
        {"hover", [&] { Mouse(button, wxEVT_ENTER_WINDOW); }},
        {"pressed", [&] { Mouse(button, wxEVT_LEFT_DOWN); }},
        {"released", [&] { Mouse(button, wxEVT_LEFT_UP); }},
        {"left", [&] { Mouse(button, wxEVT_LEAVE_WINDOW); }},
        {"disabled", [&] { button->Disable(); }},
        {"enabled", [&] { button->Enable(); }},
        {"the flash", [&] { button->Flash(); }},
        {"the flash's end", [&] { Tick(button, button->GetFlashTimer()); }},
        {"the size", [&] { button->SetSize(wxSize(70, 30)); }},
        {"a refresh", [&] { button->Refresh(); }},
        {"a refresh of a part", [&] { button->RefreshRect(wxRect(0, 0, 5, 5)); }},
        {"the focus mark",
         [&] {
             // Focus arrives through the event loop and depends on the frame being active, so the
             // frame is raised and the row waits until the mark really shows. A failed ASSERT here
             // leaves the lambda only; the loop goes on to its count checks.
             m_frame->Raise();
             button->TakeFocusFromKeyboard();
             ASSERT_TRUE(VeskTest::PumpUntil([&] { return button->ShowsFocusMark(); }));
         }},
        {"the focus elsewhere",
         [&] {
             other->SetFocus();
             ASSERT_TRUE(VeskTest::PumpUntil([&] { return !button->ShowsFocusMark(); }));
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.change);
        // Read anew for each row, so the rows' counts do not add up. With 7 draws before the
        // change, the first paint must make it 8 and the second must leave it at 8, even if the
        // change invalidated the picture more than once.
        const int renders = button->GetRenderCount();
        c.apply();
        button->PaintedPicture();
        EXPECT_EQ(renders + 1, button->GetRenderCount());
        button->PaintedPicture();
        EXPECT_EQ(renders + 1, button->GetRenderCount());
    }
    // RenderBuffer draws every time.
    const int renders = button->GetRenderCount();
    button->RenderBuffer();
    button->RenderBuffer();
    EXPECT_EQ(renders + 2, button->GetRenderCount());
}

TEST_F(KeptPictureTest, APaintFromTheToolkitCopiesTheKeptPicture)
{
    auto* button = new CButton(m_frame, wxID_ANY, wxPoint(10, 10), wxSize(60, 30));
    // The toolkit's event loop runs until the window's paint arrived.
    const auto paintArrived = [&](const int& paints, int seen) {
        return VeskTest::PumpUntil([&] {
            wxYield();
            return paints > seen;
        });
    };
    int paints = 0;
    // A handler bound later runs before the widget's own, so Skip is needed to pass the event on;
    // without it the widget would not paint at all. The count goes up before the widget paints,
    // but the wait looks at it only after wxYield has returned.
    button->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    button->Refresh();
    ASSERT_TRUE(paintArrived(paints, 0));

    // The toolkit repaints the window (as when the page is repainted): the
    // picture is copied, not drawn.
    int renders = button->GetRenderCount();
    int seen = paints;
    // The qualified name bypasses the widget's own Refresh, which would mark the picture as
    // changed and have it drawn anew. This one only asks the toolkit for a paint.
    button->wxWindow::Refresh();
    ASSERT_TRUE(paintArrived(paints, seen));
    EXPECT_EQ(renders, button->GetRenderCount());

    // A change repaints with a new picture.
    seen = paints;
    button->SetLabel("Changed");
    ASSERT_TRUE(paintArrived(paints, seen));
    // renders still holds the count from before the plain repaint, so the two repaints together
    // must have cost exactly one draw.
    EXPECT_EQ(renders + 1, button->GetRenderCount());
}

TEST_F(KeptPictureTest, AfterEverySetterAPaintShowsTheFreshPicture)
{
    using Seg = CButtonSegment;
    // Each setup must leave the widget in a state that the change visibly alters. The font row
    // sets a label first, because a new font shows nothing without text, and the highlighted row
    // gives two pictures of different colours. Wheel amounts count 120 to a notch, so -120 * 10 is
    // ten notches down and 120 * 40 is forty up.
    const SSetterCase cases[] = {
        Setter<CButton>("button label", nullptr, [](CButton& w) { w.SetLabel("Other"); }),
        Setter<CButton>("colour", nullptr, [](CButton& w) { w.SetColour(*wxRED); }),
        Setter<CButton>("background colour", nullptr, [](CButton& w) { w.SetBackgroundColour(*wxBLUE); }),
        Setter<CButton>(
            "font", [](CButton& w) { w.SetLabel("Font"); },
            [](CButton& w) { w.SetFont(w.GetWidgetFont().Scaled(1.6f).Bold()); }),
        Setter<CText>(
            "text colour", [](CText& w) { w.Setup("Caption", *wxWHITE, *wxNORMAL_FONT); },
            [](CText& w) { w.SetTextColour(*wxGREEN); }),
        Setter<CBitmap>(
            "picture", [](CBitmap& w) { w.SetBitmap(Filled(*wxRED, 30), *wxWHITE); },
            [](CBitmap& w) { w.SetBitmap(Filled(*wxBLUE, 30), *wxWHITE); }),
        Setter<CBitmap>(
            "picture replaced", [](CBitmap& w) { w.SetBitmap(Filled(*wxRED, 30), *wxWHITE); },
            [](CBitmap& w) { w.ReplaceBitmap(Filled(*wxGREEN, 30)); }),
        Setter<CButtonBitmap>(
            "pictures",
            [](CButtonBitmap& w) { w.SetBitmaps(Filled(*wxRED, 30), Filled(*wxRED, 30), *wxWHITE); },
            [](CButtonBitmap& w) { w.SetBitmaps(Filled(*wxBLUE, 30), Filled(*wxBLUE, 30), *wxWHITE); }),
        Setter<CButtonBitmap>(
            "pictures replaced",
            [](CButtonBitmap& w) { w.SetBitmaps(Filled(*wxRED, 30), Filled(*wxRED, 30), *wxWHITE); },
            [](CButtonBitmap& w) { w.ReplaceBitmaps(Filled(*wxGREEN, 30), Filled(*wxGREEN, 30)); }),
        Setter<CButtonBitmap>(
            "highlighted",
            [](CButtonBitmap& w) { w.SetBitmaps(Filled(*wxRED, 30), Filled(*wxBLUE, 30), *wxWHITE); },
            [](CButtonBitmap& w) { w.SetHighlighted(true); }),
        Setter<CButtonSymbol>("symbol", nullptr,
                              [](CButtonSymbol& w) { w.SetSymbol(CButtonSymbol::SYMBOL_PLUS); }),
        Setter<CButtonFadeIn>("toggle value", nullptr, [](CButtonFadeIn& w) { w.SetValue(true); }),
        Setter<CButtonLoop>("toggle mixed", nullptr, [](CButtonLoop& w) { w.SetMixed(); }),
        Setter<CCheckBoxSymbol>("bar symbol", nullptr,
                                [](CCheckBoxSymbol& w) { w.SetSymbol(CCheckBoxSymbol::SYMBOL_BAR); }),
        Setter<CCheckBoxSymbol>(
            "bar value", [](CCheckBoxSymbol& w) { w.SetSymbol(CCheckBoxSymbol::SYMBOL_BAR); },
            [](CCheckBoxSymbol& w) { w.SetValue(true); }),
        Setter<CButtonRecord>("record lit", nullptr, [](CButtonRecord& w) { w.SetLit(); }),
        Setter<CButtonPlay>("playing", nullptr, [](CButtonPlay& w) { w.SetPlaying(true); }),
        Setter<CButtonVolume>("volume", nullptr, [](CButtonVolume& w) { w.SetValue(0); }),
        Setter<CButtonVolume>("volume wheel", nullptr, [](CButtonVolume& w) { Wheel(&w, -120 * 10); }),
        Setter<CButtonZoom>(
            "zoom icon", [](CButtonZoom& w) { w.SetLabel("Zoom"); },
            [](CButtonZoom& w) { w.SetState(CButtonZoom::ICON_FIT); }),
        Setter<Seg>("segment selected", nullptr, [](Seg& w) { w.SetSelected(true); }),
        Setter<Seg>("segment index", nullptr, [](Seg& w) { w.SetIndex(2); }),
        Setter<CTestSegment2>("spin segment position", nullptr,
                              [](CTestSegment2& w) { w.SetSegmentPosition(2); }),
        Setter<CCheckBox>("check value", nullptr, [](CCheckBox& w) { w.SetValue(true); }),
        Setter<CCheckBox>("check undetermined", nullptr, [](CCheckBox& w) { w.SetUndetermined(); }),
        Setter<CCheckBox>("check label", nullptr, [](CCheckBox& w) { w.SetLabel("On"); }),
        Setter<CCombo>("combo append", nullptr, [](CCombo& w) { w.Append("First"); }),
        Setter<CCombo>(
            "combo set", [](CCombo& w) { w.Append("First"); },
            [](CCombo& w) { w.Set(wxArrayString(1, "Second")); }),
        Setter<CCombo>(
            "combo selection",
            [](CCombo& w) {
                // The texts differ, so selecting index 1 shows something new whether the combo
                // showed the first text or none before.
                w.Append("A");
                w.Append("BBB");
            },
            [](CCombo& w) { w.SetSelection(1); }),
        Setter<CCombo>(
            "combo clear", [](CCombo& w) { w.Append("First"); }, [](CCombo& w) { w.Clear(); }),
        Setter<CLine>("line vertical", nullptr, [](CLine& w) { w.SetVertical(true); }),
        Setter<CSlider>("slider value", nullptr, [](CSlider& w) { w.SetValue(70); }),
        Setter<CSlider>("slider wheel", nullptr, [](CSlider& w) { Wheel(&w, 120 * 40); }),
        Setter<CTextCtrl>("text", nullptr, [](CTextCtrl& w) { w.SetText("Typed"); }),
        Setter<CTextCtrl>(
            "text selected", [](CTextCtrl& w) { w.SetText("Typed"); },
            [](CTextCtrl& w) { w.HandleKey(1, true, false); }), // Ctrl+A
        Setter<CVUMeter>(
            "meter threshold", nullptr, [](CVUMeter& w) { w.SetThreshold(-20.0f, true); }, wxSize(90, 220)),
        Setter<CVUMeter>(
            "meter channels", nullptr, [](CVUMeter& w) { w.SetChannels(1); }, wxSize(90, 220)),
    };
    for (const SSetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWidgetBase* widget = c.make(m_frame);
        // Taken as a copy before the change, since the widget may draw into the same buffer later.
        const std::string before = Pixels(widget->PaintedPicture());
        c.change(*widget);
        // The paint has to be read before RenderBuffer is called: RenderBuffer draws anew, and a
        // paint after it could no longer reveal that the setter had left the old picture in place.
        const std::string painted = Pixels(widget->PaintedPicture());
        const std::string fresh = Pixels(widget->RenderBuffer());
        // Guards the row itself. If the change altered no pixel, a stale picture would equal the
        // fresh one and the check below would pass without proving anything.
        EXPECT_NE(before, fresh) << "the change shows nothing";
        // Compared inside EXPECT_TRUE, so a failure prints the message and not thousands of pixel
        // bytes.
        EXPECT_TRUE(painted == fresh) << "a paint shows the old picture";
        widget->Destroy();
    }
}

namespace {
// Builds a new array on each call, so the combo is given equal texts in a different object and has
// to compare their contents to see that nothing changed.
wxArrayString TwoTexts()
{
    wxArrayString texts;
    texts.Add("A");
    texts.Add("B");
    return texts;
}
} // namespace

// A setter given what the widget already shows leaves the kept picture as
// it is: a project's sync sets every control of a page, most to what they
// show already, and only those that change are drawn again.
TEST_F(KeptPictureTest, ASetterGivenWhatTheWidgetShowsKeepsThePicture)
{
    // Here setup and change ask for the same thing, the opposite of the table above. The enabled
    // row needs no setup, because a new window starts enabled.
    const SSetterCase cases[] = {
        Setter<CButton>(
            "button label", [](CButton& w) { w.SetLabel("Same"); }, [](CButton& w) { w.SetLabel("Same"); }),
        Setter<CCheckBox>(
            "check box value", [](CCheckBox& w) { w.SetValue(true); }, [](CCheckBox& w) { w.SetValue(true); }),
        Setter<CButtonFadeIn>(
            "toggle value", [](CButtonFadeIn& w) { w.SetValue(true); }, [](CButtonFadeIn& w) { w.SetValue(true); }),
        Setter<CCombo>(
            "combo selection",
            [](CCombo& w) {
                w.Append("A");
                w.SetSelection(0);
            },
            [](CCombo& w) { w.SetSelection(0); }),
        Setter<CCombo>(
            "combo texts",
            [](CCombo& w) {
                w.Set(TwoTexts());
                // With index 1 selected, the row also checks that Set with equal texts keeps the
                // selection; losing it would alter the picture.
                w.SetSelection(1);
            },
            [](CCombo& w) { w.Set(TwoTexts()); }),
        Setter<CTextCtrl>(
            "text", [](CTextCtrl& w) { w.SetText("Typed"); }, [](CTextCtrl& w) { w.SetText("Typed"); }),
        Setter<CTextCtrl>(
            "caret at the end",
            [](CTextCtrl& w) {
                // The caret is moved to the end in setup already, so the change asks for the place
                // where it stands.
                w.SetText("Typed");
                w.MoveCaretToEnd();
            },
            [](CTextCtrl& w) { w.MoveCaretToEnd(); }),
        Setter<CButton>("enabled", nullptr, [](CButton& w) { w.Enable(true); }),
        Setter<CButton>(
            "disabled", [](CButton& w) { w.Enable(false); }, [](CButton& w) { w.Enable(false); }),
    };
    for (const SSetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWidgetBase* widget = c.make(m_frame);
        const std::string before = Pixels(widget->PaintedPicture());
        // Read after the first paint, which may have had to draw, and before the change, so that
        // any further draw is the setter's doing.
        const int renders = widget->GetRenderCount();
        c.change(*widget);
        EXPECT_TRUE(Pixels(widget->PaintedPicture()) == before);
        // Equal pixels alone would not show this, as a needless redraw gives the same picture;
        // only the count tells a kept picture from one drawn again.
        EXPECT_EQ(widget->GetRenderCount(), renders) << "drawn again with nothing changed";
        // Comes after the count check because RenderBuffer raises the count itself. A fresh
        // drawing that differs would mean the setter changed the widget without marking its
        // picture as out of date.
        EXPECT_TRUE(Pixels(widget->RenderBuffer()) == before) << "the kept picture is not the widget's";
        widget->Destroy();
    }
}
