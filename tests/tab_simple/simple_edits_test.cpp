// The page's direct edits of the focused and selected samples and zones and
// of the instrument: each one change of the project, one undo step that the
// page's undo button takes back, typed values kept inside the parameters'
// ranges, and nothing done (and nothing broken) without a focus.
#include "simple_fixture.h"

#include <cmath>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/image.h>

#include "kestor/product/categories.h"
#include "kestor/product/limits.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/loop_edit.h"
#include "widgets/check_combo_slider.h"
#include "widgets/media_buttons.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/text_ctrl.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;
namespace SysP = Project::SystemParam;

// Keeps the ids of the two samples that TwoSelected makes, not pointers: StrokeValue and Stroke
// look a sample up anew at each use, so the checks read what the project holds after an edit or an
// undo. Both are -1 in tests that add their own samples.
class SimpleEdits : public CSimpleTest {
protected:
    // Two samples on C4 and E4, both selected, C4 focused.
    void TwoSelected()
    {
        // AddSample focuses the sample it adds, so after these two lines E4 has the focus; the
        // block below hands it back to C4 and then adds E4 to the selection.
        m_first = AddSample("c4.wav", 60)->GetGlobalId();
        m_second = AddSample("e4.wav", 64, 44100, 330.0)->GetGlobalId();
        Project::CProject& p = Project();
        {
            Project::CSyncScope scope(&p);
            p.FocusStroke(m_first, false);
            // The first argument is the level of the selection: 1 for samples, 0 for zones.
            p.AddToSelection(1, m_second);
        }
        Pump();
        ASSERT_TRUE(p.HasMultipleSelected(1));
        ASSERT_EQ(p.GetFocusedStrokeId(), m_first);
    }
    // The gain is stored as a factor and turned into decibels here: a factor of 1 is 0 dB, a
    // factor of 2 about 6.02 dB.
    double Db(int strokeId) { return 20.0 * std::log10(StrokeValue(strokeId, SP::kGain)); }
    // The key of the zone that holds the stroke.
    int KeyOf(int strokeId)
    {
        // The key is the root key of the zone that contains the sample, so a sample moved to
        // another zone yields another number. An id found in no zone gives -1, which is no key.
        for (auto zone = Project().ZonesBegin(); zone != Project().ZonesEnd(); ++zone)
            for (const auto& stroke : (*zone)->GetStrokes())
                if (stroke->GetGlobalId() == strokeId)
                    return (*zone)->GetRootKey();
        return -1;
    }
    // Types into the name field, after what it holds (or instead of it).
    void Type(const wxString& text, bool replace = false)
    {
        // The letters go in one key at a time, so the page meets the half-typed names too. With
        // the caret at the end, a second call without replace continues the text of the first.
        auto* name = Control<CTextCtrl>("ID_TEXT_CTRL_CUSTOM");
        if (replace)
            name->SetText("");
        name->MoveCaretToEnd();
        for (wxUniChar c : text)
            name->HandleKey(static_cast<int>(c.GetValue()), false, false);
        Pump();
    }

    int m_first = -1;
    int m_second = -1;
};

} // namespace

TEST_F(SimpleEdits, FadeButtonsSwitchTheSelectedSamplesInOneStep)
{
    TwoSelected();
    // Read after the setup, so that whatever adding and selecting put into the undo history does
    // not count.
    const int steps = UndoSteps();
    Click("ID_TOGGLEBUTTON_FADEIN");
    for (int id : {m_first, m_second}) {
        EXPECT_EQ(StrokeValue(id, SP::kFadeInEnable), 1);
        EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeInLength), 441); // 10 ms
    }
    EXPECT_TRUE(Control<CButtonFadeIn>("ID_TOGGLEBUTTON_FADEIN")->GetValue());
    EXPECT_EQ(UndoSteps(), steps + 1);
    Click("ID_TOGGLEBUTTON_FADEOUT");
    for (int id : {m_first, m_second})
        EXPECT_EQ(StrokeValue(id, SP::kFadeOutEnable), 1);
    EXPECT_EQ(UndoSteps(), steps + 2);

    // The steps come off in reverse order. After the first undo the fade-in must still be on,
    // which shows that the two clicks did not merge into one step.
    Undo();
    for (int id : {m_first, m_second}) {
        EXPECT_EQ(StrokeValue(id, SP::kFadeOutEnable), 0);
        EXPECT_EQ(StrokeValue(id, SP::kFadeInEnable), 1);
    }
    Undo();
    for (int id : {m_first, m_second})
        EXPECT_EQ(StrokeValue(id, SP::kFadeInEnable), 0);
    EXPECT_FALSE(Control<CButtonFadeIn>("ID_TOGGLEBUTTON_FADEIN")->GetValue());
}

