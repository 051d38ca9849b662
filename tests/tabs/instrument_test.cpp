// The instrument page in the real view: gains, detunes and keys go through
// its controls into the project within the application's limits (gains
// clamped to +-9 dB, detunes outside +-50 cent and keys off the keyboard
// refused); normalising, the resets, transposition, the root-key move, the
// category list, the play mode and the name monitor for each display as the
// page's Part describes them.
#include "tab_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio_fixture.h"
#include "colour_contrast.h"
#include "keyboard/keyboard_panel_base.h"
#include "keyboard/map_view.h"
#include "keyboard/note_attr_graph.h"
#include "keyboard/top_panel.h"
#include "kestor/product/instrument_name.h"
#include "project/manager/project_manager.h"
#include "project/note.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_instrument.h"
#include "widgets/gui_style.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_note.h"

namespace TabTest {
namespace {

using AudioTest::Sine;
namespace IP = Project::InstrumentParam;
namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace NP = Project::NoteParam;

// The page is looked up once the base fixture has built the view. The fatal check in SetUp keeps a
// test body from running with a null page.
class InstrumentPage : public CTabTest {
protected:
    void SetUp() override
    {
        CTabTest::SetUp();
        m_page = Page<CTabInstrument>(CTabBase::kPageInstrument);
        ASSERT_NE(m_page, nullptr);
    }
    // A stroke whose source peak is exactly the level (a tone of 441 Hz
    // sampled at 44100 Hz reaches its crest on a sample).
    Project::CStroke* Tone(int key, double level)
    {
        return AddStroke("t" + std::to_string(key) + ".wav", 44100, 1, Sine(4410, 1, 44100, 441, level), key);
    }
    void Show() { ShowPage(CTabBase::kPageInstrument); }
    // The pump after the press lets posted updates run before the caller checks anything. A
    // missing button ends only this helper, not the calling test, though the test is still marked
    // failed.
    void Click(const char* id)
    {
        auto* button = Control<wxButton>(m_page, id);
        ASSERT_NE(button, nullptr) << id;
        Press(button);
        Pump();
    }
    // A linear factor, not decibels: 1.0 is 0 dB and the limits of +-9 dB are about 2.818 and
    // 0.355.
    double Gain(Project::CStroke* stroke) { return stroke->GetParam(SP::kGain).GetNumber(); }

