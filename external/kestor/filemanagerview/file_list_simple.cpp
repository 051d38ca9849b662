// The simple file list.
#include "file_list_simple.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/settings.h>

namespace Kestor::FileManager::View {

void SListColours::Build()
{
    dark = wxSystemSettings::GetAppearance().IsDark();
    primaryText = dark ? wxColour(200, 200, 200) : wxColour(0, 0, 0);
    secondaryText = primaryText;
    dropHighlight = wxColour(220, 220, 220);
    errorBackground = wxColour(255, 118, 118);
    warningBackground = wxColour(255, 224, 139);
}

SListColours& GetListColours()
{
    static SListColours colours = [] {
        SListColours c;
        c.Build();
        return c;
    }();
    return colours;
}

CFileListSimple::CFileListSimple(wxWindow* parent, wxWindowID id, const wxSize& size, const SOptions& options,
                                 const wxFont& font)
    : wxListCtrl(parent, id, wxDefaultPosition, size, wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator,
                 "listCtrl"),
      m_options(options)
{
    SetFont(font);
    const struct {
        const char* title;
        bool shown;
        int width;
        wxListColumnFormat format;
    } columns[COL_COUNT] = {
        {"", false, 0, wxLIST_FORMAT_LEFT},
        {"Slot", true, 50, wxLIST_FORMAT_RIGHT},
        {"Bank", options.bank, 60, wxLIST_FORMAT_LEFT},
        {"Loc", true, 50, wxLIST_FORMAT_RIGHT},
        {"Name", true, 220, wxLIST_FORMAT_LEFT},
        {"Size", options.size, 80, wxLIST_FORMAT_RIGHT},
        {"Category", options.category, 110, wxLIST_FORMAT_LEFT},
        {"Info", options.info, 170, wxLIST_FORMAT_LEFT},
    };
    for (int i = 0; i < COL_COUNT; ++i)
        InsertColumn(i, columns[i].title, columns[i].format, columns[i].shown ? FromDIP(columns[i].width) : 0);
}

void CFileListSimple::SetMultiSelection(bool multiple)
{
    SetSingleStyle(wxLC_SINGLE_SEL, !multiple);
}

void CFileListSimple::SetFiles(ICommandEx* commands, std::uint32_t partitionIndex)
{
    DeleteAllItems();
    m_rows.clear();
    const CPartition* partition = commands ? commands->GetPartition(partitionIndex) : nullptr;
    if (!partition)
        return;
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    const IFormatter& formatter = model ? static_cast<const IFormatter&>(model->GetPartition(partitionIndex))
                                        : static_cast<const IFormatter&>(CFormatDummy::Get());
    const bool samples = partition->GetName() == "Samp Lib";
    long row = 0;
    for (const auto& [location, file] : partition->GetFileMap()) {
        const long item = InsertItem(row, wxString());
        SetItem(item, COL_SLOT, wxString::Format("%ld", row + 1));
        if (m_options.bank && location.bank >= 0) {
            const wxString& bankName =
                location.bank < 32 ? partition->GetInfo().banks[static_cast<size_t>(location.bank)].GetName()
                                   : wxString();
            SetItem(item, COL_BANK,
                    bankName.empty() || bankName == "Undefined" ? wxString::Format("%d", location.bank + 1) : bankName);
        }
        SetItem(item, COL_LOC, formatter.FormatLocation(static_cast<std::uint32_t>(location.location)));
        SetItem(item, COL_NAME, formatter.FormatName(file->meta.GetName()));
        if (m_options.size) {
            const std::uint32_t size = file->meta.GetSize();
            SetItem(item, COL_SIZE, size == 0xFFFFFFFFu ? wxString() : formatter.FormatSize(size));
        }
        if (m_options.category)
            SetItem(item, COL_CATEGORY, formatter.FormatCategory(file->meta.GetCategory()));
        if (m_options.info) {
            wxString info = formatter.FormatInfo(file->meta.GetName());
            // A sample's usage: known once its dependencies were read.
            if (samples && file->GetDependencyStatus() == Kestor::Protocol::FileTransfer::CFile::DEPS_VALID &&
                file->GetDependencies().empty())
                info = "Not used by any program";
            SetItem(item, COL_INFO, info);
        }
        SetItemData(item, row);
        m_rows.push_back(location);
        ++row;
    }
}

long CFileListSimple::AddRow(const wxString& slot, const wxString& bank, const wxString& location,
                            const wxString& name, const wxString& size, const wxString& category,
                            const SFileLocation& row, bool warning)
{
    const long item = InsertItem(GetItemCount(), wxString());
    SetItem(item, COL_SLOT, slot);
    if (m_options.bank)
        SetItem(item, COL_BANK, bank);
    SetItem(item, COL_LOC, location);
    SetItem(item, COL_NAME, name);
    if (m_options.size)
        SetItem(item, COL_SIZE, size);
    if (m_options.category)
        SetItem(item, COL_CATEGORY, category);
    if (warning)
        SetItemBackgroundColour(item, GetListColours().warningBackground);
    SetItemData(item, static_cast<long>(m_rows.size()));
    m_rows.push_back(row);
    return item;
}

void CFileListSimple::SetDependencies(const CFile& file, ICommandEx* commands, int direction)
{
    DeleteAllItems();
    m_rows.clear();
    m_counted = 0;
    if (!commands)
        return;
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    const auto formatterOf = [&](std::int32_t partition) -> const IFormatter& {
        if (!model || partition < 0)
            return CFormatDummy::Get();
        return model->GetPartition(static_cast<std::uint32_t>(partition));
    };
    const auto partitionOf = [&](std::int32_t partition) -> const CPartition* {
        return partition >= 0 && static_cast<std::uint32_t>(partition) < commands->GetPartitionCount()
                   ? commands->GetPartition(static_cast<std::uint32_t>(partition))
                   : nullptr;
    };
    const auto bankName = [&](const CPartition* partition, std::int32_t bank) {
        return partition && bank >= 0 && bank < 32 ? partition->GetInfo().banks[static_cast<size_t>(bank)].GetName()
                                                   : wxString();
    };
    if (direction == 1) {
        LocationList users;
        Util::CDepQuery(*commands).GetUsers(const_cast<CFile&>(file).GetFileLocation(), users);
        m_counted = static_cast<std::int32_t>(users.size());
        for (const SFileLocation& at : users) {
            const CPartition* partition = partitionOf(at.partition);
            const CFile* user = partition ? partition->FindFile(at) : nullptr;
            if (!user) {
                AddRow(wxString(), wxString(), wxString(), "ERROR: refPart.GetFile failed", wxString(), wxString(),
                       SFileLocation(), false);
                continue;
            }
            const IFormatter& formatter = formatterOf(at.partition);
            AddRow(wxString(), bankName(partition, at.bank), " " + formatter.FormatLocation(at.location),
                   user->meta.GetName(), " " + formatter.FormatSize(user->meta.GetSize()),
                   " " + formatter.FormatCategory(user->meta.GetCategory()), at, false);
        }
        SetColumnWidth(COL_SLOT, 0);
        return;
    }
    const Kestor::Product::SPartition* own = model ? &model->GetPartition(static_cast<std::uint32_t>(
                                                         std::max<std::int32_t>(file.GetPartition(), 0)))
                                                   : nullptr;
    const bool slots = own && own->GetNaming().slotsLabelled;
    const std::vector<SDepSpec>& records = file.GetDependencies();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SDepSpec& record = records[i];
        if (record.partition == -1)
            continue;
        const CPartition* partition = partitionOf(record.partition);
        const wxString partitionName = partition ? partition->GetName() : wxString();
        const wxString noun = model ? model->GetPartitionByName(partitionName).GetItemNoun() : wxString();
        const Util::CDepView view(*commands, record, partitionName, noun);
        wxString bank, location, size, category;
        SFileLocation row;
        bool warning = false;
        if (view.IsPresent()) {
            ++m_counted;
            CFile* target = nullptr;
            if (view.FindTarget(&target) && target) {
                const SFileLocation& at = target->GetFileLocation();
                const IFormatter& formatter = formatterOf(at.partition);
                bank = bankName(partition, at.bank);
                location = " " + formatter.FormatLocation(at.location);
                size = " " + formatter.FormatSize(target->meta.GetSize());
                if (m_options.category)
                    category = " " + formatter.FormatCategory(target->meta.GetCategory());
                row = at;
            } else {
                warning = true;
            }
        }
        wxString name;
        if (warning) {
            name = "Not found: " + view.GetText();
        } else if (view.TargetHasDependencies() && !view.IsComplete()) {
            warning = true;
            name = view.GetText() + " missing piano/sample";
        } else {
            name = view.GetText();
        }
        // The slot's own name ("Piano A"), its partition's where it has none.
        wxString slot;
        if (slots && i < own->GetNaming().slotCount && i < Kestor::Product::SPartition::kMaxSlots) {
            const auto& naming = own->GetNaming();
            const auto& entry = naming.slots[i];
            slot = entry.labelIndex < naming.labels.size() && !naming.labels[entry.labelIndex].empty()
                       ? naming.labels[entry.labelIndex]
                       : naming.GetSlotText(static_cast<std::uint32_t>(i));
        }
        AddRow(slot, bank, location, name, size, category, row, warning);
    }
    if (slots) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        column.SetText(own->GetNaming().slotWord.empty() ? wxString("Slot") : own->GetNaming().slotWord);
        SetColumn(COL_SLOT, column);
    }
    SetColumnWidth(COL_SLOT, slots ? wxLIST_AUTOSIZE_USEHEADER : 0);
    SetColumnWidth(COL_NAME, wxLIST_AUTOSIZE_USEHEADER);
}

bool CFileListSimple::GetFirstSelected(SFileLocation& location) const
{
    const long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item == -1)
        return false;
    const auto row = static_cast<size_t>(GetItemData(item));
    if (row >= m_rows.size() || m_rows[row].partition < 0)
        return false;
    location = m_rows[row];
    return true;
}

void CFileListSimple::GetSelected(LocationList& locations) const
{
    long item = -1;
    while ((item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1) {
        const auto row = static_cast<size_t>(GetItemData(item));
        if (row < m_rows.size())
            locations.push_back(m_rows[row]);
    }
}

} // namespace Kestor::FileManager::View
