/*
 * Drawn check box, combo button, separator line and slider. Their state lives in plain members;
 * setters change it silently, while picking a combo entry or moving the slider by mouse also
 * queues an event for the owner. The combo numbers its menu entries from a fixed first id and
 * turns a picked id back into an index. The slider's mouse handling relies on the size and thumb
 * rectangle stored by the last Draw, so drawing and hit testing share the same geometry.
 */
#include "widgets/check_combo_slider.h"

#include "widgets/gui_style.h"

#include "kestor/ui/widgets.h"

#include <wx/clntdata.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include <algorithm>

namespace {
// Round ends let the two thick strokes of a tick meet without a notch at the corner.
wxPen RoundPen(const wxColour& colour, int width)
{
    wxPen pen(colour, width, wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_ROUND);
    return pen;
}
} // namespace

// Check box.

wxIMPLEMENT_DYNAMIC_CLASS(CCheckBox, CWidgetBase);

void CCheckBox::SetValue(bool value)
{
    // An undetermined box needs the repaint even when the value is the same, because its look
    // changes.
    if (value == m_value && !m_undetermined)
        return;
    m_value = value;
    m_undetermined = false;
    Refresh();
}

void CCheckBox::SetUndetermined()
{
    // The value underneath is kept, so GetValue still returns the old one until a click or
    // SetValue.
    m_undetermined = true;
    Refresh();
}

void CCheckBox::SetLabel(const wxString& label)
{
    m_label = label;
    // The toolkit caches the best size, which depends on the label here.
    InvalidateBestSize();
    const wxSize size = GetSize();
    // Without a height no box side can be derived, so the width is left alone. The box only grows:
    // a shorter label keeps the present width.
    if (size.y > 0) {
        const int needed = WidthForLabel(size.y);
        if (size.x < needed) {
            // The smallest size grows too, so that the next layout doesn't shrink the box below
            // its label.
            SetMinSize(wxSize(needed, std::max(GetMinSize().y, size.y)));
            SetSize(wxSize(needed, size.y));
        }
    }
    Refresh();
}

int CCheckBox::LabelOffset(int height) const
{
    // The side of the square box, computed as in Draw; both must change together. Height 22 at
    // scale 1 gives a side of 20 and a label start of 20 * 1.5 + 1 = 31.
    const int f = static_cast<int>(height - 2 * GetScale());
    return static_cast<int>(f * 1.5 + 1);
}

int CCheckBox::WidthForLabel(int height) const
{
    if (m_label.empty())
        return height;
    // The context is used for measuring only, but its constructor wants a window that isn't const.
    wxClientDC dc(const_cast<CCheckBox*>(this));
    dc.SetFont(GetWidgetFont());
    return LabelOffset(height) + dc.GetTextExtent(m_label).x + static_cast<int>(4 * GetScale());
}

wxSize CCheckBox::DoGetBestSize() const
{
    const int height = static_cast<int>(22 * GetScale());
    return wxSize(WidthForLabel(height), height);
}

bool CCheckBox::ClickAction()
{
    // A click on an undetermined box checks it whatever value lies underneath; otherwise it
    // toggles.
    m_value = m_undetermined ? true : !m_value;
    m_undetermined = false;
    Refresh();
    return true;
}

void CCheckBox::DrawTick(wxDC& dc, int x, int y, int f)
{
    // The tick is two strokes meeting at its low corner. With x and y 1 and a side of 20 it runs
    // from (6, 11) to (9, 16) and up to (16, 6).
    const wxPoint corner(x + 2 * f / 5, y + 3 * f / 4);
    dc.DrawLine(x + f / 4, y + f / 2, corner.x, corner.y);
    dc.DrawLine(corner.x, corner.y, x + 3 * f / 4, y + f / 4);
}

void CCheckBox::Draw(wxDC& dc, int, int h, const ColourSet& colours)
{
    const int f = static_cast<int>(h - 2 * GetScale());
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(1, 1, f, f, GetCornerRadius());
    // A disabled box shows neither mark, so its value can't be read from the picture.
    if (IsEnabled() && m_undetermined) {
        const wxColour sign = ScaleColourDarker(colours[3], 0.8f);
        const wxBrush previous = dc.GetBrush();
        dc.SetPen(RoundPen(sign, 3));
        dc.SetBrush(wxBrush(sign, wxBRUSHSTYLE_SOLID));
        // A quarter of the side stays free around the mark: side 20 gives a square of 10 starting
        // at 6.
        const int g = f / 4;
        dc.DrawRoundedRectangle(g + 1, g + 1, f - 2 * g, f - 2 * g, 0.5);
        dc.SetBrush(previous);
    } else if (IsEnabled() && m_value) {
        // The darker tick one pixel lower is a shadow, so it must be drawn before the real one.
        dc.SetPen(RoundPen(ScaleColourDarker(colours[2], 0.75f), 3));
        DrawTick(dc, 1, 2, f);
        dc.SetPen(RoundPen(colours[3], 3));
        DrawTick(dc, 1, 1, f);
    }
    // The label takes its colours from the normal set, so it doesn't change with hovering or
    // pressing.
    const ColourSet& normal = GetColourSet(STATE_NORMAL);
    dc.SetFont(GetWidgetFont());
    dc.SetTextForeground(IsEnabled() ? normal[4] : normal[2]);
    const wxSize extent = dc.GetTextExtent(m_label);
    dc.DrawText(m_label, LabelOffset(h), (h - extent.y) / 2);
}

