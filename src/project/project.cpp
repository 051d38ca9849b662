#include "project/project.h"

#include <algorithm>

#include "project/change_record.h"
#include "project/sync_event.h"
#include "project/sync_scope.h"
#include "project/system_state.h"

namespace Project {

namespace {
typedef void (wxEvtHandler::*SyncEventFunction)(CSyncEvent&);
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CProject, wxEvtHandler)
    wx__DECLARE_EVT1(EVT_SYNC, wxID_ANY, wxEVENT_HANDLER_CAST(SyncEventFunction, CProject::OnSyncEvent))
wxEND_EVENT_TABLE()
    // clang-format on

    CProject::CProject(const wxString& path)
    : m_path(path), m_focus(this)
{
    CSystem::Instance();
}

CProject::~CProject()
{
    CSyncScope::CancelScopesOf(this);
}

void CProject::BeginChange()
{
    if (m_nesting > 0) {
        ++m_nesting;
        return;
    }
    m_openDescriptor = std::make_unique<CSyncDescriptor>();
    m_deliverNow = 0;
    m_nesting = 1;
}

void CProject::AddChange(const CChangeRecord& record)
{
    if (m_nesting <= 0 || !m_openDescriptor)
        return;
    m_openDescriptor->AddRecord(record);
}

void CProject::EndChange(int deliverNow)
{
    --m_nesting;
    if (m_deliverNow == 0 && deliverNow == 1)
        m_deliverNow = 1;
    if (m_nesting > 0)
        return;
    // An unmatched close finds no open change: nothing to send.
    if (m_openDescriptor && (!m_openDescriptor->IsEmpty() || m_openDescriptor->GetLevel() != ESync::kNone)) {
        CSyncEvent event(this, *m_openDescriptor);
        if (m_deliverNow == 1)
            ProcessEvent(event);
        else
            AddPendingEvent(event);
    }
    m_nesting = 0;
    m_deliverNow = 0;
    m_openDescriptor.reset();
}

void CProject::Refresh(ESync level)
{
    BeginChange();
    m_openDescriptor->RaiseLevel(level);
    EndChange(0);
}

void CProject::PostSync(const CSyncDescriptor& descriptor)
{
    auto fresh = std::make_unique<CSyncDescriptor>();
    *fresh = descriptor; // level and records; the filters stay fresh
    if (m_nesting > 0 && m_openDescriptor) {
        // Inside an open change the records join it.
        for (const CChangeRecord& r : descriptor.GetRecords())
            m_openDescriptor->AddRecord(r);
        m_openDescriptor->RaiseLevel(descriptor.GetLevel());
        return;
    }
    m_openDescriptor = std::move(fresh);
    m_deliverNow = 0;
    m_nesting = 1;
    EndChange(0);
}

bool CProject::RemoveView(const IView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return false;
    m_views.erase(it);
    return true;
}

void CProject::NotifyProjectOpened()
{
    BeginChange();
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->OnProjectOpened(this);
    BeginChange();
    m_openDescriptor->RaiseLevel(ESync::kAll);
    EndChange(0);
    EndChange(0);
}

void CProject::NotifyProjectClosed()
{
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->OnProjectClosed(this);
}

void CProject::OnSyncEvent(CSyncEvent& event)
{
    if (event.GetSender() != this)
        return;
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->OnSync(this, event.GetDescriptor());
}

const ParamValue& CProject::GetSystemParam(int id) const
{
    return CSystem::Instance().GetParam(id);
}

void CProject::SetSystemParam(int id, const ParamValue& value)
{
    CSyncScope scope(this);
    if (CSystem::Instance().SetParam(id, value))
        AddChange(CChangeRecord::SystemParam(id));
}

} // namespace Project
