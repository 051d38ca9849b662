// Rows, sort state, drag data and the drop target of the librarian lists.
#include "kestor/filemanagerview/list_items.h"

#include "kestor/filemanagerview/file_list_ctrl.h"
#include "protocol/bit_stream.h"

#include <algorithm>
#include <functional>

namespace Kestor::FileManager::View {

// ---- rows -------------------------------------------------------------------------

CItem::CItem(const SFileLocation& location, SSortState* sortState, CFileListCtrl* list)
    : CFile(location), m_emptySlot(true), m_sortState(sortState), m_list(list)
{
}

// The continuation flags stay false and the owner bank and location stay -1, so an extra row of a
// larger file needs its setters called afterwards.
CItem::CItem(const CFile& file, SSortState* sortState, CFileListCtrl* list)
    : CFile(file), m_emptySlot(false), m_sortState(sortState), m_list(list)
{
}

// The copy shares the sort state and the list without owning them, so both must outlive it.
CItem::CItem(const CItem& other)
    : CFile(other), m_emptySlot(other.m_emptySlot), m_continuation(other.m_continuation),
      m_hasContinuations(other.m_hasContinuations), m_ownerBank(other.m_ownerBank),
      m_ownerLocation(other.m_ownerLocation), m_sortState(other.m_sortState), m_list(other.m_list)
{
}

bool CItem::LessByLocation(const CItem& other, bool tieBreak) const
{
    // A bank covered by the active order table sorts by its table value: with {2, 0, 1, ...} bank
    // 0 gets key 2 and follows banks 1 and 2. Bank -1 skips the table and, read as unsigned,
    // becomes 0xFFFFFFFF, so it sorts last.
    auto key = [this](std::int32_t bank) {
        const SSortState* s = m_sortState;
        if (s && s->bankOrderActive && s->bankOrder && bank != -1 &&
            static_cast<std::uint32_t>(bank) < static_cast<std::uint32_t>(s->bankOrderSize))
            bank = s->bankOrder[bank];
        return static_cast<std::uint32_t>(bank);
    };
    const std::uint32_t a = key(GetBank());
    const std::uint32_t b = key(other.GetBank());
    bool less;
    if (a != b)
        less = a < b;
    else
        less = static_cast<std::uint32_t>(GetLocation()) < static_cast<std::uint32_t>(other.GetLocation());
    // Sort reverses the whole list after a descending sort, so ties are turned round here to come
    // out in ascending location order. Equal positions must still answer false both ways, or
    // std::sort would get an invalid ordering.
    if (tieBreak && m_sortState && m_sortState->descending == 1)
        return !less && (a != b || GetLocation() != other.GetLocation());
    return less;
}

// ---- sort state -------------------------------------------------------------------

void SSortState::ClickColumn(std::int32_t c)
{
    // Column 3 descending, clicked again, turns ascending; a click on 5 then keeps ascending. Rows
    // move only when Sort is called.
    if (c == column && (descending == 0 || descending == 1))
        descending = 1 - descending;
    Sync();
    column = c;
}

// A change of bankOrderEnabled counts from the next Sync. bankOrder points into this object's own
// table, so a copied state needs a Sync of its own.
void SSortState::Sync()
{
    bankOrderActive = bankOrderEnabled;
    bankOrder = bankOrderTable;
    bankOrderSize = 6;
}

std::uint32_t SSortState::IndexOf(const CItem* item) const
{
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(it - items.begin());
}

namespace {

int CompareNoCase(const wxString& a, const wxString& b)
{
    return a.CmpNoCase(b);
}

wxString InfoKey(const wxString& name)
{
    // The search runs from the end: "Warm_Pad_XY" gives "XY", "Pad_" gives an empty key, and a
    // name without an underscore is its own key.
    const int at = name.Find('_', true);
    return at == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(at) + 1);
}

// -1, 0 or 1: a against b for one column's key (0 means equal keys).
int CompareKeys(const CItem& a, const CItem& b, std::int32_t column, CFileListCtrl* list)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (column) {
    case 2:
        return CompareNoCase(a.meta.GetName(), b.meta.GetName());
    case 3:
        return CompareNoCase(InfoKey(a.meta.GetName()), InfoKey(b.meta.GetName()));
    case 4:
        return cmp(a.meta.GetVersion(), b.meta.GetVersion());
    case 5:
        return cmp(a.meta.GetCategory(), b.meta.GetCategory());
    case 6:
        return cmp(static_cast<std::int32_t>(a.meta.GetSize()), static_cast<std::int32_t>(b.meta.GetSize()));
    case 7: {
        const std::int64_t da = a.IsEmptySlot() ? 0 : a.meta.GetDateTime();
        const std::int64_t db = b.IsEmptySlot() ? 0 : b.meta.GetDateTime();
        return cmp(da, db);
    }
    case 8: {
        if (int c = cmp(a.GetStatus(), b.GetStatus()))
            return c;
        // Rows of equal status are ordered by the list's status text, then by transfer state.
        // Without a list the text step is dropped.
        if (list) {
            if (int c = CompareNoCase(list->GetStatusText(const_cast<CItem&>(a)),
                                      list->GetStatusText(const_cast<CItem&>(b))))
                return c < 0 ? -1 : 1;
        }
        return cmp(a.GetTransferState(), b.GetTransferState());
    }
    default:
        return 0;
    }
}

} // namespace

