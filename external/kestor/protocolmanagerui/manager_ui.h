// The program's answers to what the protocol manager and the librarian core
// ask of a user interface: the program's message box, the folder and file
// choosers, the screen font's text widths, and the device chooser.
#pragma once

#include "kestor/filemanager/prompt.h"
#include "kestor/protocolmanager/manager_ui.h"

class wxWindow;

namespace Kestor::ProtocolManager {

class CManagerUI : public IManagerUI, public Kestor::FileManager::Util::IPrompt {
public:
    // parent: the window the boxes belong to (null: none).
    explicit CManagerUI(wxWindow* parent = nullptr) : m_parent(parent) {}

    int ShowMessage(const wxString& message, const wxString& caption, int icon, bool withCancel) override;
    bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) override;
    int GetTextWidth(const wxString& text) override;
    std::unique_ptr<IProbeChooser> MakeProbeChooser() override;
    // The librarian core's questions: the program's message box without
    // parent (style: the toolkit's button and icon bits) and the file-open
    // dialog.
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths) override;

    void SetParent(wxWindow* parent) { m_parent = parent; }

    // The program's one instance, installed as every manager's default and
    // as the librarian core's prompt.
    static CManagerUI& Install();

private:
    wxWindow* m_parent;
};

} // namespace Kestor::ProtocolManager
