// The strips lined up with the keyboard: the map view (zone rectangles, dB
// grid, one level line per stroke from real recordings, a click focusing a
// zone) and the note-attribute graph (the gain curve over the keys, its
// columns and labels, a click focusing a key).
#include "keyboard_fixture.h"

#include <cmath>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "import_files.h"
#include "keyboard/gain_strips.h"
#include "keyboard/map_view.h"
#include "keyboard/note_attr_graph.h"
#include "project/param_tables.h"
#include "widgets/gui_style.h"

using namespace KbdTest;
using namespace Project;

namespace {

class StripTest : public KeyboardTest {
protected:
    // A second of a sine at the peak level, imported onto the key.
    void Recording(const std::string& name, int key, double peak)
    {
        ImportTest::SAudio audio;
        audio.samples.resize(48000);
        for (size_t i = 0; i < audio.samples.size(); ++i)
            audio.samples[i] = static_cast<float>(peak * std::sin(2 * M_PI * 220.0 * i / 48000.0));
        ImportTest::WriteWav(dir / name, audio);
        const wxString path = ManagerTest::W(dir / name);
        AddFilesAtKey(P(), key, wxArrayString(1, &path), false, ImportSettings(), nullptr);
        Pump();
    }
    template <class T> wxImage Picture(T* strip, int width, int height)
    {
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC dc(bitmap);
            strip->Draw(dc, width, height);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    void Click(wxWindow* strip, const wxPoint& point)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(point);
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
        Pump();
    }
    int FocusedRoot() { return P().HasFocus() ? P().GetFocusedZone()->GetRootKey() : -1; }
};

} // namespace

TEST(MapViewRows, LevelsSpan34DecibelsFromTheBottom)
{
    const std::pair<double, int> cases[] = {
        {std::pow(10.0, 0.6), 3},  {std::pow(10.0, 0.3), 12}, {1.0, 21},  {std::pow(10.0, -0.3), 29},
        {std::pow(10.0, -0.6), 38}, {std::pow(10.0, -0.9), 47}, {std::pow(10.0, 14.0 / 20), 0},
        {6.0, 1}, {0.05, 50}, {0.0, 50}, {std::nan(""), 50}, {INFINITY, 1},
    };
    for (const auto& [level, row] : cases)
        EXPECT_EQ(CPnlMapView::LevelToY(level, 50), row) << level;
}

TEST(NoteGraphRows, GainOverNineDecibelsAndColumnsOfEqualWidth)
{
    CPnlNoteAttrGraph graph;
    EXPECT_EQ(graph.GetKind(), CPnlNoteAttrGraph::kNoKind);
    graph.Setup(0, nullptr);
    EXPECT_EQ(graph.GainToY(1.0, 50), 25);
    EXPECT_EQ(graph.GainToY(std::pow(10.0, 9.0 / 20), 50), 0);
    EXPECT_EQ(graph.GainToY(std::pow(10.0, -9.0 / 20), 50), 50);
    EXPECT_EQ(graph.GainToY(0.0, 50), 51); // no number: kept just outside
    std::vector<int> edges;
    graph.ColumnEdges(0, 10, 4, edges);
    EXPECT_EQ(edges, (std::vector<int>{0, 2, 5, 7, 10}));
    graph.ColumnEdges(0, 100, 3, edges); // the fraction sums to just under 1
    EXPECT_EQ(edges, (std::vector<int>{0, 33, 66, 99}));
}

