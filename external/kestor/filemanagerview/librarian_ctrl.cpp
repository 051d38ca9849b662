// The librarian panel: its controls, its copy of the partition, the bank
// choice, the search and the selection of command results.
#include "kestor/filemanagerview/librarian_ctrl.h"

#include "kestor/base/temp_folder.h"
#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

namespace Kestor::FileManager::View {

// Each macro allocates its event type number at run time, so these values can't serve as case
// labels and OnListCommand compares its types with if statements. SendEvent is the helper that
// raises this panel's events.
wxDEFINE_EVENT(EVT_LIBRARIAN_ACTIVATED, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIBRARIAN_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIBRARIAN_SUBSTITUTE, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIBRARIAN_SUBSTITUTE_FILE, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIBRARIAN_RELINK, wxCommandEvent);
wxDEFINE_EVENT(EVT_LIBRARIAN_RELINK_CHOICE, wxCommandEvent);

// The macro lets wxWidgets create the panel by class name, which needs the constructor without
// arguments below.
wxIMPLEMENT_DYNAMIC_CLASS(CLibrarianCtrl, wxPanel);

namespace {

// The factory lives inside the function, so it is built on first use whatever the order of static
// initialisation. It is returned by reference because SetTimerFactory assigns to it.
Kestor::TimerFactory& SearchTimers()
{
    static Kestor::TimerFactory factory;
    return factory;
}

// The magnifier of the search box, drawn at the size asked for.
wxBitmap Magnifier(int size)
{
    wxBitmap bitmap(size, size, 32);
    bitmap.UseAlpha();
    wxImage image(size, size);
    image.InitAlpha();
    // The proportions follow the size. At 18 pixels the ring has radius 5.4 around (7.2, 7.2) and
    // a stroke of 2; below about 13.5 pixels the stroke stops shrinking at 1.5.
    const double r = size * 0.30;
    const double cx = size * 0.40, cy = size * 0.40;
    const double stroke = std::max(1.5, size / 9.0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances are taken from the middle of the pixel, hence the half.
            const double px = x + 0.5, py = y + 0.5;
            const double d = std::hypot(px - cx, py - cy);
            // Coverage fades over one pixel at the ring's edges. With a stroke of 2 the value is
            // 1.5 minus the distance from the ring line, so it is full up to 0.5 pixels away and
            // zero from 1.5.
            double a = std::clamp(stroke / 2 + 0.5 - std::fabs(d - r), 0.0, 1.0);
            // The handle, from the ring to the lower right corner.
            const double hx = px - cx, hy = py - cy;
            // These two turn the offset by 45 degrees: along runs down the diagonal, across is the
            // distance from it. At size 18 the handle therefore covers along from 5.4 to 14.4.
            const double along = (hx + hy) / std::sqrt(2.0);
            const double across = std::fabs(hx - hy) / std::sqrt(2.0);
            if (along > r && along < size * 0.80)
                a = std::max(a, std::clamp(stroke * 0.75 + 0.5 - across, 0.0, 1.0));
            // Every pixel has the same grey and the shape lies in the alpha alone, so the edges
            // blend with whatever background the panel has.
            image.SetRGB(x, y, 128, 128, 128);
            image.SetAlpha(x, y, static_cast<unsigned char>(a * 255));
        }
    return wxBitmap(image);
}

} // namespace

// ---- abilities and the rename lookup ----------------------------------------------

SPartitionAbilities SPartitionAbilities::Of(const SPartitionInfo& info)
{
    // The partition list names no flags for these: every partition the
    // librarian shows takes the file commands, and the file manager refuses
    // what the instrument cannot do. Duplicating needs the partition's
    // duplicate flag (byte 3); dates are shown where files are dated (byte 9).
    SPartitionAbilities a;
    // A nonzero byte 0 turns off all the file commands at once, duplicating included. Dates don't
    // depend on it.
    const bool shown = info.flags[0] == 0;
    a.download = shown;
    a.remove = shown;
    a.move = shown;
    a.swap = shown;
    a.rename = shown;
    a.duplicate = shown && info.flags[3] != 0;
    a.dates = info.flags[9] != 0;
    return a;
}

// Takes a copy of the live partition, so the lookup can try a rename without calling Rename on the
// live one. A null command, an index out of range or a null partition leaves m_partition empty,
// and each method below handles that case.
CLookup::CLookup(ICommandEx* command, std::int32_t partition)
{
    if (command && partition >= 0 && static_cast<std::uint32_t>(partition) < command->GetPartitionCount())
        if (const CPartition* live = command->GetPartition(static_cast<std::uint32_t>(partition)))
            m_partition = std::make_unique<CPartition>(*live);
}

// Returns the partition's own result code, or 1 when there is no partition to rename in.
std::uint32_t CLookup::Rename(const SFileLocation& location, const wxString& name)
{
    return m_partition ? m_partition->RenameFile(location, name) : 1;
}

// A name counts as taken when a file at another place has it. A file that keeps its own name is
// found at its own bank and location, and so does not block itself.
bool CLookup::IsNameTaken(const SFileLocation& location, const wxString& name)
{
    if (!m_partition)
        return false;
    CFile* file = nullptr;
    if (m_partition->FindFileByName(name, file, true) != 0 || !file)
        return false;
    const SFileLocation& at = file->GetFileLocation();
    return at.bank != location.bank || at.location != location.location;
}

// Returns the text of the name check, which is given the location as well as the name. Without a
// partition the text is empty, just as IsNameTaken then answers false.
wxString CLookup::CheckRules(const SFileLocation& location, const wxString& name) const
{
    if (!m_partition)
        return wxString();
    return Kestor::FileManager::Util::CheckFileName(*m_partition, name, location).text;
}

// ---- construction -----------------------------------------------------------------

void CLibrarianCtrl::SetTimerFactory(Kestor::TimerFactory factory)
{
    SearchTimers() = std::move(factory);
}

// Creates no controls and no search timer. Methods that use the list, the bank choice or the
// search box need a panel built with the other constructor.
CLibrarianCtrl::CLibrarianCtrl()
{
    m_shownBankCounts.fill(0);
    // No bank can hold -1 files, so the first comparison in UpdateBankChoice fails and the choice
    // gets filled even for a partition without files.
    m_shownBankCounts[0] = -1;
}

CLibrarianCtrl::CLibrarianCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name)
{
    const Kestor::TimerFactory factory = SearchTimers() ? SearchTimers() : Kestor::MakeToolkitTimers();
    // The callback holds this panel's pointer, so the timer must not outlive the panel.
    m_searchTimer = factory([this] { Search(); });
    m_shownBankCounts.fill(0);
    m_shownBankCounts[0] = -1;
    m_transcodeHelper = std::make_unique<Kestor::FileManager::Util::CTranscodeHelper>(this);

    const int border = Kestor::Art::ScaleInt(10);
    m_fileList = new CFileListCtrl(this, this, ID_LIST);
    // Panels side by side share their width evenly, whatever their columns.
    m_fileList->SetMinSize(Kestor::Art::ScaleSize(200, 120));
    m_bankChoice = new wxChoice(this, ID_BANK_CHOICE, wxDefaultPosition, Kestor::Art::ScaleSize(200, -1), 0,
                                nullptr, 0, wxDefaultValidator, "choice");
    m_bankLabel = new wxStaticText(this, wxID_ANY, "Bank:", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_searchBox = new wxTextCtrl(this, ID_SEARCH, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_RICH | wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    // From a scale of 1.5 upwards the magnifier is drawn with 36 pixels a side instead of 18, so
    // it doesn't have to be enlarged from the small drawing.
    const bool doubled = GetContentScaleFactor() >= 1.5;
    auto* magnifier = new wxStaticBitmap(this, wxID_ANY, Magnifier(doubled ? 36 : 18), wxDefaultPosition,
                                         wxDefaultSize, 0, "staticBitmap");
    m_clearButton = new wxButton(this, ID_CLEAR, "Clear", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                 wxDefaultValidator, "button");
    // The search box starts empty, so there is nothing to clear yet. Search enables the button
    // once there is text.
    m_clearButton->Disable();

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_bankLabel, 0, wxALIGN_CENTER | wxLEFT, border);
    top->Add(m_bankChoice, 0, wxALL, border);
    top->AddStretchSpacer(1);
    top->AddStretchSpacer(1);
    auto* search = new wxBoxSizer(wxHORIZONTAL);
    search->Add(magnifier, 0, wxALIGN_CENTER | wxTOP | wxLEFT, border);
    search->Add(m_searchBox, 0, wxALIGN_CENTER | wxTOP | wxLEFT, border);
    search->Add(m_clearButton, 0, wxALIGN_CENTER | wxTOP | wxLEFT | wxRIGHT, border);
    top->Add(search, 0, wxBOTTOM, 4);
    main->Add(top, 0, wxEXPAND | wxTOP, 2);
    auto* list = new wxBoxSizer(wxHORIZONTAL);
    list->Add(m_fileList, 1, wxEXPAND | wxALL, border);
    main->Add(list, 1, wxEXPAND, 0);
    SetSizer(main);

    Bind(wxEVT_CHOICE, &CLibrarianCtrl::OnBankChoice, this, ID_BANK_CHOICE);
    Bind(wxEVT_TEXT, &CLibrarianCtrl::OnSearchText, this, ID_SEARCH);
    // Key events don't travel up to the parent window as command events do, so this handler is
    // bound to the search box itself and not to the panel.
    m_searchBox->Bind(wxEVT_KEY_DOWN, &CLibrarianCtrl::OnSearchKey, this);
    Bind(wxEVT_BUTTON, &CLibrarianCtrl::OnClear, this, ID_CLEAR);
    // In the braces the event tags become plain type numbers, which Bind does not accept. Each one
    // is wrapped in a tag again to tell Bind that the handler takes a wxCommandEvent.
    for (const wxEventType type :
         {EVT_FILELIST_DELETE, EVT_FILELIST_DELETE_FROM_QUEUE, EVT_FILELIST_DOWNLOAD, EVT_FILELIST_UPLOAD,
          EVT_FILELIST_ACTIVATED, EVT_FILELIST_RENAME, EVT_FILELIST_DUPLICATE, EVT_FILELIST_SUBSTITUTE,
          EVT_FILELIST_RELINK, EVT_FILELIST_RELINK_CHOICE, EVT_FILELIST_UPLOAD_TO_BUNDLE})
        Bind(wxEventTypeTag<wxCommandEvent>(type), &CLibrarianCtrl::OnListCommand, this);
    for (const wxEventType type : {EVT_FILELIST_SELECTED, EVT_FILELIST_DESELECTED, EVT_FILELIST_REFRESH})
        Bind(wxEventTypeTag<wxCommandEvent>(type), &CLibrarianCtrl::OnListPassOn, this);
    // Just the column titles are set here, since no partition has been received yet.
    RefreshList(true);
}

CLibrarianCtrl::~CLibrarianCtrl()
{
    // The timer goes first because its callback runs Search, which uses the list and the files
    // released below.
    m_searchTimer.reset();
    m_files.DeleteAll();
    // The list asks this panel for texts while it goes: it goes first.
    if (m_fileList) {
        m_fileList->Destroy();
        m_fileList = nullptr;
    }
    m_unzipFolder.reset();
    m_transcodeHelper.reset();
}

// ---- set-up -----------------------------------------------------------------------

void CLibrarianCtrl::SetCommand(ICommand* command)
{
    m_command = command;
    if (m_command)
        m_command->Attach(m_partitionIndex, this);
}

void CLibrarianCtrl::SetPartitionIndex(std::int32_t index)
{
    m_partitionIndex = index;
    RefreshList(true);
}

// A null table or a count of zero or less switches the order off. At most six entries are copied,
// and with a shorter table the remaining entries keep their earlier values.
void CLibrarianCtrl::SetBankOrder(const std::int32_t* table, std::int32_t count)
{
    m_bankOrderOn = table && count > 0;
    if (m_bankOrderOn)
        for (std::int32_t i = 0; i < std::min<std::int32_t>(count, 6); ++i)
            m_bankOrder[i] = table[i];
    m_fileList->SetBankOrder(table, count);
}

void CLibrarianCtrl::SetViewSettings(const SViewSettings& settings)
{
    m_viewSettings = settings;
    m_fileList->SetViewSettings(settings);
}

// The mode reaches the list as an argument of SetFiles, so the list has to be filled again for it
// to take effect.
void CLibrarianCtrl::SetOrganizeMode(bool on)
{
    m_organizeMode = on;
    RefreshList();
}

void CLibrarianCtrl::SetLoadMode(bool on)
{
    m_fileList->SetLoadMode(on);
}

void CLibrarianCtrl::SetQueueMode(bool on)
{
    m_fileList->SetQueueMode(on);
}

void CLibrarianCtrl::SetParentDragDrop(IParentDragDrop* parent)
{
    m_fileList->SetParentDragDrop(parent);
}

// A disabled panel doesn't take the keyboard focus, but the list is told its active state either
// way.
void CLibrarianCtrl::SetActive(bool on)
{
    if (on && IsEnabled())
        m_fileList->SetFocus();
    m_fileList->SetActive(on);
}

// The list is switched along with the panel. The return value speaks for the panel alone: true
// when its own state changed.
bool CLibrarianCtrl::Enable(bool enable)
{
    const bool changed = wxPanel::Enable(enable);
    m_fileList->Enable(enable);
    return changed;
}

bool CLibrarianCtrl::IsDragging() const
{
    return m_fileList->IsDragging();
}

std::int32_t CLibrarianCtrl::GetDragCount() const
{
    return m_fileList->GetDragCount();
}

wxString CLibrarianCtrl::GetUnzipFolder() const
{
    return m_unzipFolder ? m_unzipFolder->GetPath() : wxString();
}

// ---- banks ------------------------------------------------------------------------

std::int32_t CLibrarianCtrl::TranslateBank(std::int32_t bank) const
{
    // The order is its own inverse; the all-banks position and anything
    // above 5 stay.
    if (!m_bankOrderOn || bank < 0 || bank > 5 || static_cast<std::uint32_t>(bank) == m_info.bankCount)
        return bank;
    return m_bankOrder[bank];
}

// The number of locations in a bank. A bank the partition does not have, or one with a negative
// size, counts as empty, so callers can use the result as a limit without checking the bank first.
std::int32_t CLibrarianCtrl::BankSize(std::int32_t bank) const
{
    if (bank < 0 || static_cast<std::uint32_t>(bank) >= std::min<std::uint32_t>(m_info.bankCount, 32))
        return 0;
    return std::max(m_info.banks[static_cast<std::size_t>(bank)].GetSize(), 0);
}

// Turns the position in the choice into a bank number. The last entry, for all banks, comes back
// as the bank count, and no selection as NO_BANK.
std::uint32_t CLibrarianCtrl::GetSelectedBank() const
{
    const int position = m_bankChoice->GetSelection();
    if (position == wxNOT_FOUND)
        return NO_BANK;
    return static_cast<std::uint32_t>(TranslateBank(position));
}

// Both ALL_BANKS and NO_BANK choose the last entry. A position the choice does not have leaves the
// selection as it is, and the panel then refreshes for that one.
void CLibrarianCtrl::SelectBank(std::uint32_t bank)
{
    std::int32_t position;
    if (bank == ALL_BANKS || bank == NO_BANK)
        position = static_cast<std::int32_t>(m_info.bankCount);
    else
        position = TranslateBank(static_cast<std::int32_t>(bank));
    if (position >= 0 && static_cast<unsigned>(position) < m_bankChoice->GetCount())
        m_bankChoice->SetSelection(position);
    // Setting the selection from code raises no choice event, so the steps of OnBankChoice are run
    // by hand.
    BankChosen();
}

void CLibrarianCtrl::OnBankChoice(wxCommandEvent&)
{
    BankChosen();
}

void CLibrarianCtrl::BankChosen()
{
    m_currentBank = GetSelectedBank();
    // A current bank equal to the bank count stands for all banks; IsAllBanks tests for exactly
    // that.
    if (m_currentBank == NO_BANK)
        m_currentBank = m_info.bankCount;
    // The old selection is dropped before the list is refilled, so that files of the bank left
    // behind don't stay selected.
    m_fileList->DeselectAll();
    RefreshList();
    if (IsEnabled())
        m_fileList->SetFocus();
    m_fileList->SetActive(true);
}

// Callers get the constant ALL_BANKS and never the internal value, which changes with the number
// of banks in the partition.
std::uint32_t CLibrarianCtrl::GetCurrentBank() const
{
    return IsAllBanks() ? ALL_BANKS : m_currentBank;
}

bool CLibrarianCtrl::IsAllBanks() const
{
    return m_currentBank == m_info.bankCount;
}

wxString CLibrarianCtrl::GetBankName(std::int32_t bank) const
{
    if (bank < 0 || bank >= 32)
        return wxString();
    return m_info.banks[static_cast<std::size_t>(bank)].GetName();
}

// Puts the bank name on the left and the file count on the right by filling the gap with spaces,
// measured in the font of the choice.
wxString CLibrarianCtrl::FormatBankLabel(const wxString& name, std::int32_t count)
{
    int width = m_bankChoice->GetClientSize().x;
    // Before the first layout the choice may have no width yet, so its designed width is used
    // instead.
    if (width <= 0)
        width = Kestor::Art::ScaleInt(200);
    // What the choice needs beside its text (frame, arrow) on this desktop.
    const int reserve =
        std::max(Kestor::Art::ScaleInt(24), m_bankChoice->GetSizeFromTextSize(0).x + Kestor::Art::ScaleInt(12));
    wxClientDC dc(m_bankChoice);
    dc.SetFont(m_bankChoice->GetFont());
    const wxString countText = wxString::Format("%d %ss", count, m_viewSettings.itemWord);
    const int space = std::max(1, dc.GetTextExtent(" ").x);
    const int nameWidth = dc.GetTextExtent(name).x;
    const int countWidth = dc.GetTextExtent(countText).x;
    // The gap is divided by the width of a space and rounded. With width 200, name 40, count 50,
    // reserve 30 and a space of 4, 80 pixels are left, which gives 20 spaces.
    const int pad = static_cast<int>(static_cast<float>(width - nameWidth - countWidth - reserve) /
                                         static_cast<float>(space) +
                                     0.5f);
    return name + wxString(' ', pad > 0 ? static_cast<size_t>(pad) : 0) + countText;
}

// Counts the files of each bank, rebuilds the entries if a count or the number of banks has
// changed, and then settles which bank is shown. It works from m_info and m_files, so both must be
// up to date before the call.
void CLibrarianCtrl::UpdateBankChoice()
{
    m_bankChoice->Freeze();
    // Read before Clear, which would lose the selection. This is already a bank number and no
    // longer a position.
    std::uint32_t previous = GetSelectedBank();
    const std::uint32_t bankCount = std::min<std::uint32_t>(m_info.bankCount, 32);
    std::array<std::int32_t, 32> counts{};
    std::int32_t total = 0;
    for (const auto& [location, file] : m_files) {
        if (location.bank >= 0 && location.bank < 32)
            ++counts[static_cast<std::size_t>(location.bank)];
        // The total also takes in files whose bank lies outside 0 to 31, so the entry for all
        // banks can show more than the sum of the others.
        ++total;
    }
    bool same = true;
    for (std::uint32_t b = 0; b < bankCount; ++b)
        if (counts[b] != m_shownBankCounts[b])
            same = false;
    // The choice holds one entry for each bank and one for all of them. If both the counts and the
    // number of entries match, the existing labels stay and the choice doesn't have to be measured
    // and filled again.
    if (bankCount != 0 && !(same && m_bankChoice->GetCount() == bankCount + 1)) {
        m_bankChoice->Clear();
        for (std::uint32_t p = 0; p < bankCount; ++p) {
            m_shownBankCounts[p] = counts[p];
            // Entries follow the order on screen: p is the position, b the bank whose name and
            // count appear there.
            const auto b = static_cast<std::size_t>(TranslateBank(static_cast<std::int32_t>(p)));
            m_bankChoice->Append(FormatBankLabel(m_info.banks[b].GetName(), counts[b]));
        }
        m_bankChoice->Append(FormatBankLabel("All", total));
    }
    // A single bank is always the one shown, and RefreshList hides the choice for it.
    if (bankCount == 1) {
        m_currentBank = 0;
        // Nothing was selected, or the earlier bank number is too high for this partition. Either
        // way the panel falls back to all banks.
        previous = 0;
    } else if (previous == NO_BANK || previous > bankCount) {
        m_currentBank = bankCount;
        previous = bankCount;
    } else {
        // The bank of the choice stays the bank shown.
        m_currentBank = previous;
    }
    const int position = TranslateBank(static_cast<std::int32_t>(previous));
    if (position >= 0 && static_cast<unsigned>(position) < m_bankChoice->GetCount())
        m_bankChoice->SetSelection(position);
    m_bankChoice->Thaw();
}

// ---- the list ---------------------------------------------------------------------

void CLibrarianCtrl::RefreshList(bool columnsOnly)
{
    const bool singleBank = m_info.bankCount == 1;
    m_bankChoice->Show(!singleBank);
    m_bankLabel->Show(!singleBank);
    std::vector<wxString> titles;
    const SPartitionAbilities abilities = SPartitionAbilities::Of(m_info);
    if (m_partitionIndex == -1)
        titles = {"No valid datatype"};
    else
        titles = {"Bank", abilities.ffsid ? "FFSID" : "Location", "Name", "Info", "Version", "Category",
                  "Size", "Date", "Status"};
    if (m_partitionIndex == -1 || columnsOnly) {
        m_fileList->SetColumns(titles);
        Layout();
        return;
    }
    const bool searching = !m_searchBox->IsEmpty();
    // Both sides are compared in capitals, so "gui" finds "Guitar".
    const wxString needle = m_searchBox->GetValue().Upper();
    const bool all = IsAllBanks();
    std::vector<CFile*> shown;
    for (const auto& [location, file] : m_files) {
        // A negative bank becomes a very large number in this cast and matches no single bank, so
        // such a file appears under all banks alone.
        if (!all && static_cast<std::uint32_t>(location.bank) != m_currentBank)
            continue;
        if (searching) {
            bool found = file->meta.GetName().Upper().Find(needle) != wxNOT_FOUND;
            // The category is searched when its column is switched on, so a hit can be seen in the
            // list. The formatter must be set whenever that setting is on.
            if (!found && m_viewSettings.categoryColumn)
                found = m_viewSettings.formatter->FormatCategory(file->meta.GetCategory()).Upper().Find(needle) !=
                        wxNOT_FOUND;
            if (!found) {
                // The status text comes from the list and needs an item, so a temporary one is
                // made. It is tried last, for files that neither name nor category matched.
                CItem item(*file, nullptr, m_fileList);
                found = m_fileList->GetStatusText(item).Upper().Find(needle) != wxNOT_FOUND;
            }
            if (!found)
                continue;
        }
        shown.push_back(file);
    }
    SListViewOptions options;
    // The list is told the banks to show and how many locations each has, with at most 1024 for a
    // bank. A bank of 2000 locations is passed on as 1024.
    if (all) {
        for (std::uint32_t b = 0; b < std::min<std::uint32_t>(m_info.bankCount, 32); ++b)
            options.banks.emplace_back(static_cast<std::int32_t>(b),
                                       std::min(BankSize(static_cast<std::int32_t>(b)), 1024));
    } else if (m_currentBank < m_info.bankCount) {
        options.banks.emplace_back(static_cast<std::int32_t>(m_currentBank),
                                   std::min(BankSize(static_cast<std::int32_t>(m_currentBank)), 1024));
    }
    options.deleteAllowed = abilities.remove;
    options.renameAllowed = abilities.rename;
    options.downloadAllowed = abilities.download;
    options.datesValid = abilities.dates;
    options.copyByDrag = abilities.duplicate;
    options.sizesHidden = abilities.sizesHidden;
    options.ffsidNaming = abilities.ffsid;
    options.maxNameLength = static_cast<std::int32_t>(m_info.longestName);
    m_fileList->SetViewOptions(options);
    // Search reads this count right after RefreshList for its message, so it has to be set on
    // every full refresh.
    m_matchCount = static_cast<std::int32_t>(shown.size());
    m_fileList->SetFiles(titles, shown, m_organizeMode, searching);
    Layout();
}

// ---- search -----------------------------------------------------------------------

void CLibrarianCtrl::OnSearchText(wxCommandEvent&)
{
    // The search waits for the timer, so the list isn't filtered again at each letter of a word
    // being typed.
    m_searchTimer->Start(SEARCH_DELAY_MS, true);
}

void CLibrarianCtrl::OnSearchKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        ClearSearch();
        // Escape ends here. Every other key must be skipped, or the text control would never see
        // it and typing would have no effect.
        return;
    }
    event.Skip();
}

