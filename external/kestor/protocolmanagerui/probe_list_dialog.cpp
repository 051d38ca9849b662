/*
 * Lists the probed devices in a single column and reports the user's pick to a listener. Each
 * row's item data points to a copy held in m_entries, so rows and copies have to be cleared
 * together. OK is enabled while exactly one selected row is compatible; the code that fills,
 * clears or changes the selection updates it. A pick by button or activation ends in OnChoose with
 * the device index, and the Cancel button in OnChooserClosed.
 */
#include "kestor/protocolmanagerui/probe_list_dialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace Kestor::ProtocolManager {

wxIMPLEMENT_DYNAMIC_CLASS(CProbeListDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CProbeListDialog, wxDialog)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CProbeListDialog::OnSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CProbeListDialog::OnSelectionChanged)
    EVT_LIST_ITEM_ACTIVATED(wxID_ANY, CProbeListDialog::OnItemActivated)
    EVT_BUTTON(wxID_OK, CProbeListDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, CProbeListDialog::OnCancel)
    EVT_SIZE(CProbeListDialog::OnSize)
wxEND_EVENT_TABLE()

CProbeListDialog::CProbeListDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                   const wxSize& size, long style)
{
    Create(parent, id, title, position, size, style);
}

bool CProbeListDialog::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                              const wxSize& size, long style)
{
    // Command events not handled here stop at the dialog instead of rising to its parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, position, size, style | wxTAB_TRAVERSAL, "dialog"))
        return false;
    CreateControls();
    // Fits the dialog to its controls and makes that size the minimum, so the controls must exist
    // first.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    return true;
}

CProbeListDialog::~CProbeListDialog() = default;

void CProbeListDialog::CreateControls()
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(300, 120)),
                            wxLC_REPORT | wxLC_NO_HEADER, wxDefaultValidator, "listCtrl");
    box->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(5));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    row->Add(m_ok, 0, wxRIGHT, FromDIP(5));
    row->Add(m_cancel, 0);
    box->Add(row, 0, wxEXPAND | wxALL, FromDIP(5));
    m_ok->Enable(false);
    SetSizer(box);
    // Adds the column the report view needs to show rows; it also uses m_ok, so both controls must
    // exist by now.
    Clear();
}

void CProbeListDialog::FitColumn()
{
    // The check covers a size event that comes before the list has its column. A client width of
    // 300 gives a column of 295; the floor of 0 matters because SetColumnWidth reads -1 and -2 as
    // autosize requests.
    if (m_list && m_list->GetColumnCount() > 0)
        m_list->SetColumnWidth(0, std::max(0, m_list->GetClientSize().GetWidth() - 5));
}

void CProbeListDialog::Clear()
{
    if (!m_list)
        return;
    // ClearAll removes the column as well as the rows, hence the new InsertColumn. The rows go
    // first, so none is left pointing to a freed entry.
    m_list->ClearAll();
    m_entries.clear();
    m_list->InsertColumn(0, "Device", wxLIST_FORMAT_LEFT);
    FitColumn();
    m_ok->Enable(false);
}

void CProbeListDialog::AddEntry(const SProbeListEntry& entry)
{
    // Held by pointer, so the copy's address stays the same while m_entries grows.
    m_entries.push_back(std::make_unique<SProbeListEntry>(entry));
    SProbeListEntry* copy = m_entries.back().get();
    const long item = m_list->InsertItem(m_list->GetItemCount(), copy->text);
    // Must come before the row is selected below: selecting can raise OnSelectionChanged, which
    // reads this pointer through GetEntry.
    m_list->SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(copy));
    if (copy->current) {
        wxFont bold = m_list->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        m_list->SetItemFont(item, bold);
        m_list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->SetFocus();
    }
    if (!copy->compatible)
        m_list->SetItemTextColour(item, wxColour(192, 192, 192));
    // The dialog grows (up to a limit) so that the reason an instrument
    // cannot be used is read whole.
    const int needed = m_list->GetTextExtent(copy->text).GetWidth() + FromDIP(24);
    const int room = m_list->GetClientSize().GetWidth() - 5;
    // If 350 pixels are needed and 295 are there, the dialog widens by 55, subject to the limit.
    if (needed > room) {
        const wxSize size = GetSize();
        SetSize(std::min(size.GetWidth() + needed - room, FromDIP(640)), size.GetHeight());
        FitColumn();
    }
    m_list->EnsureVisible(item);
    m_ok->Enable(CountCompatibleSelected() == 1);
}

const SProbeListEntry* CProbeListDialog::GetEntry(long item) const
{
    // FirstSelected gives -1 when nothing is selected, which becomes null here.
    if (item < 0 || item >= m_list->GetItemCount())
        return nullptr;
    return reinterpret_cast<const SProbeListEntry*>(m_list->GetItemData(item));
}

long CProbeListDialog::FirstSelected() const
{
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

int CProbeListDialog::CountCompatibleSelected() const
{
    int count = 0;
    for (long item = FirstSelected(); item != -1;
         item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        const SProbeListEntry* entry = GetEntry(item);
        count += entry && entry->compatible;
    }
    return count;
}

void CProbeListDialog::ShowChooser()
{
    // ShowModal blocks until the dialog closes; a call while it is already shown does nothing.
    if (!IsShown())
        ShowModal();
}

void CProbeListDialog::HideChooser()
{
    // EndModal is valid only in a modal loop. It raises no button event, so OnCancel does not run,
    // and wxID_CANCEL is returned even after a pick: the listener, not the return value, tells the
    // choice.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void CProbeListDialog::OnSelectionChanged(wxListEvent&)
{
    m_ok->Enable(CountCompatibleSelected() == 1);
}

void CProbeListDialog::OnItemActivated(wxListEvent&)
{
    if (CountCompatibleSelected() != 1)
        return;
    const SProbeListEntry* entry = GetEntry(FirstSelected());
    // Read before the dialog is told to close, with -1 standing for no entry; the listener is
    // called afterwards.
    const std::int32_t index = entry ? entry->deviceIndex : -1;
    HideChooser();
    if (m_listener && index >= 0)
        m_listener->OnChoose(index);
}

void CProbeListDialog::OnOK(wxCommandEvent& event)
{
    const SProbeListEntry* entry = GetEntry(FirstSelected());
    if (entry && entry->compatible && m_listener)
        m_listener->OnChoose(entry->deviceIndex);
    // Skip lets the toolkit's own OK handling close the dialog, so here the listener runs before
    // the closing.
    event.Skip();
}

void CProbeListDialog::OnCancel(wxCommandEvent& event)
{
    if (m_listener)
        m_listener->OnChooserClosed();
    event.Skip();
}

void CProbeListDialog::OnSize(wxSizeEvent& event)
{
    // Layout gives the list its new width first, which FitColumn then measures.
    Layout();
    FitColumn();
    event.Skip();
}

} // namespace Kestor::ProtocolManager
