// How full a partition is, drawn small: a horizontal bar (used part light red,
// available part light green with a black border line between them, in a
// dark frame) or a pie-like circle (the available share in the background
// colour growing counter-clockwise from 12 o'clock, the used share grey).
// The shares are percentages of free, deleted and used space; deleted space
// counts as available. The widgets draw only. GUI thread only.
#pragma once

#include <wx/panel.h>

class wxDC;

namespace Kestor::FileManager::View {

class CUsageBase : public wxPanel {
public:
    // A widget without a window (made by class name).
    CUsageBase() = default;
    CUsageBase(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);

    // Stores the shares (percent) and repaints without erasing.
    void SetValues(double freeShare, double deletedShare, double usedShare);
    double GetFreeShare() const { return m_freeShare; }
    double GetDeletedShare() const { return m_deletedShare; }
    double GetUsedShare() const { return m_usedShare; }

    // Draws the widget at a client size onto a device context (the paint
    // handler draws onto the window; tests and benchmarks onto a bitmap).
    virtual void Draw(wxDC& dc, const wxSize& size);

protected:
    virtual void Paint(wxPaintEvent& event);

private:
    double m_freeShare = 0;
    double m_deletedShare = 0;
    double m_usedShare = 0;

    wxDECLARE_DYNAMIC_CLASS(CUsageBase);
    wxDECLARE_EVENT_TABLE();
};

class CUsageBar : public CUsageBase {
public:
    CUsageBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    void Draw(wxDC& dc, const wxSize& size) override;

    // The whole pixel widths of the used and the available parts at a width.
    static int UsedWidth(double usedShare, int width);
    static int AvailableWidth(double freeShare, double deletedShare, int width);

protected:
    void Paint(wxPaintEvent& event) override;
};

class CUsageCircle : public CUsageBase {
public:
    CUsageCircle(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    void Draw(wxDC& dc, const wxSize& size) override;

    // The angle of the available sector in degrees (360 for all free), or a
    // negative value when nothing is drawn but the empty disc.
    static double AvailableAngle(double freeShare, double deletedShare, double usedShare);
    // The background of the circle: the older desktops' dialog colour or white.
    bool IsOldWindows() const { return m_oldWindows; }

protected:
    void Paint(wxPaintEvent& event) override;

private:
    bool m_oldWindows = false;
};

} // namespace Kestor::FileManager::View
