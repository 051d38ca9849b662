// The widget gallery: a window with every drawn control, for review by eye.
// With "--graph" it shows the wave graphs instead, with "--keyboard" the
// drawn keyboard and the strips lined up with it. With "--screenshot FILE"
// it saves a picture of the window and exits.
#include "gallery_graph.h"
#include "gallery_panel.h"
#include "keyboard_gallery.h"

#include <memory>

#include "widgets/gui_style.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stdpaths.h>

class CGalleryApp : public wxApp {
public:
    // Done in the constructor because wxWidgets creates the app object before it starts the
    // toolkit; OnInit would come after that.
    CGalleryApp() { PreferDarkDesktopTheme(); }

    void OnInitCmdLine(wxCmdLineParser& parser) override
    {
        wxApp::OnInitCmdLine(parser);
        parser.AddOption("s", "screenshot", "save a picture of the window to this PNG file and exit");
        parser.AddSwitch("g", "graph", "show the wave graphs");
        parser.AddSwitch("k", "keyboard", "show the keyboard, the top panel, the map view and the gain graph");
        parser.AddOption("", "scale", "draw as on a display of this content scale (e.g. 2)", wxCMD_LINE_VAL_DOUBLE);
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override
    {
        parser.Found("screenshot", &m_screenshot);
        m_graph = parser.Found("graph");
        m_keyboardPage = parser.Found("keyboard");
        parser.Found("scale", &m_scale);
        return wxApp::OnCmdLineParsed(parser);
    }

    bool OnInit() override
    {
        // The base class parses the command line here and calls OnCmdLineParsed, so the option
        // members below are valid only after this call.
        if (!wxApp::OnInit())
            return false;
        // SaveFile in OnIdle needs this handler to write PNG; wxWidgets takes ownership of it.
        wxImage::AddHandler(new wxPNGHandler);
        // Without --scale, or with a value of 0 or less, the factor is measured. It is set before
        // the style and the windows are created.
        SetAppContentScaleFactor(m_scale > 0 ? m_scale : MeasureContentScaleFactor());
        (new CGuiStyle)->Init();
        m_frame = new wxFrame(nullptr, wxID_ANY,
                              m_graph ? "Graph gallery" : m_keyboardPage ? "Keyboard gallery" : "Widget gallery");
        SetTopWindow(m_frame);
        if (m_keyboardPage) {
            // The made-up project's recordings live in a scratch folder of their own.
            m_audioFolder = wxFileName::CreateTempFileName(wxFileName(wxStandardPaths::Get().GetTempDir(),
                                                                      "vesk-keyboard-gallery").GetFullPath());
            // CreateTempFileName reserves a unique name by creating a file, which has to go before
            // a folder can take that name.
            wxRemoveFile(m_audioFolder);
            wxFileName::Mkdir(m_audioFolder);
            // Held in a member because the page stays in use after OnInit returns.
            m_keyboard = std::make_unique<CKeyboardGallery>(m_audioFolder);
            const SKeyboardGalleryPage keyboard = m_keyboard->Build(m_frame);
            m_frame->SetClientSize(keyboard.page->GetSize());
        } else if (m_graph) {
            // The graphs' audio files live in a scratch folder of their own.
            m_audioFolder = wxFileName::CreateTempFileName(wxFileName(wxStandardPaths::Get().GetTempDir(),
                                                                      "vesk-graph-gallery").GetFullPath());
            wxRemoveFile(m_audioFolder);
            wxFileName::Mkdir(m_audioFolder);
            if (!LoadGraphGalleryLayouts(VESK_GUI_DIR))
                return false;
            const SGraphGallery graphs = BuildGraphGallery(m_frame, m_audioFolder);
            m_frame->SetClientSize(graphs.page->GetSize());
        } else {
            const SGalleryPage gallery = BuildGalleryPage(m_frame);
            m_frame->SetClientSize(gallery.page->GetSize());
        }
        m_frame->Show();
        if (!m_screenshot.empty())
            Bind(wxEVT_IDLE, &CGalleryApp::OnIdle, this);
        return true;
    }

    int OnExit() override
    {
        // The keyboard gallery goes before the folder with its recordings is removed, and the
        // style is destroyed last.
        m_keyboard.reset();
        if (!m_audioFolder.empty())
            wxFileName::Rmdir(m_audioFolder, wxPATH_RMDIR_RECURSIVE);
        CGuiStyle::Destroy();
        return wxApp::OnExit();
    }

private:
    // Takes the picture once the window is on the screen and painted.
    void OnIdle(wxIdleEvent& event)
    {
        // Rounds are counted only while the frame is on the screen: 1 to 19 ask for another idle
        // event and the 20th takes the picture. Without RequestMore the idle events would stop
        // once nothing else happens.
        if (!m_frame->IsShownOnScreen() || ++m_idleRounds < 20) {
            event.RequestMore();
            return;
        }
        // Destroying the frame is deferred, so a further idle event could otherwise take a second
        // picture.
        Unbind(wxEVT_IDLE, &CGalleryApp::OnIdle, this);
        const wxRect rect = m_frame->GetScreenRect();
        wxBitmap picture(rect.width, rect.height);
        {
            // The inner scope releases the bitmap from the memory DC before it is saved.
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
        // Destroying the top window ends this loop. In screenshot mode the code starts at 1 and
        // becomes 0 only after a successful save, so closing the window early counts as a failure.
        const int rc = wxApp::OnRun();
        return m_screenshot.empty() ? rc : m_exitCode;
    }

    wxFrame* m_frame = nullptr;
    wxString m_screenshot;
    bool m_graph = false;
    bool m_keyboardPage = false;
    std::unique_ptr<CKeyboardGallery> m_keyboard;
    double m_scale = 0;
    wxString m_audioFolder;
    int m_idleRounds = 0;
    int m_exitCode = 1;
};

wxIMPLEMENT_APP(CGalleryApp);
