// The simple file list and the librarian lists' colours.
#include "kestor/filemanagerview/file_list_simple.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"

#include <wx/settings.h>

#include <map>

namespace Kestor::FileManager::View {

// Fills a report list with rows for the files of one partition, or for the links or the users of
// one file, and sizes the columns to fit. SetFiles and SetDependencies follow the same path: tell
// the formatter, clear, walk their source from back to front, pass each row to AddRow, then call
// FitColumns. AddRow inserts at the top, which is why the walk runs backward. A row that shows a
// file holds a pointer into m_locations, and the selection getters read that pointer back, so it
// lasts until the next Clear. The list colours are built here too and shared through
// GetListColours.
void SListColours::Build()
{
    dark = wxSystemSettings::GetAppearance().IsDark();
    primaryText = dark ? wxColour(200, 200, 200) : wxColour(0, 0, 0);
    secondaryText = primaryText;
    // From here on the values do not depend on the dark flag.
    dropHighlight = wxColour(220, 220, 220);
    errorBackground = wxColour(255, 118, 118);
    warningBackground = wxColour(255, 224, 139);
    markedText = wxColour(16, 24, 72);
}

// The lambda runs once, on the first call. The reference is to the one shared set, so calling
// Build on it changes the colours for every later reader.
SListColours& GetListColours()
{
    static SListColours colours = [] {
        SListColours c;
        c.Build();
        return c;
    }();
    return colours;
}

namespace {

// The partition record of an index, or null when the instrument has none there.
const CPartition* PartitionAt(ICommandEx* commands, std::int32_t index)
{
    // The null test has to come first because the count is asked of commands. With a count of 4,
    // indexes 0 to 3 pass, while -1 and 4 give null.
    if (!commands || index < 0 || static_cast<std::uint32_t>(index) >= commands->GetPartitionCount())
        return nullptr;
    return commands->GetPartition(static_cast<std::uint32_t>(index));
}

// The current model's description of a partition number (the shared empty
// one for a number it does not know).
const Kestor::Product::SPartition& DescriptionOf(std::int32_t partition)
{
    // A negative number wraps in the cast, -1 becoming 4294967295, and so counts as an unknown
    // number.
    return Kestor::Product::GetCurrentProduct()->GetPartitionByIndex(static_cast<std::uint32_t>(partition));
}

// Gives empty text without a partition or for a bank outside 0 to 31, so -1 and 32 leave the cell
// blank.
wxString BankName(const CPartition* partition, std::int32_t bank)
{
    if (!partition || bank < 0 || bank >= 32)
        return wxString();
    return partition->GetInfo().banks[static_cast<std::size_t>(bank)].GetName();
}

} // namespace

// The base class is built before m_options, so the selection style has to be taken from the
// parameter. The information kind is the one that allows several selected rows.
CFileListSimple::CFileListSimple(wxWindow* parent, wxWindowID id, const wxSize& size, const SOptions& options,
                                 const wxFont& font)
    : wxListView(parent, id, wxDefaultPosition, size,
                 wxLC_REPORT | (options.kind == KIND_FILES || options.kind == KIND_DEPENDENCY_CHOICE ? wxLC_SINGLE_SEL : 0),
                 wxDefaultValidator, "listCtrl"),
      m_options(options), m_font(font), m_formatter(std::make_unique<CFormatter>())
{
    // The titles must stay in the order of EColumn. All the columns are inserted whatever the
    // options say, so an enum value is always the column's index; FitColumns hides the unwanted
    // ones.
    const wxString titles[COL_COUNT] = {"", "Slot", "Bank", "Loc", "Name", "Size", "Category", "Info"};
    for (int i = 0; i < COL_COUNT; ++i)
        InsertColumn(i, titles[i], wxLIST_FORMAT_LEFT);
    // SetImageList leaves ownership with the caller, unlike AssignImageList. The icon numbers
    // given to AddRow are indexes into this list.
    SetImageList(Kestor::Art::GetImageList(Kestor::Art::GetIconCache()), wxIMAGE_LIST_SMALL);
}

CFileListSimple::~CFileListSimple() = default;

// The map remembers the first answer for a partition number, so adding many rows does not repeat
// the product lookup for each.
int CFileListSimple::GetPartitionIcon(std::int32_t partition)
{
    static std::map<std::int32_t, int> icons;
    const auto found = icons.find(partition);
    if (found != icons.end())
        return found->second;
    const int icon = DescriptionOf(partition).GetIconIndex();
    icons.emplace(partition, icon);
    return icon;
}

// The style flag stands for single selection, hence the negation. This replaces the choice the
// constructor made from the kind.
void CFileListSimple::SetMultiSelection(bool multiple)
{
    SetSingleStyle(wxLC_SINGLE_SEL, !multiple);
}

// Rows go before locations, because the rows point into the deque. The count of the last
// dependency refill is left alone.
void CFileListSimple::Clear()
{
    DeleteAllItems();
    m_locations.clear();
}

// The data pointer is stored, not the record behind it, so it must point into m_locations or be
// null. Texts for columns that the options switch off are dropped here.
void CFileListSimple::AddRow(int icon, const wxString& slot, const wxString& bank, const wxString& location,
                             const wxString& name, const wxString& size, const wxString& category,
                             const wxString& info, const SFileLocation* data, bool warning)
{
    const long item = InsertItem(0, wxString(), icon);
    // A pointer needs SetItemPtrData, since SetItemData takes a long, which is only 32 bits wide
    // on 64-bit Windows.
    SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(data));
    SetItemFont(item, m_font);
    // Set first so that the colours below can replace it: a warning wins over the formatter's
    // colour, and both win over the parent's background.
    if (m_options.kind == KIND_INFORMATION && GetParent())
        SetItemBackgroundColour(item, GetParent()->GetBackgroundColour());
    if (warning) {
        // The light background keeps dark text also on a dark desktop.
        SetItemBackgroundColour(item, GetListColours().warningBackground);
        SetItemTextColour(item, GetListColours().markedText);
    }
    else if (m_formatter->HasRowColour())
        SetItemBackgroundColour(item, m_formatter->GetRowColour());
    SetItem(item, COL_SLOT, slot);
    if (m_options.showBank)
        SetItem(item, COL_BANK, bank);
    SetItem(item, COL_LOC, location);
    SetItem(item, COL_NAME, name);
    if (m_options.showSize)
        SetItem(item, COL_SIZE, size);
    if (m_options.showCategory)
        SetItem(item, COL_CATEGORY, category);
    if (m_options.showInfo)
        SetItem(item, COL_INFO, info);
}

