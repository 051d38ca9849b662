// A sample whose audio file holds less audio than the sample reaches, in the
// real frame with the real encode page: a 2 s recording of a saved project
// replaced by a 1 s one, chosen with "Locate Missing File..." or found in
// its place at the next open. The sample ends where the file ends (END, its
// STOP and its loop within the file), in every state of the history; one
// box names the sample and its file, once; and the library a save makes
// then is the one a project made on the 1 s file makes. A sample that still
// reaches past its file's end, or has nothing of its file left, is never
// encoded: the generate names it. The library made from the longer file
// shows no size once the samples are shortened.
#include "simple_frame_fixture.h"

#include <wx/filename.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/thumb_file_list.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "project/zone_stroke_fixers.h"
#include "sim_library_decoder.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;

class FrameShorterFile : public CSimplePageFrameTest {
protected:
    void SetUp() override
    {
        CSimplePageFrameTest::SetUp();
        // The recording the project is made of, 2 s; the one that takes its
        // place, 1 s (48000 frames at 48 kHz).
        fs::create_directories(m_scratch / "Recordings");
        fs::create_directories(m_scratch / "Short");
        VeskTest::WriteDecayingTone(Recording(), 0.8, 523.25, 2.0);
        VeskTest::WriteDecayingTone(Short(), 0.8, 523.25, 1.0);
    }