// Combo button.

wxIMPLEMENT_DYNAMIC_CLASS(CCombo, CWidgetBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CCombo, CWidgetBase)
    EVT_MENU(wxID_ANY, CCombo::OnMenu)
wxEND_EVENT_TABLE()
    // clang-format on

    CCombo::~CCombo() = default;

void CCombo::Append(const wxString& text, wxClientData* data)
{
    m_items.push_back({text, std::unique_ptr<wxClientData>(data)});
    MarkPictureStale();
}

void CCombo::Set(const wxArrayString& texts)
{
    // The same texts without data: the list is as it was, nothing to draw.
    if (texts.size() == m_items.size() &&
        std::equal(m_items.begin(), m_items.end(), texts.begin(),
                   [](const SItem& item, const wxString& text) { return !item.data && item.text == text; }))
        return;
    // The old client objects are destroyed here. The selection is untouched, so a shorter list can
    // leave it outside the items, which shows as an empty text.
    m_items.clear();
    for (const wxString& text : texts)
        m_items.push_back({text, nullptr});
    Refresh();
}

void CCombo::Clear()
{
    m_items.clear();
    m_selection = 0;
    Refresh();
}

wxArrayString CCombo::GetStrings() const
{
    wxArrayString texts;
    for (const auto& item : m_items)
        texts.Add(item.text);
    return texts;
}

wxClientData* CCombo::GetClientObject(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The combo keeps ownership; the pointer is valid until Clear or Set removes the item.
    return m_items[index].data.get();
}

void CCombo::SetSelection(int index)
{
    if (index == m_selection)
        return;
    m_selection = index;
    Refresh();
}

wxString CCombo::GetShownText() const
{
    if (m_selection < 0 || m_selection >= GetCount())
        return wxString();
    return m_items[m_selection].text;
}

std::unique_ptr<wxMenu> CCombo::BuildMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    for (int i = 0; i < GetCount(); ++i) {
        // Entry i gets the id kFirstMenuId + i, which PickMenuId reverses. With a selection
        // outside the items no entry is checked.
        if (i == m_selection)
            menu->AppendCheckItem(kFirstMenuId + i, m_items[i].text)->Check(true);
        else
            menu->Append(kFirstMenuId + i, m_items[i].text);
    }
    return menu;
}

bool CCombo::ClickAction()
{
    std::unique_ptr<wxMenu> menu = BuildMenu();
    const int h = GetClientSize().y;
    // The menu opens just below the button. A picked entry comes back as a menu event to OnMenu,
    // not as a result of this call.
    Kestor::Widget::ShowPopupMenu(*this, *menu, wxPoint(0, h + static_cast<int>(4 * GetScale())));
    return true;
}

void CCombo::OnMenu(wxCommandEvent& event)
{
    PickMenuId(event.GetId());
}

void CCombo::PickMenuId(int menuId)
{
    // Only ids of our own entries pick an item; anything else would leave a
    // selection outside the items.
    const int index = menuId - kFirstMenuId;
    if (index < 0 || index >= GetCount())
        return;
    // Picking the item already selected still sends the event, unlike SetSelection, which sends
    // none.
    m_selection = index;
    Refresh();
    wxCommandEvent choice(wxEVT_CHOICE, GetId());
    choice.SetEventObject(this);
    choice.SetInt(index);
    choice.SetString(m_items[index].text);
    // The queue takes ownership of the clone, and the owner's handler runs later from the event
    // loop, after the menu event is done.
    wxQueueEvent(GetEventHandler(), choice.Clone());
}

