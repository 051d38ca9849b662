/*
 * Keeps a number with a unit, shown in a text field above three rows of arrows that step it
 * coarsely, by a semitone or by a fraction of one. Step and OnTextEnter both pass the new number
 * to SetValue, which clamps it and rewrites the field, and then send the change event. The
 * frequency control at the end reuses all of this with its own range and unit.
 */
#include "widgets/spin_ctrl_ex.h"

#include "widgets/gui_style.h"
#include "widgets/number_text.h"

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

wxDEFINE_EVENT(EVT_SPINCTRLEX_CHANGED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlEx_, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CSpinCtrlEx_, CPnlCustomBase)
    EVT_TEXT_ENTER(CSpinCtrlEx_::ID_TEXT, CSpinCtrlEx_::OnTextEnter)
    EVT_SPIN_UP(CSpinCtrlEx_::ID_COARSE, CSpinCtrlEx_::OnCoarseUp)
    EVT_SPIN_DOWN(CSpinCtrlEx_::ID_COARSE, CSpinCtrlEx_::OnCoarseDown)
    EVT_SPIN_UP(CSpinCtrlEx_::ID_SEMITONE, CSpinCtrlEx_::OnSemitoneUp)
    EVT_SPIN_DOWN(CSpinCtrlEx_::ID_SEMITONE, CSpinCtrlEx_::OnSemitoneDown)
    EVT_SPIN_UP(CSpinCtrlEx_::ID_FINE, CSpinCtrlEx_::OnFineUp)
    EVT_SPIN_DOWN(CSpinCtrlEx_::ID_FINE, CSpinCtrlEx_::OnFineDown)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{

    // Twelve of these steps double the value, as in an octave of equal semitones; the factor is
    // about 1.0595.
    const double kSemitone = std::pow(2.0, 1.0 / 12.0);
    // A tenth of the semitone's increase, about 1.00595. The steps multiply, so ten of them give
    // about 1.061, slightly more than one semitone.
    const double kFine = 1.0 + (kSemitone - 1.0) / 10.0;

} // namespace

bool CSpinCtrlEx<double>::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    m_value = 0;
    const wxSize textSize(size.x >= 1 ? size.x - 40 : 55, size.y >= 1 ? size.y : -1);
    m_text = CreateFieldText(this, ID_TEXT, wxString(), textSize, wxTE_PROCESS_ENTER | wxTE_CENTRE);
    // The large font is used only when the caller fixes both dimensions. It is set before the
    // height is read for the arrows below.
    if (size.x > 0 && size.y > 0)
        m_text->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
    const int h = m_text->GetSize().y;
    auto arrows = [&](int arrowsId) {
        return CreateArrows(this, arrowsId, wxSize(40, h - 5), wxSP_WRAP | wxSP_HORIZONTAL);
    };
    m_coarse = arrows(ID_COARSE);
    m_semitone = arrows(ID_SEMITONE);
    m_fine = arrows(ID_FINE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 0);
    sizer->Add(m_coarse, 0, wxTOP, 2);
    sizer->Add(m_semitone, 0);
    sizer->Add(m_fine, 0);
    InstallSizer(sizer, size);
    // The range has to be in place before SetUnit, which fits the field to the text of m_max.
    m_min = -100;
    m_max = 100;
    SetUnit(wxString(), false);
    SetValue(0);
    return true;
}

bool CSpinCtrlEx<double>::SetValue(double value)
{
    // Clamping would turn a value that is not a number into a limit.
    if (std::isnan(value))
        return true;
    m_value = std::min(m_max, std::max(m_min, value));
    if (m_text)
        m_text->SetValue(FormatValue(m_value));
    return true;
}

wxString CSpinCtrlEx<double>::FormatValue(double value) const
{
    // Only the text is rounded. 440 raised by a semitone is stored as about 466.16 and shown as
    // 466, and the next step works from the stored number.
    return wxString::FromCDouble(value, 0) + (m_unitSpaced ? " " : "") + m_unit;
}

