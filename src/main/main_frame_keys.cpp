// The main frame's keyboard: the accelerator table of the frame, the larger
// table with the arrow keys on push buttons, check boxes and radio buttons,
// the key handlers on every other window of the frame's tree, and the hook
// that sees every key first and leaves a text field its editing keys; and
// the filter every command passes, key or not, which holds off the jobs, the
// undo history and what moves the focus or edits the focused zone while a
// drag that edits the project is held.
#include "main_frame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textentry.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <iterator>

#include "app.h"
#include "project/manager/undo_history.h"
#include "view.h"
#include "widgets/focus_mark.h"
#include "widgets/text_ctrl.h"

namespace {

wxAcceleratorEntry Ctrl(int key, const char* command, int extra = 0)
{
    return wxAcceleratorEntry(wxACCEL_CTRL | extra, key, wxXmlResource::GetXRCID(command));
}

// Text editors take every key themselves: the program's drawn editor and
// the native text fields (a spin control's field among them), where
// Backspace must delete a character, never the selected samples.
bool IsTextEditor(const wxWindow* window)
{
    return dynamic_cast<const CTextCtrl*>(window) != nullptr || dynamic_cast<const wxTextEntry*>(window) != nullptr;
}

bool TakesControlTable(const wxWindow* window)
{
    return dynamic_cast<const wxButton*>(window) || dynamic_cast<const wxToggleButton*>(window) ||
           dynamic_cast<const wxCheckBox*>(window) || dynamic_cast<const wxRadioButton*>(window);
}

// The focused window shows the keyboard's focus mark and acts on the key
// itself (Space or Return on a button).
bool FocusTakesKey(int code)
{
    auto* mark = dynamic_cast<CFocusMark*>(wxWindow::FindFocus());
    return mark && mark->ShowsFocusMark() && mark->TakesKey(code);
}

void UpdateUI()
{
    if (CApp* app = CApp::Get())
        app->UpdateUI();
}

} // namespace

std::vector<wxAcceleratorEntry> CMainFrame::FrameAccelerators()
{
    return {
        Ctrl('N', "ID_MENUITEM_NEW_PROJECT"),
        Ctrl('O', "ID_MENUITEM_OPEN_PROJECT"),
        Ctrl('S', "ID_MENUITEM_SAVE_PROJECT"),
        Ctrl('S', "ID_MENUITEM_SAVEAS_PROJECT", wxACCEL_SHIFT),
        Ctrl('W', "ID_MENUITEM_NEW_PROJECT"),
        Ctrl('F', "ID_MENUITEM_IMPORT_SMART"),
        Ctrl('D', "ID_MENUITEM_IMPORT_FOLDER"),
        Ctrl('Q', "ID_MENUITEM_EXIT"),
        Ctrl('Z', "ID_MENUITEM_UNDO"),
        Ctrl('Y', "ID_MENUITEM_REDO"),
        Ctrl('Z', "ID_MENUITEM_REDO", wxACCEL_SHIFT),
        Ctrl('T', "ID_MENUITEM_ENCODE_AND_TRANSFER"),
        Ctrl('G', "ID_MENUITEM_ENCODE_ONLY"),
        Ctrl(',', "ID_MENUITEM_SETTINGS"),
        Ctrl('A', "ID_SELECT_ALL"),
        Ctrl('I', "ID_MENUITEM_IMPORT_SMART"),
        Ctrl('R', "ID_MENUITEM_RECORD"),
        // Ctrl++: where + has a key of its own, and on layouts that have it
        // on the = key (the toolkit names that key '=', with Shift or not).
        Ctrl('+', "ID_MENUITEM_ZOOM_IN"),
        Ctrl('-', "ID_MENUITEM_ZOOM_OUT"),
        Ctrl(WXK_NUMPAD_ADD, "ID_MENUITEM_ZOOM_IN"),
        Ctrl(WXK_NUMPAD_SUBTRACT, "ID_MENUITEM_ZOOM_OUT"),
        Ctrl('=', "ID_MENUITEM_ZOOM_IN"),
        Ctrl('=', "ID_MENUITEM_ZOOM_IN", wxACCEL_SHIFT),
    };
}

