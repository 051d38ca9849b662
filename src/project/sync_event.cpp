/*
 * Gives each sync event its own copy of the descriptor, so a clone can outlive its source, while
 * the sender pointer is merely shared.
 */
#include "project/sync_event.h"

namespace Project {

wxDEFINE_EVENT(EVT_SYNC, CSyncEvent);

CSyncEvent::CSyncEvent(CProject* sender, const CSyncDescriptor& descriptor)
    : wxEvent(wxID_ANY, EVT_SYNC), m_sender(sender),
      m_descriptor(std::make_unique<CSyncDescriptor>(descriptor))
{
}

CSyncEvent::CSyncEvent(const CSyncEvent& other)
    : wxEvent(other), m_sender(other.m_sender),
      m_descriptor(std::make_unique<CSyncDescriptor>(*other.m_descriptor))
{
}

} // namespace Project
