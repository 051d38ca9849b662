/*
 * Builds a page of five wave graphs from two synthesised stereo recordings. The samples are
 * computed in memory, written as WAV files to the given folder and read back as thumbnails, which
 * the graphs then take as their sources. LoadGraphGalleryLayouts has to run before
 * BuildGraphGallery. For the graphs with a source, settings come first, then source, layers and
 * markers between BeginUpdate and EndUpdate. Marker positions are frame numbers, computed as
 * seconds times kRate.
 */
#include "gallery_graph.h"

#include "audio/thumbnails.h"
#include "kestor/audiofile/wave_file.h"
#include "panel/graph/graph_classes.h"
#include "panel/graph/pnl_graph_axis.h"
#include "panel/graph/pnl_wave_graph.h"
#include "widgets/gui_style.h"
#include "widgets/xml_handlers.h"

#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// A stereo float WAV file of the frames (left, right interleaved).
std::shared_ptr<VAudio::CAThumbFile> WriteThumb(const wxString& folder, const char* name,
                                                const std::vector<float>& frames)
{
    const wxString path = wxFileName(folder, name).GetFullPath();
    {
        // The inner scope destroys the writer before CAThumbFile opens the same path. The vector
        // holds two samples a frame, hence the halved count.
        Kestor::RIFF::CWaveFile file(path, 2, 4, kRate, Kestor::RIFF::CWaveFile::kFormatIEEEFloat);
        file.WriteFrames(frames.data(), static_cast<int64_t>(frames.size() / 2));
    }
    auto thumb = std::make_shared<VAudio::CAThumbFile>(path);
    thumb->BuildPoints();
    return thumb;
}

// One note of a plucked string: harmonics of f0 decaying, the higher ones faster.
double Pluck(double t, double f0, double decay)
{
    // NoteRecording sums the five notes at each moment, so a note that has not begun yet must add
    // silence.
    if (t < 0)
        return 0.0;
    const double attack = std::min(1.0, t / 0.012);
    double v = 0;
    // Harmonic k falls to 1/e after decay / k seconds: with a decay of 0.35 the first takes 0.35 s
    // and the sixth about 0.06 s. The 12 ms ramp in attack keeps the onset from starting with a
    // jump.
    for (int k = 1; k <= 6; ++k)
        v += std::sin(kTwoPi * f0 * k * t + 0.3 * k) * std::exp(-t * k / decay) / k;
    return attack * v;
}

// Two seconds of a sustained tone: a bowed attack, a slow swell and a tail.
std::vector<float> SustainedTone()
{
    const int frames = 2 * kRate;
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Three factors: a rise over 80 ms, a swell between 0.5 and 1.0 at 1.3 Hz, and from 1.6 s
        // on a decay that leaves about exp(-0.4 / 0.12) = 0.04 at the end of the two seconds.
        const double envelope = std::min(1.0, t / 0.08) * (0.75 + 0.25 * std::cos(kTwoPi * 1.3 * t)) *
                                (t > 1.6 ? std::exp(-(t - 1.6) / 0.12) : 1.0);
        double left = 0;
        double right = 0;
        for (int k = 1; k <= 5; ++k) {
            left += std::sin(kTwoPi * 220.0 * k * t) / (k * k);
            right += std::sin(kTwoPi * 220.0 * k * t + 0.4 * k) / (k * k);
        }
        // The amplitudes 1 / k² add up to at most 1.46, so the left channel stays below 0.62 *
        // 1.46 = 0.91 and is not clipped. The right one is quieter and shifted in phase, so the
        // two curves differ.
        out[2 * i] = static_cast<float>(0.62 * envelope * left);
        out[2 * i + 1] = static_cast<float>(0.5 * envelope * right);
    }
    return out;
}

// Five plucked notes with quiet room noise between them.
std::vector<float> NoteRecording(std::vector<std::pair<int, int>>& notes)
{
    const int frames = 6 * kRate;
    const double pitches[5] = {261.63, 293.66, 329.63, 349.23, 392.0};
    std::vector<float> out(2 * static_cast<size_t>(frames));
    uint32_t noise = 12345;
    // A region lasts 0.8 s and a new one starts 1.1 s after the last: 0.3 to 1.1 s, 1.4 to 2.2 s,
    // up to 4.7 to 5.5 s. The pairs are appended, so the caller must pass an empty vector for
    // notes[n] to mean note n.
    for (int n = 0; n < 5; ++n)
        notes.emplace_back(static_cast<int>((0.3 + 1.1 * n) * kRate), static_cast<int>((1.1 + 1.1 * n) * kRate));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int n = 0; n < 5; ++n)
            v += Pluck(t - (0.3 + 1.1 * n), pitches[n], 0.35);
        // A small generator with a fixed seed, so the recording is the same on each run; the
        // unsigned product wraps by design of the type. The upper 24 bits divided by 2^24 give 0
        // to 1, which becomes a hiss within 0.003 of zero.
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.006;
        out[2 * i] = static_cast<float>(0.55 * v + hiss);
        out[2 * i + 1] = static_cast<float>(0.5 * v - hiss);
    }
    return out;
}

