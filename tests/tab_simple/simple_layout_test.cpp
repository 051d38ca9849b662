// The simple page as the view shows it: its identity and place in the view,
// the controls of its layout with their set-up, its start state, the
// category list and its pictures.
#include "simple_fixture.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "kestor/product/output_formats.h"
#include "keyboard/top_panel.h"
#include "main_frame.h"
#include "panel/config_settings.h"
#include "panel/graph/pnl_graph_axis.h"
#include "tab/page_pictures.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/symbol_buttons.h"
#include "widgets/text_ctrl.h"
#include "widgets/vu_meter.h"

namespace SimpleTest {

namespace {

// Adds nothing to the fixture. It only gives the tests below a suite name of their own, while the
// page, the view, the settings and the helpers come from CSimpleTest.
class SimpleLayout : public CSimpleTest {};

// Every control of the layout with the class the page finds it as.
template <class T> bool Is(wxWindow* window)
{
    // A null window gives false, and an object of a class derived from T passes as well, so a row
    // names the least class a control must have, not its exact one.
    return dynamic_cast<T*>(window) != nullptr;
}

// One row ties a control's resource name to a check of its class. All instances of Is share one
// signature, so a plain function pointer can stand for a different class in each row.
struct SControlRow {
    const char* id;
    bool (*ofClass)(wxWindow*);
};

// The names are looked up only at run time. A misspelt one still compiles and shows up as a
// missing control in the loop over this table. Go by the class given here, not by the name:
// ID_TOGGLEBUTTON_MONITOR, for one, is a check box.
const SControlRow kControls[] = {
    {"ID_SIMPLE_KBD", &Is<CTopPanel>},
    {"ID_BUTTON_PLAYSIMPLE", &Is<CButtonPlay>},
    {"ID_BUTTON_RECORD", &Is<CButtonRecord>},
    {"ID_SLIDER_VOLUME", &Is<CSlider>},
    {"ID_CHECKBOX_LOOP_QUANTIZE", &Is<CCheckBox>},
    {"ID_CHECKBOX_LOOP_OUTLINE", &Is<CCheckBox>},
    {"ID_CHECKBOX_DYNAMICS", &Is<CCheckBox>},
    {"ID_BUTTON_MANAGE_VESK", &Is<CButton>},
    {"ID_BUTTON_LOOP_TUNE_PLUS", &Is<CButtonSymbol>},
    {"ID_BUTTON_LOOP_TUNE_MINUS", &Is<CButtonSymbol>},
    {"ID_BUTTON_TRANSPOSE_INC", &Is<CButtonSymbol>},
    {"ID_BUTTON_TRANSPOSE_DEC", &Is<CButtonSymbol>},
    {"ID_SPIN_FADEOUT", &Is<CSpinCtrlCustom>},
    {"ID_SPIN_SAMPLE_GAIN", &Is<CSpinCtrlCustom>},
    {"ID_SPIN_SIMPLE_DETUNE", &Is<CSpinCtrlCustom>},
    {"ID_SPIN_LOOP_XFADE", &Is<CSpinCtrlCustom>},
    {"ID_SPIN_ROOT_KEY", &Is<CSpinCtrlCustom>},
    {"ID_TEXT_CTRL_CUSTOM", &Is<CTextCtrl>},
    {"ID_COMBO_CATEGORY", &Is<CCombo>},
    {"ID_COMBO_WAVFILE", &Is<CCombo>},
    {"ID_BUTTON_SAMPLE_TRANSFER", &Is<CButton>},
    {"ID_BUTTON_CANCEL", &Is<CButton>},
    {"ID_BUTTON3_LOOP_XFADE", &Is<CButtonSegment3>},
    {"ID_TOGGLEBUTTON_FADEIN", &Is<CButtonFadeIn>},
    {"ID_TOGGLEBUTTON_FADEOUT", &Is<CButtonFadeOut>},
    {"ID_TOGGLEBUTTON_UNPITCHED", &Is<CButtonUnpitched>},
    {"ID_TOGGLEBUTTON_LOOP_ENABLE", &Is<CButtonLoop>},
    {"ID_BUTTON_REMOVE_ZONE", &Is<CButtonRemoveZone>},
    {"ID_BUTTON_ZONE_SELECT", &Is<CButtonSelectZone>},
    {"ID_BUTTON_ZONE_SELECT_ALL", &Is<CButtonSelectZoneAll>},
    {"ID_TOGGLEBUTTON_ALL_X", &Is<CButtonZoom>},
    {"ID_TOGGLEBUTTON_SAMPLE", &Is<CButtonZoom>},
    {"ID_TOGGLEBUTTON_START", &Is<CButtonZoom>},
    {"ID_TOGGLEBUTTON_LOOP", &Is<CButtonZoom>},
    {"ID_TOOL_BUTTON_NEW", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_OPEN", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_SAVE", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_IMPORT", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_UNDO", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_REDO", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_CONFIG", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_HELP", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_TOOLS", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_COPY", &Is<CButtonToolbar>},
    {"ID_TOOL_BUTTON_PASTE", &Is<CButtonToolbar>},
    {"ID_BITMAP_BUTTON_OPEN_DROPDOWN", &Is<CButtonBitmap>},
    {"ID_BITMAP_BUTTON_IMPORT_DROPDOWN", &Is<CButtonBitmap>},
    {"ID_BITMAP_BUTTON_TOOLS_DROPDOWN", &Is<CButtonBitmap>},
    {"ID_BITMAP_BUTTON_SAVE_DROPDOWN", &Is<CButtonBitmap>},
    {"ID_BITMAP_BUTTON_HELP_DROPDOWN", &Is<CButtonBitmap>},
    {"ID_BUTTON_SHOW2", &Is<CButtonBitmap>},
    {"ID_BUTTON_REANALYZE", &Is<CButtonBitmap>},
    {"ID_BUTTON_KBD_PLAY", &Is<wxBitmapButton>},
    {"ID_BITMAP_LOGO", &Is<CBitmap>},
    {"ID_PROGRESS_SMOOTH", &Is<Widget::CProgress>},
    {"ID_TOGGLEBUTTON_MONITOR", &Is<CCheckBox>},
    {"ID_VUMETER_V", &Is<CVUMeter>},
    {"ID_PANEL_WAVEGRAPH", &Is<CPnlWaveGraph>},
    {"ID_PANEL_WAVEGRAPH2", &Is<CPnlWaveGraph>},
    {"ID_PANEL_XAXISMANAGER", &Is<CPnlGraphXAxisManager>},
    {"ID_PANEL_YAXISMANAGER", &Is<CPnlGraphYAxisManager>},
    {"wxID_STATIC_CURRENT_FILE", &Is<wxStaticText>},
    {"ID_TEXT_STATUS", &Is<wxStaticText>},
    {"ID_TEXT_CONNECTED", &Is<wxStaticText>},
    {"ID_TEXT_AVAILABLE_SPACE", &Is<wxStaticText>},
    {"ID_TEXT_INSTR_SIZE", &Is<wxStaticText>},
    {"ID_TEXT_INSTR_INFO", &Is<wxStaticText>},
    {"ID_TEXT_FOLDER", &Is<wxStaticText>},
    {"ID_TEXT_FILE", &Is<wxStaticText>},
    {"ID_TEXT_ZONEOPTS_ZONE", &Is<wxStaticText>},
    {"ID_BITMAP_STATUS_OK", &Is<wxStaticBitmap>},
    {"ID_BITMAP_STATUS_INFO", &Is<wxStaticBitmap>},
    {"ID_BITMAP_STATUS_CHANGES", &Is<wxStaticBitmap>},
    {"ID_BITMAP_STATUS_WARN", &Is<wxStaticBitmap>},
    {"ID_BITMAP_DUMMY", &Is<wxStaticBitmap>},
    {"ID_BITMAP_CONNECTED", &Is<wxStaticBitmap>},
    {"ID_BITMAP_NOT_CONNECTED", &Is<wxStaticBitmap>},
    {"ID_PANEL_TOOLBAR", &Is<wxPanel>},
    {"ID_PANEL_INSTR", &Is<wxPanel>},
    {"ID_PANEL_GRAPH", &Is<wxPanel>},
    {"ID_PANEL_ZONE", &Is<wxPanel>},
    {"ID_PANEL_KBD", &Is<wxPanel>},
};

} // namespace

// Uses the fixture's page inside its view, which the checks of parent, size and active state need.
// The next test builds a page in a bare frame instead.
TEST_F(SimpleLayout, IsThePageOfTheViewBuiltFromItsLayout)
{
    EXPECT_EQ(Page().GetPageId(), 7);
    EXPECT_EQ(Page().GetPageName(), "Simple");
    // The name comes from wxWidgets' own run-time class information, not from C++ RTTI. Without
    // its own class macros the page would report the name of a base class here.
    EXPECT_EQ(wxString(Page().GetClassInfo()->GetClassName()), "CTabSimple");
    EXPECT_TRUE(Page().IsKindOf(wxCLASSINFO(CWaveViewBase)));
    // The count is 1 although GetGraph(1) further down returns a graph too, so a loop up to the
    // count reaches the first graph only.
    EXPECT_EQ(Page().GetGraphCount(), 1);
    // In simple mode the page fills the view and is the active page.
    EXPECT_EQ(Page().GetParent(), &View());
    EXPECT_TRUE(Page().IsActive());
    // True only if the page and each of its parents are shown, which is more than the page's own
    // shown flag would tell.
    EXPECT_TRUE(Page().IsShownOnScreen());
    EXPECT_EQ(Page().GetSize().x, View().GetClientSize().x);
    EXPECT_EQ(Page().GetSize().y, View().GetClientSize().y);
    for (const SControlRow& row : kControls) {
        // FindWindow searches the whole tree below the page, so controls nested in the panels are
        // found too. A missing control ends the test at once, since the checks after it need a
        // window; a wrong class is only noted and the loop goes on.
        wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(row.id));
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_TRUE(row.ofClass(control)) << row.id;
        EXPECT_TRUE(Page().IsDescendant(control)) << row.id;
    }
    // The graph: the base's first graph, the graph handler's graph, the
    // graph's play position interface for the audio handler.
    EXPECT_EQ(Page().GetGraph(0), Control<CPnlWaveGraph>("ID_PANEL_WAVEGRAPH"));
    EXPECT_EQ(Page().GetGraphHandler()->GetGraph(), Page().GetGraph(0));
    EXPECT_EQ(Page().GetRealTimeNotify(), Page().GetGraph(0));
    EXPECT_EQ(Page().GetGraph(0)->GetPlotId(), 0);
    EXPECT_EQ(Page().GetGraph(1)->GetPlotId(), 1);

