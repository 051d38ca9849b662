/*
 * Sorts out what can be done with the files of a bank download. SetFiles stores them and runs the
 * type check, then the bank check, which reads each file's header and reports through the result
 * code and SBankCheck. Filter then derives the files to send from the stored ones for a given
 * destination, so it can run again whenever the destination changes, without repeating the checks.
 * Problems with types or unreadable headers are shown to the user here, and callers only react to
 * the code.
 */
#include "kestor/features/bank_file_list.h"

#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>

namespace Kestor::FileManager::Feature {

bool IsBankBound(ICommandEx& command, std::int32_t partition)
{
    // Has to come before the casts: a negative number would turn into a huge index.
    if (partition < 0 || static_cast<std::uint32_t>(partition) >= command.GetPartitionCount())
        return false;
    const CPartition* p = command.GetPartition(static_cast<std::uint32_t>(partition));
    if (p && p->IsLocationBased())
        return true;
    // Reached when the file manager has no such partition object or does not call it location
    // based; without a model the answer is then false.
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    return product && product->GetPartitionByIndex(static_cast<std::uint32_t>(partition)).m_locationBased;
}

CFileList::CFileList(ICommandEx* command, std::int32_t partition, IFeatureUI& ui)
    : m_command(command), m_partition(partition), m_ui(ui)
{
}

// The other two lists are derived from m_all, so they must not outlive it.
void CFileList::Clear()
{
    m_all.Clear();
    m_download.Clear();
    m_differing.Clear();
}

std::uint32_t CFileList::SetFiles(const CLocalFileCollection& files, SBankCheck& check)
{
    m_all = files;
    m_download.Clear();
    m_differing.Clear();
    // Wipes results left from an earlier call. When the types are refused, the caller gets these
    // defaults: not examined, no common bank. The refused files themselves stay in m_all until
    // Clear.
    check = SBankCheck();
    if (CheckTypes() != 0)
        return CHECK_REFUSED_TYPES;
    return CheckBanks(check);
}

std::uint32_t CFileList::CheckTypes()
{
    const CPartition* partition =
        m_partition >= 0 ? m_command->GetPartition(static_cast<std::uint32_t>(m_partition)) : nullptr;
    // The partition that takes any file is exempt.
    if (partition && partition->GetFlag(CPartition::FLAG_HIDDEN))
        return 0;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Mixed types waive only the single-type rule; the command's own CheckFileTypes below still
    // applies.
    const bool mixed = product && product->GetPartitionByIndex(static_cast<std::uint32_t>(m_partition)).m_mixedTypes;
    if (!mixed && !m_all.IsSingleType()) {
        m_ui.ShowMessage("The files you are trying to download are of different file types:\n " +
                             Util::GetExtensionList(m_all) +
                             ".\n\nPlease make sure you download one file type at a time, and try again.",
                         "Download Error", wxOK | wxICON_INFORMATION);
        return 1;
    }
    wxString text;
    if (!m_command->CheckFileTypes(m_partition, m_all, text)) {
        m_ui.ShowMessage(text, "Download Error", wxOK | wxICON_INFORMATION);
        return 1;
    }
    return 0;
}

std::uint32_t CFileList::CheckBanks(SBankCheck& check)
{
    // Runs before the early return below, so the folder result is filled in even for partitions
    // without numbered places, where examined stays false.
    check.inBankFolders = CheckBankFolders();
    check.examined = false;
    check.commonBank = -1;
    const CPartition* partition =
        m_partition >= 0 ? m_command->GetPartition(static_cast<std::uint32_t>(m_partition)) : nullptr;
    // With nothing to compare the files count as one bank, but examined stays false and commonBank
    // -1, so the dialog's model does not lock its bank choice.
    if (m_all.GetCount() == 0 || !partition || !IsBankBound(*m_command, m_partition))
        return CHECK_ONE_BANK;
    check.examined = true;
    std::int32_t remembered = -1;
    for (std::uint32_t i = 0; i < m_all.GetCount(); ++i) {
        const CLocalFilePtr file = m_all.GetAt(i);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result != 0) {
            m_ui.ShowMessage(file->GetOpenErrorText(), "Download Error", wxOK | wxICON_ERROR);
            return CHECK_UNREADABLE;
        }
        // A bank the partition does not have (a header's 0xFFFF reads 65535)
        // records no bank.
        std::int32_t bank = meta->GetBank();
        if (bank < 0 || static_cast<std::uint32_t>(bank) >= partition->GetInfo().bankCount)
            bank = -1;
        // -1 means that no bank has been found so far, so files without a bank are passed over and
        // never clash. Banks -1, 2, -1, 2 end as one bank with commonBank 2; 2 followed by 5
        // returns CHECK_SEVERAL_BANKS at once, leaving later files unread by this loop.
        if (remembered == -1) {
            check.commonBank = bank;
            remembered = bank;
        } else if (bank != -1 && bank != remembered) {
            return CHECK_SEVERAL_BANKS;
        }
    }
    return CHECK_ONE_BANK;
}

