// The page's width classes: narrow (below 1250 pixels), medium (below 1350)
// and wide windows, the limits growing with the content scale; and pictures
// of the page as the real frame shows it at several window sizes.
#include "simple_fixture.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "main_frame.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "widgets/bitmap_buttons.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"
#include "widgets/text_ctrl.h"

namespace SimpleTest {

namespace {

class SimpleWidth : public CSimpleTest {
protected:
    void TearDown() override
    {
        SetAppContentScaleFactor(1.0);
        CSimpleTest::TearDown();
    }
    void Width(int width, int height = 700)
    {
        Page().OnPageSize(wxSize(width, height));
        Pump();
    }
    wxSize MinOf(const char* id) { return Control<wxWindow>(id)->GetMinSize(); }
};

// What a width class gives some of the controls (unscaled).
struct SClassSizes {
    int widthClass;
    wxSize play;
    wxSize spin;
    wxSize audioFile;
    wxSize transfer;
    int name;
    int sizeTexts;
    const char* threshold;
    bool logo;
};

const SClassSizes kClasses[] = {
    {0, {35, 23}, {81, 23}, {150, 23}, {210, 23}, 150, 50, "THRESH", false},
    {1, {40, 27}, {105, 27}, {230, 27}, {230, 27}, 250, 90, "THRESHOLD", false},
    {2, {40, 27}, {125, 27}, {290, 27}, {230, 27}, 250, 90, "THRESHOLD", true},
};

} // namespace

TEST_F(SimpleWidth, EachWidthGivesItsClassAndTheClassItsSizes)
{
    AddSample("c4.wav", 60);
    const std::pair<int, int> widths[] = {{1600, 2}, {1100, 0}, {1249, 0}, {1250, 1}, {1349, 1}, {1350, 2}, {1000, 0}};
    for (const auto& [width, expected] : widths) {
        Width(width);
        ASSERT_EQ(Page().GetWidthClass(), expected) << width;
        const SClassSizes& c = kClasses[expected];
        EXPECT_EQ(MinOf("ID_BUTTON_PLAYSIMPLE"), c.play) << width;
        EXPECT_EQ(MinOf("ID_BUTTON_RECORD"), c.play) << width;
        for (const char* spin : {"ID_SPIN_FADEOUT", "ID_SPIN_SAMPLE_GAIN", "ID_SPIN_SIMPLE_DETUNE",
                                 "ID_SPIN_LOOP_XFADE", "ID_SPIN_ROOT_KEY"})
            EXPECT_EQ(MinOf(spin), c.spin) << width << " " << spin;
        EXPECT_EQ(MinOf("ID_COMBO_WAVFILE"), c.audioFile) << width;
        EXPECT_EQ(MinOf("ID_BUTTON_SAMPLE_TRANSFER"), c.transfer) << width;
        EXPECT_EQ(MinOf("ID_BUTTON_CANCEL"), c.transfer) << width;
        EXPECT_EQ(MinOf("ID_TEXT_CTRL_CUSTOM").x, c.name) << width;
        EXPECT_EQ(MinOf("ID_TEXT_AVAILABLE_SPACE").x, c.sizeTexts) << width;
        EXPECT_EQ(MinOf("ID_TEXT_INSTR_SIZE").x, c.sizeTexts) << width;
        EXPECT_EQ(Control<CCheckBox>("ID_TOGGLEBUTTON_MONITOR")->GetLabel(), c.threshold) << width;
        EXPECT_EQ(Control<wxWindow>("ID_BITMAP_LOGO")->IsShown(), c.logo) << width;
        // No check box cuts its caption off.
        for (const char* id : {"ID_TOGGLEBUTTON_MONITOR", "ID_CHECKBOX_DYNAMICS", "ID_CHECKBOX_LOOP_QUANTIZE",
                               "ID_CHECKBOX_LOOP_OUTLINE"}) {
            auto* box = Control<CCheckBox>(id);
            EXPECT_GE(box->GetSize().x, box->WidthForLabel(box->GetSize().y)) << width << " " << id;
        }
        // Nor the status line its texts ("n/a" without the caption when narrow).
        for (const char* id : {"ID_TEXT_AVAILABLE_SPACE", "ID_TEXT_INSTR_SIZE"}) {
            auto* label = Control<wxStaticText>(id);
            EXPECT_LE(label->GetTextExtent(label->GetLabel()).x, label->GetSize().x) << width << " " << id;
        }
        // Narrow windows take the smaller fonts.
        const CGuiStyle* style = CGuiStyle::Get();
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(Control<wxWindow>("ID_TEXT_FILE")->GetFont(), style->GetFont(expected == 0 ? 2 : 3)) << width;
        EXPECT_EQ(Control<wxWindow>("ID_TEXT_CTRL_CUSTOM")->GetFont(), style->GetFont(expected == 0 ? 2 : 3)) << width;
        EXPECT_EQ(Control<wxWindow>("ID_BUTTON_MANAGE_VESK")->GetFont(), style->GetFont(expected == 0 ? 0 : 2)) << width;
    }
}

TEST_F(SimpleWidth, ASizeWithinTheSameClassChangesNothing)
{
    Width(1260);
    ASSERT_EQ(Page().GetWidthClass(), 1);
    auto* play = Control<wxWindow>("ID_BUTTON_PLAYSIMPLE");
    play->SetMinSize(wxSize(11, 11));
    Width(1300);
    Width(1349, 400);
    EXPECT_EQ(play->GetMinSize(), wxSize(11, 11));
    Width(1200);
    EXPECT_EQ(play->GetMinSize(), wxSize(35, 23));
}

TEST_F(SimpleWidth, ContentScaleMovesTheLimitsAndScalesTheSizes)
{
    SetAppContentScaleFactor(1.5);
    const std::pair<int, int> widths[] = {{1874, 0}, {1875, 1}, {2024, 1}, {2025, 2}, {1300, 0}};
    for (const auto& [width, expected] : widths) {
        Width(width);
        EXPECT_EQ(Page().GetWidthClass(), expected) << width;
    }
    Width(1900);
    // 40 x 27 at 1.5: 60 x 41 (halves away from zero).
    EXPECT_EQ(MinOf("ID_BUTTON_PLAYSIMPLE"), wxSize(60, 41));
    EXPECT_EQ(MinOf("ID_SPIN_ROOT_KEY"), wxSize(158, 41));
    EXPECT_EQ(MinOf("ID_TEXT_CTRL_CUSTOM").x, 375);
}

namespace {

// The static texts of a window that show, with a text.
void ShownTexts(wxWindow& window, std::vector<wxStaticText*>& texts)
{
    for (wxWindow* child : window.GetChildren()) {
        if (!child->IsShown())
            continue;
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && !text->GetLabel().empty())
            texts.push_back(text);
        ShownTexts(*child, texts);
    }
}

// The window sizes of a content scale: the smallest the window allows (its
// default), the first of the medium and the wide class, and the window
// maximised on a 1920 x 1080 and a 2560 x 1440 display where it fits; in an
// order in which each class follows each other.
std::vector<wxSize> SizesAt(double scale)
{
    const wxSize smallest(static_cast<int>(1024 * scale), static_cast<int>(720 * scale));
    std::vector<wxSize> sizes;
    auto add = [&](const wxSize& size) {
        if (size.x >= smallest.x && size.y >= smallest.y)
            sizes.push_back(size);
    };
    const wxSize medium(static_cast<int>(1250 * scale), static_cast<int>(800 * scale));
    const wxSize wide(static_cast<int>(1350 * scale), static_cast<int>(800 * scale));
    for (const wxSize& size : {smallest, wxSize(2560, 1440), medium, wxSize(1920, 1080), smallest, medium, wide})
        add(size);
    return sizes;
}

} // namespace

