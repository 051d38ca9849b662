// How the librarian's views reach each other: the file list reaches the
// librarian panel that owns it through IFileListCtrl, and asks the partition
// control about drags of its own rows through IParentDragDrop. The view
// settings of a partition (SViewSettings) are declared with the formatter in
// the instrument models' layer, which fills them.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/product/view_formatter.h"

#include <wx/dnd.h>
#include <wx/string.h>

#include <cstdint>

class wxFileDataObject;

namespace Kestor::FileManager::View {

class CItem;
class IDListDataObject;

// Banks shown at once and the bank word that means "every bank".
inline constexpr std::uint32_t ALL_BANKS = 0xFFFFFFFEu;
inline constexpr std::uint32_t NO_BANK = 0xFFFFFFFFu;

class IFileListCtrl {
public:
    // Local files dropped from the desktop on the list.
    virtual wxDragResult OnDropFiles(const SFileLocation& target, const wxFileDataObject& data,
                                     wxDragResult proposed) = 0;
    // Instrument files dragged from a librarian list.
    virtual wxDragResult OnDropItems(const SFileLocation& target, const IDListDataObject& data,
                                     wxDragResult proposed) = 0;
    // -1 for none.
    virtual std::int32_t GetPartitionIndex() const = 0;
    virtual wxString GetPartitionName() const = 0;
    // ALL_BANKS when every bank is shown.
    virtual std::uint32_t GetCurrentBank() const = 0;
    virtual wxString GetBankName(std::int32_t bank) const = 0;
    virtual bool IsAllBanks() const = 0;
    virtual bool HasSingleBank() const = 0;
    virtual void ShowStatus(const wxString& text) = 0;
    // The bytes a file of that size takes in the partition (whole blocks).
    virtual std::uint32_t GetAllocatedSize(std::uint32_t size) const = 0;
    // The texts of the status column and their problem or user counts.
    virtual wxString GetDependencyInfo(const CItem& item, std::int32_t& count) = 0;
    virtual wxString GetUsageInfo(const CItem& item, std::int32_t& count) = 0;
    virtual ICommandEx* GetCommandEx() const = 0;
    virtual ~IFileListCtrl() = default;
};

class IParentDragDrop {
public:
    // A list of the partition control drags rows of its own.
    virtual bool IsDragging() const = 0;
    // How many files that drag carries.
    virtual std::int32_t GetDragCount() const = 0;
    virtual ~IParentDragDrop() = default;
};

} // namespace Kestor::FileManager::View
