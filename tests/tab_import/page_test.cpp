// The import page in the real view: its controls, the import commands and
// the assign driver, each assign kind checked zone by zone and stroke by
// stroke and after undo, the graph's context menu, the refusals and the
// removal of files that samples use.
#include "import_page_fixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "framework/progress.h"
#include "import/import_messages.h"
#include "keyboard/top_panel.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "panel/audio_file_list.h"
#include "panel/config_settings.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "audio/thumbnails.h"
#include "tab/tab_import.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_note.h"

namespace ImportPageTest {
namespace {

namespace SP = Project::StrokeParam;
using ImportTest::Pluck;

double Num(const Project::CStroke* stroke, int id)
{
    return stroke->GetParam(id).GetNumber();
}

// The curve markers the graph shows: (first frame, last frame, focused).
std::vector<std::tuple<int, int, bool>> CurveMarkers(CPnlWaveGraph& graph)
{
    std::vector<std::tuple<int, int, bool>> markers;
    for (const auto& marker : graph.GetPlot()->GetMarkers())
        if (marker->GetKind() == Plot::MARKER_CURVE)
            markers.emplace_back(marker->GetFirst(), marker->GetSecond(), marker->GetLabels().emphasis);
    std::sort(markers.begin(), markers.end());
    return markers;
}

TEST_F(ImportPage, IsPageZeroOfTheViewWithEveryControlOfItsLayout)
{
    EXPECT_EQ(Page().GetPageId(), 0);
    EXPECT_EQ(Page().GetPageName(), "Audio File/Assign");
    EXPECT_TRUE(Page().IsActive());
    EXPECT_EQ(Project().GetSystemParam(Project::SystemParam::kTabFocus).AsInt(), 0);

    // Every control comes from the layout: a shown descendant of the page.
    const std::vector<std::pair<wxWindow*, bool>> controls = {
        {Page().GetTopPanel(), true},          {Page().GetFileList(), true},
        {Page().GetEnableFileBox(), true},     {Page().GetRemoveFileButton(), true},
        {Page().GetAddFileButton(), true},     {Page().GetFileCaption(), true},
        {Page().GetGraph(), true},             {Page().GetNameRadio(), true},
        {Page().GetNumberRadio(), true},       {Page().GetSingleAssignButton(), true},
        {Page().GetStartKeyControl(), true},   {Page().GetIntervalControl(), true},
        {Page().GetRemapButton(), true},       {Page().GetThresholdControl(), true},
        {Page().GetContinuousBox(), true},     {Page().GetMultiAssignButton(), true},
        {Page().GetSelectionStartText(), true}, {Page().GetSelectionEndText(), true},
        {Page().GetSelectionStartSpin(), true}, {Page().GetSelectionEndSpin(), true},
        {Page().GetRootKeyControl(), true},    {Page().GetManualAssignButton(), true},
        {Page().GetDeassignAllButton(), true}, {Page().GetStrokeEnabledBox(), false},
        {Page().GetDeassignButton(), false},
    };
    for (const auto& [control, shown] : controls) {
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->IsShown(), shown) << control->GetName();
        EXPECT_NE(control->GetParent(), &Page()) << control->GetName() << " was made in place of a layout control";
    }

