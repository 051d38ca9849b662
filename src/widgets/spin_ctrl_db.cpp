/*
 * Keeps a gain in decibels and shows it in a text field with arrows beside it. Typed text, arrow
 * clicks and linear factors all end in SetValue, which clamps, stores and rewrites the field.
 * SetValue itself sends no change event; the step methods and OnTextEnter send it afterwards, so
 * an owner can set the value without hearing back.
 */
#include "widgets/spin_ctrl_db.h"

#include "widgets/gui_style.h"
#include "widgets/number_text.h"

#include "kestor/product/limits.h"
#include "project/model_limits.h"

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

wxDEFINE_EVENT(EVT_SPINCTRLDB_CHANGED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrldB, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CSpinCtrldB, CPnlCustomBase)
    EVT_TEXT_ENTER(CSpinCtrldB::ID_TEXT, CSpinCtrldB::OnTextEnter)
    EVT_SPIN_UP(CSpinCtrldB::ID_ARROWS, CSpinCtrldB::OnSpinUp)
    EVT_SPIN_DOWN(CSpinCtrldB::ID_ARROWS, CSpinCtrldB::OnSpinDown)
wxEND_EVENT_TABLE()
    // clang-format on

    CSpinCtrldB::CSpinCtrldB(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrldB::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    m_step = kStep;
    m_value = 0;
    const auto& limits = Project::ModelLimits();
    m_min = limits.GetMinGainDb();
    m_max = limits.GetMaxGainDb();
    m_text = CreateFieldText(this, ID_TEXT, "-12.0 dB", wxDefaultSize, wxTE_PROCESS_ENTER);
    FitFieldToSample(m_text, "-12.0 dB", static_cast<int>(8 * GetAppContentScaleFactor()));
    m_arrows = CreateArrows(this, ID_ARROWS, wxSize(16, m_text->GetSize().y), wxSP_VERTICAL | wxSP_WRAP);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 0);
    sizer->Add(m_arrows, 0);
    InstallSizer(sizer, size);
    SetValue(20 * std::log10(1.0));
    return true;
}

bool CSpinCtrldB::SetValue(double dB)
{
    // Clamping would turn a value that is not a number into a limit.
    if (std::isnan(dB))
        return true;
    const double x = std::max(m_min, std::min(m_max, dB));
    // Fails only when m_min lies above m_max; the old value and text then stay.
    if (m_min <= x && x <= m_max) {
        // Turns rounding leftovers near zero into a plain 0: -0.02 would otherwise show as "-0.0
        // dB".
        m_value = m_step > std::abs(x) ? 0.0 : x;
        if (m_text)
            m_text->SetValue(wxString::FromCDouble(m_value, 1) + " dB");
    }
    return true;
}

double CSpinCtrldB::GetLinearValue() const
{
    return std::pow(10.0, m_value / 20.0);
}

bool CSpinCtrldB::SetLinearValue(double factor)
{
    // A factor of 10 gives 20 dB. Zero gives minus infinity, which is clamped to m_min, and a
    // negative factor gives a NaN, which SetValue ignores.
    return SetValue(20 * std::log10(factor));
}

void CSpinCtrldB::StepUp()
{
    // At a limit the value stays put, yet the event is still sent.
    SetValue(m_value + m_step);
    SendCommandEvent(this, EVT_SPINCTRLDB_CHANGED);
}

void CSpinCtrldB::StepDown()
{
    SetValue(m_value - m_step);
    SendCommandEvent(this, EVT_SPINCTRLDB_CHANGED);
}

void CSpinCtrldB::ShowArrows(bool show)
{
    m_arrows->Show(show);
    Layout();
}

bool CSpinCtrldB::Enable(bool enable)
{
    if (!m_arrows)
        return false;
    return m_arrows->Enable(enable) && m_text->Enable(enable);
}

void CSpinCtrldB::OnTextEnter(wxCommandEvent&)
{
    double value = 0;
    // Text that is no number changes nothing: it stays in the field as typed, and no event goes
    // out.
    if (!ParseDecimalNumber(StripBlanksAndUnit(m_text->GetValue(), "dB"), value))
        return;
    SetValue(value);
    SendCommandEvent(this, EVT_SPINCTRLDB_CHANGED);
}

void CSpinCtrldB::OnSpinUp(wxSpinEvent&)
{
    StepUp();
}

void CSpinCtrldB::OnSpinDown(wxSpinEvent&)
{
    StepDown();
}
