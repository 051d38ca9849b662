/*
 * Checks the icon drawing, the cache of bitmaps and image lists, and the scaling helpers. The
 * cache chooses a pixel size from a nominal size and a content scale, and returns the same object
 * for a repeated request. Its life ends with the exit hooks, after which it has to be fetched
 * again.
 */
#include "kestor/base/app_exit.h"
#include "kestor/ui/art.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include <set>
#include <string>

using namespace Kestor::Art;

TEST(Art, EveryIconIsDrawnAtEverySizeWithTransparency)
{
    std::set<std::string> distinct;
    for (int size : ICON_SIZES) {
        for (int i = 0; i < ICON_COUNT; ++i) {
            const wxImage image = DrawIcon(i, size);
            ASSERT_TRUE(image.IsOk());
            ASSERT_TRUE(image.HasAlpha());
            EXPECT_EQ(size, image.GetWidth());
            EXPECT_EQ(size, image.GetHeight());
            const unsigned char* alpha = image.GetAlpha();
            int opaque = 0;
            for (int p = 0; p < size * size; ++p)
                opaque += alpha[p] > 128;
            // Neither blank nor a full square: at size 32 between 103 and 1023 of the 1024 pixels
            // must be opaque.
            EXPECT_GT(opaque, size * size / 10) << "icon " << i << " size " << size;
            EXPECT_LT(opaque, size * size) << "icon " << i << " size " << size;
            if (size == 32) {
                // Colour and alpha are separate arrays in wxImage, so both go into the key. Only
                // one size is collected, as several would push the count above ICON_COUNT.
                std::string pixels(reinterpret_cast<const char*>(image.GetData()), size * size * 3);
                pixels.append(reinterpret_cast<const char*>(alpha), size * size);
                distinct.insert(pixels);
            }
        }
    }
    EXPECT_EQ(size_t(ICON_COUNT), distinct.size()); // no two icons look the same
}

TEST(Art, BitmapsFollowContentScaleAndAreKept)
{
    CIconCache* cache = GetIconCache();
    // The scale acts as if rounded to a whole number: 1.25 keeps 32 pixels, while 1.5 gives 64 and
    // not 48.
    struct Case {
        int nominal;
        double scale;
        int size;
    } const cases[] = {{32, 1.0, 32}, {32, 1.25, 32}, {32, 1.5, 64},
                       {32, 2.0, 64}, {16, 2.0, 32},  {48, 2.0, 96}};
    for (const auto& c : cases) {
        const wxBitmap& bitmap = GetBitmap(cache, c.nominal, ICON_FOLDER, c.scale);
        EXPECT_EQ(c.size, bitmap.GetWidth()) << c.nominal << " at " << c.scale;
    }
    // Addresses are compared, so an equal copy would not pass.
    EXPECT_EQ(&GetBitmap(cache, 32, ICON_WARNING, 1.0), &GetBitmap(cache, 32, ICON_WARNING, 1.0));
    EXPECT_EQ(16, GetBitmap16(cache, ICON_TIP).GetWidth()); // no top window: scale 1
    EXPECT_FALSE(GetBitmap(cache, 32, ICON_COUNT, 1.0).IsOk());
    EXPECT_FALSE(GetBitmap(cache, 32, -1, 1.0).IsOk());

    wxImageList* small = GetImageList(cache, 1.0);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(ICON_COUNT, small->GetImageCount());
    EXPECT_EQ(wxSize(16, 16), small->GetSize());
    EXPECT_EQ(small, GetImageList(cache, 1.0));
    wxImageList* large = GetImageList(cache, 2.0);
    EXPECT_EQ(wxSize(32, 32), large->GetSize());

    // The image lists and bitmaps obtained above must not be used after this.
    Kestor::CAppExit::RunExitHooks(); // frees the cache
    EXPECT_NE(nullptr, GetIconCache());
}

TEST(Art, DpiScaling)
{
    EXPECT_EQ(15, ScaleIntBy(10, 1.5));
    // 12.5 comes out as 12, not 13.
    EXPECT_EQ(12, ScaleIntBy(10, 1.25));
    // -1 is the toolkit's mark for an unspecified size and is passed through unscaled.
    EXPECT_EQ(wxSize(250, -1), ScaleSizeBy(200, -1, 1.25));
    EXPECT_EQ(wxSize(-1, 30), ScaleSizeBy(-1, 15, 2.0));
    EXPECT_DOUBLE_EQ(1.5, DpiToScale(144));
    EXPECT_DOUBLE_EQ(1.0, DpiToScale(96));
    // A resolution of 0 counts as unknown and gives scale 1 instead of 0.
    EXPECT_DOUBLE_EQ(1.0, DpiToScale(0));
    EXPECT_GT(GetDpiScale(), 0.0);
    EXPECT_EQ(GetDpiScale(), GetDpiScale());
    EXPECT_EQ(ScaleIntBy(350, GetDpiScale()), ScaleInt(350));
}
