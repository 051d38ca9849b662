// The widget gallery: a window with every drawn control, for review by eye.
// With "--screenshot FILE" it saves a picture of the window and exits.
#include "gallery_panel.h"

#include "widgets/gui_style.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>

class CGalleryApp : public wxApp {
public:
    CGalleryApp() { PreferDarkDesktopTheme(); }

    void OnInitCmdLine(wxCmdLineParser& parser) override
    {
        wxApp::OnInitCmdLine(parser);
        parser.AddOption("s", "screenshot", "save a picture of the window to this PNG file and exit");
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override
    {
        parser.Found("screenshot", &m_screenshot);
        return wxApp::OnCmdLineParsed(parser);
    }

    bool OnInit() override
    {
        if (!wxApp::OnInit())
            return false;
        wxImage::AddHandler(new wxPNGHandler);
        SetAppContentScaleFactor(MeasureContentScaleFactor());
        (new CGuiStyle)->Init();
        m_frame = new wxFrame(nullptr, wxID_ANY, "Widget gallery");
        const SGalleryPage gallery = BuildGalleryPage(m_frame);
        m_frame->SetClientSize(gallery.page->GetSize());
        m_frame->Show();
        if (!m_screenshot.empty())
            Bind(wxEVT_IDLE, &CGalleryApp::OnIdle, this);
        return true;
    }

    int OnExit() override
    {
        CGuiStyle::Destroy();
        return wxApp::OnExit();
    }

private:
    // Takes the picture once the window is on the screen and painted.
    void OnIdle(wxIdleEvent& event)
    {
        if (!m_frame->IsShownOnScreen() || ++m_idleRounds < 20) {
            event.RequestMore();
            return;
        }
        Unbind(wxEVT_IDLE, &CGalleryApp::OnIdle, this);
        const wxRect rect = m_frame->GetScreenRect();
        wxBitmap picture(rect.width, rect.height);
        {
            wxMemoryDC memory(picture);
            wxScreenDC screen;
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        }
        const bool saved = picture.SaveFile(m_screenshot, wxBITMAP_TYPE_PNG);
        m_exitCode = saved ? 0 : 1;
        m_frame->Destroy();
    }

    int OnRun() override
    {
        const int rc = wxApp::OnRun();
        return m_screenshot.empty() ? rc : m_exitCode;
    }

    wxFrame* m_frame = nullptr;
    wxString m_screenshot;
    int m_idleRounds = 0;
    int m_exitCode = 1;
};

wxIMPLEMENT_APP(CGalleryApp);
