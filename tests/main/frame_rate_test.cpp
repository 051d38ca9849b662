// A take recorded at 96 kHz in the real frame with the real encode page:
// its LOOP label dragged with the display's pointer before the start, where
// the loop stops at its earliest place, and Ctrl+S. The second start keeps
// as long a time after the start as 92 frames at 44.1 kHz, so the library
// is made and the instrument plays it.
#include "simple_frame_fixture.h"

#include <wx/uiaction.h>

#include <fstream>
#include <iterator>

#include "demo_recordings.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"
#include "sim_library_decoder.h"

namespace FrameTest {
namespace {

namespace SP = Project::StrokeParam;

class FrameFastTake : public CSimplePageFrameTest {
protected:
    wxWindow* Control(const char* id) const { return m_simple->FindWindow(XRCID(id)); }
    wxString Status() const { return Control("ID_TEXT_STATUS")->GetLabel(); }
    CPnlWavePlot& Plot() const { return *m_simple->GetGraph(0)->GetPlot(); }
    const Project::CStroke& Sample() { return *Project().GetFocusedStroke(); }
    double Value(int id) { return Sample().GetParam(id).GetNumber(); }
    bool ClickButton(const char* id, const std::function<bool()>& arrived)
    {
        wxWindow* button = Control(id);
        const wxSize size = button->GetClientSize();
        return ClickAt(*button, wxPoint(size.x / 2, size.y / 2), arrived);
    }
    // Ctrl+S saves the project as that file and makes its library, which
    // the simulated instrument's own decoder plays: its one stroke.
    void SaveAndPlay(const wxString& project, VeskSim::SLibraryStroke& stroke)
    {
        m_ui.files = {project};
        ASSERT_TRUE(PressToGenerate('s'));
        EXPECT_TRUE(WaitFor([&] { return Status() == "Saved"; })) << Status();
        std::ifstream in(m_encode->GetOutputPath().utf8_string(), std::ios::binary);
        const VeskSim::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const VeskSim::SLibraryResult played = VeskSim::DecodeLibraryFile(bytes);
        ASSERT_TRUE(played.ok) << played.reason;
        ASSERT_EQ(played.library.strokes.size(), 1u);
        stroke = played.library.strokes[0];
    }
};

} // namespace

// A 96 kHz take imported (Ctrl+I), its loop on, snapping off, and the LOOP
// label dragged to the waveform's left edge, before the start, and let go
// there: the loop starts 201 frames after the start (92 at 44.1 kHz; 201
// frames at 96 kHz are as long, rounded up), the second start with it, and
// the waveform lets LOOP no nearer. Ctrl+S saves the project and makes its
// library, which the simulated instrument's own decoder plays with its
// second start 73 frames after the start at the instrument's 35002 Hz.
TEST_F(FrameFastTake, ALoopDraggedToItsEarliestPlaceInATakeOf96kHzIsSavedWithItsLibrary)
{
    fs::create_directories(m_scratch / "Takes");
    VeskTest::WriteDecayingTone(In("Takes", "Strings A4.wav"), 0.8, 440.0, 1.0, 96000);
    ASSERT_TRUE(New());
    ASSERT_TRUE(Import(In("Takes", "Strings A4.wav")));
    ASSERT_TRUE(ClickButton("ID_TOGGLEBUTTON_LOOP_ENABLE", [&] { return Sample().GetParam(SP::kLoopEnabled).AsBool(); }));
    if (Project().GetSystemParam(Project::SystemParam::kLoopQuant).AsBool())
        ASSERT_TRUE(ClickButton("ID_CHECKBOX_LOOP_QUANTIZE", [&] {
            return !Project().GetSystemParam(Project::SystemParam::kLoopQuant).AsBool();
        }));
    const double start = Value(SP::kStart);

    CPnlWavePlot& plot = Plot();
    wxPoint label;
    const std::string pressed = PressLoopLabel(plot, label);
    ASSERT_EQ(pressed, "");
    const wxPoint edge = plot.ClientToScreen(wxPoint(2, label.y));
    SlideTo(plot.ClientToScreen(label), edge);
    wxUIActionSimulator().MouseUp();
    ASSERT_TRUE(WaitFor([&] { return !plot.IsDragging() && Value(SP::kLoopStart) < start + 1000; }))
        << "the loop starts at " << Value(SP::kLoopStart);
    EXPECT_EQ(Value(SP::kLoopStart), start + 201);
    EXPECT_EQ(Value(SP::kStartSecondary), start + 201);
    ASSERT_TRUE(WaitFor([&] { return plot.FindMarker(Plot::MARKER_LOOP_STOP) != nullptr; }));
    EXPECT_EQ(plot.FindMarker(Plot::MARKER_LOOP_STOP)->GetLowerLimit(), start + 201);

    VeskSim::SLibraryStroke played;
    ASSERT_NO_FATAL_FAILURE(SaveAndPlay(In("Takes", "Strings.vsmpproj"), played));
    EXPECT_TRUE(played.loop);
    // 201 x 35002 / 96000 = 73.3 frames, one channel.
    EXPECT_EQ(played.secondStart, 73);
}

// A 96 kHz take imported (Ctrl+I), a short loop of 6.8 frames on it far
// after its start (as the loop page leaves one), and the START label dragged
// with the display's pointer past the loop and let go there: the start stops
// 302 frames before the loop, the second start at the loop. The coder plays
// the loop as 2 frames at 35002 Hz where it is 6.8 x 35002 / 96000 = 2.479,
// making the take 2 / 2.479 times as long: 201 frames, the long loop's
// distance, would be 59 frames at 35002 Hz, too near the start for the
// coder; 302 frames (201 x 1.5, rounded up) are 302 x 2 / 6.8 = 88.8. Ctrl+S
// saves the project and makes its library, which the simulated instrument's
// own decoder plays with its second start 89 frames after the start.
TEST_F(FrameFastTake, AStartDraggedToItsLatestPlaceBeforeAShortLoopOf96kHzIsSavedWithItsLibrary)
{
    fs::create_directories(m_scratch / "Takes");
    VeskTest::WriteDecayingTone(In("Takes", "Bell A4.wav"), 0.8, 440.0, 1.0, 96000);
    ASSERT_TRUE(New());
    ASSERT_TRUE(Import(In("Takes", "Bell A4.wav")));
    const double start = Value(SP::kStart);
    const double loopStart = start + 20000;
    {
        Project::CStrokeEditor edit(&Project(), Project().GetFocusedStroke());
        edit.SetParam(SP::kLoopEnabled, Project::ParamValue::Bool(true));
        edit.SetParam(SP::kShortLoopEnabled, Project::ParamValue::Bool(true));
        edit.SetParam(SP::kShortLoopUsesPitch, Project::ParamValue::Int32(0));
        edit.SetParam(SP::kLoopLengthShort, Project::ParamValue::Double(6.8));
        edit.SetParam(SP::kLoopXFadeShort, Project::ParamValue::Int32(0));
        edit.SetParam(SP::kLoopStart, Project::ParamValue::Double(loopStart));
        edit.SetParam(SP::kStop, Project::ParamValue::Double(loopStart + 6.8));
    }
    ASSERT_EQ(Value(SP::kLoopStart), loopStart);

    CPnlWavePlot& plot = Plot();
    ASSERT_TRUE(WaitFor([&] { return plot.FindMarker(Plot::MARKER_START_FLAG) != nullptr; }));
    wxPoint label;
    const std::string pressed = PressMarkerLabel(plot, Plot::MARKER_START_FLAG, label);
    ASSERT_EQ(pressed, "");
    const wxPoint past = plot.ClientToScreen(wxPoint(plot.GetClientSize().x - 2, label.y));
    SlideTo(plot.ClientToScreen(label), past);
    wxUIActionSimulator().MouseUp();
    ASSERT_TRUE(WaitFor([&] { return !plot.IsDragging() && Value(SP::kStart) > start + 1000; }))
        << "the start is at " << Value(SP::kStart);
    EXPECT_EQ(Value(SP::kStart), loopStart - 302);
    EXPECT_EQ(Value(SP::kStartSecondary), loopStart);
    EXPECT_EQ(Value(SP::kLoopStart), loopStart);
    EXPECT_NEAR(Value(SP::kLoopLengthShort), 6.8, 1e-6);
    EXPECT_TRUE(Sample().GetParam(SP::kShortLoopEnabled).AsBool());

    VeskSim::SLibraryStroke played;
    ASSERT_NO_FATAL_FAILURE(SaveAndPlay(In("Takes", "Bell.vsmpproj"), played));
    EXPECT_TRUE(played.loop);
    EXPECT_EQ(played.secondStart, 89);
}

} // namespace FrameTest
