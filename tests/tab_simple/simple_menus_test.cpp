// The page's pop-up menus: their items, which are enabled in which state,
// and what choosing them does.
#include "simple_fixture.h"

#include <cmath>
#include <filesystem>

#include <wx/menu.h>

#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_marker.h"
#include "tab/tab_simple_graph.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "main_frame.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;

class SimpleMenus : public CSimpleTest {
protected:
    void TearDown() override
    {
        CSimpleTest::TearDown();
        CTabSimple::SetRecentProjectsSource(nullptr);
    }
    std::vector<std::string> LastMenu() const { return m_menus.empty() ? std::vector<std::string>{} : m_menus.back(); }
    // A selection drawn on the waveform, from the press to the release.
    void DrawSelection(int start, int end)
    {
        CPnlWaveGraph* graph = Page().GetGraph(0);
        for (int phase : {CGraphMarkerEvent::PRESS, CGraphMarkerEvent::DRAG, CGraphMarkerEvent::RELEASE}) {
            CGraphMarkerEvent event(0);
            event.SetEventObject(graph);
            event.SetKind(Plot::MARKER_SELECTION);
            event.SetPhase(phase);
            event.SetRange(start, end);
            graph->GetEventHandler()->ProcessEvent(event);
        }
        Pump();
    }
};

using Texts = std::vector<std::string>;

} // namespace

TEST_F(SimpleMenus, ToolsImportAndHelpMenusOfferTheirCommands)
{
    Click("ID_TOOL_BUTTON_TOOLS");
    EXPECT_EQ(LastMenu(), (Texts{"Level>", ">Normalize", ">Reset"}));
    Click("ID_BITMAP_BUTTON_TOOLS_DROPDOWN");
    EXPECT_EQ(LastMenu(), (Texts{"Level>", ">Normalize", ">Reset"}));
    Click("ID_BITMAP_BUTTON_IMPORT_DROPDOWN");
    EXPECT_EQ(LastMenu(), (Texts{"Manual Import..."}));
    Click("ID_BITMAP_BUTTON_HELP_DROPDOWN");
    EXPECT_EQ(LastMenu(), (Texts{"View Online Help", "About..."}));
    EXPECT_EQ(m_menus.size(), 4u);
    // They open below the toolbar.
    const wxMenu* menu = Page().GetLastPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(m_raised.empty());
}

TEST_F(SimpleMenus, SaveMenuOffersConsolidationOnlyForASavedProjectNotYetConsolidated)
{
    CProjectManager& manager = m_frame->GetManager();
    AddSample("c4.wav", 60);
    // Never saved: nothing to consolidate.
    Click("ID_BITMAP_BUTTON_SAVE_DROPDOWN");
    ASSERT_EQ(LastMenu().size(), 2u);
    EXPECT_EQ(LastMenu()[0], "Save As.. (Shift+Ctrl+S)");
    EXPECT_EQ(LastMenu()[1], "[x]Consolidate Project");

    // Saved with all its media in the project's media folder: consolidated.
    const std::filesystem::path folder = m_scratch.Path() / "song";
    std::filesystem::create_directories(folder);
    const wxString path = wxString::FromUTF8((folder / "song").string()) + "." + CProjectManager::GetProjectFileExtension();
    ASSERT_EQ(manager.SaveProject(path, false), CProjectManager::kDone);
    ASSERT_TRUE(manager.HasProjectFile());
    ASSERT_TRUE(manager.IsConsolidated());
    Click("ID_BITMAP_BUTTON_SAVE_DROPDOWN");
    EXPECT_EQ(LastMenu()[1], "[x]Consolidate Project");

    // A sample from elsewhere: the project can be consolidated again.
    AddSample("e4.wav", 64, 44100, 330.0);
    ASSERT_FALSE(manager.IsConsolidated());
    Click("ID_BITMAP_BUTTON_SAVE_DROPDOWN");
    EXPECT_EQ(LastMenu()[1], "Consolidate Project");
    m_raised.clear();
    Menu(CTabSimple::kMenuConsolidate);
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{wxEVT_MENU, wxXmlResource::GetXRCID("ID_MENUITEM_CONSOLIDATE_PROJECT")}}));
}