    const SWaveGraphSettings settings = Page().GetGraphSettings(0);
    // The order of the flags must match that of the expected values below: the first five are on,
    // the six from plainDragSelects to yLabelsShown are off, and welcomeOverlay is on. A new flag
    // needs its place in both arrays and a larger size.
    const bool flags[12] = {settings.negativeStartAllowed, settings.scrollBarShown,  settings.allButtonEnabled,
                            settings.hoverGuideLine,       settings.selectionEnabled, settings.plainDragSelects,
                            settings.xControlsEnabled,     settings.yControlsEnabled, settings.xZoomButtonsShown,
                            settings.xLabelsShown,         settings.yLabelsShown,    settings.welcomeOverlay};
    const bool expected[12] = {true, true, true, true, true, false, false, false, false, false, false, true};
    // A mismatch fails as a whole without saying which flag differs, so compare the two arrays by
    // position when it does.
    EXPECT_TRUE(std::equal(std::begin(flags), std::end(flags), std::begin(expected)));
    EXPECT_EQ(settings.xZoomMode, 1);
    EXPECT_EQ(settings.yZoomMode, 1);
    EXPECT_EQ(settings.anchor.position, 0);
    EXPECT_DOUBLE_EQ(settings.anchor.relative, 0.3);
    // The page must hand out default-constructed render settings, so changing a default of that
    // struct moves both sides together.
    EXPECT_EQ(Page().GetPlayerOptions(), VAudio::SRenderSettings());
}

// A page made and built on its own (no view, no sync): the controls as the
// builders leave them.
TEST_F(SimpleLayout, ABuiltPageStartsAsItsBuildersLeaveIt)
{
    // Set before the page is created, because the THRESHOLD check box is expected to be ticked
    // from this setting once the page is built.
    m_settings->SetRecordTrig(1);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(1300, 800));
    // Made in two steps, first the object and then its window. From Create on the frame is the
    // parent and owns the page, so destroying the frame deletes both.
    auto* page = new CTabSimple;
    page->Create(frame);
    // Searches below this page only. The fixture's page has controls with the same ids, and a
    // search over all windows could return one of those.
    auto find = [page](const char* id) { return page->FindWindow(wxXmlResource::GetXRCID(id)); };
    // The frame is never shown, so these checks use IsShown, which reads the control's own flag
    // and ignores its parents.
    for (const char* id : {"ID_BUTTON_CANCEL", "ID_BUTTON3_LOOP_XFADE", "ID_BUTTON_KBD_PLAY", "ID_SLIDER_VOLUME",
                           "ID_BITMAP_STATUS_OK", "ID_BITMAP_STATUS_INFO", "ID_BITMAP_STATUS_CHANGES",
                           "ID_BITMAP_STATUS_WARN", "ID_BITMAP_CONNECTED", "wxID_STATIC_CURRENT_FILE", "ID_TEXT_FOLDER",
                           "ID_TEXT_FILE", "ID_TEXT_ZONEOPTS_ZONE", "ID_TEXT_TRANSPOSE", "ID_BUTTON_TRANSPOSE_INC",
                           "ID_BUTTON_TRANSPOSE_DEC", "ID_PANEL_WAVEGRAPH", "ID_PANEL_WAVEGRAPH2",
                           "ID_PANEL_XAXISMANAGER", "ID_PANEL_YAXISMANAGER"})
        EXPECT_FALSE(find(id)->IsShown()) << id;
    for (const char* id : {"ID_BITMAP_DUMMY", "ID_BITMAP_NOT_CONNECTED", "ID_BUTTON_SAMPLE_TRANSFER", "ID_SIMPLE_KBD"})
        EXPECT_TRUE(find(id)->IsShown()) << id;
    // Shown and enabled are separate states: ID_BUTTON_SAMPLE_TRANSFER is visible in the list
    // above and yet disabled here.
    for (const char* id : {"ID_BUTTON_MANAGE_VESK", "ID_BUTTON_CANCEL", "ID_TOGGLEBUTTON_LOOP_ENABLE",
                           "ID_BUTTON_SAMPLE_TRANSFER", "ID_COMBO_CATEGORY"})
        EXPECT_FALSE(find(id)->IsEnabled()) << id;
    // The spin controls' segments take their enable state.
    for (const char* id : {"ID_SPIN_FADEOUT", "ID_SPIN_ROOT_KEY", "ID_SPIN_SAMPLE_GAIN"})
        EXPECT_FALSE(dynamic_cast<CSpinCtrlCustom*>(find(id))->GetValueSegment()->IsEnabled()) << id;
    // In wxWidgets a window counts as enabled only if its parents are too, so this also proves
    // that the panels around these controls are enabled.
    for (const char* id : {"ID_TOOL_BUTTON_NEW", "ID_BITMAP_BUTTON_OPEN_DROPDOWN", "ID_BUTTON_RECORD",
                           "ID_TOGGLEBUTTON_MONITOR", "ID_VUMETER_V", "ID_BITMAP_LOGO"})
        EXPECT_TRUE(find(id)->IsEnabled()) << id;
    EXPECT_EQ(dynamic_cast<CButton*>(find("ID_BUTTON_SAMPLE_TRANSFER"))->GetLabel(), "SAVE");
    EXPECT_EQ(dynamic_cast<CButton*>(find("ID_BUTTON_CANCEL"))->GetLabel(), "CANCEL");
    EXPECT_EQ(dynamic_cast<CButton*>(find("ID_BUTTON_MANAGE_VESK"))->GetLabel(), "MANAGER...");
    EXPECT_EQ(dynamic_cast<CButton*>(find("ID_TOGGLEBUTTON_ALL_X"))->GetLabel(), "AUDIO FILE");
    EXPECT_EQ(dynamic_cast<CButton*>(find("ID_TOGGLEBUTTON_SAMPLE"))->GetLabel(), "START-STOP");
    auto* monitor = dynamic_cast<CCheckBox*>(find("ID_TOGGLEBUTTON_MONITOR"));
    EXPECT_EQ(monitor->GetLabel(), "THRESHOLD");
    EXPECT_TRUE(monitor->GetValue()); // RecordTrig is 1
    EXPECT_EQ(dynamic_cast<CCheckBox*>(find("ID_CHECKBOX_DYNAMICS"))->GetLabel(), "ENABLE");
    EXPECT_EQ(dynamic_cast<CCheckBox*>(find("ID_CHECKBOX_LOOP_QUANTIZE"))->GetLabel(), "SNAP TO PHASE");
    EXPECT_EQ(dynamic_cast<CCheckBox*>(find("ID_CHECKBOX_LOOP_OUTLINE"))->GetLabel(), "LEVEL ENVELOPE");
    EXPECT_EQ(dynamic_cast<CCombo*>(find("ID_COMBO_CATEGORY"))->GetShownText(), "User");
    EXPECT_EQ(dynamic_cast<CCombo*>(find("ID_COMBO_WAVFILE"))->GetCount(), 0);
    // The four buttons carry four different symbols, so swapping the two of a pair makes the test
    // fail.
    EXPECT_EQ(dynamic_cast<CButtonSymbol*>(find("ID_BUTTON_LOOP_TUNE_PLUS"))->GetSymbol(), 2);
    EXPECT_EQ(dynamic_cast<CButtonSymbol*>(find("ID_BUTTON_LOOP_TUNE_MINUS"))->GetSymbol(), 1);
    EXPECT_EQ(dynamic_cast<CButtonSymbol*>(find("ID_BUTTON_TRANSPOSE_INC"))->GetSymbol(), 4);
    EXPECT_EQ(dynamic_cast<CButtonSymbol*>(find("ID_BUTTON_TRANSPOSE_DEC"))->GetSymbol(), 3);
    for (const char* id : {"ID_BUTTON_LOOP_TUNE_PLUS", "ID_BUTTON_LOOP_TUNE_MINUS", "ID_BUTTON_TRANSPOSE_INC"})
        EXPECT_TRUE(dynamic_cast<CWidgetBase*>(find(id))->GetAutoRepeat()) << id;
    // The panels take the colours of their kinds.
    const std::pair<const char*, int> panels[] = {{"ID_PANEL_TOOLBAR", 3}, {"ID_PANEL_INSTR", 4}, {"ID_PANEL_GRAPH", 5},
                                                  {"ID_PANEL_ZONE", 6},    {"ID_PANEL_KBD", 7}};
    // Compared with the style's own lookup and not with fixed colour values, so a changed palette
    // does not break the test, but a panel given another role does.
    for (const auto& [id, role] : panels)
        EXPECT_EQ(find(id)->GetBackgroundColour(), CGuiStyle::GetColour(role)) << id;
    // Not built yet, the page has no width class; its first size event classifies it.
    auto* unbuilt = new CTabSimple;
    // Called directly on a page that has neither a window nor controls, so classifying the width
    // must work without them. A width of 1400 falls into class 3.
    unbuilt->OnPageSize(wxSize(1400, 800));
    EXPECT_EQ(unbuilt->GetWidthClass(), 3);
    // Create was never called, so no parent owns this page and it has to be deleted by hand.
    delete unbuilt;
    // Destroy on a frame only schedules the deletion. The idle processing below carries it out, so
    // that the frame and its page are gone before the next test.
    frame->Destroy();
    Pump();
    wxTheApp->ProcessIdle();
}

