// Pictures of the windows these tests show, for review by eye: written when
// VESK_SCREENSHOTS names a folder. The native controls paint on the
// toolkit's own clock, so the picture waits for it; without the variable
// nothing waits and nothing is written.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <filesystem>
#include <string>

namespace PmTest {

inline void SaveWindowPicture(wxWindow& window, const std::string& name)
{
    wxString folder;
    if (!wxGetEnv("VESK_SCREENSHOTS", &folder) || folder.empty())
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    std::filesystem::create_directories(folder.ToStdString());
    window.Raise();
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(25);
    }
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height);
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

} // namespace PmTest
