// The simple file list of the librarian's dialogs: a report list whose rows
// live in the control. It shows the files of one partition with the space
// each takes on the instrument and whether a program uses it, or what one
// file uses (its dependencies, each with its state), or the files that use
// it. Every row carries the location of the file it shows; the dialogs read
// the selection back. Also the colour set of the librarian's lists.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/listctrl.h>

#include <deque>
#include <memory>
#include <vector>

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
    // The text on the three light backgrounds above, dark enough to read on
    // each of them (a deep blue: the list on a dark desktop draws greys of
    // text near black as if they were its own light grey).
    wxColour markedText;

    // For the appearance the desktop has now.
    void Build();
};

// Built on first use; users that follow appearance changes rebuild it.
SListColours& GetListColours();

// The row-style hook of the simple list: told of every refill, and asked
// whether rows take a colour of their own (they do not).
class CFormatter {
public:
    virtual ~CFormatter() = default;
    virtual bool HasRowColour() const { return false; }
    virtual wxColour GetRowColour() const { return *wxWHITE; }
    // The refill's arguments: the partition of a file list (file null), or
    // the file and the direction of a dependency list.
    virtual void Prepare(ICommandEx*, std::int32_t /*partition*/, const CFile* /*file*/, int /*direction*/) {}
};

class CFileListSimple : public wxListView {
public:
    enum EColumn { COL_ICON, COL_SLOT, COL_BANK, COL_LOC, COL_NAME, COL_SIZE, COL_CATEGORY, COL_INFO, COL_COUNT };
    enum EKind { KIND_FILES = 0, KIND_INFORMATION = 1, KIND_DEPENDENCY_CHOICE = 2 };
    // Directions of a refill.
    enum { USES = 0, USED_BY = 1, FILES = 2 };

    struct SOptions {
        explicit SOptions(std::int32_t kind) : kind(kind) {}
        std::int32_t kind;
        bool showBank = true;
        bool showSize = false;
        bool showCategory = false; // also: categories are computed only when shown
        bool showInfo = false;     // also: usage is computed only when shown
    };

    // Kinds 0 and 2 select one row at a time, kind 1 several. Every row is
    // drawn with the font (the control's own font stays).
    CFileListSimple(wxWindow* parent, wxWindowID id, const wxSize& size, const SOptions& options,
                    const wxFont& font);
    ~CFileListSimple() override;

    // One row per file of the partition, in location order.
    void SetFiles(ICommandEx* commands, std::uint32_t partitionIndex);
    // The dependencies of a file (USES: what it uses; a link whose file is
    // missing is marked and has no location) or the files that use it (USED_BY).
    void SetDependencies(const CFile& file, ICommandEx* commands, int direction);
    void SetMultiSelection(bool multiple);
    bool HasSelection() const { return GetSelectedItemCount() > 0; }
    // The location of the first selected row; null when nothing is selected
    // or the row shows no file. The list keeps its own copies of the
    // locations: they stay valid until the next refill, whatever happens to
    // the file records they were taken from.
    const SFileLocation* GetFirstSelected() const;
    bool GetFirstSelected(SFileLocation& location) const;
    // Appends the location of every selected row, in row order (null for a
    // row that shows no file).
    void GetSelected(std::vector<const SFileLocation*>& locations) const;
    // The same as values, rows without a file left out.
    void GetSelected(LocationList& locations) const;
    // The counted rows of the last SetDependencies (links present, or users).
    std::int32_t GetRowCount() const { return m_counted; }
    const SOptions& GetOptions() const { return m_options; }
    bool IsSlotColumnShown() const { return m_slotColumn; }
    CFormatter& GetFormatter() { return *m_formatter; }

    // The icon of a partition number (the current model's; kept for the process).
    static int GetPartitionIcon(std::int32_t partition);

private:
    void AddRow(int icon, const wxString& slot, const wxString& bank, const wxString& location,
                const wxString& name, const wxString& size, const wxString& category, const wxString& info,
                const SFileLocation* data, bool warning);
    void FitColumns(int direction);
    void Clear();

    SOptions m_options;
    wxFont m_font;
    wxString m_slotTitle = "Slot";
    bool m_slotColumn = false;
    std::int32_t m_counted = 0;
    std::unique_ptr<CFormatter> m_formatter;
    // The rows' locations (stable addresses: the rows point at them).
    std::deque<SFileLocation> m_locations;
};

} // namespace Kestor::FileManager::View
