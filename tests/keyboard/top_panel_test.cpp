// The top panel built from its layout: the keyboard inside it, the texts and
// controls that follow the system settings and the focus, the settings the
// user changes through it, the sections and the fitting of the keyboard.
#include "keyboard_fixture.h"

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "keyboard/layout_classes.h"
#include "keyboard/top_panel.h"
#include "keyboard_gallery.h"
#include "project/param_tables.h"
#include "widgets/xml_handlers.h"

#include <wx/xrc/xmlres.h>

using namespace KbdTest;
using namespace Project;

namespace {

// Runs before each test of the fixture, so registering the layout classes has to report the same
// count of 4 on repeated calls as on the first.
void LoadTopPanelLayout()
{
    EnsureTopPanelLayout();
    EXPECT_EQ(Kbd::RegisterLayoutClasses(), 4);
}

class TopPanelTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // The layout has to be loaded before the panel is created below, because the panel builds
        // its controls from it.
        LoadTopPanelLayout();
        // A page: the top panel across its width, above the editor.
        page = new wxPanel(frame, wxID_ANY, wxPoint(0, 150), wxSize(1200, 400));
        top = new CTopPanel;
        // Created in two steps; as a child window it belongs to the page, which deletes it, so the
        // fixture keeps only a plain pointer.
        top->Create(page, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(top, 0, wxGROW);
        page->SetSizer(sizer);
        page->Layout();
        view.followers.push_back(top);
        Pump();
    }
    void TearDown() override
    {
        // Emptied first, so that neither the settings restored below nor the base class's teardown
        // finds this test's panel in the list.
        view.followers.clear();
        // The system settings live as long as the program: back to their defaults.
        P().SetSystemParam(SystemParam::kVolume, ParamValue::Float(0.75f));
        P().SetSystemParam(SystemParam::kPlayerOpen, ParamValue::Bool(true));
        P().SetSystemParam(SystemParam::kAutoFocus, ParamValue::Bool(true));
        P().SetSystemParam(SystemParam::kDownload, ParamValue::Bool(true));
        P().SetSystemParam(SystemParam::kVsmpSize, ParamValue::UInt32(0));
        KeyboardTest::TearDown();
    }
    // Stores a setting and pumps the events, so that a test can check the panel's controls on the
    // very next line.
    void Set(int id, const ParamValue& value)
    {
        P().SetSystemParam(id, value);
        Pump();
    }
    // Reads any setting as a number; a boolean comes back as 0 or 1.
    double System(int id) { return P().GetSystemParam(id).GetNumber(); }

    wxPanel* page = nullptr;
    CTopPanel* top = nullptr;
};

} // namespace