// An index without a partition record leaves the list empty, but the columns are still fitted.
void CFileListSimple::SetFiles(ICommandEx* commands, std::uint32_t partitionIndex)
{
    const auto index = static_cast<std::int32_t>(partitionIndex);
    // The formatter is told before any row is added, because AddRow asks it for a colour while
    // inserting.
    m_formatter->Prepare(commands, index, nullptr, FILES);
    m_slotColumn = false;
    Clear();
    if (const CPartition* partition = PartitionAt(commands, index)) {
        // Usage costs one query per file, so it is looked up only for this partition and only when
        // the info column is shown.
        const bool usage = m_options.showInfo && partition->GetName() == "Samp Lib";
        const SPartitionProperties& properties = partition->GetProperties();
        const CFileMap& files = partition->GetFileMap();
        std::vector<const CFile*> ordered;
        for (const auto& entry : files)
            ordered.push_back(entry.second);
        // Every row goes to the top: the last file first.
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
            const CFile& file = **it;
            m_locations.push_back(const_cast<CFile&>(file).GetFileLocation());
            // Adding at the end of a deque leaves references to its other elements valid, so the
            // address given to the row survives later additions. A vector could move its elements.
            const SFileLocation& at = m_locations.back();
            const Kestor::Product::SPartition& formatter = DescriptionOf(at.partition);
            wxString info;
            if (usage) {
                LocationList users;
                Kestor::FileManager::Util::CDepQuery(*commands).GetUsers(at, users);
                if (users.empty())
                    info = "Not used by any program";
            }
            const wxString category =
                m_options.showCategory ? " " + formatter.FormatCategory(file.meta.GetCategory()) : wxString();
            std::uint64_t bytes = file.meta.GetSize();
            // Rounds up to whole blocks after adding the padding. With size 1000, padding 100 and
            // block 512, (1100 + 511) / 512 is 3, giving 1536. A block size of 0 skips the step
            // and so avoids a division by zero.
            if (const std::uint32_t block = properties.blockSize)
                bytes = (bytes + properties.blockPadding + block - 1) / block * block;
            // The sum is kept in 64 bits and capped before narrowing. A size of 4294967295 rounded
            // to 512-byte blocks becomes 4294967296, which would otherwise be cut to 0.
            const wxString size = " " + formatter.FormatSize(static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu)));
            AddRow(GetPartitionIcon(at.partition), wxString(), BankName(partition, at.bank),
                   " " + formatter.FormatLocation(static_cast<std::uint32_t>(at.location)), file.meta.GetName(), size,
                   category, info, &at, false);
        }
    }
    FitColumns(FILES);
}

