// The project document: the root of the model. It owns the instrument, the
// media files and the zones with their strokes, keeps the focus, hands out
// ids and runs the change machinery that ends every user action in one sync
// event to its views.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "project/focus.h"
#include "project/modifiable.h"
#include "project/param_value.h"
#include "project/sync_descriptor.h"
#include "project/sync_handler.h"

namespace Project {

class CSyncEvent;

class CProject : public wxEvtHandler, public ISyncHandler, public CModifiable {
public:
    explicit CProject(const wxString& path);
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;
    ~CProject() override;

    // Change machinery.
    void BeginChange() override;
    void AddChange(const CChangeRecord& record) override;
    void EndChange(int deliverNow) override;
    bool IsChangeOpen() const { return m_nesting > 0; }

    void RefreshGraph() { Refresh(ESync::kGraph); }
    void RefreshAll() { Refresh(ESync::kAll); }
    void Refresh(ESync level);
    // Queues one sync event carrying the level and records of the descriptor.
    void PostSync(const CSyncDescriptor& descriptor);

    void AddView(IView* view) { m_views.push_back(view); }
    bool RemoveView(const IView* view);
    void NotifyProjectOpened();
    void NotifyProjectClosed();
    void OnSyncEvent(CSyncEvent& event);

    // Document data.
    const wxString& GetPath() const { return m_path; }
    void SetPath(const wxString& path) { m_path = path; }

    // The process-wide system state, reached through any project.
    const ParamValue& GetSystemParam(int id) const;
    void SetSystemParam(int id, const ParamValue& value);

    CFocus& GetFocus() { return m_focus; }
    const CFocus& GetFocus() const { return m_focus; }

private:
    wxString m_path;
    CFocus m_focus;
    std::vector<IView*> m_views;

    // Change state.
    std::unique_ptr<CSyncDescriptor> m_openDescriptor;
    int32_t m_nesting = 0;
    int32_t m_deliverNow = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Project