    EXPECT_FALSE(Page().GetEnableFileBox()->IsEnabled());
    EXPECT_FALSE(Page().GetEnableFileBox()->GetValue());
    EXPECT_FALSE(Page().GetRemoveFileButton()->IsEnabled());
    EXPECT_TRUE(Page().GetAddFileButton()->IsEnabled());
    EXPECT_EQ(Page().GetAddFileButton()->GetLabel(), "Add...");
    EXPECT_EQ(Page().GetFileCaption()->GetLabel(), "No file opened");
    EXPECT_FALSE(Page().GetSingleAssignButton()->IsEnabled());
    EXPECT_FALSE(Page().GetMultiAssignButton()->IsEnabled());
    EXPECT_TRUE(Page().GetNameRadio()->GetValue());
    EXPECT_FALSE(Page().GetNumberRadio()->GetValue());
    EXPECT_EQ(Page().GetIntervalControl()->GetValue(), 1);
    EXPECT_EQ(Page().GetIntervalControl()->GetMin(), -48);
    EXPECT_EQ(Page().GetIntervalControl()->GetMax(), 48);
    EXPECT_EQ(Page().GetIntervalControl()->GetUnit(), "semi");
    EXPECT_EQ(Page().GetThresholdControl()->GetValue(), -45);
    EXPECT_EQ(Page().GetThresholdControl()->GetMin(), -80);
    EXPECT_EQ(Page().GetThresholdControl()->GetUnit(), "dB");
    EXPECT_TRUE(Page().GetContinuousBox()->GetValue());
    EXPECT_EQ(Page().GetSelectionStartText()->GetValue(), "n/a");
    EXPECT_FALSE(Page().GetManualAssignButton()->IsEnabled());
    EXPECT_EQ(Page().GetFileList()->GetColumnCount(), 1);
    EXPECT_EQ(Page().GetFileList()->GetToolTipText(), "The audio files added to this project");
    EXPECT_EQ(Page().GetGraph()->GetPlotId(), 0);
}

TEST_F(ImportPage, AddedFilesAreSelectedAndThenAssignedOneSamplePerFileByName)
{
    const wxString c3 = Write("Piano_C3.wav", Pluck(48, 0.6));
    const wxString e3 = Write("Piano_E3.wav", Pluck(52, 0.6));
    const wxString g3 = Write("Piano_G3.wav", Pluck(55, 0.6, 44100));
    m_windows.files.push_back({c3, e3, g3});
    Click(Page().GetAddFileButton());

    // Expert mode: the files join the project, nothing is assigned yet.
    ASSERT_EQ(m_windows.asked.size(), 1u);
    EXPECT_EQ(m_windows.asked[0].message, "Select Files to Import...");
    EXPECT_EQ(m_windows.asked[0].wildcard, "Audio Files (*.wav;*.aiff;*.aif)|*.wav;*.aiff;*.aif");
    EXPECT_TRUE(m_windows.asked[0].multiple);
    EXPECT_EQ(Project().GetMediaCount(), 3);
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    EXPECT_TRUE(m_status.Saw("Adding..."));
    EXPECT_TRUE(m_status.Saw("Add completed successfully. Now assign the file(s) to the keyboard."));
    EXPECT_TRUE(m_status.Errors().empty());
    std::vector<int> selected;
    EXPECT_EQ(List().GetSelectedMediaIds(selected), 3) << "the new rows are selected";
    EXPECT_TRUE(Page().GetRemoveFileButton()->IsEnabled());
    EXPECT_EQ(m_settings->GetMediaFilesDir(), Wx(m_scratch.Path())) << "the media folder follows";

    // A click on one row opens that file; then all three are assigned.
    SelectFile(MediaId(e3));
    EXPECT_EQ(Project().GetFocusedMediaId(), MediaId(e3));
    EXPECT_EQ(Page().GetOpenedMediaId(), MediaId(e3));
    EXPECT_TRUE(Page().GetSingleAssignButton()->IsEnabled());
    EXPECT_EQ(Page().GetFileCaption()->GetLabel(), Kestor::Product::MakeRelativePath(e3));
    SelectRows({0, 1, 2});
    m_status.Clear();
    Click(Page().GetSingleAssignButton());
    EXPECT_TRUE(m_status.Saw("Assigning..."));
    EXPECT_TRUE(m_status.Saw("Assign completed successfully."));
    ASSERT_EQ(ZoneKeys(), (std::vector<int>{48, 52, 55}));
    for (const auto& [key, path, frames] :
         std::vector<std::tuple<int, wxString, double>>{{48, c3, 28800}, {52, e3, 28800}, {55, g3, 26460}}) {
        const auto strokes = StrokesAt(key);
        ASSERT_EQ(strokes.size(), 1u) << key;
        EXPECT_EQ(MediaPathOf(*strokes[0]), path) << key;
        EXPECT_EQ(Num(strokes[0], SP::kBegin), 0) << key;
        EXPECT_EQ(Num(strokes[0], SP::kEnd), frames) << key;
        EXPECT_LE(Num(strokes[0], SP::kStart), Num(strokes[0], SP::kStop)) << key;
    }
    // One assign, one undo step. (The history keeps states with a complete
    // focus only: the files added to the empty project go with it.)
    Undo();
    EXPECT_EQ(Project().GetStrokeCount(), 0);
}

TEST_F(ImportPage, SingleAssignReadsNoteNamesOrNumbersAsTheRadioButtonsSay)
{
    const wxString byName = Write("Harp_61.wav", Pluck(61, 0.4));
    const wxString byNumber = Write("Bell_61.wav", Pluck(61, 0.4));
    m_windows.files.push_back({byName, byNumber});
    Click(Page().GetAddFileButton());
    // By name the file carries no note: it goes onto the start key.
    SelectFile(MediaId(byName));
    Page().GetStartKeyControl()->SetValueQuiet(40);
    Click(Page().GetSingleAssignButton());
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{40}));
    // By number the 61 at the end of its name is its key.
    Page().GetNumberRadio()->SetValue(true);
    wxCommandEvent pick(wxEVT_RADIOBUTTON, Page().GetNumberRadio()->GetId());
    pick.SetEventObject(Page().GetNumberRadio());
    Page().GetNumberRadio()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_FALSE(Page().GetNameRadio()->GetValue());
    SelectFile(MediaId(byNumber));
    Click(Page().GetSingleAssignButton());
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{40, 61}));
    EXPECT_EQ(MediaPathOf(*StrokesAt(61)[0]), byNumber);
}

