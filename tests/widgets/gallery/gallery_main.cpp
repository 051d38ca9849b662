// The widget gallery: a window with every drawn control, for review by eye.
// With "--screenshot FILE" it saves a picture of the window and exits.
#include "gallery_panel.h"
#include "keyboard_gallery.h"

#include "widgets/gui_style.h"

#include <memory>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>

class CGalleryApp : public wxApp {
public:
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
        SetTopWindow(m_frame);
        const SGalleryPage gallery = BuildGalleryPage(m_frame);
        // The keyboard's page below, over recordings in a scratch folder.
        m_media = wxFileName::CreateTempFileName("vesk-gallery");
        wxRemoveFile(m_media);
        wxFileName::Mkdir(m_media);
        m_keyboard = std::make_unique<CKeyboardGallery>(m_media);
        const SKeyboardGalleryPage keyboard = m_keyboard->Build(m_frame);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(gallery.page, 0, wxGROW);
        column->Add(keyboard.page, 0, wxGROW);
        m_frame->SetSizer(column);
        m_frame->SetClientSize(column->GetMinSize());
        m_frame->Show();
        if (!m_screenshot.empty())
            Bind(wxEVT_IDLE, &CGalleryApp::OnIdle, this);
        return true;
    }

    int OnExit() override
    {
        m_keyboard.reset();
        if (!m_media.empty())
            wxFileName::Rmdir(m_media, wxPATH_RMDIR_RECURSIVE);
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
    std::unique_ptr<CKeyboardGallery> m_keyboard;
    wxString m_media;
    wxString m_screenshot;
    int m_idleRounds = 0;
    int m_exitCode = 1;
};

wxIMPLEMENT_APP(CGalleryApp);