    wxString Recording() const { return In("Recordings", "Bell C5.wav"); }
    wxString Short() const { return In("Short", "Bell C5.wav"); }
    wxString Empty() const { return In("Empty", "Bell C5.wav"); }
    // The sample that C5 plays (its enabled one).
    const Project::CStroke* Played()
    {
        const Project::CZone* zone = Project().GetZoneByRootKey(72);
        if (zone)
            for (const auto& stroke : zone->GetStrokes())
                if (stroke->GetParam(SP::kIsEnabled).AsBool())
                    return stroke.get();
        return nullptr;
    }
    const Project::CStroke& Sample() { return *Project().GetFocusedStroke(); }
    double Value(int id) { return Sample().GetParam(id).GetNumber(); }
    double LoopEnd()
    {
        return Value(SP::kLoopStart) + Value(Sample().GetParam(SP::kShortLoopEnabled).AsBool()
                                                 ? SP::kLoopLengthShort
                                                 : SP::kLoopLengthLong);
    }
    double Gain() { return Value(SP::kGain); }
    wxString Label(const char* id) const { return m_simple->FindWindow(XRCID(id))->GetLabel(); }
    // The library's size the project records, and the label under the name.
    uint32_t Size() { return Project().GetSystemParam(Project::SystemParam::kVsmpSize).AsUInt(); }
    bool ShowsNoSize()
    {
        const wxString label = Label("ID_TEXT_INSTR_SIZE");
        return Size() == 0 && (label == "Size n/a" || label == "n/a");
    }
    void SetGain(double gain)
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParam(Project().GetFocusedStroke(), SP::kGain, Project::ParamValue::Double(gain));
    }
    // Where the waveform shows the STOP marker (-1: nowhere).
    int StopShown()
    {
        int start = -1;
        int stop = -1;
        return m_simple->GetGraph(0)->GetPlot()->GetMarkerRange(Plot::MARKER_START_STOP, start, stop) ? stop
                                                                                                      : -1;
    }
    // Every position of the sample within the 1 s file, its END at its
    // end, and the waveform's STOP where the sample's is.
    ::testing::AssertionResult WithinTheShortFile()
    {
        const double end = Value(SP::kEnd);
        const double stop = Value(SP::kStop);
        const double loopEnd = LoopEnd();
        if (end == 48000 && stop <= 48000 && loopEnd <= 48000 && Value(SP::kStart) <= stop &&
            WaitFor([&] { return StopShown() == stop; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "END " << end << ", STOP " << stop << " (shown at "
                                             << StopShown() << "), loop end " << loopEnd;
    }
    // A new project of the recording, saved with Ctrl+S as the file of that
    // name and its library made; the library's path.
    wxString SaveNew(const wxString& recording, const std::string& name)
    {
        EXPECT_TRUE(New());
        EXPECT_TRUE(Import(recording));
        m_ui.files = {Path(name + ".vsmpproj")};
        EXPECT_TRUE(PressToGenerate('s'));
        EXPECT_EQ(Manager().GetProjectPath(), Path(name + ".vsmpproj"));
        return m_encode->GetOutputPath();
    }
    // Ctrl+S on the open project; the library it made.
    wxString Save()
    {
        EXPECT_TRUE(PressToGenerate('s'));
        return m_encode->GetOutputPath();
    }
    // The 1 s recording written over the 2 s one.
    void RewriteShorter()
    {
        fs::copy_file(m_scratch / "Short" / "Bell C5.wav", m_scratch / "Recordings" / "Bell C5.wav",
                      fs::copy_options::overwrite_existing);
    }
    // Opens the project with the key's command; the file dialog a missing
    // file asks then gets that answer (empty: Cancel).
    bool OpenProject(const wxString& project, const wxString& missing = wxString())
    {
        m_ui.files = {project, missing};
        return Send(CMainFrame::ID_OPEN) && Manager().GetProjectPath() == project;
    }
    // "Locate Missing File..." from the menu of the focused sample's
    // waveform, the file chosen; until the waveform shows it.
    bool Locate(const wxString& file)
    {
        CPnlWavePlot& plot = *m_simple->GetGraph(0)->GetPlot();
        m_ui.files = {file};
        const wxRect channel = plot.GetChannelRect(0);
        return ChooseFromPopup(plot, wxPoint(channel.x + channel.width / 2, channel.y + channel.height / 2),
                               "Locate Missing File...", [&] { return plot.GetMissingFile().empty(); });
    }
    // The one stroke of the library as the instrument decodes it: its
    // samples of all channels (0: the library cannot be read).
    static int32_t DecodedLength(const wxString& library)
    {
        std::ifstream in(library.utf8_string(), std::ios::binary);
        const VeskSim::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const VeskSim::SLibraryResult decoded = VeskSim::DecodeLibraryFile(bytes);
        EXPECT_TRUE(decoded.ok) << decoded.reason;
        EXPECT_EQ(decoded.library.strokes.size(), 1u);
        if (!decoded.ok || decoded.library.strokes.size() != 1)
            return 0;
        EXPECT_EQ(decoded.library.strokes[0].samples.size(),
                  static_cast<size_t>(decoded.library.strokes[0].end));
        return decoded.library.strokes[0].end;
    }
    std::vector<wxString> Shortened() const
    {
        std::vector<wxString> boxes;
        for (const wxString& message : m_ui.messages)
            if (message.StartsWith("Samples shortened: "))
                boxes.push_back(message);
        return boxes;
    }
};

} // namespace

// The 2 s project saved, its library made; then its recording goes and the
// 1 s one is chosen for it with "Locate Missing File..." from the waveform's
// menu (after an edit made while the file was missing), or the 1 s one is
// written in its place and the project opened again (an edit made after the
// open). Either way the sample ends at the file's 48000 frames, one box
// names the sample on C5 and its file, Ctrl+Z and Ctrl+Y keep the sample
// within the file, and Ctrl+S makes a library as long as the one of a
// project made on the 1 s file, without a second box.
TEST_F(FrameShorterFile, ASampleEndsWhereItsShorterFileEndsThroughUndoAndInItsLibrary)
{
    const int32_t reference = DecodedLength(SaveNew(Short(), "Reference"));
    ASSERT_GT(reference, 0);
    const wxString text =
        "Samples shortened: The audio file %s is shorter than the sample on C5 made of it. The sample now "
        "ends where the file ends, with its STOP and its loop within the file.\n\nSave the project to keep "
        "it this way.";

    const struct {
        const char* road;
        bool located;
    } roads[] = {{"a shorter file located", true}, {"the file rewritten shorter", false}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        VeskTest::WriteDecayingTone(Recording(), 0.8, 523.25, 2.0);
        const std::string name = road.located ? "Located" : "Rewritten";
        const int32_t whole = DecodedLength(SaveNew(Recording(), name));
        ASSERT_GT(whole, reference + 30000) << "the 2 s library";
        ASSERT_EQ(Value(SP::kEnd), 96000);
        ASSERT_EQ(Value(SP::kStop), 96000);
        const wxString project = Path(name + ".vsmpproj");
        ASSERT_TRUE(New());
        m_ui.messages.clear();
        double gain = 0;
        if (road.located) {
            fs::remove(m_scratch / "Recordings" / "Bell C5.wav");
            ASSERT_TRUE(OpenProject(project));
            ASSERT_EQ(Value(SP::kEnd), 96000);
            gain = Gain();
            SetGain(gain / 2);
            ASSERT_EQ(m_simple->GetGraph(0)->GetPlot()->GetMissingFile(), Recording());
            ASSERT_TRUE(Locate(Short()));
            ASSERT_EQ(Project().GetMediaFiles().at(0)->GetFullName(), Short());
            EXPECT_EQ(Shortened(), std::vector<wxString>{wxString::Format(text, Short())});
        } else {
            RewriteShorter();
            ASSERT_TRUE(OpenProject(project));
            EXPECT_EQ(Shortened(), std::vector<wxString>{wxString::Format(text, Recording())});
            EXPECT_TRUE(Project().IsModified());
            gain = Gain();
            SetGain(gain / 2);
        }
        EXPECT_TRUE(WithinTheShortFile());

        EXPECT_TRUE(Press('z', [&] { return Gain() == gain; }));
        EXPECT_TRUE(WithinTheShortFile()) << "undone";
        EXPECT_TRUE(Press('y', [&] { return Gain() == gain / 2; }));
        EXPECT_TRUE(WithinTheShortFile()) << "redone";
        EXPECT_TRUE(Press('z', [&] { return Gain() == gain; }));
        EXPECT_TRUE(WithinTheShortFile()) << "undone again";

        const size_t boxes = m_ui.messages.size();
        const wxString library = Save();
        EXPECT_EQ(m_ui.messages.size(), boxes) << m_ui.messages.back();
        EXPECT_EQ(DecodedLength(library), reference);
    }
}

// A 2 s recording split at 1.25 s with the waveform's menu, the later part
// made the one its key plays, saved; then the file rewritten 1 s long and
// the project opened again, or the file gone and an empty one located in
// its place. Nothing of the file is left for the later part: every position
// at the file's end, none past END; the one box names it as such, and no
// box calls its positions bad, at this open or the next; Ctrl+S makes no
// library, its box names the sample.
TEST_F(FrameShorterFile, ASampleWithNothingOfItsFileLeftIsToldAndNeverGenerated)
{
    fs::create_directories(m_scratch / "Empty");
    VeskTest::WriteDecayingTone(Empty(), 0.8, 523.25, 0.0);
    const wxString nothing = "Nothing is left of %s in the audio file %s: the file ends before the %s. The %s "
                             "play%s nothing; delete %s, or put the audio %s made of in the file's place and "
                             "open the project again.\n\nA save keeps the project this way but makes no "
                             "library while %s in it: the save's \"Generate Failed\" box names %s.";
    const struct {
        const char* road;
        bool located;
        double frames;
    } roads[] = {{"the file rewritten 1 s long", false, 48000}, {"an empty file located", true, 0}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        VeskTest::WriteDecayingTone(Recording(), 0.8, 523.25, 2.0);
        const std::string name = road.located ? "Located" : "Rewritten";
        SaveNew(Recording(), name);
        const wxString project = Path(name + ".vsmpproj");
        ASSERT_TRUE(
            VeskTest::PumpUntil([] { return VAudio::CThumbFileList::GetInstance()->GetBuildsPending() == 0; }));
        CPnlWavePlot& plot = *m_simple->GetGraph(0)->GetPlot();
        ASSERT_TRUE(ChooseFromPopup(plot, wxPoint(plot.SampleToX(60000), plot.GetChannelRect(0).y + 40),
                                    "Split Sample At Cursor", [&] { return Project().GetStrokeCount() == 2; }));
        const Project::CZone& zone = *Project().GetZoneByRootKey(72);
        const Project::CStroke* later = zone.GetStrokeAt(0);
        for (const auto& stroke : zone.GetStrokes())
            if (stroke->GetParam(SP::kStart).GetNumber() > later->GetParam(SP::kStart).GetNumber())
                later = stroke.get();
        // Where the pointer was: past the 1 s the shorter file holds.
        const double split = later->GetParam(SP::kBegin).GetNumber();
        ASSERT_GT(split, 48000);
        ASSERT_LT(split, 96000);
        CSelectZoneStroke(&Project(), zone.GetId(), later->GetGlobalId());
        ASSERT_EQ(Played(), later);
        Save();
        ASSERT_FALSE(Project().IsModified());

        ASSERT_TRUE(New());
        m_ui.messages.clear();
        wxString file = Recording();
        if (road.located) {
            fs::remove(m_scratch / "Recordings" / "Bell C5.wav");
            ASSERT_TRUE(OpenProject(project));
            ASSERT_EQ(m_simple->GetGraph(0)->GetPlot()->GetMissingFile(), Recording());
            ASSERT_TRUE(Locate(Empty()));
            file = Empty();
            // Both parts begin where the empty file ends.
            EXPECT_EQ(Shortened(), std::vector<wxString>{"Samples shortened: " +
                                                         wxString::Format(nothing, "the samples on C5 (2 samples)",
                                                                          file, "samples begin", "samples", "",
                                                                          "them", "they were",
                                                                          "those samples are", "them")});
        } else {
            RewriteShorter();
            ASSERT_TRUE(OpenProject(project));
            // The earlier part ends where the file ends.
            EXPECT_EQ(Shortened(),
                      std::vector<wxString>{
                          "Samples shortened: The audio file " + file +
                          " is shorter than the sample on C5 made of it. The sample now ends where the file ends, "
                          "with its STOP and its loop within the file.\n\n" +
                          wxString::Format(nothing, "the sample on C5", file, "sample begins", "sample", "s", "it",
                                           "it was", "that sample is", "it")});
        }
        const Project::CStroke* played = Played();
        ASSERT_TRUE(played);
        for (int id : {SP::kBegin, SP::kStart, SP::kStartSecondary, SP::kLoopStart, SP::kStop, SP::kEnd})
            EXPECT_EQ(played->GetParam(id).GetNumber(), road.frames) << played->GetParamDescriptor(id).key;
        auto warnings = [&] {
            return std::count_if(m_ui.messages.begin(), m_ui.messages.end(),
                                 [](const wxString& m) { return m.Contains("Found Bad Sample Pointers"); });
        };
        EXPECT_EQ(warnings(), 0);

        m_ui.messages.clear();
        EXPECT_TRUE(PressUntilRunOrBox('s'));
        EXPECT_EQ(m_ui.messages,
                  std::vector<wxString>{
                      "Generate Failed: Unable to generate: nothing is left of this sample in its audio file, "
                      "which ends before the sample begins:\n\nIn " +
                      wxFileName(file).GetPath() +
                      ":\nBell C5.wav: the sample on C5\n\nDelete the sample, or put the audio it was made of in "
                      "the file's place and open the project again, then generate again."});
        EXPECT_EQ(StatusText(), "Generate failed: 1 sample plays nothing");

        // The next open finds the sample as it was left, and no fault.
        ASSERT_TRUE(New());
        m_ui.messages.clear();
        ASSERT_TRUE(OpenProject(project));
        played = Played();
        ASSERT_TRUE(played);
        for (int id : {SP::kBegin, SP::kStart, SP::kStartSecondary, SP::kLoopStart, SP::kStop, SP::kEnd})
            EXPECT_EQ(played->GetParam(id).GetNumber(), road.frames) << played->GetParamDescriptor(id).key;
        EXPECT_EQ(warnings(), 0);
    }
}

// The 2 s project's sample starting 50 frames before 1 s (its second start
// 101 frames after its start, as 48 kHz asks), with its loop on or off,
// saved; then the 1 s file written in its place and the project opened
// again. 50 frames are left, too few for the second start. With the loop
// on, the second start opens the loop the fit left empty, where the coder
// takes it: the box tells the sample shortened and Ctrl+S makes its library.
// With the loop off, the one box of the open names the sample as too short
// and says what a save does, and warns of no damage; Ctrl+S makes no
// library, its box naming the sample.
TEST_F(FrameShorterFile, ASampleWithTooLittleOfItsFileLeftIsGeneratedOrNamed)
{
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop on" : "loop off");
        VeskTest::WriteDecayingTone(Recording(), 0.8, 523.25, 2.0);
        const std::string name = loop ? "Looped" : "Unlooped";
        SaveNew(Recording(), name);
        {
            Project::CStrokeEditor edit(&Project(), Project().GetFocusedStroke());
            edit.SetParam(SP::kLoopEnabled, Project::ParamValue::Bool(loop));
            edit.SetParam(SP::kStart, Project::ParamValue::Double(47950));
        }
        EXPECT_EQ(Value(SP::kStartSecondary), 47950 + 101);
        Save();
        ASSERT_FALSE(Project().IsModified());

        ASSERT_TRUE(New());
        m_ui.messages.clear();
        RewriteShorter();
        ASSERT_TRUE(OpenProject(Path(name + ".vsmpproj")));
        for (int id : {SP::kStartSecondary, SP::kLoopStart, SP::kStop, SP::kEnd})
            EXPECT_EQ(Value(id), 48000) << Sample().GetParamDescriptor(id).key;
        if (loop) {
            EXPECT_EQ(Shortened(),
                      std::vector<wxString>{
                          "Samples shortened: The audio file " + Recording() +
                          " is shorter than the sample on C5 made of it. The sample now ends where the file ends, "
                          "with its STOP and its loop within the file.\n\nSave the project to keep it this way."});
            m_ui.messages.clear();
            // 50 frames of the mono file at 48 kHz are 36.5 at the
            // instrument's 35002 Hz: padded to the coder's least segment,
            // 64 frames.
            EXPECT_EQ(DecodedLength(Save()), 64);
            EXPECT_TRUE(m_ui.messages.empty()) << m_ui.messages.front();
            EXPECT_FALSE(Project().IsModified());
            continue;
        }
        // The one box of the open: the sample the fit named is no damage of
        // the project's file.
        EXPECT_EQ(m_ui.messages,
                  std::vector<wxString>{
                      "Samples shortened: Too little is left of the sample on C5 in the audio file " + Recording() +
                      ": the file ends too soon after the sample's start to hold its second start. A library "
                      "cannot hold the sample; delete it, or put the audio it was made of in the file's place and "
                      "open the project again.\n\nA save keeps the project this way but makes no library while "
                      "that sample is in it: the save's \"Generate Failed\" box names it."});

        m_ui.messages.clear();
        EXPECT_TRUE(PressUntilRunOrBox('s'));
        EXPECT_EQ(m_ui.messages,
                  std::vector<wxString>{
                      "Generate Failed: Unable to generate: this sample is too short to hold its second start, "
                      "which the instrument needs a little after the sample's start:\n\nIn " +
                      wxFileName(Recording()).GetPath() +
                      ":\nBell C5.wav: the sample on C5\n\nDelete the sample, or put the audio it was made of in "
                      "the file's place and open the project again, then generate again."});
        EXPECT_EQ(StatusText(), "Generate failed: 1 sample is too short");
    }
}