    CTabInstrument* m_page = nullptr;
};

// Each stroke's gain is the mean of all source peaks divided by its own peak. For 0.5, 0.25 and
// 1.0 the mean is 1.75 / 3 = 0.5833, so the gains are 1.1667, 2.3333 and 0.5833. The global gain
// is the loudest enabled source peak over that mean, here 1 / 0.5833 = 1.7143.
TEST_F(InstrumentPage, NormalizingBringsEveryPeakToTheMeanWithinTheLimitsInOneChange)
{
    struct SCase {
        const char* what;
        std::vector<double> peaks;
        int disabled; // index of a stroke switched off, or -1
        std::vector<double> gains;
        double global;
    };
    // A disabled stroke still counts in the mean and still gets its gain, but the global gain
    // looks at enabled strokes only: 0.5 / 0.5833 = 0.8571. In the last row the quiet stroke would
    // need 0.525 / 0.05 = 10.5 and stops at 10^(9/20) = 2.8184, while the global gain stays 1 /
    // 0.525 = 1.9048.
    const SCase cases[] = {
        {"all enabled", {0.5, 0.25, 1.0}, -1, {1.1667, 2.3333, 0.5833}, 1.7143},
        {"loudest disabled", {0.5, 0.25, 1.0}, 2, {1.1667, 2.3333, 0.5833}, 0.8571},
        {"quiet one clamped to +9 dB", {0.05, 1.0}, -1, {2.8184, 0.525}, 1.9048},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh project for each row keeps the strokes and the gain of the row before out of the
        // mean.
        Manager().NewProject(1);
        Pump();
        std::vector<Project::CStroke*> strokes;
        // Keys 48, 52 and 56 keep the strokes on separate root keys.
        for (size_t i = 0; i < c.peaks.size(); ++i)
            strokes.push_back(Tone(48 + 4 * static_cast<int>(i), c.peaks[i]));
        if (c.disabled >= 0)
            Project().SetStrokeEnabled(strokes[static_cast<size_t>(c.disabled)]->GetGlobalId(), false);
        Show();
        // Counting starts after the strokes are in and the page is shown, so only the click's own
        // changes are counted.
        CSyncCounter counter(Project());
        Click("ID_BUTTON_MAP_NORMALIZE_STROKE_GAIN");
        EXPECT_EQ(1, counter.syncs);
        // The expected gains are rounded to four decimals, hence the tolerance.
        for (size_t i = 0; i < strokes.size(); ++i)
            EXPECT_NEAR(c.gains[i], Gain(strokes[i]), 1e-4) << i;
        EXPECT_NEAR(c.global, Project().GetGain(), 1e-4);
        // The global gain control shows it.
        EXPECT_NEAR(20 * std::log10(c.global), Control<CSpinCtrldB>(m_page, "ID_SPINCTRL_GLOBAL_GAIN")->GetValue(),
                    0.051);
        // Reset gives every stroke and the instrument 0 dB again, in one change.
        CSyncCounter reset(Project());
        Click("ID_BUTTON_MAP_RESET_STROKE_GAIN");
        EXPECT_EQ(1, reset.syncs);
        for (Project::CStroke* stroke : strokes)
            EXPECT_DOUBLE_EQ(1.0, Gain(stroke));
        EXPECT_DOUBLE_EQ(1.0, Project().GetGain());
    }
}

TEST_F(InstrumentPage, WithoutAnEnabledStrokeTheGainButtonsAreOffAndNormalizingChangesNothing)
{
    // The stroke stays in the project but is switched off, so this is the case of no enabled
    // stroke rather than of an empty project.
    Project::CStroke* stroke = Tone(60, 0.5);
    Project().SetStrokeEnabled(stroke->GetGlobalId(), false);
    Show();
    EXPECT_FALSE(Control<wxButton>(m_page, "ID_BUTTON_MAP_NORMALIZE_STROKE_GAIN")->IsEnabled());
    EXPECT_FALSE(Control<wxButton>(m_page, "ID_BUTTON_MAP_RESET_STROKE_GAIN")->IsEnabled());
    // The menu command still reaches it: the loudest enabled peak is 0, and
    // a global gain of 0 would silence the instrument.
    View().NormalizeStrokeGain();
    Pump();
    EXPECT_DOUBLE_EQ(1.0, Project().GetGain());
    EXPECT_DOUBLE_EQ(1.0, Gain(stroke));
}

TEST_F(InstrumentPage, ControlValuesOutsideTheLimitsAreClampedOrRefused)
{
    Project::CStroke* stroke = Tone(60, 0.5);
    Show();
    // Each row types a text into one control and reads the value back from the project, not from
    // the control, so a clamp that only changed the display would fail.
    struct SCase {
        const char* id;
        const char* typed;
        std::function<double()> stored;
        double expected;
    };
    // Gains are stored as linear factors: dB / 20 is the exponent, so +-9 dB gives 10^0.45 =
    // 2.8184 and 10^-0.45 = 0.3548, and 6 dB gives 10^0.3.
    const double top = std::pow(10.0, 0.45), bottom = std::pow(10.0, -0.45);
    // The order of the rows matters: a refused detune must leave what the row before stored, so 60
    // still reads -20 and -51 still reads 35. The gain rows are clamped instead, so 12 dB is
    // stored as 9 dB. The controls of the macro gains count from 1 and their parameters from 0,
    // which pairs ID_CSPINCTRLDB3 with kMacroSpinCtrlVal2.
    const SCase cases[] = {
        {"ID_SPINCTRL_GLOBAL_GAIN", "6", [&] { return Project().GetGain(); }, std::pow(10.0, 0.3)},
        {"ID_SPINCTRL_GLOBAL_GAIN", "12", [&] { return Project().GetGain(); }, top},
        {"ID_SPINCTRL_STROKE_GAIN", "-30", [&] { return Gain(stroke); }, bottom},
        {"ID_CSPINCTRLDB3", "20", [&] { return Project().GetInstrumentParam(IP::kMacroSpinCtrlVal2).GetNumber(); },
         top},
        {"ID_SPINCTRLCENT_GLOBAL_DETUNE", "-20", [&] { return double(Project().GetDetune()); }, -20},
        {"ID_SPINCTRLCENT_GLOBAL_DETUNE", "60", [&] { return double(Project().GetDetune()); }, -20}, // refused
        {"ID_SPINCTRLCENT_STROKE_DETUNE", "35", [&] { return stroke->GetParam(SP::kDetune).GetNumber(); }, 35},
        {"ID_SPINCTRLCENT_STROKE_DETUNE", "-51", [&] { return stroke->GetParam(SP::kDetune).GetNumber(); }, 35},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.typed);
        // The rows mix two control classes, so the window is found by its id and the casts pick
        // the one whose text field is to be filled. An unknown id leaves the field null and stops
        // the test below.
        wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(c.id));
        wxTextCtrl* field = nullptr;
        if (auto* dB = dynamic_cast<CSpinCtrldB*>(control))
            field = dB->GetTextCtrl();
        else if (auto* cent = dynamic_cast<CSpinCtrlCent*>(control))
            field = cent->GetTextCtrl();
        ASSERT_NE(field, nullptr);
        Enter(field, c.typed);
        Pump();
        EXPECT_NEAR(c.expected, c.stored(), 1e-9);
    }
    // A key off the keyboard is refused by the root key: the zone stays.
    auto* root = Control<CSpinCtrlNote>(m_page, "ID_CSPINCTRLNOTE_BASE_NOTE");
    ASSERT_NE(root, nullptr);
    // C4 is 60 in this numbering, so C9 is 120, above the top key C8 (108).
    TypeText(root->GetTextCtrl(), "C9");
    Pump();
    EXPECT_EQ(60, Project().GetZoneOfStroke(stroke->GetGlobalId())->GetParam(ZP::kRootKey).AsInt());
}

