/*
 * Fills one page with the drawn controls, many of them put into states that otherwise need a user:
 * disabled, pressed, mixed, playing, muted. BuildGalleryPage makes the page and the first column,
 * then passes the page, the result and a second grid to AddSecondColumn, so both append to the
 * same result.drawn. That list pairs a name with a widget for the caller; the windows themselves
 * belong to their wxWidgets parents. Once both columns are filled, the listed widgets are given
 * the page's background colour and the page is fitted to its sizers. CGuiStyle must exist before,
 * as it supplies the colours and fonts.
 */
#include "gallery_panel.h"

#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"
#include "widgets/spin_ctrl_note.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/vu_meter.h"

#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// A stand-alone sample picture: a rounded square of 20 pixels with a margin of 2 on each side, on
// the same colour 4 as the page so that the margin does not show.
wxBitmap Picture(const wxColour& colour)
{
    wxBitmap bitmap(24, 24, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(CGuiStyle::GetColour(4)));
    dc.Clear();
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRoundedRectangle(2, 2, 20, 20, 4);
    return bitmap;
}

// The controls of the simple page and the dialogs.
void AddSecondColumn(wxWindow* page, SGalleryPage& result, wxFlexGridSizer* grid)
{
    // Adds exactly two cells, caption and control. The grid has two columns, so adding a single
    // cell would shift the rows after it.
    auto row = [&](const wxString& caption, wxWindow* control) {
        auto* label = new wxStaticText(page, wxID_ANY, caption);
        label->SetForegroundColour(CGuiStyle::GetColour(53));
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    };
    auto* strip = new wxBoxSizer(wxHORIZONTAL);
    // Several buttons share one grid cell through a panel of their own. They are children of that
    // panel, not of the page, because its sizer lays them out.
    auto* symbols = new wxPanel(page);
    symbols->SetBackgroundColour(CGuiStyle::GetColour(4));
    for (int kind = 1; kind <= 4; ++kind) {
        auto* button = new CButtonSymbol(symbols, wxID_ANY, wxDefaultPosition, wxSize(26, 26));
        // The kind number selects the symbol, and the name given to the list below follows the
        // same numbering, 1 for minus up to 4 for right.
        button->SetSymbol(kind);
        strip->Add(button, 0, wxRIGHT, 4);
        result.drawn.push_back({kind == 1   ? "symbol_minus"
                                : kind == 2 ? "symbol_plus"
                                : kind == 3 ? "symbol_left"
                                            : "symbol_right",
                                button});
    }
    symbols->SetSizerAndFit(strip);
    row("CButtonSymbol", symbols);

    auto toggles = new wxPanel(page);
    toggles->SetBackgroundColour(CGuiStyle::GetColour(4));
    auto* toggleStrip = new wxBoxSizer(wxHORIZONTAL);
    struct SToggle {
        const char* name;
        CButtonToggle* toggle;
    };
    // The order matters: entries 1 and 2 are addressed by index below to match their names,
    // fade-out switched on and loop mixed. A new entry belongs at the end.
    const SToggle kinds[] = {
        {"toggle_fade_in", new CButtonFadeIn(toggles, wxID_ANY, wxDefaultPosition, wxSize(40, 30))},
        {"toggle_fade_out_on", new CButtonFadeOut(toggles, wxID_ANY, wxDefaultPosition, wxSize(40, 30))},
        {"toggle_loop_mixed", new CButtonLoop(toggles, wxID_ANY, wxDefaultPosition, wxSize(40, 30))},
        {"toggle_remove_zone", new CButtonRemoveZone(toggles, wxID_ANY, wxDefaultPosition, wxSize(30, 30))},
        {"toggle_select_zone", new CButtonSelectZone(toggles, wxID_ANY, wxDefaultPosition, wxSize(50, 30))},
        {"toggle_select_all", new CButtonSelectZoneAll(toggles, wxID_ANY, wxDefaultPosition, wxSize(50, 30))},
        {"toggle_unpitched", new CButtonUnpitched(toggles, wxID_ANY, wxDefaultPosition, wxSize(40, 30))},
    };
    for (const SToggle& t : kinds) {
        toggleStrip->Add(t.toggle, 0, wxRIGHT, 4);
        result.drawn.push_back({t.name, t.toggle});
    }
    kinds[1].toggle->SetValue(true);
    kinds[2].toggle->SetMixed();
    // Called after the last button is in the strip, since the panel takes its size from the
    // sizer's contents.
    toggles->SetSizerAndFit(toggleStrip);
    row("Toggles", toggles);
    auto* showFile = new CButtonShowFile(page, wxID_ANY, wxDefaultPosition, wxSize(110, 20));
    row("CButtonShowFile", showFile);
    result.drawn.push_back({"toggle_show_file", showFile});

    auto* boxes = new wxPanel(page);
    boxes->SetBackgroundColour(CGuiStyle::GetColour(4));
    auto* boxStrip = new wxBoxSizer(wxHORIZONTAL);
    auto* symbolBox = new CCheckBoxSymbol(boxes, wxID_ANY, wxDefaultPosition, wxSize(22, 22));
    symbolBox->SetSymbol(CCheckBoxSymbol::SYMBOL_BAR);
    symbolBox->SetValue(true);
    boxStrip->Add(symbolBox, 0, wxRIGHT, 8);
    result.drawn.push_back({"check_box_symbol", symbolBox});
    auto* check = new CCheckBox(boxes, wxID_ANY, wxDefaultPosition, wxSize(110, 22));
    check->SetLabel("Checked");
    check->SetValue(true);
    boxStrip->Add(check, 0, wxRIGHT, 8);
    result.drawn.push_back({"check_box", check});
    auto* mixed = new CCheckBox(boxes, wxID_ANY, wxDefaultPosition, wxSize(110, 22));
    mixed->SetLabel("Undetermined");
    // No SetValue follows on this box, so the undetermined mark is what gets drawn.
    mixed->SetUndetermined();
    boxStrip->Add(mixed, 0);
    result.drawn.push_back({"check_box_undetermined", mixed});
    boxes->SetSizerAndFit(boxStrip);
    row("Check boxes", boxes);

    auto* media = new wxPanel(page);
    media->SetBackgroundColour(CGuiStyle::GetColour(4));
    auto* mediaStrip = new wxBoxSizer(wxHORIZONTAL);
    auto* record = new CButtonRecord(media, wxID_ANY, wxDefaultPosition, wxSize(36, 30));
    record->SetLit();
    auto* play = new CButtonPlay(media, wxID_ANY, wxDefaultPosition, wxSize(36, 30));
    auto* stop = new CButtonPlay(media, wxID_ANY, wxDefaultPosition, wxSize(36, 30));
    // Play and stop are the same class; the playing state turns the button into its stop form, so
    // the page needs two instances to show both.
    stop->SetPlaying(true);
    auto* volume = new CButtonVolume(media, wxID_ANY, wxDefaultPosition, wxSize(30, 30));
    auto* muted = new CButtonVolume(media, wxID_ANY, wxDefaultPosition, wxSize(30, 30));
    // The muted look comes from the value 0; the button before it keeps its initial value.
    muted->SetValue(0);
    // The type of the list is spelled out because the pointers are of different classes, from
    // which no common type could be deduced; here they convert to CWidgetBase*. The loop copies
    // only the name and pointer.
    for (auto [name, widget] :
         std::initializer_list<std::pair<const char*, CWidgetBase*>>{{"record_lit", record},
                                                                     {"play", play},
                                                                     {"stop", stop},
                                                                     {"volume", volume},
                                                                     {"volume_muted", muted}}) {
        mediaStrip->Add(widget, 0, wxRIGHT, 4);
        result.drawn.push_back({name, widget});
    }
    media->SetSizerAndFit(mediaStrip);
    row("Record, play, volume", media);

    auto* zooms = new wxPanel(page);
    zooms->SetBackgroundColour(CGuiStyle::GetColour(4));
    auto* zoomStrip = new wxBoxSizer(wxHORIZONTAL);
    // Both arrays are read with the index that is also passed to SetState, so their order must
    // follow the states 0 to 3.
    const char* zoomNames[] = {"zoom_label", "zoom_fit", "zoom_in", "zoom_out"};
    const char* zoomLabels[] = {"View", "Fit", "In", "Out"};
    for (int kind = 0; kind < 4; ++kind) {
        auto* zoom = new CButtonZoom(zooms, wxID_ANY, wxDefaultPosition, wxSize(70, 26));
        zoom->SetLabel(zoomLabels[kind]);
        zoom->SetState(kind);
        zoomStrip->Add(zoom, 0, wxRIGHT, 4);
        result.drawn.push_back({zoomNames[kind], zoom});
    }
    zooms->SetSizerAndFit(zoomStrip);
    row("CButtonZoom", zooms);

    auto* segments = new CButtonSegment3(page, wxID_ANY, wxDefaultPosition, wxSize(180, 26));
    for (int i = 0; i < 3; ++i) {
        segments->SetSegmentLabel(i, i == 0 ? "Short" : i == 1 ? "Medium" : "Long");
        // Set for the three segments here, because only the left and middle ones are put into
        // result.drawn. The right one would miss the colouring at the end of BuildGalleryPage.
        segments->GetSegment(i)->SetBackgroundColour(CGuiStyle::GetColour(4));
    }
    segments->SetSelection(1);
    row("CButtonSegment3", segments);
    result.drawn.push_back({"segment_left", segments->GetSegment(0)});
    result.drawn.push_back({"segment_middle", segments->GetSegment(1)});

    auto* pictures = new wxPanel(page);
    pictures->SetBackgroundColour(CGuiStyle::GetColour(4));
    auto* pictureStrip = new wxBoxSizer(wxHORIZONTAL);
    auto* bitmap = new CBitmap(pictures, wxID_ANY);
    bitmap->SetBitmap(Picture(wxColour(224, 136, 54)), *wxWHITE);
    pictureStrip->Add(bitmap, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
    result.drawn.push_back({"bitmap", bitmap});
    auto* bitmapButton = new CButtonBitmap(pictures, wxID_ANY);
    bitmapButton->SetBitmaps(Picture(CGuiStyle::GetColour(51)), Picture(CGuiStyle::GetColour(52)), *wxWHITE);
    pictureStrip->Add(bitmapButton, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
    result.drawn.push_back({"bitmap_button", bitmapButton});
    // The toolbar button is created in two steps and is not listed in result.drawn, so it sets its
    // own background. Fit comes after Setup, once picture, label and font are known.
    auto* toolbar = new CButtonToolbar;
    toolbar->Create(pictures, wxID_ANY);
    toolbar->SetBackgroundColour(CGuiStyle::GetColour(4));
    toolbar->Setup(Picture(CGuiStyle::GetColour(51)), Picture(CGuiStyle::GetColour(52)), "Open",
                   CGuiStyle::GetColour(53), CGuiStyle::Get()->GetFont(1));
    toolbar->Enable(true);
    toolbar->Fit();
    pictureStrip->Add(toolbar, 0);
    pictures->SetSizerAndFit(pictureStrip);
    row("Bitmaps, toolbar", pictures);

    auto* combo = new CCombo(page, wxID_ANY, wxDefaultPosition, wxSize(160, 26));
    combo->Append("First item");
    combo->Append("Second item");
    // Index 1 is the second item, so the closed combo shows \"Second item\" and not the first
    // entry.
    combo->SetSelection(1);
    row("CCombo", combo);
    result.drawn.push_back({"combo", combo});
    auto* line = new CLine(page, wxID_ANY, wxDefaultPosition, wxSize(160, 8));
    row("CLine", line);
    result.drawn.push_back({"line", line});
    auto* slider = new CSlider(page, wxID_ANY, wxDefaultPosition, wxSize(150, 25));
    slider->SetValue(60);
    row("CSlider", slider);
    result.drawn.push_back({"slider", slider});
    auto* text = new CTextCtrl(page, wxID_ANY, wxDefaultPosition, wxSize(160, 26));
    text->SetText("Grand Piano 1");
    text->MoveCaretToEnd();
    row("CTextCtrl", text);
    result.drawn.push_back({"text_ctrl", text});

    auto* meter = new CVUMeter(page, wxID_ANY, wxDefaultPosition, wxSize(90, 300));
    // A meter shows nothing of interest at rest, so threshold, running state and levels are set
    // first and Tick is then called once by hand to take them in.
    meter->SetThreshold(-24, true);
    meter->SetRunning(true);
    meter->PushLevels(-120, -120, -0.5f, -14);
    meter->Tick();
    row("CVUMeter", meter);
    result.drawn.push_back({"vu_meter", meter});
}
} // namespace

SGalleryPage BuildGalleryPage(wxWindow* parent)
{
    SGalleryPage result;
    auto* page = new wxPanel(parent, wxID_ANY);
    page->SetBackgroundColour(CGuiStyle::GetColour(4));
    result.page = page;
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    auto* grid2 = new wxFlexGridSizer(2, wxSize(12, 8));
    // The same helper as in AddSecondColumn, but it captures the first grid; both add two cells a
    // row.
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
    // The pressed look wears off by itself, so a picture meant to show it has to be taken within
    // that time.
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
    // The style is set before the two buttons are fetched below. Both pointers go into
    // result.drawn and are dereferenced in the final loop, so they must not be null.
    withButtons->SetButtonStyle(2);
    row("CSpinCtrlPercent, buttons", withButtons);
    result.drawn.push_back({"button_minus", withButtons->GetMinusButton()});
    result.drawn.push_back({"button_plus", withButtons->GetPlusButton()});
    // This control and the ones down to CSpinCtrlNote keep their initial values and are not listed
    // in result.drawn; they can be seen on the page only.
    row("CSpinCtrlCent", new CSpinCtrlCent(page, wxID_ANY));
    row("CSpinCtrlTimeMs", new CSpinCtrlTimeMs(page, wxID_ANY));
    row("CSpinCtrlDouble", new CSpinCtrlDouble(page, wxID_ANY));
    row("CSpinCtrldB2", new CSpinCtrldB2(page, wxID_ANY));
    row("CSpinCtrldB", new CSpinCtrldB(page, wxID_ANY));
    row("CSpinCtrlFreq", new CSpinCtrlFreq(page, wxID_ANY));
    row("CSpinCtrlNote", new CSpinCtrlNote(page, wxID_ANY));

    auto* custom = new CSpinCtrlCustom(page, wxID_ANY, wxDefaultPosition, wxSize(120, 30));
    custom->SetBackgroundColour(CGuiStyle::GetColour(4));
    // Range and step come before the value: 1250 lies within 0 to 40000 and is a multiple of the
    // step 5.
    custom->Configure(CSpinCtrlCustom::KIND_MS, 0, 40000, 5, false, 0);
    custom->SetValue(1250);
    row("CSpinCtrlCustom", custom);
    // The three segments are listed one by one in place of the control, as they are separate
    // widgets.
    result.drawn.push_back({"segment_minus", custom->GetMinusSegment()});
    result.drawn.push_back({"segment_value", custom->GetValueSegment()});
    result.drawn.push_back({"segment_plus", custom->GetPlusSegment()});
    auto* mixed = new CSpinCtrlCustom(page, wxID_ANY, wxDefaultPosition, wxSize(120, 30));
    mixed->SetBackgroundColour(CGuiStyle::GetColour(4));
    mixed->Configure(CSpinCtrlCustom::KIND_DB, -9, 9, 0.5, false, 1);
    mixed->SetValue(-3);
    // Follows SetValue, so the control holds -3 but is shown as mixed.
    mixed->SetUndefined();
    row("CSpinCtrlCustom mixed", mixed);

    auto* progress = new Widget::CProgress;
    progress->Create(page, wxID_ANY, wxDefaultPosition, wxSize(230, 6));
    // Not in result.drawn, so the final loop does not reach it and the background is set here.
    progress->SetBackgroundColour(CGuiStyle::GetColour(4));
    progress->SetPercent(40);
    row("CProgress", progress);

    // Has to come before the loop below, because it appends its widgets to the list that loop
    // colours, and before the layout, because it fills grid2.
    AddSecondColumn(page, result, grid2);

    // Drawn widgets show their own background outside their faces.
    for (const auto& [name, widget] : result.drawn)
        widget->SetBackgroundColour(CGuiStyle::GetColour(4));

    // Sizers nest as outer, columns, then the two grids, with 24 pixels between the grids and a
    // border of 12 around them. The page takes over the whole tree through SetSizerAndFit.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(grid, 0, wxRIGHT, 24);
    columns->Add(grid2, 0);
    outer->Add(columns, 1, wxALL | wxEXPAND, 12);
    // Comes last, when the contents are complete; the caller sizes its window by the page's
    // resulting size.
    page->SetSizerAndFit(outer);
    return result;
}
