// The screenshot tour.
#include "screenshot_tour.h"

#include <cstdio>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace {

constexpr int kTickMs = 250;
// Ticks a window gets to show and paint before it is pictured.
constexpr int kSettleTicks = 4;
// Ticks a step waits for its dialog before it gives up.
constexpr int kDialogTicks = 40;

// The dialogs of the program, opened by their commands.
const struct {
    const char* name;
    const char* command;
} kDialogs[] = {
    {"dialog_configuration", "ID_MENUITEM_SETTINGS"},
    {"dialog_about", "wxID_ABOUT"},
};

void PostCommand(wxWindow* window, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(window);
    wxPostEvent(window->GetEventHandler(), command);
}

} // namespace

void CScreenshotTour::StartIfAsked(wxFrame* frame)
{
    wxString folder;
    if (!frame || !wxGetEnv(kEnvironmentVariable, &folder) || folder.empty())
        return;
    new CScreenshotTour(frame, folder); // deletes itself when done
}

CScreenshotTour::CScreenshotTour(wxFrame* frame, const wxString& folder)
    : m_frame(frame), m_folder(folder), m_timer(this)
{
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    BuildSteps();
    Register();
    Bind(wxEVT_TIMER, &CScreenshotTour::OnTick, this);
    m_timer.Start(kTickMs);
}

CScreenshotTour::~CScreenshotTour()
{
    Unregister();
}

void CScreenshotTour::BuildSteps()
{
    const wxSize normal = m_frame->GetSize();
    m_steps.push_back({"main_window", [] {}});
    const wxSize smallest = m_frame->GetMinSize();
    if (smallest.IsFullySpecified() && smallest != normal) {
        m_steps.push_back({"main_window_smallest", [this, smallest] { m_frame->SetSize(smallest); }});
        m_steps.push_back({"", [this, normal] { m_frame->SetSize(normal); }});
    }
    for (const auto& dialog : kDialogs) {
        const int id = wxString(dialog.command) == "wxID_ABOUT" ? wxID_ABOUT : XRCID(dialog.command);
        m_steps.push_back({dialog.name, [this, id] { PostCommand(m_frame, id); }, true});
    }
}

int CScreenshotTour::Enter(wxDialog* dialog)
{
    m_modal = dialog;
    return wxID_NONE; // shown as usual
}

void CScreenshotTour::Exit(wxDialog* dialog)
{
    if (m_modal == dialog)
        m_modal = nullptr;
}

bool CScreenshotTour::SaveWindowPicture(wxWindow* window, const wxString& path)
{
    const wxRect rect = window->GetScreenRect();
    if (rect.IsEmpty())
        return false;
    wxBitmap picture(rect.width, rect.height);
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    return picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

void CScreenshotTour::Capture(wxWindow* window, const wxString& name)
{
    // Only the window being pictured shows: messages the start-up left open
    // (no sound card, for example) step aside.
    for (wxWindow* other : wxTopLevelWindows) {
        auto* dialog = wxDynamicCast(other, wxDialog);
        if (other != window && other != m_frame && other->IsShown() && !(dialog && dialog->IsModal()))
            other->Hide();
    }
    window->Raise();
    wxYield();
    const wxString path = m_folder + wxFileName::GetPathSeparator() + name + ".png";
    if (SaveWindowPicture(window, path))
        std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
    else
        std::fprintf(stderr, "no picture of %s\n", static_cast<const char*>(name.utf8_str()));
    std::fflush(stdout);
}

void CScreenshotTour::OnTick(wxTimerEvent&)
{
    if (m_step >= m_steps.size()) {
        Finish();
        return;
    }
    SStep& step = m_steps[m_step];
    if (!m_prepared) {
        m_prepared = true;
        m_ticks = 0;
        step.prepare();
        return;
    }
    ++m_ticks;
    if (step.dialog) {
        wxDialog* dialog = m_modal && m_modal->IsShown() ? m_modal : nullptr;
        if (!dialog && m_ticks < kDialogTicks)
            return;
        if (dialog && m_ticks < kSettleTicks)
            return;
        if (dialog) {
            Capture(dialog, step.name);
            dialog->EndModal(wxID_CANCEL);
        } else {
            std::fprintf(stderr, "no window for %s\n", static_cast<const char*>(step.name.utf8_str()));
        }
    } else {
        if (m_ticks < kSettleTicks)
            return;
        if (!step.name.empty())
            Capture(m_frame, step.name);
    }
    ++m_step;
    m_prepared = false;
}

void CScreenshotTour::Finish()
{
    m_timer.Stop();
    Unbind(wxEVT_TIMER, &CScreenshotTour::OnTick, this);
    m_frame->Close(true);
    // Deleted once the event that called this has been handled.
    wxTheApp->ScheduleForDestruction(this);
}