std::vector<wxAcceleratorEntry> CMainFrame::ControlAccelerators()
{
    std::vector<wxAcceleratorEntry> entries = {
        {wxACCEL_NORMAL, WXK_UP, ID_KEY_UP},
        {wxACCEL_NORMAL, WXK_DOWN, ID_KEY_DOWN},
        {wxACCEL_NORMAL, WXK_LEFT, ID_KEY_LEFT},
        {wxACCEL_NORMAL, WXK_RIGHT, ID_KEY_RIGHT},
        {wxACCEL_CTRL, WXK_UP, ID_KEY_CTRL_UP},
        {wxACCEL_CTRL, WXK_DOWN, ID_KEY_CTRL_DOWN},
        {wxACCEL_CTRL, WXK_LEFT, ID_KEY_CTRL_LEFT},
        {wxACCEL_CTRL, WXK_RIGHT, ID_KEY_CTRL_RIGHT},
        {wxACCEL_SHIFT, WXK_UP, ID_KEY_SHIFT_UP},
        {wxACCEL_SHIFT, WXK_DOWN, ID_KEY_SHIFT_DOWN},
        {wxACCEL_SHIFT, WXK_LEFT, ID_KEY_SHIFT_LEFT},
        {wxACCEL_SHIFT, WXK_RIGHT, ID_KEY_SHIFT_RIGHT},
    };
    const std::vector<wxAcceleratorEntry> frame = FrameAccelerators();
    entries.insert(entries.end(), frame.begin(), frame.end());
    return entries;
}

void CMainFrame::SetupKeyboard()
{
    const std::vector<wxAcceleratorEntry> frame = FrameAccelerators();
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(frame.size()), frame.data()));
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    const std::vector<wxAcceleratorEntry> controls = ControlAccelerators();
    BindKeyHandlers(this, wxAcceleratorTable(static_cast<int>(controls.size()), controls.data()));
}

void CMainFrame::BindKeyHandlers(wxWindow* window, const wxAcceleratorTable& controlTable)
{
    if (IsTextEditor(window)) {
        m_textControls.push_back(window);
        return;
    }
    if (TakesControlTable(window))
        window->SetAcceleratorTable(controlTable);
    window->Bind(wxEVT_KEY_DOWN, &CMainFrame::OnKeyDown, this);
    window->Bind(wxEVT_KEY_UP, &CMainFrame::OnKeyUp, this);
    for (wxWindow* child : window->GetChildren())
        BindKeyHandlers(child, controlTable);
}

wxWindow* CMainFrame::FocusedTextControl() const
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return nullptr;
    for (wxWindow* text : m_textControls)
        if (text == focus || text->IsDescendant(focus))
            return text;
    return nullptr;
}

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    // Every key comes here before the accelerators. A text field being
    // edited owns the keys of text editing, also where the frame's table
    // gives one a command: Ctrl+A selects the field's text, not the zones.
    wxWindow* text = FocusedTextControl();
    if (text && event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'A') {
        if (auto* drawn = dynamic_cast<CTextCtrl*>(text))
            drawn->HandleKey('A', true, false);
        else if (auto* entry = dynamic_cast<wxTextEntry*>(text))
            entry->SelectAll();
        return;
    }
    event.Skip();
}

bool CMainFrame::IsJobCommand(const wxEvent& event)
{
    static const int menus[] = {
        ID_SAVE,
        ID_SAVE_AS,
        ID_CONSOLIDATE,
        IdOf("ID_PROJECT_ENCODE_AND_TRANSFER"),
        IdOf("ID_MENUITEM_ENCODE_AND_TRANSFER"),
        IdOf("ID_MENUITEM_ENCODE_ONLY"),
        ID_UNDO,
        ID_REDO,
    };
    static const int buttons[] = {IdOf("ID_BUTTON_GLOBALPROGRESS_ENCODE"), IdOf("ID_BUTTON_SAMPLE_TRANSFER")};
    const int id = event.GetId();
    if (event.GetEventType() == wxEVT_MENU)
        return std::find(std::begin(menus), std::end(menus), id) != std::end(menus);
    if (event.GetEventType() == wxEVT_BUTTON)
        return std::find(std::begin(buttons), std::end(buttons), id) != std::end(buttons);
    return false;
}

bool CMainFrame::MovesFocusOrEdits(const wxEvent& event)
{
    if (event.GetEventType() != wxEVT_MENU)
        return false;
    const int id = event.GetId();
    if (id >= ID_KEY_UP && id <= ID_KEY_SHIFT_RIGHT)
        return id != ID_KEY_TOGGLE_PLAY;
    return id == ID_PASTE || id == ID_COPY || id == ID_REMOVE || id == IdOf("ID_SELECT_ALL");
}

