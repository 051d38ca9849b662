/*
 * Plots the gain of each key as a step curve across the keyboard's width and focuses the key whose
 * column is clicked. Setup has to come first: without a keyboard and a kind that is shown, Draw
 * stops after the background and returns false. OnPaint draws into a bitmap and copies it to the
 * window only when Draw returns true. DrawCurve takes its columns from ColumnEdges and its rows
 * from GainToY, and reads the gains from the project each time, so a changed gain appears with the
 * next paint.
 */
#include "keyboard/note_attr_graph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "keyboard/current_project.h"
#include "keyboard/gain_strips.h"
#include "keyboard/keyboard_panel_base.h"
#include "project/project.h"
#include "widgets/gui_style.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPnlNoteAttrGraph, wxPanel);

wxBEGIN_EVENT_TABLE(CPnlNoteAttrGraph, wxPanel)
    EVT_PAINT(CPnlNoteAttrGraph::OnPaint)
    EVT_ERASE_BACKGROUND(CPnlNoteAttrGraph::OnEraseBackground)
    EVT_LEFT_DOWN(CPnlNoteAttrGraph::OnLeftDown)
wxEND_EVENT_TABLE()

void CPnlNoteAttrGraph::Setup(int kind, Kbd::CKeyboardPanelBase* keyboard)
{
    m_keyboard = keyboard;
    m_kind = kind;
    m_range = 9;
    m_labelRight = keyboard ? keyboard->GetKeyLeft(keyboard->GetLowestKey()) - 2 : 0;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

int CPnlNoteAttrGraph::GainToY(double gain, int h) const
{
    // Row h / 2 is 0 dB, the same integer division that places the zero line in DrawCurve. With h
    // = 100 and a range of 9, a gain of 2 is 6.02 dB and gives 50 - 33.4, cut to row 16.
    const float db = 20.0f * std::log10(static_cast<float>(gain));
    const double y = (h / 2) - (db / m_range) * (h * 0.5);
    // Rows outside the graph are clipped: keep them just outside (a gain of
    // 0 would otherwise give no number at all).
    if (!(y > -1.0))
        return -1;
    // A gain of 0 gives y = plus infinity and ends here. A NaN, as from a negative gain, has
    // already returned -1, because the test above is written as a negated comparison. Neither
    // could be cast to int.
    if (!(y < h + 1.0))
        return h + 1;
    return static_cast<int>(y);
}

// Spreads the pixels left over by the division across the columns by summing the fractions. From
// 10 to 20 with 4 keys a column is 2.5 wide: the edges are 10, 12, 15, 17, 20, so widths of 2 and
// 3 alternate.
void CPnlNoteAttrGraph::ColumnEdges(int x0, int x1, int keys, std::vector<int>& edges) const
{
    edges.clear();
    // The edges stay empty then; DrawCurve does not read them, since its loop runs over the same
    // count.
    if (keys <= 0)
        return;
    const float column = static_cast<float>(x1 - x0) / static_cast<float>(keys);
    const int whole = static_cast<int>(column);
    const float fraction = column - static_cast<float>(whole);
    float accumulated = 0;
    edges.push_back(x0);
    for (int j = 0; j < keys; ++j) {
        const int left = edges.back();
        accumulated += fraction;
        int right = left + whole;
        if (accumulated >= 1) {
            ++right;
            accumulated -= 1;
        }
        edges.push_back(right);
    }
}

void CPnlNoteAttrGraph::OnEraseBackground(wxEraseEvent&) {}

void CPnlNoteAttrGraph::OnPaint(wxPaintEvent&)
{
    // Made before the size check, because a paint handler has to create a wxPaintDC even when it
    // draws nothing.
    wxPaintDC paint(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    wxBitmap bitmap;
    // The size is in logical pixels and the scale factor sets the real resolution, so Draw can use
    // window coordinates on a high-density screen.
    bitmap.CreateWithDIPSize(size, GetContentScaleFactor());
    wxMemoryDC memory(bitmap);
    if (Draw(memory, size.x, size.y))
        paint.Blit(0, 0, size.x, size.y, &memory, 0, 0);
}

bool CPnlNoteAttrGraph::Draw(wxDC& dc, int w, int h)
{
    const wxColour background = Kbd::StripBackground();
    dc.SetPen(wxPen(background));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, w + 1, h + 1);
    if ((m_kind != 0 && m_kind != 2) || !m_keyboard)
        return false;
    dc.DrawRectangle(0, 0, w, h);
    DrawLabels(dc, w, h);
    DrawCurve(dc, h);
    const int x0 = m_keyboard->GetKeyLeft(m_keyboard->GetLowestKey());
    const int x1 = m_keyboard->GetKeyRight(m_keyboard->GetHighestKey());
    // The frame is drawn last so that the curve cannot cut into it; without the transparent brush
    // the rectangle would fill over the curve.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(100, 100, 100), 1));
    dc.DrawRectangle(x0, 0, x1 - x0 + 1, h);
    return true;
}

void CPnlNoteAttrGraph::DrawLabels(wxDC& dc, int w, int h)
{
    dc.SetFont(*wxSMALL_FONT);
    dc.SetTextForeground(Kbd::StripText());
    const int fh = dc.GetCharHeight();
    const struct {
        wxString text;
        int y;
    } labels[] = {
        {wxString::Format("+%d dB", m_range), 1},
        {"0 dB", h / 2 - fh / 2},
        {wxString::Format("-%d dB", m_range), h - fh},
    };
    // In their lane beside the keys (m_labelRight is 2 pixels before the
    // lowest key).
    int widest = 0;
    // Measured before any text is placed, as GainLabelX needs the widest width for each label.
    for (const auto& label : labels)
        widest = std::max(widest, dc.GetTextExtent(label.text).x);
    const int x0 = m_keyboard->GetKeyLeft(m_keyboard->GetLowestKey());
    const int x1 = m_keyboard->GetKeyRight(m_keyboard->GetHighestKey());
    m_labelRects.clear();
    for (const auto& label : labels) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(label.text, &tw, &th);
        const wxRect rect(Kbd::GainLabelX(tw, widest, x0, x1, w), label.y, tw, th);
        dc.DrawText(label.text, rect.GetPosition());
        m_labelRects.push_back(rect);
    }
}

