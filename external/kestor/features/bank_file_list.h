// The local files of a bank download and the checks that decide what can be
// done with them: whether they are of one type the partition takes, whether
// they come from one bank or several, whether they lie in folders named after
// their banks, and which of them the instrument already holds. The bank
// download dialog keeps one list for its destination partition.
#pragma once

#include "kestor/features/feature_ui.h"
#include "kestor/filemanager/local_file.h"

namespace Kestor::FileManager::Feature {

class CFileList {
public:
    enum ECheck : std::uint32_t {
        CHECK_ONE_BANK = 0,      // the files record one bank at most
        CHECK_REFUSED_TYPES = 1, // shown already
        CHECK_SEVERAL_BANKS = 2,
        CHECK_UNREADABLE = 3,    // shown already
    };

    struct SBankCheck {
        bool examined = false;   // the banks were looked at
        std::int32_t commonBank = -1;
        bool inBankFolders = false;
    };

    // The command interface and the user interface are not owned.
    CFileList(ICommandEx* command, std::int32_t partition, IFeatureUI& ui);

    // Takes a copy of the files, empties the other lists and checks types,
    // then banks.
    std::uint32_t SetFiles(const CLocalFileCollection& files, SBankCheck& check);
    // 0 acceptable, 1 refused (the reason has been shown).
    std::uint32_t CheckTypes();
    std::uint32_t CheckBanks(SBankCheck& check);
    // Every file lies in a folder named after its bank ("Unknown" for none).
    bool CheckBankFolders();
    // Fills the files to download and those that differ. all: every file is
    // downloaded; replace: a match inside the target bank does not count (the
    // bank is emptied first). bank -2: all banks.
    void Filter(bool all, bool replace, std::int32_t bank);
    void Clear();

    const CLocalFileCollection& GetAllFiles() const { return m_all; }
    const CLocalFileCollection& GetFilesToDownload() const { return m_download; }
    const CLocalFileCollection& GetDifferingFiles() const { return m_differing; }
    std::int32_t GetPartition() const { return m_partition; }

private:
    ICommandEx* m_command;
    std::int32_t m_partition;
    IFeatureUI& m_ui;
    CLocalFileCollection m_all;
    CLocalFileCollection m_download;
    CLocalFileCollection m_differing;
};

// The partition keeps its files at numbered places in banks: the file
// manager says so, or the model's description of the partition does.
bool IsBankBound(ICommandEx& command, std::int32_t partition);
} // namespace Kestor::FileManager::Feature