TEST_F(InstrumentPage, ATypedRootKeyMovesTheSampleToTheNextKeyWithRoomInItsDirection)
{
    // Key 55 holds a full zone (16 samples).
    for (int i = 0; i < 16; ++i)
        AddStroke("full" + std::to_string(i) + ".wav", 44100, 1, Sine(441, 1, 44100, 441, 0.1), 55);
    // Added last, this stroke has the focus, so the root key control shows its key, 60.
    Project::CStroke* stroke = Tone(60, 0.5);
    Show();
    auto* root = Control<CSpinCtrlNote>(m_page, "ID_CSPINCTRLNOTE_BASE_NOTE");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(60, root->GetValue());
    // G3 (55) is full: the next key below with room is F#3 (54).
    TypeText(root->GetTextCtrl(), "G3");
    Pump();
    EXPECT_EQ(54, Project().GetZoneOfStroke(stroke->GetGlobalId())->GetParam(ZP::kRootKey).AsInt());
    EXPECT_EQ(54, root->GetValue());
    // The current root key again changes nothing.
    CSyncCounter counter(Project());
    TypeText(root->GetTextCtrl(), "F#3");
    Pump();
    EXPECT_EQ(0, counter.syncs);
}

TEST_F(InstrumentPage, ResetsOfTheDetunesAndTheKeyboardGainTakeTheirChanges)
{
    Project::CStroke* a = Tone(60, 0.5);
    Project::CStroke* b = Tone(64, 0.5);
    {
        // The scope joins the preparing changes into one. Every value differs from its default, so
        // a reset that missed one would show in the checks below.
        Project::CSyncScope scope(&Project());
        Project().SetInstrumentParam(IP::kDetune, Project::ParamValue::Int32(12));
        Project().SetStrokeParamAs(a, SP::kDetune, Project::ParamValue::Int32(-7), 0);
        Project().SetStrokeParamAs(b, SP::kDetune, Project::ParamValue::Int32(20), 0);
        // The eight macro gains have consecutive parameter ids, so the first id plus an index
        // reaches each.
        for (int i = 0; i < 8; ++i)
            Project().SetInstrumentParam(IP::kMacroSpinCtrlVal0 + i, Project::ParamValue::Double(1.5));
    }
    Project().SetNoteParam(60, NP::kGain, Project::ParamValue::Double(0.7));
    Project().SetNoteParam(64, NP::kGain, Project::ParamValue::Double(1.2));
    Show();
    // One click clears the instrument's detune and that of both strokes, and the project reports
    // it as a single change.
    CSyncCounter detune(Project());
    Click("ID_BUTTON_MAP_RESET_STROKE_DETUNE");
    EXPECT_EQ(1, detune.syncs);
    EXPECT_EQ(0, Project().GetDetune());
    EXPECT_EQ(0, a->GetParam(SP::kDetune).AsInt());
    EXPECT_EQ(0, b->GetParam(SP::kDetune).AsInt());

    CSyncCounter gain(Project());
    Click("ID_BUTTON_RESET_MACRO_NOTE_GAIN");
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(1.0, Project().GetInstrumentParam(IP::kMacroSpinCtrlVal0 + i).GetNumber());
    EXPECT_DOUBLE_EQ(1.0, Project().GetNote(60)->GetParam(NP::kGain).GetNumber());
    EXPECT_DOUBLE_EQ(1.0, Project().GetNote(64)->GetParam(NP::kGain).GetNumber());
    // One change for the eight points, then one per note whose gain was not
    // the default (a reset of an unchanged note changes nothing).
    EXPECT_GE(gain.syncs, 3);
    // The first and the last control stand for the eight: a factor of 1.0 must read 0 dB.
    for (const char* id : {"ID_CSPINCTRLDB1", "ID_CSPINCTRLDB8"})
        EXPECT_NEAR(0.0, Control<CSpinCtrldB>(m_page, id)->GetValue(), 1e-9) << id;
}

