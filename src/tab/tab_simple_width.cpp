// The simple page's width classes: narrow, medium and wide windows give its
// controls other sizes and fonts, the logo shows only in wide ones, and the
// threshold check box's caption is shortened in narrow ones.
#include "tab_simple.h"

#include <algorithm>
#include <cmath>

#include <wx/sizer.h>
#include <wx/arrstr.h>
#include <wx/stattext.h>

#include "framework/progress.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/tooltip.h"

namespace {

// Unscaled (width, height) per width class.
using SizeRow = wxSize[3];
const SizeRow kPlayRecord = {{35, 23}, {40, 27}, {40, 27}};
const SizeRow kVolume = {{40, 21}, {120, 23}, {120, 23}};
const SizeRow kZoom = {{70, 23}, {90, 27}, {90, 27}};
const SizeRow kSpin = {{81, 23}, {105, 27}, {125, 27}};
const SizeRow kMonitor = {{75, 23}, {110, 27}, {110, 27}};
const SizeRow kDynamics = {{90, 23}, {110, 27}, {110, 27}};
const SizeRow kLoopChecks = {{115, 23}, {145, 27}, {145, 27}};
const SizeRow kPhase = {{25, 23}, {30, 27}, {30, 27}};
const SizeRow kFades = {{35, 23}, {50, 27}, {50, 27}};
const SizeRow kToggles = {{40, 23}, {45, 27}, {45, 27}};
const SizeRow kTransfer = {{210, 23}, {230, 27}, {230, 27}};
const SizeRow kSizeTexts = {{50, -1}, {90, -1}, {90, -1}};
const SizeRow kProgress = {{210, 6}, {230, 6}, {230, 6}};
const SizeRow kManage = {{160, 23}, {200, 27}, {200, 27}};
const SizeRow kName = {{150, 23}, {250, 27}, {250, 27}};
const SizeRow kCategory = {{120, 23}, {160, 27}, {160, 27}};
const SizeRow kAudioFile = {{150, 23}, {230, 27}, {290, 27}};
const SizeRow kFree = {{-1, -1}, {-1, -1}, {-1, -1}};

// Halves away from zero.
int Scaled(int value, double scale)
{
    if (value < 0)
        return value;
    return static_cast<int>(std::lround(value * scale));
}

const wxFont* WidthFont(int entry)
{
    const CGuiStyle* style = CGuiStyle::Get();
    return style ? &style->GetFont(entry) : nullptr;
}

void LayoutContaining(wxWindow* window)
{
    if (wxSizer* sizer = window ? window->GetContainingSizer() : nullptr)
        sizer->Layout();
}

// The room a caption's text takes in the caption's font, every line of it.
wxSize TextRoom(const wxStaticText& caption)
{
    wxSize room(0, 0);
    for (const wxString& line : wxSplit(caption.GetLabel(), '\n', '\0')) {
        int width = 0;
        int height = 0;
        caption.GetTextExtent(line.empty() ? wxString("W") : line, &width, &height);
        room.x = std::max(room.x, line.empty() ? 0 : width);
        room.y += height;
    }
    return room;
}

} // namespace

void CTabSimple::SetScaledSize(wxWindow* control, const wxSize* sizes, int index, bool keepFont)
{
    if (!control)
        return;
    const double scale = GetAppContentScaleFactor();
    const wxSize size(Scaled(sizes[index].x, scale), Scaled(sizes[index].y, scale));
    control->SetSize(size);
    control->SetMinSize(size);
    if (!keepFont)
        if (const wxFont* font = WidthFont(m_widthClass != 0 ? 2 : 0))
            control->SetFont(*font);
    // A caption of free size takes the room of its text in the new font. The
    // toolkit's own measure of a label lags behind its font while the desktop
    // resizes the window (it still measures the font drawn last), and would
    // keep a larger font in the room of the smaller one.
    if (auto* caption = dynamic_cast<wxStaticText*>(control); caption && size == wxDefaultSize) {
        const wxSize room = TextRoom(*caption);
        caption->SetMinSize(room);
        caption->SetSize(room);
    }
    LayoutContaining(control);
}

void CTabSimple::ShowCancelButton(bool show)
{
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->KeepFocusFrom(show ? static_cast<wxWindow*>(m_btnTransfer) : m_btnCancel);
    Freeze();
    m_btnCancel->Show(show);
    m_btnCancel->Enable(show);
    m_btnTransfer->Show(!show);
    LayoutContaining(m_btnTransfer);
    Thaw();
}

void CTabSimple::ShowLoopXFade(int value)
{
    Project::CProject* project = CurrentProject();
    if (project && project->HasMultipleSelected(0)) {
        m_spinLoopXFade->SetValue(GetLastXFade());
        return;
    }
    SetLastXFade(value);
    m_spinLoopXFade->SetValue(value);
}

