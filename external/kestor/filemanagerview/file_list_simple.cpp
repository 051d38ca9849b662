// The simple file list.
#include "file_list_simple.h"

#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::FileManager::View {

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