// The 2 s project saved with its library; then the 1 s file located for
// its recording gone (the open showing the library's size, also after an
// edit undone), chosen for it at the open, or found in its place at the
// open. The library holds the samples as they were before: the status shows
// "Unsaved Changes" and no size, the same as when that state comes back
// with Ctrl+Z.
TEST_F(FrameShorterFile, NoLibrarySizeShowsOnceAShorterFileIsLocated)
{
    enum ERoad { kLocated, kLocatedAfterAnUndo, kChosenAtTheOpen, kRewritten };
    const struct {
        const char* name;
        ERoad road;
    } roads[] = {{"Located", kLocated},
                 {"Undone", kLocatedAfterAnUndo},
                 {"Chosen", kChosenAtTheOpen},
                 {"Rewritten", kRewritten}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        VeskTest::WriteDecayingTone(Recording(), 0.8, 523.25, 2.0);
        const wxString project = Path(std::string(r.name) + ".vsmpproj");
        SaveNew(Recording(), r.name);
        ASSERT_GT(Size(), 0u);
        ASSERT_TRUE(New());
        if (r.road == kRewritten)
            RewriteShorter();
        else
            fs::remove(m_scratch / "Recordings" / "Bell C5.wav");
        ASSERT_TRUE(OpenProject(project, r.road == kChosenAtTheOpen ? Short() : wxString()));
        const double gain = Gain();
        if (r.road == kLocated || r.road == kLocatedAfterAnUndo) {
            ASSERT_TRUE(WaitFor([&] { return Size() > 0; }));
            const uint32_t size = Size();
            if (r.road == kLocatedAfterAnUndo) {
                SetGain(gain / 2);
                ASSERT_TRUE(WaitFor([&] { return ShowsNoSize(); }));
                EXPECT_TRUE(Press('z', [&] { return Gain() == gain && Size() == size; }));
            }
            ASSERT_FALSE(ShowsNoSize());
            ASSERT_TRUE(Locate(Short()));
        }
        ASSERT_EQ(Value(SP::kEnd), 48000);
        EXPECT_TRUE(WaitFor([&] { return Label("ID_TEXT_STATUS") == "Unsaved Changes" && ShowsNoSize(); }))
            << Label("ID_TEXT_STATUS") << ", " << Label("ID_TEXT_INSTR_SIZE");
        EXPECT_EQ(Project().GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt(),
                  Project::InstrumentParam::kNoLibraryCrc);

        SetGain(gain / 2);
        EXPECT_TRUE(Press('z', [&] { return Gain() == gain; }));
        EXPECT_TRUE(WaitFor([&] { return Label("ID_TEXT_STATUS") == "Unsaved Changes" && ShowsNoSize(); }))
            << Label("ID_TEXT_STATUS") << ", " << Label("ID_TEXT_INSTR_SIZE");
    }
}