TEST_F(ImportPage, FolderAddedInExpertModeJoinsWithoutStrokesAndItsRowsAreSelected)
{
    const std::filesystem::path folder = Path("kit");
    std::filesystem::create_directories(folder);
    for (const char* name : {"kick.wav", "snare.wav", "hat.wav"})
        ImportTest::WriteWav(folder / name, Pluck(40, 0.3));
    ImportTest::WriteBytes(folder / "notes.txt", {'x'});
    m_windows.folders.push_back(Wx(folder));
    View().ImportFolder();
    Pump();
    ASSERT_EQ(m_windows.asked.size(), 1u);
    EXPECT_EQ(m_windows.asked[0].message, "Adding folder...");
    EXPECT_EQ(Project().GetMediaCount(), 3);
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    EXPECT_TRUE(m_status.Saw("Add completed successfully. Now assign the file(s) to the keyboard."));
    std::vector<int> selected;
    EXPECT_EQ(List().GetSelectedMediaIds(selected), 3);
    EXPECT_EQ(m_settings->GetMediaFilesDir(), Wx(folder));

    // A cancelled chooser says so and changes nothing.
    m_status.Clear();
    View().ImportFolder();
    EXPECT_TRUE(m_status.Saw("Add cancelled."));
    EXPECT_EQ(Project().GetMediaCount(), 3);
}

TEST_F(ImportPage, ManualRangeAssignMakesOneStrokeOfTheSelection)
{
    const wxString take = Write("take.wav", Pluck(60, 3.0));
    m_windows.files.push_back({take});
    Click(Page().GetAddFileButton());
    SelectFile(MediaId(take));
    ASSERT_TRUE(Page().GetOpenedAudio());
    EXPECT_EQ(Page().GetGraph()->GetSource().get(), static_cast<VAudio::CAData*>(Page().GetOpenedAudio().get()));

    // A selection drawn in the graph, then both edges moved by their fields.
    DragSelection(96000, 48000);
    EXPECT_EQ(Page().GetSelectionStart(), 48000);
    EXPECT_EQ(Page().GetSelectionEnd(), 96000);
    EXPECT_EQ(Page().GetSelectionStartText()->GetValue(), "1.00s");
    EXPECT_EQ(Page().GetSelectionEndText()->GetValue(), "2.00s");
    EXPECT_TRUE(Page().GetManualAssignButton()->IsEnabled());
    EnterText(Page().GetSelectionStartText(), "1.5 s");
    EXPECT_EQ(Page().GetSelectionStart(), 72000);
    EnterText(Page().GetSelectionStartText(), "abc");
    EXPECT_EQ(Page().GetSelectionStart(), 72000) << "no number: no change";
    EXPECT_EQ(Page().GetSelectionStartText()->GetValue(), "1.50s");
    wxSpinEvent up(wxEVT_SPIN_UP, Page().GetSelectionEndSpin()->GetId());
    up.SetEventObject(Page().GetSelectionEndSpin());
    Page().GetSelectionEndSpin()->GetEventHandler()->ProcessEvent(up);
    Pump();
    EXPECT_EQ(Page().GetSelectionEnd(), 98400);
    // A start moved past the end lands two frames before it.
    Page().MoveSelectionStart(120000);
    EXPECT_EQ(Page().GetSelectionStart(), 98398);
    Page().MoveSelectionStart(72000);

    Page().GetRootKeyControl()->SetNote(62);
    m_status.Clear();
    Click(Page().GetManualAssignButton());
    EXPECT_TRUE(m_status.Saw("Sample assigned."));
    ASSERT_EQ(ZoneKeys(), (std::vector<int>{62}));
    const Project::CStroke* stroke = StrokesAt(62)[0];
    EXPECT_EQ(Num(stroke, SP::kBegin), 72000);
    EXPECT_EQ(Num(stroke, SP::kEnd), 98400);
    EXPECT_EQ(Num(stroke, SP::kStart), 72000);
    EXPECT_EQ(Num(stroke, SP::kStop), 98400);
    EXPECT_TRUE(stroke->GetParam(SP::kLoopEnabled).AsBool());
    EXPECT_EQ(Project().GetFocusedStrokeId(), stroke->GetGlobalId());
    EXPECT_FALSE(Page().HasSelection()) << "the selection is used up";
    EXPECT_FALSE(Page().GetManualAssignButton()->IsEnabled());
    // The graph shows the new sample over its range, focused.
    EXPECT_EQ(CurveMarkers(*Page().GetGraph()), (std::vector<std::tuple<int, int, bool>>{{72000, 98400, true}}));
    Undo();
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    EXPECT_TRUE(CurveMarkers(*Page().GetGraph()).empty());
}