TEST_F(SimpleMenus, OpenMenuListsTheRecentProjects)
{
    // No list of recent projects: no menu.
    CTabSimple::SetRecentProjectsSource(nullptr);
    Click("ID_BITMAP_BUTTON_OPEN_DROPDOWN");
    EXPECT_TRUE(m_menus.empty());

    wxMenu recent;
    CTabSimple::SetRecentProjectsSource([&recent]() -> const wxMenu* { return &recent; });
    Click("ID_BITMAP_BUTTON_OPEN_DROPDOWN");
    EXPECT_EQ(LastMenu(), (Texts{"[x]No Recent Projects"}));

    recent.Append(wxID_FILE1, "&1 /music/strings.vsp");
    recent.AppendSeparator();
    recent.Append(wxID_FILE2, "&2 /music/piano.vsp");
    Click("ID_BITMAP_BUTTON_OPEN_DROPDOWN");
    EXPECT_EQ(LastMenu(), (Texts{"1 /music/strings.vsp", "2 /music/piano.vsp"}));
    // An entry chosen (the pop-up's own id) sends its project's command to
    // the main frame, which opens the project.
    m_raised.clear();
    Menu(Page().GetLastPopupMenu()->FindItemByPosition(1)->GetId());
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{wxEVT_MENU, wxID_FILE2}}));
}

TEST_F(SimpleMenus, SampleMenuActivatesOrRemovesTheSampleOfItsButton)
{
    Project::CStroke* first = AddSample("c4.wav", 60);
    const int firstId = first->GetGlobalId();
    const int media = first->GetParam(SP::kFileID).AsInt();
    const int second = AddStrokeOf(media, 60, 0, 22050)->GetGlobalId();
    // The zone plays its first sample; the second is off.
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(second), SP::kIsEnabled, Project::ParamValue::Bool(false), 0);
        p.FocusStroke(firstId, false);
    }
    Pump();
    ASSERT_EQ(StrokeValue(firstId, SP::kIsEnabled), 1);
    // The zone's enabled sample: nothing to activate.
    Page().ShowSampleMenu(0);
    EXPECT_EQ(LastMenu(), (Texts{"[x]Activate Sample", "Remove Sample"}));
    EXPECT_EQ(Project().GetFocusedStrokeId(), firstId);
    Page().ShowSampleMenu(1);
    EXPECT_EQ(LastMenu(), (Texts{"Activate Sample", "Remove Sample"}));
    // The menu focuses its sample.
    EXPECT_EQ(Project().GetFocusedStrokeId(), second);
    // Both selected: the menu removes them all.
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.AddToSelection(1, firstId);
    }
    Pump();
    Page().ShowSampleMenu(1);
    EXPECT_EQ(LastMenu(), (Texts{"Activate Sample", "Remove Selected Sample"}));
    const size_t shown = m_menus.size();
    // A button past the zone's samples: no menu.
    Page().ShowSampleMenu(5);
    Page().ShowSampleMenu(-1);
    EXPECT_EQ(m_menus.size(), shown);

    Menu(CTabSimple::kMenuRemoveSamples);
    EXPECT_EQ(Stroke(firstId), nullptr);
    EXPECT_EQ(Stroke(second), nullptr);
    Undo();
    EXPECT_NE(Stroke(firstId), nullptr);
    EXPECT_NE(Stroke(second), nullptr);
}

