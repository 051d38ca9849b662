// The "Manager" page.
#include "tab/tab_synth.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "kestor/filemanagerview/librarian_ctrl.h"
#include "kestor/filemanagerview/partition_ctrl.h"
#include "widgets/gui_style.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTabSynth, CTabBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CTabSynth, CTabBase)
    EVT_COMMAND(wxID_ANY, Kestor::FileManager::View::EVT_PARTITION_SELECTION, CTabSynth::OnPartitionCtrlChanged)
    EVT_MENU(XRCID("ID_BUTTON_ORGANIZE"), CTabSynth::OnToolOrganize)
    EVT_MENU(XRCID("ID_BUTTON_LOAD"), CTabSynth::OnToolLoad)
    EVT_MENU(XRCID("ID_BUTTON_DELETE"), CTabSynth::OnToolDelete)
    EVT_MENU(XRCID("ID_BUTTON_UPLOAD"), CTabSynth::OnToolUpload)
    EVT_MENU(XRCID("ID_BUTTON_DOWNLOAD"), CTabSynth::OnToolDownload)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// The tools that need a ready instrument; all start disabled.
const char* const kTransferTools[] = {"ID_BUTTON_DOWNLOAD", "ID_BUTTON_ORGANIZE", "ID_BUTTON_DELETE",
                                      "ID_BUTTON_UPLOAD"};

void ToggleTool(wxToolBar* toolBar, const char* id, bool on)
{
    if (toolBar && toolBar->FindById(wxXmlResource::GetXRCID(id)))
        toolBar->ToggleTool(wxXmlResource::GetXRCID(id), on);
}

void EnableTool(wxToolBar* toolBar, const char* id, bool on)
{
    if (toolBar && toolBar->FindById(wxXmlResource::GetXRCID(id)))
        toolBar->EnableTool(wxXmlResource::GetXRCID(id), on);
}

} // namespace

CTabSynth::CTabSynth() : CTabBase(kPageManager, "Manager") {}

CTabSynth::~CTabSynth()
{
    RemovePartitionCtrls();
}

bool CTabSynth::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    // The toolbar row keeps its height; the partition controls below share the rest.
    if (LoadLayoutPanel("ID_PNL_SYNTH", "CTabSynth::CreateControls"))
        if (wxSizerItem* content = GetSizer()->GetItem(static_cast<size_t>(0)))
            content->SetProportion(0);
    m_toolBar = FindControl<wxToolBar>("ID_TOOLBAR", "wxToolBar");
    m_specialButton = FindControl<wxButton>("ID_BUTTON_SPECIAL_ENCODE", "wxButton");
    for (const char* tool : kTransferTools)
        EnableTool(m_toolBar, tool, false);
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    return true;
}

// --- Partition controls --------------------------------------------------------------------

void CTabSynth::AddPartitionCtrl(CPartitionCtrl* control)
{
    if (!control)
        return;
    if (control->GetParent() != this)
        control->Reparent(this);
    control->Hide();
    if (GetSizer())
        GetSizer()->Add(control, 1, wxEXPAND);
    m_partitions.push_back(control);
}

void CTabSynth::RemovePartitionCtrls()
{
    for (CPartitionCtrl* control : m_partitions) {
        control->Hide();
        if (GetSizer())
            GetSizer()->Detach(control);
        control->Detach();
        control->Destroy();
    }
    m_partitions.clear();
}

CTabSynth::CPartitionCtrl* CTabSynth::GetFirstPartitionCtrl() const
{
    return m_partitions.empty() ? nullptr : m_partitions.front();
}

void CTabSynth::UpdateSelectionTools()
{
    CPartitionCtrl* first = GetFirstPartitionCtrl();
    if (!first)
        return;
    const bool selection = !first->GetSelection().empty();
    EnableTool(m_toolBar, "ID_BUTTON_DELETE", selection);
    EnableTool(m_toolBar, "ID_BUTTON_UPLOAD", selection);
}

// --- Commands ----------------------------------------------------------------------------

void CTabSynth::SetOrganizeMode(bool on)
{
    for (CPartitionCtrl* control : m_partitions)
        control->SetOrganizeMode(on);
    ToggleTool(m_toolBar, "ID_BUTTON_ORGANIZE", on);
    AppCheckMenuItem("Manager", "Organize", on);
}

void CTabSynth::SetLoadOnArrowKeys(bool on)
{
    for (CPartitionCtrl* control : m_partitions)
        control->SetLoadMode(on);
    // The layout has no such tool; the menu item is what the user sees.
    ToggleTool(m_toolBar, "ID_BUTTON_LOAD", on);
    AppCheckMenuItem("Manager", "Load On Arrowkeys", on);
}

void CTabSynth::OnDelete()
{
    if (CPartitionCtrl* first = GetFirstPartitionCtrl())
        first->GetActiveView()->Delete();
}

void CTabSynth::OnUpload()
{
    CPartitionCtrl* first = GetFirstPartitionCtrl();
    if (first && !first->GetSelection().empty())
        first->Upload();
}

void CTabSynth::OnDownload()
{
    if (CPartitionCtrl* first = GetFirstPartitionCtrl())
        first->GetActiveView()->DownloadFiles();
}

// --- Event table ------------------------------------------------------------------------

void CTabSynth::OnPartitionCtrlChanged(wxCommandEvent& event)
{
    if (CPartitionCtrl* first = GetFirstPartitionCtrl(); first && event.GetEventObject() == first)
        UpdateSelectionTools();
    event.Skip(); // it goes on to the handlers above the page
}

void CTabSynth::OnToolOrganize(wxCommandEvent&)
{
    const CPartitionCtrl* first = GetFirstPartitionCtrl();
    SetOrganizeMode(first ? !first->IsOrganizeMode() : true);
}

void CTabSynth::OnToolLoad(wxCommandEvent&)
{
    const CPartitionCtrl* first = GetFirstPartitionCtrl();
    SetLoadOnArrowKeys(first ? !first->IsLoadMode() : true);
}

void CTabSynth::OnToolDelete(wxCommandEvent&)
{
    OnDelete();
}

void CTabSynth::OnToolUpload(wxCommandEvent&)
{
    OnUpload();
}

void CTabSynth::OnToolDownload(wxCommandEvent&)
{
    OnDownload();
}