TEST_F(ImportPage, RangeAssignsOutsideTheFileOfNoLengthOrOffTheKeysAreRefusedWithAMessage)
{
    const wxString take = Write("take.wav", Pluck(60, 1.0));
    m_windows.files.push_back({take});
    Click(Page().GetAddFileButton());
    SelectFile(MediaId(take));
    const int frames = 48000;
    const struct {
        int begin, end, key;
        const char* message;
    } cases[] = {
        {frames + 10, frames + 500, 60, "Sample assign failed: The range lies outside the audio file or holds no audio."},
        {-900, 0, 60, "Sample assign failed: The range lies outside the audio file or holds no audio."},
        {1000, 1000, 60, "Sample assign failed: The range lies outside the audio file or holds no audio."},
        {1000, 900, 60, "Sample assign failed: The range lies outside the audio file or holds no audio."},
        {0, 1000, 12, "Sample assign failed: Key C0 lies outside the instrument's keys (F0 to C8)."},
        {0, 1000, 120, "Sample assign failed: Key C9 lies outside the instrument's keys (F0 to C8)."},
    };
    for (const auto& c : cases) {
        m_status.Clear();
        EXPECT_FALSE(Page().AssignRange(c.begin, c.end, c.key)) << c.begin << ".." << c.end;
        EXPECT_EQ(m_status.Errors(), (std::vector<wxString>{c.message})) << c.begin << ".." << c.end;
        EXPECT_EQ(Project().GetStrokeCount(), 0);
    }
    // A range reaching past the end is cut to the file.
    EXPECT_TRUE(Page().AssignRange(40000, frames + 5000, 60));
    EXPECT_EQ(Num(StrokesAt(60)[0], SP::kEnd), frames);

    // The simple page's "assign the selection": refused outside the file,
    // one stroke on the pitch of the range inside it, one undo step.
    m_status.Clear();
    Page().ImportSelection(frames, frames + 100);
    Pump();
    EXPECT_EQ(m_status.Errors(),
              (std::vector<wxString>{"Sample assign failed: The range lies outside the audio file or holds no audio."}));
    EXPECT_EQ(Project().GetStrokeCount(), 1);
    Page().ImportSelection(0, 24000);
    Pump();
    EXPECT_EQ(Project().GetStrokeCount(), 2);
    Undo();
    EXPECT_EQ(Project().GetStrokeCount(), 1);
}

TEST_F(ImportPage, MultiSampleAssignCutsTheFileAndRemapMovesItsSamples)
{
    ImportFixtures::SPlucks plucks;
    std::vector<int64_t> attacks;
    SAudio audio;
    audio.samples = ImportFixtures::MakePlucks(plucks, &attacks);
    audio.channels = plucks.channels;
    const wxString path = Write("plucks.wav", audio);
    const int64_t frames = static_cast<int64_t>(audio.samples.size() / 2);
    m_windows.files.push_back({path});
    Click(Page().GetAddFileButton());
    SelectFile(MediaId(path));
    ASSERT_TRUE(Page().GetMultiAssignButton()->IsEnabled());
    Page().GetStartKeyControl()->SetValueQuiet(48);
    Page().GetIntervalControl()->SetValue(2);

    Click(Page().GetMultiAssignButton());
    EXPECT_TRUE(m_status.Saw("Assign completed successfully."));
    ASSERT_EQ(ZoneKeys(), (std::vector<int>{48, 50, 52, 54}));
    for (int i = 0; i < 4; ++i) {
        const auto strokes = StrokesAt(48 + 2 * i);
        ASSERT_EQ(strokes.size(), 1u);
        const Project::CStroke* s = strokes[0];
        EXPECT_EQ(MediaPathOf(*s), path);
        EXPECT_NEAR(Num(s, SP::kStart), static_cast<double>(attacks[static_cast<size_t>(i)]), 2400) << i;
        EXPECT_LE(Num(s, SP::kBegin), Num(s, SP::kStart)) << i;
        // Continuous: each sample ends where the next begins, the last at the end.
        const double end = i < 3 ? Num(StrokesAt(50 + 2 * i)[0], SP::kBegin) - 1 : static_cast<double>(frames);
        EXPECT_EQ(Num(s, SP::kEnd), end) << i;
    }
    EXPECT_EQ(CurveMarkers(*Page().GetGraph()).size(), 4u);
    Undo();
    EXPECT_EQ(Project().GetStrokeCount(), 0);

    // Again, then the samples move to keys from C4 by one semitone.
    Click(Page().GetMultiAssignButton());
    ASSERT_EQ(Project().GetStrokeCount(), 4);
    Page().GetIntervalControl()->SetValue(1);
    Page().GetStartKeyControl()->SetValueQuiet(60);
    m_status.Clear();
    Click(Page().GetRemapButton());
    EXPECT_TRUE(m_status.Saw("Remapping completed."));
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{60, 61, 62, 63}));
    EXPECT_NEAR(Num(StrokesAt(60)[0], SP::kStart), static_cast<double>(attacks[0]), 2400);
    Page().GetIntervalControl()->SetValue(0);
    Click(Page().GetRemapButton());
    EXPECT_TRUE(m_status.Saw("Nothing to do since remap interval is 0."));
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{60, 61, 62, 63}));
    Undo();
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{48, 50, 52, 54})) << "the remap was one step";
}

