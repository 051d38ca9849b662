// The save dialog's extra panel.
#include "pnl_save_extra.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

CPnlSaveExtra::CPnlSaveExtra(wxWindow* parent, bool createFolder)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_createFolder(createFolder)
{
    m_check = new wxCheckBox(this, wxID_ANY, "Create Project Folder", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "check");
    // SetValue sends no checkbox event, so m_createFolder gets its start value from the
    // initialiser list and not from the handler.
    m_check->SetValue(createFolder);
    m_check->Bind(wxEVT_CHECKBOX, &CPnlSaveExtra::OnCreateFolderToggled, this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(10);
    row->Add(m_check, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    row->AddSpacer(5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizerAndFit(sizer, true);
}

// Keeps the member in step with the box, so the choice can be read without asking the control.
void CPnlSaveExtra::OnCreateFolderToggled(wxCommandEvent& event)
{
    m_createFolder = event.GetInt() != 0;
}

// The box starts unticked. The parent window owns the new panel and destroys it with its other
// children.
wxWindow* CPnlSaveExtra::Create(wxWindow* parent)
{
    return new CPnlSaveExtra(parent, false);
}
