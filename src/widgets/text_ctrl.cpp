/*
 * Edits and draws a single line of text. Keys arrive through OnChar and pasted characters through
 * Paste; both go to HandleKey, which lets ProcessKey do the edit, restarts the caret's blinking
 * and queues wxEVT_TEXT when ProcessKey returns true. The mouse handlers turn pixel positions into
 * indices with IndexAtX. Caret and selection are kept as indices and as pixel positions; SetCaret,
 * Select and ClearSelection update both together, and Draw only reads them. The clipboard is
 * reached through one pointer shared by all these controls.
 */
#include "widgets/text_ctrl.h"

#include "widgets/gui_style.h"

#include <wx/clipbrd.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// The printable ASCII characters that may be typed or pasted. Quotes, backtick, slash, backslash,
// colon, semicolon and vertical bar are left out.
const char kAllowed[] =
    " !#$%&()*+,-.0123456789<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_abcdefghijklmnopqrstuvwxyz{}~";

const std::vector<uint16_t>& AllowedCodes()
{
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> sorted(kAllowed, kAllowed + std::strlen(kAllowed));
        // The binary search in IsAllowed needs ascending order, whatever order the string above is
        // edited into.
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    return codes;
}

class CSystemClipboard : public ITextClipboard {
public:
    bool ReadText(wxString& text) override
    {
        // A clipboard that can't be opened leaves the caller's text untouched.
        if (!wxTheClipboard->Open())
            return false;
        wxTextDataObject data;
        const bool ok = wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        if (ok)
            text = data.GetText();
        return ok;
    }
    bool WriteText(const wxString& text) override
    {
        if (!wxTheClipboard->Open())
            return false;
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        const bool ok = wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
        return ok;
    }
};

// Not owned: whoever sets it must keep the object alive until another one or null is set. Null
// selects the system clipboard.
ITextClipboard* g_clipboard = nullptr;

ITextClipboard& Clipboard()
{
    static CSystemClipboard system;
    return g_clipboard ? *g_clipboard : system;
}
} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CTextCtrl, CWidgetBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTextCtrl, CWidgetBase)
    EVT_CHAR(CTextCtrl::OnChar)
    EVT_KILL_FOCUS(CTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()
    // clang-format on

    CTextCtrl::CTextCtrl()
{
    m_blink.SetOwner(this);
    // SetOwner has to come first, since it settles the timer id by which this binding picks out
    // the blink timer's events.
    Bind(wxEVT_TIMER, &CTextCtrl::OnBlink, this, m_blink.GetId());
    m_blink.Start(kBlinkMs);
}

CTextCtrl::CTextCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CTextCtrl()
{
    Create(parent, id, pos, size, style);
}

CTextCtrl::~CTextCtrl()
{
    m_blink.Stop();
}

bool CTextCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Tab and Return must reach the key handling.
    return CWidgetBase::Create(parent, id, pos, size, style | wxWANTS_CHARS);
}

void CTextCtrl::SetClipboard(ITextClipboard* clipboard)
{
    g_clipboard = clipboard;
}

bool CTextCtrl::IsAllowed(int code)
{
    if (code < 0 || code > 0xFFFF)
        return false;
    const auto& codes = AllowedCodes();
    return std::binary_search(codes.begin(), codes.end(), static_cast<uint16_t>(code));
}

int CTextCtrl::PositionOfIndex(int index) const
{
    // The positions are kept for the text and font they were measured in (a
    // DC costs as much to make as the measuring); any other text or font
    // measures afresh.
    if (m_text != m_positionsText || !(GetWidgetFont() == m_positionsFont)) {
        m_positionsText = m_text;
        m_positionsFont = GetWidgetFont();
        // One slot more than there are characters, because the caret can also stand behind the
        // last one; -1 marks a slot not yet measured.
        m_positions.assign(m_text.length() + 1, -1);
    }
    const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(m_text.length())));
    // An index outside the text is measured but not stored, as the clamped slot belongs to another
    // index.
    if (at != static_cast<size_t>(index) || m_positions[at] < 0) {
        wxMemoryDC dc;
        dc.SetFont(GetWidgetFont());
        const int x = kTextMargin + dc.GetTextExtent(m_text.Left(index)).x;
        if (at != static_cast<size_t>(index))
            return x;
        m_positions[at] = x;
    }
    return m_positions[at];
}

