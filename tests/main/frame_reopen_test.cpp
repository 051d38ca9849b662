// A project the program made and saved, opened again in the real frame: a
// 2 s take at 48 kHz imported, its START put late in the take, its loop
// and its STOP moved by the roads the pages take, saved with Ctrl+S. The
// open finds nothing to repair: no box comes, the project is as it was
// saved and unchanged against its file.
#include "simple_frame_fixture.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/thumb_file_list.h"
#include "demo_recordings.h"
#include "project/file/project_file.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"
#include "project/sync_scope.h"
#include "tab/loop_edit.h"
#include "tab/page_controls.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;

class FrameReopen : public CSimplePageFrameTest {
protected:
    void SetUp() override
    {
        CSimplePageFrameTest::SetUp();
        fs::create_directories(m_scratch / "Takes");
        VeskTest::WriteDecayingTone(Take(), 0.8, 523.25, 2.0);
    }
    wxString Take() const { return In("Takes", "Bell C5.wav"); }
    Project::CStroke& Sample() { return *Project().GetFocusedStroke(); }
    double Value(int id) { return Sample().GetParam(id).GetNumber(); }
    // Every position and the loop's switches.
    static constexpr int kPositions[] = {SP::kBegin,          SP::kStart,      SP::kStartSecondary,
                                         SP::kLoopStart,      SP::kLoopLengthLong, SP::kLoopLengthShort,
                                         SP::kStop,           SP::kEnd,        SP::kLoopEnabled,
                                         SP::kShortLoopEnabled};
    std::vector<double> Positions()
    {
        std::vector<double> values;
        for (int id : kPositions)
            values.push_back(Value(id));
        return values;
    }
    // The positions the waveform's markers and its menu write (the simple
    // page's loop edit); unsnapped, as with Alt held.
    void OnTheWaveform(const std::function<void(TabSimple::CLoopEdit&)>& edit, bool unsnapped = false)
    {
        TabSimple::CLoopEdit loopEdit(&Project(), &Sample(),
                                      std::shared_ptr<VAudio::CAData>(m_simple->GraphHandler_GetMediaThumb()),
                                      unsnapped);
        edit(loopEdit);
    }
    // The sample's positions in the project file.
    std::vector<double> InTheFile(const wxString& file)
    {
        Project::ProjectFileError error = Project::ProjectFileError::kSuccess;
        const std::unique_ptr<Project::CProject> read = Project::LoadProjectFile(file, error);
        if (!read || read->GetStrokeCount() != 1)
            return {};
        const Project::CStroke& stroke = *(*read->ZonesBegin())->GetStrokeAt(0);
        std::vector<double> values;
        for (int id : kPositions)
            values.push_back(stroke.GetParam(id).GetNumber());
        return values;
    }
    // A position as the Start and Loop pages' controls write it.
    void OnAPage(int id, double value)
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(&Sample(), id, Project::ParamValue::Double(value), PageControls::kPositionSetter);
    }
};

TEST_F(FrameReopen, AProjectTheProgramSavedOpensWithNoRepairAndUnchanged)
{
    const struct {
        const char* name;
        std::function<void()> edit;
    } roads[] = {
        {"START late on the waveform, the loop off",
         [&] {
             OnTheWaveform([](TabSimple::CLoopEdit& e) { e.SetStart(47990); });
             ASSERT_EQ(Value(SP::kStart), 47990);
         }},
        {"START late on the Start page, the loop off",
         [&] {
             OnAPage(SP::kStart, 47990);
             ASSERT_EQ(Value(SP::kStart), 47990);
         }},
        // The second start 101 frames after START, past the loop start the
        // import put at 1 s: the library plays no loop.
        {"START and the second start late, past the loop start, the loop off",
         [&] {
             Project::CSyncScope scope(&Project());
             Project().SetStrokeParam(&Sample(), SP::kStart, Project::ParamValue::Double(47990));
             Project().SetStrokeParam(&Sample(), SP::kStartSecondary, Project::ParamValue::Double(47990));
             ASSERT_EQ(Value(SP::kStartSecondary), 48091);
             ASSERT_LT(Value(SP::kLoopStart), 48091);
         }},
        // The loop ends at the end of the take: STOP before it.
        {"STOP on the Loop page before the loop's end, the loop off",
         [&] {
             OnAPage(SP::kStop, 90000);
             ASSERT_EQ(Value(SP::kStop), 90000);
             ASSERT_LT(Value(SP::kStop), Value(SP::kLoopStart) + Value(SP::kLoopLengthLong));
         }},
        {"the loop on, STOP earlier on the waveform, the loop made longer on the Loop page",
         [&] {
             OnTheWaveform([](TabSimple::CLoopEdit& e) {
                 e.SetLoopEnabled(true);
                 e.SetStop(90000);
             });
             OnAPage(SP::kLoopLengthLong, Value(SP::kLoopLengthLong) + 1000);
             ASSERT_GT(Value(SP::kLoopStart) + Value(SP::kLoopLengthLong), Value(SP::kStop));
         }},
        {"the loop on and START as late as it lets it, on the waveform",
         [&] {
             OnTheWaveform([](TabSimple::CLoopEdit& e) { e.SetLoopEnabled(true); });
             OnTheWaveform([](TabSimple::CLoopEdit& e) { e.SetStart(47990); });
             ASSERT_GT(Value(SP::kStart), 40000);
         }},
        // The loop where the import put it, STOP 99.5 frames after it at
        // 48 kHz: a short loop, whose second start the page keeps further
        // from the start.
        {"a short loop of 99.5 frames at 1 s and START 200 frames before it, on the waveform",
         [&] {
             OnTheWaveform(
                 [](TabSimple::CLoopEdit& e) {
                     e.SetLoopEnabled(true);
                     e.SetStop(48100);
                 },
                 true);
             OnTheWaveform([](TabSimple::CLoopEdit& e) { e.SetStart(47800); }, true);
             ASSERT_TRUE(Sample().HasShortLoop());
             ASSERT_EQ(Value(SP::kLoopLengthShort), 99.5);
             ASSERT_GT(Value(SP::kStart), 40000);
         }},
    };
    int n = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(Take()));
        road.edit();
        const wxString file = Path("Late " + std::to_string(++n) + ".vsmpproj");
        m_ui.files = {file};
        ASSERT_TRUE(PressToGenerate('s'));
        ASSERT_EQ(Manager().GetProjectPath(), file);
        ASSERT_FALSE(Project().IsModified());
        const std::vector<double> saved = InTheFile(file);
        ASSERT_EQ(saved.size(), std::size(kPositions));

        ASSERT_TRUE(New());
        m_ui.messages.clear();
        m_ui.files = {file};
        ASSERT_TRUE(Send(CMainFrame::ID_OPEN));
        ASSERT_EQ(Manager().GetProjectPath(), file);
        EXPECT_EQ(m_ui.messages, std::vector<wxString>{});
        EXPECT_FALSE(Project().IsModified());
        EXPECT_EQ(Positions(), saved);
    }
}

} // namespace
} // namespace FrameTest