TEST_F(InstrumentPage, ArrowKeysTuneTheFocusedNoteHereAndMoveTheFocusElsewhere)
{
    // The stroke on 64 is there so that the focus has somewhere to go in the second half; the one
    // on 60 is added last and takes the focus.
    Tone(64, 0.5);
    Project::CStroke* focused = Tone(60, 0.5);
    Show();
    // Up, up and down add to +1 - a net step other than zero, so both directions are seen to work.
    // The detune belongs to the note of the focused stroke.
    View().OnKeyUp(false, false);
    View().OnKeyUp(false, false);
    View().OnKeyDown(false, false);
    Pump();
    EXPECT_EQ(1, Project().GetNote(60)->GetParam(NP::kDetune).AsInt());
    EXPECT_EQ(focused->GetGlobalId(), Project().GetFocusedStrokeId());
    // On another page the same keys move the zone focus.
    ShowPage(CTabBase::kPageEqualizer);
    // The keys go through the same view method as before; only the shown page decides between
    // tuning and moving the focus, so the note's detune must still be 1.
    View().OnKeyUp(false, false);
    Pump();
    EXPECT_NE(focused->GetGlobalId(), Project().GetFocusedStrokeId());
    EXPECT_EQ(1, Project().GetNote(60)->GetParam(NP::kDetune).AsInt());
}