void CPnlNoteAttrGraph::DrawCurve(wxDC& dc, int h)
{
    const Project::CProject* project = Kbd::CurrentProject();
    const int lowest = m_keyboard->GetLowestKey();
    const int highest = m_keyboard->GetHighestKey();
    const int x0 = m_keyboard->GetKeyLeft(lowest);
    const int x1 = m_keyboard->GetKeyRight(highest);
    const int n = highest - lowest + 1;
    std::vector<int> edges;
    ColumnEdges(x0, x1, n, edges);
    // The grid dim, the gain in the orange of the program's waveforms.
    const wxPen grid(CGuiStyle::GetColour(50), 1);
    const wxPen curve(CGuiStyle::GetColour(10), 1);
    dc.SetPen(grid);
    dc.DrawLine(x0, h / 2, x1, h / 2);
    int previous = 0;
    for (int j = 0; j < n; ++j) {
        const int key = lowest + j;
        const int left = edges[j];
        const int right = edges[j + 1];
        // Key numbers divisible by 12, such as 60, are the Cs.
        if (key % 12 == 0) {
            dc.SetPen(grid);
            const int cx = left + (right - left) / 2;
            dc.DrawLine(cx, 0, cx, h + 1);
            dc.DrawLine(left, h / 2, right, h / 2);
        }
        // Without a project the curve is a flat line at 0 dB.
        const double gain = project ? static_cast<float>(project->GetNoteGain(key)) : 1.0;
        const int y = GainToY(gain, h);
        dc.SetPen(curve);
        dc.DrawLine(left, y, right, y);
        // Joins this step to the one before with a vertical line at the shared edge. The first key
        // has nothing to join, and equal rows need no line.
        if (j > 0 && y != previous)
            dc.DrawLine(left, y, left, previous);
        previous = y;
    }
}

void CPnlNoteAttrGraph::OnLeftDown(wxMouseEvent& event)
{
    Project::CProject* project = Kbd::CurrentProject();
    if (!m_keyboard || !project)
        return;
    const int x = event.GetPosition().x;
    // Both edges count as inside and the search stops at the first match, so a pixel shared by two
    // keys goes to the lower one. Only x matters: a click at any height focuses the key.
    for (int key = m_keyboard->GetLowestKey(); key <= m_keyboard->GetHighestKey(); ++key)
        if (m_keyboard->GetKeyLeft(key) <= x && x <= m_keyboard->GetKeyRight(key)) {
            project->FocusKey(key, false);
            return;
        }
}
