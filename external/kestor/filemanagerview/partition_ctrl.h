// The partition control: one partition of the connected instrument in the
// librarian, with its usage line (a text and a usage widget), two librarian
// panels of the same partition side by side (the second hidden until asked
// for) and a notice area. It is the partition's only listener at the command
// interface and relays every notification to the panels; it hands them a
// restricting proxy of the command interface; it keeps one panel active and
// forwards the host's commands to it; it reports command progress and results
// to the message sink and shows the partition's memory use. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanagerview/librarian_ctrl.h"
#include "kestor/filemanagerview/usage_widgets.h"
#include "kestor/filemanagerview/view_interfaces.h"
#include "kestor/protocolmanager/progress.h"

#include <wx/panel.h>

class wxButton;
class wxStaticBitmap;
class wxStaticText;

namespace Kestor::FileManager::View {

// The control's own events; posted, they reach the page after the current handler.
wxDECLARE_EVENT(EVT_PARTITION_SELECTION, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_QUEUE_MODE, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_SUBSTITUTE, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_SUBSTITUTE_FILE, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_RELINK, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_RELINK_CHOICE, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_BUTTON1, wxCommandEvent);
wxDECLARE_EVENT(EVT_PARTITION_BUTTON2, wxCommandEvent);

class CPartitionCtrl : public wxPanel, public ICommand, public ICallback, public IParentDragDrop {
public:
    enum : wxWindowID {
        ID_USAGE_TEXT = 20262,
        ID_USAGE_WIDGET = 20263,
        ID_FIRST_VIEW = 20264,
        ID_SECOND_VIEW = 20265,
        ID_BUTTON1 = 20266,
        ID_BUTTON2 = 20267,
    };
    // The notice area's kinds.
    enum ENotice { NOTICE_NONE, NOTICE_HINT, NOTICE_WARNING };

    // A control without a window (made by class name).
    CPartitionCtrl() : m_compact(true) {}
    CPartitionCtrl(bool compact, wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxTAB_TRAVERSAL);
    ~CPartitionCtrl() override;

    // Set-up by the host.
    void Attach(ICommand* command, std::int32_t partitionIndex);
    // Stops hearing the partition (the host calls it before it lets the
    // command interface go or destroys the control while it lives).
    void Detach();
    void SetCommandEx(ICommandEx* command);
    void SetMessageSink(Kestor::ProtocolManager::IProgress* sink);
    void SetViewSettings(const SViewSettings& settings);
    void SetBankOrder(const std::int32_t* table, std::int32_t count);
    void SetOrganizeMode(bool on);
    void SetLoadMode(bool on);
    bool IsOrganizeMode() const;
    bool IsLoadMode() const;
    bool ShowSecondView(bool show);

    // Commands of the host, on the active presentation.
    CLibrarianCtrl* GetActiveView() const { return m_views[m_activeView == 1 ? 1 : 0]; }
    CLibrarianCtrl* GetView(int index) const { return m_views[index == 1 ? 1 : 0]; }
    LocationList GetSelection() const;
    void Upload();
    void SelectAll(bool select);
    std::int32_t GetPartitionIndex() const { return m_partitionIndex; }
    // The partition reports deleted space (the "Clean Deleted Space" command).
    bool GetFlag() const { return m_hasDeletedSpace; }
    bool Format();
    bool Erase();
    // The notice area (kind, text, button labels; an empty label hides its button).
    void ShowNotice(ENotice kind, const wxString& text, const wxString& button1 = wxString(),
                    const wxString& button2 = wxString());
    void ResetNotice();

    // What the usage line shows.
    wxStaticText* GetUsageText() const { return m_usageText; }
    CUsageBase* GetUsageWidget() const { return m_usageWidget; }
    bool CountsFiles() const { return m_countsFiles; }
    wxString GetPartitionName() const { return m_partitionName; }
    void ResetUsage();