TEST(TopPanelText, SizeOfTheGeneratedInstrument)
{
    // The unit changes at 1000 KB, not at 1024: 999 * 1024 bytes still read as KB, while 1000 *
    // 1024 are 0.98 MB and show as 1.0 with one decimal. Zero means no size is known, but 500
    // bytes are a size and give 0 KB.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "Size n/a"},           {500, "Size 0 KB"},         {999 * 1024, "Size 999 KB"},
        {1000 * 1024, "Size 1.0 MB"}, {1536 * 1024, "Size 1.5 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CTopPanel::FormatSizeText(bytes, false), text) << bytes;
    // The second argument leaves out the leading word, for zero as well.
    EXPECT_EQ(CTopPanel::FormatSizeText(2048, true), "2 KB");
    EXPECT_EQ(CTopPanel::FormatSizeText(0, true), "n/a");
}

TEST_F(TopPanelTest, BuildsFromItsLayoutWithTheKeyboardInside)
{
    ASSERT_TRUE(top->GetKeyboardPanel());
    EXPECT_EQ(top->GetKeyboard(), static_cast<Kbd::CKeyboardPanelBase*>(top->GetKeyboardPanel()));
    const auto& panels = engine->GetPanels();
    EXPECT_NE(std::find(panels.begin(), panels.end(), top->GetKeyboardPanel()), panels.end());
    // These are the texts before any refresh; "Zones: -" has a space that the refreshed text
    // lacks, which tells the two states apart in the next test.
    EXPECT_EQ(top->GetNoteText()->GetLabel(), "C#4");
    EXPECT_EQ(top->GetZoneCountText()->GetLabel(), "Zones: -");
    EXPECT_EQ(top->GetSizeText()->GetLabel(), "Size --.-- KB");
    EXPECT_TRUE(top->GetDownloadBox()->GetValue());
    // Unchecked although the setting starts as true: the box shows the setting only once a change
    // of it has reached the panel.
    EXPECT_FALSE(top->GetAutoFocusBox()->GetValue());
    EXPECT_EQ(top->GetVolumeSlider()->GetMax(), 100);
    EXPECT_EQ(top->GetPlayButton()->GetToolTipText(), "Play audio");
    EXPECT_TRUE(top->GetPlayButton()->GetBitmapLabel().IsOk());
    for (int section = 0; section < CTopPanel::kSectionCount; ++section)
        EXPECT_TRUE(top->IsSectionShown(section));
}

TEST_F(TopPanelTest, FollowsTheFocusAndTheSystemSettings)
{
    // With no zone there is no focus, so the refresh puts dashes in place of the first texts.
    P().RefreshAll();
    Pump();
    EXPECT_EQ(top->GetNoteText()->GetLabel(), "-");
    EXPECT_EQ(top->GetZoneCountText()->GetLabel(), "Zones:-");
    Zone(61);
    Zone(64);
    Sync();
    FocusKey(61);
    EXPECT_EQ(top->GetNoteText()->GetLabel(), "C#4");
    EXPECT_EQ(top->GetZoneCountText()->GetLabel(), "Zones:2");
    Set(SystemParam::kVolume, ParamValue::Float(0.5f));
    // The setting runs from 0 to 1 and the slider to 100, so 0.5 becomes 50.
    EXPECT_EQ(top->GetVolumeSlider()->GetValue(), 50);
    EXPECT_EQ(top->GetVolumeSlider()->GetToolTipText(), "Audio level: 50%");
    // The size of the library the project records a checksum of.
    P().SetInstrumentParam(InstrumentParam::kCrc, ParamValue::UInt32(1234));
    Set(SystemParam::kVsmpSize, ParamValue::UInt32(1536 * 1024));
    EXPECT_EQ(top->GetSizeText()->GetLabel(), "Size 1.5 MB");
    Set(SystemParam::kDownload, ParamValue::Bool(false));
    EXPECT_FALSE(top->GetDownloadBox()->GetValue());
    // The setting is already true while the box is unchecked; going through false makes the second
    // call a real change.
    Set(SystemParam::kAutoFocus, ParamValue::Bool(false));
    Set(SystemParam::kAutoFocus, ParamValue::Bool(true));
    EXPECT_TRUE(top->GetAutoFocusBox()->GetValue());
    Set(SystemParam::kPlayerOpen, ParamValue::Bool(false));
    EXPECT_FALSE(top->GetPlayButton()->IsEnabled());
    EXPECT_EQ(top->GetStopButton()->GetToolTipText(), "Please select audio device");
    Set(SystemParam::kPlayerOpen, ParamValue::Bool(true));
    EXPECT_TRUE(top->GetPlayButton()->IsEnabled());
    EXPECT_TRUE(top->GetVolumeSlider()->IsEnabled());
    EXPECT_EQ(top->GetPlayButton()->GetToolTipText(), "Play selected sample");
    EXPECT_EQ(top->GetStopButton()->GetToolTipText(), "Stop playback");

    // A hidden Focus section is not kept up to date.
    top->ShowSection(CTopPanel::kFocus, false);
    // The focus moves on to key 64, but the text must stay at the name of key 61.
    FocusKey(64);
    EXPECT_EQ(top->GetNoteText()->GetLabel(), "C#4");
}

TEST_F(TopPanelTest, TheUsersChangesBecomeSystemSettings)
{
    // SetValue changes the box without sending an event, so the event of a user's click is built
    // and sent by hand.
    auto click = [](wxCheckBox* box, bool checked) {
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(checked);
        box->GetEventHandler()->ProcessEvent(event);
    };
    click(top->GetDownloadBox(), false);
    EXPECT_EQ(System(SystemParam::kDownload), 0);
    click(top->GetAutoFocusBox(), false);
    EXPECT_EQ(System(SystemParam::kAutoFocus), 0);
    // A drag, a single step and the end of a change must each store the volume. The slider itself
    // is not moved, so 0.25 can only come from the event's position, 25 of 100. Setting 0.75 after
    // each round keeps one event's result from passing for the next one's.
    for (wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_CHANGED}) {
        wxScrollEvent scroll(type, top->GetVolumeSlider()->GetId(), 25);
        scroll.SetEventObject(top->GetVolumeSlider());
        top->GetVolumeSlider()->GetEventHandler()->ProcessEvent(scroll);
        EXPECT_FLOAT_EQ(System(SystemParam::kVolume), 0.25);
        Set(SystemParam::kVolume, ParamValue::Float(0.75f));
    }
}