TEST_F(ImportPage, TheGraphsMenuDisablesEnablesDeassignsAndSplitsSamples)
{
    const wxString take = Write("long.wav", Pluck(60, 60000.0 / 44100.0, 44100));
    m_windows.files.push_back({take});
    Click(Page().GetAddFileButton());
    SelectFile(MediaId(take));
    ASSERT_TRUE(Page().AssignRange(0, 50000, 60));
    ASSERT_TRUE(Page().AssignRange(55000, 60000, 64));
    Pump();
    const int first = StrokesAt(60)[0]->GetGlobalId();

    using E = SMenuEntry;
    const std::vector<E> sampleMenu = {{30513, "Disable Sample", true}, {0, "", true},
                                       {30511, "Deassign Sample", true}, {30512, "Split Sample At Cursor", false},
                                       {0, "", true}, {30519, "Zoom Sample", true},
                                       {30518, "Zoom In", true}, {30515, "Zoom Out", true},
                                       {30516, "Zoom Out Full", true}};
    EXPECT_EQ(GraphMenu(20000, CTabImport::kMenuDisable), sampleMenu);
    EXPECT_FALSE(Project().IsStrokePlayable(first));
    EXPECT_EQ(GraphMenu(20000, CTabImport::kMenuEnable).front().label, "Enable Sample");
    EXPECT_TRUE(Project().IsStrokePlayable(first));

    // Split: the cut is the start of a selection inside the focused sample,
    // with the play cursor in view.
    DragSelection(10000, 12000);
    GraphMouse(CGraphMouseEvent::LEFT_DOWN, 30000);
    EXPECT_EQ(Project().GetFocusedStrokeId(), first);
    EXPECT_TRUE(Page().HasPlayCursor());
    m_status.Clear();
    const std::vector<E> menu = GraphMenu(30000, CTabImport::kMenuSplit);
    ASSERT_EQ(menu.size(), sampleMenu.size());
    EXPECT_TRUE(menu[3].enabled);
    EXPECT_TRUE(m_status.Saw("Split at cursor completed.")) << m_status.Texts().back();
    // 0.1 s of 44100 Hz is 4410 frames of overlap.
    EXPECT_EQ(Num(Project().GetStroke(first), SP::kEnd), 14409);
    EXPECT_LE(Num(Project().GetStroke(first), SP::kStop), 14409);
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{60, 61, 65})) << "the zones above move up";
    const Project::CStroke* second = StrokesAt(61)[0];
    EXPECT_EQ(Num(second, SP::kBegin), 5590);
    EXPECT_EQ(Num(second, SP::kEnd), 50000);
    Undo();
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{60, 64})) << "the split was one step";
    EXPECT_EQ(Num(Project().GetStroke(first), SP::kEnd), 50000);

    // A cut on the sample's first frame is not inside it.
    DragSelection(0, 2000);
    GraphMouse(CGraphMouseEvent::LEFT_DOWN, 30000);
    m_status.Clear();
    GraphMenu(30000, CTabImport::kMenuSplit);
    EXPECT_TRUE(m_status.Saw("Split at cursor failed: Cursor is not inside the selected sample."));

    // Inside the selection the menu assigns it.
    DragSelection(51000, 54000);
    Page().GetRootKeyControl()->SetNote(70);
    EXPECT_EQ(GraphMenu(52000, CTabImport::kMenuAssign),
              (std::vector<E>{{30510, "Assign Sample", true}, {0, "", true}, {30517, "Zoom Selection", true},
                              {30515, "Zoom Out", true}, {30516, "Zoom Out Full", true}}));
    ASSERT_EQ(StrokesAt(70).size(), 1u);
    EXPECT_EQ(Num(StrokesAt(70)[0], SP::kBegin), 51000);

    // Deassign from the menu; outside every sample only zooming is offered.
    m_status.Clear();
    GraphMenu(20000, CTabImport::kMenuDeassign);
    EXPECT_TRUE(m_status.Saw("Sample deassigned."));
    EXPECT_EQ(Project().GetStroke(first), nullptr);
    int first0 = 0, last0 = 0, first1 = 0, last1 = 0;
    Page().GetGraph()->GetVisibleRange(first0, last0);
    EXPECT_EQ(GraphMenu(30000, CTabImport::kMenuZoomIn),
              (std::vector<E>{{30518, "Zoom In", true}, {30515, "Zoom Out", true}, {30516, "Zoom Out Full", true}}));
    Page().GetGraph()->GetVisibleRange(first1, last1);
    EXPECT_NEAR(last1 - first1, (last0 - first0) / 3.0, (last0 - first0) * 0.02);
    EXPECT_LE(first1, 30000);
    EXPECT_GE(last1, 30000);
}

