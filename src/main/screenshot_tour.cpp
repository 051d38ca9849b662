// The screenshot tour.
#include "screenshot_tour.h"

#include "main_frame.h"
#include "notebook.h"
#include "tab/tab_base.h"
#include "view.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "widgets/focus_mark.h"
#include "widgets/progress.h"

#include <cstdio>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace {

constexpr int kTickMs = 250;
// Ticks a window gets to show and paint before it is pictured.
constexpr int kSettleTicks = 8;
// Ticks a step waits for its dialog before it gives up.
constexpr int kDialogTicks = 40;

// The dialogs of the program, opened by their commands.
const struct {
    const char* name;
    const char* command;
} kDialogs[] = {
    {"dialog_configuration", "ID_MENUITEM_SETTINGS"},
    {"dialog_save_as", "ID_MENUITEM_SAVEAS_PROJECT"},
    {"dialog_about", "wxID_ABOUT"},
    {"dialog_manual_import", "ID_MENUITEM_IMPORT_MULTI"},
};

void PostCommand(wxWindow* window, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(window);
    wxPostEvent(window->GetEventHandler(), command);
}

// A page the notebook does not register, made by class name in a notebook
// page of its own and shown as the current page.
void ShowExtraPage(CView* view, CNoteBook* notebook, const char* className)
{
    view->SetExpertMode(true);
    notebook->Show();
    auto* holder = new wxPanel(notebook, wxID_ANY);
    holder->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    auto* page = dynamic_cast<CTabBase*>(CreateChildByClassName(holder, className));
    if (!page) {
        delete holder;
        return;
    }
    page->Show();
    holder->GetSizer()->Add(page, 1, wxEXPAND);
    notebook->AddPage(holder, page->GetPageName(), false);
    view->SetPage(page->GetPageId(), page);
    notebook->SetSelection(notebook->GetPageCount() - 1);
    for (CTabBase* other : view->GetPages())
        other->SetActive(other == page);
    notebook->GetParent()->Layout();
    if (CProjectManager* manager = CProjectManager::Get())
        if (Project::CProject* project = manager->GetProject())
            project->SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(page->GetPageId()));
}

void RemoveExtraPage(CView* view, CNoteBook* notebook, int pageId)
{
    wxWindow* page = view->GetPage(pageId);
    if (!page)
        return;
    view->SetPage(pageId, nullptr);
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (notebook->GetPage(i) == page->GetParent()) {
            notebook->DeletePage(i);
            break;
        }
}

} // namespace

void CScreenshotTour::StartIfAsked(CMainFrame* frame)
{
    wxString folder;
    if (!frame || !wxGetEnv(kEnvironmentVariable, &folder) || folder.empty())
        return;
    new CScreenshotTour(frame, folder); // deletes itself when done
}

CScreenshotTour::CScreenshotTour(CMainFrame* frame, const wxString& folder)
    : m_frame(frame), m_folder(folder), m_timer(this)
{
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    BuildSteps();
    Register();
    Bind(wxEVT_TIMER, &CScreenshotTour::OnTick, this);
    m_timer.Start(kTickMs);
}

CScreenshotTour::~CScreenshotTour()
{
    Unregister();
}

