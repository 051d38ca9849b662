// The keyboard's page of the widget gallery: built over its demonstration
// project, every panel laid out whole, and pictures of the drawn parts
// written for review.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "keyboard/map_view.h"
#include "keyboard/note_attr_graph.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard/top_panel.h"
#include "keyboard_gallery.h"
#include "test_support.h"
#include "widgets/gui_style.h"

// Builds the gallery page in a real frame, checks that each of its four panels lies wholly inside
// the page, and saves one PNG per panel. The top panel is pictured through its keyboard's own
// render buffer, while the map view and the note graph draw into a bitmap made here. Style and
// media folder are set up before the gallery, and the frame is deleted before both go.
TEST(KeyboardGallery, EveryPanelIsLaidOutWholeAndDrawn)
{
    // Handlers are global to wxWidgets, so one is added only if none is registered yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::filesystem::path folder = VESK_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    SetAppContentScaleFactor(1.0);
    (new CGuiStyle)->Init();
    // Declared outside the inner block so that the folder outlives the gallery that was given its
    // path.
    VeskTest::CScratchDir media;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "gallery", wxPoint(0, 0), wxSize(1200, 800));
        wxTheApp->SetTopWindow(frame);
        CKeyboardGallery gallery(wxString::FromUTF8(media.Path().string()));
        const SKeyboardGalleryPage page = gallery.Build(frame);
        frame->SetClientSize(page.page->GetSize());
        frame->Show();
        VeskTest::PumpPendingEvents();
        ASSERT_EQ(page.panels.size(), 4u);
        for (const auto& [name, window] : page.panels) {
            const wxRect inside(wxPoint(0, 0), page.page->GetClientSize());
            EXPECT_TRUE(inside.Contains(window->GetRect())) << name;
            wxImage picture;
            if (auto* top = dynamic_cast<CTopPanel*>(window)) {
                CPnlKeyboard* keyboard = top->GetKeyboardPanel();
                const Kbd::SKeyMetrics& m = keyboard->GetGeometry().GetMetrics();
                EXPECT_EQ(keyboard->GetSize().y, m.whiteKeyHeight + m.zoneBandHeight + m.headerHeight) << name;
                EXPECT_TRUE(wxRect(wxPoint(0, 0), top->GetClientSize())
                                .Contains(wxRect(keyboard->GetPosition(), keyboard->GetSize())))
                    << name;
                // Marks the buffer stale so that RenderBuffer draws the picture afresh.
                keyboard->Invalidate();
                picture = keyboard->RenderBuffer().ConvertToImage();
            } else {
                wxBitmap bitmap(window->GetClientSize(), 24);
                {
                    // The inner block ends the DC's hold on the bitmap before it is converted to
                    // an image.
                    wxMemoryDC dc(bitmap);
                    if (auto* map = dynamic_cast<CPnlMapView*>(window))
                        map->Draw(dc, bitmap.GetWidth(), bitmap.GetHeight());
                    else if (auto* graph = dynamic_cast<CPnlNoteAttrGraph*>(window))
                        EXPECT_TRUE(graph->Draw(dc, bitmap.GetWidth(), bitmap.GetHeight()));
                }
                picture = bitmap.ConvertToImage();
            }
            EXPECT_TRUE(picture.SaveFile((folder / (std::string("gallery_") + name + ".png")).string(),
                                         wxBITMAP_TYPE_PNG));
        }
        // The windows go while the gallery object they were built from still exists; it is
        // destroyed at the end of this block.
        delete frame;
        VeskTest::PumpPendingEvents();
    }
    CGuiStyle::Destroy();
}
