// The extra panel of the project save dialog.
#include "pnl_save_extra.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

// Puts two check boxes in one row and reads them straight from the controls; no copy is kept, so
// the answers must be fetched while the panel still exists.
CPnlSaveExtra::CPnlSaveExtra(wxWindow* parent, bool createFolder) : wxPanel(parent, wxID_ANY)
{
    m_consolidate = new wxCheckBox(this, wxID_ANY, "Consolidate Project");
    m_createFolder = new wxCheckBox(this, wxID_ANY, "Create Project Folder");
    m_createFolder->SetValue(createFolder);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_consolidate, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sizer->Add(m_createFolder, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    SetSizerAndFit(sizer);
}

bool CPnlSaveExtra::GetConsolidate() const
{
    return m_consolidate->GetValue();
}

bool CPnlSaveExtra::GetCreateProjectFolder() const
{
    return m_createFolder->GetValue();
}

wxWindow* CPnlSaveExtra::Create(wxWindow* parent)
{
    // The parent window owns the panel and destroys it with its other children.
    return new CPnlSaveExtra(parent, false);
}
