// The extra panel of the project save dialog: "Consolidate Project" and
// "Create Project Folder".
#pragma once

#include <wx/panel.h>

class wxCheckBox;

class CPnlSaveExtra : public wxPanel {
public:
    CPnlSaveExtra(wxWindow* parent, bool createFolder);
    bool GetConsolidate() const;
    bool GetCreateProjectFolder() const;
    // The creator the file dialog calls: the panel with the folder box unchecked.
    static wxWindow* Create(wxWindow* parent);

private:
    wxCheckBox* m_consolidate;
    wxCheckBox* m_createFolder;
};
