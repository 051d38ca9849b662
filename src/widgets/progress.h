// The animated progress bar, and the creation of placeholder children by
// class name for layout lookups that find no control.
#pragma once

#include "widgets/pnl_custom_base.h"

#include <wx/bitmap.h>
#include <wx/timer.h>

class wxDC;

// Each of red, green and blue a x f + b x (1 - f), rounded; alpha 255.
wxColour BlendColours(const wxColour& a, const wxColour& b, double f);

namespace Widget {

// A thin bar that moves toward each new percentage a fifth of the distance
// every 100 ms; after reaching 100 % it holds for 3 s and then fades into
// the background within one second. Invisible before the first percentage.
class CProgress : public CPnlCustomBase {
public:
    static constexpr int kTickMs = 100;
    static constexpr int kHoldMs = 3000;
    static constexpr int kFadeSteps = 10;

    CProgress();

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // 0 to 100.
    void SetPercent(int percent);
    // Back to the bar as made: nothing drawn until the next percentage.
    void Clear();
    bool SetBackgroundColour(const wxColour& colour) override;
    void FillBackground(wxDC& dc, int width, int height);
    void DrawBar(wxDC& dc, int width, int height);
    // Draws the bar into the back buffer as a paint would.
    const wxBitmap& RenderBuffer();

    int GetTarget() const { return m_target; }
    int GetCurrent() const { return m_current; }
    int GetStep() const { return m_step; }
    bool IsDone() const { return m_done; }
    int GetFadeCount() const { return m_fadeCount; }
    const wxTimer& GetTimer() const { return m_timer; }

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void DrawWhole(wxDC& dc, int width, int height);

    wxBitmap m_buffer;
    int m_target = 0;
    int m_current = 0;
    int m_anchor = 0;
    int m_step = 0;
    bool m_done = true;
    int m_fadeCount = kFadeSteps;
    wxColour m_background;
    wxTimer m_timer;

    wxDECLARE_DYNAMIC_CLASS(CProgress);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Widget

// A hidden child of the parent made from a registered class name, with its
// native window, for code that asked a layout for a control it lacks: the
// program's drawn widgets and panels, and the common toolkit controls, are
// created as what they are; any other name gives a plain hidden window.
// Never null.
wxWindow* CreateChildByClassName(wxWindow* parent, const wxString& className);

// A panel that builds itself from a layout looks its controls up with this:
// the parent's descendant of the layout id when it is a T, else a hidden
// child of the class (CreateChildByClassName) given that id, so that the
// panel always has something to talk to. Null only when the class is not a T.
wxWindow* FindLayoutChild(wxWindow* parent, const char* layoutId);
wxWindow* CreateLayoutChild(wxWindow* parent, const char* layoutId, const char* className);
template <class T> T* FindOrCreateChild(wxWindow* parent, const char* layoutId, const char* className)
{
    if (auto* found = dynamic_cast<T*>(FindLayoutChild(parent, layoutId)))
        return found;
    return dynamic_cast<T*>(CreateLayoutChild(parent, layoutId, className));
}
