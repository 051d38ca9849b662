// What a librarian list is made of and what travels between lists: the row
// item (an instrument file, a queued download, an extra row of a file that
// spans four locations, or a free location), the list's sort state, the
// "IDListFormat" drag data that carries file locations of one partition, and
// the drop target and drag source of every librarian list. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <cstdint>
#include <vector>

namespace Kestor::FileManager::View {

class CFileListCtrl;
struct SSortState;

// One row of a librarian list.
class CItem : public Kestor::Protocol::FileTransfer::CFile {
public:
    // A free location (no list, no sort state).
    CItem() = default;
    CItem(const SFileLocation& location, SSortState* sortState, CFileListCtrl* list);
    CItem(const CFile& file, SSortState* sortState, CFileListCtrl* list);
    // Copies everything but the cached status text.
    CItem(const CItem& other);

    bool IsEmptySlot() const { return m_emptySlot; }
    bool IsContinuation() const { return m_continuation; }
    bool HasContinuations() const { return m_hasContinuations; }
    std::int32_t GetOwnerBank() const { return m_ownerBank; }
    std::int32_t GetOwnerLocation() const { return m_ownerLocation; }
    void SetEmptySlot(bool on) { m_emptySlot = on; }
    void SetContinuation(bool on) { m_continuation = on; }
    void SetHasContinuations(bool on) { m_hasContinuations = on; }
    void SetOwnerBank(std::int32_t bank) { m_ownerBank = bank; }
    void SetOwnerLocation(std::int32_t location) { m_ownerLocation = location; }
    std::int32_t GetBank() const { return meta.GetBank(); }
    std::int32_t GetLocation() const { return meta.GetLocation(); }
    SFileLocation GetLocationRecord() const { return SFileLocation(GetPartition(), GetBank(), GetLocation()); }

    wxString GetStatusText() const { return m_statusText; }
    bool HasStatusText() const { return m_statusCached; }
    void SetStatusText(const wxString& text)
    {
        m_statusText = text;
        m_statusCached = true;
    }
    void ClearStatusText() { m_statusCached = false; }

    SSortState* GetSortState() const { return m_sortState; }
    // Location order (bank key, then location) by the sort state of this item;
    // with tieBreak and a descending sort the answer is reversed.
    bool LessByLocation(const CItem& other, bool tieBreak) const;

private:
    bool m_emptySlot = true;
    bool m_continuation = false;
    bool m_hasContinuations = false;
    std::int32_t m_ownerBank = -1;
    std::int32_t m_ownerLocation = -1;
    SSortState* m_sortState = nullptr;
    CFileListCtrl* m_list = nullptr;
    wxString m_statusText;
    bool m_statusCached = false;
};

// The display order of a list.
struct SSortState {
    std::int32_t column = 0;
    std::int32_t descending = 0;
    bool bankOrderActive = false;
    const std::int32_t* bankOrder = nullptr;
    std::int32_t bankOrderSize = 6;
    std::vector<CItem*> items; // display order; the list owns the items
    bool bankOrderEnabled = false;
    std::int32_t bankOrderTable[6] = {0, 1, 2, 3, 4, 5};
    bool categoryByListOrder = false;

    void Set(std::int32_t c, std::int32_t d)
    {
        column = c;
        descending = d;
    }
    // The same column again flips the direction; another keeps it.
    void ClickColumn(std::int32_t c);
    void Sync();
    void SetItems(const std::vector<CItem*>& rows) { items = rows; }
    void ClearItems() { items.clear(); }
    void SetCategoryByListOrder(bool on) { categoryByListOrder = on; }
    // Status texts come from the list (column 8).
    void Sort(CFileListCtrl* list);
    CItem* At(std::size_t index) const { return index < items.size() ? items[index] : nullptr; }
    // 0xFFFFFFFF when absent.
    std::uint32_t IndexOf(const CItem* item) const;
    std::int32_t GetColumn() const { return column; }
    bool IsDescending() const { return descending == 1; }
};

// File locations of one partition as drag data, in the "IDListFormat" form:
// partition, count, then bank and location of each file, all unsigned 32-bit
// words, most significant byte first.
class IDListDataObject : public wxDataObjectSimple {
public:
    static const wxString FORMAT_NAME;

    // To receive: partition -1 until data arrives.
    IDListDataObject();
    // To send the files of that partition.
    explicit IDListDataObject(std::int32_t partition);

    void Add(std::int32_t bank, std::int32_t location) { m_locations.emplace_back(m_partition, bank, location); }
    std::int32_t GetPartition() const { return m_partition; }
    const LocationList& GetLocations() const { return m_locations; }
    // True once after a successful SetData.
    bool TakeReceived();

    size_t GetDataSize() const override;
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t length, const void* buffer) override;

private:
    std::int32_t m_partition = -1;
    LocationList m_locations;
    bool m_received = false;
};

// A control that takes drops of desktop files and of "IDListFormat" data.
class IRecvDropControl {
public:
    virtual wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) = 0;
    virtual void OnDragLeave() = 0;
    virtual wxDragResult OnDropFiles(wxCoord x, wxCoord y, const wxFileDataObject& data,
                                     wxDragResult suggested) = 0;
    virtual wxDragResult OnDropIDList(wxCoord x, wxCoord y, const IDListDataObject& data,
                                      wxDragResult suggested) = 0;
    virtual ~IRecvDropControl() = default;
};

// The drop target of a librarian list: desktop file names (preferred) or
// "IDListFormat" data, each handed to the receiver once per drop.
class CLibrarianDropTarget : public wxDropTarget {
public:
    explicit CLibrarianDropTarget(IRecvDropControl* receiver);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override { return true; }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    wxFileDataObject* GetFilePart() const { return m_files; }
    IDListDataObject* GetIDListPart() const { return m_ids; }
    // What OnData does once the toolkit has fetched the data (tests call it
    // after filling the parts as a drop would).
    wxDragResult Deliver(wxCoord x, wxCoord y, wxDragResult suggested);

private:
    IRecvDropControl* m_receiver;
    wxFileDataObject* m_files;
    IDListDataObject* m_ids;
};

// The drag source of a list: the desktop's standard cursors.
class CDropSource : public wxDropSource {
public:
    explicit CDropSource(wxWindow* window) : wxDropSource(window) {}
    bool GiveFeedback(wxDragResult) override { return false; }
};

} // namespace Kestor::FileManager::View
