// The "Manager" page.
#include "tab/tab_synth.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/librarian_ctrl.h"
#include "kestor/filemanagerview/partition_ctrl.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/manager.h"
#include "widgets/gui_style.h"

// Dynamic creation makes the page by class name through its default constructor, so the window and
// its controls come only later, in Create.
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

// Does nothing without a toolbar or when the layout has no tool of that id, so callers need not
// check. wxToolBar::ToggleTool sends no event, so setting a tool here does not run its command.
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

const char* const CTabSynth::kNoInstrumentText = "Connect an instrument to see and manage its sample memory here.";

CTabSynth::CTabSynth() : CTabBase(kPageManager, "Manager") {}

// Does not use RemovePartitionCtrls, because that calls Detach on each control, which needs the
// protocol manager to be alive.
CTabSynth::~CTabSynth()
{
    // The protocol manager whose partitions they show is gone by now (the
    // frame ends the instrument link before its view); a disconnect or a new
    // build detaches the controls while it still lives.
    for (CPartitionCtrl* control : m_partitions) {
        control->Hide();
        control->Destroy();
    }
    m_partitions.clear();
}

bool CTabSynth::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CTabBase::Create(parent, id, pos, size, style);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Only BuildPartitionControls arms this, so a ready that comes before any build leaves
    // organize mode alone.
    m_organizeOnEnable = false;
    return true;
}

