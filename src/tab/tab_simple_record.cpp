// The record handler.
#include "tab_simple_record.h"

#include <wx/event.h>

#include "project/manager/project_manager.h"
#include "project/project.h"
#include "tab_simple_graph.h"
#include "widgets/monitor_events.h"

namespace TabSimple {

namespace {

// Null when there is no project manager, and whatever the manager returns when there is one, so
// callers check the result before use.
Project::CProject* RecordingProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

} // namespace

// Keeps plain pointers and deletes neither. Both may be null: requests are then dropped and the
// overlay is left alone.
CRecordHandler::CRecordHandler(IRecordHandlerNotify& notify, wxEvtHandler* target, CGraphHandler* graph)
    : m_notify(notify), m_graphHandler(graph), m_target(target)
{
}

void CRecordHandler::Send(int request)
{
    if (!m_target)
        return;
    // The request number travels both as the event's id and as its int value, so a handler can be
    // bound by id or read the value.
    wxCommandEvent event(EVT_RECORD_REQUEST, request);
    event.SetInt(request);
    // ProcessEvent runs the handlers before it returns, so a report through SetState may already
    // have changed m_state when Send comes back.
    m_target->ProcessEvent(event);
}

// Leaves m_state untouched; only SetState changes it. An unknown state sends nothing.
void CRecordHandler::RequestState(int state)
{
    if (state == m_state)
        return;
    switch (state) {
    case kIdle:
        // A take that is being written is imported next.
        if (m_state == kRecording && m_graphHandler)
            m_graphHandler->SetRecordOverlay(CGraphHandler::kOverlayImporting, -1);
        Send(kRequestStop);
        break;
    case kArmed:
        Send(kRequestArm);
        break;
    case kRecording:
        Send(kRequestStartNow);
        break;
    default:
        break;
    }
}

void CRecordHandler::SetState(int state, int value)
{
    Project::CProject* project = RecordingProject();
    switch (state) {
    case kIdle:
        if (m_graphHandler)
            m_graphHandler->SetRecordOverlay(CGraphHandler::kOverlayNone, -1);
        // A dropped take gives the focus back to where it was.
        if (m_savedNote != -1 && value == 1 && project)
            project->FocusKey(m_savedNote, false);
        break;
    case kArmed:
        if (m_graphHandler)
            m_graphHandler->SetRecordOverlay(CGraphHandler::kOverlayArmed, value);
        // The note has to be read before ClearFocus, which takes away the focus it is read from.
        // The idle case uses it to restore the focus.
        if (project && project->HasFocus()) {
            m_savedNote = project->GetFocusedNoteId();
            project->ClearFocus();
        }
        break;
    case kRecording:
        if (m_graphHandler)
            m_graphHandler->SetRecordOverlay(CGraphHandler::kOverlayRecording, -1);
        break;
    default:
        // An unknown state leaves m_state as it was and tells nobody.
        return;
    }
    // Stored before the notification, so that a page asking GetState from within it reads the new
    // state.
    m_state = state;
    m_notify.RecordHandler_StateChanged();
}

} // namespace TabSimple

// --- The page's side ---------------------------------------------------------------------

#include <wx/sizer.h>

#include "panel/config_settings.h"
#include "panel/graph/pnl_wave_graph.h"
#include "tab_simple.h"
#include "widgets/check_combo_slider.h"
#include "widgets/media_buttons.h"
#include "widgets/vu_meter.h"

// One button steps through the states: idle arms, armed starts, recording stops. With the record
// trigger set to 1 the first press only arms; otherwise it also asks to start.
void CTabSimple::ToggleRecord()
{
    using TabSimple::CRecordHandler;
    if (!m_recordHandler)
        return;
    switch (m_recordHandler->GetState()) {
    case CRecordHandler::kIdle: {
        m_recordHandler->RequestState(CRecordHandler::kArmed);
        IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
        // Missing settings count as no trigger. The second request passes RequestState's equality
        // check whether m_state is still idle or already armed.
        if (!settings || settings->GetRecordTrig() != 1)
            m_recordHandler->RequestState(CRecordHandler::kRecording);
        break;
    }
    case CRecordHandler::kArmed:
        m_recordHandler->RequestState(CRecordHandler::kRecording);
        break;
    default:
        m_recordHandler->RequestState(CRecordHandler::kIdle);
        break;
    }
}

