/*
 * Builds the window that asks where a bundle's items go, and works out whether they fit before
 * Download can be pressed. The constructor creates the controls, fills the bank box and calls
 * UpdateContents, which rebuilds the tree, runs EvaluateDestination and hands the resulting
 * SDestinationCheck to ApplyCheck. Choosing another bank or radio button runs UpdateContents
 * again, so the controls hold the choice and the check is derived from them. The getters read the
 * bank and the replace choice straight from the controls, so a caller has to ask while the dialog
 * object still exists.
 */
#include "kestor/featuresui/dlg_bundle_download.h"

#include "kestor/features/bank_download_model.h"
#include "kestor/features/bundle_contents.h"
#include "kestor/featuresui/dialog_helpers.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"
#include "kestor/ui/widgets.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

namespace Kestor::FileManager::Feature {

wxIMPLEMENT_CLASS(CDlgBundleDownload, wxDialog);

// The radio entry takes wxID_ANY because MakeDestinationBox is given an id for the bank box but
// none for the two radio buttons. One handler serves both.
wxBEGIN_EVENT_TABLE(CDlgBundleDownload, wxDialog)
    EVT_CLOSE(CDlgBundleDownload::OnClose)
    EVT_BUTTON(CDlgBundleDownload::ID_DOWNLOAD, CDlgBundleDownload::OnDownload)
    EVT_BUTTON(CDlgBundleDownload::ID_CANCEL, CDlgBundleDownload::OnCancel)
    EVT_BUTTON(CDlgBundleDownload::ID_DETAILS, CDlgBundleDownload::OnToggleDetails)
    EVT_COMBOBOX(CDlgBundleDownload::ID_BANK, CDlgBundleDownload::OnBankSelected)
    EVT_RADIOBUTTON(wxID_ANY, CDlgBundleDownload::OnDestinationChanged)
wxEND_EVENT_TABLE()

namespace {

// Sizes are shown in units of 1024 * 1024 bytes. Being a double, it keeps the fraction when an
// integer size is divided by it.
constexpr double MB = 1048576.0;

// Zero takes the plural as well: "0 files", "1 file", "2 files".
const wchar_t* Plural(std::int64_t count)
{
    return count == 1 ? L"" : L"s";
}

// The entries of the bundle's top list.
std::vector<SBundleEntry*> TopEntries(const CBundleContents* contents)
{
    // Stays empty when there are no contents. FillBankChoice then leaves the bank box empty and
    // UpdateContents leaves the tree empty.
    std::vector<SBundleEntry*> top;
    if (contents)
        contents->List(CBundleContents::ListTop, top);
    return top;
}

} // namespace

CTreeCtrl::CTreeCtrl(wxWindow* parent, const wxSize& size, long style)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, size, style, wxDefaultValidator, "treeCtrl")
{
    // The icon numbers that AddTreeItem passes to AppendItem are positions in this list.
    SetImageList(Kestor::Art::GetImageList(Kestor::Art::GetIconCache()));
}