void CTabSynth::CreateControls()
{
    // The toolbar row keeps its own height (not the layout panel's default
    // size); the partition controls below share the rest.
    if (LoadLayoutPanel("ID_PNL_SYNTH", "CTabSynth::CreateControls"))
        if (wxSizerItem* content = GetSizer()->GetItem(static_cast<size_t>(0))) {
            content->SetProportion(0);
            // The width of -1 stays unconstrained; only the height is pinned, to what the row's
            // own sizer needs.
            if (wxWindow* row = content->GetWindow(); row && row->GetSizer())
                row->SetMinSize(wxSize(-1, row->GetSizer()->GetMinSize().GetHeight()));
        }
    m_toolBar = FindControl<wxToolBar>("ID_TOOLBAR", "wxToolBar");
    m_specialButton = FindControl<wxButton>("ID_BUTTON_SPECIAL_ENCODE", "wxButton");
    for (const char* tool : kTransferTools)
        EnableTool(m_toolBar, tool, false);
    // Where the partition controls go, a word while there is none.
    m_hint = new wxPanel(this, wxID_ANY);
    auto* centre = new wxBoxSizer(wxVERTICAL);
    // Equal stretch above and below keeps the text in the middle at any page height.
    centre->AddStretchSpacer();
    centre->Add(new wxStaticText(m_hint, wxID_ANY, kNoInstrumentText), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    centre->AddStretchSpacer();
    m_hint->SetSizer(centre);
    if (GetSizer())
        GetSizer()->Add(m_hint, 1, wxEXPAND);
}

wxWindow* CTabSynth::GetHint() const
{
    return m_hint;
}

// Reads m_partitions, so it has to run after the list has changed, not before.
void CTabSynth::ShowHint()
{
    if (!m_hint)
        return;
    m_hint->Show(m_partitions.empty());
    // A hidden window takes no room in its sizer, so the space changes hands between the hint and
    // the controls only with a new layout.
    Layout();
}

// --- Partition controls --------------------------------------------------------------------

void CTabSynth::BuildPartitionControls(Kestor::FileManager::ICommandEx* fileManager,
                                       Kestor::ProtocolManager::IProgress* sink)
{
    using Kestor::FileManager::View::SViewSettings;
    // No path leaves the function between Freeze and Thaw; an early return added in between would
    // leave the page frozen.
    Freeze();
    // The instrument can be reported again, so the controls of an earlier build go first instead
    // of piling up.
    RemovePartitionCtrls();
    // Null when the command interface is not a CManager; the transfer version is then taken as 0
    // and the manager's own settings are skipped.
    auto* manager = dynamic_cast<Kestor::ProtocolManager::CManager*>(fileManager);
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    // Position the latest "Samp Lib" has, or would have had, in m_partitions. With three of them
    // and the last one hidden, it ends as 2 while the list holds 2 controls, so the min below
    // picks index 1, the second control.
    size_t shown = 0;
    // A null interface or no current product ends the loop at once; the page then has no control
    // and shows the hint.
    for (uint32_t i = 0; fileManager && model && i < fileManager->GetPartitionCount(); ++i) {
        const Kestor::FileManager::CPartition* partition = fileManager->GetPartition(i);
        if (!partition || partition->GetName().CmpNoCase("Samp Lib") != 0)
            continue;
        const Kestor::FileManager::SPartitionInfo& info = partition->GetInfo();
        // The same index addresses the instrument's partition and the model's description of it,
        // so i must keep counting over the partitions that are skipped.
        const Kestor::Product::SPartition& description = model->GetPartitionByIndex(i);
        // Set before the hidden test on purpose, so that a partition left out still counts here.
        shown = m_partitions.size();
        if (description.m_hidden || info.flags[0] != 0)
            continue;
        auto* control = new CPartitionCtrl(true, this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
        // Each control starts hidden, since all share the same place in the sizer and just one is
        // shown after the loop.
        control->Hide();
        if (GetSizer())
            GetSizer()->Add(control, 1, wxEXPAND);
        m_partitions.push_back(control);
        const auto index = static_cast<int32_t>(i);
        control->Attach(fileManager, index);
        control->SetCommandEx(fileManager);
        control->SetMessageSink(sink);
        SViewSettings settings;
        description.GetViewInfo(Kestor::Product::SPartitionInfoFlags::FromBytes(info.flags),
                                manager ? manager->GetFileTransferVersion() : 0, settings);
        // Has to follow GetViewInfo, which receives the settings to fill in, and precede
        // SetViewSettings, which hands them to the control.
        settings.substitution = false;
        control->SetViewSettings(settings);
        control->SetLoadMode(false);
        control->ShowSecondView(false);
        control->SetOrganizeMode(false);
        if (description.m_bankOrderEnabled)
            control->SetBankOrder(description.m_bankOrder, 6);
        if (manager && settings.spannedFiles)
            manager->SetCurrentPartition(index);
        if (manager)
            manager->SetPartitionFlag(i, description.m_locationBased);
        // A partition the librarian has read already (the instrument was
        // reported again) shows its files now, not at its next change.
        if (partition->IsValid())
            control->OnPartitionUpdate(index, Kestor::FileManager::OUTCOME_SUCCESS, info, partition->GetFileMap(),
                                       wxString(), true);
    }
    // The control made last; when the last "Samp Lib" was left out, the one before it.
    if (!m_partitions.empty())
        m_partitions[std::min(shown, m_partitions.size() - 1)]->Show();
    // After the loop, when the list is final: the hint goes if at least one control was made.
    ShowHint();
    UpdateSelectionTools();
    Thaw();
    // Makes the next SetTransferEnabled(true) turn organize mode on, once.
    m_organizeOnEnable = true;
}

// Leaves the hint as it is; the callers run ShowHint once they are done with the list.
void CTabSynth::RemovePartitionCtrls()
{
    for (CPartitionCtrl* control : m_partitions) {
        control->Hide();
        if (GetSizer())
            GetSizer()->Detach(control);
        // Unhooks the control from the file manager while that still lives. Destroy comes last,
        // and the list is emptied afterwards so that no deleted control stays reachable through
        // it.
        control->Detach();
        control->Destroy();
    }
    m_partitions.clear();
}

CTabSynth::CPartitionCtrl* CTabSynth::GetFirstPartitionCtrl() const
{
    return m_partitions.empty() ? nullptr : m_partitions.front();
}

// Without a control it returns early and leaves both tools as they stand, so whoever removes the
// controls must switch the tools off, as OnDisconnected does.
void CTabSynth::UpdateSelectionTools()
{
    CPartitionCtrl* first = GetFirstPartitionCtrl();
    if (!first)
        return;
    const bool selection = !first->GetSelection().empty();
    EnableTool(m_toolBar, "ID_BUTTON_DELETE", selection);
    EnableTool(m_toolBar, "ID_BUTTON_UPLOAD", selection);
}

void CTabSynth::SetTransferEnabled(bool on)
{
    EnableTool(m_toolBar, "ID_BUTTON_DOWNLOAD", on);
    EnableTool(m_toolBar, "ID_BUTTON_ORGANIZE", on);
    if (!on) {
        EnableTool(m_toolBar, "ID_BUTTON_DELETE", false);
        EnableTool(m_toolBar, "ID_BUTTON_UPLOAD", false);
        return;
    }
    UpdateSelectionTools();
    // One shot per build: if the user turns organize mode off and the instrument goes busy and
    // ready again, the flag is already false and the user's choice stays.
    if (m_organizeOnEnable) {
        SetOrganizeMode(true);
        m_organizeOnEnable = false;
    }
}

void CTabSynth::EnableTransfer()
{
    SetTransferEnabled(true);
    // The focus moves only when this page is the active one; otherwise a ready instrument would
    // pull it away from the page the user works on.
    if (CPartitionCtrl* first = GetFirstPartitionCtrl(); first && IsActive())
        first->SetFocus();
}

// Leaves m_organizeOnEnable untouched, so a not-ready between the build and the first ready does
// not lose the pending organize mode.
void CTabSynth::DisableTransfer()
{
    for (const char* tool : kTransferTools)
        EnableTool(m_toolBar, tool, false);
}

// The controls must be gone before ShowHint, which shows the hint only for an empty list.
void CTabSynth::OnDisconnected()
{
    DisableTransfer();
    RemovePartitionCtrls();
    ShowHint();
}

wxWindow* CTabSynth::GetPartitionCtrl()
{
    return GetFirstPartitionCtrl();
}

// --- Commands ----------------------------------------------------------------------------

void CTabSynth::OnClean()
{
    if (CPartitionCtrl* first = GetFirstPartitionCtrl())
        first->Erase();
}

void CTabSynth::OnFormat()
{
    if (CPartitionCtrl* first = GetFirstPartitionCtrl())
        first->Format();
}

// The cast selects the command interface's Refresh; wxWindow has a method of the same name that
// merely repaints.
void CTabSynth::OnRefresh()
{
    // Through the control's own command interface, for its partition only.
    if (CPartitionCtrl* first = GetFirstPartitionCtrl())
        static_cast<Kestor::FileManager::ICommand*>(first)->Refresh(first->GetPartitionIndex());
}

void CTabSynth::SelectAll()
{
    if (CPartitionCtrl* first = GetFirstPartitionCtrl())
        first->SelectAll(true);
}

// Reached from the tool, the menu and the first ready after a build, so the controls, the tool and
// the menu tick are all set explicitly to the same value instead of each being flipped.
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

// Checks the selection itself, because the menu command arrives here without passing the tool's
// enabled state.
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
    // Changes in the other controls do not matter to the tools, as the commands act on the first
    // control alone.
    if (CPartitionCtrl* first = GetFirstPartitionCtrl(); first && event.GetEventObject() == first)
        UpdateSelectionTools();
    event.Skip(); // it goes on to the handlers above the page
}

// The new state is the opposite of the first control's mode, not of the tool's look: a control in
// organize mode gives SetOrganizeMode(false). With no control the click asks for on.
void CTabSynth::OnToolOrganize(wxCommandEvent&)
{
    const CPartitionCtrl* first = GetFirstPartitionCtrl();
    SetOrganizeMode(first ? !first->IsOrganizeMode() : true);
}

// Takes the state from the first control in the same way as OnToolOrganize.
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
