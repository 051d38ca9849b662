// The values of the simple page's spin controls dragged with the display's
// pointer in the real frame: ROOT KEY shows the key it reaches, through a
// save's end meanwhile, and moves the sample only when let go (showing the
// sample's key again when the move is refused); LEVEL, TUNE, FADE OUT (with
// its loop on or off) and X-FADE hold every selected sample (and the
// cross-fade remembered for new loops) from the press to the end, so that a
// call-off leaves them as at the press; a press that comes while a drag
// whose release went elsewhere is still held calls that drag off first; and
// the keys and commands that edit the focused zone, copy it, remove it or
// change the selection, which do so with no drag held, do nothing while a
// drag is held.
#include "frame_drag_fixture.h"

#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/status.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/widget_base.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;

class FrameRootKeyDrag : public FrameDrag {
protected:
    CSpinCtrlCustom& RootKey() const { return Spin("ID_SPIN_ROOT_KEY"); }
    wxString Shown() const { return RootKey().GetValueSegment()->GetLabel(); }
    int KeyOfTheSample() { return Project().GetZoneOfStroke(Sample().GetGlobalId())->GetRootKey(); }
    // The value as the control draws it now shows text in the colour of
    // its value at rest (the light one), not in the grey of a disabled
    // control.
    bool DrawnReadable() const
    {
        CButtonSegment2& value = *RootKey().GetValueSegment();
        const wxImage image = Picture(&value);
        const wxColour& text = value.GetColourSet(CWidgetBase::STATE_NORMAL)[4];
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (std::abs(image.GetRed(x, y) - text.Red()) < 24 && std::abs(image.GetGreen(x, y) - text.Green()) < 24 &&
                    std::abs(image.GetBlue(x, y) - text.Blue()) < 24)
                    return true;
        return false;
    }
};

// Several samples selected and their values dragged; the keys and commands
// pressed while a value drag is held.
class FrameValueDragHold : public FrameDrag {
protected:
    // The focus moved to the sample, a zone at a time, towards it: Ctrl+Left
    // to the next zone of the project's list, Ctrl+Right to the one before
    // (the moves stop at the ends).
    bool FocusOn(const Project::CStroke& stroke)
    {
        const auto& zones = Project().GetZones();
        auto place = [&](const Project::CZone* zone) {
            return std::find_if(zones.begin(), zones.end(), [&](const auto& z) { return z.get() == zone; }) -
                   zones.begin();
        };
        const auto target = place(Project().GetZoneOfStroke(stroke.GetGlobalId()));
        while (Project().GetFocusedStroke() != &stroke) {
            const auto focused = place(Project().GetFocusedZone());
            if (focused == target)
                return false;
            const auto next = focused + (target > focused ? 1 : -1);
            if (!Press(target > focused ? WXK_LEFT : WXK_RIGHT, [&] { return place(Project().GetFocusedZone()) == next; }))
                return false;
        }
        return true;
    }
    // Copies of the first sample of each zone, every value they hold.
    std::vector<Project::CStroke> Samples()
    {
        std::vector<Project::CStroke> samples;
        for (const auto& zone : Project().GetZones())
            samples.emplace_back(*zone->GetStrokeAt(0));
        return samples;
    }
    // The values of those samples that differ now, "zone N: id, id"; empty
    // when each holds every value it held then.
    std::string ChangedSince(const std::vector<Project::CStroke>& then)
    {
        std::string changed;
        const auto& zones = Project().GetZones();
        for (size_t zone = 0; zone < then.size() && zone < zones.size(); ++zone) {
            std::vector<int> ids;
            zones[zone]->GetStrokeAt(0)->DiffParams(then[zone], ids);
            if (ids.empty())
                continue;
            changed += "zone " + std::to_string(zone) + ":";
            for (int id : ids)
                changed += " " + std::to_string(id);
            changed += "; ";
        }
        return changed;
    }
};

} // namespace