void CLibrarianCtrl::OnClear(wxCommandEvent&)
{
    ClearSearch();
}

// Runs from the timer: filters the list, then brings the Clear button and the status line into
// step with the search text.
void CLibrarianCtrl::Search()
{
    RefreshList();
    const bool searching = !m_searchBox->IsEmpty();
    m_clearButton->Enable(searching);
    if (searching)
        ShowStatus("Found " + (m_matchCount < 1 ? wxString("no") : wxString::Format("%d", m_matchCount)) +
                   " matches");
    else if (m_searchWasActive)
        ShowStatus(wxString());
    // Stored after the test above, which needs the previous state: the status text is erased once,
    // when a search ends, and messages shown at other times are left alone.
    m_searchWasActive = searching;
    SendEvent(EVT_LIBRARIAN_CHANGED, false);
}

void CLibrarianCtrl::ClearSearch()
{
    m_searchBox->SetValue(wxString()); // a text change: the search runs after the delay
    ShowStatus(wxString());
}

void CLibrarianCtrl::FocusSearch()
{
    // Text already in the box is selected, so typing replaces it.
    m_searchBox->SetFocus();
    if (!m_searchBox->IsEmpty())
        m_searchBox->SelectAll();
}

// ---- selection --------------------------------------------------------------------

LocationList CLibrarianCtrl::GetSelection() const
{
    return m_fileList->GetSelectedFiles();
}

