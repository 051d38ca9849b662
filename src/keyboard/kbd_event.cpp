/*
 * Builds keyboard events through one chain of constructors, so a caller that passes no modifier
 * keys gets those held at construction, not at handling.
 */
#include "keyboard/kbd_event.h"

wxDEFINE_EVENT(EVT_PNL_KBD, CPnlKbdEvent);

CPnlKbdEvent::CPnlKbdEvent() : CPnlKbdEvent(kEmpty, kTargetKey, -1) {}

CPnlKbdEvent::CPnlKbdEvent(int kind, int target, int key)
    : CPnlKbdEvent(kind, target, key, CModifierKeys::Current())
{
}

CPnlKbdEvent::CPnlKbdEvent(int kind, int target, int key, const CModifierKeys& modifiers)
    : wxCommandEvent(EVT_PNL_KBD), m_kind(kind), m_target(target), m_key(key), m_modifiers(modifiers)
{
}

CPnlKbdEvent::CPnlKbdEvent(int kind, int target, int key, const wxArrayString& files)
    : CPnlKbdEvent(kind, target, key)
{
    // A delegating constructor cannot initialise members too, hence the assignment.
    m_files = files;
}