TEST_F(ImportPage, RemovingAFileThatSamplesUseAsksFirstAndLeavesNoStrokeBehind)
{
    const wxString used = Write("used.wav", Pluck(60, 0.5));
    const wxString spare = Write("spare.wav", Pluck(62, 0.5));
    m_windows.files.push_back({used, spare});
    Click(Page().GetAddFileButton());
    SelectFile(MediaId(used));
    ASSERT_TRUE(Page().AssignRange(0, 10000, 60));
    ASSERT_TRUE(Page().AssignRange(10000, 20000, 61));
    Pump();
    SelectFile(MediaId(used));

    // No keeps everything.
    m_ui.answer = EAnswer::kNo;
    Click(Page().GetRemoveFileButton());
    ASSERT_EQ(m_ui.questions.size(), 1u);
    EXPECT_EQ(m_ui.questions[0], "Remove audio file");
    EXPECT_TRUE(m_status.Saw("Remove cancelled."));
    EXPECT_EQ(Project().GetMediaCount(), 2);
    EXPECT_EQ(Project().GetStrokeCount(), 2);

    // Yes removes the file and its samples: no stroke is left without its file.
    m_ui.answer = EAnswer::kYes;
    m_status.Clear();
    Click(Page().GetRemoveFileButton());
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_EQ(Project().GetMediaCount(), 1);
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    for (const auto& zone : Project().GetZones())
        for (const auto& stroke : zone->GetStrokes())
            EXPECT_NE(Project().GetMedia(stroke->GetParam(SP::kFileID).AsInt()), nullptr);
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_TRUE(m_status.Saw("Audio file removed from project."));
    Undo();
    EXPECT_EQ(Project().GetMediaCount(), 2);
    EXPECT_EQ(Project().GetStrokeCount(), 2);

    // A file no sample uses goes without a question; several at once are
    // one change with one text.
    const wxString third = Write("third.wav", Pluck(64, 0.5));
    m_windows.files.push_back({third});
    Click(Page().GetAddFileButton());
    SelectRows({List().FindRowOfMedia(MediaId(spare)), List().FindRowOfMedia(MediaId(third))});
    m_status.Clear();
    // The list's Delete key asks the page to remove its selection.
    EXPECT_TRUE(List().HandleKey(WXK_DELETE, false));
    Pump();
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_EQ(Project().GetMediaCount(), 1);
    const std::vector<wxString> texts = m_status.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Audio file removed from project."), 1);
    Undo();
    EXPECT_EQ(Project().GetMediaCount(), 3);
}

