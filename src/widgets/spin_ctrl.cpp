/*
 * Builds a number field with arrows and drawn buttons, and keeps its value within a range. Arrows
 * and buttons go through Step and typed text through OnTextEnter; both hand the number to
 * SetValue, which checks it, stores it and rewrites the field, and only an accepted one is
 * announced by Notify. The event table sits in the plain class CSpinCtrl_ and reaches the
 * template's handlers through virtual calls. Create must run before the methods that touch the
 * child windows, and the subclasses with a range of their own call Configure right after it.
 */
#include "widgets/spin_ctrl.h"

#include "widgets/gui_style.h"
#include "widgets/number_text.h"

#include "kestor/product/limits.h"
#include "project/model_limits.h"

#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

wxDEFINE_EVENT(EVT_SPINCTRL_CHANGED, wxCommandEvent);

// Minus and plus buttons.

wxIMPLEMENT_DYNAMIC_CLASS(CButtonMinus, CWidgetBase);
wxIMPLEMENT_DYNAMIC_CLASS(CButtonPlus, CWidgetBase);

// Repeat is switched on in both constructors of each button, so a button made empty and created
// later, as TSpinCtrl does, also repeats.
CButtonMinus::CButtonMinus()
{
    SetAutoRepeat(true);
}

CButtonMinus::CButtonMinus(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : CWidgetBase(parent, id, pos, size, style)
{
    SetAutoRepeat(true);
}

CButtonPlus::CButtonPlus()
{
    SetAutoRepeat(true);
}

CButtonPlus::CButtonPlus(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CWidgetBase(parent, id, pos, size, style)
{
    SetAutoRepeat(true);
}

namespace {

// The sign is laid out inside the face, which is inset by one pixel. For 25 x 25 the horizontal
// stroke runs from x 6 to 18 at y 12, and the plus adds a vertical one from y 6 to 18 at x 12.
void DrawSignFace(wxDC& dc, int w, int h, const CWidgetBase::ColourSet& colours, bool plus)
{
    dc.SetBrush(wxBrush(colours[2], wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colours[1], 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(1, 1, w - 2, h - 2, 5);
    dc.SetPen(wxPen(colours[4], 2, wxPENSTYLE_SOLID));
    if (plus)
        dc.DrawLine((w - 2) / 2 + 1, (h - 2) / 4 + 1, (w - 2) / 2 + 1, 3 * (h - 2) / 4 + 1);
    dc.DrawLine((w - 2) / 4 + 1, (h - 2) / 2 + 1, 3 * (w - 2) / 4 + 1, (h - 2) / 2 + 1);
}

} // namespace

void CButtonMinus::Draw(wxDC& dc, int width, int height, const ColourSet& colours)
{
    DrawSignFace(dc, width, height, colours, false);
}

void CButtonPlus::Draw(wxDC& dc, int width, int height, const ColourSet& colours)
{
    DrawSignFace(dc, width, height, colours, true);
}

// The family's event table.

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrl_, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CSpinCtrl_, CPnlCustomBase)
    EVT_TEXT_ENTER(CSpinCtrl_::ID_TEXT, CSpinCtrl_::OnTextEnter)
    EVT_SPIN_UP(CSpinCtrl_::ID_ARROWS, CSpinCtrl_::OnSpinUp)
    EVT_SPIN_DOWN(CSpinCtrl_::ID_ARROWS, CSpinCtrl_::OnSpinDown)
    EVT_BUTTON(CSpinCtrl_::ID_MINUS, CSpinCtrl_::OnMinus)
    EVT_BUTTON(CSpinCtrl_::ID_PLUS, CSpinCtrl_::OnPlus)
wxEND_EVENT_TABLE()
    // clang-format on

    // TSpinCtrl<T>.

    template <class T>
    bool TSpinCtrl<T>::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                              long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    m_value = 0;
    m_step = 1;
    const int arrowWidth = static_cast<int>(16 * GetContentScaleFactor());
    m_text = CreateFieldText(this, ID_TEXT, "50 cents", wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT);
    const int textHeight = m_text->GetSize().y;
    // Vertical arrows; wrapping keeps them sending at the ends of their own range.
    m_arrows = CreateArrows(this, ID_ARROWS, wxSize(arrowWidth, textHeight), wxSP_VERTICAL | wxSP_WRAP);
    const int side = static_cast<int>(std::lround(25 * GetAppContentScaleFactor()));
    m_plus = new CButtonPlus;
    // Hidden before creation, so the drawn buttons do not show until SetButtonStyle(2).
    m_plus->Hide();
    m_plus->Create(this, ID_PLUS, wxDefaultPosition, wxSize(side, side), wxBORDER_NONE);
    m_minus = new CButtonMinus;
    m_minus->Hide();
    m_minus->Create(this, ID_MINUS, wxDefaultPosition, wxSize(side, side), wxBORDER_NONE);

    // All four children share one row. A sizer gives hidden windows no room, so the drawn buttons
    // take no space while the arrows are in use.
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 0, wxALIGN_CENTER_VERTICAL);
    sizer->AddSpacer(2);
    sizer->Add(m_arrows, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_minus, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_plus, 0, wxALIGN_CENTER_VERTICAL);
    InstallSizer(sizer, size);

    // The limits come before SetUnit, which checks the value against them and measures the field
    // by them.
    m_max = 100;
    m_min = -100;
    SetUnit(wxString(), false);
    SetValue(1);
    return true;
}

// Step and limits are stored first because SetUnit and SetValue work with them. The range has to
// contain 0 for the control to start there: otherwise SetValue(0) is refused and the earlier value
// stays.
template <class T> void TSpinCtrl<T>::Configure(T min, T max, T step, const wxString& unit)
{
    m_step = step;
    m_max = max;
    m_min = min;
    SetUnit(unit, true);
    SetValue(0);
}

template <class T> bool TSpinCtrl<T>::SetValue(T value)
{
    // Written so that a double that is not a number is refused too.
    if (!(m_min <= value && value <= m_max))
        return false;
    m_value = value;
    // With a step of 5 a value of 3 becomes 0, while 7 is kept as it is; only Step brings values
    // onto multiples.
    if (std::abs(value) < m_step) {
        m_value = 0;
        value = 0;
    }
    // Before Create there is no field, and the value is only stored. Rewriting the text does not
    // come back as input, since the event table listens for Enter and not for text changes.
    if (m_text)
        m_text->SetValue(FormatValue(value));
    return true;
}

// Gives "50 cent" for whole numbers and "0.5 dB" for doubles, with one decimal and a point in
// every locale. The rounding is for display only: 6.0206 shows as 6.0 but stays 6.0206 in m_value.
template <class T> wxString TSpinCtrl<T>::FormatValue(T value) const
{
    if constexpr (std::is_same_v<T, int>)
        return wxString::Format(m_unitSpaced ? "%d %s" : "%d%s", value, m_unit);
    else
        return wxString::FromCDouble(value, 1) + (m_unitSpaced ? " " : "") + m_unit;
}

// SetMin and SetMax do not measure the field again, so call this after them when the new limits
// need more room.
template <class T> void TSpinCtrl<T>::SetUnit(const wxString& unit, bool spaced)
{
    m_unit = unit;
    m_unitSpaced = spaced;
    SetValue(m_value);
    // Sized for the wider of the two limits: "-50 cent" is wider than "50 cent".
    if (m_text) {
        const wxString max = FormatValue(m_max);
        const wxString min = FormatValue(m_min);
        FitTextToSample(m_text, m_text->GetTextExtent(min).x > m_text->GetTextExtent(max).x ? min : max);
    }
}

template <class T> void TSpinCtrl<T>::FitTextToSample(wxTextCtrl* text, const wxString& sample)
{
    FitFieldToSample(text, sample, static_cast<int>(12 * text->GetContentScaleFactor()));
}

template <class T> void TSpinCtrl<T>::SetButtonStyle(int style)
{
    const wxSize size = m_arrows->GetSize();
    if (style == 0 || style == 1) {
        const int delta = style == 0 ? -5 : 5;
        m_arrows->SetSize(wxSize(size.x + delta, size.y + delta));
        m_arrows->SetMinSize(wxSize(size.x + 5, size.y + 5));
        m_arrows->Show();
    } else if (style == 2) {
        m_arrows->Hide();
        m_minus->Show();
        m_plus->Show();
    }
    // Needed after the swap, as the sizer gives the newly shown buttons their place only when it
    // lays the row out again.
    Layout();
}

// A negative height keeps the present one. The minimum size is set too, so that the sizer does not
// undo the change at the next layout; a later SetUnit sizes the field anew.
template <class T> void TSpinCtrl<T>::SetTextSize(const wxSize& size)
{
    wxSize result = size;
    if (result.y < 0)
        result.y = m_text->GetSize().y;
    m_text->SetMinSize(result);
    m_text->SetSize(result);
}

template <class T> bool TSpinCtrl<T>::Enable(bool enable)
{
    if (!m_arrows)
        return false;
    wxWindow* children[] = {m_arrows, m_text, m_plus, m_minus};
    for (wxWindow* child : children) {
        // A toolkit window answers false when it already is in the wanted state, so a second
        // Enable(true) in a row ends at the arrows and returns false.
        if (!child->Enable(enable))
            return false;
    }
    return true;
}

// Called only from Step and OnTextEnter. The setters stay silent, so a handler may set the value
// without setting off another event.
template <class T> void TSpinCtrl<T>::Notify()
{
    SendCommandEvent(this, EVT_SPINCTRL_CHANGED);
}

// Direction is +1 or -1. With a step of 5, a whole value of 7 is first aligned to 5 and then goes
// to 10 or 0; -7 is aligned to -5 and goes to 0 or -10.
template <class T> void TSpinCtrl<T>::Step(int direction)
{
    if constexpr (std::is_same_v<T, int>) {
        // Align to a whole multiple of the step first (toward zero); a zero
        // step has no multiples and leaves the value as it is. The sum is
        // formed wide so that it cannot overflow before the range check.
        if (m_step != 0)
            m_value = m_step * static_cast<int>(std::trunc(static_cast<double>(m_value) / m_step));
        const int64_t target = static_cast<int64_t>(m_value) + static_cast<int64_t>(direction) * m_step;
        if (target < m_min || target > m_max)
            return;
        if (SetValue(static_cast<int>(target)))
            Notify();
    } else {
        // Doubles are not aligned: 6.02 dB goes up to 6.52. At 9.0 the next value, 9.5, is refused
        // by SetValue, so no event is sent.
        if (SetValue(m_value + direction * m_step))
            Notify();
    }
}

template <class T> void TSpinCtrl<T>::OnSpinUp(wxSpinEvent&)
{
    Step(+1);
}

template <class T> void TSpinCtrl<T>::OnSpinDown(wxSpinEvent&)
{
    Step(-1);
}

template <class T> void TSpinCtrl<T>::OnPlus(wxCommandEvent&)
{
    Step(+1);
}

template <class T> void TSpinCtrl<T>::OnMinus(wxCommandEvent&)
{
    Step(-1);
}

template <class T> void TSpinCtrl<T>::OnTextEnter(wxCommandEvent&)
{
    // Whole numbers only, also for the double controls.
    int32_t number = 0;
    // The number is used only if the parse succeeds. Typed values need not be multiples of the
    // step: with 5, "7 ms" is kept as 7 and "3 ms" becomes 0. A refused entry sends no event, and
    // the field is not rewritten here.
    if (ParseWholeNumber(StripBlanksAndUnit(m_text->GetValue(), m_unit), number) &&
        SetValue(static_cast<T>(number)))
        Notify();
    AppUpdateUI();
}

// The member bodies are visible only in this source, so these lines make the code that the
// header's extern declarations promise. Another value type needs a line in both places, and these
// must follow the definitions.
template class TSpinCtrl<int>;
template class TSpinCtrl<double>;

// The named controls.

wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrl, CSpinCtrl_);
// The macros name CSpinCtrl_ as the base because TSpinCtrl declares no class information of its
// own. The registered names let CreateChildByClassName make these controls.
wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlCent, CSpinCtrl_);
wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlPercent, CSpinCtrl_);
wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlTimeMs, CSpinCtrl_);
wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrlDouble, CSpinCtrl_);
wxIMPLEMENT_DYNAMIC_CLASS(CSpinCtrldB2, CSpinCtrl_);