// ROOT KEY ("B4") pressed on a saved project and slid 60 pixels up, the
// button held: the control shows each key the drag reaches, B5 at the end
// (12 steps of 5 pixels), in the colour of a value at rest, while the sample
// stays on B4 and the project saved. Called off (Escape; the mouse taken by
// a dialog and the button let go while it was up), the control shows B4
// again and the project and the files on the disk are as at the press. Let
// go, the sample moves to B5, the key shown: one step, which Ctrl+Z takes
// back to B4 and the saved state.
TEST_F(FrameRootKeyDrag, ItShowsTheKeyItReachesAndMovesTheSampleOnlyWhenLetGo)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_EQ(Shown(), "B4");
    const int key = KeyOfTheSample();
    const int steps = CUndoHistory::Get()->GetUndoCount();
    const std::string project = ReadBytes(ProjectFile());
    const std::string library = ReadBytes(Library());
    auto asAtThePress = [&] {
        EXPECT_TRUE(WaitFor([&] { return Shown() == "B4" && Status() == "Saved"; })) << Shown() << ", " << Describe();
        EXPECT_EQ(KeyOfTheSample(), key);
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
        EXPECT_EQ(ReadBytes(ProjectFile()), project);
        EXPECT_EQ(ReadBytes(Library()), library);
    };
    // Held half way, then all the way.
    auto grab = [&] {
        if (!GrabValue(RootKey(), wxPoint(0, -30), [&] { return Shown() == "F5"; }))
            return ::testing::AssertionFailure() << "half way the control shows " << Shown();
        if (KeyOfTheSample() != key || Project().IsModified())
            return ::testing::AssertionFailure() << "the sample moved half way: " << Describe();
        SlideTo(m_heldAt, m_heldAt + wxPoint(0, -30));
        m_heldAt += wxPoint(0, -30);
        if (!WaitFor([&] { return Shown() == "B5"; }))
            return ::testing::AssertionFailure() << "at 60 pixels the control shows " << Shown();
        return ::testing::AssertionSuccess();
    };
    const struct {
        const char* name;
        std::function<void()> callOff;
    } callOffs[] = {
        {"Escape", [&] { ASSERT_TRUE(KeyWhereThePointerIs(WXK_ESCAPE, wxMOD_NONE)); }},
        {"a dialog takes the mouse",
         [&] {
             bool shown = false;
             m_host.onModal = [&](wxDialog& dialog) {
                 dialog.CallAfter([&] {
                     shown = WaitFor([&] { return dialog.IsShownOnScreen(); });
                     wxUIActionSimulator().MouseUp();
                     dialog.EndModal(wxID_CANCEL);
                 });
                 return dialog.ShowModal();
             };
             wxUIActionSimulator().Char(',', wxMOD_CONTROL);
             EXPECT_TRUE(WaitFor([&] { return shown; }));
             m_host.onModal = nullptr;
             // The pointer moves on over the window, the button up.
             SlideTo(m_heldAt, m_valuePress);
         }},
    };
    for (const auto& callOff : callOffs) {
        SCOPED_TRACE(callOff.name);
        ASSERT_TRUE(grab());
        EXPECT_TRUE(DrawnReadable());
        EXPECT_EQ(KeyOfTheSample(), key);
        EXPECT_EQ(Status(), "Saved");
        callOff.callOff();
        EXPECT_TRUE(WaitFor([&] { return !RootKey().IsDragging(); }));
        asAtThePress();
        wxUIActionSimulator().MouseUp();
        EXPECT_TRUE(WaitFor([&] { return !RootKey().GetValueSegment()->IsPressed(); }));
        asAtThePress();
    }

    ASSERT_TRUE(grab());
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return KeyOfTheSample() == key + 12 && Status() == "Unsaved Changes"; }))
        << Describe();
    EXPECT_EQ(Shown(), "B5");
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
    EXPECT_TRUE(Press('z', [&] { return KeyOfTheSample() == key; })) << Describe();
    asAtThePress();
}