// USED_BY lists the users and returns early; any other direction lists the file's own links.
void CFileListSimple::SetDependencies(const CFile& file, ICommandEx* commands, int direction)
{
    m_formatter->Prepare(commands, file.GetPartition(), &file, direction);
    m_slotColumn = false;
    Clear();
    // Reset before the early return, so the count reads 0 when there is no instrument.
    m_counted = 0;
    if (!commands) {
        FitColumns(direction);
        return;
    }
    if (direction == USED_BY) {
        LocationList users;
        Kestor::FileManager::Util::CDepQuery(*commands).GetUsers(const_cast<CFile&>(file).GetFileLocation(), users);
        m_counted = static_cast<std::int32_t>(users.size());
        for (auto it = users.rbegin(); it != users.rend(); ++it) {
            const CPartition* partition = PartitionAt(commands, it->partition);
            CFile* user = partition ? partition->FindFile(*it) : nullptr;
            // A user that cannot be found still gets a row, with null data, and is still part of
            // m_counted, which was taken from the whole list.
            if (!user) {
                AddRow(Kestor::Art::ICON_WARNING, wxString(), wxString(), wxString(), "ERROR: refPart.GetFile failed",
                       wxString(), wxString(), wxString(), nullptr, false);
                continue;
            }
            // The row needs a copy in m_locations because the users list ends with this block.
            m_locations.push_back(user->GetFileLocation());
            const SFileLocation& at = m_locations.back();
            const Kestor::Product::SPartition& formatter = DescriptionOf(at.partition);
            AddRow(GetPartitionIcon(at.partition), wxString(), BankName(partition, at.bank),
                   " " + formatter.FormatLocation(static_cast<std::uint32_t>(at.location)), user->meta.GetName(),
                   " " + formatter.FormatSize(user->meta.GetSize()),
                   " " + formatter.FormatCategory(user->meta.GetCategory()), wxString(), &at, false);
        }
        FitColumns(USED_BY);
        return;
    }

    // Slot names come from the partition of the file that holds the links, not from the partitions
    // the links point to.
    const Kestor::Product::SPartition& own = DescriptionOf(file.GetPartition());
    const Kestor::Product::SPartition::SNaming& naming = own.GetNaming();
    m_slotColumn = naming.slotsLabelled;
    m_slotTitle = naming.slotWord.empty() ? wxString("Slot") : naming.slotWord;
    const std::vector<SDepSpec>& records = file.GetDependencies();
    // Testing before decrementing lets an unsigned index run down to 0: three records give 2, 1,
    // 0, and an empty list gives no pass.
    for (std::size_t n = records.size(); n-- > 0;) {
        const SDepSpec& record = records[n];
        // A skipped record still uses up its index, so with record 1 left out, records 0 and 2
        // keep their own slot names.
        if (record.partition == -1)
            continue;
        const CPartition* partition = PartitionAt(commands, record.partition);
        const wxString partitionName = partition ? partition->GetName() : wxString();
        const wxString noun = Kestor::Product::GetCurrentProduct()->GetPartitionByName(partitionName).GetItemNoun();
        const Kestor::FileManager::Util::CDepView view(*commands, record, partitionName, noun);
        wxString bank, location, size, category;
        const SFileLocation* data = nullptr;
        bool warning = false;
        // A link that is not present gets a row without location or warning. A present link is
        // counted even when its target cannot be found.
        if (view.IsPresent()) {
            ++m_counted;
            CFile* target = nullptr;
            if (view.FindTarget(&target) && target) {
                m_locations.push_back(target->GetFileLocation());
                data = &m_locations.back();
                const Kestor::Product::SPartition& formatter = DescriptionOf(data->partition);
                bank = BankName(PartitionAt(commands, data->partition), data->bank);
                location = " " + formatter.FormatLocation(static_cast<std::uint32_t>(data->location));
                size = " " + formatter.FormatSize(target->meta.GetSize());
                if (m_options.showCategory)
                    category = " " + formatter.FormatCategory(target->meta.GetCategory());
            } else {
                warning = true;
            }
        }
        wxString name;
        if (warning) {
            name = "Not found: " + view.GetText();
        } else if (view.TargetHasDependencies() && !view.IsComplete()) {
            // The target itself exists here, so the row is marked but keeps its location and can
            // be read back from the selection.
            warning = true;
            name = view.GetText() + " missing piano/sample";
        } else {
            name = view.GetText();
        }
        // The slot's own name where the partition names its slots ("A"),
        // else the partition it refers to.
        wxString slot;
        // Both limits are checked before the slot table is indexed. A label index out of range, or
        // an empty label, falls back to GetSlotText.
        if (m_slotColumn && n < naming.slotCount && n < Kestor::Product::SPartition::kMaxSlots) {
            const auto& entry = naming.slots[n];
            slot = entry.labelIndex < naming.labels.size() && !naming.labels[entry.labelIndex].empty()
                       ? naming.labels[entry.labelIndex]
                       : naming.GetSlotText(static_cast<std::uint32_t>(n));
        }
        AddRow(GetPartitionIcon(view.GetPartitionIndex()), slot, bank, location, name, size, category, wxString(),
               data, warning);
    }
    FitColumns(USES);
}