TEST_F(InstrumentPage, TranspositionMovesEveryZoneUnlessOneWouldLeaveTheKeyboard)
{
    Tone(60, 0.5);
    Tone(100, 0.5);
    Show();
    // Reads the root keys in the project's own zone order, which here gives the higher key first
    // although it was added second. The expected lists depend on that order.
    auto roots = [this] {
        std::vector<int> keys;
        for (auto it = Project().ZonesBegin(); it != Project().ZonesEnd(); ++it)
            keys.push_back((*it)->GetParam(ZP::kRootKey).AsInt());
        return keys;
    };
    Click("ID_BUTTON_TRANSPOSE_UP");
    EXPECT_EQ(roots(), (std::vector<int>{101, 61}));
    Click("ID_BUTTON_TRANSPOSE_DOWN");
    // The two clicks cancel out, so this jump starts from 100 and 60. It is all or nothing: the
    // zone at 60 would have room, but it stays because the other one has none.
    m_page->TransposeAll(+12); // 113 would leave the keyboard (F0 to C8)
    Pump();
    EXPECT_EQ(roots(), (std::vector<int>{100, 60}));
    // Down an octave both zones fit, so the same call moves both.
    m_page->TransposeAll(-12);
    Pump();
    EXPECT_EQ(roots(), (std::vector<int>{88, 48}));
}

TEST_F(InstrumentPage, TheCategoryListSetsCategoryAndSubCategory)
{
    Tone(60, 0.5);
    Show();
    auto* list = Control<wxListBox>(m_page, "ID_LISTBOX_CATEGORY");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(26u, list->GetCount());
    EXPECT_EQ("Synth Pad", list->GetString(17));
    // Setting the selection from code raises no event in wxWidgets, so the event a user's click
    // would send is built by hand with the same index.
    list->SetSelection(17);
    wxCommandEvent select(wxEVT_LISTBOX, list->GetId());
    select.SetInt(17);
    Send(list, select);
    Pump();
    // The rows do not map one to one to categories: row 17 stands for category 10 with subcategory
    // 1, so both values must be written.
    EXPECT_EQ(10, Project().GetCategory());
    EXPECT_EQ(1, Project().GetSubCategory());
    EXPECT_EQ(17, list->GetSelection());
    // No selection changes nothing.
    m_page->SelectCategory(-1);
    Pump();
    EXPECT_EQ(10, Project().GetCategory());
}

TEST_F(InstrumentPage, PlayModeIsWrittenOnlyWithAFocus)
{
    Project::CStroke* stroke = Tone(60, 0.5);
    Show();
    auto* pitched = Control<wxRadioButton>(m_page, "ID_RADIOBUTTON_ZONEMODE_PITCHED");
    auto* unpitched = Control<wxRadioButton>(m_page, "ID_RADIOBUTTON_ZONEMODE_UNPITCHED");
    ASSERT_TRUE(pitched && unpitched);
    // Sends the click event straight to the button and pumps, so that the page's handler and the
    // updates it causes have run before the checks.
    auto choose = [&](wxRadioButton* button) {
        wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
        click.SetInt(1);
        Send(button, click);
        Pump();
    };
    choose(unpitched);
    EXPECT_EQ(1, Project().GetZoneOfStroke(stroke->GetGlobalId())->GetParam(ZP::kZoneMode).AsInt());
    EXPECT_TRUE(unpitched->GetValue());
    EXPECT_FALSE(pitched->GetValue());
    choose(pitched);
    EXPECT_EQ(0, Project().GetZoneOfStroke(stroke->GetGlobalId())->GetParam(ZP::kZoneMode).AsInt());
    // The stroke and its zone still exist, only the focus is gone, so the zone's mode can still be
    // read to show that nothing was written.
    Project().ClearFocus();
    Pump();
    choose(unpitched);
    // Button and project differ here: the button shows the choice while the zone keeps mode 0. The
    // refresh below brings the button back to the stored mode.
    EXPECT_TRUE(unpitched->GetValue());
    EXPECT_EQ(0, Project().GetZoneOfStroke(stroke->GetGlobalId())->GetParam(ZP::kZoneMode).AsInt());
    Project().RefreshAll();
    Pump();
    EXPECT_TRUE(pitched->GetValue());
}

