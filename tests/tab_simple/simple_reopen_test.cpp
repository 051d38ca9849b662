// What the page shows of a project is what it shows again after the project
// is saved and opened again: every cross-fade on long and short loops, and
// the other values of a sample.
#include "simple_fixture.h"

#include <string>
#include <tuple>
#include <vector>

#include "audio/thumb_file_list.h"
#include "audio_fixture.h"
#include "main_frame.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "tab/loop_edit.h"
#include "widgets/spin_ctrl_custom.h"

namespace SimpleTest {

namespace {

namespace SP = Project::StrokeParam;

class SimpleReopen : public CSimpleTest {
protected:
    // Saves the project to its file and opens that file again, as Ctrl+S, a
    // close and an open do.
    void SaveAndReopen()
    {
        const wxString path =
            wxString::FromUTF8(File("reopened.")) + CProjectManager::GetProjectFileExtension();
        ASSERT_EQ(m_frame->GetManager().SaveProject(path, false), CProjectManager::kDone);
        ASSERT_TRUE(m_frame->OpenFile(path));
        Pump();
    }
    // Focuses the first sample of the zone of a key (the stroke ids of a
    // reopened project are new); its id.
    int FocusKey(int key)
    {
        for (auto zone = Project().ZonesBegin(); zone != Project().ZonesEnd(); ++zone)
            if ((*zone)->GetRootKey() == key && !(*zone)->GetStrokes().empty()) {
                const int id = (*zone)->GetStrokes().front()->GetGlobalId();
                Project().FocusStroke(id, false);
                Pump();
                return id;
            }
        ADD_FAILURE() << "no sample on key " << key;
        return -1;
    }
    // The text of one of the page's spin controls.
    std::string Shown(const char* spin) { return Control<CSpinCtrlCustom>(spin)->GetText().ToStdString(); }
};

} // namespace

// Every cross-fade the page offers reads the same after the project is saved
// and opened again, on long loops and on short ones, whose lengths are no
// whole numbers of frames (as snapped loops are): one sample for each
// percent and loop, told apart by its start, its cross-fade set by the
// page's loop edit record as the page's cross-fade control sets it.
TEST_F(SimpleReopen, EveryCrossFadeReadsTheSameAfterSaveAndReopen)
{
    using Builder = AudioTest::CProjectBuilder;
    const int frames = 44100;
    const double lengths[] = {12345.678, 2345.678}; // a long loop, a short one
    auto startOf = [](int percent, int kind) { return 1.0 + 10.0 * percent + 5.0 * kind; };
    // A few samples a file (the waveform shows every sample of its file).
    const std::vector<float> tone = AudioTest::Sine(frames, 1, 44100, 431.0);
    std::vector<int> media;
    for (int i = 0; i <= 10; ++i) {
        const std::string path = File("tone" + std::to_string(i) + ".wav");
        AudioTest::WriteWav(path, 44100, 1, tone);
        media.push_back(Builder::AddMediaTo(Project(), path, 44100));
    }
    std::vector<std::tuple<int, int, int>> strokes; // id, media, percent
    for (int kind = 0; kind < 2; ++kind)
        for (int percent = 0; percent <= 100; ++percent) {
            Project::CStroke* stroke = Builder::AddStrokeTo(Project(), media[percent / 10], 36 + percent / 2,
                                                            0, frames, startOf(percent, kind), frames);
            Builder::Set(stroke, SP::kLoopEnabled, 1);
            Builder::Set(stroke, SP::kLoopStart, frames - lengths[kind]);
            Builder::Set(stroke, SP::kLoopLengthLong, lengths[kind]);
            strokes.emplace_back(stroke->GetGlobalId(), media[percent / 10], percent);
        }
    Project().FocusStroke(std::get<0>(strokes.front()), false);
    Project().RefreshAll();
    Pump();
    {
        Project::CSyncScope scope(&Project());
        for (auto [id, file, percent] : strokes) {
            TabSimple::CLoopEdit edit(
                &Project(), Stroke(id),
                VAudio::CThumbFileList::GetInstance()->GetThumb(*Project().GetMedia(file)), false);
            edit.SetXFade(percent);
        }
    }
    Pump();
    SaveAndReopen();
    int seen = 0;
    for (auto zone = Project().ZonesBegin(); zone != Project().ZonesEnd(); ++zone)
        for (const auto& stroke : (*zone)->GetStrokes()) {
            const double start = stroke->GetParam(SP::kStart).GetNumber();
            const int percent = static_cast<int>(start / 10);
            const int kind = stroke->GetParam(SP::kShortLoopEnabled).AsInt();
            ASSERT_EQ(start, startOf(percent, kind));
            ++seen;
            Project().FocusStroke(stroke->GetGlobalId(), false);
            Pump();
            EXPECT_EQ(Shown("ID_SPIN_LOOP_XFADE"), std::to_string(percent) + " %")
                << "on a " << (kind ? "short" : "long") << " loop";
        }
    EXPECT_EQ(seen, 202);
}

// The page's other values read the same after the project is saved and
// opened again: each row is one more edit of the focused sample, and after
// each every value of the page is compared.
TEST_F(SimpleReopen, ThePagesValuesReadTheSameAfterSaveAndReopen)
{
    const int frames = 3 * 44100;
    const int key = 60;
    AddSample("tone.wav", key, frames, 431.0);
    SetLoop(Project().GetFocusedStrokeId(), frames - 12345.678, false);
    Click("ID_TOGGLEBUTTON_FADEOUT");
    struct SRow {
        const char* name;
        const char* spin; // nullptr: a button
        double value;
    };
    const SRow rows[] = {
        {"fade out", "ID_SPIN_FADEOUT", 37},
        {"fade out", "ID_SPIN_FADEOUT", 1234},
        {"level", "ID_SPIN_SAMPLE_GAIN", -3},
        {"level", "ID_SPIN_SAMPLE_GAIN", 4.5},
        {"level", "ID_SPIN_SAMPLE_GAIN", -8.7},
        {"tune", "ID_SPIN_SIMPLE_DETUNE", 12},
        {"tune", "ID_SPIN_SIMPLE_DETUNE", -37},
        {"root key", "ID_SPIN_ROOT_KEY", 57},
        {"loop on", nullptr, 0},
        {"loop fade out", "ID_SPIN_FADEOUT", 2500},
        {"loop fade out", "ID_SPIN_FADEOUT", 743},
        {"cross-fade", "ID_SPIN_LOOP_XFADE", 15},
        {"loop tune up", nullptr, 1},
        {"cross-fade", "ID_SPIN_LOOP_XFADE", 29},
        {"loop tune up", nullptr, 1},
        {"cross-fade", "ID_SPIN_LOOP_XFADE", 57},
        {"loop tune down", nullptr, -1},
        {"cross-fade", "ID_SPIN_LOOP_XFADE", 58},
        {"root key", "ID_SPIN_ROOT_KEY", 64},
    };
    const char* spins[] = {"ID_SPIN_FADEOUT", "ID_SPIN_SAMPLE_GAIN", "ID_SPIN_SIMPLE_DETUNE",
                           "ID_SPIN_ROOT_KEY", "ID_SPIN_LOOP_XFADE"};
    const int loopParams[] = {SP::kLoopEnabled,    SP::kStart, SP::kLoopStart,
                              SP::kLoopLengthLong, SP::kStop,  SP::kLoopXFadeLengthLong};
    int currentKey = key;
    for (const SRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.name << " " << row.value);
        if (row.spin)
            Spin(row.spin, row.value);
        else if (row.value == 0)
            Click("ID_TOGGLEBUTTON_LOOP_ENABLE");
        else
            Click(row.value > 0 ? "ID_BUTTON_LOOP_TUNE_PLUS" : "ID_BUTTON_LOOP_TUNE_MINUS");
        if (row.spin && std::string(row.spin) == "ID_SPIN_ROOT_KEY")
            currentKey = static_cast<int>(row.value);
        std::vector<std::string> texts;
        for (const char* spin : spins)
            texts.push_back(Shown(spin));
        std::vector<double> loop;
        for (int param : loopParams)
            loop.push_back(StrokeValue(Project().GetFocusedStrokeId(), param));

        SaveAndReopen();
        const int id = FocusKey(currentKey);
        for (size_t i = 0; i < std::size(spins); ++i)
            EXPECT_EQ(Shown(spins[i]), texts[i]) << spins[i];
        // The loop as tuned: its positions to the file's six decimals.
        for (size_t i = 0; i < std::size(loopParams); ++i)
            EXPECT_NEAR(StrokeValue(id, loopParams[i]), loop[i], 1e-6) << "parameter " << loopParams[i];
    }
}

} // namespace SimpleTest
