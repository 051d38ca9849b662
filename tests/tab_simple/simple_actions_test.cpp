// The page's actions on samples and zones as a whole, through the real
// frame, view and keyboard: the sample buttons clicked with Ctrl, with
// Shift and without, a sample activated from its button, and a copied
// zone's properties pasted onto the selected zones.
#include "simple_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "held_keys.h"
#include "keyboard/key_geometry.h"
#include "keyboard/pnl_keyboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;

class SimpleActions : public CSimpleTest {
protected:
    void Set(Project::CStroke* stroke, int id, double value)
    {
        Project().SetStrokeParamAs(stroke, id, Project::ParamValue(stroke->GetParamDescriptor(id).defaultValue.GetType(), value),
                                   0);
    }
    void SetZone(Project::CZone* zone, int id, double value)
    {
        const Project::ParamTable& table = Project::ZoneParamTable();
        const int slot = table.SlotOf(id);
        Project().SetZoneParam(zone, id, Project::ParamValue(table.GetDescriptors()[slot].defaultValue.GetType(), value));
    }
    // Where the mouse presses sample button n of the focused zone: on its
    // body, or on its indicator (which makes it the zone's sample).
    wxPoint Button(int n, bool indicator = false)
    {
        CPnlKeyboard* keyboard = FindChild<CPnlKeyboard>(Page());
        EXPECT_NE(keyboard, nullptr);
        if (!keyboard)
            return {-1, -1};
        const wxSize size = keyboard->GetClientSize();
        const int part = indicator ? Kbd::kBlockIndicator : Kbd::kBlockBody;
        for (int y = 0; y < size.y; y += 2)
            for (int x = 0; x < size.x; x += 2)
                if (keyboard->BlockAtPoint({x, y}) == n && keyboard->BlockPartAtPoint({x, y}) == part)
                    return {x + 1, y + 1};
        return {-1, -1};
    }
    void Press(const wxPoint& at)
    {
        CPnlKeyboard* keyboard = FindChild<CPnlKeyboard>(Page());
        ASSERT_NE(at.x, -1);
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetEventObject(keyboard);
            event.SetId(keyboard->GetId());
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            keyboard->GetEventHandler()->ProcessEvent(event);
            Pump();
        }
    }
    std::vector<int> Selected()
    {
        std::vector<int> ids = Project().GetSelection(1);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool Enabled(int id) { return StrokeValue(id, SP::kIsEnabled) != 0; }
    // Three samples of one file in the zone of C4, the first one playing and focused.
    void ThreeInAZone()
    {
        Project::CStroke* first = AddSample("c4.wav", 60, 88200, 261.63);
        const int media = first->GetParam(SP::kFileID).AsInt();
        m_ids = {first->GetGlobalId(), AddStrokeOf(media, 60, 30000, 50000)->GetGlobalId(),
                 AddStrokeOf(media, 60, 60000, 80000)->GetGlobalId()};
        {
            Project::CProject& p = Project();
            Project::CSyncScope scope(&p);
            Set(Stroke(m_ids[1]), SP::kIsEnabled, 0);
            Set(Stroke(m_ids[2]), SP::kIsEnabled, 0);
            p.FocusStroke(m_ids[0], false);
        }
        Pump();
        ASSERT_EQ(Project().GetFocusedZone()->GetStrokeCount(), 3);
    }

    std::vector<int> m_ids;
};

} // namespace