// Stops at the first file that is out of place or unreadable. An empty collection counts as being
// in bank folders.
bool CFileList::CheckBankFolders()
{
    const CPartition* partition =
        m_partition >= 0 ? m_command->GetPartition(static_cast<std::uint32_t>(m_partition)) : nullptr;
    for (std::uint32_t i = 0; i < m_all.GetCount(); ++i) {
        const CLocalFilePtr file = m_all.GetAt(i);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result != 0) {
            m_ui.ShowMessage(file->GetOpenErrorText(), "File Error", wxOK | wxICON_ERROR);
            return false;
        }
        const std::int32_t bank = meta->GetBank();
        // Stays the expected name for a file whose bank number the partition does not have, and
        // for every file when there is no partition.
        wxString expected = "Unknown";
        if (partition && bank >= 0 && static_cast<std::uint32_t>(bank) < partition->GetInfo().bankCount)
            expected = partition->GetInfo().banks[bank].GetSafeName();
        // Only the innermost folder counts, and letter case matters: a file of a bank whose safe
        // name is "Piano" must lie directly in "Piano", not in "piano" or a folder below it. A
        // path without folders gives an empty name, which does not match "Unknown".
        const wxArrayString dirs = wxFileName(file->GetFullPath()).GetDirs();
        const wxString folder = dirs.empty() ? wxString() : dirs.Last();
        if (folder != expected)
            return false;
    }
    return true;
}

void CFileList::Filter(bool all, bool replace, std::int32_t bank)
{
    m_download.Clear();
    m_differing.Clear();
    // For all banks nothing is compared with the instrument: every file is sent, even one it
    // already holds, and the differing list stays empty.
    if (all) {
        m_download = m_all;
        m_download.ResetFlags();
        return;
    }
    const CPartition* partition =
        m_partition >= 0 ? m_command->GetPartition(static_cast<std::uint32_t>(m_partition)) : nullptr;
    // Without a partition there is nothing to compare with, so all files remain to be sent.
    if (!partition) {
        m_download = m_all;
        m_download.ResetFlags();
        return;
    }
    // When the target bank is emptied first, a match inside it is gone by the
    // time the file arrives: it does not count.
    class CCmpFile : public Util::ICmpFilesEx {
    public:
        explicit CCmpFile(std::int32_t bank) : m_bank(bank) {}
        bool Accept(const SFileLocation& location) override { return location.bank != m_bank; }

    private:
        std::int32_t m_bank;
    };
    // When replacing bank 3, a match in bank 3 is rejected and one in bank 5 still counts. When
    // adding, -2 is passed, which is no single bank's number, so matches in every bank count.
    CCmpFile hook(replace ? bank : -2);
    Util::SCmpRes result;
    // A file that cannot be compared ends the walk: it and the files after it
    // are not downloaded. Nothing is asked.
    Util::CmpFilesEx(hook, *partition, m_all, m_download, m_differing, ICommand::REPLACE_DIFFERING, result);
}

} // namespace Kestor::FileManager::Feature