void CCombo::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(1, 1, w - 2, h - 2, GetCornerRadius());
    wxString text = GetShownText();
    dc.SetFont(GetWidgetFont());
    wxSize extent = dc.GetTextExtent(text);
    // Cuts characters off the end until the text fits between the left margin of 10 and the 19
    // pixels kept for the arrow. A width of 120 leaves 91 for the text.
    for (int removed = 0; extent.x + 10 > w - 19 && removed < 1000 && !text.empty(); ++removed) {
        text.RemoveLast();
        extent = dc.GetTextExtent(text);
    }
    dc.SetTextForeground(colours[4]);
    dc.DrawText(text, 10, (h - extent.y) / 2 - 1);
    dc.SetPen(wxPen(colours[4], 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colours[4], wxBRUSHSTYLE_SOLID));
    // A triangle pointing down, closed by repeating its first point. At 120 by 24 its corners are
    // (102, 10), (110, 10) and (106, 16).
    const wxPoint arrow[4] = {
        {w - 18, h / 2 - 2}, {w - 10, h / 2 - 2}, {w - 14, h / 2 + 4}, {w - 18, h / 2 - 2}};
    dc.DrawPolygon(4, arrow, 0, 0, wxODDEVEN_RULE);
}

// Line.

wxIMPLEMENT_DYNAMIC_CLASS(CLine, CWidgetBase);

void CLine::SetVertical(bool vertical)
{
    m_vertical = vertical;
    Refresh();
}

void CLine::Draw(wxDC& dc, int w, int h, const ColourSet&)
{
    const wxColour& colour = GetColourSet(STATE_NORMAL)[2];
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    if (m_vertical)
        dc.DrawLine(w / 2, 0, w / 2, h);
    else
        dc.DrawLine(0, h / 2, w, h / 2);
}

// Slider.

wxIMPLEMENT_DYNAMIC_CLASS(CSlider, CWidgetBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CSlider, CWidgetBase)
    EVT_MOUSEWHEEL(CSlider::OnMouseWheel)
wxEND_EVENT_TABLE()
    // clang-format on

    void CSlider::SetValue(int value)
{
    // The range is valid because the constructors turn a negative maximum into 0.
    m_value = std::clamp(value, 0, m_max);
    Refresh();
}

int CSlider::PositionToValue(int x) const
{
    // Maps the track between the margins to 0 ... maximum, rounding down. With width 150, margin 5
    // and maximum 100 the track is 140, and x 75 gives 70 * 100 / 140 = 50. Positions in the
    // margins give the ends, and the wide product can't overflow.
    const int track = m_width - 2 * m_margin;
    if (x < m_margin || m_max == 0)
        return 0;
    if (x >= m_width - m_margin || track <= 0)
        return m_max;
    return std::clamp(static_cast<int>((static_cast<long long>(x - m_margin) * m_max) / track), 0, m_max);
}

int CSlider::ThumbOffset(int value, int track) const
{
    // A maximum of 0 keeps the thumb at the start of the track.
    if (m_max == 0)
        return 0;
    return static_cast<int>(
        static_cast<float>(value) / static_cast<float>(m_max) * static_cast<float>(track) + 0.5f);
}

int CSlider::ValueToPosition(int value) const
{
    // Rounds to the nearest pixel, while PositionToValue rounds down, so a round trip may lose
    // one: 33 gives x 51, which gives 32.
    const int track = m_width - 2 * m_margin;
    if (m_max == 0)
        return m_margin;
    return m_margin + static_cast<int>(static_cast<double>(track) * value / m_max + 0.5);
}

void CSlider::UpdateThumbRect()
{
    const int track = m_width - 2 * m_margin;
    // Centres the thumb on the value's position. Value 50 on a track of 140 has offset 70, so a
    // thumb 9 wide starts at 70 + 5 - 4 = 71 and covers 71 to 79.
    m_thumb = wxRect(ThumbOffset(m_value, track) + m_margin - m_thumbWidth / 2, m_thumbInset, m_thumbWidth,
                     m_height - 2 * m_thumbInset);
}

void CSlider::SetThumbHover(bool hover)
{
    if (hover == m_thumbHover)
        return;
    m_thumbHover = hover;
    // During a drag the drag cursor stays; OnLeftUp then chooses the cursor from the hover flag.
    if (!m_dragging)
        SetCursorSlot(hover ? 7 : 0);
    Refresh();
}

void CSlider::PostValue(int value)
{
    wxCommandEvent event(wxEVT_SLIDER, GetId());
    event.SetEventObject(this);
    event.SetInt(value);
    wxQueueEvent(GetEventHandler(), event.Clone());
}

void CSlider::OnMotion(const wxPoint& pos)
{
    SetThumbHover(m_thumb.Contains(pos));
}

void CSlider::OnLeave()
{
    if (!m_thumbHover)
        return;
    m_thumbHover = false;
    if (!m_dragging)
        SetCursorSlot(0);
    Refresh();
}