TEST_F(InstrumentPage, TheNameMonitorFitsTheNameToEachDisplayAndTheProjectNameToTheFormat)
{
    Tone(60, 0.5);
    Show();
    auto* mainField = Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_VSMP_MAIN_NAME");
    auto* subField = Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_VSMP_SUB_NAME");
    auto* auxField = Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_VSMP_AUX_NAME");
    auto* row1 = Control<wxStaticText>(m_page, "ID_TEXT_LCD_ROW1");
    auto* row2 = Control<wxStaticText>(m_page, "ID_TEXT_LCD_ROW2");
    auto* oled = Control<wxStaticText>(m_page, "ID_TEXT_OLED_ROW1");
    auto* project = Control<wxStaticText>(m_page, "ID_TEXT_PROJECT_NAME");
    ASSERT_TRUE(mainField && subField && auxField && row1 && row2 && oled && project);
    // Hidden, but kept current: the name monitor, the sample zone box and the category combo.
    for (const char* id : {"ID_TEXT_LCD_ROW1", "ID_BUTTON_RENAME_PROJECT", "ID_CSPINCTRLNOTE_BASE_NOTE",
                           "ID_CHECKBOX_FOCUSED_SAMPLE_ENABLE", "ID_PANEL_CATEGORY_BOX"})
        EXPECT_FALSE(Control<wxWindow>(m_page, id)->IsShown()) << id;
    EXPECT_TRUE(Control<wxWindow>(m_page, "ID_LISTBOX_CATEGORY")->IsShown());
    struct SCase {
        const char* main;
        const char* sub;
        const char* aux;
    };
    // The names cover a short set, a main name too long to be taken as a usual case and a long sub
    // name, so the rows are checked with different fits and not only with text that passes through
    // unchanged.
    for (const SCase& c : {SCase{"Piano", "Soft", "Warm"}, SCase{"GrandConcertPianoLong", "Bright", "X"},
                           SCase{"Strings", "EnsembleLegato", "Slow"}}) {
        SCOPED_TRACE(c.main);
        TypeText(mainField, c.main);
        TypeText(subField, c.sub);
        TypeText(auxField, c.aux);
        // The expected rows come from the product's own fitting function, given the typed parts
        // and the project's category. The test therefore checks that the page passes the right
        // parts on and shows the result, not the fitting rules themselves.
        Kestor::Product::SInstrumentNameParts parts;
        parts.main = c.main;
        parts.sub = c.sub;
        parts.aux = c.aux;
        parts.category = Project().GetCategory();
        parts.subcategory = static_cast<uint8_t>(Project().GetSubCategory());
        Kestor::Product::SNameFit lcd1, lcd2, one;
        // Display kind 1 fills two rows, kind 2 only one, hence the extra output in the first
        // call.
        Kestor::Product::FitInstrumentName(1, parts, lcd1, &lcd2);
        Kestor::Product::FitInstrumentName(2, parts, one);
        const std::pair<wxStaticText*, const Kestor::Product::SNameFit*> rows[] = {
            {row1, &lcd1}, {row2, &lcd2}, {oled, &one}};
        for (const auto& [text, fit] : rows) {
            EXPECT_EQ(fit->text, text->GetLabel());
            // The fit's status decides the text colour, so a row with the right text in a stale
            // colour fails too.
            const Kestor::Product::SRgb rgb = Kestor::Product::NameStatusColour(fit->status);
            EXPECT_EQ(wxColour(rgb.red, rgb.green, rgb.blue), text->GetForegroundColour());
        }
        // The project name leaves the sub name out: the first row gives "Piano_Warm 3.0".
        EXPECT_EQ(wxString::Format("%s_%s %d.%1d", c.main, c.aux, 3, 0), project->GetLabel());
        EXPECT_TRUE(Control<wxButton>(m_page, "ID_BUTTON_RENAME_PROJECT")->IsEnabled());
    }
}