TEST_F(TopPanelTest, TheKeyboardTakesTheWidthTheSectionsLeave)
{
    int relayouts = 0;
    // The handler refers to a local counter, so it has to be removed before the test returns.
    SetAppRequestRelayoutHandler([&] { ++relayouts; });
    const int all = top->KeyboardWidthFor(1200);
    EXPECT_LT(all, 1200);
    // Too little room for sections and keyboard together: the width stops at the minimum instead
    // of shrinking further.
    EXPECT_EQ(top->KeyboardWidthFor(400), CTopPanel::kMinKeyboardWidth);
    top->ShowSection(CTopPanel::kFocus, false);
    const int withoutFocus = top->KeyboardWidthFor(1200);
    EXPECT_GT(withoutFocus, all);
    // The simple page: a bare keyboard over the whole width.
    top->ShowSection(CTopPanel::kInstrument, false);
    top->ShowSection(CTopPanel::kPlayer, false);
    EXPECT_EQ(top->KeyboardWidthFor(1200), 1200);
    top->FitKeyboard(1200, 120);
    // Fitting again to the same size must leave the same result, which the checks below read.
    top->FitKeyboard(1200, 120);
    const Kbd::SKeyMetrics& m = top->GetKeyboardPanel()->GetGeometry().GetMetrics();
    // Key widths are rounded down to an even number: 1200 / 56 is 21, less the remainder 1 gives
    // 20.
    EXPECT_EQ(m.whiteKeyWidth, 1200 / 56 - (1200 / 56) % 2);
    const int height = m.whiteKeyHeight + m.zoneBandHeight + m.headerHeight;
    EXPECT_EQ(top->GetKeyboardPanel()->GetSize().y, height);
    EXPECT_GE(top->GetSize().y, height); // the page made room for it
    EXPECT_GE(relayouts, 1);
    SetAppRequestRelayoutHandler(nullptr);

    // The help of the top panel is its keyboard's.
    Zone(60);
    Sync();
    // Four pixels below the end of the black keys, so the point lies on the white key 60 itself,
    // under the header and the zone band.
    const wxPoint key = top->GetKeyboardPanel()->ClientToScreen(wxPoint(
        top->GetKeyboardPanel()->GetKeyCentre(60), m.headerHeight + m.zoneBandHeight + m.blackKeyHeight + 4));
    wxPoint offset;
    EXPECT_EQ(top->GetHelpId(key, offset), CPnlKeyboard::kHelpRootKey);
    EXPECT_EQ(offset.y, m.zoneBandHeight);
}
