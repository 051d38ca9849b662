/*
 * Checks how window geometry is read from settings, fitted to a display and written back, without
 * a real screen or the user's settings. The fixture joins a fake display lookup with two
 * rectangles side by side, a config on a scratch file, and the geometry object with 1024x720 as
 * both minimum and default size. A test either writes raw keys with Store and calls Load, or calls
 * Save and reads the keys back. Changing the fake rectangles or the limits halfway through a test
 * affects the calls after it.
 */
#include "kestor/base/window_geometry.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <memory>
#include <vector>

using namespace Kestor;

namespace {

class CFakeDisplays : public IDisplayLookup {
public:
    std::vector<SGeomRect> rects{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    int FindDisplay(const SGeomPoint& p, SGeomRect* rect) const override
    {
        for (size_t i = 0; i < rects.size(); ++i) {
            const SGeomRect& r = rects[i];
            // Right and bottom edges are exclusive, so adjoining displays do not both claim a
            // point: x 1920 fails 1920 < 0 + 1920 for the first rectangle and is found in the
            // second.
            if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) {
                *rect = r;
                return static_cast<int>(i);
            }
        }
        // A miss leaves *rect untouched, so the index has to be checked before the rectangle is
        // used.
        return -1;
    }
};

// Settings on a scratch file, never the user's own.
class WindowGeometry : public ::testing::Test {
protected:
    WindowGeometry()
        : m_config(std::make_unique<wxFileConfig>("VeskTest", wxEmptyString,
                                                  wxString((m_dir / "settings.ini").string()), wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE))
    {
        m_geometry.SetMinSize({1024, 720});
        m_geometry.SetDefaultSize({1024, 720});
    }
    // Writes the keys directly instead of through Save, so that Load can be given values Save
    // would correct, such as a position on no display.
    void Store(long x, long y, long w, long h, bool maximized = false)
    {
        m_config->Write("/Window/PosX", x);
        m_config->Write("/Window/PosY", y);
        m_config->Write("/Window/SizeX", w);
        m_config->Write("/Window/SizeY", h);
        m_config->Write("/Window/IsMaximized", maximized);
    }
    // Must stay declared before m_config: the config's path is built from it, and the config,
    // destroyed first, can still flush into the folder.
    VeskTest::CScratchDir m_dir;
    std::unique_ptr<wxFileConfig> m_config;
    CFakeDisplays m_displays;
    CWindowGeometry m_geometry;
};

} // namespace

TEST(WindowGeometryDefaults, LimitsBeforeTheShellSetsItsOwn)
{
    CWindowGeometry g;
    EXPECT_EQ((SGeomSize{100, 50}), g.GetMinSize());
    EXPECT_EQ((SGeomSize{800, 600}), g.GetDefaultSize());
    // -1 in both numbers means that no maximum is set.
    EXPECT_EQ((SGeomSize{-1, -1}), g.GetMaxSize());
    EXPECT_EQ((SGeomPoint{0, 0}), g.GetDefaultPosition());
}

TEST_F(WindowGeometry, IncompleteStoredGeometryCentresDefaultSize)
{
    struct Case {
        const char* what;
        long x, y, w, h;
    } const cases[] = {{"negative x", -5, 10, 1200, 800}, {"zero width", 10, 10, 0, 800}};
    for (const auto& c : cases) {
        // The flag is stored as true so that the false expected below shows it is ignored together
        // with the rejected rectangle.
        Store(c.x, c.y, c.w, c.h, true);
        SGeomPoint pos;
        SGeomSize size;
        bool maximized = false;
        EXPECT_FALSE(m_geometry.HasStored(m_config.get())) << c.what;
        m_geometry.Load(m_config.get(), m_displays, pos, size, &maximized);
        EXPECT_EQ((SGeomSize{1024, 720}), size) << c.what;
        // Centred on the first display: (1920 - 1024) / 2 = 448 and (1080 - 720) / 2 = 180.
        EXPECT_EQ((SGeomPoint{448, 180}), pos) << c.what;
        EXPECT_FALSE(maximized) << c.what;
    }
    // First run: nothing stored at all.
    m_config->DeleteGroup("/Window");
    SGeomPoint pos;
    SGeomSize size;
    m_geometry.Load(m_config.get(), m_displays, pos, size, nullptr);
    EXPECT_EQ((SGeomPoint{448, 180}), pos);
}

