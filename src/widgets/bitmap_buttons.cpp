/*
 * Three widgets that copy ready pictures to the screen without scaling them. The toolbar button is
 * a panel with a picture button above a text label. Mouse events of the panel and both children
 * end in a few flags, from which UpdateLook derives one common look for the children. Clicks from
 * the panel or a child leave through SendClick as one wxEVT_BUTTON with the panel's id. Create
 * must run before Setup, which fills the sizer made there, and clicks are reported only after
 * Enable(true), since the button starts disabled.
 */
#include "widgets/bitmap_buttons.h"

#include "widgets/button.h"
#include "widgets/gui_style.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>

namespace {
// Copies w by h pixels from the picture's top left corner, ignoring a mask in it. The bitmap must
// be valid, so both callers test IsOk first.
void CopyPicture(wxDC& dc, const wxBitmap& bitmap, int w, int h)
{
    wxMemoryDC source;
    source.SelectObjectAsSource(bitmap);
    dc.Blit(0, 0, w, h, &source, 0, 0, wxCOPY, false);
}
} // namespace

// Picture.

wxIMPLEMENT_DYNAMIC_CLASS(CBitmap, CWidgetBase);

void CBitmap::SetBitmap(const wxBitmap& bitmap, const wxColour& colour)
{
    m_bitmap = bitmap;
    const wxSize size(bitmap.GetWidth(), bitmap.GetHeight());
    SetSize(size);
    SetMinSize(size);
    m_colour = colour;
    m_background = GetBackgroundColour();
    Refresh();
}

void CBitmap::Draw(wxDC& dc, int w, int h, const ColourSet&)
{
    if (m_bitmap.IsOk())
        CopyPicture(dc, m_bitmap, w, h);
}

// Picture button.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonBitmap, CWidgetBase);

void CButtonBitmap::SetBitmaps(const wxBitmap& first, const wxBitmap& second, const wxColour& colour)
{
    // Only the first picture sets the size. The second is drawn into the same area unscaled, so a
    // larger one is cut off at the right and bottom.
    ReplaceBitmaps(first, second);
    const wxSize size(first.GetWidth(), first.GetHeight());
    SetSize(size);
    SetMinSize(size);
    m_colour = colour;
    m_background = GetBackgroundColour();
    Refresh();
}

void CButtonBitmap::ReplaceBitmaps(const wxBitmap& first, const wxBitmap& second)
{
    m_first = first;
    m_second = second;
    Refresh();
}

void CButtonBitmap::Draw(wxDC& dc, int w, int h, const ColourSet&)
{
    // Both pictures must be valid even though one is drawn, otherwise the area stays without a
    // picture.
    if (!m_first.IsOk() || !m_second.IsOk())
        return;
    // A press goes back to the first picture, which makes it visible under the mouse: hovered
    // gives the second, hovered and pressed the first, released but still hovered the second
    // again.
    const bool second = !IsPressed() && (IsHovered() || m_highlighted);
    CopyPicture(dc, second ? m_second : m_first, w, h);
}

// Toolbar button.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonToolbar, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CButtonToolbar, CPnlCustomBase)
    EVT_MOUSE_EVENTS(CButtonToolbar::OnMouse)
wxEND_EVENT_TABLE()
    // clang-format on

    CButtonToolbar::~CButtonToolbar() = default;

bool CButtonToolbar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    return true;
}

