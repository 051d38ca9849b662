/*
 * Holds the state behind the bank download dialog and works out from it what the controls show.
 * SetFiles has the file list classify the files and only records what they demand; UpdateMode must
 * follow to enter or leave all-banks mode. Selections are positions in display order, translated
 * to and from bank numbers by the model's partition description. Changing the selection or the
 * replace choice does not filter again, so UpdateFileList has to run before CheckDestination or
 * the texts, which all read the filtered list.
 */
#include "kestor/features/bank_download_model.h"

#include "kestor/features/bundle_contents.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::FileManager::Feature {

namespace {

// For texts such as "0 files", "1 file", "2 files". The literals live for the whole program, so
// the pointer can be passed on freely.
const wchar_t* Plural(std::int64_t count)
{
    return count == 1 ? L"" : L"s";
}

} // namespace

CBankDownloadModel::CBankDownloadModel(ICommandEx* command, std::int32_t partition, const wxString& itemNoun,
                                       IFeatureUI& ui, std::int32_t requestedBank, bool replacePreset)
    : m_command(command), m_partition(partition), m_noun(itemNoun), m_ui(ui), m_requestedBank(requestedBank),
      m_list(command, partition, ui)
{
    // Limited to MAX_BANKS because the count bounds later indexing into the partition's banks.
    // Without a partition it stays 0 and the choice has no entries.
    if (const CPartition* p = Partition())
        m_bankCount = static_cast<std::int32_t>(std::min<std::uint32_t>(p->GetInfo().bankCount, CPartition::MAX_BANKS));
    m_replaceChosen = replacePreset;
    // Needs the bank count set above: it makes one label per bank and selects the requested bank
    // only if it lies within that count.
    FillBankChoice();
}

// Looked up anew on each call instead of being kept, since partitions can change while the dialog
// is open; callers must expect null.
const CPartition* CBankDownloadModel::Partition() const
{
    return m_partition >= 0 && static_cast<std::uint32_t>(m_partition) < m_command->GetPartitionCount()
               ? m_command->GetPartition(static_cast<std::uint32_t>(m_partition))
               : nullptr;
}

// Walks the partition's whole file map and compares the bank in each key; -2 takes every entry.
std::int32_t CountFilesInBank(const CPartition& partition, std::int32_t bank)
{
    std::int32_t count = 0;
    for (auto it = partition.Begin(); it != partition.End(); ++it)
        if (bank == -2 || it->first.bank == bank)
            ++count;
    return count;
}

wxString CBankDownloadModel::CountText(std::int32_t count) const
{
    return wxString::Format("%d %s%s", count, m_noun, Plural(count));
}

void CBankDownloadModel::FillBankChoice()
{
    m_labels.clear();
    const CPartition* p = Partition();
    const Kestor::Product::SPartition& model = Kestor::Product::GetCurrentPartition(m_partition);
    for (std::int32_t i = 0; i < m_bankCount; ++i) {
        const std::int32_t b = model.GetBankByDisplayIndex(i);
        // The model may show a bank the partition does not have. It still gets an entry,
        // "Undefined" with a count of 0, so that list positions keep matching display indexes;
        // skipping it would make GetBank return the wrong bank for later entries.
        const bool valid = p && b >= 0 && b < m_bankCount;
        const wxString name = valid ? p->GetInfo().banks[b].GetName() : wxString("Undefined");
        m_labels.push_back(name + " (" + CountText(valid ? CountFilesInBank(*p, b) : 0) + ")");
    }
    m_position = 0;
    // A request for -2 is not met here, because the "All Banks" entry does not exist yet; the
    // first entry stays selected.
    if (m_requestedBank >= 0 && m_requestedBank < m_bankCount)
        SelectBank(m_requestedBank);
}

void CBankDownloadModel::SetSelection(std::int32_t position)
{
    // A position outside the labels is ignored and the old selection stays.
    if (position >= 0 && position < static_cast<std::int32_t>(m_labels.size()))
        m_position = position;
}

void CBankDownloadModel::SelectBank(std::int32_t bank)
{
    // With 4 banks this asks for position 4, which exists only in all-banks mode; otherwise
    // SetSelection ignores it. A bank of -1 changes nothing either.
    if (bank == -2)
        SetSelection(m_bankCount);
    else if (bank >= 0 && bank < m_bankCount)
        SetSelection(Kestor::Product::GetCurrentPartition(m_partition).GetDisplayIndexOfBank(bank));
    else
        SetSelection(bank);
}

std::int32_t CBankDownloadModel::GetBank() const
{
    // With 4 banks, position 4 gives -2, while positions 0 to 3 go through the display order.
    if (m_allBanks && m_position == m_bankCount)
        return -2;
    return Kestor::Product::GetCurrentPartition(m_partition).GetBankByDisplayIndex(m_position);
}

