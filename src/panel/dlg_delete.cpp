// The sample-memory-full dialog.
#include "dlg_delete.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

using Kestor::FileManager::View::CFileListSimple;

// Run-time class information without a default constructor, so the dialog cannot be created by
// name. It must stay paired with the declaring macro in the class.
wxIMPLEMENT_ABSTRACT_CLASS(CDlgDelete, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CDlgDelete, wxDialog)
    EVT_CLOSE(CDlgDelete::OnClose)
    EVT_BUTTON(CDlgDelete::ID_DELETE_BUTTON, CDlgDelete::OnDelete)
    EVT_BUTTON(CDlgDelete::ID_CANCEL_BUTTON, CDlgDelete::OnCancel)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CDlgDelete::OnSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CDlgDelete::OnSelectionChanged)
    EVT_LIST_ITEM_ACTIVATED(wxID_ANY, CDlgDelete::OnItemActivated)
    EVT_TIMER(wxID_ANY, CDlgDelete::OnTimer)
wxEND_EVENT_TABLE();
// clang-format on

CDlgDelete::CDlgDelete(Kestor::FileManager::ICommandEx* commands, std::uint32_t partition,
                       std::int32_t requiredBlocks, bool browse)
    : wxDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "Sample Memory Full", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_commands(commands), m_partition(partition), m_requiredBlocks(browse ? 0 : requiredBlocks),
      m_timer(this), m_browse(browse)
{
    // Builds the controls from top to bottom. The closing call to Update needs the list, the
    // selected-space text and the Delete button to exist, so it has to stay behind their creation.
    auto* main = new wxBoxSizer(wxVERTICAL);
    if (browse) {
        SetTitle("Browse Samples");
    } else {
        main->AddSpacer(10);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
                 0, wxALL, 20);
        m_message = new wxStaticText(
            this, wxID_ANY,
            "The Sample memory is full. Please select which sample(s) to delete, to fit your generated sample.");
        row->Add(m_message, 0, wxALIGN_CENTER_VERTICAL | wxALL, 20);
        main->Add(row, 0, 0, 0);
    }

    // The partition's banks and whether the model's sample partition has categories.
    const Kestor::FileManager::CPartition* records = commands ? commands->GetPartition(partition) : nullptr;
    // Without commands or without a partition record the bank count is 0, which switches both the
    // bank and the category column off below.
    const std::uint32_t banks = records ? records->GetInfo().bankCount : 0;
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    const bool categories = model && model->FindPartition("Samp Lib").HasCategories();

    CFileListSimple::SOptions options(0);
    // Bank and category columns exclude each other: two banks show the bank column, exactly one
    // bank shows categories if the model has them.
    options.showBank = banks > 1;
    options.showSize = true;
    options.showCategory = banks == 1 && categories;
    options.showInfo = true;
    m_list = new CFileListSimple(this, wxID_ANY, banks <= 1 ? FromDIP(wxSize(600, 300)) : FromDIP(wxSize(700, 350)),
                                 options, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_list->SetMultiSelection(true);
    main->Add(m_list, 1, wxEXPAND | wxALL, 20);

    // Adds a label with an empty text beside it and hands that text back through the reference, so
    // the member passed in can be filled by Update later.
    auto addValueRow = [&](const wxString& label, wxStaticText*& value) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->AddSpacer(20);
        row->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxSize(FromDIP(100), -1)), 0, wxALL, 5);
        value = new wxStaticText(this, wxID_ANY, wxString());
        row->Add(value, 0, wxALL, 5);
        main->Add(row, 0, 0, 0);
    };
    // In browse mode m_required stays null, which is why Update tests it before setting its label.
    if (!browse)
        addValueRow("Required space", m_required);
    addValueRow("Selected space", m_selected);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddSpacer(10);
    auto* tip = new wxStaticText(this, wxID_ANY, "Tip: Use Shift and Ctrl to select multiple samples in list.");
    tip->SetForegroundColour(wxColour(127, 127, 127, 255));
    bottom->Add(tip, 0, wxALL | wxCENTER, 20);
    bottom->AddStretchSpacer(1);
    // Cancel is made first, so it comes first in the keyboard order.
    m_cancel = new wxButton(this, ID_CANCEL_BUTTON, "Cancel");
    // Made after Cancel but added to the sizer before it, so Delete stands to the left although
    // Cancel comes first in the keyboard order.
    m_delete = new wxButton(this, ID_DELETE_BUTTON, "Delete", wxDefaultPosition, wxSize(FromDIP(150), -1));
    m_delete->Disable();
    bottom->Add(m_delete, 0, wxALL, 20);
    bottom->Add(m_cancel, 0, wxALL, 20);
    main->Add(bottom, 0, wxEXPAND | wxALL, 0);

    SetSizerAndFit(main);
    // The buttons use the dialog's own ids, not wxID_CANCEL and wxID_OK, so the dialog has to be
    // told which one Escape stands for and which one confirms.
    SetEscapeId(ID_CANCEL_BUTTON);
    SetAffirmativeId(ID_DELETE_BUTTON);

    m_list->SetFiles(commands, partition);
    Update();
    Centre(wxBOTH);
}

