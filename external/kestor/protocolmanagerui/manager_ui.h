// The program's answers to what the protocol manager asks of a user
// interface: the program's message box, the folder chooser, the screen
// font's text widths, and the device chooser.
#pragma once

#include "kestor/protocolmanager/manager_ui.h"

class wxWindow;

namespace Kestor::ProtocolManager {

class CManagerUI : public IManagerUI {
public:
    // parent: the window the boxes belong to (null: none).
    explicit CManagerUI(wxWindow* parent = nullptr) : m_parent(parent) {}

    int ShowMessage(const wxString& message, const wxString& caption, int icon, bool withCancel) override;
    bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) override;
    int GetTextWidth(const wxString& text) override;
    std::unique_ptr<IProbeChooser> MakeProbeChooser() override;

    void SetParent(wxWindow* parent) { m_parent = parent; }

    // The program's one instance, installed as every manager's default.
    static CManagerUI& Install();

private:
    wxWindow* m_parent;
};

} // namespace Kestor::ProtocolManager