// Appends a label, so it must not run twice in a row; UpdateMode calls it only when the mode
// really changes. Replacing becomes the preset unless the files rule it out.
void CBankDownloadModel::EnterAllBanks()
{
    m_allBanks = true;
    m_replaceChosen = !m_replaceImpossible;
    const CPartition* p = Partition();
    m_labels.push_back("All Banks (" + CountText(p ? CountFilesInBank(*p, -2) : 0) + ")");
    m_position = m_bankCount;
    m_bankChoiceEnabled = false;
}

void CBankDownloadModel::LeaveAllBanks()
{
    m_allBanks = false;
    // Cuts off the "All Banks" entry; the selection then goes back to the first bank, as its old
    // position may no longer exist.
    if (static_cast<std::int32_t>(m_labels.size()) > m_bankCount)
        m_labels.resize(static_cast<std::size_t>(m_bankCount));
    m_position = 0;
    m_bankChoiceEnabled = true;
}

void CBankDownloadModel::SetFiles(const CLocalFileCollection& files)
{
    // In name order, whatever order a folder listed them in.
    CLocalFileCollection sorted = files;
    sorted.Sort(1);
    CFileList::SBankCheck check;
    const std::uint32_t code = m_list.SetFiles(sorted, check);
    // The verdicts on the previous files must not carry over to the new ones. The mode itself
    // stays until UpdateMode runs, which is why the bank choice is enabled again only outside
    // all-banks mode.
    m_forceAllBanks = false;
    m_replaceImpossible = false;
    if (!m_allBanks)
        m_bankChoiceEnabled = true;
    switch (code) {
    case CFileList::CHECK_ONE_BANK:
        // Files that all record one bank go there.
        if (check.examined && check.commonBank >= 0 && check.commonBank < m_bankCount) {
            // The choice is locked on that bank, so the user cannot send the files elsewhere.
            SelectBank(check.commonBank);
            m_bankChoiceEnabled = false;
        }
        break;
    case CFileList::CHECK_SEVERAL_BANKS:
        m_forceAllBanks = true;
        // Without bank folders IsReplace stays false, whatever the user has chosen.
        if (!check.inBankFolders)
            m_replaceImpossible = true;
        break;
    default:
        // With the lists empty CanDownload is false, so refused files cannot be sent.
        m_list.Clear();
        break;
    }
    // Comes last because the filter depends on the bank selected and the replace verdict set
    // above.
    UpdateFileList();
}

void CBankDownloadModel::UpdateFileList()
{
    m_list.Filter(m_allBanks, IsReplace(), GetBank());
}

bool CBankDownloadModel::UpdateMode()
{
    const CPartition* p = Partition();
    const std::int32_t firstBankSize = p && m_bankCount > 0 ? p->GetInfo().banks[0].GetSize() : 0;
    // Counts all chosen files, including those already in the instrument, against the size of the
    // first bank. With 128 places there, 128 files stay in one bank and 129 switch to all banks.
    const bool wanted =
        static_cast<std::int32_t>(m_list.GetAllFiles().GetCount()) > firstBankSize || m_forceAllBanks;
    if (wanted == m_allBanks)
        return false;
    if (wanted)
        EnterAllBanks();
    else
        LeaveAllBanks();
    UpdateFileList();
    return true;
}

bool CBankDownloadModel::CheckDestination(wxString& text)
{
    text.clear();
    const CLocalFileCollection& download = m_list.GetFilesToDownload();
    // Files were chosen, but the filter left none of them to send.
    if (m_list.GetAllFiles().GetCount() > 0 && download.GetCount() == 0) {
        text = "All " + m_noun + "s are already downloaded.";
        return false;
    }
    const CPartition* p = Partition();
    // Without a partition the check passes only if there is nothing to download; the text stays
    // empty.
    if (!p)
        return download.GetCount() == 0;
    return CheckRoom(*p, download, GetBank(), IsReplace(), m_noun, m_ui, text);
}