CPnlWaveGraph* NewGraph(wxWindow* parent, const wxSize& size)
{
    auto* graph = new CPnlWaveGraph;
    graph->Create(parent, wxID_ANY);
    graph->SetBackgroundColour(CGuiStyle::GetColour(4));
    // The minimum size is what the sizer will respect; the actual size is set as well because the
    // page is not laid out until the very end, after the graph has been configured.
    graph->SetMinSize(size);
    graph->SetSize(size);
    return graph;
}

wxStaticText* Caption(wxWindow* parent, const wxString& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetForegroundColour(CGuiStyle::GetColour(53));
    return label;
}

} // namespace

bool LoadGraphGalleryLayouts(const wxString& layoutFolder)
{
    // The static result is fixed by the first call: a later call returns it without loading, even
    // for another folder. The handlers are registered before the layouts are loaded.
    static const bool loaded = [&] {
        wxXmlResource::Get()->InitAllHandlers();
        RegisterWidgetXmlHandlers();
        RegisterGraphClasses();
        bool ok = true;
        // Load stands left of the && so that the remaining files are still loaded after one has
        // failed.
        for (const char* file : {"wave_graph.xrc", "graph_x_axis.xrc", "graph_y_axis.xrc"})
            ok = wxXmlResource::Get()->Load(wxFileName(layoutFolder, file).GetFullPath()) && ok;
        return ok;
    }();
    return loaded;
}

