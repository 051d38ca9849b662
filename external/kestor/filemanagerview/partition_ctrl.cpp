// The partition control.
#include "kestor/filemanagerview/partition_ctrl.h"

#include "kestor/filemanagerview/view_ui.h"
#include "kestor/ui/art.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

namespace Kestor::FileManager::View {

// The control answers the events of its views itself and posts these to the host instead, through
// Post. Only EVT_PARTITION_SUBSTITUTE_FILE and EVT_PARTITION_RELINK_CHOICE pass on a value from
// the view's event, the first a string and the second an int.
wxDEFINE_EVENT(EVT_PARTITION_SELECTION, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_QUEUE_MODE, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_SUBSTITUTE, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_SUBSTITUTE_FILE, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_RELINK, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_RELINK_CHOICE, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_BUTTON1, wxCommandEvent);
wxDEFINE_EVENT(EVT_PARTITION_BUTTON2, wxCommandEvent);

// Lets wxWidgets create the control by class name, which requires a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPartitionCtrl, wxPanel);

namespace {

const wxString WARNING_TEXT = " WARNING: One or more sounds seem to be broken. \n Please delete the broken sounds "
                              "and restart your Vesk unit. ";

// At most 32 banks are read, whatever bankCount says, and a negative bank size adds nothing: sizes
// 128, -1 and 64 give 192. A result of 0 makes OnPartitionUpdate fall back to block accounting.
std::uint32_t SlotCount(const SPartitionInfo& info)
{
    std::uint32_t slots = 0;
    for (std::uint32_t b = 0; b < std::min<std::uint32_t>(info.bankCount, 32); ++b)
        slots += static_cast<std::uint32_t>(std::max(info.banks[b].GetSize(), 0));
    return slots;
}

} // namespace

// Builds the children, lays them out, puts the control in its disabled state and only then binds
// the events. The children belong to this window. The compact form shows a usage circle beside its
// text, the other form a bar below it.
CPartitionCtrl::CPartitionCtrl(bool compact, wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel"), m_compact(compact)
{
    const int b = Kestor::Art::ScaleInt(5);
    m_usageText = new wxStaticText(this, ID_USAGE_TEXT, "XXX.XX MB used, XXX.XX MB free.", wxDefaultPosition,
                                   wxDefaultSize, 0, "staticText");
    if (compact)
        m_usageWidget = new CUsageCircle(this, ID_USAGE_WIDGET, wxDefaultPosition, Kestor::Art::ScaleSize(29, 29),
                                         wxTAB_TRAVERSAL);
    else
        m_usageWidget = new CUsageBar(this, ID_USAGE_WIDGET, wxDefaultPosition, Kestor::Art::ScaleSize(350, 8),
                                      wxTAB_TRAVERSAL);
    // Both views exist from the start and get every setting, so showing the second one later needs
    // no further set-up. Each is told that this control is its drag and drop parent, which lets
    // IsDragging and GetDragCount speak for the pair.
    m_views[0] = new CLibrarianCtrl(this, ID_FIRST_VIEW);
    m_views[0]->SetParentDragDrop(this);
    m_views[1] = new CLibrarianCtrl(this, ID_SECOND_VIEW);
    m_views[1]->SetParentDragDrop(this);
    Kestor::Art::CIconCache* icons = Kestor::Art::GetIconCache();
    m_hintIcon = new wxStaticBitmap(this, wxID_ANY, Kestor::Art::GetBitmap32(icons, Kestor::Art::ICON_TIP),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_warningIcon = new wxStaticBitmap(this, wxID_ANY, Kestor::Art::GetBitmap32(icons, Kestor::Art::ICON_WARNING),
                                       wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_noticeText = new wxStaticText(this, wxID_ANY, WARNING_TEXT, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_button2 = new wxButton(this, ID_BUTTON2, "Button 2", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
    m_button1 = new wxButton(this, ID_BUTTON1, "Button 1", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
    // The notice parts start hidden, and a sizer gives hidden windows no room. ShowNotice reveals
    // those it needs and lays the row out again.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_hintIcon, m_warningIcon, m_noticeText, m_button1,
                                                        m_button2})
        w->Hide();

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* views = new wxBoxSizer(wxVERTICAL);
    auto* side = new wxBoxSizer(wxHORIZONTAL);
    // Equal proportions split the width in half when both views are shown; with the second hidden
    // the first takes it all.
    side->Add(m_views[0], 1, wxEXPAND, 0);
    side->Add(m_views[1], 1, wxEXPAND, 0);
    views->Add(side, 1, wxEXPAND, 0);
    main->Add(views, 1, wxEXPAND, 0);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddSpacer(2 * b);
    auto* usage = new wxBoxSizer(compact ? wxHORIZONTAL : wxVERTICAL);
    if (compact) {
        usage->Add(m_usageWidget, 0, wxALIGN_CENTER, 0);
        usage->AddSpacer(b);
        usage->Add(m_usageText, 0, wxALIGN_CENTER | wxALL, b);
    } else {
        usage->Add(m_usageText, 0, wxBOTTOM, 2);
        usage->Add(m_usageWidget, 0, 0, 0);
    }
    usage->AddSpacer(3 * b);
    usage->Add(m_hintIcon, 0, wxALIGN_CENTER | wxLEFT, 2 * b);
    usage->Add(m_warningIcon, 0, wxALIGN_CENTER | wxLEFT, 2 * b);
    usage->Add(m_noticeText, 1, wxEXPAND | wxLEFT, 2 * b);
    usage->Add(m_button2, 0, wxALIGN_CENTER | wxLEFT, 2 * b);
    usage->Add(m_button1, 0, wxALIGN_CENTER | wxLEFT, 2 * b);
    usage->AddSpacer(3 * b);
    bottom->Add(usage, 1, wxEXPAND, 0);
    main->Add(bottom, 0, wxEXPAND, 0);
    main->AddSpacer(b);
    SetSizer(main);
    // Hidden before Layout and SetSizeHints, so that the minimum size taken from the sizer does
    // not include the second view.
    m_views[1]->Hide();
    m_secondViewShown = false;
    Layout();
    main->SetSizeHints(this);
    Centre(wxBOTH);
    // State 1 keeps everything disabled until MSG_READY arrives. ResetUsage then replaces the
    // placeholder usage text with dashes.
    UpdateEnableState(1);
    ResetUsage();
    m_usageWidget->SetToolTip("No synth connected");

    // These handlers are bound per view id, since OnViewSelected tells the views apart by the id
    // of the event. OnViewActivated, bound below for any id, compares the event object instead.
    for (int i = 0; i < 2; ++i) {
        const wxWindowID view = i == 0 ? ID_FIRST_VIEW : ID_SECOND_VIEW;
        Bind(EVT_FILELIST_SELECTED, &CPartitionCtrl::OnViewSelected, this, view);
        Bind(EVT_FILELIST_DESELECTED, &CPartitionCtrl::OnViewDeselected, this, view);
        Bind(EVT_FILELIST_REFRESH, &CPartitionCtrl::OnViewRefresh, this, view);
        Bind(EVT_LIBRARIAN_CHANGED, &CPartitionCtrl::OnViewChanged, this, view);
    }
    Bind(EVT_LIBRARIAN_ACTIVATED, &CPartitionCtrl::OnViewActivated, this);
    // The loop variable is a plain wxEventType and has lost its event class. The tag gives it
    // back, so that Bind can check the handler's parameter type.
    for (const wxEventType type : {EVT_LIBRARIAN_SUBSTITUTE, EVT_LIBRARIAN_SUBSTITUTE_FILE, EVT_LIBRARIAN_RELINK,
                                   EVT_LIBRARIAN_RELINK_CHOICE})
        Bind(wxEventTypeTag<wxCommandEvent>(type), &CPartitionCtrl::OnViewRequest, this);
    Bind(wxEVT_BUTTON, &CPartitionCtrl::OnButton, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &CPartitionCtrl::OnButton, this, ID_BUTTON2);
}

CPartitionCtrl::~CPartitionCtrl()
{
    // The presentations go first: they ask the control nothing while they go.
    for (CLibrarianCtrl*& view : m_views) {
        // The reference in the loop lets the member itself be set to null. Destroy also takes the
        // view out of this window's children, so the base class does not delete it a second time.
        if (view)
            view->Destroy();
        view = nullptr;
    }
}

// ---- set-up -----------------------------------------------------------------------

void CPartitionCtrl::Attach(ICommand* command, std::int32_t partitionIndex)
{
    // The control registers itself as the only listener of the partition and gives the views
    // itself as their command, so their requests pass through the proxy methods at the end. The
    // views are set up even when registration fails. An earlier registration is not undone here,
    // so call Detach before changing the command.
    m_command = command;
    m_partitionIndex = partitionIndex;
    m_attached = false;
    if (m_command)
        m_attached = m_command->Attach(partitionIndex, static_cast<ICallback*>(this)) == SUCCESS;
    for (CLibrarianCtrl* view : m_views) {
        view->SetPartitionIndex(partitionIndex);
        view->SetCommand(this);
    }
}

void CPartitionCtrl::Detach()
{
    // Only a registration that succeeded is withdrawn, with the same callback pointer that Attach
    // passed, and before m_command is cleared. The views keep the control as their command, and
    // from then on most of their requests are answered with NOT_CONNECTED.
    if (m_command && m_attached)
        m_command->Detach(m_partitionIndex, static_cast<ICallback*>(this));
    m_attached = false;
    m_command = nullptr;
    for (CLibrarianCtrl* view : m_views) {
        view->SetCommandEx(nullptr);
        view->OnMessage(m_partitionIndex, MSG_DISCONNECTED, wxString());
    }
}

void CPartitionCtrl::SetCommandEx(ICommandEx* command)
{
    // The extended command goes straight to the views and is not filtered by the proxy methods.
    // Detach takes it away again.
    for (CLibrarianCtrl* view : m_views)
        view->SetCommandEx(command);
}

void CPartitionCtrl::SetMessageSink(Kestor::ProtocolManager::IProgress* sink)
{
    m_messageSink = sink;
    for (CLibrarianCtrl* view : m_views)
        view->SetMessageSink(sink);
}

void CPartitionCtrl::SetViewSettings(const SViewSettings& settings)
{
    // The copy is kept because the control reads two of the settings itself: secondViewUpdates
    // decides whether the second view gets partition and file updates, and cleanAndFormat whether
    // those commands can be cancelled.
    m_viewSettings = settings;
    for (CLibrarianCtrl* view : m_views)
        view->SetViewSettings(settings);
}

void CPartitionCtrl::SetBankOrder(const std::int32_t* table, std::int32_t count)
{
    for (CLibrarianCtrl* view : m_views)
        view->SetBankOrder(table, count);
}

void CPartitionCtrl::SetOrganizeMode(bool on)
{
    for (CLibrarianCtrl* view : m_views)
        view->SetOrganizeMode(on);
}

void CPartitionCtrl::SetLoadMode(bool on)
{
    for (CLibrarianCtrl* view : m_views)
        view->SetLoadMode(on);
}

bool CPartitionCtrl::IsOrganizeMode() const
{
    // The mode setters always change both views, so the active one can answer for the pair.
    return GetActiveView()->IsOrganizeMode();
}

bool CPartitionCtrl::IsLoadMode() const
{
    return GetActiveView()->GetFileList()->IsLoadMode();
}

bool CPartitionCtrl::ShowSecondView(bool show)
{
    // The wish is remembered as well as applied, because OnPartitionUpdate shows or hides the
    // second view again from this flag.
    m_secondViewShown = show;
    m_views[1]->Show(show);
    Layout();
    return m_secondViewShown;
}

// ---- host commands ----------------------------------------------------------------

LocationList CPartitionCtrl::GetSelection() const
{
    return GetActiveView()->GetSelection();
}

void CPartitionCtrl::Upload()
{
    GetActiveView()->Upload();
}

void CPartitionCtrl::SelectAll(bool select)
{
    CLibrarianCtrl* active = GetActiveView();
    if (select)
        active->GetFileList()->SelectAll();
    else
        active->GetFileList()->DeselectAll();
    // Only one view may hold a selection, since the host commands act on the active view alone.
    // OnViewSelected keeps the same rule for clicks.
    m_views[active == m_views[0] ? 1 : 0]->GetFileList()->DeselectAll();
}

bool CPartitionCtrl::Format()
{
    // The default answer is No, and anything but Yes cancels without touching the device. A true
    // result means only that the command was accepted; its outcome comes later through
    // OnCommandCompleted.
    const wxString text = wxString::Format(
        "Are you sure you want to format the %s partition? All files will be lost.", m_partitionName);
    if (AskUser(this, text, "Format", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES) {
        if (m_messageSink)
            m_messageSink->SetText("Format cancelled.");
        return false;
    }
    if (!m_command || m_command->Format(m_partitionIndex) != SUCCESS) {
        if (m_messageSink)
            m_messageSink->SetText("Unable to issue format command.");
        return false;
    }
    return true;
}

bool CPartitionCtrl::Erase()
{
    // Unlike Format, this asks no question, so a caller that wants a confirmation must get it
    // first.
    if (!m_command || m_command->Erase(m_partitionIndex) != SUCCESS) {
        if (m_messageSink)
            m_messageSink->SetText("Unable to issue erase command.");
        return false;
    }
    return true;
}

// ---- notice area ------------------------------------------------------------------

void CPartitionCtrl::ShowNotice(ENotice kind, const wxString& text, const wxString& button1,
                                const wxString& button2)
{
    // Every call sets the whole notice area: an empty button label hides that button, and
    // NOTICE_NONE hides both icons and the text, even if a text is given. Nothing from the
    // previous notice stays visible.
    m_hintIcon->Show(kind == NOTICE_HINT);
    m_warningIcon->Show(kind == NOTICE_WARNING);
    m_noticeText->SetLabel(text);
    m_noticeText->Show(kind != NOTICE_NONE && !text.empty());
    m_button1->SetLabel(button1);
    m_button1->Show(!button1.empty());
    m_button2->SetLabel(button2);
    m_button2->Show(!button2.empty());
    Layout();
    // The class has its own Refresh for a partition, which hides the window method, so the base
    // class must be named to repaint.
    wxPanel::Refresh();
}

void CPartitionCtrl::ResetNotice()
{
    // ShowNotice leaves the tooltips alone, so they are cleared here to keep an old hint from
    // turning up with the next notice.
    m_hintIcon->SetToolTip(wxString());
    m_warningIcon->SetToolTip(wxString());
    ShowNotice(NOTICE_NONE, wxString());
}

// ---- usage ------------------------------------------------------------------------

wxString CPartitionCtrl::CountText(std::uint32_t files, std::uint32_t slots) const
{
    if (m_compact)
        return slots == 0 ? wxString("-- / -- used") : wxString::Format("%u / %u used", files, slots);
    return slots != 0 ? wxString::Format("%s partition: %u/%u used.", m_partitionName, files, slots)
                      : wxString("Partition: --/-- used.");
}

wxString CPartitionCtrl::SizeText(float used, float deleted, float free, const wxString& unit, bool note) const
{
    // Deleted space counts as available: with 10 used, 2 deleted and 4 free the text says 6.0
    // available, and with the note it adds that 2.0 of them are deleted.
    const float available = deleted + free;
    const wxString noteText =
        note ? wxString::Format(" (of which %.1f %s deleted)", static_cast<double>(deleted), unit) : wxString();
    // All three at zero means that no usage is known, and dashes are shown in place of numbers. A
    // partition that is merely full still has a used value and gets real figures.
    const bool zero = used == 0 && deleted == 0 && free == 0;
    if (m_compact) {
        if (zero)
            return wxString::Format("-- %s used, -- %s free", unit, unit);
        return wxString::Format("%.1f %s used, %.1f %s free%s", static_cast<double>(used), unit,
                                static_cast<double>(available), unit, noteText);
    }
    if (zero)
        return wxString::Format("Partition: -- %s used,", unit) + wxString::Format(" -- %s available.", unit);
    return wxString::Format("%s partition: %.1f %s used,", m_partitionName, static_cast<double>(used), unit) +
           wxString::Format(" %.1f %s available%s.", static_cast<double>(available), unit, noteText);
}

void CPartitionCtrl::ResetUsage()
{
    // The wording follows m_countsFiles from the last good update, so a partition that counts
    // files keeps that form of text while its usage is unknown.
    m_usageText->SetLabel(m_countsFiles ? CountText(0, 0) : SizeText(0, 0, 0, "MB", false));
    m_usageWidget->SetValues(0, 0, 0);
    Layout();
}

void CPartitionCtrl::OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                                       const CFileMap& files, const wxString& text, bool fromCache)
{
    // A failed update clears the usage display but keeps the partition name and the way of
    // counting from the last good one. The views are still told below, with the outcome.
    if (outcome != 0) {
        ResetUsage();
        m_usageWidget->SetToolTip(wxString());
        m_hasDeletedSpace = false;
    } else {
        const std::uint32_t F = info.usage.freeBlocks, U = info.usage.usedBlocks, D = info.usage.deletedBlocks;
        const std::uint32_t slots = SlotCount(info);
        // Partitions that keep no block accounting count their files against
        // their slots.
        m_countsFiles = slots > 0 && (info.blockSize == 0 || (F == 0 && U == 0 && D == 0));
        m_partitionName = info.name;
        m_views[1]->Show(m_secondViewShown);
        Layout();
        if (m_countsFiles) {
            const auto count = static_cast<std::uint32_t>(files.GetCount());
            // Whole percent, rounded down and capped at 100 should there be more files than slots:
            // 50 files in 128 slots give 39. SetValues takes the free, deleted and used shares in
            // that order, here 61, 0 and 39.
            const std::uint32_t share = std::min<std::uint32_t>(count * 100 / slots, 100);
            m_usageWidget->SetValues(100.0 - share, 0.0, share);
            const wxString label = CountText(count, slots);
            m_usageText->SetLabel(label);
            m_usageWidget->SetToolTip(label);
        } else {
            const float S = static_cast<float>(info.blockSize);
            // Summed as double, because three 32-bit block counts can exceed 32 bits together.
            const double total = static_cast<double>(F) + U + D;
            // One unit serves all figures and is chosen by the total size. 200 blocks of 4096
            // bytes make 0.78 MB, so that partition is shown in KB, as 800.0 in all.
            const bool megabytes = S * static_cast<float>(total) / 1048576.0f >= 1.0f;
            const wxString unit = megabytes ? "MB" : "KB";
            const float divisor = megabytes ? 1048576.0f : 1024.0f;
            // With 4096-byte blocks, 300 free, 600 used and 124 deleted, the total is 4 MB. The
            // label reads 2.3 MB used and 1.7 MB available, and the widget gets about 29.3, 12.1
            // and 58.6 percent.
            const float f = static_cast<float>(F) * S / divisor;
            const float u = static_cast<float>(U) * S / divisor;
            const float d = static_cast<float>(D) * S / divisor;
            const float t = S * static_cast<float>(total) / divisor;
            m_usageText->SetLabel(SizeText(u, d, f, unit, false));
            // The total is zero when no blocks are reported or the block size is 0, and the shares
            // would then divide by zero.
            if (t > 0)
                m_usageWidget->SetValues(f * 100 / t, d * 100 / t, u * 100 / t);
            else
                m_usageWidget->SetValues(0, 0, 0);
            m_usageWidget->SetToolTip(SizeText(u, d, f, unit, true));
        }
        m_hasDeletedSpace = D > 0;
        Layout();
    }
    // The first view always follows the partition. The second does so only when the settings ask
    // for it, even while it is shown.
    m_views[0]->OnPartitionUpdate(partition, outcome, info, files, text, fromCache);
    if (m_viewSettings.secondViewUpdates)
        m_views[1]->OnPartitionUpdate(partition, outcome, info, files, text, fromCache);
}

// ---- enable state and queue messages ----------------------------------------------

void CPartitionCtrl::UpdateEnableState(int state)
{
    // State 0 is ready, 1 disabled and 2 busy with a download. State 2 leaves the controls enabled
    // and puts the views in queue mode; the other two end that mode. Any other value changes
    // nothing.
    if (state != 0 && state != 1 && state != 2)
        return;
    const bool enable = state != 1;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_usageText, m_views[0], m_views[1], m_noticeText,
                                                        m_button1, m_button2, m_warningIcon, m_hintIcon})
        w->Enable(enable);
    for (CLibrarianCtrl* view : m_views)
        view->SetQueueMode(state == 2);
}

void CPartitionCtrl::SettlePendingSelections()
{
    // A hidden second view must not keep a selection that is waiting to be made.
    if (!m_secondViewShown) {
        m_views[1]->ClearPendingSelection();
        return;
    }
    CLibrarianCtrl* active = GetActiveView();
    CLibrarianCtrl* other = m_views[active == m_views[0] ? 1 : 0];
    // Views on the same bank, or with one of them on all banks, can show the same files, so a
    // pending selection in the active view cancels the other's. Views on different banks may each
    // keep theirs.
    const bool sameBank = m_views[0]->GetCurrentBank() == m_views[1]->GetCurrentBank() ||
                          m_views[0]->IsAllBanks() || m_views[1]->IsAllBanks();
    if (sameBank && active->HasPendingSelection())
        other->ClearPendingSelection();
}

void CPartitionCtrl::OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    switch (kind) {
    case MSG_READY:
        if (m_messageSink) {
            // When files are counted, the result text of a finished command was held back by
            // OnCommandCompleted and is shown only now. It is cleared afterwards, so the next
            // MSG_READY does not repeat it.
            if (m_countsFiles) {
                if (m_cancelEnabled) {
                    m_messageSink->EnableCancel(false);
                    m_cancelEnabled = false;
                }
                if (!m_pendingText.empty()) {
                    m_messageSink->SetText(m_pendingText);
                    m_pendingText.clear();
                }
            } else {
                m_messageSink->EnableCancel(false);
            }
        }
        UpdateEnableState(0);
        // Runs before the views receive MSG_READY at the end of this method, so they find the
        // pending selections already settled.
        SettlePendingSelections();
        break;
    case MSG_BUSY:
        UpdateEnableState(1);
        break;
    case MSG_BUSY_DOWNLOAD:
        // The control stays usable during a download so that more files can be queued, and the
        // host is told with an event of its own.
        UpdateEnableState(2);
        Post(EVT_PARTITION_QUEUE_MODE);
        break;
    case MSG_DISCONNECTED:
        ResetUsage();
        m_usageWidget->SetToolTip("No synth connected");
        if (m_messageSink)
            m_messageSink->EnableCancel(false);
        m_cancelEnabled = false;
        m_hasDeletedSpace = false;
        ResetNotice();
        Layout();
        wxPanel::Refresh();
        UpdateEnableState(1);
        break;
    case MSG_ERROR:
        UpdateEnableState(1);
        if (m_messageSink && m_countsFiles && m_cancelEnabled) {
            m_messageSink->EnableCancel(false);
            m_cancelEnabled = false;
        }
        break;
    default:
        break;
    }
    // The views hear every message, including kinds the control ignores, and only after its own
    // state has been updated.
    for (CLibrarianCtrl* view : m_views)
        view->OnMessage(partition, kind, text);
}

bool CPartitionCtrl::CancelConcerns(std::uint32_t kind) const
{
    // Cleaning and formatting can be cancelled only where the settings say so; the other kinds
    // listed always can.
    return kind == CMD_DOWNLOAD || kind == CMD_UPLOAD || kind == CMD_UPLOAD_CACHED || kind == CMD_DELETE ||
           ((kind == CMD_CLEAN || kind == CMD_FORMAT) && m_viewSettings.cleanAndFormat);
}

void CPartitionCtrl::OnProgress(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    if (m_messageSink && CancelConcerns(kind)) {
        if (!m_countsFiles) {
            m_messageSink->EnableCancel(true);
        } else if (!m_cancelEnabled) {
            m_messageSink->EnableCancel(true);
            m_cancelEnabled = true;
        } else {
            m_messageSink->EnableCancel(false);
        }
    }
    for (CLibrarianCtrl* view : m_views)
        view->OnProgress(partition, kind, text);
    if (m_messageSink)
        m_messageSink->SetText(text);
}

bool CPartitionCtrl::QueryCancel(std::int32_t partition, std::uint32_t kind, const Queue::SProgressInfo& progress)
{
    // The views are informed, but their answers are not used: this control itself never asks for a
    // cancel.
    for (CLibrarianCtrl* view : m_views)
        view->QueryCancel(partition, kind, progress);
    return false;
}

void CPartitionCtrl::OnCommandCompleted(const SCommandResult& result)
{
    // The range test relies on the numeric order of the command constants, from CMD_DOWNLOAD to
    // CMD_DELETE.
    if (m_messageSink && !m_countsFiles && result.kind >= CMD_DOWNLOAD && result.kind <= CMD_DELETE)
        m_messageSink->EnableCancel(false);
    for (CLibrarianCtrl* view : m_views)
        view->OnCommandCompleted(result);
    // Success of an ordinary command, up to CMD_END, is not reported. A failure is shown at once,
    // and so is a success beyond CMD_END, unless files are counted: then its text waits for
    // MSG_READY.
    if (!m_messageSink || (result.kind <= CMD_END && result.outcome == 0))
        return;
    if (m_countsFiles && result.outcome == 0)
        m_pendingText = result.text;
    else
        m_messageSink->SetText(result.text);
}

void CPartitionCtrl::OnFile(std::int32_t partition, CFile& file)
{
    m_views[0]->OnFile(partition, file);
    if (m_viewSettings.secondViewUpdates)
        m_views[1]->OnFile(partition, file);
}

// ---- drags ------------------------------------------------------------------------

bool CPartitionCtrl::IsDragging() const
{
    return m_views[0]->IsDragging() || m_views[1]->IsDragging();
}

std::int32_t CPartitionCtrl::GetDragCount() const
{
    // With no drag in progress this is the second view's count, so ask IsDragging first.
    return m_views[0]->IsDragging() ? m_views[0]->GetDragCount() : m_views[1]->GetDragCount();
}

// ---- events -----------------------------------------------------------------------

void CPartitionCtrl::Post(const wxEventType& type, const wxString& text, int value)
{
    // wxPostEvent queues a copy, so the host's handler runs later from the event loop and not
    // inside the view's own event. The id and the event object let a host with several partition
    // controls tell them apart.
    wxCommandEvent event(type, GetId());
    event.SetEventObject(this);
    event.SetString(text);
    event.SetInt(value);
    wxPostEvent(GetEventHandler(), event);
}

void CPartitionCtrl::OnViewSelected(wxCommandEvent& event)
{
    // The view that was selected in last becomes the active one, the target of GetSelection,
    // Upload and the mode queries. The other loses its selection.
    m_activeView = event.GetId() == ID_SECOND_VIEW ? 1 : 0;
    m_views[1 - m_activeView]->GetFileList()->DeselectAll();
    Post(EVT_PARTITION_SELECTION);
}

void CPartitionCtrl::OnViewDeselected(wxCommandEvent&)
{
    Post(EVT_PARTITION_SELECTION);
}

void CPartitionCtrl::OnViewRefresh(wxCommandEvent&)
{
    if (!m_command)
        return;
    // Both views got the same index in Attach, so the first one's serves for either. Only a
    // refusal is reported here.
    const std::uint32_t r = m_command->Refresh(m_views[0]->GetPartitionIndex());
    if (r != SUCCESS && m_messageSink)
        m_messageSink->SetText(wxString::Format("Refresh failed: %s", m_command->GetResultText(r)));
}

void CPartitionCtrl::OnViewActivated(wxCommandEvent& event)
{
    if (event.GetEventObject() == m_views[0])
        m_activeView = 0;
    else if (event.GetEventObject() == m_views[1])
        m_activeView = 1;
    // An event from any other object leaves the active view as it was, but its state is still set
    // again on both views.
    GetActiveView()->SetActive(true);
    m_views[1 - m_activeView]->SetActive(false);
    Post(EVT_PARTITION_SELECTION);
}

void CPartitionCtrl::OnViewChanged(wxCommandEvent&)
{
    Post(EVT_PARTITION_SELECTION);
}

void CPartitionCtrl::OnViewRequest(wxCommandEvent& event)
{
    // The last branch needs no test, because the constructor binds this handler to just these four
    // types.
    const wxEventType type = event.GetEventType();
    if (type == EVT_LIBRARIAN_SUBSTITUTE)
        Post(EVT_PARTITION_SUBSTITUTE);
    else if (type == EVT_LIBRARIAN_SUBSTITUTE_FILE)
        Post(EVT_PARTITION_SUBSTITUTE_FILE, event.GetString());
    else if (type == EVT_LIBRARIAN_RELINK)
        Post(EVT_PARTITION_RELINK);
    else
        Post(EVT_PARTITION_RELINK_CHOICE, wxString(), event.GetInt());
}

void CPartitionCtrl::OnButton(wxCommandEvent& event)
{
    Post(event.GetId() == ID_BUTTON1 ? EVT_PARTITION_BUTTON1 : EVT_PARTITION_BUTTON2);
}

// ---- the restricting proxy --------------------------------------------------------

std::uint32_t CPartitionCtrl::Attach(std::int32_t, ICallback*)
{
    return SUCCESS; // only the control hears the partition
}

// A view must not end the registration that the control holds for both, so its call succeeds
// without effect.
std::uint32_t CPartitionCtrl::Detach(std::int32_t, ICallback*)
{
    return SUCCESS;
}

std::uint32_t CPartitionCtrl::StartDownload(const SDownloadTarget& target, const CLocalFileCollection& files,
                                            std::uint32_t replace)
{
    // Most proxy methods follow this pattern: the request goes on unchanged and the result comes
    // back as it is, or NOT_CONNECTED while no command is set.
    return m_command ? m_command->StartDownload(target, files, replace) : NOT_CONNECTED;
}

// Views may not download directly and have to go through StartDownload, even when a command is
// set.
std::uint32_t CPartitionCtrl::Download(const SDownloadTarget&, const CLocalFileCollection&, std::uint32_t)
{
    return NOT_ALLOWED;
}

std::uint32_t CPartitionCtrl::Upload(const LocationList& locations, std::uint32_t mode, const wxString&)
{
    // The receiver asks the user where the files go.
    return m_command ? m_command->Upload(locations, mode, wxString()) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream)
{
    return m_command ? m_command->UploadStream(location, stream) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Delete(const LocationList& locations)
{
    return m_command ? m_command->Delete(locations) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Swap(const LocationList& first, const LocationList& second)
{
    return m_command ? m_command->Swap(first, second) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Move(const LocationList& sources, const LocationList& targets)
{
    return m_command ? m_command->Move(sources, targets) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Copy(const LocationList& sources, const LocationList& targets)
{
    return m_command ? m_command->Copy(sources, targets) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::SetFileProps(std::uint32_t what, const LocationList& locations,
                                           const std::vector<wxString>& names,
                                           const std::vector<std::int32_t>& categories)
{
    return m_command ? m_command->SetFileProps(what, locations, names, categories) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Erase(std::int32_t partition)
{
    return m_command ? m_command->Erase(partition) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Format(std::int32_t partition, std::uint32_t unused)
{
    // A view's request goes on without a question; the confirmation belongs to the host's Format
    // without arguments.
    return m_command ? m_command->Format(partition, unused) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::GetDependency(const LocationList& locations)
{
    return m_command ? m_command->GetDependency(locations) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::Refresh(std::int32_t partition)
{
    return m_command ? m_command->Refresh(partition) : NOT_CONNECTED;
}

wxString CPartitionCtrl::GetResultText(std::uint32_t code)
{
    // Result codes must have a text even while detached, as NOT_CONNECTED arises just then, so the
    // shared lookup steps in.
    return m_command ? m_command->GetResultText(code) : GetResultTextOf(code);
}

std::uint32_t CPartitionCtrl::SetFocus(const SFileLocation& location)
{
    return m_command ? m_command->SetFocus(location) : NOT_CONNECTED;
}

std::uint32_t CPartitionCtrl::GetFocus(std::int32_t partition)
{
    return m_command ? m_command->GetFocus(partition) : NOT_CONNECTED;
}

wxString CPartitionCtrl::GetErrorText()
{
    return m_command ? m_command->GetErrorText() : wxString();
}

} // namespace Kestor::FileManager::View
