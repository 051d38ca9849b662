// Entry point of the program: the application object and its main frame.
#include <wx/app.h>
#include <wx/frame.h>

namespace {
const wxString kAppName = "Vesk Sample Editor";
}

class CMainFrame : public wxFrame {
public:
    CMainFrame() : wxFrame(nullptr, wxID_ANY, kAppName, wxDefaultPosition, wxSize(1024, 720)) {}
};

class CApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName(kAppName);
        auto* frame = new CMainFrame;
        frame->Show();
        frame->Raise();
        return true;
    }
};

wxIMPLEMENT_APP(CApp);