// An audio file that went (a drive not mounted, a folder renamed) goes with
// the last sample deassigned from it, as it goes with every other removal of
// samples; while another sample uses it, it stays. Each command is one undo
// step, which brings back the sample and the file together (and Redo takes
// both away again). A sample of another file keeps the project's focus whole.
TEST_F(ImportPage, DeassigningTheLastSampleOfAMissingFileTakesTheFileAlongInOneUndoStep)
{
    const wxString kept = Write("kept.wav", Pluck(72, 0.5));
    m_windows.files.push_back({kept});
    Click(Page().GetAddFileButton());
    SelectFile(MediaId(kept));
    ASSERT_TRUE(Page().AssignRange(0, 10000, 72));
    Pump();

    enum ECommand { kDeassignButton, kGraphMenu, kDeassignAll };
    const struct {
        const char* what;
        ECommand command;
        int key; // of the file's first sample; the second lies two keys up
    } commands[] = {
        {"the Deassign button", kDeassignButton, 48},
        {"\"Deassign Sample\" in the graph's menu", kGraphMenu, 52},
        {"Deassign All", kDeassignAll, 56},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const std::string name = "gone" + std::to_string(c.key) + ".wav";
        const wxString gone = Write(name, Pluck(60, 0.5));
        m_windows.files.push_back({gone});
        Click(Page().GetAddFileButton());
        const int media = MediaId(gone);
        SelectFile(media);
        ASSERT_TRUE(Page().AssignRange(0, 10000, c.key));
        ASSERT_TRUE(Page().AssignRange(12000, 20000, c.key + 2));
        Pump();
        const int first = StrokesAt(c.key).at(0)->GetGlobalId();
        const int second = StrokesAt(c.key + 2).at(0)->GetGlobalId();
        std::filesystem::remove(Path(name));
        SelectFile(media);
        ASSERT_EQ(Project().GetFocusedMediaId(), media);
        const int steps = CUndoHistory::Get()->GetUndoCount();

        // Deassigns the sample over the frame, by the command of the row.
        auto deassign = [&](int frame) {
            GraphMouse(CGraphMouseEvent::LEFT_DOWN, frame);
            m_status.Clear();
            if (c.command == kDeassignButton) {
                Click(Page().GetDeassignButton());
            } else {
                GraphMenu(frame, CTabImport::kMenuDeassign);
                ASSERT_FALSE(m_windows.menus.empty());
                EXPECT_EQ(m_windows.menus.back().at(2).label, "Deassign Sample");
            }
            EXPECT_TRUE(m_status.Saw("Sample deassigned."));
        };
        if (c.command == kDeassignAll) {
            Click(Page().GetDeassignAllButton());
        } else {
            deassign(5000);
            EXPECT_EQ(Project().GetStroke(first), nullptr);
            EXPECT_NE(Project().GetMedia(media), nullptr) << "a sample still uses the file";
            EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + 1);
            deassign(15000);
        }
        EXPECT_EQ(Project().GetStroke(first), nullptr);
        EXPECT_EQ(Project().GetStroke(second), nullptr);
        EXPECT_EQ(Project().GetMedia(media), nullptr) << "the missing file goes with its last sample";
        EXPECT_TRUE(Manager().GetMissingMedia().empty());
        EXPECT_EQ(List().FindRowOfMedia(media), -1);
        EXPECT_NE(MediaId(kept), -1);
        ASSERT_EQ(CUndoHistory::Get()->GetUndoCount(), steps + (c.command == kDeassignAll ? 1 : 2));

        // One step back: the last sample and its file together.
        Undo();
        EXPECT_NE(Project().GetStroke(second), nullptr);
        EXPECT_NE(Project().GetMedia(media), nullptr);
        EXPECT_EQ(Project().GetStroke(first) != nullptr, c.command == kDeassignAll);
        EXPECT_NE(List().FindRowOfMedia(media), -1);
        // And forth again: both gone.
        CUndoHistory::Get()->Redo();
        Pump();
        EXPECT_EQ(Project().GetStroke(second), nullptr);
        EXPECT_EQ(Project().GetMedia(media), nullptr);
        EXPECT_EQ(List().FindRowOfMedia(media), -1);
    }
}

TEST_F(ImportPage, FilesDroppedOnAKeyGoThereUnlessSeveralNameTheirNotes)
{
    const wxString e4 = Write("Strings-E4.wav", Pluck(64, 0.4));
    const wxString c3 = Write("Strings-C3.wav", Pluck(48, 0.4));
    const wxString d3 = Write("Strings-D3.wav", Pluck(50, 0.4));
    const wxString a = Write("a.wav", Pluck(57, 0.4));
    const wxString b = Write("b.wav", Pluck(59, 0.4));
    const struct {
        std::vector<wxString> files;
        std::vector<int> keys;
        int strokes;
    } drops[] = {
        {{e4}, {48}, 1},         // one file: the key it was dropped on
        {{c3, d3}, {48, 50}, 2}, // names with notes: the keys they name
        {{a, b}, {48}, 2},       // no names: both onto the key
    };
    for (const auto& drop : drops) {
        wxArrayString files;
        for (const wxString& f : drop.files)
            files.Add(f);
        View().HandleKeyboardEvent(4, 0, 48, 17, 0, files);
        Pump();
        EXPECT_EQ(ZoneKeys(), drop.keys) << drop.files[0];
        EXPECT_EQ(Project().GetStrokeCount(), drop.strokes) << drop.files[0];
        EXPECT_TRUE(m_status.Errors().empty()) << drop.files[0];
        Undo();
        EXPECT_EQ(Project().GetStrokeCount(), 0) << "one drop, one undo step";
    }
}