TEST_F(SimpleEdits, LoopButtonLoopsTheSelectedSamplesAndSetsTheirDecay)
{
    TwoSelected();
    // The fade-out goes on first because the loop button depends on it: with fading on, enabling
    // the loop enables the decay too. The count is read afterwards, so only the loop click is
    // measured.
    Click("ID_TOGGLEBUTTON_FADEOUT");
    const int steps = UndoSteps();
    Click("ID_TOGGLEBUTTON_LOOP_ENABLE");
    for (int id : {m_first, m_second}) {
        EXPECT_EQ(StrokeValue(id, SP::kLoopEnabled), 1);
        // Fading out and looping: the loop decays.
        EXPECT_EQ(StrokeValue(id, SP::kLoopDecayEnabled), 1);
    }
    EXPECT_EQ(Project().GetInstrumentParam(IP::kLoopDecayEnabled).AsInt(), 1);
    EXPECT_TRUE(Control<CButtonLoop>("ID_TOGGLEBUTTON_LOOP_ENABLE")->GetValue());
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    for (int id : {m_first, m_second}) {
        EXPECT_EQ(StrokeValue(id, SP::kLoopEnabled), 0);
        EXPECT_EQ(StrokeValue(id, SP::kLoopDecayEnabled), 0);
    }
    EXPECT_FALSE(Control<CButtonLoop>("ID_TOGGLEBUTTON_LOOP_ENABLE")->GetValue());
}

TEST_F(SimpleEdits, UnpitchedButtonSetsTheSelectedZonesMode)
{
    AddSample("c4.wav", 60);
    const int steps = UndoSteps();
    Click("ID_TOGGLEBUTTON_UNPITCHED");
    EXPECT_EQ(Project().GetFocusedZone()->GetParam(ZP::kZoneMode).AsInt(), 1);
    EXPECT_TRUE(Control<CButtonUnpitched>("ID_TOGGLEBUTTON_UNPITCHED")->GetValue());
    EXPECT_EQ(UndoSteps(), steps + 1);
    Click("ID_TOGGLEBUTTON_UNPITCHED");
    EXPECT_EQ(Project().GetFocusedZone()->GetParam(ZP::kZoneMode).AsInt(), 0);
    // The second click was a step of its own, so one undo brings back mode 1 and not the state
    // before both clicks.
    Undo();
    EXPECT_EQ(Project().GetFocusedZone()->GetParam(ZP::kZoneMode).AsInt(), 1);
}

TEST_F(SimpleEdits, FadeOutTimeIsTheFadeOrTheLoopsDecayAndStaysInRange)
{
    const int id = AddSample("c4.wav", 60)->GetGlobalId();
    const int steps = UndoSteps();
    // The field counts in milliseconds and the parameter in frames: 500 ms at 44100 frames a
    // second are 22050.
    Spin("ID_SPIN_FADEOUT", 500);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeOutLength), 22050);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // Typed beyond the range: the longest fade the parameter holds.
    Spin("ID_SPIN_FADEOUT", 1e9);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeOutLength), 96000);
    Spin("ID_SPIN_FADEOUT", -5);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeOutLength), 0);
    // With ACTION_RESET the 0 in the event is not the new value: the length becomes 9600 frames.
    // The reset is its own step, so the undo returns to the 0 that the held -5 left.
    Spin("ID_SPIN_FADEOUT", 0, CSpinCtrlCustomEvent::ACTION_RESET);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeOutLength), 9600);
    Undo();
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeOutLength), 0);

    // With the loop on, the time is the loop's decay in seconds.
    Click("ID_TOGGLEBUTTON_LOOP_ENABLE");
    // The same field now writes another parameter in another unit: 2500 ms become 2.5 s. The fade
    // length keeps the 0 from the undo above, which shows that it is left alone, and the upper end
    // is now 40 s.
    Spin("ID_SPIN_FADEOUT", 2500);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kLoopDecay), 2.5);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kFadeOutLength), 0);
    Spin("ID_SPIN_FADEOUT", 1e9);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kLoopDecay), 40);
}