std::uint32_t CLibrarianCtrl::GetSelectedSize() const
{
    return m_fileList->GetSelectedSize();
}

void CLibrarianCtrl::SelectAll()
{
    m_fileList->SelectAll();
}

void CLibrarianCtrl::DeselectAll()
{
    m_fileList->DeselectAll();
}

void CLibrarianCtrl::InvertSelection()
{
    m_fileList->InvertSelection();
}

bool CLibrarianCtrl::CanDelete() const
{
    return m_fileList->CanDelete();
}

bool CLibrarianCtrl::CanRelink() const
{
    return m_fileList->CanRelink();
}

bool CLibrarianCtrl::CanSubstitute() const
{
    return m_fileList->CanSubstitute();
}

void CLibrarianCtrl::SortByStatus()
{
    m_fileList->SortByStatus();
}

void CLibrarianCtrl::ClearPendingSelection()
{
    m_pendingSelection.clear();
    m_hasPendingSelection = false;
}

// Remembers where a command has put a file; the selection is made when MSG_READY arrives.
// Locations in a bank that isn't shown are dropped at once.
void CLibrarianCtrl::QueueForSelection(const SFileLocation& location)
{
    if (!IsAllBanks() && static_cast<std::uint32_t>(location.bank) != m_currentBank)
        return;
    m_pendingSelection.push_back(location);
    m_hasPendingSelection = true;
}