TEST_F(SimpleMenus, WaveformMenuEnablesTheMarkersThatFitWhereItWasOpened)
{
    const int id = AddSample("c4.wav", 60)->GetGlobalId();
    const Texts rest{"Zoom Horizontal>", ">Audio File", ">Start-Stop", ">Start", ">Loop", "Zoom Vertical>", ">All",
                     ">x 10", ">x 100", "-", "Split Sample At Cursor", "Reanalyze Root Key", "-",
                     "[x]Enable Sample", "Remove Sample"};
    auto expect = [&](double position, const Texts& markers) {
        Page().GraphHandler_ShowContextMenu(position);
        Texts all{"Set Marker Here>"};
        all.insert(all.end(), markers.begin(), markers.end());
        all.insert(all.end(), rest.begin(), rest.end());
        EXPECT_EQ(LastMenu(), all) << position;
        EXPECT_DOUBLE_EQ(Page().GetMenuPosition(), position);
    };
    // Without a loop: the start before the stop, the stop after the start.
    expect(0, {">Start", ">[x]Loop Begin", ">[x]Stop"});
    expect(1000, {">Start", ">[x]Loop Begin", ">Stop"});
    expect(44100, {">[x]Start", ">[x]Loop Begin", ">Stop"});
    // With a loop from 20000: the start before it, the stop after it.
    SetLoop(id, 20000, true);
    expect(10000, {">Start", ">Loop Begin", ">[x]Stop"});
    expect(30000, {">[x]Start", ">Loop Begin", ">Stop"});
    // A disabled sample can be enabled.
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), SP::kIsEnabled, Project::ParamValue::Bool(false), 0);
    }
    Pump();
    Page().GraphHandler_ShowContextMenu(1000);
    EXPECT_EQ(LastMenu()[LastMenu().size() - 2], "Enable Sample");
    const int steps = CUndoHistory::Get()->GetUndoCount();
    Menu(CTabSimple::kGraphEnableSample);
    EXPECT_EQ(StrokeValue(id, SP::kIsEnabled), 1);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
}

TEST_F(SimpleMenus, WaveformMenuSetsMarkersAndSplitsTheSample)
{
    const int id = AddSample("c4.wav", 60)->GetGlobalId();
    Page().GraphHandler_ShowContextMenu(4410);
    const int steps = CUndoHistory::Get()->GetUndoCount();
    Menu(CTabSimple::kGraphSetStart);
    EXPECT_NEAR(StrokeValue(id, SP::kStart), 4410, 1);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
    Undo();
    EXPECT_EQ(StrokeValue(id, SP::kStart), 0);

    // Split: the sample stops there, the rest is imported as a new sample.
    Page().GraphHandler_ShowContextMenu(30000);
    m_raised.clear();
    Menu(CTabSimple::kGraphSplitSample);
    EXPECT_NEAR(StrokeValue(id, SP::kStop), 30000, 1);
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{wxEVT_MENU, wxXmlResource::GetXRCID("ID_MENUITEM_IMPORT_SELECTION")}}));
    int start = 0;
    int end = 0;
    EXPECT_TRUE(Page().GetAudioSelection(start, end));
    EXPECT_EQ(start, 30001);
    EXPECT_EQ(end, 44100);
    // At or after the stop there is nothing to split.
    Page().GraphHandler_ShowContextMenu(40000);
    m_raised.clear();
    Menu(CTabSimple::kGraphSplitSample);
    EXPECT_TRUE(m_raised.empty());

    // The loop begun right after the start: it begins where the second start
    // lets it, 92 frames on (or a part of a cycle later, its length whole
    // cycles), and still ends at the stop.
    SetLoop(id, 20000, true);
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), SP::kShortLoopEnabled, Project::ParamValue::Bool(false), 0);
    }
    Pump();
    Page().GraphHandler_ShowContextMenu(50);
    Menu(CTabSimple::kGraphSetLoopBegin);
    EXPECT_GE(StrokeValue(id, SP::kLoopStart), 92);
    EXPECT_LT(StrokeValue(id, SP::kLoopStart), 1000);
    EXPECT_NEAR(StrokeValue(id, SP::kLoopStart) + StrokeValue(id, SP::kLoopLengthLong), 30000, 1e-6);
    EXPECT_NEAR(StrokeValue(id, SP::kStop), 30000, 1);

    Page().GraphHandler_ShowContextMenu(1000);
    Menu(CTabSimple::kGraphRemoveSample);
    EXPECT_EQ(Stroke(id), nullptr);
}

