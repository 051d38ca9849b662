// Entry point of the program: the application object and its main frame.
#include "kestor/ui/application.h"
#include "kestor/product/limits.h"
#include "kestor/ui/art.h"
#include "main_frame.h"

#include <wx/msgdlg.h>

namespace {
const wxString kAppName = "Vesk Sample Editor";
}

class CApp : public Kestor::CApplication {
public:
    CApp() : CApplication(kAppName, 430, 1580, 0) {}

    bool OnInit() override
    {
        CApplication::OnInit();
        if (IsAnotherInstanceRunning()) {
            wxMessageBox(kAppName + " is already running.", kAppName, wxOK | wxICON_INFORMATION);
            CApplication::OnExit();
            return false;
        }
        // New projects record the program that made them.
        Kestor::Product::CLimits::SetApplicationInfo(
            {GetName(), static_cast<unsigned>(GetVersion()), static_cast<unsigned>(GetBuild())});
        const wxSize size = Kestor::Art::ScaleSize(1024, 720);
        SetMinSize(size);
        SetDefaultSize(size);

        auto* frame = new CMainFrame(kAppName);
        wxPoint pos;
        wxSize frameSize;
        bool maximized = false;
        LoadWindowGeometry(pos, frameSize, &maximized);
        frame->SetMinSize(GetMinSize());
        frame->SetSize(wxRect(pos, frameSize));
        frame->Maximize(maximized);
        frame->Show();
        RaiseWindow(frame);
        return true;
    }
};

wxIMPLEMENT_APP(CApp);