// The controls must exist and hold their starting values before UpdateContents runs at the end,
// because the check reads the bank box and the replace button. The argument struct is copied into
// m_args, and later checks work from that copy.
CDlgBundleDownload::CDlgBundleDownload(const SBundleDownloadDialog& dialog)
    : wxDialog(GetDialogParent(), wxID_ANY, dialog.description + " Download", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      m_args(dialog),
      m_border(Kestor::Art::ScaleInt(10)),
      m_minSize(Kestor::Art::ScaleSize(400, 200))
{
    const int b = m_border;
    const int w = m_minSize.GetWidth();
    auto* main = new wxBoxSizer(wxVERTICAL);

    // Header.
    auto* picture = new wxStaticBitmap(
        this, wxID_ANY, Kestor::Art::GetBitmap48(Kestor::Art::GetIconCache(), Kestor::Art::ICON_FILE_SAMPLES),
        wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    // The "s" after the first placeholder makes the plural, so the noun has to be passed in the
    // singular: "program" becomes "programs".
    wxString sentence = wxString::Format("This will download the %ss in the %s to the destination bank",
                                         dialog.itemNoun, dialog.description);
    if (dialog.pianoAndSampLib)
        sentence += ", including all used " + dialog.nounD +
                    (dialog.hasInnerEntries ? wxString(" and their used pianos/samples.") : wxString("."));
    else
        sentence += ".";
    // Wrap puts line breaks into the control's own label, so the unbroken sentence is kept here
    // for GetDescription.
    m_descriptionText = sentence;
    m_description = new wxStaticText(this, wxID_ANY, sentence, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_description->Wrap(w);
    auto* title = new Kestor::Widget::CStaticText(this, wxID_ANY, dialog.description + " Download");
    Kestor::Widget::SetFontBold(title, true);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(picture, 0, wxALL, b);
    auto* headerText = new wxBoxSizer(wxVERTICAL);
    headerText->Add(title, 0, wxALL, b);
    headerText->Add(m_description, 0, wxLEFT | wxRIGHT | wxBOTTOM, b);
    header->Add(headerText, 1, wxEXPAND);
    main->Add(header, 0, wxEXPAND);

    // Source.
    auto* source = new wxStaticBoxSizer(wxVERTICAL, this, "Source");
    // wxFileName::GetName drops the folder and the extension, so a path ending in "Live Set.xyz"
    // is shown as "Live Set". The text is a child of the static box, as wxWidgets expects for
    // controls inside a wxStaticBoxSizer.
    source->Add(new wxStaticText(source->GetStaticBox(), wxID_ANY,
                                 dialog.description + ": \"" + wxFileName(dialog.bundlePath).GetName() + "\"",
                                 wxDefaultPosition, wxDefaultSize, 0, "staticText"),
                0, wxALL, 5);
    main->Add(source, 0, wxALL | wxEXPAND, b);

    // Destination.
    const SDestinationBox destination = MakeDestinationBox(this, ID_BANK, b);
    m_add = destination.add;
    m_replace = destination.replace;
    m_bank = destination.bank;
    main->Add(destination.sizer, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, b);
    FillBankChoice();

    // Warnings: the placeholders are replaced before they are first shown.
    m_bankWarning = new wxStaticText(this, wxID_ANY, "Destination bank requires XXX additional free locations.",
                                     wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE, "staticText");
    m_bankIcon = new wxStaticBitmap(this, wxID_ANY,
                                    Kestor::Art::GetBitmap16(Kestor::Art::GetIconCache(), Kestor::Art::ICON_WARNING),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_memoryWarning =
        new wxStaticText(this, wxID_ANY, "Samp Lib partition requires an additional XXX.X MB of free space.",
                         wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_memoryIcon = new wxStaticBitmap(this, wxID_ANY,
                                      Kestor::Art::GetBitmap16(Kestor::Art::GetIconCache(), Kestor::Art::ICON_WARNING),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    // Hidden windows take no room in a sizer, so both warning rows stay collapsed until ApplyCheck
    // shows them.
    for (wxWindow* hidden : std::initializer_list<wxWindow*>{m_bankWarning, m_bankIcon, m_memoryWarning, m_memoryIcon})
        hidden->Hide();
    auto* bankRow = new wxBoxSizer(wxHORIZONTAL);
    bankRow->Add(m_bankIcon, 0, wxALL | wxALIGN_CENTER_VERTICAL, b);
    bankRow->Add(m_bankWarning, 1, wxALL | wxALIGN_CENTER_VERTICAL, b);
    main->Add(bankRow, 0, wxEXPAND);
    auto* memoryRow = new wxBoxSizer(wxHORIZONTAL);
    memoryRow->Add(m_memoryIcon, 0, wxALL | wxALIGN_CENTER_VERTICAL, b);
    memoryRow->Add(m_memoryWarning, 1, wxALL | wxALIGN_CENTER_VERTICAL, b);
    main->Add(memoryRow, 0, wxEXPAND);

    // Buttons.
    m_details = new wxButton(this, ID_DETAILS, "Show Details >>", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    m_cancel = new wxButton(this, ID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    m_download = new wxButton(this, ID_DOWNLOAD, "Download", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "button");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_details, 0, wxALL, b);
    buttons->AddStretchSpacer();
    buttons->Add(m_download, 0, wxALL, b);
    buttons->Add(m_cancel, 0, wxALL, b);
    main->Add(buttons, 0, wxEXPAND);

    // Details.
    m_tree = new CTreeCtrl(this, wxSize(w - 100, (w - 100) / 2),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_TWIST_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT);
    m_summary = new wxStaticText(this, wxID_ANY, "Bundle contents:", wxDefaultPosition, wxSize(w - 100, -1), 0,
                                 "staticText");
    m_line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    // The details start hidden, matching m_detailsShown. The tree is the one item added to the
    // main sizer with a proportion of 1, so it takes the extra height when the dialog is enlarged.
    m_tree->Hide();
    m_summary->Hide();
    m_line->Hide();
    main->Add(m_line, 0, wxALL | wxEXPAND, b);
    main->Add(m_summary, 0, wxLEFT | wxRIGHT | wxEXPAND, b);
    main->Add(m_tree, 1, wxALL | wxEXPAND, b);

    SetMinSize(m_minSize);
    main->SetMinSize(m_minSize);
    SetSizer(main);
    main->SetSizeHints(this);
    // SetValue on a radio button sends no event, so OnDestinationChanged does not run here. The
    // values are set before the explicit UpdateContents call, which needs them to compute the free
    // locations.
    m_replace->SetValue(dialog.sourceBankPresent);
    m_add->SetValue(!dialog.sourceBankPresent);
    UpdateContents();
    // The buttons use ids of their own instead of wxID_CANCEL and wxID_OK, so wxWidgets has to be
    // told which one Escape stands for and which one is affirmative.
    SetEscapeId(ID_CANCEL);
    SetAffirmativeId(ID_DOWNLOAD);
    Raise();
}

bool CDlgBundleDownload::IsReplaceSelected() const
{
    return m_replace->GetValue();
}

// The position in the box is the bank number, because FillBankChoice appends the banks in order
// from 0. It is wxNOT_FOUND (-1) when the box is empty.
std::int32_t CDlgBundleDownload::GetSelectedBank() const
{
    return m_bank->GetSelection();
}

wxString CDlgBundleDownload::GetDescription() const
{
    return m_descriptionText;
}

// Gives an empty string while the warning is hidden, so the placeholder text from the constructor
// never gets out.
wxString CDlgBundleDownload::GetBankWarning() const
{
    return m_bankWarning->IsShown() ? m_bankWarning->GetLabelText() : wxString();
}

wxString CDlgBundleDownload::GetMemoryWarning() const
{
    return m_memoryWarning->IsShown() ? m_memoryWarning->GetLabelText() : wxString();
}

// Lists the banks of the partition that the first top entry's path leads to. When that partition
// cannot be found the box stays empty, and ApplyCheck keeps Download disabled because of it.
void CDlgBundleDownload::FillBankChoice()
{
    const std::vector<SBundleEntry*> top = TopEntries(m_args.contents);
    std::int32_t index = -1;
    if (top.empty() || !m_args.command || !FindPartitionByPath(*m_args.command, top.front()->name, index))
        return;
    const CPartition* partition = m_args.command->GetPartition(static_cast<std::uint32_t>(index));
    if (!partition)
        return;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const wxString noun =
        product ? product->GetPartitionByIndex(static_cast<std::uint32_t>(index)).GetItemNoun() : wxString("file");
    const SPartitionInfo& info = partition->GetInfo();
    // Capping the count at MAX_BANKS keeps the loop from indexing banks beyond that limit,
    // whatever bankCount says.
    const std::int32_t banks = static_cast<std::int32_t>(std::min<std::uint32_t>(info.bankCount, CPartition::MAX_BANKS));
    std::int32_t firstFree = -1;
    for (std::int32_t i = 0; i < banks; ++i) {
        const std::int32_t count = CountFilesInBank(*partition, i);
        m_bank->Append(wxString::Format("%s (%d %s%s)", info.banks[i].GetName(), count, noun, Plural(count)));
        // Remembers the first bank with at least one free location. It need not have room for the
        // whole bundle; EvaluateDestination decides that.
        if (firstFree < 0 && count < info.banks[i].GetSize())
            firstFree = i;
    }
    // The caller's bank wins if it exists, even when it is full. Otherwise the first bank with a
    // free location is taken, and bank 0 if all are full. With a requested bank of -1, bank 0
    // holding 50 of 50 and bank 1 holding 10 of 50, bank 1 is selected.
    const std::int32_t preferred = m_args.location.bank;
    if (preferred >= 0 && preferred < banks)
        m_bank->SetSelection(preferred);
    else if (firstFree >= 0)
        m_bank->SetSelection(firstFree);
    else if (banks > 0)
        m_bank->SetSelection(0);
}

// Runs once from the constructor and again after each change of bank or mode. The tree is rebuilt
// from nothing, so branches the user had opened are closed again. The check has to be evaluated
// before ApplyCheck, and Refit comes last because the warnings may have appeared, vanished or
// changed length.
void CDlgBundleDownload::UpdateContents()
{
    m_tree->DeleteAllItems();
    const wxTreeItemId root = m_tree->AddRoot("Bundle Root");
    for (const SBundleEntry* entry : TopEntries(m_args.contents)) {
        std::vector<const SBundleEntry*> path;
        AddTreeItem(*entry, root, path);
    }
    FitTreeWidth(*m_tree, m_minSize.GetWidth() - 100, Kestor::Art::ScaleInt(900));
    m_check = SDestinationCheck();
    EvaluateDestination(m_check);
    ApplyCheck(m_check);
    Refit(*this);
}

// Adds the entry and then, depth first, its dependencies below it. The path holds the entries from
// the top item down to the current one. If A needs B and B needs A, the tree shows A with B below
// it and stops there, while an entry used by two parents appears under both.
void CDlgBundleDownload::AddTreeItem(const SBundleEntry& entry, const wxTreeItemId& parent,
                                     std::vector<const SBundleEntry*>& path)
{
    // A dependency graph read from a file may have cycles: an entry is shown
    // at most once on its own path.
    if (std::find(path.begin(), path.end(), &entry) != path.end() || !m_args.command || !m_args.contents)
        return;
    // The first folder in the entry's name is the name of the partition it belongs to, which gives
    // both the icon and the partition to compare with.
    const wxString partitionName = GetTopFolder(entry.name);
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const int icon = product ? product->GetPartitionByName(partitionName).GetIconIndex() : Kestor::Art::ICON_FILE;
    const CPartition& partition = FindPartitionByName(*m_args.command, partitionName);
    const CLocalFilePtr file =
        CLocalFile::Create(m_args.contents->GetFolder() + wxFileName::GetPathSeparator() + entry.name);
    bool differs = false;
    const bool held = FindMatch(partition, file, &differs);
    wxString sizeText;
    std::uint32_t size = 0;
    wxString error;
    // A size is shown only where the partition is measured in memory. 3145728 bytes give " [3.0
    // MB]"; if the size cannot be determined the item simply goes without one, and the error text
    // is not used.
    if (!IsFileCounting(partition) && GetRoundedSize(file, partition, size, error))
        sizeText = wxString::Format(" [%.1f MB]", size / MB);
    const wxString stateText = !held ? wxString()
                               : differs ? wxString("(already downloaded, but content differs)")
                                         : wxString("(already downloaded)");
    const wxTreeItemId item =
        m_tree->AppendItem(parent, wxFileName(entry.name).GetName() + sizeText + stateText, icon, icon);
    // Items held with different content keep the normal colour, so only those with identical
    // content stand out as already present.
    if (held && !differs)
        m_tree->SetItemTextColour(item, GetHeldItemColour());
    // Pushed before the dependencies are visited and popped afterwards, so that the cycle test
    // sees ancestors but not siblings. An unbalanced push would hide entries elsewhere in the
    // tree.
    path.push_back(&entry);
    for (const SBundleEntry* dependency : entry.dependencies)
        if (dependency)
            AddTreeItem(*dependency, item, path);
    path.pop_back();
}

// Compares what the bundle needs in each partition with what is free there. File-counting
// partitions are measured in locations, the others in bytes. The flags start out true and a
// shortage clears them. It reads the controls but changes none; that is left to ApplyCheck. It can
// open a message box, so calling it is not free of side effects.
void CDlgBundleDownload::EvaluateDestination(SDestinationCheck& check)
{
    check = SDestinationCheck();
    if (!m_args.command || !m_args.contents)
        return;
    PartitionTotals needs;
    wxString failure;
    // Without the sizes nothing can be compared, so the check ends here. Clearing targetFits makes
    // ApplyCheck show the text in the bank warning row, and memoryFits stays true so the bank
    // controls remain usable.
    if (!m_args.contents->SumDownloadSizes(*m_args.command, needs, failure)) {
        check.canDownload = false;
        check.targetFits = false;
        check.targetText = "A file inside bundle could not be opened";
        View::AskUser(this, "An error occured while processing files inside the bundle:\n\n" + failure, "Bundle Error",
                      wxOK | wxICON_ERROR);
        return;
    }
    const std::int32_t bank = m_bank->GetSelection();
    const bool replace = m_replace->GetValue();
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // A double holds byte sums beyond the 32-bit range exactly, which several partitions together
    // may reach.
    double total = 0;
    std::int32_t targetNeed = 0;
    for (const auto& [name, need] : needs) {
        const CPartition& partition = FindPartitionByName(*m_args.command, name);
        const SPartitionInfo& info = partition.GetInfo();
        // The target is the partition the items go to, where the chosen bank and mode count. In
        // other file-counting partitions all banks are taken together.
        const bool target = static_cast<std::int32_t>(info.index) == m_args.location.partition;
        const std::int32_t banks =
            static_cast<std::int32_t>(std::min<std::uint32_t>(info.bankCount, CPartition::MAX_BANKS));
        if (IsFileCounting(partition)) {
            std::int64_t free = 0;
            if (target) {
                // Replacing empties the bank first, so its whole size counts as free. With 45 of
                // 50 locations used and 8 items to store, adding leaves 5 free and lacks 3, while
                // replacing has 50 and fits. With no bank selected free stays 0.
                if (bank >= 0 && bank < banks)
                    free = info.banks[bank].GetSize() - (replace ? 0 : CountFilesInBank(partition, bank));
                targetNeed = need;
            } else {
                for (std::int32_t i = 0; i < banks; ++i)
                    free += info.banks[i].GetSize();
                // Here -2 stands for all banks. Two banks of 50 locations holding 93 files
                // together leave 7 free.
                free -= CountFilesInBank(partition, -2);
            }
            bool fits = need <= free;
            wxString message;
            // For a content version the product regards as legacy, a shortage of locations is
            // ignored: no message is made and this partition does not block the download.
            if (!fits && product && product->IsLegacyContentVersion(static_cast<std::uint32_t>(m_args.contentVersion)))
                fits = true;
            if (!fits) {
                // At least 1 at this point, because need is greater than free.
                const std::int64_t missing = need - free;
                const wchar_t* plural = missing >= 2 ? L"s" : L"";
                if (!target)
                    message = wxString::Format("%s partition requires %lld additional free location%s.", name,
                                               static_cast<long long>(missing), plural);
                else if (replace)
                    message = wxString::Format("%s contains %d %s, but bank can only contain %lld.",
                                               m_args.description, need, m_args.itemNoun, static_cast<long long>(free));
                else
                    message = wxString::Format("Destination bank requires %lld additional free location%s.",
                                               static_cast<long long>(missing), plural);
                check.canDownload = false;
            }
            if (target) {
                check.targetFits = fits;
                check.targetText = message;
            } else {
                check.otherLocationsFit = fits;
                check.otherText = message;
            }
            // The rest of the loop measures memory, which does not apply to a partition that
            // counts files.
            continue;
        }
        total += need;
        // Deleted blocks count as available along with the free ones. The conversion to double
        // comes before the multiplication, so large partitions do not overflow. 100 free and 20
        // deleted blocks of 65536 bytes give 7.5 MB.
        const double available =
            (static_cast<double>(info.usage.freeBlocks) + info.usage.deletedBlocks) * info.blockSize;
        if (need > available) {
            check.memoryFits = false;
            check.canDownload = false;
            // Adding the used blocks gives the size of the partition, which tells whether deleting
            // sounds can help. If 7.5 MB are available and 12.5 MB are used, the size is 20 MB: a
            // need of 10 MB asks for another 2.5 MB, while a need of 25 MB is reported as not
            // fitting in the product.
            const double size = available + static_cast<double>(info.usage.usedBlocks) * info.blockSize;
            if (need < size)
                check.memoryText = wxString::Format(
                    "%s partition requires an additional %.1f MB of free space.\nPlease delete some sounds and try "
                    "again.",
                    name, (need - available) / MB);
            else
                check.memoryText = wxString::Format(
                    "The bundle does not fit in this product: %s partition is not big enough.\nThe bundle contains "
                    "%.1f MB, but partition size is %.1f MB.",
                    name, need / MB, size / MB);
        }
    }
    // The total covers the partitions measured in bytes. When it is 0 a sentence appears only if
    // pianoAndSampLib is set; otherwise the summary starts with the item count below.
    if (total > 0)
        check.summaryText = wxString::Format("Total download size is %.1f MB.", total / MB);
    else if (m_args.pianoAndSampLib)
        check.summaryText = m_args.hasInnerEntries ? wxString("All pianos/samples are already downloaded.")
                                                   : "All " + m_args.nounD + " are already downloaded.";
    if (!check.summaryText.empty())
        check.summaryText += "\n\n";
    // Ends with a colon because the summary stands directly above the tree.
    if (targetNeed > 0)
        check.summaryText += wxString::Format("%s contains %d %s%s:", m_args.description, targetNeed, m_args.itemNoun,
                                              targetNeed >= 2 ? "s" : "");
    else
        check.summaryText += "All " + m_args.itemNoun + "s are already downloaded.";
}

// Carries the check over to the controls. A lack of memory disables the bank and mode controls,
// since neither enters the memory calculation and no choice there would help. A lack of locations
// leaves them enabled, so that another bank or replacing can solve it.
void CDlgBundleDownload::ApplyCheck(const SDestinationCheck& check)
{
    // A bundle without an item of its own has nowhere to go.
    m_download->Enable(check.canDownload && m_bank->GetCount() > 0);
    m_add->Enable(check.memoryFits);
    m_replace->Enable(check.memoryFits);
    m_bank->Enable(check.memoryFits);
    m_memoryWarning->SetLabel(check.memoryText);
    m_memoryWarning->Show(!check.memoryFits);
    m_memoryIcon->Show(!check.memoryFits);
    wxString bankText;
    // Both location messages share one label. If both apply, the one for the target comes first
    // and the other follows on a new line.
    if (!check.targetFits)
        bankText = check.targetText;
    if (!check.otherLocationsFit)
        bankText += (bankText.empty() ? "" : "\n") + check.otherText;
    m_bankWarning->SetLabel(bankText);
    const bool warn = !(check.targetFits && check.otherLocationsFit);
    m_bankWarning->Show(warn);
    m_bankIcon->Show(warn);
    m_summary->SetLabel(check.summaryText);
}

// All three ways out end with wxID_OK or wxID_CANCEL and not with the dialog's own button ids, so
// the caller can test for the standard results.
void CDlgBundleDownload::OnClose(wxCloseEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

void CDlgBundleDownload::OnDownload(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_OK);
}

void CDlgBundleDownload::OnCancel(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

// The line, the summary and the tree change together with the flag. Refit has to follow, because
// showing or hiding them changes the height the dialog needs.
void CDlgBundleDownload::OnToggleDetails(wxCommandEvent&)
{
    m_detailsShown = !m_detailsShown;
    m_details->SetLabel(m_detailsShown ? "Hide Details <<" : "Show Details >>");
    m_line->Show(m_detailsShown);
    m_summary->Show(m_detailsShown);
    m_tree->Show(m_detailsShown);
    Refit(*this);
}

// Free locations differ from bank to bank, so the check has to be run again.
void CDlgBundleDownload::OnBankSelected(wxCommandEvent&)
{
    UpdateContents();
}

void CDlgBundleDownload::OnDestinationChanged(wxCommandEvent&)
{
    UpdateContents();
}

} // namespace Kestor::FileManager::Feature