bool CBankDownloadModel::CheckRoom(const CPartition& partition, const CLocalFileCollection& files, std::int32_t bank,
                                   bool replace, const wxString& itemNoun, IFeatureUI& ui, wxString& text)
{
    text.clear();
    const SPartitionInfo& info = partition.GetInfo();
    const std::int32_t bankCount =
        static_cast<std::int32_t>(std::min<std::uint32_t>(info.bankCount, CPartition::MAX_BANKS));
    const std::int64_t n = files.GetCount();
    bool ok = true;

    // Locations.
    const wxString name = bank == -2 ? "Partition" : "Bank";
    // Adding counts only unoccupied places, replacing counts the full size. A bank of 128 places
    // holding 120 files has 8 free for adding and 128 for replacing. A bank number that matches
    // none, such as -1, leaves 0.
    std::int64_t free = 0;
    for (std::int32_t b = 0; b < bankCount; ++b) {
        if (bank != -2 && b != bank)
            continue;
        free += info.banks[b].GetSize() - (replace ? 0 : CountFilesInBank(partition, b));
    }
    const std::int64_t firstBank = bankCount > 0 ? info.banks[0].GetSize() : 0;
    const std::int64_t capacity = bank == -2 ? bankCount * firstBank : firstBank;
    if (bankCount > 0 && free < n) {
        ok = false;
        if (replace) {
            text = wxString::Format("%s can only contain %lld %ss", name, static_cast<long long>(free), itemNoun);
        } else {
            // Adding 10 files where 8 places are free gives m = 2 and "Bank requires 2 additional
            // free locations".
            const std::int64_t m = n - free;
            text = wxString::Format(capacity < m ? "%s does not have %lld location%s"
                                                 : "%s requires %lld additional free location%s",
                                    name, static_cast<long long>(m), Plural(m));
        }
    }

    // Memory, in partitions that count sizes.
    if (!IsFileCounting(partition)) {
        std::uint64_t need = 0;
        bool readable = true;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            const CLocalFilePtr file = files.GetAt(i);
            std::int32_t result = 0;
            const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
            // One unreadable header ends the sum. The check fails, but the memory comparison is
            // skipped, since the need is only partly known; the box has told the reason, so the
            // text may stay empty.
            if (result != 0) {
                ui.ShowMessage(file->GetOpenErrorText(), "File Error", wxOK | wxICON_ERROR);
                readable = false;
                ok = false;
                break;
            }
            need += AllocatedSize(partition, meta->GetSize());
        }
        if (readable) {
            // Deleted blocks count as room too. The cast makes the sum and the product 64 bits
            // wide, so large partitions do not overflow.
            std::uint64_t room =
                (static_cast<std::uint64_t>(info.usage.freeBlocks) + info.usage.deletedBlocks) * info.blockSize;
            // What the replaced banks hold now will be freed, measured with the same AllocatedSize
            // as the new files.
            if (replace)
                for (auto it = partition.Begin(); it != partition.End(); ++it)
                    if (bank == -2 || it->first.bank == bank)
                        room += AllocatedSize(partition, it->second->meta.GetSize());
            if (room < need) {
                // The subtraction is unsigned and valid only because room is below need here.
                // 1572864 missing bytes read as 1.5 MB.
                const double d = static_cast<double>(need - room) / 1048576.0;
                // If the locations already fell short, the text holds that reason and memory
                // becomes its second line; the period added below closes either form.
                if (ok)
                    text = wxString::Format("%.1f MB additional free space required", d);
                else
                    text += wxString::Format("\nand %.1f MB additional free space", d);
                ok = false;
            }
        }
    }
    if (!text.empty())
        text += ".";
    return ok;
}

wxString CBankDownloadModel::GetDescriptionText() const
{
    return wxString::Format("This will download %ss to the destination bank in instrument.", m_noun);
}

wxString CBankDownloadModel::GetSourceText() const
{
    const std::int32_t n = static_cast<std::int32_t>(m_list.GetAllFiles().GetCount());
    if (n == 0)
        return "Please browse for " + m_noun + "s to download.";
    const std::int32_t download = static_cast<std::int32_t>(m_list.GetFilesToDownload().GetCount());
    if (download == n)
        return CountText(n);
    // 10 files of which 4 are to be sent read as 10 with "(6 already downloaded)".
    return CountText(n) + wxString::Format(" (%d already downloaded)", n - download);
}

wxString CBankDownloadModel::GetStatusText(bool destinationOk, const wxString& checkText) const
{
    // A failed check takes precedence over the replace notice, even when its text is empty after
    // an unreadable file.
    if (!destinationOk)
        return checkText;
    if (m_allBanks && !m_replaceImpossible && m_replaceChosen)
        return "This will replace all banks.";
    return wxString();
}

wxString CBankDownloadModel::GetDetailsLabel(std::uint32_t folders) const
{
    wxString label = CountText(static_cast<std::int32_t>(m_list.GetFilesToDownload().GetCount()));
    // With 3 folders and 12 files the label has the form "12 files in 3 folders to download:";
    // without folders that part is left out.
    if (folders > 0)
        label += wxString::Format(" in %u folder%s", folders, Plural(folders));
    return label + " to download:";
}

wxString CBankDownloadModel::GetReplaceQuestion() const
{
    return "This will replace all " + m_noun + "s in " + (GetBank() == -2 ? "all banks" : "the destination bank") +
           ".\n\nDo you wish to continue?";
}

} // namespace Kestor::FileManager::Feature
