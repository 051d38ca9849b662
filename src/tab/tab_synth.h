// The "Manager" page (id 8): the connected instrument's sample memory in the
// librarian's partition controls, under a toolbar of four tools (organize
// mode, sound upload, sound download, delete). The page does not follow the
// project; the view drives it from the instrument link:
// - instrument reported: the page builds one partition control for each
//   partition named "Samp Lib" (any letter case) that neither the model nor
//   the instrument hides, on the protocol manager's command interface,
//   reporting to the message sink; the last one made is shown. A partition
//   the librarian has read already shows its files at once.
// - ready: download and organize on, delete and upload as the first
//   control's selection says; the first ready after a build turns organize
//   mode on. Not ready: the four tools off. Gone: tools off, controls deleted.
// While the page has no partition control it says where one will come from.
// The "Manager" menu's commands act on the first partition control: clean
// deleted space, delete (its list asks first), download, format (asks
// first), refresh of its own partition, upload, select all, organize mode
// and load on arrow keys (with their menu ticks); what the instrument
// answers reaches the message sink. Without a control they do nothing
// (organize and load only switch their tool and menu tick).
//
// Its event table: a partition control's change notification keeps the
// delete and upload tools to the first control's selection (and goes on to
// the windows above), and each tool runs its command.
#pragma once

#include <vector>

#include "tab/page_interfaces.h"
#include "tab/tab_base.h"

class wxButton;
class wxPanel;
class wxToolBar;
namespace Kestor::FileManager::View {
class CPartitionCtrl;
}

class CTabSynth : public CTabBase, public IManagerPage {
public:
    using CPartitionCtrl = Kestor::FileManager::View::CPartitionCtrl;
    // Shown where the partition controls go while there is none.
    static const char* const kNoInstrumentText;

    CTabSynth();
    ~CTabSynth() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();
    // The page does not follow the project.
    void OnSync(Project::CProject*, const Project::CSyncDescriptor&) override {}
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}

    // IManagerPage: the instrument link.
    void BuildPartitionControls(Kestor::FileManager::ICommandEx* fileManager,
                                Kestor::ProtocolManager::IProgress* sink) override;
    void EnableTransfer() override;
    void DisableTransfer() override;
    void OnDisconnected() override;
    wxWindow* GetPartitionCtrl() override;

    // IManagerPage: the "Manager" menu, on the first partition control.
    void OnClean() override;
    void OnDelete() override;
    void OnDownload() override;
    void OnFormat() override;
    void OnRefresh() override;
    void OnUpload() override;
    void SelectAll() override;
    // Every partition control's organize mode (load-on-arrow-keys mode) on or
    // off; the tool of that id and the "Manager" menu's item alike.
    void SetOrganizeMode(bool on) override;
    void SetLoadOnArrowKeys(bool on) override;

    // Hides and deletes every partition control and empties the list.
    void RemovePartitionCtrls();
    // The first partition control, or null.
    CPartitionCtrl* GetFirstPartitionCtrl() const;
    const std::vector<CPartitionCtrl*>& GetPartitionCtrls() const { return m_partitions; }
    wxToolBar* GetToolBar() const { return m_toolBar; }
    bool WillOrganizeOnEnable() const { return m_organizeOnEnable; }
    wxWindow* GetHint() const;

private:
    // With a first control, "Delete" and "Sound Up" enabled exactly when it
    // has a selection.
    void UpdateSelectionTools();
    // "Sound Down" and "Organize" on or off (on: the selection tools follow
    // the selection and, once after a build, organize mode goes on; off:
    // the selection tools go off too).
    void SetTransferEnabled(bool on);
    // The word in place of the partition controls, shown while there is none.
    void ShowHint();

    void OnPartitionCtrlChanged(wxCommandEvent& event);
    void OnToolOrganize(wxCommandEvent& event);
    void OnToolLoad(wxCommandEvent& event);
    void OnToolDelete(wxCommandEvent& event);
    void OnToolUpload(wxCommandEvent& event);
    void OnToolDownload(wxCommandEvent& event);

    wxToolBar* m_toolBar = nullptr;
    wxButton* m_specialButton = nullptr; // kept, never used
    wxPanel* m_hint = nullptr;
    std::vector<CPartitionCtrl*> m_partitions;
    bool m_organizeOnEnable = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabSynth);
    wxDECLARE_EVENT_TABLE();
};