TEST_F(SimpleLayout, SpinControlsTakeTheRangesOfTheirParameters)
{
    // A value beyond the range stays at its end; the spin control shows it.
    const struct {
        // Each row gives a control, a value past the upper end with the end it must fall back to,
        // and the same for the lower end. For ID_SPIN_ROOT_KEY, 200 becomes 108 and 0 becomes 17.
        const char* id;
        double tooHigh;
        double high;
        double tooLow;
        double low;
    } spins[] = {
        {"ID_SPIN_FADEOUT", 99999, 40000, -5, 0},
        {"ID_SPIN_LOOP_XFADE", 150, 100, -1, 0},
        {"ID_SPIN_SIMPLE_DETUNE", 80, 50, -80, -50},
        {"ID_SPIN_SAMPLE_GAIN", 20, 9, -20, -9},
        {"ID_SPIN_ROOT_KEY", 200, 108, 0, 17},
    };
    for (const auto& spin : spins) {
        auto* control = Control<CSpinCtrlCustom>(spin.id);
        ASSERT_NE(control, nullptr) << spin.id;
        // The limit has to act in SetValue itself, as no typing or event follows before the value
        // is read back. For ID_SPIN_SAMPLE_GAIN, 20 is read back as 9 and -20 as -9.
        control->SetValue(spin.tooHigh);
        EXPECT_DOUBLE_EQ(control->GetValue(), spin.high) << spin.id;
        control->SetValue(spin.tooLow);
        EXPECT_DOUBLE_EQ(control->GetValue(), spin.low) << spin.id;
    }
    EXPECT_DOUBLE_EQ(Control<CSpinCtrlCustom>("ID_SPIN_FADEOUT")->GetStep(), 5);
    EXPECT_DOUBLE_EQ(Control<CSpinCtrlCustom>("ID_SPIN_LOOP_XFADE")->GetStep(), 5);
    EXPECT_DOUBLE_EQ(Control<CSpinCtrlCustom>("ID_SPIN_SAMPLE_GAIN")->GetStep(), 0.5);
    // Reset only where the parameter has one; the root key offers "Reanalyze".
    using Entries = std::vector<std::pair<int, wxString>>;
    EXPECT_EQ(Control<CSpinCtrlCustom>("ID_SPIN_FADEOUT")->GetMenuEntries(), Entries{});
    EXPECT_EQ(Control<CSpinCtrlCustom>("ID_SPIN_LOOP_XFADE")->GetMenuEntries(),
              (Entries{{CSpinCtrlCustom::MENU_RESET, "Reset"}}));
    // The vectors are compared in order, so "Reset" must come before "Reanalyze", each with its
    // own menu id.
    EXPECT_EQ(Control<CSpinCtrlCustom>("ID_SPIN_ROOT_KEY")->GetMenuEntries(),
              (Entries{{CSpinCtrlCustom::MENU_RESET, "Reset"}, {CSpinCtrlCustom::MENU_EXTRA1, "Reanalyze"}}));
}

