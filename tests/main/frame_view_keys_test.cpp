// Key commands pressed on the real keyboard of the (virtual) display reach
// the view through the main frame's routing and change the project: the
// arrow keys move the focus, Escape narrows the selection, Ctrl+A selects
// everything, Delete asks before it removes.
#include "frame_fixture.h"

#include <wx/app.h>

#include "main_frame.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/tab_base.h"

namespace FrameTest {
namespace {

using ViewKeys = CFrameTest;

TEST_F(ViewKeys, KeysPressedOnTheKeyboardBecomeTheViewsCommands)
{
    using namespace Project;
    CProject& project = Project();
    {
        CSyncScope scope(&project);
        auto media = std::make_unique<CMediaFile>(L"/m/a.wav", 44100);
        media->SetId(project.NewMediaId());
        const int mediaId = project.AdoptMedia(std::move(media))->GetId();
        // Zones on 60 (two strokes), 64 and 67.
        for (const auto& [root, strokes] : {std::pair{60, 2}, {64, 1}, {67, 1}}) {
            auto zone = std::make_unique<CZone>(root);
            zone->SetId(project.NewZoneId());
            zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
            zone->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(root));
            zone->SetParam(ZoneParam::kTopNote, ParamValue::Int32(root + 2));
            for (int s = 0; s < strokes; ++s) {
                auto stroke = std::make_unique<CStroke>(project.NewStrokeId());
                stroke->StoreParam(StrokeParam::kFileID, ParamValue::Int32(mediaId));
                stroke->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(true));
                zone->AdoptStroke(std::move(stroke));
            }
            project.AdoptZone(std::move(zone));
        }
        project.SortZones();
        project.FocusKey(60, false);
        project.SetSystemParam(SystemParam::kTabFocus, ParamValue::Int32(CTabBase::kPageSimple));
    }
    VeskTest::PumpPendingEvents();
    auto focused = [&] { return project.GetFocusedZone()->GetRootKey(); };
    ASSERT_EQ(focused(), 60);

    // Key presses as the toolkit delivers them to the window with the focus
    // (the frame's key handlers sit on every window of the frame).
    wxWindow* view = Frame().GetView();
    auto key = [&](int code, bool ctrl = false, bool shift = false) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_controlDown = ctrl;
        down.m_shiftDown = shift;
        down.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(down);
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = code;
        up.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(up);
        VeskTest::PumpPendingEvents();
    };
    // The project keeps its zones from the highest key down: Down goes lower.
    key(WXK_UP);
    EXPECT_EQ(focused(), 64) << "Up: the zone above";
    key(WXK_DOWN);
    EXPECT_EQ(focused(), 60) << "Down: the zone below";
    const int first = project.GetFocusedStrokeId();
    key(WXK_RIGHT);
    EXPECT_NE(project.GetFocusedStrokeId(), first) << "Right: the other sample of the zone";
    key(WXK_LEFT, false, true);
    EXPECT_EQ(project.GetSelection(1).size(), 2u) << "Shift+Left: two samples selected";
    key(WXK_ESCAPE);
    EXPECT_EQ(project.GetSelection(1).size(), 1u) << "Escape: back to the focus";
    key(WXK_RIGHT, true);
    EXPECT_EQ(focused(), 64) << "Ctrl+Right: the zone above";
    key(WXK_LEFT, true);
    EXPECT_EQ(focused(), 60) << "Ctrl+Left: the zone below";

    // Ctrl+A, the frame's accelerator, sends its command (the frame's key
    // tests press it on the display's keyboard).
    EXPECT_TRUE(Send("ID_SELECT_ALL"));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(project.GetSelection(0).size(), 3u) << "Select All: every zone";

    // Delete asks; the No of the test keeps every zone.
    key(WXK_DELETE);
    ASSERT_FALSE(m_host.questions.empty());
    EXPECT_EQ(m_host.questions.back(), "Remove Zones");
    EXPECT_EQ(project.GetZoneCount(), 3);
}

} // namespace
} // namespace FrameTest