CDlgDelete::~CDlgDelete()
{
    // Stops a pending one-shot so that no tick arrives while the window is being torn down.
    m_timer.Stop();
}

void CDlgDelete::GetSelection(Kestor::FileManager::LocationList& locations) const
{
    m_list->GetSelected(locations);
}

std::uint32_t CDlgDelete::BlocksOf(std::uint32_t size) const
{
    // The partition is looked up on each call and not kept. With no partition the answer is 0
    // blocks.
    const Kestor::FileManager::CPartition* partition = m_commands ? m_commands->GetPartition(m_partition) : nullptr;
    return partition ? partition->GetBlocks(size) : 0;
}

void CDlgDelete::Update()
{
    // Runs once from the constructor and then from the timer. It reads the selection anew each
    // time, so nothing has to be kept in step between calls.
    const Kestor::FileManager::CPartition* partition = m_commands ? m_commands->GetPartition(m_partition) : nullptr;
    Kestor::FileManager::LocationList locations;
    m_list->GetSelected(locations);
    // Blocks are counted file by file and summed in 64 bits, so a large selection cannot overflow.
    // A location whose file is not found adds no blocks but still counts as a row in the button's
    // label.
    std::int64_t selectedBlocks = 0;
    for (const Kestor::FileManager::SFileLocation& location : locations) {
        Kestor::FileManager::CFile* file = nullptr;
        if (partition && partition->FindFile(location, file) == 0 && file)
            selectedBlocks += BlocksOf(file->meta.GetSize());
    }
    static const Kestor::FileManager::View::CFormatDummy& none = Kestor::FileManager::View::CFormatDummy::Get();
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    // Both arms are cast to the formatter base so that the conditional has one type and binds a
    // reference instead of making a copy. Without a model the dummy formatter does the work.
    const Kestor::FileManager::View::IFormatter& formatter =
        model ? static_cast<const Kestor::FileManager::View::IFormatter&>(model->GetPartition(m_partition))
              : static_cast<const Kestor::FileManager::View::IFormatter&>(none);
    const std::int64_t blockSize = partition ? partition->GetInfo().blockSize : 0;
    auto sizeText = [&](std::int64_t blocks) {
        // The formatter takes 32 bits, so the product is formed in 64 bits and limited first: 5 GB
        // worth of blocks is passed on as 0xFFFFFFFF instead of wrapping to a small size.
        return formatter.FormatSize(static_cast<std::uint32_t>(std::clamp<std::int64_t>(blocks * blockSize, 0, 0xFFFFFFFFLL)));
    };
    if (m_required)
        m_required->SetLabel(sizeText(m_requiredBlocks));
    // With 10 blocks required and 4 selected, 6 remain. With 12 selected the result is -2, which
    // is shown as 0 but still enables Delete below.
    const std::int64_t remaining = (m_browse ? 0 : m_requiredBlocks) - selectedBlocks;
    const std::int64_t remainingShown = std::max<std::int64_t>(remaining, 0);
    if (selectedBlocks == 0) {
        m_selected->SetLabel("Please select the sample(s) you wish to delete.");
    } else {
        const wxString note = remainingShown == 0
                                  ? wxString("press delete to continue")
                                  : wxString::Format("%s left to select", sizeText(remainingShown));
        m_selected->SetLabel(wxString::Format("%s (%s)", sizeText(selectedBlocks), note));
    }
    const size_t rows = locations.size();
    // Gives "Delete", "Delete 1 Sample" or "Delete 3 Samples", following the number of rows and
    // not their size.
    m_delete->SetLabel(rows == 0 ? wxString("Delete")
                                 : wxString::Format("Delete %zu Sample%s", rows, rows > 1 ? "s" : ""));
    m_delete->Enable(m_browse ? rows > 0 : remaining <= 0);
    // The new labels can be wider or narrower than the old ones, so the sizers have to place the
    // controls again.
    Layout();
}

void CDlgDelete::OnClose(wxCloseEvent&)
{
    // Ends the modal loop with the same result as Cancel, so the caller has one case to handle for
    // both.
    EndModal(wxID_CANCEL);
}

void CDlgDelete::OnDelete(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void CDlgDelete::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void CDlgDelete::OnSelectionChanged(wxListEvent&)
{
    // The texts follow the selection once it rests (a Shift range: once).
    m_timer.StartOnce(kSelectionDelayMs);
}

// Handling the event without skipping it makes a double click or Enter on a row do nothing.
void CDlgDelete::OnItemActivated(wxListEvent&) {}

void CDlgDelete::OnTimer(wxTimerEvent&)
{
    Update();
}