void CButtonToolbar::Setup(const wxBitmap& first, const wxBitmap& second, const wxString& label,
                           const wxColour& colour, const wxFont& font)
{
    m_first = first;
    m_second = second;
    m_labelColour = colour;
    m_background = GetBackgroundColour();

    // The panel as parent owns both children, so nothing here deletes them. Until this point the
    // pointers are null, which is why the other methods test them.
    m_button = new CButtonBitmap(this, ID_BUTTON, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_button->SetBitmaps(first, second, colour);
    m_button->SetBackgroundColour(m_background);
    m_label = new CText(this, ID_LABEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_label->Setup(label, colour, font);
    m_label->SetBackgroundColour(m_background);

    // Mouse events don't travel from a child to its parent, so the children's hover changes have
    // to be bound here to reach the panel's flags.
    m_button->Bind(wxEVT_BUTTON, &CButtonToolbar::OnInnerClick, this);
    m_button->Bind(wxEVT_ENTER_WINDOW, &CButtonToolbar::OnBitmapEnterLeave, this);
    m_button->Bind(wxEVT_LEAVE_WINDOW, &CButtonToolbar::OnBitmapEnterLeave, this);
    m_label->Bind(wxEVT_BUTTON, &CButtonToolbar::OnInnerClick, this);
    m_label->Bind(wxEVT_LEFT_DOWN, &CButtonToolbar::OnTextMouse, this);
    m_label->Bind(wxEVT_LEFT_UP, &CButtonToolbar::OnTextMouse, this);
    m_label->Bind(wxEVT_ENTER_WINDOW, &CButtonToolbar::OnTextMouse, this);
    m_label->Bind(wxEVT_LEAVE_WINDOW, &CButtonToolbar::OnTextMouse, this);

    wxSizer* sizer = GetSizer();
    sizer->Add(m_button, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    sizer->AddSpacer(5);
    sizer->Add(m_label, 0, 0, 0);
    sizer->Layout();
}

void CButtonToolbar::SetBitmaps(const wxBitmap& first, const wxBitmap& second)
{
    m_first = first;
    m_second = second;
    if (m_button)
        m_button->ReplaceBitmaps(first, second);
}

bool CButtonToolbar::Enable(bool enable)
{
    if (enable) {
        if (m_label)
            m_label->SetTextColour(m_labelColour);
        if (m_button)
            m_button->Enable(true);
    } else {
        if (m_button) {
            // The highlight has to go here, because UpdateLook does nothing while the button is
            // disabled and the second picture would stay.
            m_button->SetHighlighted(false);
            m_button->Enable(false);
        }
        if (m_label)
            m_label->SetTextColour(CGuiStyle::GetColour(51));
    }
    m_enabled = enable;
    Layout();
    return true;
}

void CButtonToolbar::SetSelected(bool selected)
{
    m_selected = selected;
    UpdateLook();
}

void CButtonToolbar::SetHoverHighlight(bool on)
{
    m_hoverHighlight = on;
    UpdateLook();
}

void CButtonToolbar::SendClick()
{
    // Panel and child clicks all pass this test, so a disabled toolbar button reports none of
    // them.
    if (!m_enabled)
        return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // The owner's handler runs before this call returns, and OnMouse still uses members
    // afterwards, so the handler must not delete the button directly.
    GetEventHandler()->ProcessEvent(event);
}

void CButtonToolbar::ShowSelected(bool selected)
{
    if (m_button) {
        m_button->SetHighlighted(selected);
        m_button->Refresh();
    }
    // The brighter colour is computed from the stored label colour, not the shown one, so repeated
    // calls don't add up.
    if (m_label)
        m_label->SetTextColour(selected ? ScaleColourBrighter(m_labelColour, 1.05f) : m_labelColour);
}

void CButtonToolbar::UpdateLook()
{
    // Keeps the label colour that Enable(false) has set. The flags still change meanwhile and
    // count at the next update after enabling.
    if (!m_enabled)
        return;
    if (m_hoverHighlight) {
        // Moving from the panel onto a child clears one flag and sets another, so the whole button
        // counts as hovered while one of the three is set.
        const bool hovered = m_hoverPanel || m_hoverLabel || m_hoverButton;
        // A press hides the highlight even of a selected button.
        ShowSelected(!m_pressed && (m_selected || hovered));
    } else {
        ShowSelected(m_selected);
    }
    Refresh();
}

void CButtonToolbar::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        m_hoverPanel = true;
        // A press doesn't survive leaving and coming back, so a release clicks only if the button
        // went down on the panel during the same stay.
        m_pressed = false;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_hoverPanel = false;
        m_pressed = false;
    } else if (type == wxEVT_LEFT_DOWN) {
        m_pressed = true;
    } else if (type == wxEVT_LEFT_UP) {
        if (m_pressed)
            SendClick();
        m_pressed = false;
    }
    UpdateLook();
    event.Skip();
}

// The label's mouse events only feed the look. No click is sent on release, because the label's
// wxEVT_BUTTON is bound to OnInnerClick.
void CButtonToolbar::OnTextMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        m_pressed = true;
    } else if (type == wxEVT_LEFT_UP) {
        m_pressed = false;
    } else if (type == wxEVT_ENTER_WINDOW) {
        m_hoverLabel = true;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_hoverLabel = false;
        m_pressed = false;
    }
    UpdateLook();
    event.Skip();
}

void CButtonToolbar::OnBitmapEnterLeave(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_ENTER_WINDOW) {
        m_hoverButton = true;
    } else {
        m_hoverButton = false;
        m_pressed = false;
    }
    UpdateLook();
    event.Skip();
}

// The child's event isn't skipped, so it stops here and the owner sees only the panel's own event.
void CButtonToolbar::OnInnerClick(wxCommandEvent&)
{
    SendClick();
}
