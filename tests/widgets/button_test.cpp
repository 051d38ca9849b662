/*
 * Draws buttons and texts into their off-screen buffers and checks the pixels, then sends mouse
 * input and counts the events that come out. Flat areas are compared with exact colours. Text is
 * searched for pixels within a colour range instead, because glyph shapes and smoothing depend on
 * the platform's fonts. Record() has to run before the clicks whose events Count() and m_events
 * report.
 */
#include "widget_fixture.h"

#include "widgets/button.h"

#include <wx/dcclient.h>

TEST_F(WidgetTest, ButtonStartsWithTheWindowNameAndDrawsFaceAndLabel)
{
    auto* button = new CButton(m_frame, 10, wxPoint(0, 0), wxSize(80, 30));
    EXPECT_EQ("panel", button->GetLabel());
    // Without a label no glyph can cover the centre pixel read below.
    button->SetLabel(wxString());

    // Face only: the centre is the face colour, the corner is colour 0.
    const wxBitmap& face = button->RenderBuffer();
    EXPECT_COLOUR(94, 102, 107, Pixel(face, 40, 15));
    EXPECT_COLOUR(241, 241, 241, Pixel(face, 0, 0));

    // A wide label is centred: it is cut off equally on both sides, and the
    // label colour shows inside the face.
    button->SetFont(CGuiStyle::Get()->GetFont(4));
    button->SetLabel("WWWWWWWWWWWWWWWWWWWWWWWWW");
    const wxImage wide = button->RenderBuffer().ConvertToImage();
    auto hasLabelColour = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            for (int y = 3; y < 27; ++y) {
                // The face (94, 102, 107) is too dark to match, but the corner colour (241, 241,
                // 241) would, so the scans stay 2 pixels off the sides and 3 off the top and
                // bottom.
                if (wide.GetRed(x, y) > 180 && wide.GetBlue(x, y) > 200)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasLabelColour(2, 10));
    // The mirror image of the first strip in a button 80 wide: 80 - 10 = 70 and 80 - 2 = 78.
    EXPECT_TRUE(hasLabelColour(70, 78));

    // Pressed look.
    Mouse(button, wxEVT_LEFT_DOWN);
    EXPECT_COLOUR(114, 122, 128, Pixel(button->RenderBuffer(), 3, 15));
    Mouse(button, wxEVT_LEFT_UP);
}

TEST_F(WidgetTest, DisabledButtonDrawsItsLabelDarkAndSendsNothing)
{
    Record(wxEVT_BUTTON);
    auto* button = new CButton(m_frame, 11, wxPoint(0, 0), wxSize(60, 30));
    // Upright bars put solid dark columns into the middle third, which is scanned below.
    button->SetLabel("||||");
    button->Disable();
    const wxImage image = button->RenderBuffer().ConvertToImage();
    bool darkLabel = false;
    for (int x = 20; x < 40; ++x) {
        for (int y = 5; y < 25; ++y)
            darkLabel |= image.GetRed(x, y) < 60 && image.GetBlue(x, y) < 70;
    }
    EXPECT_TRUE(darkLabel);
    Click(button);
    EXPECT_EQ(0, Count(wxEVT_BUTTON));
    button->Enable();
    Click(button);
    // Exactly one: the click on the disabled button wasn't kept for later.
    ASSERT_EQ(1, Count(wxEVT_BUTTON));
    EXPECT_EQ(11, m_events[0].id);
}

TEST_F(WidgetTest, TextSizesItselfToItsExtent)
{
    auto* text = new CText(m_frame, wxID_ANY, wxPoint(7, 9));
    const wxFont& font = CGuiStyle::Get()->GetFont(3);
    text->Setup("Caption text", wxColour(200, 0, 0), font);
    // Measured with the same font, so the expected size follows the platform and isn't a fixed
    // number.
    wxClientDC dc(m_frame);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent("Caption text");
    EXPECT_EQ(extent, text->GetSize());
    EXPECT_EQ(extent, text->GetMinSize());
    EXPECT_EQ(wxPoint(7, 9), text->GetPosition());
    EXPECT_EQ(font, text->GetWidgetFont());

    const wxImage image = text->RenderBuffer().ConvertToImage();
    bool red = false;
    for (int x = 0; x < image.GetWidth(); ++x) {
        for (int y = 0; y < image.GetHeight(); ++y)
            red |= image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 60;
    }
    EXPECT_TRUE(red);
}