// An information list without rows hides itself; otherwise the list is shown again, since an
// earlier empty refill may have hidden it. Unwanted columns get width 0 instead of being removed,
// which keeps the column indexes fixed.
void CFileListSimple::FitColumns(int direction)
{
    const bool information = m_options.kind == KIND_INFORMATION;
    if (information && GetItemCount() == 0) {
        Hide();
    } else {
        int slotWidth = 0;
        if (direction == USES && m_slotColumn) {
            wxListItem column;
            // With the text mask alone, SetColumn replaces the title and leaves the column's other
            // attributes as they are.
            column.SetMask(wxLIST_MASK_TEXT);
            GetColumn(COL_SLOT, column);
            column.SetText(m_slotTitle);
            SetColumn(COL_SLOT, column);
            slotWidth = wxLIST_AUTOSIZE_USEHEADER;
        }
        Show();
        if (GetParent())
            SetBackgroundColour(GetParent()->GetBackgroundColour());
        const int fitted = wxLIST_AUTOSIZE_USEHEADER;
        SetColumnWidth(COL_ICON, fitted);
        SetColumnWidth(COL_SLOT, slotWidth);
        SetColumnWidth(COL_BANK, m_options.showBank ? fitted : 0);
        SetColumnWidth(COL_LOC, fitted);
        SetColumnWidth(COL_NAME, fitted);
        SetColumnWidth(COL_SIZE, m_options.showSize ? fitted : 0);
        SetColumnWidth(COL_CATEGORY, m_options.showCategory ? fitted : 0);
        SetColumnWidth(COL_INFO, m_options.showInfo ? fitted : 0);
        if (information) {
            Disable();
            const int rows = GetItemCount();
            // The header and the rows laid out for the present size first.
            SendSizeEvent();
            const int perPage = GetCountPerPage();
            // Changes the height by the rows that are missing or left over. With 5 rows, 3 per
            // page and 17 pixels a row, the list grows by 34; with 2 rows it shrinks by 17. The 17
            // in the code serves when no row height can be read.
            if (rows != perPage) {
                wxRect bounds;
                const int rowHeight = GetItemRect(0, bounds) && bounds.height > 0 ? bounds.height : 17;
                const wxSize size(GetSize().x, GetSize().y + (rows - perPage) * rowHeight);
                SetSize(size);
                // The minimum size follows, so that a sizer does not lay the list out smaller than
                // its rows need.
                SetMinSize(size);
            }
        }
    }
    if (information) {
        int sum = 0;
        for (int c = COL_ICON; c <= COL_NAME; ++c)
            sum += GetColumnWidth(c);
        // The name column takes up the difference. Columns adding up to 420 in a client width of
        // 400 narrow it from 200 to 180; a sum of 380 widens it to 220. It never goes below 50.
        const int difference = sum - GetClientSize().x;
        if (difference != 0)
            SetColumnWidth(COL_NAME, std::max(50, GetColumnWidth(COL_NAME) - difference));
    }
}

const SFileLocation* CFileListSimple::GetFirstSelected() const
{
    const long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item == -1)
        return nullptr;
    // Casts back the pointer that AddRow stored, which is null for a row without a file.
    return reinterpret_cast<const SFileLocation*>(GetItemData(item));
}

// Returns false both for no selection and for a row without a file, and then leaves the argument
// untouched. The copy stays usable after a refill, unlike the pointer.
bool CFileListSimple::GetFirstSelected(SFileLocation& location) const
{
    const SFileLocation* first = GetFirstSelected();
    if (!first)
        return false;
    location = *first;
    return true;
}

void CFileListSimple::GetSelected(std::vector<const SFileLocation*>& locations) const
{
    // Starting at -1 includes row 0; each further search begins after the row just found.
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        locations.push_back(reinterpret_cast<const SFileLocation*>(GetItemData(item)));
}

void CFileListSimple::GetSelected(LocationList& locations) const
{
    std::vector<const SFileLocation*> rows;
    GetSelected(rows);
    // The result can be shorter than the selection, so its positions do not match those of the
    // selected rows.
    for (const SFileLocation* row : rows)
        if (row)
            locations.push_back(*row);
}

} // namespace Kestor::FileManager::View