void CTabSimple::StartRecording()
{
    if (m_recordHandler)
        m_recordHandler->RequestState(TabSimple::CRecordHandler::kRecording);
}

void CTabSimple::StopRecording()
{
    if (m_recordHandler)
        m_recordHandler->RequestState(TabSimple::CRecordHandler::kIdle);
}

void CTabSimple::OnBtnRecord(wxCommandEvent&)
{
    ToggleRecord();
}

// The event ids are not the handler's state numbers: 0 means armed (1), 2 recording (2) and 4 idle
// (0). Other ids change nothing.
void CTabSimple::OnRecordState(wxCommandEvent& event)
{
    using TabSimple::CRecordHandler;
    if (!m_recordHandler)
        return;
    switch (event.GetId()) {
    case 0:
        m_btnRecord->StartBlinking();
        // The int here is the key to record into; in the idle report below it is 1 for a dropped
        // take.
        m_recordHandler->SetState(CRecordHandler::kArmed, event.GetInt());
        m_vuMeter->Reset();
        break;
    case 2:
        m_btnRecord->SetLit();
        m_recordHandler->SetState(CRecordHandler::kRecording, -1);
        break;
    case 4:
        m_btnRecord->SetUnlit();
        m_recordHandler->SetState(CRecordHandler::kIdle, event.GetInt());
        break;
    default:
        break;
    }
}

void CTabSimple::OnRecordData()
{
    if (m_graphHandler)
        m_graphHandler->ZoomAudioFile();
}

void CTabSimple::OnBtnMonitor(wxCommandEvent&)
{
    const bool on = m_chkMonitor->GetValue();
    // This is the setting ToggleRecord reads, so switching the monitor on also makes the first
    // press of the record button arm only.
    if (IConfigSettings* settings = IConfigSettings::GetApplicationSettings())
        settings->SetRecordTrig(on ? 1 : 0);
    m_vuMeter->SetRunning(on);
    ShowLevelMeter(on);
    // Request 0 goes out for on and 1 for off, the reverse of the stored setting.
    wxCommandEvent request(EVT_MONITOR_REQUEST, on ? 0 : 1);
    request.SetInt(on ? 0 : 1);
    request.SetEventObject(this);
    GetEventHandler()->ProcessEvent(request);
}

void CTabSimple::OnSliderThreshold(wxCommandEvent& event)
{
    if (IConfigSettings* settings = IConfigSettings::GetApplicationSettings())
        settings->SetRecordThreshold(static_cast<float>(event.GetInt()) / 10.0f);
    if (Project::CProject* project = CurrentProject())
        project->RefreshGraph();
    wxCommandEvent request(EVT_MONITOR_REQUEST, 2);
    request.SetInt(2);
    request.SetEventObject(this);
    GetEventHandler()->ProcessEvent(request);
}

void CTabSimple::ShowLevelMeter(bool show)
{
    if (!m_vuMeter)
        return;
    if (show) {
        CPnlWaveGraph* graph = GetGraph(0);
        const int height = graph ? graph->GetClientSize().y : 0;
        const wxSize size(80, height);
        // The minimum size is what the sizer reserves, so it is set along with the actual size;
        // hiding brings both to zero.
        m_vuMeter->SetMinSize(size);
        m_vuMeter->SetSize(size);
        m_vuMeter->Show();
    } else {
        m_vuMeter->Hide();
        m_vuMeter->SetMinSize(wxSize(0, 0));
        m_vuMeter->SetSize(wxSize(0, 0));
    }
    if (wxSizer* sizer = m_vuMeter->GetContainingSizer())
        sizer->Layout();
    Layout();
}
