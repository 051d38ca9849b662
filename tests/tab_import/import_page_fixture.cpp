/*
 * Plays the user of the import page and reads back what the page did. A test queues answers in the
 * scripted windows; they are taken from the front as the page asks, while each request is logged
 * at the back. The action helpers build the event a control would raise, pass it straight to that
 * control's handler and then pump, so queued follow-up work is done before the test looks. Results
 * are read from the project itself, not from the page. SetUp hooks the fixture's members into
 * global places, and TearDown must unhook them again.
 */
#include "import_page_fixture.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "framework/progress.h"
#include "kestor/ui/widgets.h"
#include "panel/audio_file_list.h"
#include "panel/config_settings.h"
#include "panel/graph/plot_events.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "tab/tab_import.h"

namespace ImportPageTest {

// --- Scripted windows ------------------------------------------------------------------

bool CScriptedWindows::ChooseFiles(wxWindow*, const wxString& message, const wxString& folder,
                                   const wxString& wildcard, bool multiple, wxArrayString& paths)
{
    // Logged before the queue is looked at, so a chooser that ends up cancelled is on record too.
    asked.push_back({message, folder, wildcard, multiple});
    if (files.empty())
        return false;
    paths.clear();
    for (const wxString& f : files.front())
        paths.Add(f);
    files.pop_front();
    return true;
}

bool CScriptedWindows::ChooseFolder(wxWindow*, const wxString& message, const wxString& folder, wxString& path)
{
    asked.push_back({message, folder, wxString(), false});
    if (folders.empty())
        return false;
    path = folders.front();
    folders.pop_front();
    return true;
}

int CScriptedWindows::ShowModal(wxDialog& dialog)
{
    // Without a handler the dialog is never shown and counts as cancelled. A handler may show it
    // for real or just work its controls and return an id.
    return onModal ? onModal(dialog) : wxID_CANCEL;
}

void CScriptedWindows::AnswerMenu(wxWindow& window, wxMenu& menu)
{
    // Copied by value, so the test can compare the entries after the menu is gone.
    std::vector<SMenuEntry> entries;
    // A separator is stored as id 0 and enabled, whatever wxWidgets reports for it, which gives
    // tests one fixed form to compare with.
    for (wxMenuItem* item : menu.GetMenuItems())
        entries.push_back({item->IsSeparator() ? 0 : item->GetId(), item->GetItemLabelText(),
                           item->IsSeparator() || item->IsEnabled()});
    menus.push_back(entries);
    int pick = 0;
    if (!picks.empty()) {
        pick = picks.front();
        picks.pop_front();
    }
    // A pick that is absent or disabled chooses nothing, as with a real click on a greyed entry.
    // It has already left the queue, so the next menu gets the next pick.
    wxMenuItem* item = pick ? menu.FindItem(pick) : nullptr;
    if (!item || !item->IsEnabled())
        return;
    wxCommandEvent chosen(wxEVT_MENU, pick);
    chosen.SetEventObject(&menu);
    window.GetEventHandler()->ProcessEvent(chosen);
}

void CScriptedWindows::DragFiles(wxWindow*, wxFileDataObject& data)
{
    std::vector<wxString> paths;
    for (const wxString& f : data.GetFilenames())
        paths.push_back(f);
    drags.push_back(paths);
}

// --- Status ------------------------------------------------------------------------------

CStatusRecorder::CStatusRecorder()
{
    Bind(EVT_APP_STATE, &CStatusRecorder::OnState, this);
}

void CStatusRecorder::OnState(CEventAppState& event)
{
    // A report without text is kept with an empty one; Texts() leaves it out, but its state stays
    // visible in reports.
    reports.push_back({event.GetState(), event.HasText() ? event.GetText() : wxString()});
}

std::vector<wxString> CStatusRecorder::Texts() const
{
    std::vector<wxString> texts;
    for (const SReport& r : reports)
        if (!r.text.empty())
            texts.push_back(r.text);
    return texts;
}

bool CStatusRecorder::Saw(const wxString& text) const
{
    const std::vector<wxString> texts = Texts();
    // Matches a whole text, not a part of it, among all reports since the last Clear().
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<wxString> CStatusRecorder::Errors() const
{
    std::vector<wxString> errors;
    // Unlike Texts(), this keeps empty texts, so the size of the result is the number of error
    // reports.
    for (const SReport& r : reports)
        if (r.state == Progress::kError)
            errors.push_back(r.text);
    return errors;
}

// --- Fixture -------------------------------------------------------------------------------

void ImportPage::SetUp()
{
    CViewTest::SetUp();
    // The former windows are kept so that TearDown can put them back.
    m_previousWindows = SetImportWindows(&m_windows);
    Kestor::Widget::SetPopupMenuHook(
        [this](wxWindow& window, wxMenu& menu) { m_windows.AnswerMenu(window, menu); });
    IConfigSettings::SetApplicationSettings(m_settings.get());
    m_panel = new CProgressPnl(m_frame);
    Progress::CProgress::Get()->SetPanel(m_panel);
    View().SetExpertMode(true);
    // The page shown, as a click on its tab leaves it.
    Project().SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(CTabBase::kPageImport));
    Pump();
    // Attached only after the pump above, so statuses delivered during it stay out of the test's
    // record.
    Progress::CProgress::Get()->SetListener(true, &m_status);
    m_page = dynamic_cast<CTabImport*>(View().GetPage(CTabBase::kPageImport));
    // A fatal failure here makes GoogleTest skip the test body, so tests can use Page() without a
    // null check. TearDown still runs.
    ASSERT_NE(m_page, nullptr) << "the view's page 0 is the import page";
    m_frame->Show();
    Pump();
}

void ImportPage::TearDown()
{
    // The sink, the menu hook and the import windows point into this fixture, and the panel is a
    // child of m_frame. They are released before the base class tears down, so nothing global is
    // left pointing at dead objects.
    Progress::CProgress::Get()->SetListener(false, nullptr);
    Progress::CProgress::Get()->SetPanel(nullptr);
    IConfigSettings::SetApplicationSettings(nullptr);
    Kestor::Widget::SetPopupMenuHook(nullptr);
    SetImportWindows(m_previousWindows);
    CViewTest::TearDown();
}

CAudioFileList& ImportPage::List()
{
    return *Page().GetFileList();
}

wxString ImportPage::Write(const std::string& name, const SAudio& audio)
{
    ImportTest::WriteWav(Path(name), audio);
    return Wx(Path(name));
}

wxString ImportPage::WritePlucks(const std::string& name, const std::vector<int>& keys, double noteSeconds,
                                 double gapSeconds, int rate)
{
    SAudio all;
    all.rate = rate;
    // Silence ahead of the first pluck: 0.4 s at 48000 Hz gives 19200 zero frames.
    all.samples.resize(static_cast<size_t>(gapSeconds * rate), 0.0f);
    for (int key : keys) {
        const SAudio note = ImportTest::Pluck(key, noteSeconds, rate, gapSeconds);
        all.samples.insert(all.samples.end(), note.samples.begin(), note.samples.end());
    }
    return Write(name, all);
}

void ImportPage::Click(wxWindow* control)
{
    ASSERT_NE(control, nullptr);
    // An event handed directly to a handler would be processed even on a disabled control, so the
    // check has to be made here. A failed assertion leaves only this helper; the calling test goes
    // on.
    ASSERT_TRUE(control->IsEnabled()) << control->GetName();
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
    Pump();
}

void ImportPage::Check(wxWindow* box, bool on)
{
    auto* check = dynamic_cast<wxCheckBox*>(box);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->IsEnabled());
    // SetValue raises no event, so the page hears of the change only through the one sent below,
    // whose int carries the new state.
    check->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
    event.SetEventObject(check);
    event.SetInt(on ? 1 : 0);
    check->GetEventHandler()->ProcessEvent(event);
    Pump();
}