TEST_F(SimpleEdits, GainOfOneSampleIsClampedToTheLevelRange)
{
    const int id = AddSample("c4.wav", 60)->GetGlobalId();
    const int steps = UndoSteps();
    Spin("ID_SPIN_SAMPLE_GAIN", 6);
    EXPECT_NEAR(Db(id), 6, 1e-9);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The level runs from -9 to 9 dB. A number outside is held at the nearer end, not refused: 20
    // becomes 9 and -40 becomes -9.
    Spin("ID_SPIN_SAMPLE_GAIN", 20);
    EXPECT_NEAR(Db(id), 9, 1e-9);
    Spin("ID_SPIN_SAMPLE_GAIN", -40);
    EXPECT_NEAR(Db(id), -9, 1e-9);
    Spin("ID_SPIN_SAMPLE_GAIN", 0, CSpinCtrlCustomEvent::ACTION_RESET);
    EXPECT_DOUBLE_EQ(StrokeValue(id, SP::kGain), 1);
    Undo();
    EXPECT_NEAR(Db(id), -9, 1e-9);
}

TEST_F(SimpleEdits, GainOfSeveralSamplesMovesThemAllByTheFocusedOnesStepInOneUndoStep)
{
    TwoSelected();
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        // Puts the second sample at 8 dB, a factor of about 2.51, without using the page. The
        // steps are counted after this, so the three undos at the end stop at 0 and 8 dB.
        p.SetStrokeParamAs(Stroke(m_second), SP::kGain,
                           Project::ParamValue(Project::ParamType::kDouble, std::pow(10.0, 8.0 / 20)), 0);
    }
    Pump();
    const int steps = UndoSteps();
    // The focused sample from 0 to 2 dB: the other from 8 to 10, held at 9.
    Spin("ID_SPIN_SAMPLE_GAIN", 2);
    EXPECT_NEAR(Db(m_first), 2, 1e-9);
    EXPECT_NEAR(Db(m_second), 9, 1e-9);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The focused sample goes from 2 to -3, a step of -5, and the other from 9 to 4. The step
    // starts from the held 9, not from the 10 it would have reached, so the distance between the
    // two is now 7 dB instead of 8.
    Spin("ID_SPIN_SAMPLE_GAIN", -3);
    EXPECT_NEAR(Db(m_first), -3, 1e-9);
    EXPECT_NEAR(Db(m_second), 4, 1e-9);
    EXPECT_EQ(UndoSteps(), steps + 2);
    // The focused sample's own value again: a step of the level control
    // (half a dB) towards 0 dB for all of them.
    Spin("ID_SPIN_SAMPLE_GAIN", -3);
    // Both levels go down by the same 0.5 dB: -3 to -3.5 and 4 to 3.5.
    EXPECT_NEAR(Db(m_first), -3.5, 1e-9);
    EXPECT_NEAR(Db(m_second), 3.5, 1e-9);
    Undo();
    Undo();
    EXPECT_NEAR(Db(m_first), 2, 1e-9);
    EXPECT_NEAR(Db(m_second), 9, 1e-9);
    // Undo brings back the earlier value of each sample and does not apply the step backwards: the
    // second returns from 9 to 8, where a step of -2 would give 7.
    Undo();
    EXPECT_NEAR(Db(m_first), 0, 1e-9);
    EXPECT_NEAR(Db(m_second), 8, 1e-9);
}

TEST_F(SimpleEdits, DetuneIsWholeCentsInsideTheRange)
{
    TwoSelected();
    const int steps = UndoSteps();
    // The fraction is dropped, 12.4 becoming 12, and the range is -50 to 50 cents. The checks look
    // now at one sample, now at the other, because the edit has to reach both.
    Spin("ID_SPIN_SIMPLE_DETUNE", 12.4);
    EXPECT_EQ(StrokeValue(m_first, SP::kDetune), 12);
    EXPECT_EQ(StrokeValue(m_second, SP::kDetune), 12);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Spin("ID_SPIN_SIMPLE_DETUNE", 300);
    EXPECT_EQ(StrokeValue(m_first, SP::kDetune), 50);
    Spin("ID_SPIN_SIMPLE_DETUNE", -300);
    EXPECT_EQ(StrokeValue(m_second, SP::kDetune), -50);
    Spin("ID_SPIN_SIMPLE_DETUNE", 0, CSpinCtrlCustomEvent::ACTION_RESET);
    EXPECT_EQ(StrokeValue(m_first, SP::kDetune), 0);
    Undo();
    EXPECT_EQ(StrokeValue(m_first, SP::kDetune), -50);
    EXPECT_EQ(StrokeValue(m_second, SP::kDetune), -50);
}