TEST_F(WindowGeometry, StoredGeometryIsClampedToDisplayAndLimits)
{
    // The size is cut to the full size of the display holding the position, not to the room left
    // beside it: at x 2000 the width 1500 becomes 1280, the second display's whole width. A
    // position on no display, such as 9000,9000, becomes 0,0 and the first display limits the
    // size.
    struct Case {
        const char* what;
        long x, y, w, h;
        SGeomPoint pos;
        SGeomSize size;
    } const cases[] = {
        {"fits", 100, 50, 1200, 800, {100, 50}, {1200, 800}},
        {"wider than display", 10, 10, 5000, 800, {10, 10}, {1920, 800}},
        {"below minimum", 10, 10, 50, 800, {10, 10}, {1024, 800}},
        {"detached monitor", 9000, 9000, 1500, 2000, {0, 0}, {1500, 1080}},
        {"second display", 2000, 10, 1500, 2000, {2000, 10}, {1280, 1024}},
    };
    for (const auto& c : cases) {
        Store(c.x, c.y, c.w, c.h, true);
        SGeomPoint pos;
        SGeomSize size;
        bool maximized = false;
        m_geometry.Load(m_config.get(), m_displays, pos, size, &maximized);
        EXPECT_EQ(c.pos, pos) << c.what;
        EXPECT_EQ(c.size, size) << c.what;
        EXPECT_TRUE(maximized) << c.what;
    }
    // A maximum applies only when both numbers are set.
    Store(10, 10, 1500, 900);
    m_geometry.SetMaxSize({1300, -1});
    SGeomPoint pos;
    SGeomSize size;
    m_geometry.Load(m_config.get(), m_displays, pos, size, nullptr);
    EXPECT_EQ((SGeomSize{1500, 900}), size);
    m_geometry.SetMaxSize({1300, 850});
    m_geometry.Load(m_config.get(), m_displays, pos, size, nullptr);
    EXPECT_EQ((SGeomSize{1300, 850}), size);
}

TEST_F(WindowGeometry, SaveKeepsFrameOnADisplay)
{
    // Both coordinates are replaced, not just the bad one: -3000,5 is on no display, so 0,0 is
    // stored although y was usable.
    m_geometry.Save(m_config.get(), m_displays, {-3000, 5}, {1500, 900}, true);
    EXPECT_TRUE(m_config->ReadBool("/Window/IsMaximized", false));
    EXPECT_EQ(0, m_config->ReadLong("/Window/PosX", -1));
    EXPECT_EQ(0, m_config->ReadLong("/Window/PosY", -1));
    EXPECT_EQ(1500, m_config->ReadLong("/Window/SizeX", -1));

    m_displays.rects.clear(); // no display at all: the default size is saved
    m_geometry.Save(m_config.get(), m_displays, {5, 5}, {1500, 900}, false);
    // The first Save left 1500 here, so 1024 shows that the key was written again.
    EXPECT_EQ(1024, m_config->ReadLong("/Window/SizeX", -1));
    EXPECT_EQ(720, m_config->ReadLong("/Window/SizeY", -1));

    // A display smaller than the minimum yields the display's size.
    m_displays.rects = {{0, 0, 800, 600}};
    SGeomSize size{2000, 2000};
    m_geometry.ClampSize(m_displays, {0, 0}, size);
    EXPECT_EQ((SGeomSize{800, 600}), size);
    SGeomPoint away{5000, 5000};
    // With no display under the point there is nothing to centre on, so the point stays as passed
    // in.
    EXPECT_EQ(-1, m_geometry.CenterOnDisplay(m_displays, away, size));
    EXPECT_EQ((SGeomPoint{5000, 5000}), away);
}
