// The "Manual Import" dialog: its controls, the analysis of one chosen
// multi-sample recording with the proposed start key and interval (the
// four-pluck recording of the import tests, a chromatic run, a run over the
// white keys) and its refusal of irregular ones, and the import it leads to.
#include "import_page_fixture.h"

#include <wx/stattext.h>

#include "panel/pnl_multi_sample.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "tab/tab_import.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/spin_ctrl_custom.h"

namespace ImportPageTest {
namespace {

namespace SP = Project::StrokeParam;

class ManualImport : public ImportPage {
protected:
    void PickInterval(CPnlMultiSample& dialog, int entry)
    {
        CCombo* list = dialog.GetIntervalList();
        list->SetSelection(entry);
        wxCommandEvent choice(wxEVT_CHOICE, list->GetId());
        choice.SetEventObject(list);
        choice.SetInt(entry);
        list->GetEventHandler()->ProcessEvent(choice);
    }
    void PickStartKey(CPnlMultiSample& dialog, int key)
    {
        dialog.GetStartKeyControl()->SetValue(key);
        dialog.GetStartKeyControl()->RaiseEvent(CSpinCtrlCustomEvent::ACTION_CHANGED);
    }
    wxString FourPlucks()
    {
        ImportFixtures::SPlucks plucks;
        SAudio audio;
        audio.samples = ImportFixtures::MakePlucks(plucks);
        audio.channels = plucks.channels;
        return Write("plucks.wav", audio);
    }
};

TEST(ManualImportLayout, KeyLayoutsOfAnalysedNotes)
{
    const struct {
        std::vector<int> notes; // -1: a sample without a note
        bool found;
        int start, interval;
    } rows[] = {
        {{57, 58, 59, 60}, true, 57, 1},          // chromatic
        {{48, 52, 56}, true, 48, 4},              // even steps
        {{48, 60, 72}, true, 48, 12},
        {{36, 38, 40, 41, 43}, true, 36, 23},     // the white keys
        {{37, 39, 42, 44, 46}, true, 37, 24},     // the black keys
        {{64, 62, 60}, true, 64, -2},             // evenly down
        {{50}, true, 50, 7},                      // one sample: the interval stays
        {{67, 65, 64}, false, 0, 0},              // uneven
        {{60, 60}, false, 0, 0},                  // the same note twice
        {{60, -1, 64}, false, 0, 0},              // a sample without a note
        {{}, false, 0, 0},
    };
    for (const auto& row : rows) {
        std::vector<ImportCandidate> candidates(row.notes.size());
        for (size_t i = 0; i < row.notes.size(); ++i)
            if (row.notes[i] >= 0)
                candidates[i].SetNote(row.notes[i], 1.0f);
        int start = 0, interval = 7;
        EXPECT_EQ(CPnlMultiSample::DetectKeyLayout(candidates, start, interval), row.found) << row.notes.size();
        if (row.found) {
            EXPECT_EQ(start, row.start);
            EXPECT_EQ(interval, row.interval);
        }
    }
    // The list's entries and what they stand for.
    EXPECT_EQ(CPnlMultiSample::IntervalOfEntry(0), 1);
    EXPECT_EQ(CPnlMultiSample::IntervalOfEntry(1), 23);
    EXPECT_EQ(CPnlMultiSample::IntervalOfEntry(7), 7);
    EXPECT_EQ(CPnlMultiSample::EntryOfInterval(4), 4);
    EXPECT_EQ(CPnlMultiSample::EntryOfInterval(24), CPnlMultiSample::kFixedEntries);
    EXPECT_EQ(CPnlMultiSample::IntervalText(24), "Black Keys");
    EXPECT_EQ(CPnlMultiSample::IntervalText(-2), "-2 semi");
}

TEST_F(ManualImport, ProposesStartKeyAndIntervalForRegularRecordingsOnly)
{
    CPnlMultiSample dialog(m_frame);
    EXPECT_EQ(dialog.GetTitle(), "Manual Import");
    EXPECT_EQ(dialog.GetFileLabel()->GetLabel(), "Please browse for file(s)");
    EXPECT_EQ(dialog.GetFilesButton()->GetLabel(), "Files...");
    EXPECT_FALSE(dialog.GetOkButton()->IsEnabled());
    EXPECT_EQ(dialog.GetIntervalList()->GetCount(), 13);
    EXPECT_EQ(dialog.GetIntervalList()->GetStrings()[1], "White Keys");
    EXPECT_EQ(dialog.GetIntervalList()->GetSelection(), 1) << "white keys at first";
    EXPECT_EQ(dialog.GetStartKey(), 36);

    const struct {
        const char* what;
        wxString path;
        bool multi;
        int start, interval, entry;
    } rows[] = {
        {"four plucks", FourPlucks(), true, 57, 1, 0},
        {"chromatic", WritePlucks("run.wav", {60, 61, 62, 63, 64}), true, 60, 1, 0},
        {"white keys", WritePlucks("white.wav", {36, 38, 40, 41, 43}), true, 36, 23, 1},
        // Uneven notes: no proposal, the last one stays.
        {"uneven", WritePlucks("uneven.wav", {67, 65, 64}), true, 36, 23, 1},
    };
    for (const auto& row : rows) {
        m_windows.files.push_back({row.path});
        Click(dialog.GetFilesButton());
        EXPECT_EQ(dialog.IsMultiSampleFile(), row.multi) << row.what;
        EXPECT_EQ(dialog.GetStartKey(), row.start) << row.what;
        EXPECT_EQ(dialog.GetInterval(), row.interval) << row.what;
        EXPECT_EQ(dialog.GetIntervalList()->GetSelection(), row.entry) << row.what;
        EXPECT_EQ(dialog.GetStartKeyControl()->GetValue(), row.start) << row.what;
        EXPECT_TRUE(dialog.GetOkButton()->IsEnabled()) << row.what;
        EXPECT_EQ(dialog.GetFileLabel()->GetLabel(), Kestor::Product::MakeRelativePath(row.path)) << row.what;
    }
    EXPECT_EQ(m_settings->GetMediaFilesDir(), Wx(m_scratch.Path()));

    // Several files are not analysed: one sample each.
    m_windows.files.push_back({Write("a.wav", ImportTest::Pluck(60, 0.3)), Write("b.wav", ImportTest::Pluck(62, 0.3)),
                               Write("c.wav", ImportTest::Pluck(64, 0.3))});
    Click(dialog.GetFilesButton());
    EXPECT_EQ(dialog.GetFileLabel()->GetLabel(), "3 files selected");
    EXPECT_FALSE(dialog.IsMultiSampleFile());
    // A cancelled chooser keeps the choice.
    Click(dialog.GetFilesButton());
    EXPECT_EQ(dialog.GetFiles().size(), 3u);

    // The user's own start key and interval; a file gone before OK keeps
    // the dialog open and says so.
    PickStartKey(dialog, 48);
    PickInterval(dialog, 5);
    EXPECT_EQ(dialog.GetStartKey(), 48);
    EXPECT_EQ(dialog.GetInterval(), 5);
    std::filesystem::remove(Path("b.wav"));
    Click(dialog.GetOkButton());
    EXPECT_EQ(dialog.GetFileLabel()->GetLabel(), "b.wav no longer exists. Please browse for file(s)");
    EXPECT_EQ(dialog.GetFiles().size(), 2u);
}

TEST_F(ManualImport, ARecordingIsCutOntoTheChosenKeysAndSeveralFilesGoOneAKey)
{
    const wxString run = WritePlucks("run.wav", {60, 61, 62, 63, 64});
    // The real modal dialog: the user chooses the file, keeps the proposed
    // start key, picks the white keys and presses OK.
    m_windows.onModal = [&](wxDialog& d) {
        auto& dialog = dynamic_cast<CPnlMultiSample&>(d);
        dialog.CallAfter([&] {
            m_windows.files.push_back({run});
            Click(dialog.GetFilesButton());
            PickInterval(dialog, 1);
            Click(dialog.GetOkButton());
        });
        return dialog.ShowModal();
    };
    View().ImportMulti();
    Pump();
    ASSERT_EQ(ZoneKeys(), (std::vector<int>{60, 62, 64, 65, 67}));
    double previous = -1;
    for (int key : {60, 62, 64, 65, 67}) {
        const auto strokes = StrokesAt(key);
        ASSERT_EQ(strokes.size(), 1u) << key;
        EXPECT_EQ(MediaPathOf(*strokes[0]), run) << key;
        EXPECT_FALSE(strokes[0]->GetParam(SP::kLoopEnabled).AsBool()) << key;
        EXPECT_GT(strokes[0]->GetParam(SP::kStart).GetNumber(), previous) << key;
        previous = strokes[0]->GetParam(SP::kStart).GetNumber();
    }
    EXPECT_TRUE(m_status.Saw("Assign completed successfully."));
    Undo();
    EXPECT_EQ(Project().GetStrokeCount(), 0);

    // Three files: one sample each from the start key by the interval.
    const wxString a = Write("a.wav", ImportTest::Pluck(60, 0.3));
    const wxString b = Write("b.wav", ImportTest::Pluck(62, 0.3));
    const wxString c = Write("c.wav", ImportTest::Pluck(64, 0.3));
    m_windows.onModal = [&](wxDialog& d) {
        auto& dialog = dynamic_cast<CPnlMultiSample&>(d);
        m_windows.files.push_back({a, b, c});
        Click(dialog.GetFilesButton());
        PickStartKey(dialog, 48);
        PickInterval(dialog, 2);
        return wxID_OK;
    };
    View().ImportMulti();
    Pump();
    EXPECT_EQ(ZoneKeys(), (std::vector<int>{48, 50, 52}));
    EXPECT_EQ(MediaPathOf(*StrokesAt(50)[0]), b);

    // Cancel imports nothing.
    m_windows.onModal = [](wxDialog&) { return wxID_CANCEL; };
    const int strokes = Project().GetStrokeCount();
    View().ImportMulti();
    Pump();
    EXPECT_EQ(Project().GetStrokeCount(), strokes);
}

} // namespace
} // namespace ImportPageTest