TEST_F(SimpleMenus, ZoomButtonsAndWaveformMenuShowTheirPartOfTheSample)
{
    const int id = AddSample("c4.wav", 60, 88200, 261.63)->GetGlobalId();
    // The sample from 0.1 s to 1.5 s, its loop the last 0.2 s of it.
    {
        Project::CProject& p = Project();
        Project::CSyncScope scope(&p);
        p.SetStrokeParamAs(Stroke(id), SP::kStart, Project::ParamValue(Project::ParamType::kDouble, 4410), 0);
        p.SetStrokeParamAs(Stroke(id), SP::kStop, Project::ParamValue(Project::ParamType::kDouble, 66150), 0);
    }
    SetLoop(id, 57330, true);
    CPnlWaveGraph* graph = Page().GetGraph(0);
    auto visible = [graph] {
        int first = 0;
        int last = 0;
        graph->GetVisibleRange(first, last);
        return std::make_pair(first, last);
    };
    auto near = [](std::pair<int, int> range, double first, double last) {
        return std::abs(range.first - first) <= 2 && std::abs(range.second - last) <= 2;
    };
    Click("ID_TOGGLEBUTTON_ALL_X");
    EXPECT_TRUE(near(visible(), -0.05 * 88200, 1.05 * 88200)) << visible().first << " " << visible().second;
    Click("ID_TOGGLEBUTTON_SAMPLE");
    EXPECT_TRUE(near(visible(), 4410 - 0.05 * 61740, 66150 + 0.05 * 61740)) << visible().first << " " << visible().second;
    Click("ID_TOGGLEBUTTON_START");
    EXPECT_TRUE(near(visible(), 4410 - 0.33 * 3087, 4410 + 0.66 * 3087)) << visible().first << " " << visible().second;
    Click("ID_TOGGLEBUTTON_LOOP");
    EXPECT_TRUE(near(visible(), 57330 - 8820, 57330 + 2 * 8820)) << visible().first << " " << visible().second;
    // The same from the waveform's menu.
    Page().GraphHandler_ShowContextMenu(1000);
    Menu(CTabSimple::kGraphZoomAudioFile);
    EXPECT_TRUE(near(visible(), -0.05 * 88200, 1.05 * 88200));
    Menu(CTabSimple::kGraphZoomLoop);
    EXPECT_TRUE(near(visible(), 57330 - 8820, 57330 + 2 * 8820));
    // Vertical: ten and a hundred times, and all again.
    Menu(CTabSimple::kGraphVertical10);
    EXPECT_NEAR(Page().GetGraphHandler()->GetYZoom(), (100 * std::cbrt(10.0) - 100) / 7, 1e-9);
    Menu(CTabSimple::kGraphVertical100);
    EXPECT_NEAR(Page().GetGraphHandler()->GetYZoom(), (100 * std::cbrt(100.0) - 100) / 7, 1e-9);
    Menu(CTabSimple::kGraphVerticalAll);
    EXPECT_EQ(Page().GetGraphHandler()->GetYZoom(), 0);
    // The view's zoom keys.
    const auto before = visible();
    Page().ZoomIn();
    EXPECT_LT(visible().second - visible().first, before.second - before.first);
    // Zooming changes no project.
    EXPECT_TRUE(m_raised.empty());
}

TEST_F(SimpleMenus, ADrawnSelectionOffersToZoomOrImportIt)
{
    AddSample("c4.wav", 60);
    int start = -1;
    int end = -1;
    EXPECT_FALSE(Page().GetAudioSelection(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    DrawSelection(1000, 9000);
    EXPECT_EQ(LastMenu(), (Texts{"Zoom Selection", "Import Selection"}));
    EXPECT_TRUE(Page().GetAudioSelection(start, end));
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 9000);
    m_raised.clear();
    Menu(CTabSimple::kMenuImportSelection);
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{wxEVT_MENU, wxXmlResource::GetXRCID("ID_MENUITEM_IMPORT_SELECTION")}}));
    Menu(CTabSimple::kMenuZoomSelection);
    // An empty selection: no menu.
    const size_t shown = m_menus.size();
    DrawSelection(5000, 5000);
    EXPECT_EQ(m_menus.size(), shown);
    EXPECT_FALSE(Page().GetAudioSelection(start, end));
}

} // namespace SimpleTest