// Replaces the selection with those locations that belong to this partition and to the bank shown.
// The bank is tested again here because it may have changed since a location was queued.
void CLibrarianCtrl::SelectLocations(const LocationList& locations)
{
    LocationList kept;
    for (const SFileLocation& l : locations) {
        if (l.partition != m_partitionIndex)
            continue;
        if (!IsAllBanks() && static_cast<std::uint32_t>(l.bank) != m_currentBank)
            continue;
        // A bank the partition does not have has no size: its locations all lie outside.
        const bool outside = l.location < 0 || l.location >= BankSize(l.bank);
        if (outside || m_files.Find(l))
            kept.push_back(l);
    }
    m_fileList->DeselectAll();
    m_fileList->SelectLocations(kept);
}

// ---- notifications ----------------------------------------------------------------

void CLibrarianCtrl::OnMessage(std::int32_t, std::uint32_t kind, const wxString&)
{
    switch (kind) {
    case MSG_READY:
        // All results gathered since the last clearing are selected in one step. The queue is
        // emptied afterwards, so the next run of commands starts without them.
        if (m_hasPendingSelection)
            SelectLocations(m_pendingSelection);
        ClearPendingSelection();
        m_fileList->ClearStatusTexts();
        Refresh(false);
        break;
    case MSG_CONNECTED:
        ClearPendingSelection();
        break;
    case MSG_DISCONNECTED:
        ClearPendingSelection();
        m_files.DeleteAll();
        RefreshList();
        // No real count equals -1, so the next partition rebuilds the bank choice even if its
        // banks hold as many files as before.
        m_shownBankCounts.fill(-1);
        break;
    default:
        break;
    }
}

