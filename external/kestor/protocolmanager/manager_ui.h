// The few things the protocol manager asks of a user interface it does not
// link: modal message boxes, the folder chooser of uploads and the width of
// a text in the screen font. The GUI layer supplies the program's; without
// one, messages go to the callback's error box and questions are cancelled.
#pragma once

#include "kestor/protocolmanager/probe.h"

#include <wx/string.h>

#include <memory>

namespace Kestor::ProtocolManager {

class IManagerUI {
public:
    enum EIcon : int { ICON_WARNING = 0, ICON_INFORMATION = 1, ICON_ERROR = 2 };
    enum EAnswer : int { ANSWER_OK = 0, ANSWER_CANCEL = 1 };

    // A modal box with an OK button (and Cancel when asked); the answer.
    virtual int ShowMessage(const wxString& message, const wxString& caption, int icon, bool withCancel) = 0;
    // The folder the user chose; false when cancelled.
    virtual bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) = 0;
    // Pixels the text takes in the screen font.
    virtual int GetTextWidth(const wxString& text) = 0;
    // The device chooser of the multi-port manager, or null.
    virtual std::unique_ptr<IProbeChooser> MakeProbeChooser() { return nullptr; }
    virtual ~IManagerUI() = default;
};

} // namespace Kestor::ProtocolManager
