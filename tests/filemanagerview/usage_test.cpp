// The usage bar and circle: the widths and the angle their shares give, and
// what they draw, pixel by pixel, into a bitmap.
#include "kestor/filemanagerview/usage_widgets.h"

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Kestor::FileManager::View::CUsageBar;
using Kestor::FileManager::View::CUsageCircle;

const double NaN = std::numeric_limits<double>::quiet_NaN();

class Usage : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Usage");
        frame->SetBackgroundColour(wxColour(50, 60, 70));
    }
    void TearDown() override { frame->Destroy(); }

    // The widget's picture at a size.
    wxImage Picture(Kestor::FileManager::View::CUsageBase& widget, wxSize size, bool graphics)
    {
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC memory(bitmap);
            if (graphics) {
                wxGCDC dc(memory);
                widget.Draw(dc, size);
            } else {
                widget.Draw(memory, size);
            }
        }
        return bitmap.ConvertToImage();
    }
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxFrame* frame = nullptr;
};

const wxColour RED(224, 116, 116), GREEN(116, 224, 116), BLACK(0, 0, 0), FRAME(30, 30, 30);

TEST_F(Usage, BarWidthsFromShares)
{
    const struct {
        double used, free, deleted;
        int width, usedWidth, availableWidth;
    } cases[] = {
        {37.3, 62.7, 0, 350, 130, 219},
        {0, 100, 0, 350, 0, 350},
        {100, 0, 0, 350, 350, 0},
        {10, 50, 40, 200, 20, 180}, // deleted space counts as available
        {0, 0, 0, 350, 0, 0},
        {NaN, NaN, NaN, 350, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        EXPECT_EQ(CUsageBar::UsedWidth(c.used, c.width), c.usedWidth);
        EXPECT_EQ(CUsageBar::AvailableWidth(c.free, c.deleted, c.width), c.availableWidth);
    }
}

TEST_F(Usage, BarDrawsUsedAvailableAndTheBorderBetween)
{
    CUsageBar bar(frame, wxID_ANY, wxDefaultPosition, wxSize(350, 8), 0);
    const wxColour background = frame->GetBackgroundColour();

    bar.SetValues(62.7, 0, 37.3);
    wxImage image = Picture(bar, wxSize(350, 8), false);
    EXPECT_EQ(At(image, 0, 4), FRAME); // the frame
    EXPECT_EQ(At(image, 50, 0), FRAME);
    EXPECT_EQ(At(image, 50, 7), FRAME);
    EXPECT_EQ(At(image, 1, 4), RED);
    EXPECT_EQ(At(image, 129, 4), RED);
    EXPECT_EQ(At(image, 130, 4), BLACK); // the border where the available part starts
    EXPECT_EQ(At(image, 131, 4), GREEN);
    EXPECT_EQ(At(image, 348, 4), GREEN);
    EXPECT_EQ(At(image, 349, 4), FRAME);

    // A used width of one pixel: the available part starts at column 2.
    bar.SetValues(99.5, 0, 0.5);
    image = Picture(bar, wxSize(200, 8), false);
    EXPECT_EQ(At(image, 1, 4), background);
    EXPECT_EQ(At(image, 2, 4), BLACK);
    EXPECT_EQ(At(image, 3, 4), GREEN);

    // Nothing known: background and frame only, also for shares that are no numbers.
    for (double share : {0.0, NaN}) {
        bar.SetValues(share, share, share);
        image = Picture(bar, wxSize(350, 8), false);
        EXPECT_EQ(At(image, 100, 4), background);
        EXPECT_EQ(At(image, 100, 0), FRAME);
    }
}

TEST_F(Usage, CircleAngleFromShares)
{
    const struct {
        double free, deleted, used, angle;
    } cases[] = {
        {62.7, 0, 37.3, 62.0 / 99.0 * 360.0},
        {0, 0, 100, 0},
        {100, 0, 0, 360},
        {98, 0, 2, 352.8}, // a file-counting partition's integer shares
        {30, 20, 50, 180}, // deleted counts as available
        {0, 0, 0, -1},     // only the empty disc
        {NaN, NaN, NaN, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        EXPECT_NEAR(CUsageCircle::AvailableAngle(c.free, c.deleted, c.used), c.angle, 1e-9);
    }
}

TEST_F(Usage, CircleDrawsTheUsedShareInGrey)
{
    CUsageCircle circle(frame, wxID_ANY, wxDefaultPosition, wxSize(29, 29), 0);
    const wxColour background = frame->GetBackgroundColour();
    const wxColour grey(204, 204, 204), disc(192, 192, 192);
    auto near = [](const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) < 8 && std::abs(a.Green() - b.Green()) < 8 &&
               std::abs(a.Blue() - b.Blue()) < 8;
    };
    // Half used: the used half (right, clockwise from 12 o'clock) is grey,
    // the available half (left) has the background's colour.
    circle.SetValues(50, 0, 50);
    wxImage image = Picture(circle, wxSize(29, 29), true);
    EXPECT_TRUE(near(At(image, 20, 14), grey));
    EXPECT_TRUE(near(At(image, 8, 14), background));
    EXPECT_TRUE(near(At(image, 0, 0), background));
    // All used: grey all round; all free: no grey.
    circle.SetValues(0, 0, 100);
    image = Picture(circle, wxSize(29, 29), true);
    EXPECT_TRUE(near(At(image, 8, 14), grey));
    EXPECT_TRUE(near(At(image, 20, 14), grey));
    circle.SetValues(100, 0, 0);
    image = Picture(circle, wxSize(29, 29), true);
    EXPECT_TRUE(near(At(image, 20, 14), background));
    // Nothing known: the empty light-grey disc.
    circle.SetValues(0, 0, 0);
    image = Picture(circle, wxSize(29, 29), true);
    EXPECT_TRUE(near(At(image, 14, 14), disc));
}

} // namespace

namespace {

// The views can be made by class name (as layouts make controls): windowless objects.
TEST(ViewClasses, AreKnownByName)
{
    for (const char* name : {"CPartitionCtrl", "CLibrarianCtrl", "CUsageBase", "CDlgRename"}) {
        SCOPED_TRACE(name);
        wxObject* made = wxCreateDynamicObject(name);
        ASSERT_NE(made, nullptr);
        auto* window = dynamic_cast<wxWindow*>(made);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->GetHandle());
        delete made;
    }
}

} // namespace
