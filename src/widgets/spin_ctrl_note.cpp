/*
 * Holds one key number and keeps the field's text in step with it. Arrows, typed text and the
 * setters all end in SetNote, which checks the range, stores the key, rewrites the field and then
 * reports a change. The quiet setters take the same path with m_quiet set, so only the report is
 * left out. Create must have made the field before a name can show.
 */
#include "widgets/spin_ctrl_note.h"

#include "widgets/gui_style.h"
#include "widgets/number_text.h"

#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "project/model_limits.h"

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

wxDEFINE_EVENT(EVT_SPINCTRLNOTE_CHANGED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlNote, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CSpinCtrlNote, CPnlCustomBase)
    EVT_TEXT_ENTER(CSpinCtrlNote::ID_TEXT, CSpinCtrlNote::OnTextEnter)
    EVT_TEXT(CSpinCtrlNote::ID_TEXT, CSpinCtrlNote::OnTextChanged)
    EVT_SPIN_UP(CSpinCtrlNote::ID_ARROWS, CSpinCtrlNote::OnSpinUp)
    EVT_SPIN_DOWN(CSpinCtrlNote::ID_ARROWS, CSpinCtrlNote::OnSpinDown)
wxEND_EVENT_TABLE()
    // clang-format on

    CSpinCtrlNote::CSpinCtrlNote(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrlNote::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    m_note = 36;
    m_quiet = false;
    m_text = CreateFieldText(this, ID_TEXT, "C#3", wxDefaultSize, wxTE_PROCESS_ENTER);
    FitFieldToSample(m_text, "C#3", static_cast<int>(12 * GetAppContentScaleFactor()));
    // Only the up and down events of the arrows are used, not their own position; wrapping keeps
    // the end of that position's range from stopping the steps.
    m_arrows = CreateArrows(this, ID_ARROWS, wxSize(16, m_text->GetSize().y), wxSP_VERTICAL | wxSP_WRAP);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 0);
    sizer->Add(m_arrows, 0);
    InstallSizer(sizer, size);
    ShowNote();
    return true;
}

void CSpinCtrlNote::ShowNote()
{
    // Raises no text event: what the control writes is never read as input.
    if (m_text)
        m_text->ChangeValue(Kestor::Product::NoteName(m_note));
}

// A key out of range leaves m_note alone, yet the name is written again, which undoes a rejected
// entry. Setting the current key again returns true and sends no event.
bool CSpinCtrlNote::SetNote(int note)
{
    const auto& limits = Project::ModelLimits();
    const bool inRange = limits.GetLowestKey() <= note && note <= limits.GetHighestKey();
    bool changed = false;
    bool down = false;
    if (inRange && note != m_note) {
        // Compared before m_note is overwritten: 36 to 35 counts as down and sends 1.
        down = m_note > note;
        m_note = note;
        changed = true;
    }
    ShowNote();
    if (changed && !m_quiet)
        RaiseEvent(down ? 1 : 0);
    return inRange;
}

bool CSpinCtrlNote::SetValueQuiet(int note)
{
    m_quiet = true;
    const bool result = SetNote(note);
    m_quiet = false;
    return result;
}

bool CSpinCtrlNote::SetFromText(const wxString& text)
{
    return SetNote(Kestor::Product::ParseNoteName(text));
}

bool CSpinCtrlNote::SetFromTextQuiet(const wxString& text)
{
    return SetValueQuiet(Kestor::Product::ParseNoteName(text));
}

wxString CSpinCtrlNote::GetText() const
{
    return Kestor::Product::NoteName(m_note);
}

void CSpinCtrlNote::RaiseEvent(int value)
{
    SendCommandEvent(this, EVT_SPINCTRLNOTE_CHANGED, value);
}

bool CSpinCtrlNote::Enable(bool enable)
{
    if (!m_arrows || !m_text)
        return false;
    return m_arrows->Enable(enable) && m_text->Enable(enable);
}

void CSpinCtrlNote::OnTextEnter(wxCommandEvent&)
{
    AppUpdateUI();
}

void CSpinCtrlNote::OnTextChanged(wxCommandEvent&)
{
    const wxString text = m_text->GetValue();
    // "C#" holds an accidental, so it waits for a third character, and "C#3" is taken. Until then
    // SetNote stays uncalled, as it would overwrite the half-typed name.
    const size_t expected = (text.Find('#') != wxNOT_FOUND || text.Find('b') != wxNOT_FOUND) ? 3 : 2;
    if (text.length() == expected)
        SetNote(Kestor::Product::ParseNoteName(text));
}

void CSpinCtrlNote::OnSpinUp(wxSpinEvent&)
{
    SetNote(m_note + 1);
}

void CSpinCtrlNote::OnSpinDown(wxSpinEvent&)
{
    SetNote(m_note - 1);
}