TEST_F(ImportPage, TheFileCommandsOfTheMenusImportAndRememberTheFolder)
{
    const wxString c3 = Write("Piano_C3.wav", Pluck(48, 0.4));
    const wxString g3 = Write("Piano_G3.wav", Pluck(55, 0.4));
    const wxString x = Write("x.wav", Pluck(60, 0.4));
    // Auto import: by the names; cancelled, the status line says so, as
    // for every import, and the folder stays.
    m_settings->SetMediaFilesDir("/nowhere");
    View().ImportSmart();
    Pump();
    EXPECT_EQ(m_status.Texts(), std::vector<wxString>{"Add cancelled."});
    EXPECT_EQ(m_settings->GetMediaFilesDir(), "/nowhere");
    EXPECT_EQ(m_windows.asked.back().folder, "/nowhere");
    m_windows.files.push_back({c3, g3});
    View().ImportSmart();
    Pump();
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{48, 55}));
    EXPECT_EQ(m_settings->GetMediaFilesDir(), Wx(m_scratch.Path()));
    Undo();

    // Single import: one sample per file on keys from C1 upward.
    m_windows.files.push_back({c3, g3, x});
    View().ImportSingle();
    Pump();
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{24, 25, 26}));
    EXPECT_EQ(MediaPathOf(*StrokesAt(26)[0]), x);
    Undo();

    // A file at a key: one file, no loop.
    m_windows.files.push_back({x});
    Page().ImportFileAtKey(70);
    Pump();
    EXPECT_EQ(m_windows.asked.back().message, "Select file to add...");
    EXPECT_FALSE(m_windows.asked.back().multiple);
    ASSERT_EQ(StrokesAt(70).size(), 1u);
    EXPECT_FALSE(StrokesAt(70)[0]->GetParam(SP::kLoopEnabled).AsBool());
    m_status.Clear();
    Page().ImportFileAtKey(71);
    EXPECT_TRUE(m_status.Saw("Add cancelled."));
}

TEST_F(ImportPage, ACancelledAssignStopsBetweenFilesKeepsWhatItDidAndUndoesInOneStep)
{
    wxArrayString files;
    for (int i = 0; i < 4; ++i)
        files.Add(Write("f" + std::to_string(i) + ".wav", Pluck(60, 0.3)));
    bool cancelShown = false, busy = false, secondRefused = false;
    // The user presses Cancel while the first file is imported; meanwhile
    // no other command gets in.
    m_panel->CallAfter([&] {
        cancelShown = m_panel->GetCancelButton()->IsEnabled();
        busy = Page().IsAssignRunning();
        secondRefused = !Page().ImportCollection(files, false);
        wxCommandEvent press(wxEVT_BUTTON, m_panel->GetCancelButton()->GetId());
        press.SetEventObject(m_panel->GetCancelButton());
        m_panel->GetCancelButton()->GetEventHandler()->ProcessEvent(press);
    });
    EXPECT_FALSE(Page().AddFilesAtKey(50, files, false));
    Pump();
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(secondRefused);
    EXPECT_EQ(Project().GetStrokeCount(), 1) << "the first file was done before the cancel";
    EXPECT_TRUE(m_status.Saw("Assign cancelled."));
    // The user's own cancel is told as a cancel, in the status's words, and
    // as no failure.
    EXPECT_TRUE(m_status.Errors().empty()) << ::testing::PrintToString(m_status.Errors());
    ASSERT_FALSE(m_status.reports.empty());
    EXPECT_EQ(m_status.reports.back().state, Progress::kCancel);
    EXPECT_EQ(Progress::CProgress::Get()->GetText(), "Assign cancelled.");
    EXPECT_FALSE(m_panel->GetCancelButton()->IsEnabled());
    EXPECT_FALSE(Page().IsAssignRunning());
    Undo();
    EXPECT_EQ(Project().GetStrokeCount(), 0);
    EXPECT_EQ(Project().GetMediaCount(), 0);
}

TEST_F(ImportPage, EveryImportFailureReachesTheUserExactlyOnce)
{
    const wxString good = Write("good_C3.wav", Pluck(48, 0.4));
    const wxString broken = Wx(Path("broken.wav"));
    ImportTest::WriteBytes(Path("broken.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const wxString click = Write("click.wav", Pluck(60, 0.003));
    struct SCase {
        const char* what;
        std::function<void()> run;
        size_t boxes;                   // boxes of the import
        std::vector<wxString> errors;   // error states of the page
        const char* status;
    };
    const std::vector<SCase> cases = {
        // Analysing import: the reader's box alone; the good file is placed.
        {"collection", [&] { Page().ImportCollection(wxArrayString(2, std::vector<wxString>{good, broken}.data()), false); },
         1, {}, "Assign completed successfully."},
        // One file per key: the box names the file; no second report.
        {"at key", [&] { Page().AddFilesAtKey(40, wxArrayString(1, &broken), false); }, 1, {}, "Assign failed."},
        // A failure without a box of its own is the page's to report.
        {"too short", [&] { Page().AddFilesAtKey(41, wxArrayString(1, &click), false); }, 0,
         {"Import Failed: Sample too large"}, "File is too large to be a single sample. No stroke assigned."},
    };
    for (const SCase& c : cases) {
        m_ui.messages.clear();
        m_status.Clear();
        c.run();
        Pump();
        EXPECT_EQ(m_ui.messages.size(), c.boxes) << c.what;
        EXPECT_EQ(m_status.Errors(), c.errors) << c.what;
        EXPECT_TRUE(m_status.Saw(c.status)) << c.what;
    }
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{48}));
}

} // namespace
} // namespace ImportPageTest