TEST_F(SimpleLayout, CategoryListIsSortedByCharacterCodesWithoutUndefined)
{
    wxArrayString all;
    Kestor::Product::FillCategoryChoices(all);
    const auto& categories = Page().GetCategories();
    // Exactly one entry may be left out. If the full list were empty, the unsigned subtraction
    // would wrap to a huge number and the check would fail, not pass by accident.
    ASSERT_EQ(categories.size(), all.size() - 1);
    // Starts at 1 to compare each entry with the one before it. The comparison is strict, so two
    // equal texts fail as well, and by character codes a capital letter sorts before any small
    // one.
    for (size_t i = 1; i < categories.size(); ++i)
        EXPECT_LT(categories[i - 1].text.compare(categories[i].text), 0) << i;
    for (const auto& entry : categories) {
        EXPECT_NE(entry.text, "Undefined");
        // The entry keeps its place in the list without "Undefined".
        ASSERT_LT(static_cast<size_t>(entry.index), all.size());
        // The index refers to the order in which FillCategoryChoices filled the list, not to the
        // sorted place, so sorting must move text and index together. A negative index turns huge
        // in the cast and is stopped by the bound check above.
        EXPECT_EQ(all[static_cast<size_t>(entry.index)], entry.text);
    }
    auto* combo = Control<CCombo>("ID_COMBO_CATEGORY");
    wxArrayString shown = combo->GetStrings();
    // Guards the loop below, which uses one index for both lists. Since they agree row by row, a
    // row of the combo box can be used as an index into the page's categories.
    ASSERT_EQ(shown.size(), categories.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], categories[i].text);
}

