/*
 * Builds the gallery page in the fixture's frame and, for each drawn widget on it, renders a
 * picture, counts the pixels that differ from the background and saves the picture as a PNG.
 */
#include "widget_fixture.h"

#include "gallery_panel.h"

#include <wx/filename.h>
#include <wx/image.h>

#include <filesystem>

// Renders every drawn control of the gallery page and writes the pictures to
// the test's output folder for review.
TEST_F(WidgetTest, GalleryWritesAPictureOfEveryDrawnControl)
{
    // SaveFile needs the PNG handler registered; the check avoids adding a second one.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::filesystem::path folder = VESK_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);

    const SGalleryPage gallery = BuildGalleryPage(m_frame);
    ASSERT_FALSE(gallery.drawn.empty());
    for (const auto& [name, widget] : gallery.drawn) {
        const wxBitmap& picture = widget->RenderBuffer();
        ASSERT_TRUE(picture.IsOk()) << name;
        const wxImage image = picture.ConvertToImage();
        // Something is drawn besides the background.
        const wxColour background = widget->GetColourSet(widget->GetState())[0];
        int other = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x)
                other +=
                    wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != background;
        }
        // At least 11 differing pixels are needed; a blank picture gives 0.
        EXPECT_GT(other, 10) << name;
        const std::filesystem::path file = folder / (std::string(name) + ".png");
        EXPECT_TRUE(image.SaveFile(file.string(), wxBITMAP_TYPE_PNG)) << file;
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}
