// The drawn keyboard: colours inside the key rectangles for keys outside
// every zone, zones, the focused zone, playing, sounding and highlighted
// keys, the zone band, sample blocks, border handles, the drag badge and
// the rubber band. The pictures go to the test's output folder for review.
#include "keyboard_fixture.h"

#include <filesystem>
#include <functional>
#include <vector>

#include <wx/image.h>
#include <wx/utils.h>

#include "widgets/gui_style.h"

using namespace KbdTest;

namespace {

class DrawingTest : public KeyboardTest {
protected:
    // Draws the panel and keeps the picture.
    void Render(const char* name)
    {
        panel->Invalidate();
        m_image = panel->RenderBuffer().ConvertToImage();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const std::filesystem::path folder = VESK_TEST_OUTPUT_DIR;
        std::filesystem::create_directories(folder);
        m_image.SaveFile((folder / (std::string(name) + ".png")).string(), wxBITMAP_TYPE_PNG);
    }
    wxColour At(const wxPoint& p) const
    {
        return wxColour(m_image.GetRed(p.x, p.y), m_image.GetGreen(p.x, p.y), m_image.GetBlue(p.x, p.y));
    }
    wxColour KeyColour(int key) const { return At(KeyPoint(key)); }
    // How many pixels of the rectangle have the colour.
    int Count(const wxRect& r, const wxColour& colour) const
    {
        int n = 0;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                n += At(wxPoint(x, y)) == colour;
        return n;
    }
    static wxColour Role(int role) { return CGuiStyle::GetColour(role); }
    static std::vector<unsigned char> Pixels(const wxImage& image)
    {
        const unsigned char* data = image.GetData();
        return std::vector<unsigned char>(data, data + 3 * image.GetWidth() * image.GetHeight());
    }

    wxImage m_image;
};

} // namespace

TEST_F(DrawingTest, KeysOutsideEveryZoneAreHatchedAndTheBandInvitesADrop)
{
    Sync();
    Render("keyboard_empty");
    const auto& k = Geometry().GetKeyPoints(60);
    const wxRect key(k[3].x + 2, k[0].y + Geometry().GetMetrics().blackKeyHeight + 2, 10, 20);
    EXPECT_GT(Count(key, Role(24)), 20);
    EXPECT_GT(key.width * key.height - Count(key, Role(24)), 20); // the hatch over it
    // The band invites a drop: its text is drawn over the band colour.
    const wxRect band = Geometry().GetZoneRect(17, 108);
    const int area = (band.width - 1) * (band.height - 1);
    EXPECT_GT(Count(band, Role(23)), area / 2);
    EXPECT_GT(area - Count(band, Role(23)) - Count(band, Role(34)), 100);
}

TEST_F(DrawingTest, ZoneFocusAndNoteColoursInsideTheKeys)
{
    Zone(40, 1, 38, 42);
    Zone(45, 2, 43, 47);
    Sync();
    FocusKey(45);
    Render("keyboard_zones");
    EXPECT_EQ(KeyColour(38), Role(20)); // the lowest zone: the even colour set
    EXPECT_EQ(KeyColour(39), Role(21)); // its black key
    EXPECT_EQ(KeyColour(47), Role(16)); // the focused zone, the odd set
    EXPECT_EQ(KeyColour(46), Role(17));
    // The focused zone's bar in the focus colour; the other zone's in its own.
    const wxRect focusedBar = Geometry().GetZoneRect(43, 47);
    const wxRect otherBar = Geometry().GetZoneRect(38, 42);
    EXPECT_EQ(At(wxPoint(focusedBar.x + 2, focusedBar.y + 2)), Role(10));
    EXPECT_EQ(At(wxPoint(otherBar.x + 2, otherBar.y + 2)), Role(19));

    engine->SetKeyPlaying(38, true);  // played by the view: brighter
    engine->SetKeyPlaying(45, true);  // the focus key: brighter still
    engine->SetKeyNoteOn(41, true);   // sounding on the instrument: darker
    Hover(KeyPoint(64));              // a key under the mouse: brighter
    Render("keyboard_notes");
    EXPECT_EQ(KeyColour(38), ScaleColourBrighter(Role(20), 1.2f));
    EXPECT_EQ(KeyColour(45), ScaleColourBrighter(Role(16), 1.3f));
    EXPECT_EQ(KeyColour(41), ScaleColourDarker(Role(20), 0.8f));
    const auto& k = Geometry().GetKeyPoints(64);
    const wxRect hovered(k[3].x + 2, k[3].y - 25, 10, 20);
    EXPECT_GT(Count(hovered, ScaleColourBrighter(Role(24), 1.2f)), 20);
}