// Failed commands change nothing here. For the others the file's new place is queued, and
// OnMessage makes the selection later.
void CLibrarianCtrl::OnCommandCompleted(const SCommandResult& result)
{
    if (result.outcome != OUTCOME_SUCCESS)
        return;
    switch (result.kind) {
    case CMD_DOWNLOAD:
    case CMD_SWAP:
    case CMD_MOVE:
    case CMD_RENAME:
    case CMD_COPY:
        QueueForSelection(result.location);
        break;
    case CMD_DELETE:
        // The change is posted and not processed at once, so its handlers run after this
        // notification has returned. A hidden panel sends nothing.
        if (IsShown())
            SendEvent(EVT_LIBRARIAN_CHANGED, true);
        break;
    default:
        break;
    }
}

// Replaces the panel's copy of the partition. After a failed update the list is empty, while
// m_info and the bank choice keep what they had.
void CLibrarianCtrl::OnPartitionUpdate(std::int32_t, std::uint32_t outcome, const SPartitionInfo& info,
                                       const CFileMap& files, const wxString&, bool)
{
    m_files.DeleteAll();
    if (outcome == 0) {
        m_info = info;
        // The bank tables here hold 32 entries, so the count is cut before anything loops over it.
        if (m_info.bankCount > 32)
            m_info.bankCount = 32;
        m_files.CopyFrom(files);
        // Must come before RefreshList, since it sets the current bank that the list is filtered
        // by.
        UpdateBankChoice();
    }
    RefreshList();
}

