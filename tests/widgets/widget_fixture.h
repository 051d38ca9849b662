// Shared fixture of the widget tests: a shown frame with the style built,
// synthetic mouse and timer events, and counters of the command events that
// reach the frame.
#pragma once

#include "widgets/gui_style.h"
#include "widgets/widget_base.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <vector>

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LeftHeld() = false;
        SetAppContentScaleFactor(1.0);
        (new CGuiStyle)->Init();
        m_frame = new wxFrame(nullptr, wxID_ANY, "widgets", wxDefaultPosition, wxSize(400, 300));
        m_frame->Show();
    }

    void TearDown() override
    {
        if (wxWindow* captured = wxWindow::GetCapture())
            captured->ReleaseMouse();
        delete m_frame;
        CGuiStyle::Destroy();
        SetAppUpdateUIHandler(nullptr);
    }

    // Records every event of the type that reaches the frame.
    template <class Tag> void Record(const Tag& type)
    {
        m_frame->Bind(type, [this](typename Tag::EventClass& event) {
            m_events.push_back({event.GetEventType(), event.GetId(), event.GetInt()});
            event.Skip();
        });
    }

    // A turn of the mouse wheel over the window.
    static void Wheel(wxWindow* window, int rotation, int delta = 120)
    {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelDelta = delta;
        wheel.m_wheelRotation = rotation;
        window->GetEventHandler()->ProcessEvent(wheel);
    }

    // A mouse event as the toolkit delivers it: from a press to its release
    // the left button is held in every event, as in a drag's motions.
    static void Mouse(wxWindow* window, wxEventType type, wxPoint pos = wxPoint(5, 5))
    {
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
            LeftHeld() = true;
        else if (type == wxEVT_LEFT_UP)
            LeftHeld() = false;
        wxMouseEvent event(type);
        event.SetPosition(pos);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.m_leftDown = LeftHeld();
        window->GetEventHandler()->ProcessEvent(event);
    }
    static bool& LeftHeld()
    {
        static bool held = false;
        return held;
    }

    static void Click(wxWindow* window, wxPoint pos = wxPoint(5, 5))
    {
        Mouse(window, wxEVT_LEFT_DOWN, pos);
        Mouse(window, wxEVT_LEFT_UP, pos);
    }

    // Delivers one tick of a one-shot timer as the event loop would: the
    // timer has stopped when its owner hears of it.
    static void Tick(wxEvtHandler* owner, const wxTimer& timer)
    {
        auto& fired = const_cast<wxTimer&>(timer);
        fired.Stop();
        wxTimerEvent event(fired);
        owner->ProcessEvent(event);
    }

    static wxColour Pixel(const wxBitmap& bitmap, int x, int y)
    {
        const wxImage image = bitmap.ConvertToImage();
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    int Count(wxEventType type) const
    {
        int n = 0;
        for (const auto& e : m_events)
            n += e.type == type;
        return n;
    }

    struct SEvent {
        wxEventType type;
        int id;
        int value;
    };
    wxFrame* m_frame = nullptr;
    std::vector<SEvent> m_events;
};

#define EXPECT_COLOUR(r, g, b, colour)                                                                       \
    EXPECT_EQ(wxColour(r, g, b).GetAsString(wxC2S_HTML_SYNTAX).ToStdString(),                                \
              (colour).GetAsString(wxC2S_HTML_SYNTAX).ToStdString())

class wxTextCtrl;
class wxSpinButton;

// Typing into a field and pressing Enter; arrow clicks.
void TypeAndEnter(wxTextCtrl* text, const wxString& typed);
void Arrow(wxSpinButton* arrows, bool up);