void CSlider::OnLeftDown()
{
    // The press point is the mouse position of the press in client
    // coordinates.
    const wxPoint pos = GetPressPoint();
    // A press on the thumb starts a drag and leaves the value alone, so the thumb doesn't jump. A
    // press elsewhere moves the value there at once.
    if (!m_dragging && m_thumb.Contains(pos)) {
        SetCursorSlot(8);
        m_dragging = true;
        return;
    }
    m_value = PositionToValue(pos.x);
    PostValue(m_value);
    Refresh();
}

void CSlider::OnDrag(const wxPoint& pressPoint, const wxPoint& current)
{
    // Also catches a press on the track: once the repaint has brought the thumb under the press
    // point, the same movement goes on as a drag.
    if (!m_dragging && m_thumb.Contains(pressPoint)) {
        SetCursorSlot(8);
        m_dragging = true;
    }
    if (!m_dragging)
        return;
    m_value = PositionToValue(current.x);
    PostValue(m_value);
    Refresh();
}

void CSlider::OnLeftUp()
{
    // A press that only made the value jump has no drag to end.
    if (!m_dragging)
        return;
    m_dragging = false;
    SetCursorSlot(m_thumbHover ? 7 : 0);
}

void CSlider::OnMouseWheel(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    const int steps = WheelSteps(event);
    // Only the sign of the rotation is used here, for the direction. At an end of the range the
    // value stays, but an event is still queued.
    const int value = event.GetWheelRotation() > 0 ? m_value + steps : m_value - steps;
    m_value = std::clamp(value, 0, m_max);
    PostValue(m_value);
    Refresh();
}

void CSlider::Draw(wxDC& dc, int w, int h, const ColourSet& stateColours)
{
    const int state = GetState();
    // Hovering or pressing the slider doesn't recolour the whole of it; only the thumb gets
    // brighter, further down.
    const ColourSet& colours =
        (state == STATE_HOVER || state == STATE_PRESSED) ? GetColourSet(STATE_NORMAL) : stateColours;
    // The size has to be stored before UpdateThumbRect, which reads it, and the fill and thumb
    // below need the new rectangle.
    m_width = w;
    m_height = h;
    UpdateThumbRect();
    const int m = m_margin;
    const int t = w - 2 * m;
    // The wedge opens from a point at the left to its full height at the right. At 150 by 25 the
    // thumb is 23 high, and the wedge runs from (5, 13) to (145, 7) and (145, 17).
    const float th = m_thumb.height / 3.0f;
    const float mid = h * 0.5f + 0.5f;
    const int midI = static_cast<int>(mid);

    const wxColour empty = ScaleColourDarker(colours[2], 0.6f);
    dc.SetPen(wxPen(empty, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(empty, wxBRUSHSTYLE_SOLID));
    const wxPoint wedge[4] = {
        {m, midI}, {m + t, static_cast<int>(th)}, {m + t, static_cast<int>(h - th)}, {m, midI}};
    dc.DrawPolygon(4, wedge, 0, 0, wxODDEVEN_RULE);

    // A widget no wider than its two margins has no track, and the division below would fail with
    // 0.
    if (t > 0) {
        const float c = m_thumb.x + m_thumbWidth * 0.5f;
        // Half the height of the filled part at the thumb's centre, growing in proportion to c.
        // For value 50 in the same size c is 75.5 and d about 2.9, so the filled part ends at x 76
        // between y 10 and 16.
        const float d = (mid - th) / static_cast<float>(t) * c;
        dc.SetPen(wxPen(colours[2], 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
        const int cx = static_cast<int>(c + 0.5f);
        const wxPoint filled[4] = {{m, midI},
                                   {cx, static_cast<int>(d + mid + 0.5f)},
                                   {cx, static_cast<int>(mid - d + 0.5f)},
                                   {m, midI}};
        dc.DrawPolygon(4, filled, 0, 0, wxODDEVEN_RULE);
    }

    dc.SetPen(wxPen(colours[0], 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colours[0], wxBRUSHSTYLE_SOLID));
    // Lines one thumb width apart cut the wedge into segments: a track of 140 and a thumb of 9
    // give 15 lines, at x 14 to 140. They are drawn over both wedges and before the thumb, which
    // stays whole.
    const int segments = m_thumbWidth > 0 ? t / m_thumbWidth : 0;
    for (int i = 1; i <= segments; ++i)
        dc.DrawLine(m_thumbWidth * i + m, 0, m_thumbWidth * i + m, h);

    const wxColour thumb = (m_thumbHover || m_dragging) ? ScaleColourBrighter(colours[3], 1.2f) : colours[3];
    dc.SetPen(wxPen(thumb, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(thumb, wxBRUSHSTYLE_SOLID));
    dc.DrawRoundedRectangle(m_thumb, 2);
}