int CMainFrame::KeyCommand(int code, bool ctrl, bool shift)
{
    switch (code) {
    case WXK_BACK:
    case WXK_DELETE: return ID_REMOVE;
    case WXK_SPACE: return ID_KEY_TOGGLE_PLAY;
    case 3: return ID_COPY;
    case 22: return ID_PASTE;
    case 'C': return ctrl ? ID_COPY : wxID_NONE;
    case 'V': return ctrl ? ID_PASTE : wxID_NONE;
    default: break;
    }
    // Each group of arrows in the order up, down, left, right; Control wins
    // over Shift.
    const int first = ctrl ? ID_KEY_CTRL_UP : shift ? ID_KEY_SHIFT_UP : ID_KEY_UP;
    switch (code) {
    case WXK_UP: return first;
    case WXK_DOWN: return first + 1;
    case WXK_LEFT: return first + 2;
    case WXK_RIGHT: return first + 3;
    default: return wxID_NONE;
    }
}

bool CMainFrame::TryBefore(wxEvent& event)
{
    CUndoHistory* history = CUndoHistory::Get();
    if (history && history->IsGestureHeld() && (IsJobCommand(event) || MovesFocusOrEdits(event)))
        return true;
    if (!IsUIEnabled() && IsJobCommand(event) && event.GetId() != ID_UNDO && event.GetId() != ID_REDO)
        return true;
    return wxFrame::TryBefore(event);
}

void CMainFrame::OnKeyDown(wxKeyEvent& event)
{
    if (!IsUIEnabled())
        return; // swallowed while busy
    const int code = event.GetKeyCode();
    if (m_view && m_view->OnKey(code, true))
        return;
    if (code == WXK_SHIFT || code == WXK_ALT || code == WXK_CONTROL) {
        if (m_view)
            m_view->SendMouseMove(event.ShiftDown(), event.ControlDown(), event.AltDown());
        if (code == WXK_ALT)
            return;
    }
    if (code == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        // Tab and Shift+Tab walk the window's controls, showing where the
        // keyboard is.
        CFocusMark::MoveFocus(this, !event.ShiftDown());
        return;
    }
    if (m_recording) {
        if (code == WXK_ESCAPE) {
            if (m_view)
                m_view->OnEscape();
            UpdateUI();
        } else if (code == WXK_SPACE && !IsFocusInTextControl()) {
            if (m_view)
                m_view->TogglePlay();
        } else {
            event.Skip();
        }
        return;
    }
    if (!event.HasAnyModifiers() && FocusTakesKey(code)) {
        event.Skip(); // the focused button takes it
        return;
    }
    if (code == WXK_ESCAPE) {
        if (m_view)
            m_view->OnEscape();
        UpdateUI();
        return;
    }
    // A key of KeyCommand's list does what its command does, through the
    // filter every command passes (TryBefore), which holds off what a held
    // drag must not meet; any other key, and every key in a text editor,
    // goes on to the window.
    const int command = KeyCommand(code, event.ControlDown(), event.ShiftDown());
    if (command == wxID_NONE || IsTextEditor(dynamic_cast<wxWindow*>(event.GetEventObject()))) {
        event.Skip();
        return;
    }
    if (!m_view || IsFocusInTextControl())
        return;
    wxCommandEvent sent(wxEVT_MENU, command);
    sent.SetEventObject(this);
    ProcessWindowEvent(sent);
}

void CMainFrame::OnKeyUp(wxKeyEvent& event)
{
    if (!IsUIEnabled())
        return;
    const int code = event.GetKeyCode();
    if (m_view)
        m_view->OnKey(code, false);
    if (code == WXK_SHIFT || code == WXK_ALT || code == WXK_CONTROL) {
        if (m_view)
            m_view->SendMouseMove(event.ShiftDown(), event.ControlDown(), event.AltDown());
        if (code == WXK_ALT)
            return;
    }
    event.Skip();
}

void CMainFrame::OnArrowCommand(wxCommandEvent& event)
{
    if (!IsUIEnabled())
        return;
    if (IsFocusInTextControl()) {
        event.Skip();
        return;
    }
    if (!m_view)
        return;
    const int id = event.GetId();
    const bool ctrl = id >= ID_KEY_CTRL_UP && id <= ID_KEY_CTRL_RIGHT;
    const bool shift = id >= ID_KEY_SHIFT_UP && id <= ID_KEY_SHIFT_RIGHT;
    // The direction: up, down, left, right in each group of four.
    const int direction = id == ID_KEY_TOGGLE_PLAY ? -1 : id < ID_KEY_TOGGLE_PLAY ? id - ID_KEY_UP
                                                                                 : (id - ID_KEY_CTRL_UP) % 4;
    switch (direction) {
    case 0: m_view->OnKeyUp(ctrl, shift); break;
    case 1: m_view->OnKeyDown(ctrl, shift); break;
    case 2: m_view->OnKeyLeft(ctrl, shift); break;
    case 3: m_view->OnKeyRight(ctrl, shift); break;
    default: m_view->TogglePlay(); break;
    }
}
