// The simple file list of the librarian: one partition's files of the
// connected instrument in a report list, with the columns Slot, Bank, Loc,
// Name, Size, Category and Info after an untitled icon column. The options
// say which of Bank, Size, Category and Info are filled (the others stay
// narrowed away). The list raises the toolkit's list events (row selected,
// deselected, activated) with its own id.
#pragma once

#include <wx/colour.h>
#include <wx/listctrl.h>

#include <vector>

#include "kestor/filemanager/command.h"

namespace Kestor::FileManager {
class ICommandEx;
}

namespace Kestor::FileManager::View {

// The colours of the librarian's lists, one set for the process, built for
// the desktop's light or dark appearance.
struct SListColours {
    bool dark = false;
    wxColour primaryText;       // rows in transfer (drawn bold)
    wxColour secondaryText;     // the other rows
    wxColour dropHighlight;     // rows a drop would fill
    wxColour errorBackground;   // files with a bad status
    wxColour warningBackground; // rows with a dependency problem

    // For the appearance the desktop has now.
    void Build();
};

// Built on first use; users that follow appearance changes rebuild it.
SListColours& GetListColours();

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
    // The links of a file: what it uses (direction 0; a link whose sound is
    // missing is marked and has no file), or the files that use it
    // (direction 1). The slot column names the links where the file's
    // partition names its slots.
    void SetDependencies(const CFile& file, ICommandEx* commands, int direction);
    // The counted rows of the last SetDependencies (links that are present,
    // or users).
    std::int32_t GetRowCount() const { return m_counted; }
    // The location of the first selected row; false when none is selected or
    // the row shows no file.
    bool GetFirstSelected(SFileLocation& location) const;
    // Appends the locations of the selected rows, in row order.
    void GetSelected(LocationList& locations) const;
    bool HasSelection() const { return GetSelectedItemCount() > 0; }
    void SetMultiSelection(bool multiple);
    const SOptions& GetOptions() const { return m_options; }

private:
    long AddRow(const wxString& slot, const wxString& bank, const wxString& location, const wxString& name,
                const wxString& size, const wxString& category, const SFileLocation& row, bool warning);

    SOptions m_options;
    std::vector<SFileLocation> m_rows;
    std::int32_t m_counted = 0;
};

} // namespace Kestor::FileManager::View