// A sample of the 1 s file whose END and STOP were put at 96000 frames,
// past the file's end (no road of the program leaves a sample so): Ctrl+G
// makes no library and its box names the sample and its file.
TEST_F(FrameShorterFile, AGenerateNeverEncodesASampleReachingPastItsFile)
{
    ASSERT_TRUE(New());
    ASSERT_TRUE(Import(Short()));
    ASSERT_EQ(Value(SP::kEnd), 48000);
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParam(Project().GetFocusedStroke(), SP::kEnd, Project::ParamValue::Double(96000));
        Project().SetStrokeParam(Project().GetFocusedStroke(), SP::kStop, Project::ParamValue::Double(96000));
    }
    ASSERT_EQ(Value(SP::kStop), 96000);
    m_ui.messages.clear();
    EXPECT_TRUE(PressUntilRunOrBox('g'));
    EXPECT_EQ(
        m_ui.messages,
        std::vector<wxString>{"Generate Failed: Unable to generate: this sample reaches past the end of its "
                              "audio file:\n\nIn " +
                              wxString::FromUTF8((m_scratch / "Short").string()) +
                              ":\nBell C5.wav: the sample on C5\n\nSave the project and open it again, "
                              "which brings the sample within the file, then generate again."});
    EXPECT_EQ(StatusText(), "Generate failed: 1 sample reaches past the end of its audio file");
    const wxString library = m_encode->GetOutputPath();
    EXPECT_TRUE(library.empty() || !wxFileExists(library)) << library;
}

} // namespace FrameTest