TEST_F(StripTest, MapViewDrawsOneLevelLinePerStrokeAndFocusesZones)
{
    Recording("loud.wav", 60, 0.5);
    Recording("soft.wav", 72, 0.25);
    auto* map = new CPnlMapView;
    map->Create(frame, wxID_ANY, wxPoint(0, 200), wxSize(kPanelWidth, 50));
    map->SetKeyboard(panel);
    EXPECT_EQ(map->GetPeakLevel(), 1.0);
    map->UpdatePeakLevel();
    EXPECT_NEAR(map->GetPeakLevel(), 0.5, 1e-3);
    ASSERT_EQ(FocusedRoot(), 72);
    const wxImage image = Picture(map, kPanelWidth, 50);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(std::string(VESK_TEST_OUTPUT_DIR) + "/map_view.png", wxBITMAP_TYPE_PNG);
    EXPECT_EQ(map->GetGridRows(), (std::array<int, 6>{3, 12, 21, 29, 38, 47}));
    const int x60 = panel->GetKeyCentre(60);
    const int x72 = panel->GetKeyCentre(72);
    EXPECT_EQ(At(image, x60, 21), *wxBLACK); // the loudest stroke: 0 dB
    EXPECT_EQ(At(image, x72, 29), *wxBLACK); // half as loud: -6 dB
    EXPECT_EQ(At(image, x72, 8), CGuiStyle::GetColour(39)); // the focused, playable stroke
    EXPECT_EQ(At(image, x60, 8), panel->GetKeyBrush(60).GetColour());
    EXPECT_EQ(At(image, panel->GetKeyCentre(104), 8), Kbd::StripBackground()); // no zone

    // A click below the keyboard's header focuses the zone under the key.
    Click(map, wxPoint(x60, 10));
    EXPECT_EQ(FocusedRoot(), 72);
    Click(map, wxPoint(x60, 40));
    EXPECT_EQ(FocusedRoot(), 60);

    // Nothing enabled: no stroke is the loudest, and nothing is drawn from nothing.
    for (int key : {60, 72})
        for (const auto& stroke : P().GetZoneByRootKey(key)->GetStrokes())
            stroke->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(false));
    map->UpdatePeakLevel();
    EXPECT_EQ(map->GetPeakLevel(), 0.0);
    Picture(map, kPanelWidth, 50);
}

TEST_F(StripTest, NoteGraphDrawsTheGainOfEveryKeyAndFocusesTheClickedKey)
{
    Zone(60, 1, 58, 62);
    Zone(70);
    Sync();
    P().SetNoteParam(60, NoteParam::kGain, ParamValue::Double(std::pow(10.0, 6.0 / 20)));
    Pump();
    auto* graph = new CPnlNoteAttrGraph;
    graph->Create(frame, wxID_ANY, wxPoint(0, 260), wxSize(kPanelWidth, 50));
    {
        wxBitmap bitmap(10, 10, 24);
        wxMemoryDC dc(bitmap);
        EXPECT_FALSE(graph->Draw(dc, 10, 10)); // no kind yet: nothing to show
    }
    graph->Setup(0, panel);
    EXPECT_EQ(graph->GetLabelRight(), panel->GetKeyLeft(17) - 2);
    const wxImage image = Picture(graph, kPanelWidth, 50);
    image.SaveFile(std::string(VESK_TEST_OUTPUT_DIR) + "/note_graph.png", wxBITMAP_TYPE_PNG);
    std::vector<int> edges;
    const int x0 = panel->GetKeyLeft(17);
    graph->ColumnEdges(x0, panel->GetKeyRight(108), 108 - 17 + 1, edges);
    const int column60 = (edges[60 - 17] + edges[60 - 17 + 1]) / 2;
    const int column61 = (edges[61 - 17] + edges[61 - 17 + 1]) / 2 + 1;
    const wxColour curve = CGuiStyle::GetColour(10);
    EXPECT_EQ(At(image, column61, 25), curve); // 0 dB on the zero line
    EXPECT_EQ(At(image, edges[60 - 17] + 1, graph->GainToY(std::pow(10.0, 6.0 / 20), 50)), curve);
    EXPECT_EQ(At(image, column60, 40), CGuiStyle::GetColour(50)); // the grid line at C4
    EXPECT_EQ(At(image, column61, 40), Kbd::StripBackground());

    Click(graph, wxPoint(panel->GetKeyCentre(70), 3));
    EXPECT_EQ(FocusedRoot(), 70);
    Click(graph, wxPoint(panel->GetKeyCentre(59), 45));
    EXPECT_EQ(FocusedRoot(), 60);
}