TEST_F(SimpleEdits, CrossFadeIsAPercentOfEachSelectedLoop)
{
    TwoSelected();
    Click("ID_TOGGLEBUTTON_LOOP_ENABLE");
    // Loops well after the samples' starts: room for every cross-fade.
    for (int id : {m_first, m_second})
        SetLoop(id, 20000, true);
    const int steps = UndoSteps();
    Spin("ID_SPIN_LOOP_XFADE", 30);
    EXPECT_EQ(CTabSimple::GetLastXFade(), 30);
    for (int id : {m_first, m_second})
        EXPECT_GT(StrokeValue(id, SP::kLoopXFadeLengthLong), 0) << id;
    EXPECT_EQ(UndoSteps(), steps + 1);
    // Kept as a yardstick: the checks below ask only whether other percentages give a shorter or
    // longer fade.
    const double thirty = StrokeValue(m_first, SP::kLoopXFadeLengthLong);
    Spin("ID_SPIN_LOOP_XFADE", 10);
    EXPECT_LT(StrokeValue(m_first, SP::kLoopXFadeLengthLong), thirty);
    Undo();
    EXPECT_DOUBLE_EQ(StrokeValue(m_first, SP::kLoopXFadeLengthLong), thirty);
    // Typed beyond the range: 100 percent, as far as the loop allows, which
    // is the value kept: the 20000 frames from the start to the loop of the
    // focused sample, of its 24100, 82 % (82.99).
    Spin("ID_SPIN_LOOP_XFADE", 250);
    EXPECT_EQ(CTabSimple::GetLastXFade(), 82);
    EXPECT_GE(StrokeValue(m_first, SP::kLoopXFadeLengthLong), thirty);
    Spin("ID_SPIN_LOOP_XFADE", 0, CSpinCtrlCustomEvent::ACTION_RESET);
    // After a reset the remembered percentage is the page's constant, not the 0 in the event. The
    // comparison with the length at 30 percent needs that constant to be below 30.
    EXPECT_EQ(CTabSimple::GetLastXFade(), CTabSimple::kResetXFadePercent);
    EXPECT_LT(StrokeValue(m_first, SP::kLoopXFadeLengthLong), thirty);
}

TEST_F(SimpleEdits, RootKeyMovesTheFocusedSampleWhichStaysFocused)
{
    const int id = AddSample("c4.wav", 60)->GetGlobalId();
    const int steps = UndoSteps();
    // No zone is on 64 yet. The sample has to turn up in one with the same id, still focused, and
    // with a selection of just itself.
    Spin("ID_SPIN_ROOT_KEY", 64);
    EXPECT_EQ(KeyOf(id), 64);
    EXPECT_EQ(Project().GetFocusedStrokeId(), id);
    EXPECT_EQ(Project().GetSelection(1), std::vector<int>{id});
    EXPECT_EQ(UndoSteps(), steps + 1);
    // Beyond the keyboard: the highest key the editor takes.
    Spin("ID_SPIN_ROOT_KEY", 200);
    const Kestor::Product::CLimits limits;
    EXPECT_EQ(KeyOf(id), limits.GetHighestKey());
    Undo();
    EXPECT_EQ(KeyOf(id), 64);
    Undo();
    EXPECT_EQ(KeyOf(id), 60);
}

TEST_F(SimpleEdits, ReanalyzeMovesTheSampleToItsDetectedKeyAndSaysSo)
{
    // The pitch comes from the tone in the file, not from its name or its key: 440 Hz is key 69,
    // nine semitones above the 60 it is placed on.
    const int id = AddSample("a4.wav", 60)->GetGlobalId(); // a 440 Hz tone on C4
    Click("ID_BUTTON_REANALYZE");
    EXPECT_EQ(KeyOf(id), 69);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].first.StartsWith("Sample Root Key detected: ")) << m_messages[0].first;
    EXPECT_EQ(m_messages[0].second, "Reanalyze Root Key");
    Undo();
    EXPECT_EQ(KeyOf(id), 60);

    // Silence has no pitch: the page says why nothing moved.
    m_messages.clear();
    Project::CProject& p = Project();
    // A frequency of 0 makes the silent file. AddSample also focuses it, and the button works on
    // the focused sample, hence the check before the click.
    const int quiet = AddSample("silence.wav", 50, 44100, 0.0)->GetGlobalId();
    ASSERT_EQ(p.GetFocusedStrokeId(), quiet);
    Click("ID_BUTTON_REANALYZE");
    EXPECT_EQ(KeyOf(quiet), 50);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].second, "Reanalyze Root Key Failed");
}