CSpinCtrl::CSpinCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

CSpinCtrlCent::CSpinCtrlCent(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrlCent::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    // The base creation comes first: it makes the children and sets a default range and step,
    // which Configure then replaces. GetStep therefore returns 1 here.
    TSpinCtrl<int>::Create(parent, id, pos, size, style);
    const auto& limits = Project::ModelLimits();
    Configure(limits.GetMinDetuneCents(), limits.GetMaxDetuneCents(), GetStep(), "cent");
    return true;
}

CSpinCtrlPercent::CSpinCtrlPercent(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrlPercent::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                              long style)
{
    TSpinCtrl<int>::Create(parent, id, pos, size, style);
    Configure(0, 100, GetStep(), "%");
    return true;
}

CSpinCtrlTimeMs::CSpinCtrlTimeMs(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrlTimeMs::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style)
{
    TSpinCtrl<int>::Create(parent, id, pos, size, style);
    // The step of 5 also means that 1 to 4 ms cannot be set: SetValue turns them into 0.
    Configure(0, 1000, 5, "ms");
    return true;
}

CSpinCtrlDouble::CSpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
{
    Create(parent, id, pos, size, style);
}

CSpinCtrldB2::CSpinCtrldB2(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    Create(parent, id, pos, size, style);
}

bool CSpinCtrldB2::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    TSpinCtrl<double>::Create(parent, id, pos, size, style);
    Configure(-9.0, 9.0, 0.5, "dB");
    return true;
}

double CSpinCtrldB2::GetLinearValue() const
{
    // 0 dB gives 1, 6 dB about 1.995, and the limits of -9 and 9 dB about 0.355 and 2.818.
    return std::pow(10.0, GetValue() / 20.0);
}

bool CSpinCtrldB2::SetLinearValue(double factor)
{
    // Written so that a factor that is not a number is refused too; the logarithm needs one above
    // zero.
    if (!(factor > 0))
        return false;
    // Factors beyond the dB limits are refused by SetValue. One close to 1 is lost to the step:
    // 1.02 is about 0.17 dB, which becomes 0, and GetLinearValue then returns 1.
    return SetValue(20.0 * std::log10(factor));
}