// Gives the index of the character under x, not the nearest gap. If three characters start at 5,
// 13 and 21, then x = 15 stops at 21 > 15 and gives 1. The end of the last character isn't tested,
// so x = 22 or more gives 3. The margin check above the loop keeps the result from becoming -1.
int CTextCtrl::IndexAtX(int x) const
{
    if (x < kTextMargin)
        return 0;
    const int length = static_cast<int>(m_text.length());
    for (int i = 0;; ++i) {
        if (i >= length)
            return length;
        if (PositionOfIndex(i) > x)
            return i - 1;
    }
}

// Clamps the index and stores its pixel position for Draw. It doesn't call Refresh, which is left
// to the caller.
void CTextCtrl::SetCaret(int index)
{
    m_caret = std::clamp(index, 0, static_cast<int>(m_text.length()));
    m_caretX = PositionOfIndex(m_caret);
    MarkPictureStale();
}

// Sends no wxEVT_TEXT, and applies neither the character list nor kMaxLength; those belong to
// typed and pasted input.
void CTextCtrl::SetText(const wxString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A shorter text pulls caret and selection back inside it, so a later
    // delete or copy never reaches past the end.
    const int length = static_cast<int>(m_text.length());
    if (m_caret > length)
        SetCaret(length);
    if (m_selActive) {
        const int a = std::min(m_selStart, length);
        const int b = std::min(m_selEnd, length);
        Select(a, b);
    }
    Refresh();
}

void CTextCtrl::MoveCaretToEnd()
{
    // At the end already (where the text shows it): nothing to draw anew.
    const int end = static_cast<int>(m_text.length());
    if (m_caret == end && m_caretX == PositionOfIndex(end))
        return;
    SetCaret(end);
    Refresh();
}

wxString CTextCtrl::GetSelectedText() const
{
    if (!m_selActive)
        return wxString();
    const int a = std::min(m_selStart, m_selEnd);
    const int b = std::max(m_selStart, m_selEnd);
    return m_text.Mid(a, b - a);
}

void CTextCtrl::ClearSelection()
{
    m_selActive = false;
    m_selStart = m_selEnd = 0;
    m_selStartX = m_selEndX = 0;
    MarkPictureStale();
}

// a is the fixed end and b the moving one, so a may be greater than b and readers must sort them.
// Equal ends clear the selection, so an active one is never empty when it is set.
void CTextCtrl::Select(int a, int b)
{
    if (a == b) {
        ClearSelection();
        return;
    }
    m_selStart = a;
    m_selEnd = b;
    m_selStartX = PositionOfIndex(a);
    m_selEndX = PositionOfIndex(b);
    m_selActive = true;
    MarkPictureStale();
}

bool CTextCtrl::DeleteSelection()
{
    if (!m_selActive || m_selStart == m_selEnd)
        return false;
    // Sorted and copied first, because ClearSelection resets both ends to 0.
    const int a = std::min(m_selStart, m_selEnd);
    const int b = std::max(m_selStart, m_selEnd);
    m_text.erase(a, b - a);
    ClearSelection();
    // A caret at the far end moves to the gap, one at the near end stays. After a select-all it
    // may stand anywhere, and the clamp in SetCaret brings it to 0 in the emptied text.
    if (m_caret == b)
        m_caret = a;
    SetCaret(m_caret);
    return true;
}

bool CTextCtrl::Copy()
{
    if (!m_selActive || m_text.empty())
        return false;
    const wxString selected = GetSelectedText();
    return !selected.empty() && Clipboard().WriteText(selected);
}

// Each character passes through HandleKey as if typed: the first accepted one replaces the
// selection, the length limit holds, and pasting "440" into an empty field queues three text
// events.
void CTextCtrl::Paste()
{
    wxString text;
    if (!Clipboard().ReadText(text))
        return;
    for (wxUniChar c : text) {
        const int code = static_cast<int>(c.GetValue());
        // Control characters would act as keys (22 would paste again inside
        // the paste); only printable characters are typed.
        if (code < 32 || code == 127)
            continue;
        HandleKey(code, false, false);
    }
}

// With the caret at 4, Shift+Left selects (4, 3) and then (4, 2), as the start stays put; going
// back to 4 clears the selection. A target outside the text leaves the caret where it is, but a
// move without Shift still drops the selection.
void CTextCtrl::MoveCaret(int target, bool extend)
{
    if (target < 0 || target > static_cast<int>(m_text.length())) {
        if (!extend)
            ClearSelection();
        return;
    }
    // Shift moves the selection's end from where it stands, or starts one at
    // the caret.
    if (extend)
        Select(m_selActive ? m_selStart : m_caret, target);
    else
        ClearSelection();
    SetCaret(target);
}

