// The panel the project's save dialog shows below its file chooser: the one
// choice "Create Project Folder". The save command reads it after the dialog
// returned OK: ticked, the project goes into a new folder of its own.
#pragma once

#include <wx/panel.h>

class wxCheckBox;
class wxCommandEvent;

class CPnlSaveExtra : public wxPanel {
public:
    CPnlSaveExtra(wxWindow* parent, bool createFolder);
    bool GetCreateProjectFolder() const { return m_createFolder; }
    wxCheckBox* GetCheckBox() const { return m_check; }
    // The creator the file dialog calls: the panel with the box unticked.
    static wxWindow* Create(wxWindow* parent);

private:
    void OnCreateFolderToggled(wxCommandEvent& event);

    bool m_createFolder;
    wxCheckBox* m_check;
};