TEST_F(SimpleLayout, PicturesComeAtTheSizeTheirNameAsksFor)
{
    const struct {
        const char* name;
        int width;
        int height;
    } pictures[] = {
        {"PNG_BTN_NEW_OFF", 25, 25},           {"PNG_BTN_PASTE_ON", 25, 25},         {"PNG_ARROW_DOWN_OFF", 13, 13},
        {"PNG_BTN_SHOW_ON", 15, 15},           {"PNG_STATUS_CAUTION_OFF_SMALL", 15, 15},
        {"PNG_BTN_KEYBOARD_ON", 25, 25},       {"PNG_VESK_LOGO", 342, 32},           {"PNG_STATUS_OK_ON", 25, 25},
        {"PNG_STATUS_CHANGES", 25, 25},        {"PNG_BTN_CONNECTION_OFF", 25, 25},
        {"PNG_BTN_TOOLTIP_DISABLE_ON", 25, 25},
    };
    for (const auto& picture : pictures) {
        const wxBitmap plain = Pictures::Load(picture.name);
        ASSERT_TRUE(plain.IsOk()) << picture.name;
        EXPECT_EQ(plain.GetSize(), wxSize(picture.width, picture.height)) << picture.name;
        // The picture for a scale of 2 must be exactly twice as large each way: 13 by 13 becomes
        // 26 by 26, and the logo's 342 by 32 becomes 684 by 64.
        const wxBitmap twice = Pictures::Load(Pictures::ScaledName(picture.name, 2.0));
        EXPECT_EQ(twice.GetSize(), wxSize(2 * picture.width, 2 * picture.height)) << picture.name;
    }
    // An unknown name gives an invalid bitmap, which callers can test with IsOk.
    EXPECT_FALSE(Pictures::Load("PNG_NO_SUCH_PICTURE").IsOk());
    // The twin above a scale of 1 only.
    EXPECT_EQ(Pictures::ScaledName("PNG_BTN_NEW_OFF", 1.0), "PNG_BTN_NEW_OFF");
    // There is one larger twin, not one for each scale: 1.25 already selects the same _2X name
    // that a scale of 2 does.
    EXPECT_EQ(Pictures::ScaledName("PNG_BTN_NEW_OFF", 1.25), "PNG_BTN_NEW_OFF_2X");
    // Covers the names missing from the table above, so a listed name without a loadable picture
    // is found here.
    for (const wxString& name : Pictures::Names())
        EXPECT_TRUE(Pictures::Load(name).IsOk()) << name;
}