// ROOT KEY ("B4") held at B5 while the library run of a save (TUNE +, then
// Ctrl+S) ends: the run's end, which records the library and tells the
// page, leaves the control showing B5, and the let-go moves the sample
// there. Then B5 filled with the 16 samples a zone holds at most (B4's
// copied there) and B4 focused again: the drag to B5 shows B5 while held,
// but its let-go is a move the project refuses, so the sample stays on B4
// and no step is made; the control shows B4 as the let-go is handled.
TEST_F(FrameRootKeyDrag, ItKeepsTheKeyItReachesThroughASyncAndShowsTheSamplesKeyAfterARefusedMove)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    // The sample by its id: the zones of the project change.
    const int id = Sample().GetGlobalId();
    auto keyOf = [&] { return Project().GetZoneOfStroke(id)->GetRootKey(); };
    const int key = keyOf();
    ASSERT_TRUE(TunePlus());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Unsaved Changes"; })) << Status();
    m_holdEnds = true;
    const int runs = m_runs;
    ASSERT_TRUE(Press('s', [&] { return m_runs == runs + 1; }));
    ASSERT_TRUE(WaitFor([&] { return m_heldEnd.arrived; }));
    m_holdEnds = false;
    ASSERT_TRUE(GrabValue(RootKey(), wxPoint(0, -60), [&] { return Shown() == "B5"; })) << Shown();
    m_page->OnEncodeDone(m_heldEnd.result);
    ASSERT_TRUE(RunEnded());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Describe();
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(RootKey().IsDragging());
    EXPECT_EQ(Shown(), "B5");
    EXPECT_EQ(keyOf(), key);
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return keyOf() == key + 12 && Status() == "Unsaved Changes"; })) << Describe();
    EXPECT_EQ(Shown(), "B5");
    ASSERT_TRUE(Press('z', [&] { return keyOf() == key && Status() == "Saved"; })) << Describe();
    ASSERT_EQ(Shown(), "B4");

    // The copies are one step.
    const int steps = CUndoHistory::Get()->GetUndoCount() + 1;
    {
        Project::CSyncScope scope(&Project());
        for (int copy = 0; copy < 16; ++copy)
            ASSERT_TRUE(Project().DuplicateStroke(id, key + 12, true));
        ASSERT_TRUE(Project().FocusStroke(id, false));
    }
    ASSERT_TRUE(WaitFor([&] { return CUndoHistory::Get()->GetUndoCount() == steps; })) << Describe();
    ASSERT_EQ(Shown(), "B4");
    ASSERT_EQ(Project().GetZoneByRootKey(key + 12)->GetStrokeCount(), 16);
    ASSERT_TRUE(GrabValue(RootKey(), wxPoint(0, -60), [&] { return Shown() == "B5"; })) << Shown();
    // The release as the value sees it, where the pointer is: its handling
    // shows the sample's key, waiting for no later notice of the project.
    CButtonSegment2& value = *RootKey().GetValueSegment();
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(value.ScreenToClient(m_heldAt));
    release.SetEventObject(&value);
    value.GetEventHandler()->ProcessEvent(release);
    EXPECT_FALSE(RootKey().IsDragging());
    EXPECT_EQ(Shown(), "B4");
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return !value.IsPressed(); }));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(Shown(), "B4");
    EXPECT_EQ(keyOf(), key);
    EXPECT_EQ(Project().GetFocusedStrokeId(), id);
    EXPECT_EQ(Project().GetZoneByRootKey(key + 12)->GetStrokeCount(), 16);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
}