// Carries the new state of one file into the panel's own copy and has that file updated in the
// list, without a full refresh. A file the copy doesn't have is ignored; the set of files changes
// in OnPartitionUpdate.
void CLibrarianCtrl::OnFile(std::int32_t, CFile& file)
{
    CFile* mine = m_files.Find(file.GetFileLocation());
    if (!mine)
        return;
    mine->meta = file.meta;
    mine->SetStatus(file.GetStatus());
    mine->SetTransferState(file.GetTransferState());
    mine->SetProgress(file.GetProgress());
    mine->SetDependencyStatus(file.GetDependencyStatus());
    mine->SetDependencies(file.GetDependencies());
    m_fileList->UpdateFile(*mine);
}

// ---- IFileListCtrl ----------------------------------------------------------------

void CLibrarianCtrl::ShowStatus(const wxString& text)
{
    if (m_messageSink)
        m_messageSink->SetText(text);
}

// Rounds the size plus the padding up to whole blocks. With blocks of 1024 and a padding of 100, a
// size of 1000 needs 1100 bytes, so two blocks or 2048. A block size of zero gives 0 and avoids a
// division by zero.
std::uint32_t CLibrarianCtrl::GetAllocatedSize(std::uint32_t size) const
{
    const std::uint32_t block = m_info.blockSize;
    if (block == 0)
        return 0;
    // The sum is made in 64 bits, so a size near the 32-bit limit doesn't wrap round to a small
    // number when the padding is added.
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) + m_info.blockPadding;
    return static_cast<std::uint32_t>(block * ((bytes + block - 1) / block));
}