    // The count text (files against slots) and the size text (in a unit).
    wxString CountText(std::uint32_t files, std::uint32_t slots) const;
    wxString SizeText(float used, float deleted, float free, const wxString& unit, bool note) const;

    using wxPanel::Refresh;
    using wxPanel::SetFocus;

    // The restricting proxy (ICommand).
    std::uint32_t Attach(std::int32_t partition, ICallback* listener) override;
    std::uint32_t Detach(std::int32_t partition, ICallback* listener) override;
    std::uint32_t StartDownload(const SDownloadTarget& target, const CLocalFileCollection& files,
                                std::uint32_t replace) override;
    std::uint32_t Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                           std::uint32_t replace) override;
    std::uint32_t Upload(const LocationList& locations, std::uint32_t mode, const wxString& folder) override;
    std::uint32_t UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream) override;
    std::uint32_t Delete(const LocationList& locations) override;
    std::uint32_t Swap(const LocationList& first, const LocationList& second) override;
    std::uint32_t Move(const LocationList& sources, const LocationList& targets) override;
    std::uint32_t Copy(const LocationList& sources, const LocationList& targets) override;
    std::uint32_t SetFileProps(std::uint32_t what, const LocationList& locations, const std::vector<wxString>& names,
                               const std::vector<std::int32_t>& categories) override;
    std::uint32_t Convert(const LocationList&) override { return GENERIC_ERROR; }
    std::uint32_t Erase(std::int32_t partition) override;
    std::uint32_t Format(std::int32_t partition, std::uint32_t unused = 0) override;
    std::uint32_t GetDependency(const LocationList& locations) override;
    std::uint32_t SetDependency(const SFileLocation&, const DependencyList&) override { return GENERIC_ERROR; }
    std::uint32_t Refresh(std::int32_t partition) override;
    wxString GetResultText(std::uint32_t code) override;
    std::uint32_t SetFocus(const SFileLocation& location) override;
    std::uint32_t GetFocus(std::int32_t partition) override;
    wxString GetErrorText() override;

    // ICallback.
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                     const Queue::SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                           const CFileMap& files, const wxString& text, bool fromCache) override;
    void OnFile(std::int32_t partition, CFile& file) override;

    // IParentDragDrop.
    bool IsDragging() const override;
    std::int32_t GetDragCount() const override;

    void UpdateEnableState(int state);

private:
    void Post(const wxEventType& type, const wxString& text = wxString(), int value = 0);
    void SettlePendingSelections();
    bool CancelConcerns(std::uint32_t kind) const;
    void OnViewSelected(wxCommandEvent& event);
    void OnViewDeselected(wxCommandEvent& event);
    void OnViewRefresh(wxCommandEvent& event);
    void OnViewActivated(wxCommandEvent& event);
    void OnViewChanged(wxCommandEvent& event);
    void OnViewRequest(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);

    SViewSettings m_viewSettings;
    std::int32_t m_partitionIndex = -1;
    wxString m_partitionName = "Partition";
    ICommand* m_command = nullptr;
    Kestor::ProtocolManager::IProgress* m_messageSink = nullptr;
    wxStaticText* m_usageText = nullptr;
    CUsageBase* m_usageWidget = nullptr;
    bool m_hasDeletedSpace = false;
    bool m_countsFiles = false;
    bool m_cancelEnabled = false;
    wxString m_pendingText;
    int m_activeView = 0;
    bool m_secondViewShown = false;
    CLibrarianCtrl* m_views[2] = {nullptr, nullptr};
    bool m_compact;
    wxStaticBitmap* m_hintIcon = nullptr;
    wxStaticBitmap* m_warningIcon = nullptr;
    wxStaticText* m_noticeText = nullptr;
    wxButton* m_button1 = nullptr;
    wxButton* m_button2 = nullptr;
    bool m_attached = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPartitionCtrl);
};

} // namespace Kestor::FileManager::View