TEST_F(SimpleActions, SampleButtonsFocusWithAClickToggleWithCtrlAndSelectARangeWithShift)
{
    ThreeInAZone();
    const std::vector<int> ids = m_ids;
    // A click focuses the third sample alone; which one plays stays.
    Press(Button(2));
    EXPECT_EQ(Project().GetFocusedStrokeId(), ids[2]);
    EXPECT_EQ(Selected(), std::vector<int>{ids[2]});
    EXPECT_TRUE(Enabled(ids[0]));
    EXPECT_FALSE(Enabled(ids[2]));
    {
        // Ctrl adds the first and focuses it; again, it goes and the focus returns.
        VeskTest::CHeldKeys ctrl(CModifierKeys::CTRL);
        Press(Button(0));
        EXPECT_EQ(Selected(), (std::vector<int>{ids[0], ids[2]}));
        EXPECT_EQ(Project().GetFocusedStrokeId(), ids[0]);
        Press(Button(0));
        EXPECT_EQ(Selected(), std::vector<int>{ids[2]});
        EXPECT_EQ(Project().GetFocusedStrokeId(), ids[2]);
        // The only selected sample stays selected.
        Press(Button(2));
        EXPECT_EQ(Selected(), std::vector<int>{ids[2]});
    }
    {
        // Shift: from the focused sample to the one clicked.
        VeskTest::CHeldKeys shift(CModifierKeys::SHIFT);
        Press(Button(0));
        EXPECT_EQ(Selected(), ids);
    }
    // A plain click on a selected sample focuses it and keeps the selection.
    Press(Button(1));
    EXPECT_EQ(Project().GetFocusedStrokeId(), ids[1]);
    EXPECT_EQ(Selected(), ids);
    EXPECT_TRUE(Enabled(ids[0]));
    EXPECT_FALSE(Enabled(ids[1]));
}

TEST_F(SimpleActions, ASampleButtonsIndicatorMakesItTheZonesSampleAndAgainSilencesTheZone)
{
    ThreeInAZone();
    const std::vector<int> ids = m_ids;
    Project::CZone* zone = Project().GetFocusedZone();
    const int steps = UndoSteps();
    // The second sample becomes the one the zone plays, and the focus.
    Press(Button(1, true));
    EXPECT_EQ(Project().GetFocusedStrokeId(), ids[1]);
    EXPECT_FALSE(Enabled(ids[0]));
    EXPECT_TRUE(Enabled(ids[1]));
    EXPECT_FALSE(Enabled(ids[2]));
    EXPECT_TRUE(Project().GetFocusedZone()->IsEnabled());
    EXPECT_EQ(UndoSteps(), steps + 1);
    // The zone's playing sample again: the zone goes silent, the sample stays chosen.
    Press(Button(1, true));
    zone = Project().GetFocusedZone();
    EXPECT_FALSE(zone->IsEnabled());
    EXPECT_TRUE(Enabled(ids[1]));
    EXPECT_EQ(Project().GetFocusedStrokeId(), ids[1]);
    // And once more: the zone plays it again.
    Press(Button(1, true));
    EXPECT_TRUE(Project().GetFocusedZone()->IsEnabled());
    EXPECT_TRUE(Enabled(ids[1]));
    EXPECT_FALSE(Enabled(ids[0]));
    EXPECT_EQ(UndoSteps(), steps + 3);
}

