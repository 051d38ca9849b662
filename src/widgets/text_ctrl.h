// A drawn single-line text editor for short names: a fixed set of allowed
// characters, at most 128 of them, a caret that Home, End and Ctrl+Left/Right
// (by words) move as well as the arrows (Shift: selecting), a selection,
// clipboard copy, cut and paste, and a queued text-changed event after every
// change. It does not scroll: text wider than the control is cut off at its
// right edge.
#pragma once

#include "widgets/widget_base.h"

#include <cstdint>
#include <vector>

// The clipboard as the editor uses it; the program's one talks to the
// system clipboard, tests put their own in its place.
class ITextClipboard {
public:
    virtual ~ITextClipboard() = default;
    // False when the clipboard cannot be opened or holds no text.
    virtual bool ReadText(wxString& text) = 0;
    virtual bool WriteText(const wxString& text) = 0;
};

class CTextCtrl : public CWidgetBase {
public:
    static constexpr int kMaxLength = 128;
    static constexpr int kBlinkMs = 500;
    static constexpr int kTextMargin = 10;

    CTextCtrl();
    CTextCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
    ~CTextCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // Replaces the text; a caret or selection beyond the new end is pulled
    // back inside it.
    void SetText(const wxString& text);
    const wxString& GetText() const { return m_text; }
    void MoveCaretToEnd();

    int GetCaret() const { return m_caret; }
    bool HasSelection() const { return m_selActive; }
    int GetSelectionStart() const { return m_selStart; }
    int GetSelectionEnd() const { return m_selEnd; }
    wxString GetSelectedText() const;
    bool IsCaretVisible() const { return m_caretVisible; }
    const wxTimer& GetBlinkTimer() const { return m_blink; }

    static bool IsAllowed(int code);
    // The index whose pixel position is at or left of x.
    int IndexAtX(int x) const;
    int PositionOfIndex(int index) const;

    // Handles one key as a character event would (code as the toolkit's key
    // code; ctrl and shift the modifier state).
    void HandleKey(int code, bool ctrl, bool shift);

    // The clipboard used by copy, cut and paste (null: the system one). The
    // caller keeps it alive while it is installed.
    static void SetClipboard(ITextClipboard* clipboard);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    // Every key is the editor's own.
    bool TakesKey(int) const override { return false; }
    void OnMouse(wxMouseEvent& event) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnLeftUp() override;
    void OnLeftDClick() override;
    void OnDrag(const wxPoint& pressPoint, const wxPoint& current) override;

private:
    void OnChar(wxKeyEvent& event);
    void OnBlink(wxTimerEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // One key without the caret restart and the event; true when the text
    // changed.
    bool ProcessKey(int code, bool ctrl, bool shift);
    void Select(int a, int b);
    void ClearSelection();
    bool DeleteSelection();
    // True when the selection went to the clipboard.
    bool Copy();
    void Paste();
    void SetCaret(int index);
    // Moves the caret to the index, extending the selection to it (extend)
    // or clearing it; an index outside the text moves nothing.
    void MoveCaret(int target, bool extend);
    // The index a word move from the caret reaches (direction -1 or 1).
    int WordEdge(int direction) const;
    void RestartBlink();

    wxString m_text;
    int m_caret = 0;
    int m_caretX = kTextMargin;
    bool m_selActive = false;
    int m_selStart = 0;
    int m_selEnd = 0;
    int m_selStartX = 0;
    int m_selEndX = 0;
    wxTimer m_blink;
    bool m_caretVisible = true;
    bool m_dragging = false;
    bool m_doubleClicked = false;
    wxPoint m_lastMouse;
    // The positions of the indexes of the text last measured, in its font (-1: not yet measured).
    mutable wxString m_positionsText;
    mutable wxFont m_positionsFont;
    mutable std::vector<int> m_positions;

    wxDECLARE_DYNAMIC_CLASS(CTextCtrl);
    wxDECLARE_EVENT_TABLE();
};
