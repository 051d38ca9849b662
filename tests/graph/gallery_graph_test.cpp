// The wave graphs of the widget gallery: every picture is drawn and written
// to the test's output folder for review.
#include "graph_fixture.h"

#include "gallery_graph.h"
#include "test_support.h"

#include <filesystem>
#include <set>

using namespace GraphTest;

class GraphGalleryTest : public GraphTestBase {};

TEST_F(GraphGalleryTest, WritesAPictureOfEveryGraph)
{
    ASSERT_TRUE(LoadGraphGalleryLayouts(VESK_GUI_DIR));
    VeskTest::CScratchDir audio;
    const SGraphGallery gallery = BuildGraphGallery(m_parent, audio.Path().string());
    m_parent->SetClientSize(gallery.page->GetSize());
    const std::filesystem::path folder = VESK_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    ASSERT_EQ(gallery.graphs.size(), 5u);
    const wxColour background = CGuiStyle::GetColour(4);
    for (const auto& [name, graph] : gallery.graphs) {
        const wxBitmap& picture = graph->GetPlot()->Render();
        ASSERT_TRUE(picture.IsOk()) << name;
        const wxRect all(0, 0, picture.GetWidth(), picture.GetHeight());
        EXPECT_GT(all.width * all.height - CountColour(picture, all, background), 2000) << name;
        const std::filesystem::path file = folder / (std::string(name) + ".png");
        EXPECT_TRUE(picture.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG)) << file;
    }
    // Every marker kind is on the page (the cursor holds a position only).
    std::set<int> kinds;
    for (const auto& [name, graph] : gallery.graphs)
        for (const auto& marker : graph->GetPlot()->GetMarkers())
            kinds.insert(marker->GetKind());
    for (int kind = 1; kind <= 12; ++kind)
        EXPECT_TRUE(kinds.count(kind)) << kind;
    // The selection is there too.
    EXPECT_TRUE(kinds.count(13));
}