void CTabSimple::OnPageSize(const wxSize& size)
{
    if (!m_lblFile) {
        m_widthClass = 3;
        return;
    }
    const double scale = GetAppContentScaleFactor();
    const int w = size.x;
    const int widthClass = w < static_cast<int>(1250 * scale) ? 0 : w < static_cast<int>(1350 * scale) ? 1 : 2;
    if (widthClass == m_widthClass)
        return;
    m_widthClass = widthClass;
    Freeze();
    m_bmpLogo->Show(widthClass == 2);
    if (const wxFont* font = WidthFont(widthClass == 0 ? 2 : 3))
        m_lblFile->SetFont(*font);

    const int c = widthClass;
    for (wxWindow* button : {static_cast<wxWindow*>(m_btnPlay), static_cast<wxWindow*>(m_btnRecord)})
        SetScaledSize(button, kPlayRecord, c, false);
    SetScaledSize(m_sliderVolume, kVolume, c, false);
    for (CButtonZoom* zoom : {m_btnZoomAll, m_btnZoomSample, m_btnZoomStart, m_btnZoomLoop})
        SetScaledSize(zoom, kZoom, c, false);
    for (CSpinCtrlCustom* spin : {m_spinFadeOut, m_spinGain, m_spinDetune, m_spinLoopXFade, m_spinRootKey}) {
        spin->SetControlSize(wxSize(Scaled(kSpin[c].x, scale), Scaled(kSpin[c].y, scale)));
        LayoutContaining(spin);
        if (const wxFont* font = WidthFont(c == 0 ? 1 : 2))
            spin->SetFont(*font);
    }
    // A check box whose caption needs more room in the class's font than
    // the table gives takes a smaller font of the style (the widths of the
    // table hold for narrower system fonts than some desktops have); only
    // when even the smallest is too wide does the box grow. A caption is
    // never cut off, and the row keeps the width the class plans for.
    auto fitCaption = [](CCheckBox* box) {
        // The width the table sets (a sizer may lend a box more for a while).
        const wxSize size = box->GetMinSize();
        for (int entry : {1, 0}) {
            if (box->WidthForLabel(size.y) <= size.x)
                return;
            if (const wxFont* font = WidthFont(entry))
                box->SetFont(*font);
        }
        const int needed = box->WidthForLabel(size.y);
        if (needed > size.x) {
            box->SetSize(needed, size.y);
            box->SetMinSize(wxSize(needed, size.y));
        }
        LayoutContaining(box);
    };
    m_chkMonitor->SetLabel(c == 0 ? "THRESH" : "THRESHOLD");
    SetScaledSize(m_chkMonitor, kMonitor, c, false);
    fitCaption(m_chkMonitor);
    SetScaledSize(m_chkDynamics, kDynamics, c, false);
    fitCaption(m_chkDynamics);
    for (CCheckBox* box : {m_chkLoopQuantize, m_chkLoopOutline}) {
        SetScaledSize(box, kLoopChecks, c, false);
        fitCaption(box);
    }
    for (CButtonSymbol* button : {m_btnLoopTunePlus, m_btnLoopTuneMinus})
        SetScaledSize(button, kPhase, c, false);
    SetScaledSize(m_btnFadeIn, kFades, c, false);
    SetScaledSize(m_btnFadeOut, kFades, c, false);
    for (wxWindow* toggle : std::initializer_list<wxWindow*>{m_btnUnpitched, m_btnLoopEnable, m_btnRemoveZone,
                                                             m_btnZoneSelect, m_btnZoneSelectAll})
        SetScaledSize(toggle, kToggles, c, false);
    SetScaledSize(m_btnTransfer, kTransfer, c, false);
    SetScaledSize(m_btnCancel, kTransfer, c, false);
    // Sized directly, their fonts kept.
    auto direct = [&](wxWindow* control, const SizeRow& row) {
        const wxSize target(Scaled(row[c].x, scale), row[c].y < 0 ? -1 : Scaled(row[c].y, scale));
        const wxSize current = control->GetSize();
        control->SetSize(target.x < 0 ? current.x : target.x, target.y < 0 ? current.y : target.y);
        control->SetMinSize(target);
        LayoutContaining(control);
    };
    // The size texts take the room planned here, or more where their text
    // needs it (the status line's update and the size text's, below).
    m_sizeTextsRoom = Scaled(kSizeTexts[c].x, scale);
    direct(m_lblInstrSize, kSizeTexts);
    direct(m_lblAvailableSpace, kSizeTexts);
    direct(m_progress, kProgress);
    SetScaledSize(m_btnManage, kManage, c, false);
    if (const wxFont* font = WidthFont(c == 0 ? 2 : 3))
        m_txtName->SetFont(*font);
    direct(m_txtName, kName);
    SetScaledSize(m_comboCategory, kCategory, c, false);
    SetScaledSize(m_comboAudioFile, kAudioFile, c, false);
    for (wxStaticText* caption : {m_lblFade, m_lblFadeOut, m_lblUnpitched, m_lblRootKey, m_lblLoopEnable,
                                  m_lblLoopAdjust, m_lblLoopXFade, m_lblLevel, m_lblTune, m_lblSelectZone,
                                  m_lblSelectZoneAll, m_lblRemoveZone, m_lblInstrName, m_lblDynamics,
                                  m_lblInstrCategory})
        SetScaledSize(caption, kFree, c, false);

    UpdateStatusLine(true);
    UpdateSizeText();
    if (m_hover && m_pnlToolbar)
        m_hover->SetThresholdY(m_pnlToolbar->GetSize().y);
    Layout();
    Thaw();
}