TEST_F(SimpleLayout, TheTooltipButtonShowsTheSetting)
{
    auto* help = Control<CButtonToolbar>("ID_TOOL_BUTTON_HELP");
    ASSERT_NE(help, nullptr);
    auto picture = [&] {
        // The conversion makes a separate image with its own pixels, so a picture taken earlier
        // stays as it was when the button is drawn again.
        const wxBitmap& drawn = help->GetInnerButton()->RenderBuffer();
        return drawn.ConvertToImage();
    };
    // The test relies on tooltips being on at the start. Otherwise the click would turn them on
    // and the two pictures would change places.
    ASSERT_TRUE(m_settings->GetToolTipEnable());
    const wxImage enabled = picture();
    Click("ID_TOOL_BUTTON_HELP");
    EXPECT_FALSE(m_settings->GetToolTipEnable());
    const wxImage disabled = picture();
    // Both buffers must be equally long before memcmp, as the byte count is worked out from the
    // first image alone.
    ASSERT_EQ(enabled.GetSize(), disabled.GetSize());
    // wxImage keeps three bytes per pixel, so a 25 by 25 picture compares 1875 bytes. A result
    // other than 0 means that at least one of them differs.
    EXPECT_NE(0, memcmp(enabled.GetData(), disabled.GetData(), 3 * enabled.GetWidth() * enabled.GetHeight()));
    Menu(CTabSimple::kMenuTooltips);
    EXPECT_TRUE(m_settings->GetToolTipEnable());
    const wxImage again = picture();
    // Only asks that the picture has changed from the disabled one, not that it equals the first
    // picture.
    EXPECT_NE(0, memcmp(disabled.GetData(), again.GetData(), 3 * enabled.GetWidth() * enabled.GetHeight()));
}

} // namespace SimpleTest