// ---- events -----------------------------------------------------------------------

void CLibrarianCtrl::SendEvent(const wxEventType& type, bool queued, const wxString& text, int value)
{
    wxCommandEvent event(type, GetId());
    event.SetEventObject(this);
    event.SetString(text);
    event.SetInt(value);
    if (queued)
        wxPostEvent(GetEventHandler(), event);
    else
        GetEventHandler()->ProcessEvent(event);
}

void CLibrarianCtrl::NotifyActivated()
{
    SendEvent(EVT_LIBRARIAN_ACTIVATED, false);
}

// Carries out the list's requests here or passes them on as events of the panel. A handled event
// isn't skipped, so the parent doesn't receive the list's own event as well.
void CLibrarianCtrl::OnListCommand(wxCommandEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == EVT_FILELIST_DELETE || type == EVT_FILELIST_DELETE_FROM_QUEUE)
        Delete();
    else if (type == EVT_FILELIST_DOWNLOAD)
        DownloadFiles();
    else if (type == EVT_FILELIST_UPLOAD)
        Upload();
    else if (type == EVT_FILELIST_ACTIVATED)
        Focus();
    else if (type == EVT_FILELIST_RENAME)
        RenameSelection();
    else if (type == EVT_FILELIST_DUPLICATE)
        Duplicate();
    else if (type == EVT_FILELIST_SUBSTITUTE)
        SendEvent(EVT_LIBRARIAN_SUBSTITUTE, false);
    else if (type == EVT_FILELIST_RELINK)
        SendEvent(EVT_LIBRARIAN_RELINK, false);
    else if (type == EVT_FILELIST_RELINK_CHOICE)
        SendEvent(EVT_LIBRARIAN_RELINK_CHOICE, false, wxString(), event.GetInt());
    else
        event.Skip(); // upload to bundle: the page's
}

