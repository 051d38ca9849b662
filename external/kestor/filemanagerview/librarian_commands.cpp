// The librarian panel's file commands: delete, download from the computer,
// upload to it, select in the instrument, rename and set category, and the
// dependency and usage texts of the list's status column.
#include "kestor/filemanagerview/librarian_ctrl.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/msgdlg.h>

#include <algorithm>

namespace Kestor::FileManager::View {

// Carries out the panel's file commands on the selected locations and works out the dependency and
// usage texts. A command checks that the instrument is there, hands it the locations and reports a
// failure in the status line, for delete and download also in a box. Dialogs let events run, so
// Delete and RenameSelection work on copies and test m_command again before sending. The two text
// methods query the instrument through CDepQuery and return a text together with a count.
void CLibrarianCtrl::Delete()
{
    const LocationList locations = GetSelection();
    if (locations.empty() || !m_command)
        return;
    // Stays true only in queue mode and when no selected file that is found has another state than
    // queued. It changes the wording of the question, not the deletion.
    bool fromQueue = m_fileList->IsQueueMode();
    if (fromQueue) {
        for (const SFileLocation& l : locations)
            if (const CFile* file = m_files.Find(l))
                if (file->GetTransferState() != CFile::TRANSFER_QUEUED)
                    fromQueue = false;
    }
    wxString inUseText;
    // The instrument is asked about users only where substitution is available, as the added tip
    // points to that command.
    const bool inUse = m_viewSettings.substitution && AskInUse(locations, inUseText);
    // Used when a single selected location has no file in the panel's collection.
    wxString name = "this file";
    if (locations.size() == 1)
        if (const CFile* file = m_files.Find(locations[0]))
            name = file->meta.GetName();
    const wxString what = locations.size() <= 1
                              ? wxString::Format("the %s \"%s\"", m_viewSettings.itemWord, name)
                              : wxString::Format("these %zu %ss", locations.size(), m_viewSettings.itemWord);
    wxString question = wxString::Format("Are you sure you want to delete %s%s?", what,
                                         fromQueue ? " from download queue" : "");
    if (inUse)
        question += "\n\n" + inUseText +
                    wxString::Format("\n\nTip: If you want to replace a %s with another, and relink the %s using the "
                                     "old %s to use the new %s, please use the \"Substitute\" command from the "
                                     "toolbar.",
                                     m_viewSettings.itemWord, m_viewSettings.itemWordPlural,
                                     m_viewSettings.itemWord, m_viewSettings.itemWord);
    const long icon = inUse ? wxICON_WARNING : wxICON_QUESTION;
    // No is the default button, so pressing Enter straight away deletes nothing.
    if (AskUser(this, question, "Delete", wxYES_NO | wxNO_DEFAULT | icon) != wxID_YES) {
        ShowStatus("Delete cancelled.");
        return;
    }
    // The question let events run: the instrument may have gone meanwhile.
    if (!m_command)
        return;
    // Uses the locations taken before the question, so what is deleted is what the user was asked
    // about, even if the selection has changed since.
    const std::uint32_t r = m_command->Delete(locations);
    if (r != 0) {
        ShowStatus("Delete failed: " + ResultText(r));
        ErrorBox(DetailText(), "Delete Failed");
    }
}

// Returns true and sets the text when at least one location has users; otherwise the text is left
// untouched.
bool CLibrarianCtrl::AskInUse(const LocationList& locations, wxString& text)
{
    if (!m_commandEx)
        return false;
    Kestor::FileManager::Util::CDepQuery query(*m_commandEx);
    std::size_t users = 0;
    int inUseCount = 0;
    for (const SFileLocation& l : locations) {
        LocationList found;
        // A file whose query fails is left out of both counts.
        if (query.GetUsers(l, found) != 0)
            continue;
        users += found.size();
        if (!found.empty())
            ++inUseCount;
    }
    if (inUseCount == 0)
        return false;
    // The plural of itemWord is made by adding an s. The sentences here and in Delete use
    // itemWordPlural as the word for the users, not for the selected files.
    const wxString& word = m_viewSettings.itemWord;
    if (locations.size() == 1)
        text = "This " + word + " is in use.";
    else if (static_cast<std::size_t>(inUseCount) < locations.size())
        text = wxString::Format(" %d of these %ss are in use.", inUseCount, word);
    else
        text = "These " + word + "s are in use.";
    // One file in use gives "using this" and the plain word, two or more give "using these" and
    // the word with an s. The cast is needed because %d expects an int, not a size_t.
    text += wxString::Format(" If you proceed, the %d %s using th%s %s%s will be incomplete.", static_cast<int>(users),
                             m_viewSettings.itemWordPlural, inUseCount > 1 ? "ese" : "is", word,
                             inUseCount >= 2 ? "s" : "");
    return true;
}

void CLibrarianCtrl::DownloadFiles()
{
    // Starts without a location, and without a bank where there is only a single one.
    SFileLocation target(m_partitionIndex, HasSingleBank() ? -1 : static_cast<std::int32_t>(GetCurrentBank()), -1);
    if (m_organizeMode) {
        // In organize mode the first selected row decides both bank and location; further rows are
        // ignored. Without a selection the target above stands.
        const LocationList rows = m_fileList->GetSelectedLocations();
        if (!rows.empty()) {
            target.bank = rows[0].bank;
            target.location = rows[0].location;
        }
    }
    CLocalFileCollection chosen;
    // Nothing is sent or reported when the file selection returns false.
    if (m_commandEx &&
        Kestor::FileManager::Util::SelectFilesToDownload(*m_commandEx, m_partitionIndex, chosen, 0, true))
        Download(target, chosen, ICommand::REPLACE_ASK);
}

// Reports the outcome and also returns it. The ability test comes before the connection test, so
// an unsupported partition gives NOT_HANDLED even with no instrument.
std::uint32_t CLibrarianCtrl::Download(const SFileLocation& target, const CLocalFileCollection& files,
                                       std::uint32_t policy)
{
    if (!SPartitionAbilities::Of(m_info).download) {
        ShowStatus("Download is not supported by this file system.");
        return ICommand::NOT_HANDLED;
    }
    if (!m_command)
        return ICommand::NOT_CONNECTED;
    const std::uint32_t r = m_command->StartDownload(SDownloadTarget(target, 0), files, policy);
    if (r == ICommand::SUCCESS)
        return r;
    // Up to date and cancelled are not failures, so they get a status line but no error box.
    if (r == ICommand::UP_TO_DATE) {
        ShowStatus("All files already downloaded.");
    } else if (r == ICommand::CANCELLED) {
        ShowStatus("Download cancelled.");
    } else {
        ShowStatus("Download failed: " + ResultText(r));
        ErrorBox(DetailText(), "Download Failed");
    }
    return r;
}

void CLibrarianCtrl::Upload()
{
    if (!m_command)
        return;
    const std::uint32_t r = m_command->Upload(GetSelection(), 0, wxString());
    // A cancelled upload ends silently, whereas Download reports its cancellation.
    if (r != ICommand::SUCCESS && r != ICommand::CANCELLED)
        ShowStatus("Upload failed: " + ResultText(r));
}

void CLibrarianCtrl::Focus()
{
    // Needs exactly one selected file; with none or several nothing happens.
    const LocationList selection = GetSelection();
    if (selection.size() != 1 || !m_command)
        return;
    const std::uint32_t r = m_command->SetFocus(selection[0]);
    if (r != 0)
        ShowStatus("Focus failed: " + ResultText(r));
}

// Appends to two parallel lists, where names[i] belongs to ids[i]. Without a partition description
// both stay as they are.
void CLibrarianCtrl::FillCategoryLists(std::vector<std::int32_t>& ids, std::vector<wxString>& names)
{
    const Kestor::Product::SPartition* description = Description();
    if (!description)
        return;
    for (const Kestor::Product::SCategoryItem& item : description->GetCategoryList()) {
        ids.push_back(static_cast<std::int32_t>(item.id));
        names.push_back(item.name);
    }
    // Adds categories that files carry but the description does not list, each once. With 1 and 2
    // listed and files in 2, 7 and 7, the ids become 1, 2, 7.
    for (const auto& [location, file] : m_files) {
        const std::int32_t id = file->meta.GetCategory();
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            continue;
        ids.push_back(id);
        names.push_back(description->GetCategoryName(static_cast<std::uint32_t>(id)));
    }
}

// Asks for all the names first and sends them in one call at the end, so a cancel or refusal at
// any file means that none is renamed.
void CLibrarianCtrl::RenameSelection()
{
    const LocationList selection = GetSelection();
    if (selection.empty() || !m_command)
        return;
    CLookup lookup(m_commandEx, m_partitionIndex);
    std::int32_t flags = CDlgRename::FLAG_NAME;
    std::vector<std::int32_t> ids;
    std::vector<wxString> names;
    const bool categories = m_viewSettings.categoryEditable;
    if (categories) {
        flags |= CDlgRename::FLAG_CATEGORY;
        FillCategoryLists(ids, names);
    }
    if (!m_viewSettings.duplicateNamesAllowed)
        flags |= CDlgRename::FLAG_UNIQUE;
    const auto maxLength = static_cast<std::int32_t>(m_info.longestName);
    CDlgRename::SOptions options(lookup, flags, maxLength);
    // The options hold pointers to these local vectors, which therefore must outlive every dialog
    // below. They stay empty when categories cannot be edited.
    options.categoryIds = &ids;
    options.categoryNames = &names;

    LocationList locations;
    std::vector<wxString> newNames;
    std::vector<std::int32_t> newCategories;
    bool cancelled = false;
    for (const SFileLocation& location : selection) {
        const CFile* file = m_files.Find(location);
        // An earlier dialog may have let the files be replaced, so a location that is no longer
        // found ends the whole rename like a cancel.
        if (!file) {
            cancelled = true;
            break;
        }
        // Copies: the dialog lets events run, which may replace the panel's files.
        const wxString name = file->meta.GetName();
        const std::int32_t category = file->meta.GetCategory();
        CDlgRename dialog(options, location, name, category);
        if (ShowModal(dialog) != wxID_OK) {
            cancelled = true;
            break;
        }
        const wxString chosen = dialog.GetName();
        // Nothing goes to the instrument that its rules refuse, however the
        // text came into the field.
        wxString refusal = CDlgRename::CheckName(chosen, maxLength);
        // Each check runs only while no refusal is set, so the user is told the first reason
        // found.
        if (refusal.empty() && (flags & CDlgRename::FLAG_UNIQUE) && lookup.IsNameTaken(location, chosen))
            refusal = "The name is already in use, please choose another name.";
        if (refusal.empty())
            refusal = lookup.CheckRules(location, chosen);
        if (!refusal.empty()) {
            ShowStatus("Rename cancelled: " + refusal);
            return;
        }
        locations.push_back(location);
        newNames.push_back(chosen);
        // The 0 keeps the three lists the same length. It is not meant as a category: the mode
        // below then leaves PROP_CATEGORY out.
        newCategories.push_back(categories ? dialog.GetCategory() : 0);
        // Records the new name in the lookup before the next dialog. Where names must be unique,
        // giving X to one file makes X taken for the next, though the instrument has not been told
        // yet.
        lookup.Rename(location, chosen);
    }
    if (cancelled) {
        ShowStatus("Rename cancelled.");
        return;
    }
    if (!m_command)
        return;
    const std::uint32_t mode =
        categories ? (ICommand::PROP_NAME | ICommand::PROP_CATEGORY) : static_cast<std::uint32_t>(ICommand::PROP_NAME);
    const std::uint32_t r = m_command->SetFileProps(mode, locations, newNames, newCategories);
    if (r != 0)
        ShowStatus("SetCategory failed: " + ResultText(r));
}

// Empty text means there is nothing to report. Missing links are reported first, and incomplete
// targets only if no link is missing.
wxString CLibrarianCtrl::GetDependencyInfo(const CItem& item, std::int32_t& count)
{
    // The null test must stand before IsConnected. Without a connection the answer is empty text
    // and 0, not an error.
    if (!IsEnabled() || !m_commandEx || item.IsEmptySlot() || !m_commandEx->IsConnected()) {
        count = 0;
        return wxString();
    }
    // A failure already noted on the item counts as one problem and saves the query.
    if (item.GetDependencyStatus() == CFile::DEPS_FAILED) {
        count = 1;
        return "An error occured while retrieving dependencies.";
    }
    Kestor::FileManager::Util::CDepQuery query(*m_commandEx);
    DependencyList found, missing;
    if (query.Collect(item, found, missing) != 0)
        return "An error occured retrieving file info.";
    count = static_cast<std::int32_t>(missing.size());
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    // Builds the partition name and the view of one record for both loops below. The partition
    // number is tested for being negative before the cast, and such a record gets the plain word
    // "file".
    auto view = [&](const SDepSpec& record) {
        const CPartition* partition = LivePartition(record.partition);
        const wxString partitionName = partition ? partition->GetName() : wxString();
        const wxString noun =
            model && record.partition >= 0
                ? model->GetPartitionByIndex(static_cast<std::uint32_t>(record.partition)).GetItemNoun()
                : wxString("file");
        return std::make_pair(partitionName, Kestor::FileManager::Util::CDepView(*m_commandEx, record,
                                                                                 partitionName, noun));
    };
    wxString text;
    for (const SDepSpec& record : missing) {
        auto [partitionName, dep] = view(record);
        if (!text.empty())
            text += ", ";
        // Entries are joined with commas, so two missing links read "Not found: P1 - T1, P2 - T2",
        // with the partition name before each dash.
        text += wxString::Format("%s - %s", partitionName, dep.GetText());
    }
    if (!text.empty())
        return "Not found: " + text;
    // Reached only with no missing links, so count starts at 0 here and goes up by one for each
    // incomplete target.
    if (m_viewSettings.deepDependencyCheck) {
        for (const SDepSpec& record : found) {
            auto [partitionName, dep] = view(record);
            if (dep.TargetHasDependencies() && !dep.IsComplete()) {
                if (!text.empty())
                    text += ", ";
                text += "Program " + dep.GetText() + " is missing a piano/sample";
                ++count;
            }
        }
    }
    return text;
}

// The count is the number of users, and the text is set only when there are none or the query
// fails.
wxString CLibrarianCtrl::GetUsageInfo(const CItem& item, std::int32_t& count)
{
    if (!IsEnabled() || item.IsEmptySlot() || !m_commandEx || !m_commandEx->IsConnected()) {
        count = 0;
        return wxString();
    }
    Kestor::FileManager::Util::CDepQuery query(*m_commandEx);
    LocationList users;
    if (query.GetUsers(item.GetLocationRecord(), users) != 0) {
        // A failed query also gives 0, so the text, not the count, tells it apart from an unused
        // file.
        count = 0;
        return "An error occured retrieving file info.";
    }
    count = static_cast<std::int32_t>(users.size());
    return count > 0 ? wxString() : wxString("Unused");
}

} // namespace Kestor::FileManager::View
