// The device chooser: the probed instruments in one list, the connected one
// in bold and already selected, those that cannot be used in grey. "OK" is
// enabled while exactly one usable instrument is selected; choosing it (or
// double-clicking it) tells the owner its device index.
#pragma once

#include "kestor/protocolmanager/probe.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class wxButton;
class wxListCtrl;
class wxListEvent;

namespace Kestor::ProtocolManager {

class CProbeListDialog : public wxDialog, public IProbeChooser {
public:
    CProbeListDialog() = default;
    CProbeListDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                long style);
    ~CProbeListDialog() override;

    void SetListener(IProbeDialog* listener) override { m_listener = listener; }
    void Clear() override;
    void AddEntry(const SProbeListEntry& entry) override;
    bool IsChooserShown() const override { return IsShown(); }
    void ShowChooser() override;
    void HideChooser() override;

    // The number of selected items whose entry can be used.
    int CountCompatibleSelected() const;
    wxListCtrl* GetList() const { return m_list; }
    wxButton* GetOkButton() const { return m_ok; }
    const SProbeListEntry* GetEntry(long item) const;

private:
    void CreateControls();
    void FitColumn();
    long FirstSelected() const;
    void OnSelectionChanged(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    wxListCtrl* m_list = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    std::vector<std::unique_ptr<SProbeListEntry>> m_entries;
    IProbeDialog* m_listener = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CProbeListDialog);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor::ProtocolManager