TEST_F(SimpleEdits, LoopTuneMovesTheLoopsEndByAHundredthOfAPeriod)
{
    const int id = AddSample("a4.wav", 69)->GetGlobalId();
    // A loop that ends before the end of the file: it can grow.
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        // The stop must be set before SetLoop, which works out the length from it: 40000 - 30000
        // gives 10000 frames, ending 4100 before the end of the file. In the other order the loop
        // would be made 14100 long, up to the file's end.
        p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 40000), 0);
    }
    SetLoop(id, 30000, true);
    const TabSimple::SLoopValues before(*Stroke(id));
    const int steps = UndoSteps();
    Click("ID_BUTTON_LOOP_TUNE_PLUS");
    const TabSimple::SLoopValues longer(*Stroke(id));
    // A period of 440 Hz is 44100 / 440 = 100.23 frames, so a hundredth is about 1.002. The
    // tolerance allows a slightly different period, but not a missing or a double step.
    EXPECT_NEAR(longer.GetLoopLength() - before.GetLoopLength(), 44100.0 / 440 / 100, 0.05);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The first click takes back the growth, the second goes a hundredth of a period below the
    // starting length. That is why two undos end at the longer loop and not at the first one.
    Click("ID_BUTTON_LOOP_TUNE_MINUS");
    Click("ID_BUTTON_LOOP_TUNE_MINUS");
    const TabSimple::SLoopValues shorter(*Stroke(id));
    EXPECT_NEAR(before.GetLoopLength() - shorter.GetLoopLength(), 44100.0 / 440 / 100, 0.05);
    Undo();
    Undo();
    EXPECT_NEAR(TabSimple::SLoopValues(*Stroke(id)).GetLoopLength(), longer.GetLoopLength(), 1e-6);
}

TEST_F(SimpleEdits, LoopCopyAllGivesEverySampleTheFocusedLoop)
{
    TwoSelected();
    const int third = AddSample("g4.wav", 67, 44100, 392.0)->GetGlobalId();
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.FocusStroke(m_first, false);
    }
    Pump();
    // Only the first sample may be looped here, as the check after the undo expects the other two
    // without a loop. Loop and fade-out are both switched on so that the copies must show the
    // decay as well.
    Click("ID_TOGGLEBUTTON_LOOP_ENABLE");
    Click("ID_TOGGLEBUTTON_FADEOUT");
    const TabSimple::SLoopValues source(*Stroke(m_first));
    ASSERT_TRUE(source.IsLoopEnabled());
    const int steps = UndoSteps();
    Menu(wxXmlResource::GetXRCID("ID_MENUITEM_LOOP_COPY_ALL"));
    EXPECT_EQ(UndoSteps(), steps + 1);
    for (int id : {m_second, third}) {
        const TabSimple::SLoopValues copy(*Stroke(id));
        EXPECT_TRUE(copy.IsLoopEnabled()) << id;
        EXPECT_EQ(StrokeValue(id, SP::kFadeOutEnable), 1);
        EXPECT_EQ(StrokeValue(id, SP::kLoopDecayEnabled), 1);
        // The loop start is compared as a distance from the sample's own start, so samples that
        // begin at different places in their files can match. Rounding may cost one frame.
        EXPECT_NEAR(copy.GetLoopStart() - copy.GetStart(), source.GetLoopStart() - source.GetStart(), 1);
    }
    Undo();
    for (int id : {m_second, third})
        EXPECT_FALSE(TabSimple::SLoopValues(*Stroke(id)).IsLoopEnabled()) << id;
}

TEST_F(SimpleEdits, NameIsStoredWhenItFitsTheInstrumentsDisplay)
{
    AddSample("c4.wav", 60);
    const int steps = UndoSteps();
    // The new project's name is in the field; typed instead of it.
    EXPECT_EQ(Control<CTextCtrl>("ID_TEXT_CTRL_CUSTOM")->GetText(), Project().GetInstrumentParam(IP::kName).GetText());
    Type("Pad", true);
    EXPECT_EQ(Project().GetInstrumentParam(IP::kName).GetText(), "Pad");
    EXPECT_GT(UndoSteps(), steps);
    auto* info = Control<wxStaticText>("ID_TEXT_INSTR_INFO");
    EXPECT_FALSE(info->IsShown());
    // Of a name too long for the display the instrument takes the longest
    // beginning that the display shows (104 pixels in its condensed font:
    // these 24 characters take 104); while it is typed, the field keeps the
    // whole text and the page says why it is cut.
    Type(" with a name far too long for any display");
    // The cut is made by width and not at a word's end, so the kept beginning includes the space
    // after "too". The "Pad" typed before counts towards the width.
    EXPECT_EQ(Project().GetInstrumentParam(IP::kName).GetText(), "Pad with a name far too ");
    EXPECT_EQ(Control<CTextCtrl>("ID_TEXT_CTRL_CUSTOM")->GetText(),
              "Pad with a name far too long for any display");
    EXPECT_TRUE(info->IsShown());
    EXPECT_EQ(info->GetLabel(), "Name is too long for Vesk display");
}