TEST_F(SimpleActions, PastedZonePropertiesReachTheSelectedZonesAndTheirSelectedSamples)
{
    // C4, the copied zone: a sample from 2000 looped from 20000 to 30000 with
    // a quarter cross-fade, fading out, louder and detuned; the zone in mode 2,
    // playback 1, one shot.
    Project::CStroke* source = AddSample("c4.wav", 60, 88200, 261.63);
    const int c4 = source->GetGlobalId();
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        Set(source, SP::kStart, 2000);
        Set(source, SP::kStop, 30000);
        Set(source, SP::kLoopEnabled, 1);
        Set(source, SP::kLoopStart, 20000);
        Set(source, SP::kLoopLengthLong, 10000);
        Set(source, SP::kLoopXFadeLengthLong, 2500);
        Set(source, SP::kFadeOutEnable, 1);
        Set(source, SP::kFadeOutLength, 3000);
        Set(source, SP::kGain, 0.5);
        Set(source, SP::kDetune, 12);
        Project::CZone* zone = p.GetZoneOfStroke(c4);
        SetZone(zone, ZP::kZoneMode, 2);
        SetZone(zone, ZP::kZonePlayback, 1);
        SetZone(zone, ZP::kIsOneShot, 1);
    }
    Pump();
    // E4 with two samples of which the focused one is selected; G4 selected as a zone only.
    Project::CStroke* e1 = AddSample("e4.wav", 64, 88200, 330.0);
    const int e = e1->GetGlobalId();
    const int e2 = AddStrokeOf(e1->GetParam(SP::kFileID).AsInt(), 64, 40000, 80000)->GetGlobalId();
    const int g = AddSample("g4.wav", 67, 88200, 392.0)->GetGlobalId();
    const Project::CZone* e4 = Project().GetZoneOfStroke(e);
    const Project::CZone* g4 = Project().GetZoneOfStroke(g);
    ASSERT_EQ(e4, Project().GetZoneOfStroke(e2));

    // Copied with the toolbar's copy button.
    m_carriedOut = {wxXmlResource::GetXRCID("ID_MENUITEM_COPY_ZONE"), wxXmlResource::GetXRCID("ID_MENUITEM_PASTE_ZONE")};
    Project().FocusStroke(c4, false);
    Pump();
    CSimpleTest::Click("ID_TOOL_BUTTON_COPY");
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.FocusStroke(e, false);
        p.SetSelection(0, {e4->GetId(), g4->GetId()});
    }
    Pump();
    ASSERT_EQ(Selected(), std::vector<int>{e});
    std::map<int, double> untouched;
    for (int id : {e2, g})
        for (int param : {SP::kGain, SP::kDetune, SP::kLoopEnabled, SP::kFadeOutEnable, SP::kStop})
            untouched[id * 100 + param] = StrokeValue(id, param);
    const int steps = UndoSteps();
    // Pasted with the toolbar's paste button.
    CSimpleTest::Click("ID_TOOL_BUTTON_PASTE");

    // Both zones take the three zone values.
    for (int id : {e, g}) {
        const Project::CZone* zone = Project().GetZoneOfStroke(id);
        EXPECT_EQ(zone->GetParam(ZP::kZoneMode).AsInt(), 2) << id;
        EXPECT_EQ(zone->GetParam(ZP::kZonePlayback).AsInt(), 1) << id;
        EXPECT_TRUE(zone->GetParam(ZP::kIsOneShot).AsBool()) << id;
    }
    // E4's selected sample takes the sample values and the loop, placed as
    // far from its own start (0) as the source's was from its start, and
    // whole cycles of its own pitch long (330 Hz: 133.6 frames).
    EXPECT_EQ(StrokeValue(e, SP::kGain), 0.5);
    EXPECT_EQ(StrokeValue(e, SP::kDetune), 12);
    EXPECT_EQ(StrokeValue(e, SP::kFadeOutEnable), 1);
    EXPECT_EQ(StrokeValue(e, SP::kFadeOutLength), 3000);
    EXPECT_EQ(StrokeValue(e, SP::kLoopEnabled), 1);
    const double cycle = 44100.0 / 330.0;
    const double length = StrokeValue(e, SP::kLoopLengthLong);
    EXPECT_NEAR(length, 10000, cycle);
    EXPECT_NEAR(length / cycle, std::round(length / cycle), 0.01);
    EXPECT_DOUBLE_EQ(StrokeValue(e, SP::kStop), StrokeValue(e, SP::kLoopStart) + length);
    EXPECT_NEAR(StrokeValue(e, SP::kLoopStart), StrokeValue(e, SP::kStart) + 18000, cycle);
    EXPECT_NEAR(StrokeValue(e, SP::kLoopXFadeLengthLong), 0.25 * length, 0.01 * length);
    EXPECT_EQ(StrokeValue(e, SP::kLoopDecayEnabled), 1);
    EXPECT_TRUE(Project().GetInstrumentParam(IP::kLoopDecayEnabled).AsBool());
    // The unselected samples keep theirs.
    for (const auto& [key, value] : untouched)
        EXPECT_EQ(StrokeValue(key / 100, key % 100), value) << "stroke " << key / 100 << " param " << key % 100;
    // One step of the undo history takes it all back.
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(StrokeValue(e, SP::kGain), 1);
    EXPECT_EQ(StrokeValue(e, SP::kLoopEnabled), 0);
    EXPECT_EQ(Project().GetZoneOfStroke(g)->GetParam(ZP::kZoneMode).AsInt(), 0);
}

} // namespace SimpleTest