// The user drags the window's border or maximises it: the desktop resizes the
// window and the toolkit lays it out in its own time. Whatever the class, the
// fonts it gives and the content scale, every text of the page shows whole.
TEST_F(SimpleWidth, EveryCaptionShowsWholeAtEverySizeTheWindowTakes)
{
    AddSample("c4.wav", 60);
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        SetAppContentScaleFactor(scale);
        m_frame->SetMinSize(wxSize(static_cast<int>(1024 * scale), static_cast<int>(720 * scale)));
        for (const wxSize& size : SizesAt(scale)) {
            ASSERT_TRUE(ResizeFromOutside(m_frame, size)) << size.x << "x" << size.y;
            Pump();
            const int page = Page().GetSize().x;
            const int expected = page < static_cast<int>(1250 * scale)   ? 0
                                 : page < static_cast<int>(1350 * scale) ? 1
                                                                         : 2;
            ASSERT_EQ(Page().GetWidthClass(), expected) << scale << " " << size.x << "x" << size.y;
            std::vector<wxStaticText*> texts;
            ShownTexts(Page(), texts);
            ASSERT_GE(texts.size(), 20u);
            for (wxStaticText* text : texts) {
                wxClientDC dc(text);
                dc.SetFont(text->GetFont());
                const wxSize extent = dc.GetMultiLineTextExtent(text->GetLabel());
                const wxSize room = text->GetSize();
                EXPECT_TRUE(extent.x <= room.x && extent.y <= room.y)
                    << "at " << scale << ", " << size.x << "x" << size.y << " (class " << expected << ") "
                    << text->GetName() << " \"" << text->GetLabel() << "\" needs " << extent.x << "x" << extent.y
                    << ", has " << room.x << "x" << room.y;
            }
        }
    }
}