TEST_F(SimpleEdits, CategoryAndDynamicsSetTheInstrumentAndItsPreset)
{
    AddSample("c4.wav", 60);
    const auto& categories = Page().GetCategories();
    ASSERT_GT(categories.size(), 2u);
    const int steps = UndoSteps();
    const CTabSimple::SCategoryEntry& chosen = categories[2];
    Choose("ID_COMBO_CATEGORY", 2, chosen.text);
    // The position in the list is not the category number: the entry carries an index, which is
    // turned into the pair that the instrument stores. Of the subcategory only the low eight bits
    // are compared.
    const Kestor::Product::SCategoryPair pair = Kestor::Product::SCategoryIndex(chosen.index).GetEntry();
    EXPECT_EQ(Project().GetInstrumentParam(IP::kCategoryCategory).AsInt(), pair.category);
    EXPECT_EQ(Project().GetInstrumentParam(IP::kCategorySubCategory).AsInt(), pair.subcategory & 0xFF);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // Out of the list: nothing.
    Choose("ID_COMBO_CATEGORY", static_cast<int>(categories.size()), "");
    Choose("ID_COMBO_CATEGORY", -1, "");
    EXPECT_EQ(UndoSteps(), steps + 1);

    Click("ID_CHECKBOX_DYNAMICS");
    EXPECT_EQ(Project().GetInstrumentParam(IP::kCategoryDynamicsEnable).AsInt(),
              Control<CCheckBox>("ID_CHECKBOX_DYNAMICS")->GetValue() ? 1 : 0);
    EXPECT_EQ(UndoSteps(), steps + 2);
    Undo();
    Undo();
    EXPECT_EQ(Project().GetInstrumentParam(IP::kCategoryCategory).AsInt(),
              Project::InstrumentParamTable().GetDescriptors()[Project::InstrumentParamTable().SlotOf(IP::kCategoryCategory)]
                  .defaultValue.AsInt());
}

TEST_F(SimpleEdits, AudioFileListFocusesTheFirstSampleOfTheChosenFile)
{
    Project::CStroke* c4 = AddSample("c4.wav", 60);
    const int c4Media = c4->GetParam(SP::kFileID).AsInt();
    const int c4Id = c4->GetGlobalId();
    const int e4 = AddSample("e4.wav", 64, 44100, 330.0)->GetGlobalId();
    // A later part of the C4 file in a disabled zone and an earlier one in an enabled zone.
    const int late = AddStrokeOf(c4Media, 62, 20000, 40000)->GetGlobalId();
    ASSERT_EQ(Project().GetFocusedStrokeId(), e4);
    Choose("ID_COMBO_WAVFILE", 0, Project().GetMedia(c4Media)->GetDisplayName());
    EXPECT_EQ(Project().GetFocusedStrokeId(), c4Id);
    // With the first one's zone off, the sample of an enabled zone wins
    // though it starts later; with both off, the first again.
    auto setZone = [&](int key, bool on) {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetZoneParam(p.GetZoneByRootKey(key), ZP::kIsEnabled, Project::ParamValue::Bool(on));
        p.FocusStroke(e4, false);
    };
    setZone(60, false);
    Pump();
    Choose("ID_COMBO_WAVFILE", 0, Project().GetMedia(c4Media)->GetDisplayName());
    EXPECT_EQ(Project().GetFocusedStrokeId(), late);
    setZone(62, false);
    Pump();
    Choose("ID_COMBO_WAVFILE", 0, Project().GetMedia(c4Media)->GetDisplayName());
    EXPECT_EQ(Project().GetFocusedStrokeId(), c4Id);
    // A name that is no file of the project: nothing.
    Choose("ID_COMBO_WAVFILE", 0, "other.wav");
    EXPECT_EQ(Project().GetFocusedStrokeId(), c4Id);
}

TEST_F(SimpleEdits, ZoneSelectButtonSelectsTheFocusedZoneOrOnlyTheFocus)
{
    Project::CStroke* first = AddSample("c4.wav", 60);
    const int media = first->GetParam(SP::kFileID).AsInt();
    // The second sample shares the zone on key 60 but is not focused, so its selection tells a
    // selected zone from the focus alone.
    const int second = AddStrokeOf(media, 60, 0, 22050)->GetGlobalId();
    Project::CProject& p = Project();
    {
        Project::CSyncScope scope(&p);
        p.FocusStroke(first->GetGlobalId(), false);
    }
    Pump();
    const int zone = p.GetFocusedZoneId();
    Click("ID_BUTTON_ZONE_SELECT");
    EXPECT_TRUE(Project().IsSelected(0, zone));
    EXPECT_TRUE(Project().IsSelected(1, second));
    Click("ID_BUTTON_ZONE_SELECT");
    EXPECT_FALSE(Project().IsSelected(1, second));
}