void CLibrarianCtrl::OnListPassOn(wxCommandEvent& event)
{
    // The event continues to the parent under the panel's id, so a page with several panels can
    // tell them apart without knowing the lists inside.
    event.SetId(GetId());
    event.Skip();
}

// ---- helpers ----------------------------------------------------------------------

void CLibrarianCtrl::ErrorBox(const wxString& text, const wxString& caption)
{
    if (m_messageSink && !text.empty() && !caption.empty())
        m_messageSink->ShowError(text, caption);
}

// The attached command words the result code; without one the general text for the code is used.
wxString CLibrarianCtrl::ResultText(std::uint32_t code)
{
    return m_command ? m_command->GetResultText(code) : GetResultTextOf(code);
}

wxString CLibrarianCtrl::DetailText()
{
    return m_command ? m_command->GetErrorText() : wxString();
}

// Returns null unless the command is connected and the index is in range, so callers must test the
// result. The partition belongs to the command and not to the panel.
const CPartition* CLibrarianCtrl::LivePartition(std::int32_t index) const
{
    if (!m_commandEx || index < 0 || !m_commandEx->IsConnected() ||
        static_cast<std::uint32_t>(index) >= m_commandEx->GetPartitionCount())
        return nullptr;
    return m_commandEx->GetPartition(static_cast<std::uint32_t>(index));
}

// Looks up the current product at each call, so a change of product is noticed. The pointer leads
// into the product's own data and shouldn't be kept.
const Kestor::Product::SPartition* CLibrarianCtrl::Description() const
{
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    if (!model || m_partitionIndex < 0)
        return nullptr;
    return &model->GetPartitionByIndex(static_cast<std::uint32_t>(m_partitionIndex));
}

// ---- conversion of dropped samples ------------------------------------------------

void CLibrarianCtrl::OnConversionDone(std::int32_t result, CLocalFileCollection& files)
{
    // Comes before the test of the result, so the panel is usable again after a failed conversion
    // too.
    Enable(true);
    if (result != 0) {
        ShowStatus("An error occured: File convert failed!");
        return;
    }
    // The download works on a copy of its own and doesn't depend on the collection the caller
    // passed in.
    const CLocalFileCollection converted = files;
    DownloadDropped(m_conversionTarget, converted, wxDragNone);
}

void CLibrarianCtrl::OnConversionText(const wxString& text)
{
    ShowStatus(text);
}

void CLibrarianCtrl::OnConversionProgress(std::uint32_t percent)
{
    if (m_messageSink) {
        Kestor::ProtocolManager::SProgressRecord record;
        record.percent = percent;
        m_messageSink->SetPercent(record);
    }
}

int CLibrarianCtrl::OnProgress(double percent)
{
    // Lets the window repaint and take input during a long step. The argument makes a nested call
    // return quietly instead of raising an error. Handlers can run in here, so the panel's state
    // may have changed afterwards.
    if (wxTheApp)
        wxTheApp->Yield(true);
    if (!m_messageSink)
        return 0;
    Kestor::ProtocolManager::SProgressRecord record;
    record.percent = percent;
    // The sink's answer goes back to the caller as 1 or 0, and without a sink the answer is 0.
    // OnConversionProgress, in contrast, drops it.
    return m_messageSink->SetPercent(record) ? 1 : 0;
}

} // namespace Kestor::FileManager::View
