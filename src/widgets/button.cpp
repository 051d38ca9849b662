/*
 * Two widgets drawn around a stored text: a push button with a rounded box and centred label, and
 * a plain text whose window takes the text's size. Setters store a value and ask for a repaint,
 * and Draw reads what is stored.
 */
#include "widgets/button.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(CButton, CWidgetBase);

CButton::CButton()
{
    m_label = GetName();
}

CButton::CButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CWidgetBase(parent, id, pos, size, style)
{
    m_label = GetName();
    Refresh();
}

void CButton::SetLabel(const wxString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    Refresh();
}

void CButton::Draw(wxDC& dc, int width, int height, const ColourSet& colours)
{
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    // One pixel stays free on each side for the outline: a width of 100 gives a box 98 wide
    // starting at 1.
    dc.DrawRoundedRectangle(1, 1, width - 2, height - 2, GetCornerRadius());
    DrawCentredText(dc, wxRect(1, 1, width - 2, height - 2), colours[4], m_label, 0);
}

wxIMPLEMENT_DYNAMIC_CLASS(CText, CWidgetBase);

CText::CText(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CText::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CWidgetBase::Create(parent, id, pos, size, style);
    return true;
}

void CText::Setup(const wxString& text, const wxColour& colour, const wxFont& font)
{
    m_text = text;
    // The font must be set before FitToText, which measures the text with the window's current
    // font.
    SetFont(font);
    m_textColour = colour;
    FitToText();
}

void CText::SetTextColour(const wxColour& colour)
{
    // A colour doesn't change the extent, so no new fit is needed.
    m_textColour = colour;
    Refresh();
}

void CText::FitToText()
{
    const wxSize extent = GetTextExtent(m_text);
    SetSize(wxSize(extent.x, extent.y));
    SetMinSize(extent);
    Refresh();
}

void CText::Draw(wxDC& dc, int width, int height, const ColourSet&)
{
    DrawCentredText(dc, wxRect(0, 0, width, height), m_textColour, m_text, 0);
}