// The calls build on one another, since the focus follows the order in which the samples were
// selected. After the third call that order is E4, C4, so the last removal hands the focus to E4.
TEST_F(SimpleEdits, ToggleStrokeSelectionKeepsOneSampleSelected)
{
    TwoSelected();
    // Removing the focused one that was selected first moves the focus to
    // the one selected after it (the focus never stays on an unselected sample).
    Page().ToggleStrokeSelection(m_first);
    EXPECT_FALSE(Project().IsSelected(1, m_first));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_second);
    // The only selected sample stays selected.
    Page().ToggleStrokeSelection(m_second);
    EXPECT_TRUE(Project().IsSelected(1, m_second));
    // Adding focuses it.
    Page().ToggleStrokeSelection(m_first);
    EXPECT_TRUE(Project().IsSelected(1, m_first));
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_first);
    // Removing the focused one moves the focus to the one selected before it.
    Page().ToggleStrokeSelection(m_first);
    EXPECT_EQ(Project().GetFocusedStrokeId(), m_second);
    EXPECT_EQ(Project().GetSelection(1), std::vector<int>{m_second});
}

TEST_F(SimpleEdits, SampleButtonMenuEnablesRemovesOrClearsTheSelectedSamples)
{
    Project::CStroke* first = AddSample("c4.wav", 60);
    const int media = first->GetParam(SP::kFileID).AsInt();
    const int firstId = first->GetGlobalId();
    const int second = AddStrokeOf(media, 60, 0, 22050)->GetGlobalId();
    // The 1 is the sample's position in the zone, so this is the menu of the second one. The
    // fixture's hook records the menu and Menu sends the choice, which then applies to the sample
    // ShowSampleMenu was called for, although the first has the focus.
    Page().ShowSampleMenu(1);
    ASSERT_FALSE(m_menus.empty());
    const int steps = UndoSteps();
    Menu(CTabSimple::kMenuActivateSample);
    // Enabling one sample disables the other and moves the focus along. All of it is one step, so
    // one undo enables the first again.
    EXPECT_EQ(StrokeValue(second, SP::kIsEnabled), 1);
    EXPECT_EQ(StrokeValue(firstId, SP::kIsEnabled), 0);
    EXPECT_EQ(Project().GetFocusedStrokeId(), second);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(StrokeValue(firstId, SP::kIsEnabled), 1);

    Page().ShowSampleMenu(1);
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.FocusStroke(second, false);
    }
    Pump();
    Menu(CTabSimple::kMenuRemoveSamples);
    // A removed sample is no longer found by its id; the undo brings it back under the same id.
    EXPECT_EQ(Stroke(second), nullptr);
    EXPECT_NE(Stroke(firstId), nullptr);
    Undo();
    EXPECT_NE(Stroke(second), nullptr);
}