// LEVEL, TUNE, FADE OUT and X-FADE dragged with both samples of a saved
// project selected (Ctrl+A), their loops and fade-outs on, and FADE OUT
// again with their loops off (LOOP clicked, saved), where it is their
// fade-out's length: the drag changes both. Escape calls it off: both
// samples hold every value of the press, the cross-fade remembered for new
// loops is the press's (X-FADE shows it, two zones being selected), and the
// project is saved as it was. Let go, the drag is one step for both, which
// Ctrl+Z takes back.
TEST_F(FrameValueDragHold, EveryValueDragHoldsEverySelectedSample)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_NO_FATAL_FAILURE(SecondSample());
    for (const int id : {0, 1}) {
        Project::CStroke& stroke = *Project().GetZones()[id]->GetStrokeAt(0);
        ASSERT_TRUE(FocusOn(stroke));
        if (!stroke.GetParam(SP::kFadeOutEnable).AsBool())
            ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_FADEOUT",
                                    [&] { return stroke.GetParam(SP::kFadeOutEnable).AsBool(); }));
    }
    ASSERT_TRUE(Press('a', [&] { return Project().GetSelection(1).size() == 2; }));
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    std::string project = ReadBytes(ProjectFile());
    const struct {
        const char* name;
        const char* id;
        std::vector<int> params;
        bool looped;
    } rows[] = {
        {"LEVEL", "ID_SPIN_SAMPLE_GAIN", {SP::kGain}, true},
        {"TUNE", "ID_SPIN_SIMPLE_DETUNE", {SP::kDetune}, true},
        {"FADE OUT", "ID_SPIN_FADEOUT", {SP::kLoopDecay}, true},
        {"X-FADE", "ID_SPIN_LOOP_XFADE", {SP::kLoopXFadeShort, SP::kLoopXFadeLengthLong}, true},
        {"FADE OUT without a loop", "ID_SPIN_FADEOUT", {SP::kFadeOutLength}, false},
    };
    auto looped = [&](bool on) {
        for (const auto& zone : Project().GetZones())
            if (zone->GetStrokeAt(0)->GetParam(SP::kLoopEnabled).AsBool() != on)
                return false;
        return true;
    };
    using SValues = std::vector<double>;
    auto values = [&](const std::vector<int>& params) {
        SValues all;
        for (const auto& zone : Project().GetZones())
            for (int param : params)
                all.push_back(zone->GetStrokeAt(0)->GetParam(param).GetNumber());
        return all;
    };
    // Both samples changed from the values given.
    auto bothChanged = [&](const std::vector<int>& params, const SValues& from) {
        const SValues now = values(params);
        for (size_t zone = 0; zone < 2; ++zone) {
            bool changed = false;
            for (size_t i = 0; i < params.size(); ++i)
                changed = changed || now[zone * params.size() + i] != from[zone * params.size() + i];
            if (!changed)
                return false;
        }
        return true;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!looped(row.looped)) {
            ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return looped(row.looped); }));
            ASSERT_TRUE(SaveWithKeys()) << Describe();
            project = ReadBytes(ProjectFile());
        }
        CSpinCtrlCustom& spin = Spin(row.id);
        ASSERT_TRUE(spin.IsEnabled());
        const std::vector<Project::CStroke> atPress = Samples();
        const SValues own = values(row.params);
        const int lastXFade = CTabSimple::GetLastXFade();
        const int storedXFade = Status::ReadLoopXFade(Status::GetLoopXFadeSetting());
        const wxString xfadeShown = Spin("ID_SPIN_LOOP_XFADE").GetText();
        const int steps = CUndoHistory::Get()->GetUndoCount();

        ASSERT_TRUE(GrabValue(spin, wxPoint(30, 0), [&] { return bothChanged(row.params, own); })) << Describe();
        ASSERT_TRUE(KeyWhereThePointerIs(WXK_ESCAPE, wxMOD_NONE));
        EXPECT_TRUE(WaitFor([&] { return !spin.IsDragging() && Status() == "Saved"; })) << Describe();
        EXPECT_EQ(ChangedSince(atPress), "");
        EXPECT_EQ(values(row.params), own);
        EXPECT_EQ(CTabSimple::GetLastXFade(), lastXFade);
        EXPECT_EQ(Status::ReadLoopXFade(Status::GetLoopXFadeSetting()), storedXFade);
        EXPECT_EQ(Spin("ID_SPIN_LOOP_XFADE").GetText(), xfadeShown);
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
        EXPECT_EQ(ReadBytes(ProjectFile()), project);
        wxUIActionSimulator().MouseUp();
        EXPECT_TRUE(WaitFor([&] { return !spin.GetValueSegment()->IsPressed(); }));

        ASSERT_TRUE(GrabValue(spin, wxPoint(30, 0), [&] { return bothChanged(row.params, own); })) << Describe();
        wxUIActionSimulator().MouseUp();
        EXPECT_TRUE(WaitFor([&] { return !spin.IsDragging() && Status() == "Unsaved Changes"; })) << Describe();
        EXPECT_TRUE(bothChanged(row.params, own));
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
        EXPECT_TRUE(Press('z', [&] { return Status() == "Saved"; })) << Describe();
        EXPECT_EQ(ChangedSince(atPress), "");
        EXPECT_EQ(values(row.params), own);
        EXPECT_EQ(Project().GetSelection(1).size(), 2u);
    }
}