void ImportPage::EnterText(wxWindow* field, const wxString& text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(field);
    ASSERT_NE(edit, nullptr);
    // ChangeValue sends no text event, unlike SetValue, so the page sees just the Enter key.
    edit->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
    enter.SetEventObject(edit);
    enter.SetString(text);
    edit->GetEventHandler()->ProcessEvent(enter);
    Pump();
}

void ImportPage::SelectRows(const std::vector<long>& rows)
{
    CAudioFileList& list = List();
    // Unwanted rows are deselected first, each with its own event; an empty rows therefore clears
    // the selection.
    for (long row = 0; row < list.GetItemCount(); ++row)
        if (std::find(rows.begin(), rows.end(), row) == rows.end() && list.GetItemState(row, wxLIST_STATE_SELECTED)) {
            list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
            wxListEvent off(wxEVT_LIST_ITEM_DESELECTED, list.GetId());
            off.SetEventObject(&list);
            off.m_itemIndex = row;
            list.GetEventHandler()->ProcessEvent(off);
        }
    for (long row : rows) {
        // Focus moves along with each row and ends on the last one given.
        list.SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        wxListEvent on(wxEVT_LIST_ITEM_SELECTED, list.GetId());
        on.SetEventObject(&list);
        on.m_itemIndex = row;
        list.GetEventHandler()->ProcessEvent(on);
    }
    Pump();
}