TEST_F(InstrumentPage, OpeningAProjectReadsTheNamePartsFromItsFileName)
{
    struct SCase {
        const char* path;
        const char* main;
        const char* sub;
        const char* aux;
        int revision;
    };
    // The second row relies on the first: the file name sets revision 15, the digits after the
    // point in 3.15, and the empty path clears the names but leaves that 15 in place. The name
    // without a second part leaves the sub name empty.
    const SCase cases[] = {
        {"/p/Strings_Warm 3.15.vsmpproj", "Strings", "", "Warm", 15},
        {"", "", "", "", 15}, // a new project keeps the revision
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The path must be set before the page is told, as the page reads the name parts from it.
        Project().SetPath(c.path);
        m_page->OnProjectOpened(&Project());
        EXPECT_EQ(c.main, m_page->GetMainName());
        EXPECT_EQ(c.main, Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_VSMP_MAIN_NAME")->GetValue());
        EXPECT_EQ(c.sub, Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_VSMP_SUB_NAME")->GetValue());
        EXPECT_EQ(c.aux, Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_VSMP_AUX_NAME")->GetValue());
        EXPECT_EQ(c.revision, m_page->GetRevision());
        EXPECT_TRUE(m_page->AreNamesChanged());
    }
}

// A project opened while another page is shown: the name display rows and
// the project name show its name when the page is shown.
TEST_F(InstrumentPage, ANameChangedWhileThePageIsNotShownIsOnItsDisplayRowsWhenShown)
{
    // The assertion below makes sure the page really is inactive when the project opens; otherwise
    // the rows could be updated at once and the test would prove nothing about showing it later.
    ShowPage(CTabBase::kPageSimple);
    ASSERT_FALSE(m_page->IsActive());
    Project().SetPath("/p/Strings_Warm 3.15.vsmpproj");
    m_page->OnProjectOpened(&Project());
    Show();
    Kestor::Product::SInstrumentNameParts parts;
    parts.main = "Strings";
    parts.aux = "Warm";
    // The revision from the file name goes into the fit as well, so the expected rows match what
    // the page read from the path.
    parts.version = 15;
    parts.category = Project().GetCategory();
    parts.subcategory = static_cast<uint8_t>(Project().GetSubCategory());
    Kestor::Product::SNameFit lcd1, lcd2, one;
    Kestor::Product::FitInstrumentName(1, parts, lcd1, &lcd2);
    Kestor::Product::FitInstrumentName(2, parts, one);
    const std::pair<const char*, const Kestor::Product::SNameFit*> rows[] = {
        {"ID_TEXT_LCD_ROW1", &lcd1}, {"ID_TEXT_LCD_ROW2", &lcd2}, {"ID_TEXT_OLED_ROW1", &one}};
    for (const auto& [id, fit] : rows) {
        SCOPED_TRACE(id);
        const auto* text = Control<wxStaticText>(m_page, id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(fit->text, text->GetLabel());
        const Kestor::Product::SRgb rgb = Kestor::Product::NameStatusColour(fit->status);
        EXPECT_EQ(wxColour(rgb.red, rgb.green, rgb.blue), text->GetForegroundColour());
    }
    EXPECT_EQ("Strings_Warm 3.15", Control<wxStaticText>(m_page, "ID_TEXT_PROJECT_NAME")->GetLabel());
    EXPECT_TRUE(Control<wxButton>(m_page, "ID_BUTTON_RENAME_PROJECT")->IsEnabled());
}

TEST_F(InstrumentPage, ItHostsTheKeyboardTheMapViewAndTheGainGraphInLineWithTheKeys)
{
    Tone(60, 0.5);
    Show();
    ASSERT_NE(m_page->GetTopPanel(), nullptr);
    ASSERT_NE(m_page->GetMapView(), nullptr);
    ASSERT_NE(m_page->GetNoteGraph(), nullptr);
    EXPECT_NE(m_page->GetTopPanel()->GetKeyboard(), nullptr);
    EXPECT_EQ(0, m_page->GetNoteGraph()->GetKind());
    // The map's peak is the source peak of the only stroke, 0.5.
    EXPECT_NEAR(0.5, m_page->GetMapView()->GetPeakLevel(), 1e-6);
    // The two strips share the height the boxes below leave (the page ends
    // with its boxes), stand in the program's dark colours and keep their dB
    // texts whole in a lane beside the keys.
    CPnlMapView* map = m_page->GetMapView();
    CPnlNoteAttrGraph* graph = m_page->GetNoteGraph();
    // Sizes mean something only once the frame has been laid out, so the geometry checks wait for
    // it and stop here if it does not happen.
    ASSERT_TRUE(ShowFrameUntilSized(graph));
    EXPECT_GT(map->GetSize().y, 50);
    EXPECT_NEAR(map->GetSize().y, graph->GetSize().y, 1);
    // Finds the lowest edge among the shown children; hidden boxes are skipped because they take
    // no part in the visible layout. At most 10 pixels may stay empty below it.
    int lowest = 0;
    for (wxWindow* child : m_page->GetChildren())
        if (child->IsShown())
            lowest = std::max(lowest, child->GetRect().GetBottom());
    EXPECT_GE(lowest, m_page->GetClientSize().y - 10);
    Kbd::CKeyboardPanelBase* keys = m_page->GetTopPanel()->GetKeyboard();
    // The span of the keys from the left edge of the lowest to the right edge of the highest.
    // Comparing it with positions inside the strips works because the strips stand in line with
    // the keyboard.
    const int x0 = keys->GetKeyLeft(keys->GetLowestKey());
    const int x1 = keys->GetKeyRight(keys->GetHighestKey());
    // Paints a strip into a bitmap of its client size, so its pixels can be read without the
    // screen. The bitmap is taken out of the device context before it is converted, as a selected
    // bitmap must not be used elsewhere.
    auto draw = [](wxWindow* strip, const std::function<void(wxDC&, int, int)>& paint) {
        const wxSize size = strip->GetClientSize();
        wxBitmap bitmap(size);
        wxMemoryDC dc(bitmap);
        paint(dc, size.x, size.y);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage mapPicture = draw(map, [map](wxDC& dc, int w, int h) { map->Draw(dc, w, h); });
    const wxImage graphPicture = draw(graph, [graph](wxDC& dc, int w, int h) { graph->Draw(dc, w, h); });
    // Both strips go through the same checks, each with its picture and the number of labels it
    // must have: six for the map and three for the graph.
    for (const auto& [strip, picture, rects, count] :
         {std::make_tuple(static_cast<wxWindow*>(map), mapPicture, map->GetLabelRects(), 6u),
          std::make_tuple(static_cast<wxWindow*>(graph), graphPicture, graph->GetLabelRects(), 3u)}) {
        // The pixel at (1, 1) is taken as the strip's background; it may be no brighter than the
        // program's colour 4.
        const wxColour ground(picture.GetRed(1, 1), picture.GetGreen(1, 1), picture.GetBlue(1, 1));
        EXPECT_LE(VeskTest::RelativeLuminance(ground), VeskTest::RelativeLuminance(CGuiStyle::GetColour(4)))
            << ground.GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_EQ(rects.size(), count);
        for (const wxRect& text : rects) {
            EXPECT_TRUE(wxRect(strip->GetClientSize()).Contains(text))
                << text.x << "," << text.y << " " << text.width << "x" << text.height;
            // A label must lie wholly left of the first key or wholly right of the last one, so
            // that no text covers the area above the keys.
            EXPECT_TRUE(text.GetRight() < x0 || text.x > x1) << text.x << " beside keys " << x0 << ".." << x1;
        }
    }
    // Without a focus the sample's controls rest and the file says so.
    Project().ClearFocus();
    Pump();
    EXPECT_EQ("No Audio File Opened", Control<wxStaticText>(m_page, "wxID_STATIC_CURRENT_FILE")->GetLabel());
    EXPECT_FALSE(Usable(Control<wxWindow>(m_page, "ID_SPINCTRL_STROKE_GAIN")));
}

} // namespace
} // namespace TabTest