int CTextCtrl::WordEdge(int direction) const
{
    // A word is a run of letters and digits: to the right the caret goes to
    // the end of the next word, to the left to the start of the previous one.
    const int length = static_cast<int>(m_text.length());
    auto inWord = [&](int index) { return wxIsalnum(m_text[static_cast<size_t>(index)]); };
    // In "low cut", going right from 3 skips the space and stops at 7; going left from 7 stops at
    // 4.
    int at = m_caret;
    if (direction > 0) {
        while (at < length && !inWord(at))
            ++at;
        while (at < length && inWord(at))
            ++at;
    } else {
        while (at > 0 && !inWord(at - 1))
            --at;
        while (at > 0 && inWord(at - 1))
            --at;
    }
    return at;
}

// Shows the caret at once and starts a full period, so it doesn't vanish while the user types or
// clicks.
void CTextCtrl::RestartBlink()
{
    m_caretVisible = true;
    MarkPictureStale();
    m_blink.Start(kBlinkMs);
}

// The result decides whether HandleKey sends wxEVT_TEXT. Allowed characters are dealt with first,
// so the switch sees only other keys or those pressed with Control.
bool CTextCtrl::ProcessKey(int code, bool ctrl, bool shift)
{
    const int length = static_cast<int>(m_text.length());
    if (!ctrl && IsAllowed(code)) {
        // Deleting comes before the length check, so a selection can be replaced even in a full
        // field.
        DeleteSelection();
        if (static_cast<int>(m_text.length()) < kMaxLength) {
            m_text.insert(m_caret, wxUniChar(code));
            SetCaret(m_caret + 1);
            return true;
        }
        return false;
    }
    switch (code) {
    case WXK_DELETE:
        if (m_selActive)
            return DeleteSelection();
        if (!m_text.empty()) {
            if (m_caret < length)
                m_text.erase(m_caret, 1);
            SetCaret(m_caret);
            return true;
        }
        return false;
    case WXK_BACK:
        if (m_selActive)
            return DeleteSelection();
        if (m_caret > 0) {
            m_text.erase(m_caret - 1, 1);
            SetCaret(m_caret - 1);
            return true;
        }
        return false;
    case WXK_TAB:
        // Tab leaves the editor for the next control, as everywhere else.
        if (!ctrl)
            CFocusMark::MoveFocus(wxGetTopLevelParent(this), !shift);
        AppUpdateUI();
        return false;
    case WXK_RETURN:
    case WXK_ESCAPE:
    case WXK_NUMPAD_ENTER:
        AppUpdateUI();
        return false;
    case WXK_LEFT:
    case WXK_RIGHT: {
        // Control moves by words, as the toolkit's own text fields do.
        const int direction = code == WXK_LEFT ? -1 : 1;
        MoveCaret(ctrl ? WordEdge(direction) : m_caret + direction, shift);
        return false;
    }
    case WXK_HOME:
    case WXK_END:
        MoveCaret(code == WXK_HOME ? 0 : length, shift);
        return false;
    default:
        break;
    }
    // A Control shortcut may arrive as a control code or as a letter with Control held: for Ctrl+A
    // either 1, or 'a' = 97, which becomes 65 = 'A'. Without Control, upper stays 0 and matches no
    // letter.
    const bool letter = ctrl && code < 128 && code > 0;
    const int upper = letter ? (code >= 'a' && code <= 'z' ? code - 32 : code) : 0;
    if (code == 1 || upper == 'A' || (code == WXK_UP && shift)) {
        Select(0, length);
        return false;
    }
    if (code == 3 || upper == 'C') {
        Copy();
        return false;
    }
    if (code == 24 || upper == 'X') {
        // A clipboard that can't take the text keeps the text too.
        if (Copy())
            DeleteSelection();
        return false;
    }
    if (code == 22 || upper == 'V') {
        Paste();
        return false;
    }
    return false;
}

void CTextCtrl::HandleKey(int code, bool ctrl, bool shift)
{
    const bool changed = ProcessKey(code, ctrl, shift);
    RestartBlink();
    Refresh();
    if (!changed)
        return;
    wxCommandEvent event(wxEVT_TEXT, GetId());
    event.SetEventObject(this);
    event.SetString(m_text);
    // Queued, so handlers run after the current key or the whole paste is done. The event's string
    // is the text as of this key, while the field may already hold more.
    wxQueueEvent(GetEventHandler(), event.Clone());
}

