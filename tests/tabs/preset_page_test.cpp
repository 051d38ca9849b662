// The sample-preset page in the real view: its option groups and the
// release's fine steps, driven by the events of its controls and checked on
// the project's preset, in the number of syncs and after undo; and the
// boxes that fill the page.
#include "tab_fixture.h"

#include <functional>

#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_samp_preset.h"

namespace PresetPageTest {
namespace {

using TabTest::Control;
namespace PP = Project::PresetParam;

class SamplePreset : public TabTest::CTabTest {
protected:
    void SetUp() override
    {
        CTabTest::SetUp();
        ShowPage(CTabBase::kPageSampPreset);
        m_page = Page<CTabSampPreset>(CTabBase::kPageSampPreset);
        ASSERT_NE(m_page, nullptr);
    }
    int Preset(int id) { return Project().GetPreset().GetParam(id).AsInt(); }
    void SetPreset(int id, int value)
    {
        Project::CSyncScope scope(&Project());
        Project().SetPresetParam(id, Project::ParamValue::Int32(value));
    }
    // A click on an option, as the toolkit raises it (the button is on first).
    void Choose(const char* id)
    {
        auto* button = Control<wxRadioButton>(m_page, id);
        ASSERT_NE(button, nullptr) << id;
        button->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
        click.SetInt(1);
        TabTest::Send(button, click);
        Pump();
    }
    void Spin(bool up)
    {
        TabTest::Spin(m_page->GetReleaseSpin(), up);
        Pump();
    }
    // The ids of the buttons that are on.
    std::vector<int> OnButtons(int group)
    {
        std::vector<int> on;
        const std::vector<wxRadioButton*>& buttons = m_page->GetGroup(group);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->GetValue())
                on.push_back(static_cast<int>(i));
        return on;
    }
    CTabSampPreset* m_page = nullptr;
};

TEST_F(SamplePreset, EachOptionWritesItsPlaceInItsGroupAndEveryGroupInOneChange)
{
    // Layout: ten groups in their list order, the attack buttons hidden.
    const size_t sizes[CTabSampPreset::kGroupCount] = {3, 7, 10, 4, 2, 4, 6, 3, 3, 3};
    for (int group = 0; group < CTabSampPreset::kGroupCount; ++group) {
        ASSERT_EQ(sizes[group], m_page->GetGroup(group).size()) << group;
        for (wxRadioButton* button : m_page->GetGroup(group))
            EXPECT_EQ(group != CTabSampPreset::kAttack, button->IsShown()) << button->GetLabel();
    }
    // Every option's click writes its place; one change per click.
    const struct {
        const char* id;
        int param;
        int value;
    } rows[] = {
        {"ID_RADIOBUTTON_DCY_SUS", PP::kDecay, 5},       {"ID_RADIOBUTTON_DCY_45S", PP::kDecay, 6},
        {"ID_RADIOBUTTON_DCY_1S", PP::kDecay, 0},        {"ID_RADIOBUTTON_AMP_36DB", PP::kVelAmpl, 3},
        {"ID_RADIO_FLT_LP24DB", PP::kFltSlope, 1},       {"ID_RADIO_FLTKBT_33", PP::kFltKBT, 1},
        {"ID_RADIOBUTTON_FLTDYN_60HZ", PP::kVelTimbre, 5}, {"ID_RADIOBUTTON_PHASEVAR_HIGH", PP::kPhaseVar, 2},
        {"ID_RB_START_RND", PP::kRndStart, 2},           {"ID_RB_VM_LEGATO", PP::kVoiceMode, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        TabTest::CSyncCounter syncs(Project());
        Choose(row.id);
        EXPECT_EQ(row.value, Preset(row.param));
        EXPECT_EQ(1, syncs.syncs);
    }
    // A commit writes the release at its fine step, not at a button's.
    SetPreset(PP::kRelease, 50);
    Pump();
    Choose("ID_RB_VM_POLY");
    EXPECT_EQ(50, Preset(PP::kRelease));
    EXPECT_EQ(0, Preset(PP::kVoiceMode));
    // The whole commit is one step back.
    CUndoHistory::Get()->Undo();
    Pump();
    EXPECT_EQ(1, Preset(PP::kVoiceMode));
}

TEST_F(SamplePreset, TheReleaseHasItsButtonsAndItsFineStepsWithTheirTimes)
{
    // "0.5 s" stores step 49, whose time reads 505 ms.
    Choose("ID_RADIOBUTTON_REL_500MS");
    EXPECT_EQ(49, Preset(PP::kRelease));
    EXPECT_EQ("505 ms", m_page->GetReleaseText()->GetValue());
    EXPECT_EQ(49, m_page->GetReleaseSpin()->GetValue());
    EXPECT_EQ(std::vector<int>{4}, OnButtons(CTabSampPreset::kRelease));
    // A step between two buttons' steps: no button on.
    Spin(true);
    EXPECT_EQ(50, Preset(PP::kRelease));
    EXPECT_EQ("545 ms", m_page->GetReleaseText()->GetValue());
    EXPECT_TRUE(OnButtons(CTabSampPreset::kRelease).empty());
    // The ends hold.
    SetPreset(PP::kRelease, 0);
    Spin(false);
    EXPECT_EQ(0, Preset(PP::kRelease));
    EXPECT_EQ("3.0 ms", m_page->GetReleaseText()->GetValue());
    SetPreset(PP::kRelease, 127);
    Spin(true);
    EXPECT_EQ(127, Preset(PP::kRelease));
    EXPECT_EQ("45 s", m_page->GetReleaseText()->GetValue());
    // Every button and its step.
    const char* const buttons[] = {"ID_RADIOBUTTON_REL_25MS", "ID_RADIOBUTTON_REL_50MS", "ID_RADIOBUTTON_REL_100MS",
                                   "ID_RADIOBUTTON_REL_250MS", "ID_RADIOBUTTON_REL_500MS", "ID_RADIOBUTTON_REL_1S",
                                   "ID_RADIOBUTTON_REL_2S", "ID_RADIOBUTTON_REL_5S", "ID_RADIOBUTTON_REL_10S",
                                   "ID_RADIOBUTTON_REL_15S"};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        Choose(buttons[i]);
        EXPECT_EQ(CTabSampPreset::kReleaseValues[i], Preset(PP::kRelease)) << buttons[i];
        EXPECT_EQ(CTabSampPreset::kReleaseTexts[static_cast<size_t>(CTabSampPreset::kReleaseValues[i])],
                  m_page->GetReleaseText()->GetValue());
    }
}

TEST_F(SamplePreset, AValueNoButtonStandsForShowsNoButtonAndTheNextCommitWritesZero)
{
    SetPreset(PP::kDecay, 7); // as a file may hold it
    Pump();
    EXPECT_TRUE(OnButtons(CTabSampPreset::kDecay).empty());
    EXPECT_EQ(0, m_page->GetSelection(CTabSampPreset::kDecay));
    Choose("ID_RB_VM_MONO");
    EXPECT_EQ(0, Preset(PP::kDecay));
    EXPECT_EQ(2, Preset(PP::kVoiceMode));
    EXPECT_EQ(std::vector<int>{0}, OnButtons(CTabSampPreset::kDecay));
    // The attack is never changed here, but each commit writes back what it holds.
    SetPreset(PP::kAtkVelocityAmount, 2);
    Pump();
    Choose("ID_RB_VM_POLY");
    EXPECT_EQ(2, Preset(PP::kAtkVelocityAmount));
}

// The four boxes of options share the page below the top panel: together
// they reach its right and bottom edges (their borders apart).
TEST_F(SamplePreset, TheBoxesFillThePage)
{
    ASSERT_TRUE(ShowFrameUntilSized(m_page));
    // The boxes, wherever the layout puts them, in the page's coordinates.
    wxRect boxes;
    int count = 0;
    std::function<void(wxWindow&)> find = [&](wxWindow& window) {
        for (wxWindow* child : window.GetChildren()) {
            auto* box = dynamic_cast<wxStaticBox*>(child);
            const wxString label = box ? box->GetLabel() : wxString();
            if (box && (label == "Filter" || label == "Amplitude Envelope" || label == "Advanced" ||
                        label == "Voice Mode")) {
                const wxRect rect(m_page->ScreenToClient(box->GetScreenPosition()), box->GetSize());
                boxes = count++ == 0 ? rect : boxes.Union(rect);
            }
            find(*child);
        }
    };
    find(*m_page);
    ASSERT_EQ(count, 4);
    const wxSize page = m_page->GetClientSize();
    EXPECT_GE(boxes.GetRight(), page.x - 15) << boxes.GetRight() << " of " << page.x;
    EXPECT_GE(boxes.GetBottom(), page.y - 15) << boxes.GetBottom() << " of " << page.y;
}

} // namespace
} // namespace PresetPageTest