TEST_F(SimpleEdits, SettingsOfThePageGoToTheSystemParameters)
{
    AddSample("c4.wav", 60);
    auto* quantize = Control<CCheckBox>("ID_CHECKBOX_LOOP_QUANTIZE");
    const bool before = Project().GetSystemParam(SysP::kLoopQuant).AsBool();
    Click("ID_CHECKBOX_LOOP_QUANTIZE");
    // This check alone would pass if the click did nothing, so the next one asks for a change as
    // well.
    EXPECT_EQ(Project().GetSystemParam(SysP::kLoopQuant).AsBool(), quantize->GetValue());
    EXPECT_NE(quantize->GetValue(), before);
    Click("ID_CHECKBOX_LOOP_OUTLINE");
    EXPECT_EQ(Project().GetSystemParam(SysP::kLoopOut).AsBool(),
              Control<CCheckBox>("ID_CHECKBOX_LOOP_OUTLINE")->GetValue());
    // The keyboard-play button shows its picture for the setting, set anew
    // only when the setting changes.
    auto* kbdPlay = Control<wxBitmapButton>("ID_BUTTON_KBD_PLAY");
    ASSERT_NE(kbdPlay, nullptr);
    auto picture = [&] {
        Pump();
        const wxImage image = kbdPlay->GetBitmapLabel().ConvertToImage();
        // The pictures are compared by their pixels: three bytes of colour for each, then the
        // transparency where there is one, so that pictures differing only in transparency count
        // as different.
        std::vector<unsigned char> pixels(image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3);
        if (image.HasAlpha())
            pixels.insert(pixels.end(), image.GetAlpha(), image.GetAlpha() + image.GetWidth() * image.GetHeight());
        return pixels;
    };
    const bool keyboard = Project().GetSystemParam(SysP::kPlayKbd).AsBool();
    const std::vector<unsigned char> first = picture();
    ASSERT_FALSE(first.empty());
    Click("ID_BUTTON_KBD_PLAY");
    EXPECT_NE(Project().GetSystemParam(SysP::kPlayKbd).AsBool(), keyboard);
    const std::vector<unsigned char> second = picture();
    EXPECT_NE(second, first);
    Project().RefreshAll(); // everything marked changed, the setting the same
    EXPECT_EQ(picture(), second);
    Click("ID_BUTTON_KBD_PLAY");
    EXPECT_EQ(Project().GetSystemParam(SysP::kPlayKbd).AsBool(), keyboard);
    EXPECT_EQ(picture(), first);
    auto* volume = Control<CSlider>("ID_SLIDER_VOLUME");
    // The event is built by hand and carries the position itself; the slider is not moved. Half of
    // the maximum means a volume of 0.5, with a tolerance because an odd maximum is halved
    // downwards.
    wxCommandEvent slide(wxEVT_SLIDER, volume->GetId());
    slide.SetEventObject(volume);
    slide.SetInt(volume->GetMax() / 2);
    volume->GetEventHandler()->ProcessEvent(slide);
    EXPECT_NEAR(Project().GetSystemParam(SysP::kVolume).GetNumber(), 0.5, 0.01);
    slide.SetInt(volume->GetMax() * 3);
    volume->GetEventHandler()->ProcessEvent(slide);
    EXPECT_DOUBLE_EQ(Project().GetSystemParam(SysP::kVolume).GetNumber(), 1.0);
}

TEST_F(SimpleEdits, WithoutAFocusEveryEditDoesNothing)
{
    // An empty project: no focus, no samples.
    ASSERT_FALSE(Project().HasFocus());
    const int steps = UndoSteps();
    for (const char* id : {"ID_TOGGLEBUTTON_FADEIN", "ID_TOGGLEBUTTON_FADEOUT", "ID_TOGGLEBUTTON_LOOP_ENABLE",
                           "ID_TOGGLEBUTTON_UNPITCHED", "ID_BUTTON_LOOP_TUNE_PLUS", "ID_BUTTON_LOOP_TUNE_MINUS",
                           "ID_BUTTON_ZONE_SELECT", "ID_BUTTON_REANALYZE", "ID_BUTTON_SHOW2",
                           "ID_TOGGLEBUTTON_ALL_X", "ID_TOGGLEBUTTON_SAMPLE", "ID_TOGGLEBUTTON_START",
                           "ID_TOGGLEBUTTON_LOOP"})
        Click(id);
    for (const char* id : {"ID_SPIN_FADEOUT", "ID_SPIN_SAMPLE_GAIN", "ID_SPIN_SIMPLE_DETUNE", "ID_SPIN_LOOP_XFADE",
                           "ID_SPIN_ROOT_KEY"}) {
        Spin(id, 5);
        Spin(id, 0, CSpinCtrlCustomEvent::ACTION_RESET);
    }
    Choose("ID_COMBO_WAVFILE", 0, "missing.wav");
    Menu(wxXmlResource::GetXRCID("ID_MENUITEM_LOOP_COPY_ALL"));
    for (int id : {static_cast<int>(CTabSimple::kMenuActivateSample), static_cast<int>(CTabSimple::kMenuRemoveSamples), static_cast<int>(CTabSimple::kMenuClearWarnings),
                   static_cast<int>(CTabSimple::kMenuZoomSelection), static_cast<int>(CTabSimple::kGraphSetStart),
                   static_cast<int>(CTabSimple::kGraphEnableSample), static_cast<int>(CTabSimple::kGraphRemoveSample),
                   static_cast<int>(CTabSimple::kGraphSplitSample)})
        Menu(id);
    Page().ShowSampleMenu(0);
    // The project is empty, so 12345 is the id of no sample.
    Page().ToggleStrokeSelection(12345);
    Page().EnableOnlyStroke(12345);
    Page().TuneLoop(1);
    Page().SelectFocusedOnly();
    // The reanalyze button stays quiet here too, while for a silent sample it reports a failure.
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(Project().GetZoneCount(), 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_launches.empty());
}

} // namespace SimpleTest