// TUNE dragged on a saved project and its release lost (the button went up
// where the control did not see it, and the next thing it sees is a new
// press): the new press calls the first drag off, so the value is the one
// of the first press again and the project saved, and the new drag starts
// from there; let go where it was pressed, nothing changed.
TEST_F(FrameValueDragHold, ANewPressCallsOffADragWhoseReleaseWentElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    const double tune = Detune();
    const int steps = CUndoHistory::Get()->GetUndoCount();
    const std::string project = ReadBytes(ProjectFile());
    ASSERT_TRUE(GrabTuneValue(30));
    ASSERT_TRUE(Project().IsModified());
    // The press the control sees next, where the pointer is.
    CButtonSegment2& value = *Tune().GetValueSegment();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(value.ScreenToClient(m_heldAt));
    press.m_leftDown = true;
    press.SetEventObject(&value);
    value.GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(Tune().IsDragging());
    EXPECT_TRUE(WaitFor([&] { return Detune() == tune && Status() == "Saved"; })) << Describe();
    EXPECT_EQ(Tune().GetValue(), tune);
    wxUIActionSimulator().MouseUp();
    EXPECT_TRUE(WaitFor([&] { return !Tune().IsDragging() && !value.IsPressed(); }));
    EXPECT_TRUE(WaitFor([&] { return Detune() == tune && Status() == "Saved"; })) << Describe();
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
    EXPECT_EQ(ReadBytes(ProjectFile()), project);
}