wxString CScreenshotTour::PageFileName(const wxString& pageName)
{
    wxString name = "page_";
    bool gap = false;
    for (wxUniChar c : pageName.Lower()) {
        if (wxIsalnum(c)) {
            if (gap && name.Last() != '_')
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

void CScreenshotTour::BuildSteps()
{
    const wxSize normal = m_frame->GetSize();
    const wxSize smallest = m_frame->GetMinSize();
    const bool resizable = smallest.IsFullySpecified() && smallest != normal;
    // The window as the user sees it (simple mode, the simple page), then
    // every other page of the view in the notebook.
    auto both = [&](const wxString& name, std::function<void()> show) {
        m_steps.push_back({name, show});
        if (resizable) {
            m_steps.push_back({name + "_smallest", [this, smallest] { m_frame->SetSize(smallest); }});
            m_steps.push_back({"", [this, normal] { m_frame->SetSize(normal); }});
        }
    };
    both("main_window", [] {});
    // The window maximised on a 1920 x 1080 display (the simple page in its
    // wide class), where the display and the window's limits allow it.
    const wxSize display = wxGetDisplaySize();
    const wxSize large(1920, 1080);
    if (large.x >= normal.x && large.y >= normal.y && display.x >= large.x && display.y >= large.y) {
        const wxRect before = m_frame->GetRect();
        m_steps.push_back({"main_window_1920x1080", [this, large] { m_frame->SetSize(wxRect(large)); }});
        m_steps.push_back({"", [this, before] { m_frame->SetSize(before); }});
    }
    CView* view = m_frame->GetView();
    CNoteBook* notebook = view ? view->GetNotebook() : nullptr;
    if (notebook) {
        for (CTabBase* page : view->GetPages()) {
            if (page->GetPageId() == CTabBase::kPageSimple)
                continue;
            const int id = page->GetPageId();
            both(PageFileName(page->GetPageName()), [view, notebook, id] {
                // Expert mode shows the notebook in the simple page's place.
                view->SetExpertMode(true);
                notebook->SelectPageById(id);
            });
        }
        // The equaliser page, which the notebook never shows: pictured in a
        // notebook page of its own for the review, then taken away again.
        m_steps.push_back({"page_equalizer", [view, notebook] { ShowExtraPage(view, notebook, "CTabEqualizer"); }});
        m_steps.push_back({"", [view, notebook] {
                               RemoveExtraPage(view, notebook, CTabBase::kPageEqualizer);
                               notebook->Hide();
                               view->SetExpertMode(false);
                           }});
    }
    for (const auto& dialog : kDialogs) {
        const int id = wxString(dialog.command) == "wxID_ABOUT" ? wxID_ABOUT : XRCID(dialog.command);
        m_steps.push_back({dialog.name, [this, id] { PostCommand(m_frame, id); }, true});
    }
    // Where the keyboard is: the focus mark of a control that Tab reached,
    // in the main window and in the configuration dialog.
    m_steps.push_back({"main_window_focus", [this] {
                           CFocusMark::FocusFromKeyboard(m_frame->FindWindow(XRCID("ID_TOGGLEBUTTON_LOOP_ENABLE")));
                       }});
    m_steps.push_back({"", [this] {
                           CFocusMark::ClearMark();
                           m_frame->FocusView();
                       }});
    m_steps.push_back({"dialog_configuration_focus",
                       [this] { PostCommand(m_frame, XRCID("ID_MENUITEM_SETTINGS")); }, true, wxID_OK});
}

int CScreenshotTour::Enter(wxDialog* dialog)
{
    // The save question of the closing window: No, the demo stays as it was.
    if (m_closing)
        return wxID_NO;
    m_modal = dialog;

    return wxID_NONE; // shown as usual
}

void CScreenshotTour::Exit(wxDialog* dialog)
{
    if (m_modal == dialog)
        m_modal = nullptr;
}

wxRect CScreenshotTour::PictureRect(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    // The desktop's own dialogs (the file chooser) do not tell their size:
    // the whole screen is pictured.
    if (rect.width < 50 || rect.height < 50)
        return wxRect(wxPoint(0, 0), wxGetDisplaySize());
    return rect;
}

void CScreenshotTour::Capture(wxWindow* window, const wxString& name)
{
    // Only the window being pictured shows: messages the start-up left open
    // (no sound card, for example) step aside; the picture is asked for at
    // the next tick, once the display has taken them away.
    bool hidden = false;
    for (wxWindow* other : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(other);
        if (other != window && other != m_frame && other->IsShown() && !(dialog && dialog->IsModal())) {
            other->Hide();
            hidden = true;
        }
    }
    if (hidden)
        return;
    window->Raise();
    // The capturer outside the program takes the picture from the display.
    const wxRect rect = PictureRect(window);
    std::printf("capture %s %d %d %d %d\n", static_cast<const char*>(name.utf8_str()), rect.x, rect.y, rect.width,
                rect.height);
    std::fflush(stdout);
    m_waitingFor = m_folder + wxFileName::GetPathSeparator() + name + ".png";
    m_waitTicks = 0;
}

void CScreenshotTour::EndStep()
{
    if (m_steps[m_step].dialog && m_modal && m_modal->IsShown())
        m_modal->EndModal(wxID_CANCEL);
    ++m_step;
    m_prepared = false;
}

void CScreenshotTour::OnTick(wxTimerEvent&)
{
    if (!m_waitingFor.empty()) {
        if (!wxFileName::FileExists(m_waitingFor) && ++m_waitTicks < kDialogTicks)
            return;
        if (!wxFileName::FileExists(m_waitingFor))
            std::fprintf(stderr, "no picture of %s\n", static_cast<const char*>(m_steps[m_step].name.utf8_str()));
        m_waitingFor.clear();
        EndStep();
        return;
    }
    if (m_step >= m_steps.size()) {
        Finish();
        return;
    }
    SStep& step = m_steps[m_step];
    // A box that came meanwhile (the sound card's, on a machine without
    // one) is none of the tour's windows: it is answered, and the step
    // starts again.
    if (!(step.dialog && m_prepared) && m_modal && m_modal->IsShown()) {
        m_modal->EndModal(wxID_CANCEL);
        m_prepared = false;
        return;
    }
    if (!m_prepared) {
        m_prepared = true;
        m_ticks = 0;
        m_shownTicks = 0;
        step.prepare();
        return;
    }
    ++m_ticks;
    wxWindow* window = m_frame;
    if (step.dialog) {
        window = m_modal && m_modal->IsShown() ? m_modal : nullptr;
        if (!window) {
            if (m_ticks < kDialogTicks)
                return;
            std::fprintf(stderr, "no window for %s\n", static_cast<const char*>(step.name.utf8_str()));
            EndStep();
            return;
        }
        // Counted from the moment the dialog shows: it gets the time to draw.
        if (m_shownTicks == 0 && step.focus != wxID_NONE)
            CFocusMark::FocusFromKeyboard(window->FindWindow(step.focus));
        if (m_shownTicks++ < kSettleTicks)
            return;
    } else if (m_ticks < kSettleTicks) {
        return;
    }
    if (step.name.empty())
        EndStep();
    else
        Capture(window, step.name);
}

void CScreenshotTour::Finish()
{
    m_timer.Stop();
    Unbind(wxEVT_TIMER, &CScreenshotTour::OnTick, this);
    m_closing = true;
    m_frame->Close(true);
    // Deleted once the event that called this has been handled.
    wxTheApp->ScheduleForDestruction(this);
}
