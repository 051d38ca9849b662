// The keyboard's events for the view: what the user did on a drawn keyboard
// (press, release, double click, right click, files dropped, zones copied),
// on which kind of thing, at which key or sample block, with which modifier
// keys. Panels send presses and double clicks for immediate handling and
// queue the rest; the keyboard engine queues dropped files and zone copies.
#pragma once

#include <wx/arrstr.h>
#include <wx/event.h>

#include "widgets/gui_style.h"

class CPnlKbdEvent : public wxCommandEvent {
public:
    // What happened.
    enum EKind : int {
        kPress = 0,        // left button pressed on a key, zone or sample block
        kRelease = 1,      // left button released
        kActivate = 2,     // indicator of a sample block, or double click on the focused zone's band
        kContextMenu = 3,  // right button pressed
        kFilesDropped = 4, // audio files dropped on a key
        kZonesCopied = 5,  // zones dropped as a copy
        kEmpty = 6,        // default constructor only
    };
    // What lay under the mouse.
    enum ETarget : int {
        kTargetKey = 0, // a key, or nothing
        kTargetFiles = 1,
        kTargetRootKey = 2,
        kTargetBottomBorder = 3,
        kTargetTopBorder = 4,
        kTargetHeader = 5,
        kTargetBlock = 6,
    };
    static constexpr int kNoBlock = 17;

    // Kind 6, target 0, no key, no block, the live modifier keys, no files.
    CPnlKbdEvent();
    CPnlKbdEvent(const CPnlKbdEvent& other) = default;
    CPnlKbdEvent(int kind, int target, int key);
    CPnlKbdEvent(int kind, int target, int key, const CModifierKeys& modifiers);
    CPnlKbdEvent(int kind, int target, int key, const wxArrayString& files);

    wxEvent* Clone() const override { return new CPnlKbdEvent(*this); }

    int GetKind() const { return m_kind; }
    int GetTarget() const { return m_target; }
    int GetKey() const { return m_key; }
    int GetBlock() const { return m_block; }
    void SetBlock(int block) { m_block = block; }
    const CModifierKeys& GetModifiers() const { return m_modifiers; }
    const wxArrayString& GetFiles() const { return m_files; }

private:
    int m_kind;
    int m_target;
    int m_key;
    int m_block = kNoBlock;
    CModifierKeys m_modifiers;
    wxArrayString m_files;
};

wxDECLARE_EVENT(EVT_PNL_KBD, CPnlKbdEvent);

typedef void (wxEvtHandler::*CPnlKbdEventFunction)(CPnlKbdEvent&);
#define CPnlKbdEventHandler(func) wxEVENT_HANDLER_CAST(CPnlKbdEventFunction, func)
#define EVT_PNL_KBD_EVENT(id, func) wx__DECLARE_EVT1(EVT_PNL_KBD, id, CPnlKbdEventHandler(func))
