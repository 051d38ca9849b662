/*
 * Checks the shared look and the small application services beside it: the colour table, colour
 * scaling, cursors and fonts, modifier keys and the update request. The current style, the live
 * object counts, the scale factor and the update handler are shared by the whole process, so the
 * tests that change them finish by putting them back or clearing them. Init makes a style the
 * current one and deletes the one before; Destroy leaves none.
 */
#include "widget_fixture.h"

TEST(GuiStyle, ColourTableHoldsEveryRoleWithItsNumberAndDerivedValues)
{
    // The table is indexed by role number, so an entry out of place would hand out a neighbour's
    // colour. Storing the number in the entry makes such a shift visible.
    for (int role = 0; role < CGuiStyle::kColourRoles; ++role) {
        EXPECT_EQ(role, CGuiStyle::GetColourRole(role).id);
        EXPECT_EQ(255, CGuiStyle::GetColour(role).Alpha());
    }
    struct Case {
        int role;
        int r, g, b;
    } const cases[] = {{0, 255, 255, 255},  {2, 241, 241, 241},  {13, 84, 91, 96},   {17, 111, 132, 145},
                       {21, 136, 122, 108}, {41, 255, 255, 255}, {50, 94, 102, 107}, {53, 213, 225, 233},
                       {58, 114, 122, 128}, {59, 114, 122, 128}, {64, 42, 49, 54},   {68, 0, 204, 0},
                       {69, 234, 136, 54},  {70, 153, 0, 0}};
    for (const auto& c : cases)
        EXPECT_COLOUR(c.r, c.g, c.b, CGuiStyle::GetColour(c.role)) << "role " << c.role;
    EXPECT_COLOUR(172, 183, 192, CGuiStyle::GetPlotColour());
}

TEST(GuiStyle, ScalingCutsTowardZeroAndStaysInEightBits)
{
    // Results are cut, not rounded: 164 * 0.7 = 114.8 gives 114, and 93 * 1.2 = 111.6 gives 111.
    EXPECT_COLOUR(114, 122, 128, ScaleColourDarker(wxColour(164, 175, 183), 0.7f));
    EXPECT_COLOUR(111, 132, 145, ScaleColourBrighter(wxColour(93, 110, 121), 1.2f));
    EXPECT_COLOUR(255, 255, 120, ScaleColourBrighter(wxColour(250, 200, 60), 2.0f));
    // Values below zero stop at 0, just as 250 * 2 stops at 255 above. Alpha is not scaled or
    // kept: the input's 7 comes back as 255.
    EXPECT_COLOUR(0, 0, 0, ScaleColourDarker(wxColour(250, 200, 60), -1.0f));
    EXPECT_EQ(255, ScaleColourDarker(wxColour(10, 10, 10, 7), 0.5f).Alpha());
}

TEST(GuiStyle, InitBuildsCursorsAndFontsOnceAndReplacesThePreviousStyle)
{
    // Fixed first because the scale factor outlives a test and affects which cursor picture is
    // used.
    SetAppContentScaleFactor(1.0);
    auto* first = new CGuiStyle;
    EXPECT_EQ(first, first->Init());
    EXPECT_EQ(first, CGuiStyle::Get());
    EXPECT_EQ(19, CGuiStyle::GetLiveCursorCount());
    EXPECT_EQ(5, CGuiStyle::GetLiveFontCount());
    for (int slot = 0; slot < CGuiStyle::kCursors; ++slot)
        EXPECT_TRUE(first->GetCursor(slot).IsOk()) << "cursor " << slot;

    const CGuiStyle& style = *first;
    EXPECT_EQ(style.GetFont(2).GetPointSize() + 4, style.GetFont(3).GetPointSize());
    EXPECT_EQ(style.GetFont(2).GetPointSize() + 8, style.GetFont(4).GetPointSize());
    EXPECT_EQ(style.GetFont(1).GetPointSize() - 1, style.GetFont(0).GetPointSize());
    EXPECT_EQ(&style.GetFont(1), &style.GetSmallFont());
    EXPECT_EQ(&style.GetFont(1), &style.GetAxisLabelFont());

    auto* second = new CGuiStyle;
    // The counts stay at 19 and 5. If the first style's cursors and fonts were not released, they
    // would read 38 and 10.
    second->Init(); // deletes the first
    EXPECT_EQ(second, CGuiStyle::Get());
    EXPECT_EQ(19, CGuiStyle::GetLiveCursorCount());
    EXPECT_EQ(5, CGuiStyle::GetLiveFontCount());
    CGuiStyle::Destroy();
    EXPECT_EQ(nullptr, CGuiStyle::Get());
    EXPECT_EQ(0, CGuiStyle::GetLiveCursorCount());
    EXPECT_EQ(0, CGuiStyle::GetLiveFontCount());
}

