// The simple file list of the librarian: one partition's files of the
// connected instrument in a report list, with the columns Slot, Bank, Loc,
// Name, Size, Category and Info after an untitled icon column. The options
// say which of Bank, Size, Category and Info are filled (the others stay
// narrowed away). The list raises the toolkit's list events (row selected,
// deselected, activated) with its own id.
#pragma once

#include <wx/listctrl.h>

#include <vector>

#include "kestor/filemanager/command.h"

namespace Kestor::FileManager {
class ICommandEx;
}

namespace Kestor::FileManager::View {

class CFileListSimple : public wxListCtrl {
public:
    enum EColumn { COL_ICON, COL_SLOT, COL_BANK, COL_LOC, COL_NAME, COL_SIZE, COL_CATEGORY, COL_INFO, COL_COUNT };

    struct SOptions {
        // Mode 0: files with their usage (single selection to start with).
        explicit SOptions(int mode = 0) : mode(mode) {}
        int mode = 0;
        bool bank = true;
        bool size = false;
        bool category = false;
        bool info = false;
    };

    CFileListSimple(wxWindow* parent, wxWindowID id, const wxSize& size, const SOptions& options,
                    const wxFont& font);

    // One row per file of the partition, in location order.
    void SetFiles(ICommandEx* commands, std::uint32_t partitionIndex);
    // Appends the locations of the selected rows, in row order.
    void GetSelected(LocationList& locations) const;
    bool HasSelection() const { return GetSelectedItemCount() > 0; }
    void SetMultiSelection(bool multiple);
    const SOptions& GetOptions() const { return m_options; }

private:
    SOptions m_options;
    std::vector<SFileLocation> m_rows;
};

} // namespace Kestor::FileManager::View