// The texts of the status line beside the transfer and manager buttons take
// their word ("Size ", "Free ") whenever it fits the width their class gives
// them, whichever size the window had before: in the medium and wide
// classes always.
TEST_F(SimpleWidth, TheSizeAndFreeTextsTakeTheirWordsByTheirClassAlone)
{
    AddSample("c4.wav", 60);
    m_frame->SetMinSize(wxSize(1024, 720));
    const struct {
        const char* id;
        wxString word;
    } texts[] = {{"ID_TEXT_INSTR_SIZE", "Size "}, {"ID_TEXT_AVAILABLE_SPACE", "Free "}};
    for (const int width : {1024, 1290, 1600, 1920, 1290, 1024, 1920, 1600}) {
        ASSERT_TRUE(ResizeFromOutside(m_frame, wxSize(width, 800))) << width;
        Pump();
        const int widthClass = Page().GetWidthClass();
        for (const auto& text : texts) {
            auto* label = Control<wxStaticText>(text.id);
            const wxString shown = label->GetLabel();
            const wxString bare = shown.StartsWith(text.word) ? shown.Mid(text.word.length()) : shown;
            const bool fits = label->GetTextExtent(text.word + bare).x <= MinOf(text.id).x;
            EXPECT_EQ(shown, fits ? text.word + bare : bare) << width << " " << text.id;
            if (widthClass > 0)
                EXPECT_TRUE(shown.StartsWith(text.word)) << width << " " << text.id << " \"" << shown << "\"";
        }
    }
}

// The frame made at a size, as the program opens it with a stored size.
class SimplePictures : public CSimpleTest, public ::testing::WithParamInterface<std::pair<wxSize, int>> {
protected:
    SimplePictures() { m_initialSize = GetParam().first; }
};

TEST_P(SimplePictures, TheFramesSizeSetsTheClassAndThePageLooksFinished)
{
    const auto& [size, expected] = GetParam();
    // A small instrument: two samples, the second focused with its loop on.
    AddSample("c4.wav", 60, 88200, 261.63);
    const int focused = AddSample("g4.wav", 67, 66150, 392.0)->GetGlobalId();
    SetLoop(focused, 44100, true);
    Click("ID_TOGGLEBUTTON_FADEOUT");
    ASSERT_EQ(m_frame->GetSize(), size);
    EXPECT_EQ(Page().GetWidthClass(), expected) << "page " << Page().GetSize().x;
    // Every control of the page's rows lies inside the page.
    for (const char* id : {"ID_TOOL_BUTTON_HELP", "ID_BUTTON_SAMPLE_TRANSFER", "ID_TEXT_AVAILABLE_SPACE",
                           "ID_BUTTON_MANAGE_VESK", "ID_TEXT_CONNECTED", "ID_CHECKBOX_LOOP_OUTLINE",
                           "ID_SPIN_ROOT_KEY", "ID_SPIN_SAMPLE_GAIN", "ID_BUTTON_REMOVE_ZONE", "ID_SIMPLE_KBD"}) {
        wxWindow* control = Control<wxWindow>(id);
        const wxRect inPage(Page().ScreenToClient(control->GetScreenPosition()), control->GetSize());
        EXPECT_TRUE(wxRect(Page().GetClientSize()).Contains(inPage))
            << id << " at " << inPage.x << "," << inPage.y << " " << inPage.width << "x" << inPage.height;
    }
    EXPECT_TRUE(SavePicture(m_frame, "simple_page_" + std::to_string(size.x) + "x" + std::to_string(size.y)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SimplePictures,
                         ::testing::Values(std::make_pair(wxSize(1024, 720), 0), std::make_pair(wxSize(1100, 800), 0),
                                           std::make_pair(wxSize(1280, 800), 1),
                                           std::make_pair(wxSize(1280, 1000), 1)));

} // namespace SimpleTest