void ImportPage::SelectFile(int mediaId)
{
    const long row = List().FindRowOfMedia(mediaId);
    ASSERT_NE(row, -1) << "no row for media " << mediaId;
    SelectRows({row});
}

void ImportPage::DragSelection(int a, int b)
{
    CPnlWaveGraph* graph = Page().GetGraph();
    ASSERT_NE(graph, nullptr);
    wxWindow* plot = graph->GetPlot();
    for (int phase : {CGraphMarkerEvent::PRESS, CGraphMarkerEvent::DRAG, CGraphMarkerEvent::RELEASE}) {
        CGraphMarkerEvent event(0);
        event.SetEventObject(plot);
        event.SetKind(Plot::MARKER_SELECTION);
        event.SetPhase(phase);
        // The press has no extent yet: a drag from 100 to 500 sends 100-100, then 100-500 for both
        // the drag and the release.
        event.SetRange(a, phase == CGraphMarkerEvent::PRESS ? a : b);
        plot->GetEventHandler()->ProcessEvent(event);
    }
    Pump();
}

void ImportPage::GraphMouse(int action, int frame)
{
    CPnlWaveGraph* graph = Page().GetGraph();
    ASSERT_NE(graph, nullptr);
    wxWindow* plot = graph->GetPlot();
    CGraphMouseEvent event(0);
    event.SetEventObject(plot);
    event.SetAction(action);
    event.SetSample(frame);
    plot->GetEventHandler()->ProcessEvent(event);
    Pump();
}

std::vector<SMenuEntry> ImportPage::GraphMenu(int frame, int pick)
{
    // Queued before the click, because the menu is answered while the click is handled. Picks
    // already waiting would be served first.
    m_windows.picks.push_back(pick);
    const size_t before = m_windows.menus.size();
    GraphMouse(CGraphMouseEvent::RIGHT_DOWN, frame);
    // An unchanged count means no menu opened; back() would then give an older menu, or read an
    // empty vector.
    if (m_windows.menus.size() == before)
        return {};
    return m_windows.menus.back();
}

void ImportPage::Undo()
{
    CUndoHistory::Get()->Undo();
    Pump();
}

std::vector<const Project::CStroke*> ImportPage::StrokesAt(int key)
{
    std::vector<const Project::CStroke*> strokes;
    // A key without a zone gives an empty list. The pointers are borrowed from the project, so
    // fetch them again after an undo or another change.
    if (const Project::CZone* zone = Project().GetZoneByRootKey(key))
        for (const auto& s : zone->GetStrokes())
            strokes.push_back(s.get());
    return strokes;
}

wxString ImportPage::MediaPathOf(const Project::CStroke& stroke)
{
    const Project::CMediaFile* media =
        Project().GetMedia(stroke.GetParam(Project::StrokeParam::kFileID).AsInt());
    return media ? media->GetFullName() : wxString();
}

std::vector<int> ImportPage::ZoneKeys()
{
    std::vector<int> keys;
    for (const auto& zone : Project().GetZones())
        keys.push_back(zone->GetRootKey());
    // Sorted so that expected lists need not follow the order in which the project holds its
    // zones.
    std::sort(keys.begin(), keys.end());
    return keys;
}

int ImportPage::MediaId(const wxString& path)
{
    const Project::CMediaFile* media = Project().FindMediaByName(path);
    // -1 stands for a path the project doesn't hold.
    return media ? media->GetId() : -1;
}

} // namespace ImportPageTest