SGraphGallery BuildGraphGallery(wxWindow* parent, const wxString& audioFolder)
{
    SGraphGallery result;
    auto* page = new wxPanel(parent, wxID_ANY);
    page->SetBackgroundColour(CGuiStyle::GetColour(4));
    result.page = page;
    auto* column = new wxBoxSizer(wxVERTICAL);

    // The loop page: a sustained stereo tone, LOOP/STOP flags, the loop
    // region with its cross-fades, the fade-out, start and second start,
    // axis labels, and the axis managers.
    column->Add(Caption(page, "Loop page: LOOP/STOP flags, loop with cross-fades, fade-out, start, second start"), 0,
                wxLEFT | wxTOP, 8);
    auto* loopRow = new wxBoxSizer(wxHORIZONTAL);
    auto* loopColumn = new wxBoxSizer(wxVERTICAL);
    CPnlWaveGraph* loop = NewGraph(page, wxSize(880, 226));
    auto* xAxis = new CPnlGraphXAxisManager;
    xAxis->Create(page, wxID_ANY);
    auto* yAxis = new CPnlGraphYAxisManager;
    yAxis->Create(page, wxID_ANY);
    loop->CreateXAxisControls(xAxis);
    loop->CreateYAxisControls(yAxis);
    // The page's text colour for the unit caption.
    if (wxWindow* unit = xAxis->FindWindow(wxXmlResource::GetXRCID("wxID_STATIC_X_TEXT")))
        unit->SetForegroundColour(CGuiStyle::GetColour(53));
    loopColumn->Add(loop, 1, wxGROW);
    loopColumn->Add(xAxis, 0, wxGROW);
    loopRow->Add(loopColumn, 1, wxGROW);
    loopRow->Add(yAxis, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    column->Add(loopRow, 0, wxGROW | wxALL, 8);
    SWaveGraphSettings loopSettings;
    loopSettings.xControlsEnabled = true;
    loopSettings.yControlsEnabled = true;
    loop->ApplySettings(loopSettings);
    // Shared ownership lets the channels graph further down show the same tone without a second
    // file.
    auto tone = WriteThumb(audioFolder, "gallery_tone.wav", SustainedTone());
    const int loopStart = static_cast<int>(0.9 * kRate);
    const int stop = static_cast<int>(1.55 * kRate);
    const int xfade = static_cast<int>(0.12 * kRate);
    loop->BeginUpdate();
    loop->SetSource(tone);
    SPlotCurveSpec envelope(1, 5, 2, 2);
    loop->AddLayer(tone, envelope);
    loop->SetStartMarker(static_cast<int>(0.02 * kRate));
    loop->SetSecondStartMarker(static_cast<int>(0.3 * kRate));
    loop->SetMarkerRange(Plot::MARKER_LOOP_STOP, loopStart, stop, 0, 2 * kRate);
    // Here the second argument is a length, 68355 - 39690 = 28665 frames, while SetMarkerRange
    // above is given the stop position itself.
    loop->SetLoopMarkers(loopStart, stop - loopStart, xfade);
    loop->SetMarkerRange(Plot::MARKER_FADE_OUT, stop, static_cast<int>(1.85 * kRate), 0, 2 * kRate);
    loop->EndUpdate();
    result.graphs.push_back({"graph_loop", loop});

    // The simple page: a recording of five notes, one region per sample with
    // its labels, the focused sample's START/STOP flags, a selection and the
    // play position.
    column->Add(Caption(page, "Simple page: sample regions with labels, START/STOP, selection, play position, level badge"), 0,
                wxLEFT | wxTOP, 8);
    CPnlWaveGraph* simple = NewGraph(page, wxSize(880, 180));
    column->Add(simple, 0, wxGROW | wxALL, 8);
    // The two empty graphs below are given these same settings, so a change here shows in three
    // graphs.
    SWaveGraphSettings simpleSettings;
    simpleSettings.negativeStartAllowed = true;
    simpleSettings.hoverGuideLine = true;
    simpleSettings.selectionEnabled = true;
    simpleSettings.xZoomButtonsShown = false;
    simpleSettings.xLabelsShown = false;
    simpleSettings.yLabelsShown = false;
    simpleSettings.welcomeOverlay = true;
    simple->ApplySettings(simpleSettings);
    std::vector<std::pair<int, int>> notes;
    // NoteRecording fills notes while this argument is evaluated; the regions can be read only
    // after this line.
    auto recording = WriteThumb(audioFolder, "gallery_notes.wav", NoteRecording(notes));
    simple->BeginUpdate();
    simple->SetSourceWithSpec(recording, SPlotCurveSpec(0, 5, 1, 3));
    const char* names[5] = {"C4", "D4", "E4", "F4", "G4"};
    for (int n = 0; n < 5; ++n) {
        const bool focused = n == 2;
        Plot::SCurveMarkerStyle style;
        style.brush = wxBrush(focused ? wxColour(58, 66, 72) : wxColour(48, 55, 60));
        style.pen = wxPen(wxColour(70, 78, 84));
        style.labelA = wxColour(213, 225, 233);
        style.labelB = wxColour(164, 175, 183);
        style.labelBackground = focused ? wxColour(94, 102, 107) : wxColour(31, 36, 39);
        Plot::SCurveMarkerLabels labels;
        labels.textA = names[n];
        labels.textB = wxString::Format("Sample %d", n + 1);
        labels.labelMode = focused ? 3 : 1;
        labels.emphasis = focused;
        labels.id = n + 1;
        simple->SetCurveMarker(notes[n].first, notes[n].second, style, labels, 0);
    }
    // The flags sit inside the third note's region, about 7 ms after its start and 91 ms before
    // its end, so they can be told from the region's own edges.
    simple->SetMarkerRange(Plot::MARKER_START_STOP, notes[2].first + 300, notes[2].second - 4000, 0, 6 * kRate);
    // Lies within the fifth note, which runs from 4.7 to 5.5 s. The cursor and the play position
    // both fall in the third, a quarter and half a second after its start.
    simple->SetSelection(static_cast<int>(4.75 * kRate), static_cast<int>(5.3 * kRate));
    simple->SetCursor(notes[2].first + kRate / 4);
    simple->SetXZoomMode(1);
    simple->SetYScale(0.5);
    simple->EndUpdate();
    simple->SetPlaying(true);
    simple->SetPlayPosition(notes[2].first + kRate / 2);
    result.graphs.push_back({"graph_simple", simple});

    // Empty graphs: the welcome and the recording overlays.
    column->Add(Caption(page, "Empty graphs: welcome, recording armed"), 0, wxLEFT | wxTOP, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    CPnlWaveGraph* welcome = NewGraph(page, wxSize(400, 220));
    welcome->ApplySettings(simpleSettings);
    row->Add(welcome, 0, wxRIGHT, 8);
    result.graphs.push_back({"graph_welcome", welcome});
    CPnlWaveGraph* armed = NewGraph(page, wxSize(550, 220));
    armed->ApplySettings(simpleSettings);
    armed->SetRecordState(2, 60);
    row->Add(armed, 0);
    result.graphs.push_back({"graph_armed", armed});
    column->Add(row, 0, wxALL, 8);

    // The start page's view: each channel on its own curve with the legend,
    // START flag, second start and stop, magnified twice.
    column->Add(Caption(page, "Left and right channels: START flag, LOOP/STOP, second start, stop"), 0,
                wxLEFT | wxTOP, 8);
    CPnlWaveGraph* channels = NewGraph(page, wxSize(880, 180));
    SWaveGraphSettings startSettings;
    startSettings.negativeStartAllowed = true;
    startSettings.xZoomMode = 1;
    startSettings.yLabelsShown = false;
    channels->ApplySettings(startSettings);
    channels->BeginUpdate();
    channels->SetSourceWithSpec(tone, SPlotCurveSpec(0, 5, 1, 4));
    channels->AddLayer(tone, SPlotCurveSpec(4, 5, 1, 5));
    // Start and end are equal, since this flag marks one position and not a stretch.
    channels->SetMarkerRange(Plot::MARKER_START_FLAG, kRate / 4, kRate / 4, 0, 2 * kRate);
    channels->SetMarkerRange(Plot::MARKER_LOOP_STOP, loopStart, stop, 0, 2 * kRate);
    channels->SetSecondStartMarker(kRate / 2);
    channels->SetStopMarker(static_cast<int>(1.7 * kRate));
    channels->EndUpdate();
    column->Add(channels, 0, wxALL, 8);
    result.graphs.push_back({"graph_channels", channels});

    // Lays out the page and sizes it to its contents. It comes last because it needs the finished
    // sizer, and the caller reads the page's size to set that of the window.
    page->SetSizerAndFit(column);
    return result;
}
