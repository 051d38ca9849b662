/*
 * Drives real tab pages from a test by building toolkit events by hand and passing them straight
 * to a control's handler, so the page has reacted by the time the helper returns. Reports of the
 * global progress sink arrive as events at a log, which tests read afterwards or act on through a
 * callback. The fixture lends its panel, log and settings to globals in SetUp and takes them back
 * in TearDown. Work that finishes later is waited for by running the event loop until a condition
 * holds.
 */
#include "tab_fixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "audio_fixture.h"
#include "main/notebook.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "road.h"
#include "panel/config_settings.h"

namespace TabTest {

// ProcessEvent runs the handlers before it returns, so the event can live on the caller's stack.
// Its result is dropped: an event nobody handles passes silently.
void Send(wxWindow* target, wxEvent& event)
{
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

void Enter(wxTextCtrl* field, const wxString& text)
{
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetString(text);
    Send(field, enter);
}

void TypeText(wxTextCtrl* field, const wxString& text)
{
    // ChangeValue raises no event of its own; SetValue would send wxEVT_TEXT as well, and the page
    // would handle the typing twice.
    field->ChangeValue(text);
    wxCommandEvent changed(wxEVT_TEXT, field->GetId());
    changed.SetString(text);
    Send(field, changed);
}

void Click(wxCheckBox* box, bool on)
{
    // The box changes first, without an event, so a handler reads the same state from the box and
    // from the event.
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetInt(on ? 1 : 0);
    Send(box, click);
}

void Press(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    Send(button, click);
}

// Only the event is sent; the button's own value does not move.
void Spin(wxSpinButton* button, bool up)
{
    wxSpinEvent spin(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, button->GetId());
    Send(button, spin);
}

CReportLog::CReportLog()
{
    Bind(EVT_APP_STATE, &CReportLog::OnState, this);
}

void CReportLog::OnState(CEventAppState& event)
{
    SReport report;
    report.state = event.HasState() ? event.GetState() : -1;
    report.text = event.HasText() ? event.GetText().ToStdString() : std::string();
    report.percent = event.GetPercent();
    // Stored before the callback runs, so the callback finds the report in the log. It is handed
    // the local copy, which stays valid if the callback causes another report and the vector
    // grows.
    reports.push_back(report);
    if (onReport)
        onReport(report);
}

std::vector<std::string> CReportLog::Texts() const
{
    std::vector<std::string> texts;
    for (const SReport& r : reports)
        if (!r.text.empty())
            texts.push_back(r.text);
    return texts;
}

// Zero counts as progress, a negative percent does not: reports of -1, 0 and 40 give 0 and 40.
std::vector<int> CReportLog::Percents() const
{
    std::vector<int> percents;
    for (const SReport& r : reports)
        if (r.percent >= 0)
            percents.push_back(r.percent);
    return percents;
}

// Matches a whole text, not a part of one.
bool CReportLog::HasText(const std::string& text) const
{
    const std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The pointer goes into the vector, so a further report may invalidate it.
const SReport* CReportLog::LastWithState() const
{
    return reports.empty() ? nullptr : &reports.back();
}

void CTabTest::SetUp()
{
    ViewTest::CViewTest::SetUp();
    IConfigSettings::SetApplicationSettings(m_settings.get());
    m_panel = new CProgressPnl(m_frame);
    Progress::CProgress::Get()->SetPanel(m_panel);
    Progress::CProgress::Get()->SetListener(true, &m_log);
}

void CTabTest::TearDown()
{
    // The callback may hold references to locals of the test body, which has already ended.
    m_log.onReport = nullptr;
    if (Progress::CProgress* sink = Progress::CProgress::Get()) {
        sink->SetListener(false, nullptr);
        sink->SetPanel(nullptr);
    }
    IConfigSettings::SetApplicationSettings(nullptr);
    ViewTest::CViewTest::TearDown();
}

void CTabTest::ShowPage(int pageId)
{
    View().SetExpertMode(true);
    if (View().GetNotebook()->FindTabById(pageId)) {
        View().GetNotebook()->SelectPageById(pageId);
    } else {
        // A page the notebook does not show (the equaliser): made active as
        // the notebook makes its pages, the view told of the page change.
        for (CTabBase* page : View().GetPages())
            page->SetActive(page->GetPageId() == pageId);
        Project().SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(pageId));
    }
    Pump();
    // The view hands the sink's reports to the simple page in simple mode
    // only; the test keeps hearing them.
    Progress::CProgress::Get()->SetListener(true, &m_log);
}

bool CTabTest::ShowFrameUntilSized(wxWindow* window)
{
    m_frame->Show();
    m_frame->Layout();
    auto sized = [window] { return window->IsShownOnScreen() && window->GetSize().x > 1 && window->GetSize().y > 1; };
    const bool shown = RunUntil(sized);
    // What the size events of the layout started settles too.
    Pump();
    // Checked again because the events just pumped may have changed the size.
    return shown && sized();
}

bool CTabTest::RunUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit) {
        // With true, a Yield inside another Yield returns quietly instead of asserting.
        wxTheApp->Yield(true);
        Pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool CTabTest::Usable(const wxWindow* window)
{
    if (!window || !window->IsEnabled())
        return false;
    // One disabled descendant at any depth makes the whole window unusable.
    for (const wxWindow* child : window->GetChildren())
        if (!Usable(child))
            return false;
    return true;
}

void CTabTest::PressCancel()
{
    wxButton* cancel = m_panel->GetCancelButton();
    wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
}

Project::CStroke* CTabTest::AddRecording(const std::string& name, int key, int bits, int channels, int rate,
                                         int frames)
{
    Road::SRecording recording;
    recording.name = name;
    recording.bits = bits;
    recording.channels = channels;
    recording.rate = rate;
    recording.frames = frames;
    recording.key = key;
    const std::string path = Road::WriteRecording(m_scratch.Path(), recording).string();
    Project::CProject& p = Project();
    const int media = AudioTest::CProjectBuilder::AddMediaTo(p, path, rate);
    Project::CStroke* stroke = AudioTest::CProjectBuilder::AddStrokeTo(p, media, key, 0, frames, 0, frames);
    p.FocusStroke(stroke->GetGlobalId(), false);
    p.RefreshAll();
    Pump();
    return stroke;
}

std::vector<std::string> CTabTest::FilesIn(const std::string& folder) const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace TabTest