// Two samples, C5's LEVEL raised and its zone copied (Ctrl+C), B4 focused,
// saved. With no drag held the keys do their edits, each taken back by
// Ctrl+Z to the saved project: Ctrl+V pastes C5's level into B4, Delete
// removes B4 and Backspace C5, each focused (the question answered Yes).
// While B4's TUNE is dragged, Ctrl+C, Ctrl+V, Delete, Backspace and Ctrl+A,
// and the commands of the COPY, PASTE and REMOVE SAMPLE buttons, do
// nothing: B4 keeps its level, both samples stay, no question comes, the
// selection stays; the drag goes on and Escape leaves the project saved as
// it was. Ctrl+V then still pastes C5's level: the copies asked for during
// the drags took nothing.
TEST_F(FrameValueDragHold, EditKeysAndCommandsDoNothingWhileItIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(SavedLoopedProject());
    ASSERT_NO_FATAL_FAILURE(SecondSample());
    // The samples by their ids: an undo puts a copy of the project in place.
    const int copied = Project().GetFocusedStrokeId();
    const int focused = Project().GetZones()[Project().GetZones().front()->GetStrokeAt(0)->GetGlobalId() == copied ? 1 : 0]
                            ->GetStrokeAt(0)
                            ->GetGlobalId();
    auto gainOf = [&](int id) { return Project().GetStroke(id)->GetParam(SP::kGain).GetNumber(); };
    auto tuneOf = [&](int id) { return Project().GetStroke(id)->GetParam(SP::kDetune).GetNumber(); };
    const double copiedGain = gainOf(copied);
    ASSERT_TRUE(ClickAt(*Spin("ID_SPIN_SAMPLE_GAIN").GetPlusSegment(), wxPoint(5, 5),
                        [&] { return gainOf(copied) != copiedGain; }));
    const int released = m_keyUps.count;
    ASSERT_TRUE(Press('c', [&] { return m_keyUps.count > released; }));
    ASSERT_TRUE(FocusOn(*Project().GetStroke(focused)));
    ASSERT_TRUE(SaveWithKeys()) << Describe();
    const double gain = gainOf(focused);
    const double tune = tuneOf(focused);
    const double raised = gainOf(copied);
    ASSERT_NE(gain, raised);
    auto pastesC5 = [&] { return Press('v', [&] { return gainOf(focused) == raised; }); };
    // A removal asked about and answered Yes, until the samples left are
    // those given.
    auto removes = [&](int key, const std::vector<int>& left) {
        const size_t questions = m_host.questions.size();
        m_host.answers.push_back(wxYES);
        const bool removed = Press(
            key,
            [&] {
                std::vector<int> ids;
                for (const auto& zone : Project().GetZones())
                    for (int i = 0; i < zone->GetStrokeCount(); ++i)
                        ids.push_back(zone->GetStrokeAt(static_cast<size_t>(i))->GetGlobalId());
                return ids == left;
            },
            wxMOD_NONE);
        m_host.answers.clear();
        return removed && m_host.questions.size() == questions + 1;
    };
    const struct {
        const char* name;
        std::function<bool()> edit;
    } edits[] = {
        {"Ctrl+V", pastesC5},
        {"Delete", [&] { return removes(WXK_DELETE, {copied}); }},
        {"Backspace", [&] { return FocusOn(*Project().GetStroke(copied)) && removes(WXK_BACK, {focused}); }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_TRUE(edit.edit()) << Status() << ", " << Project().GetStrokeCount() << " samples";
        ASSERT_TRUE(Press('z', [&] { return Project().GetStrokeCount() == 2 && Status() == "Saved"; }))
            << Status() << ", " << Project().GetStrokeCount() << " samples";
        EXPECT_EQ(gainOf(focused), gain);
        EXPECT_EQ(gainOf(copied), raised);
        ASSERT_TRUE(FocusOn(*Project().GetStroke(focused)));
        EXPECT_EQ(Project().GetSelection(1), std::vector<int>{focused});
    }
    const std::string project = ReadBytes(ProjectFile());

    const struct {
        const char* name;
        std::function<bool()> act;
    } rows[] = {
        {"Ctrl+C", [&] { return KeyWhereThePointerIs('c', wxMOD_CONTROL); }},
        {"Ctrl+V", [&] { return KeyWhereThePointerIs('v', wxMOD_CONTROL); }},
        {"Delete", [&] { return KeyWhereThePointerIs(WXK_DELETE, wxMOD_NONE); }},
        {"Backspace", [&] { return KeyWhereThePointerIs(WXK_BACK, wxMOD_NONE); }},
        {"Ctrl+A", [&] { return KeyWhereThePointerIs('a', wxMOD_CONTROL); }},
        {"COPY", [&] { return Send("ID_MENUITEM_COPY_ZONE"); }},
        {"PASTE", [&] { return Send("ID_MENUITEM_PASTE_ZONE"); }},
        {"REMOVE SAMPLE", [&] { return Send("ID_MENUITEM_REMOVE"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t questions = m_ui.questions.size() + m_host.questions.size();
        const int steps = CUndoHistory::Get()->GetUndoCount();
        ASSERT_TRUE(GrabValue(Tune(), wxPoint(30, 0), [&] { return tuneOf(focused) != tune; }));
        ASSERT_TRUE(row.act());
        VeskTest::PumpPendingEvents();
        EXPECT_TRUE(Tune().IsDragging());
        EXPECT_EQ(Project().GetStrokeCount(), 2);
        EXPECT_EQ(Project().GetFocusedStrokeId(), focused);
        EXPECT_EQ(Project().GetSelection(1), std::vector<int>{focused});
        EXPECT_EQ(gainOf(focused), gain);
        EXPECT_EQ(m_ui.questions.size() + m_host.questions.size(), questions);
        ASSERT_TRUE(KeyWhereThePointerIs(WXK_ESCAPE, wxMOD_NONE));
        wxUIActionSimulator().MouseUp();
        EXPECT_TRUE(WaitFor([&] { return !Tune().IsDragging() && !Tune().GetValueSegment()->IsPressed(); }));
        EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Describe();
        EXPECT_EQ(gainOf(focused), gain);
        EXPECT_EQ(tuneOf(focused), tune);
        EXPECT_EQ(Project().GetSelection(1), std::vector<int>{focused});
        EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps);
        EXPECT_EQ(ReadBytes(ProjectFile()), project);
    }
    EXPECT_TRUE(pastesC5()) << Describe();
}

} // namespace FrameTest
