#include "gallery_panel.h"

#include "widgets/button.h"
#include "widgets/gui_style.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"
#include "widgets/spin_ctrl_note.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

SGalleryPage BuildGalleryPage(wxWindow* parent)
{
    SGalleryPage result;
    auto* page = new wxPanel(parent, wxID_ANY);
    page->SetBackgroundColour(CGuiStyle::GetColour(4));
    result.page = page;
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    auto row = [&](const wxString& caption, wxWindow* control) {
        auto* label = new wxStaticText(page, wxID_ANY, caption);
        label->SetForegroundColour(CGuiStyle::GetColour(53));
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    };

    auto* button = new CButton(page, wxID_ANY, wxDefaultPosition, wxSize(100, 26));
    button->SetLabel("Button");
    row("CButton", button);
    result.drawn.push_back({"button", button});
    auto* disabled = new CButton(page, wxID_ANY, wxDefaultPosition, wxSize(100, 26));
    disabled->SetLabel("Disabled");
    disabled->Disable();
    row("CButton disabled", disabled);
    result.drawn.push_back({"button_disabled", disabled});
    auto* pressed = new CButton(page, wxID_ANY, wxDefaultPosition, wxSize(100, 26));
    pressed->SetLabel("Pressed");
    pressed->Flash(); // lasts 250 ms
    row("CButton pressed", pressed);
    result.drawn.push_back({"button_pressed", pressed});

    auto* text = new CText(page, wxID_ANY);
    text->Setup("Drawn caption", CGuiStyle::GetColour(10), CGuiStyle::Get()->GetFont(3));
    text->SetBackgroundColour(CGuiStyle::GetColour(4));
    row("CText", text);
    result.drawn.push_back({"text", text});

    auto* plain = new CSpinCtrl(page, wxID_ANY);
    row("CSpinCtrl", plain);
    auto* withButtons = new CSpinCtrlPercent(page, wxID_ANY);
    withButtons->SetValue(25);
    withButtons->SetButtonStyle(2);
    row("CSpinCtrlPercent, buttons", withButtons);
    result.drawn.push_back({"button_minus", withButtons->GetMinusButton()});
    result.drawn.push_back({"button_plus", withButtons->GetPlusButton()});
    row("CSpinCtrlCent", new CSpinCtrlCent(page, wxID_ANY));
    row("CSpinCtrlTimeMs", new CSpinCtrlTimeMs(page, wxID_ANY));
    row("CSpinCtrlDouble", new CSpinCtrlDouble(page, wxID_ANY));
    row("CSpinCtrldB2", new CSpinCtrldB2(page, wxID_ANY));
    row("CSpinCtrldB", new CSpinCtrldB(page, wxID_ANY));
    row("CSpinCtrlFreq", new CSpinCtrlFreq(page, wxID_ANY));
    row("CSpinCtrlNote", new CSpinCtrlNote(page, wxID_ANY));

    auto* custom = new CSpinCtrlCustom(page, wxID_ANY, wxDefaultPosition, wxSize(120, 30));
    custom->SetBackgroundColour(CGuiStyle::GetColour(4));
    custom->Configure(CSpinCtrlCustom::KIND_MS, 0, 40000, 5, false, 0);
    custom->SetValue(1250);
    row("CSpinCtrlCustom", custom);
    result.drawn.push_back({"segment_minus", custom->GetMinusSegment()});
    result.drawn.push_back({"segment_value", custom->GetValueSegment()});
    result.drawn.push_back({"segment_plus", custom->GetPlusSegment()});
    auto* mixed = new CSpinCtrlCustom(page, wxID_ANY, wxDefaultPosition, wxSize(120, 30));
    mixed->SetBackgroundColour(CGuiStyle::GetColour(4));
    mixed->Configure(CSpinCtrlCustom::KIND_DB, -9, 9, 0.5, false, 1);
    mixed->SetValue(-3);
    mixed->SetUndefined();
    row("CSpinCtrlCustom mixed", mixed);

    auto* progress = new Widget::CProgress;
    progress->Create(page, wxID_ANY, wxDefaultPosition, wxSize(230, 6));
    progress->SetBackgroundColour(CGuiStyle::GetColour(4));
    progress->SetPercent(40);
    row("CProgress", progress);

    // Drawn widgets show their own background outside their faces.
    for (const auto& [name, widget] : result.drawn)
        widget->SetBackgroundColour(CGuiStyle::GetColour(4));

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxALL | wxEXPAND, 12);
    page->SetSizerAndFit(outer);
    return result;
}