void CSpinCtrlEx<double>::SetUnit(const wxString& unit, bool spaced)
{
    m_unit = unit;
    m_unitSpaced = spaced;
    if (!m_text)
        return;
    FitFieldToSample(m_text, FormatValue(m_max), static_cast<int>(8 * GetAppContentScaleFactor()));
}

void CSpinCtrlEx<double>::ResizeCoarseArrows(bool larger)
{
    const wxSize size = m_coarse->GetSize();
    const int delta = larger ? 5 : -5;
    m_coarse->SetSize(wxSize(size.x + delta, size.y + delta));
    m_coarse->SetMinSize(wxSize(size.x + 5, size.y + 5));
    Layout();
}

void CSpinCtrlEx<double>::Step(int arrows, int direction)
{
    const double v = m_value;
    const bool up = direction == DIRECTION_UP;
    double target = 0;
    if (arrows == ARROWS_COARSE && (direction == DIRECTION_UP || direction == DIRECTION_DOWN)) {
        // The limits for going down are twice those for going up, so a step can be undone: 100
        // goes up to 200 and back to 100, and 1000 to 2000 and back. With equal limits 1000 would
        // come back from 2000, but 1500 would drop to 500 instead of 1400.
        if (up)
            target = v >= 1000 ? v + 1000 : v >= 100 ? v + 100 : v + 25;
        else
            target = v >= 2000 ? v - 1000 : v >= 200 ? v - 100 : v - 25;
    } else if (arrows == ARROWS_SEMITONE && (direction == DIRECTION_UP || direction == DIRECTION_DOWN)) {
        // Multiplying and dividing by the same factor makes up and down cancel out, apart from
        // rounding and clamping.
        target = up ? v * kSemitone : v / kSemitone;
    } else if (arrows == ARROWS_FINE && (direction == DIRECTION_UP || direction == DIRECTION_DOWN)) {
        target = up ? v * kFine : v / kFine;
    }
    SetValue(target);
    SendCommandEvent(this, EVT_SPINCTRLEX_CHANGED);
}

bool CSpinCtrlEx<double>::Enable(bool enable)
{
    if (!m_text)
        return false;
    wxWindow* children[] = {m_coarse, m_semitone, m_fine, m_text};
    for (wxWindow* child : children) {
        if (!child->Enable(enable))
            return false;
    }
    return true;
}

wxSpinButton* CSpinCtrlEx<double>::GetArrows(int arrows) const
{
    switch (arrows) {
    case ARROWS_COARSE:
        return m_coarse;
    case ARROWS_SEMITONE:
        return m_semitone;
    case ARROWS_FINE:
        return m_fine;
    default:
        return nullptr;
    }
}

void CSpinCtrlEx<double>::OnTextEnter(wxCommandEvent&)
{
    int32_t number = 0;
    // The current unit is passed along so that text written by FormatValue can be entered again as
    // it stands. If parsing fails, the value stays and no event is sent, but the interface update
    // below still runs.
    if (ParseWholeNumber(StripBlanksAndUnit(m_text->GetValue(), m_unit), number)) {
        SetValue(number);
        SendCommandEvent(this, EVT_SPINCTRLEX_CHANGED);
    }
    AppUpdateUI();
}

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlFreq, CSpinCtrlEx_);

CSpinCtrlFreq::CSpinCtrlFreq(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrlFreq::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    CSpinCtrlEx<double>::Create(parent, id, pos, size, style);
    // Replaces the base range of -100 to 100. The maximum comes before SetUnit, so the field is
    // fitted to "20000Hz".
    SetMin(20);
    SetMax(20000);
    SetUnit("Hz", false);
    // Zero lies below the minimum, so this clamps to 20 and the control starts out showing "20Hz".
    SetValue(0);
    return true;
}