void CTextCtrl::OnChar(wxKeyEvent& event)
{
    // Special keys such as the arrows have no Unicode value and keep their key code; for
    // characters the Unicode value is taken.
    int code = event.GetKeyCode();
    if (event.GetUnicodeKey() != WXK_NONE)
        code = static_cast<int>(event.GetUnicodeKey());
    HandleKey(code, event.ControlDown(), event.ShiftDown());
}

void CTextCtrl::OnBlink(wxTimerEvent&)
{
    m_caretVisible = !m_caretVisible;
    Refresh();
}

void CTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    // A loss of focus during a drag or double-click must not remove the selection just being made.
    if (!m_dragging && !m_doubleClicked) {
        ClearSelection();
        Refresh();
    }
    event.Skip();
}

void CTextCtrl::OnMouse(wxMouseEvent& event)
{
    // Stored before the base handles the event, because OnLeftUp gets no position and reads it
    // from here.
    m_lastMouse = event.GetPosition();
    CWidgetBase::OnMouse(event);
}

void CTextCtrl::OnEnter()
{
    SetCursorSlot(16);
}

void CTextCtrl::OnLeave()
{
    SetCursorSlot(0);
}

void CTextCtrl::OnLeftUp()
{
    SetFocus();
    // Only a plain click places the caret. The release that ends a drag or double-click would
    // otherwise wipe its selection, and both flags are cleared below so that the next click counts
    // as plain again.
    if (!m_dragging && !m_doubleClicked) {
        ClearSelection();
        SetCaret(IndexAtX(m_lastMouse.x));
    }
    m_dragging = false;
    m_doubleClicked = false;
    RestartBlink();
    Refresh();
}

void CTextCtrl::OnLeftDClick()
{
    m_doubleClicked = true;
    Select(0, static_cast<int>(m_text.length()));
    Refresh();
}

void CTextCtrl::OnDrag(const wxPoint& pressPoint, const wxPoint& current)
{
    const int a = IndexAtX(pressPoint.x - 5);
    const int b = IndexAtX(current.x - 5);
    // A movement within one character selects nothing and leaves m_dragging alone, so a slightly
    // shaky click still counts as a click.
    if (a == b)
        return;
    m_dragging = true;
    // Mouse moves that don't change the selection cause no repaint.
    if (m_selActive && m_selStart == a && m_selEnd == b)
        return;
    Select(a, b);
    SetCaret(b);
    RestartBlink();
    Refresh();
}

void CTextCtrl::Draw(wxDC& dc, int w, int h, const ColourSet& colours)
{
    const bool focused = IsEnabled() && HasFocus();
    // Hover, press or focus each switch to the normal colours, whatever set was passed in.
    const bool active = IsHovered() || IsPressed() || focused;
    const ColourSet& normal = GetColourSet(STATE_NORMAL);
    const wxColour frame = active ? normal[3] : colours[1];
    const wxColour face = active ? normal[2] : colours[2];
    const wxColour text = active ? normal[4] : colours[4];
    const wxColour selection = active ? normal[0] : colours[0];
    const wxColour caret = active ? normal[3] : colours[3];

    const wxRect box(1, 1, w - 2, h - 2);
    dc.SetBrush(wxBrush(face, wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(frame, 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(box, 5 * GetScale());
    const wxRect textRect(box.x, box.y + 1, box.width, box.height - 2);
    // Painted before the text so that the characters lie on top of it.
    if (m_selActive) {
        dc.SetPen(wxPen(selection, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(selection, wxBRUSHSTYLE_SOLID));
        const int left = std::min(m_selStartX, m_selEndX);
        const int right = std::max(m_selStartX, m_selEndX);
        dc.DrawRectangle(left, textRect.y + 1, right - left, textRect.height - 2);
    }
    dc.SetFont(GetWidgetFont());
    dc.SetTextForeground(text);
    // An empty field has its height measured from a sample instead. A box 22 high with text 14
    // high puts the text 4 below the box's top.
    const wxSize extent = dc.GetTextExtent(m_text.empty() ? wxString("Ag") : m_text);
    dc.DrawText(m_text, kTextMargin, box.y + (box.height - extent.y) / 2);
    // An active selection hides the caret. The blink timer also runs without focus, so the focus
    // test is what keeps the caret out of other fields.
    if (!m_selActive && focused && m_caretVisible) {
        dc.SetPen(wxPen(caret, 1, wxPENSTYLE_SOLID));
        dc.DrawLine(m_caretX + 1, textRect.y + 1, m_caretX + 1, textRect.GetBottom() - 2);
    }
}