TEST_F(DrawingTest, SampleBlocksHandlesBadgeAndRubberBand)
{
    Zone(60, 3, 57, 64);
    Sync();
    FocusKey(60);
    Render("keyboard_blocks");
    const Kbd::SZoneLabel* label = engine->GetActiveState().GetFocusedZoneLabel();
    ASSERT_TRUE(label);
    std::vector<wxRect> blocks;
    Geometry().LayoutBlocks(*label, blocks);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(At(blocks[0].GetPosition() + wxPoint(3, 3)), Role(10)); // the focused stroke
    EXPECT_EQ(At(blocks[1].GetPosition() + wxPoint(3, 3)), Role(50));
    // One zone selected: its handles are drawn at both ends of its bar.
    const wxRect bar = Geometry().GetZoneRect(57, 64);
    const int g = Geometry().GetBandTotal();
    EXPECT_GT(Count(wxRect(bar.x - g, bar.y, g, g), Role(28)), g * g / 3);
    EXPECT_GT(Count(wxRect(bar.GetRight() + 1, bar.y, g, g), Role(28)), g * g / 3);

    panel->GetGeometry().SetDragBadge(2, wxPoint(200, 60));
    panel->GetGeometry().SetRubberBand(true, wxRect(300, 5, 120, 80));
    Render("keyboard_badge_band");
    EXPECT_GT(Count(wxRect(205, 45, 30, 40), Role(35)), 20);
    EXPECT_GT(Count(wxRect(310, 84, 100, 3), *wxWHITE), 20); // the band's lower edge, dashed
}

// The back buffer is drawn again for every change of what it shows, and
// only then: a refresh of the same picture (the project synced again, the
// window repainted) copies the buffer as it is.
TEST_F(DrawingTest, TheBufferIsDrawnAgainExactlyWhenThePictureChanges)
{
    Zone(40, 2, 38, 42);
    Zone(60, 3, 57, 64);
    Sync();
    FocusKey(40);
    Render("keyboard_buffer_start");
    struct SCase {
        const char* change;
        std::function<void()> apply;
    };
    const SCase cases[] = {
        {"a new zone", [&] { Zone(80, 1, 78, 84); Sync(); }},
        {"the focus", [&] { FocusKey(60); }},
        {"a key sounding on the instrument", [&] { engine->SetKeyNoteOn(41, true); }},
        {"a key played", [&] { engine->SetKeyPlaying(70, true); }},
        {"the selection",
         [&] {
             P().AddToSelection(0, P().GetZoneByRootKey(40)->GetId());
             Pump();
         }},
        {"a key under the mouse", [&] { Hover(KeyPoint(90)); }},
        {"the drag badge", [&] { panel->GetGeometry().SetDragBadge(2, wxPoint(200, 60)); }},
        {"the size", [&] { panel->SetSize(panel->GetSize() + wxSize(40, 0)); }},
        {"the focus mark",
         [&] {
             frame->Raise();
             panel->TakeFocusFromKeyboard();
             for (int i = 0; i < 200 && !panel->ShowsFocusMark(); ++i) {
                 Pump();
                 wxMilliSleep(10);
             }
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.change);
        const wxImage before = m_image;
        const int renders = panel->GetRenderCount();
        c.apply();
        Render("keyboard_buffer_change");
        EXPECT_EQ(panel->GetRenderCount(), renders + 1);
        EXPECT_NE(Pixels(m_image), Pixels(before));
        // The same picture asked for again: the buffer is kept.
        Sync();
        Pump();
        Render("keyboard_buffer_same");
        EXPECT_EQ(panel->GetRenderCount(), renders + 1);
    }
    EXPECT_TRUE(panel->ShowsFocusMark());
}