TEST(GuiStyle, CopyCursorPictureIsEmbeddedInTwoSizes)
{
    // The double-size picture is already chosen at 1.25, so a slightly enlarged display shrinks a
    // large picture instead of stretching a small one.
    EXPECT_STREQ("PNG_CURSOR_COPY", CGuiStyle::CopyCursorResourceName(1.0));
    EXPECT_STREQ("PNG_CURSOR_COPY_2X", CGuiStyle::CopyCursorResourceName(1.25));
    const wxImage small = CGuiStyle::LoadCursorImage("PNG_CURSOR_COPY");
    const wxImage large = CGuiStyle::LoadCursorImage("PNG_CURSOR_COPY_2X");
    ASSERT_TRUE(small.IsOk());
    ASSERT_TRUE(large.IsOk());
    EXPECT_EQ(16, small.GetWidth());
    EXPECT_EQ(32, large.GetWidth());
    EXPECT_FALSE(CGuiStyle::LoadCursorImage("OTHER").IsOk());
    // The hot spot is the top-left corner: the arrow's tip is drawn there.
    EXPECT_FALSE(small.IsTransparent(0, 0));
    EXPECT_TRUE(small.IsTransparent(15, 0));

    // Builds the cursors once at double scale too, then restores 1.0 so that later tests start
    // from the usual factor.
    SetAppContentScaleFactor(2.0);
    auto* style = (new CGuiStyle)->Init();
    EXPECT_TRUE(style->GetCursor(12).IsOk());
    EXPECT_TRUE(style->GetCursor(13).IsOk());
    CGuiStyle::Destroy();
    SetAppContentScaleFactor(1.0);
}

TEST(GuiStyle, ModifierKeysCompareAndTestTheirBits)
{
    // CTRL is bit 2 and SHIFT is bit 4, together 6. With true as argument a test asks for exactly
    // these keys, so CTRL with SHIFT held fails it; with false other keys may be held as well.
    CModifierKeys keys(CModifierKeys::CTRL | CModifierKeys::SHIFT);
    EXPECT_EQ(6u, keys.GetBits());
    EXPECT_FALSE(keys.IsCtrl(true));
    EXPECT_TRUE(keys.IsCtrl(false));
    EXPECT_TRUE(keys.IsShift(false));
    EXPECT_FALSE(keys.IsShiftOnly());
    EXPECT_FALSE(keys.IsNone());
    EXPECT_TRUE(keys.Test(CModifierKeys::CTRL, false));
    EXPECT_FALSE(keys.Test(CModifierKeys::CTRL, true));
    EXPECT_TRUE(keys.Test(6, true));
    keys.Remove(CModifierKeys::SHIFT);
    EXPECT_TRUE(keys.IsCtrlOnly());
    EXPECT_EQ(CModifierKeys(2), keys);
    keys.Set(CModifierKeys::ALT, true);
    EXPECT_NE(CModifierKeys(2), keys);
    EXPECT_TRUE(keys.IsAlt());
    keys.Set(CModifierKeys::ALT | CModifierKeys::CTRL, false);
    EXPECT_TRUE(keys.IsNone());
    // Nothing is held on the test display.
    EXPECT_TRUE(CModifierKeys::FromKeyboard().IsNone());
}

TEST(GuiStyle, UpdateRequestReachesTheInstalledHandlerOnly)
{
    int calls = 0;
    AppUpdateUI(); // no handler: nothing happens
    SetAppUpdateUIHandler([&] { ++calls; });
    AppUpdateUI();
    EXPECT_EQ(1, calls);
    // A null handler switches the request off again, so the count stays at 1. It also drops the
    // lambda that refers to the local counter before that counter goes away.
    SetAppUpdateUIHandler(nullptr);
    AppUpdateUI();
    EXPECT_EQ(1, calls);
    EXPECT_GE(MeasureContentScaleFactor(), 1.0);
}