void SSortState::Sort(CFileListCtrl* list)
{
    const std::int32_t c = column;
    auto less = [c, list](const CItem* a, const CItem* b) {
        if (c < 2 || c > 8)
            return a->LessByLocation(*b, false);
        const int k = CompareKeys(*a, *b, c, list);
        if (k != 0)
            return k < 0;
        return a->LessByLocation(*b, true);
    };
    // The last reverse turns ascending keys into descending ones. Names B at location 1, A at 2
    // and A at 5 of one bank sort to A5, A2, B1, because ties are reversed, and come out as B1,
    // A2, A5. Columns outside 2 to 8 skip the tie rule, so their locations end up descending.
    if (descending == 1) {
        std::reverse(items.begin(), items.end());
        std::sort(items.begin(), items.end(), less);
        std::reverse(items.begin(), items.end());
    } else {
        std::sort(items.begin(), items.end(), less);
    }
}

// ---- drag data --------------------------------------------------------------------

const wxString IDListDataObject::FORMAT_NAME = "IDListFormat";

IDListDataObject::IDListDataObject() : wxDataObjectSimple(wxDataFormat(FORMAT_NAME)) {}

IDListDataObject::IDListDataObject(std::int32_t partition)
    : wxDataObjectSimple(wxDataFormat(FORMAT_NAME)), m_partition(partition)
{
}

bool IDListDataObject::TakeReceived()
{
    // Reading clears the flag, so that Deliver does not take a later drop of desktop files for
    // list data.
    const bool was = m_received;
    m_received = false;
    return was;
}

size_t IDListDataObject::GetDataSize() const
{
    // Two header words and two words per location: three files take 32 bytes. GetDataHere writes
    // exactly this much, so both must change together.
    return 8 + 8 * m_locations.size();
}

bool IDListDataObject::GetDataHere(void* buffer) const
{
    Druvo::CBitStreamO out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint32_t>(GetDataSize() * 8));
    out.WriteU32(static_cast<std::uint32_t>(m_partition));
    out.WriteU32(static_cast<std::uint32_t>(m_locations.size()));
    for (const SFileLocation& l : m_locations) {
        out.WriteU32(static_cast<std::uint32_t>(l.bank));
        out.WriteU32(static_cast<std::uint32_t>(l.location));
    }
    return true;
}

bool IDListDataObject::SetData(size_t length, const void* buffer)
{
    m_locations.clear();
    if (length < 8 || !buffer)
        return false;
    // Drag data comes from other programs as well: never trust the count.
    if (length > 0x1FFFFFFFu)
        return false;
    // The stream takes its length in bits. The limit above keeps the product within 32 bits:
    // 0x1FFFFFFF * 8 is 0xFFFFFFF8.
    Druvo::CBitStreamI in(static_cast<const std::uint8_t*>(buffer), static_cast<std::uint32_t>(length * 8));
    m_partition = static_cast<std::int32_t>(in.ReadU32());
    const std::uint32_t count = in.ReadU32();
    // The count must match the bytes really present, which also bounds the reserve and the reads
    // below. The division rounds down, so up to seven trailing bytes pass: 30 bytes are accepted
    // with a count of 2.
    if (count != (length - 8) / 8)
        return false;
    m_locations.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto bank = static_cast<std::int32_t>(in.ReadU32());
        const auto location = static_cast<std::int32_t>(in.ReadU32());
        m_locations.emplace_back(m_partition, bank, location);
    }
    m_received = true;
    return true;
}

// ---- drop target ------------------------------------------------------------------

CLibrarianDropTarget::CLibrarianDropTarget(IRecvDropControl* receiver)
    : m_receiver(receiver), m_files(new wxFileDataObject), m_ids(new IDListDataObject)
{
    // The composite owns both parts and the drop target owns the composite. m_files and m_ids only
    // point into it and must not be deleted here.
    auto* composite = new wxDataObjectComposite;
    composite->Add(m_files, true);
    composite->Add(m_ids);
    SetDataObject(composite);
}

wxDragResult CLibrarianDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested)
{
    return m_receiver->OnDragOver(x, y, suggested);
}

void CLibrarianDropTarget::OnLeave()
{
    m_receiver->OnDragLeave();
}

wxDragResult CLibrarianDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    if (!GetData())
        return wxDragNone;
    return Deliver(x, y, suggested);
}

wxDragResult CLibrarianDropTarget::Deliver(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // Only a successful SetData of the list part raises this flag, so without it the drop is
    // treated as desktop files.
    if (m_ids->TakeReceived())
        return m_receiver->OnDropIDList(x, y, *m_ids, suggested);
    return m_receiver->OnDropFiles(x, y, *m_files, suggested);
}

} // namespace Kestor::FileManager::View
