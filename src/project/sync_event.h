// The change notification sent by a project when its outermost change closes.
#pragma once

#include <memory>

#include <wx/event.h>

#include "project/sync_descriptor.h"

namespace Project {

class CProject;

class CSyncEvent : public wxEvent {
public:
    CSyncEvent(CProject* sender, const CSyncDescriptor& descriptor);
    CSyncEvent(const CSyncEvent& other);

    wxEvent* Clone() const override { return new CSyncEvent(*this); }

    CProject* GetSender() const { return m_sender; }
    const CSyncDescriptor& GetDescriptor() const { return *m_descriptor; }
    ESync GetLevel() const { return m_descriptor->GetLevel(); }

private:
    CProject* m_sender;
    std::unique_ptr<CSyncDescriptor> m_descriptor;
};

wxDECLARE_EVENT(EVT_SYNC, CSyncEvent);

} // namespace Project
