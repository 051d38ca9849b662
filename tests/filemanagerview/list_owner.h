// The librarian panel's side of a file list standing alone (tests and
// benchmarks of the list by itself): a partition "Samp Lib" of index 1 with
// every bank shown, banks named "Bank 1", "Bank 2" ..., blocks of 4096 bytes
// and no dependency or usage texts.
#pragma once

#include "kestor/filemanagerview/view_interfaces.h"

namespace LibTest {

class CListOwner : public Kestor::FileManager::View::IFileListCtrl {
public:
    using SFileLocation = Kestor::FileManager::SFileLocation;
    using CItem = Kestor::FileManager::View::CItem;

    wxDragResult OnDropFiles(const SFileLocation&, const wxFileDataObject&, wxDragResult) override { return wxDragNone; }
    wxDragResult OnDropItems(const SFileLocation&, const Kestor::FileManager::View::IDListDataObject&,
                             wxDragResult) override
    {
        return wxDragNone;
    }
    std::int32_t GetPartitionIndex() const override { return 1; }
    wxString GetPartitionName() const override { return "Samp Lib"; }
    std::uint32_t GetCurrentBank() const override { return Kestor::FileManager::View::ALL_BANKS; }
    wxString GetBankName(std::int32_t bank) const override { return wxString::Format("Bank %d", bank + 1); }
    bool IsAllBanks() const override { return true; }
    bool HasSingleBank() const override { return false; }
    void ShowStatus(const wxString&) override {}
    std::uint32_t GetAllocatedSize(std::uint32_t size) const override { return (size + 4095) / 4096 * 4096; }
    wxString GetDependencyInfo(const CItem&, std::int32_t& count) override
    {
        count = 0;
        return wxString();
    }
    wxString GetUsageInfo(const CItem&, std::int32_t& count) override
    {
        count = 0;
        return wxString();
    }
    Kestor::FileManager::ICommandEx* GetCommandEx() const override { return nullptr; }
};

} // namespace LibTest
