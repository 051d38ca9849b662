// The librarian panel's drops: local files and archives dropped from the
// desktop are downloaded, instrument files dragged between lists of one
// partition are duplicated, moved or swapped; and the Duplicate command.
#include "kestor/filemanagerview/librarian_ctrl.h"

#include "kestor/base/temp_folder.h"
#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/zip/archive.h"

#include <wx/dataobj.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

namespace Kestor::FileManager::View {

namespace {

// Bank and partition count as much as the location number: location 5 of bank 0 and location 5 of
// bank 1 are different slots. The free check and the move plan both rely on this.
bool SameSlot(const SFileLocation& a, const SFileLocation& b)
{
    return a.partition == b.partition && a.bank == b.bank && a.location == b.location;
}

} // namespace

// ---- desktop files ----------------------------------------------------------------

wxDragResult CLibrarianCtrl::OnDropFiles(const SFileLocation& target, const wxFileDataObject& data,
                                         wxDragResult proposed)
{
    // Filters run in a fixed order: unpack, drop what is not an instrument file, convert, then
    // download. Each stage works on the same local collection, so a later one sees only what the
    // earlier ones left.
    NotifyActivated();
    CLocalFileCollection dropped;
    dropped.AddPaths(data.GetFilenames());
    if (dropped.GetCount() == 1 && dropped.GetAt(0)->GetExt() == "zip") {
        // Unzip lets events run, and the panel can be destroyed during them. The weak reference
        // turns null then, and no member may be touched after that, not even to show a status.
        const wxWeakRef<CLibrarianCtrl> alive(this);
        Unzip(dropped);
        if (!alive)
            return wxDragNone;
    }
    // Reached with a count of zero when a dropped folder or an unpacked archive holds no files. An
    // archive that failed to unpack is still in the collection and goes on to the filter below.
    if (dropped.GetCount() == 0) {
        ShowStatus("Nothing to download: the dropped items hold no files.");
        return wxDragNone;
    }
    // Only instrument files go out: what else was dropped is left out, and a
    // drop of nothing else is refused with the reason.
    CLocalFileCollection kept;
    wxString refusal;
    std::uint32_t leftOut = 0;
    for (std::uint32_t i = 0; i < dropped.GetCount(); ++i) {
        const CLocalFilePtr file = dropped.GetAt(i);
        std::int32_t code = 0;
        if (file->IsInstrumentFile(&code)) {
            kept.Add(file);
            continue;
        }
        // Only the first refused file supplies the reason. A non-zero code means the file could
        // not be opened as an instrument file and has its own error text; with code 0 the generic
        // sentence is used. With two or more refusals and nothing kept, this text is replaced by
        // one that covers them all.
        if (leftOut++ == 0)
            refusal = code != 0 ? file->GetOpenErrorText()
                                : "\"" + file->GetFullName() + "\" is not an instrument file.";
    }
    if (kept.GetCount() == 0) {
        if (leftOut > 1)
            refusal = "None of the dropped files is an instrument file.";
        ShowStatus(refusal + " Nothing was downloaded.");
        ErrorBox(refusal, "Download Failed");
        return wxDragNone;
    }
    if (leftOut > 0) {
        ShowStatus(leftOut == 1 ? wxString("1 dropped file is not an instrument file and was left out.")
                                : wxString::Format("%u dropped files are not instrument files and were left out.",
                                                   leftOut));
        // The kept collection is new and knows nothing of where its files came from, so both
        // origin flags are copied before it takes the place of the dropped one. When nothing was
        // left out, the original collection goes on unchanged.
        kept.SetExtracted(dropped.IsExtracted());
        kept.SetFromFolder(dropped.IsFromFolder());
        dropped = kept;
    }
    switch (m_transcodeHelper->PrepareFiles(dropped)) {
    case Kestor::FileManager::Util::CTranscodeHelper::READY:
        return DownloadDropped(target, dropped, proposed);
    case Kestor::FileManager::Util::CTranscodeHelper::CONVERTING:
        Enable(false);
        // The drop returns before the converted files exist, and its local variables end with it.
        // The target therefore has to be stored in the panel, which stays disabled meanwhile. The
        // proposed result is returned, so the drag counts as accepted although nothing has been
        // downloaded yet.
        m_conversionTarget = target;
        return proposed;
    case Kestor::FileManager::Util::CTranscodeHelper::DECLINED:
        return wxDragCancel;
    default:
        ShowStatus(m_transcodeHelper->GetResultText());
        return wxDragError;
    }
}

void CLibrarianCtrl::Unzip(CLocalFileCollection& dropped)
{
    ShowStatus("Unzipping...");
    // The previous folder is released before the next one is created; the assignment alone would
    // build the new folder while the old one still existed. The folder is a member because the
    // extracted files are needed after this method returns, so they last until the next archive or
    // the end of the panel.
    m_unzipFolder.reset();
    m_unzipFolder = std::make_unique<Kestor::FileSystem::CTempFolder>(Kestor::FileSystem::CTempFolder::REMOVE_WITH_OWNER);
    const wxString folder = m_unzipFolder->GetPath();
    // The archive refuses, before it writes anything, entries that would
    // land outside the folder, links and special files, and damaged data.
    Kestor::Zip::CArchive archive(dropped.GetAt(0)->GetFullPath(), this);
    // The extraction lets events run (its progress): the panel may go meanwhile.
    const wxWeakRef<CLibrarianCtrl> alive(this);
    // Without a temporary folder the extraction is not attempted, and the case joins the ordinary
    // failure path below. The error text may then be empty, which is why the box is shown only
    // when there is something to say.
    const int result = folder.empty() ? Kestor::Zip::CArchive::RESULT_ERROR : archive.Extract(folder);
    if (!alive) {
        // The collection belongs to the caller and may still be used here, unlike the panel.
        // Emptying it leaves nothing that could be downloaded for a panel that no longer exists.
        dropped.Clear();
        return;
    }
    if (result != Kestor::Zip::CArchive::RESULT_SUCCESS) {
        ShowStatus("Unzip failed: Archive extraction error");
        // The status line is overwritten by what the drop does next: the
        // reason goes into a box of its own.
        if (!archive.GetErrorText().empty())
            ErrorBox(dropped.GetAt(0)->GetFullPath() + " cannot be unpacked:\n\n" + archive.GetErrorText(),
                     "Unzip Failed");
        return;
    }
    ShowStatus(wxString());
    // Only a successful extraction replaces the archive by its contents. On failure the collection
    // was left alone, so the caller still finds the archive at index 0.
    dropped.Clear();
    dropped.SetExtracted(true);
    dropped.AddFolder(folder, 0);
}

wxDragResult CLibrarianCtrl::DownloadDropped(const SFileLocation& target, const CLocalFileCollection& dropped,
                                             wxDragResult proposed)
{
    // A result of 2 means "download" both when no question was needed and when the user chose
    // "Just Download". The counter tells the two apart: if it was 4 before the call and is 5 after
    // it, the user was asked and has already agreed, and that is passed on to the download.
    const std::uint32_t questionsBefore = m_substituteQuestions;
    const int c = ConfirmReplaceUnused(target, dropped);
    if (c == 0)
        return proposed;
    if (c == 1)
        return wxDragNone;
    // "Just Download" already agreed to replace the file at the target.
    const bool agreed = m_substituteQuestions != questionsBefore;
    // Outside organize mode the exact slot is given up. A drop on bank 2, location 17 becomes bank
    // 2, location -1, or -1 for both when all banks are shown, the target names no bank, or drops
    // may go to any bank. In organize mode the target stays as dropped.
    SFileLocation t = target;
    if (!m_organizeMode) {
        if (IsAllBanks() || target.bank == -1 || m_viewSettings.anyBankDrop) {
            t.bank = -1;
            t.location = -1;
        } else {
            t.location = -1;
        }
    }
    return DownloadTo(t, dropped, ICommand::REPLACE_ASK, agreed) != 0 ? wxDragNone : proposed;
}

// The question is asked only for a single file dropped on a definite, non-free location in
// organize mode with substitution enabled. Every other situation returns 2, so that the ordinary
// download goes ahead without it.
int CLibrarianCtrl::ConfirmReplaceUnused(const SFileLocation& target, const CLocalFileCollection& dropped)
{
    if (!m_viewSettings.substitution || !m_organizeMode || target.location == -1 || dropped.GetCount() != 1 ||
        IsFreeLocation(target))
        return 2;
    const Kestor::Product::SPartition* description = Description();
    if (!description || !m_commandEx)
        return 2;
    const CLocalFilePtr file = dropped.GetAt(0);
    std::int32_t error = 0;
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&error);
    // A file whose metadata cannot be read, or whose type the partition does not accept, is no
    // candidate for a substitution, so no question is asked about it.
    if (!meta || error != 0 || description->CheckTypeTag(meta->GetTypeTag()) != 0)
        return 2;
    const CFile* old = m_files.Find(SFileLocation(m_partitionIndex, target.bank, target.location));
    const wxString oldName = old ? old->meta.GetName() : wxString("(Unknown)");
    const wxString newName = file->GetName();
    // The list of users decides the wording: with users the text announces that they will be
    // relinked, without them it only asks about replacing. If the query fails, neither statement
    // could be made, so the question is skipped.
    LocationList users;
    if (Kestor::FileManager::Util::CDepQuery(*m_commandEx).GetUsers(target, users) != 0)
        return 2;
    const wxString noun = description->GetItemNoun();
    const wxString plural = description->GetNounC();
    wxString text;
    if (!users.empty())
        text = "The " + noun + " \"" + oldName + "\" is used by " + wxString::Format("%zu", users.size()) + " " +
               plural + ".\n\nPress Substitute to replace it with \"" + newName + "\", and relink the " + plural +
               " to use the new " + noun + " instead.";
    else
        text = "The " + noun + " \"" + oldName + "\" is currently unused.\n\nDo you wish to replace this " + noun +
               " with \"" + newName + "\"?";
    // Must be counted before any return below, because DownloadDropped compares this number to
    // learn whether the user was asked.
    ++m_substituteQuestions;
    const int answer = AskUser(this, text, "Substitute", wxYES_NO | wxCANCEL | wxICON_QUESTION, "Substitute",
                               "Just Download");
    // Yes carries the label "Substitute" and No the label "Just Download". Any other answer counts
    // as cancel.
    if (answer == wxID_YES) {
        SubstituteDropped(target, file);
        return 0;
    }
    return answer == wxID_NO ? 2 : 1;
}

void CLibrarianCtrl::SubstituteDropped(const SFileLocation& target, const CLocalFilePtr& file)
{
    // The event carries only the path of the local file. The slot to be replaced is conveyed by
    // the selection, so the selection has to be made before the event is sent.
    SelectLocations({target});
    SendEvent(EVT_LIBRARIAN_SUBSTITUTE_FILE, false, file->GetFullPath());
}

// False does not simply mean occupied: a location below 0 or beyond the end of its bank is not
// free either. In a bank of 128, location 127 can be free, 128 cannot.
bool CLibrarianCtrl::IsFreeLocation(const SFileLocation& location) const
{
    return location.location >= 0 && location.location < BankSize(location.bank) &&
           !m_files.Find(SFileLocation(m_partitionIndex, location.bank, location.location));
}

// ---- instrument files -------------------------------------------------------------

bool CLibrarianCtrl::AreDestinationsFree(const LocationList& sources, const LocationList& destinations) const
{
    // A destination held by one of the sources counts as free, because that file is leaving too.
    // Moving locations 4 and 5 to 5 and 6 passes if 6 is empty, although 5 is occupied at the
    // moment. Lists of different length are refused.
    if (sources.size() != destinations.size())
        return false;
    for (const SFileLocation& d : destinations) {
        bool moving = false;
        for (const SFileLocation& s : sources)
            if (SameSlot(s, d))
                moving = true;
        if (!moving && m_files.Find(d))
            return false;
    }
    return true;
}

// Two shapes are accepted: one file against one file, or a complete spanned file of four parts
// against a destination. What has to be checked is room for the three continuations on the side
// that receives the spanned file.
bool CLibrarianCtrl::CanSwapSpanned(const LocationList& sources, const LocationList& destinations) const
{
    if (sources.size() != destinations.size())
        return false;
    // The three locations after the first must exist in the same bank and be empty. In a bank of
    // 128, a first location of 125 fails, since the third continuation would need location 128.
    auto freeAfter = [this](const SFileLocation& first) {
        for (std::int32_t i = 1; i <= 3; ++i) {
            const SFileLocation l(first.partition, first.bank, first.location + i);
            if (l.location >= BankSize(l.bank) || m_files.Find(l))
                return false;
        }
        return true;
    };
    if (sources.size() == 1) {
        if (!m_files.Find(sources[0]) || !m_files.Find(destinations[0]))
            return false;
        if (!m_viewSettings.spannedFiles || !m_fileList->HasContinuationsAt(destinations[0]))
            return true;
        // The destination file is the spanned one and would come to the source's place, so the
        // room is needed behind the source.
        return freeAfter(sources[0]);
    }
    if (sources.size() == 4 && m_viewSettings.spannedFiles) {
        // The four sources must be the first part followed by its three continuations, in that
        // order. Here the spanned file travels to the destination, so the room is needed there.
        if (!m_fileList->HasContinuationsAt(sources[0]))
            return false;
        for (std::size_t i = 1; i < 4; ++i)
            if (!m_fileList->IsContinuationAt(sources[i]))
                return false;
        return freeAfter(destinations[0]);
    }
    return false;
}

// Orders the moves so that each one goes to a slot that is empty by then. Moving 1 to 2 and 2 to 3
// with 3 empty is planned as 2 to 3 first, which frees 2, then 1 to 2. Files already at their
// destination never find it free and are reported as unchanged.
void CLibrarianCtrl::PlanMoves(const LocationList& sources, const LocationList& destinations,
                               LocationList& moveSources, LocationList& moveDestinations,
                               LocationList& unchanged) const
{
    struct SEntry {
        SFileLocation destination;
        bool free;
    };
    const std::size_t n = std::min(sources.size(), destinations.size());
    std::vector<SEntry> work;
    for (std::size_t i = 0; i < n; ++i)
        work.push_back({destinations[i], m_files.Find(destinations[i]) == nullptr});
    std::vector<bool> planned(n, false);
    // A round that plans anything settles at least one entry, so n rounds are enough even when
    // each move has to wait for the next one in the list.
    for (std::size_t round = 0; round < n; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!work[i].free || planned[i])
                continue;
            moveSources.push_back(sources[i]);
            moveDestinations.push_back(destinations[i]);
            work[i].free = false;
            planned[i] = true;
            // The slot the planned file leaves becomes available to the entry that waits for it.
            // That entry may come earlier in the list, and is then picked up in the next round.
            for (std::size_t j = 0; j < n; ++j)
                if (SameSlot(work[j].destination, sources[i])) {
                    work[j].free = true;
                    break;
                }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (SameSlot(sources[i], destinations[i]))
            unchanged.push_back(sources[i]);
}

wxDragResult CLibrarianCtrl::OnDropItems(const SFileLocation& target, const IDListDataObject& data,
                                         wxDragResult proposed)
{
    if (!m_organizeMode)
        return wxDragNone;
    NotifyActivated();
    // Dragging works only inside one partition; items from another are refused without a message.
    if (data.GetPartition() != target.partition)
        return wxDragNone;
    const LocationList sources = data.GetLocations();
    if (sources.empty() || (target.bank == -1 && target.location == -1))
        return wxDragNone;
    // Destinations: consecutive locations from the target on, into the
    // following banks only while every bank is shown.
    const auto bankCount = static_cast<std::int32_t>(std::min<std::uint32_t>(m_info.bankCount, 32));
    // The target becomes an offset from the start of the partition, so that running over a bank's
    // end needs no special case. With banks of 128, bank 1 location 126 gives 254; three files
    // then land on 1/126, 1/127 and 2/0, the last of which is accepted only while all banks are
    // shown.
    std::int64_t base = target.location < 0 ? 0 : target.location;
    for (std::int32_t b = 0; b < target.bank && b < bankCount; ++b)
        base += BankSize(b);
    LocationList destinations;
    std::int32_t firstBank = -1;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::int64_t index = base + static_cast<std::int64_t>(i);
        std::int32_t bank = 0;
        while (bank < bankCount && index >= BankSize(bank)) {
            index -= BankSize(bank);
            ++bank;
        }
        if (bank >= bankCount || (i > 0 && bank != firstBank && !IsAllBanks())) {
            ShowStatus("Files will not fit in this bank.");
            return wxDragNone;
        }
        if (i == 0)
            firstBank = bank;
        destinations.emplace_back(target.partition, bank, static_cast<std::int32_t>(index));
    }
    // Dropping a selection back onto itself ends here, before it could be taken for a move or an
    // occupied destination.
    bool allSame = true;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].bank != destinations[i].bank || sources[i].location != destinations[i].location)
            allSame = false;
    if (allSame)
        return wxDragNone;

    // The proposed effect and this answer select the operation: a copy demands free destinations,
    // anything else becomes a move when they are free and a swap when they are not. The
    // instrument's abilities are checked for the operation actually chosen.
    const bool free = AreDestinationsFree(sources, destinations);
    const SPartitionAbilities abilities = SPartitionAbilities::Of(m_info);
    enum { COPY, MOVE, SWAP } operation;
    if (proposed == wxDragCopy) {
        operation = COPY;
        if (!free) {
            ErrorBox("The duplicate operation could not be completed since the destination is occupied.\n\n"
                     "Please try again with an empty destination.",
                     "Duplicate Failed");
            ShowStatus("Duplicate failed: The destination is occupied.");
            return wxDragNone;
        }
        if (!abilities.duplicate) {
            ShowStatus("Duplicate is not supported on this file system.");
            return wxDragNone;
        }
    } else if (free) {
        operation = MOVE;
        if (!abilities.move) {
            ShowStatus("Move is not supported on this file system.");
            return wxDragNone;
        }
    } else {
        operation = SWAP;
        if (!CanSwapSpanned(sources, destinations)) {
            if (sources.size() == 1) {
                ShowStatus("Move / swap failed.");
                ErrorBox("The move / swap operation could not be completed.", "Move/Swap Failed");
            } else {
                ShowStatus("Move failed.");
                ErrorBox("The move operation could not be completed since the destination is occupied.\n\n"
                         "Please try again with empty any destination.",
                         "Move Failed");
            }
            return wxDragNone;
        }
        if (!abilities.swap) {
            ShowStatus("Swap is not supported on this file system.");
            return wxDragNone;
        }
    }
    // With spanned files the command gets first parts only. Dragging 10 with its continuations 11
    // to 13 passes on just 10. A pair is also left out when its destination is a continuation and
    // its source has none of its own.
    LocationList from = sources, to = destinations;
    if (m_viewSettings.spannedFiles) {
        from.clear();
        to.clear();
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const bool sourceExtra = m_fileList->IsContinuationAt(sources[i]);
            const bool sourceFirst = m_fileList->HasContinuationsAt(sources[i]);
            const bool destinationExtra = m_fileList->IsContinuationAt(destinations[i]);
            if (sourceExtra || (destinationExtra && !sourceFirst))
                continue;
            from.push_back(sources[i]);
            to.push_back(destinations[i]);
        }
        if (from.empty() || to.empty())
            return wxDragNone;
    }
    if (!m_command)
        return wxDragNone;
    LocationList remembered;
    std::uint32_t r = 0;
    switch (operation) {
    case SWAP:
        r = m_command->Swap(from, to);
        if (r != 0) {
            ShowStatus("Swap failed: " + ResultText(r));
            ErrorBox(DetailText(), "Swap Failed");
            return wxDragNone;
        }
        remembered = to;
        break;
    case MOVE: {
        LocationList moveFrom, moveTo, unchanged;
        PlanMoves(from, to, moveFrom, moveTo, unchanged);
        // Nothing can be planned when no destination is or becomes empty, for instance when the
        // remaining files only trade places with each other.
        if (moveFrom.empty())
            return wxDragNone;
        r = m_command->Move(moveFrom, moveTo);
        if (r != 0) {
            ShowStatus("Move failed: " + ResultText(r));
            ErrorBox(DetailText(), "Move Failed");
        } else {
            if (m_fileList->IsQueueMode())
                remembered = moveTo;
            // Files that were already in place take no part in the command, so they are queued for
            // selection separately.
            for (const SFileLocation& l : unchanged)
                QueueForSelection(l);
        }
        break;
    }
    case COPY:
        r = m_command->Copy(from, to);
        if (r != 0) {
            ShowStatus("Duplicate failed: " + ResultText(r));
            ErrorBox(DetailText(), "Duplicate Failed");
        }
        break;
    }
    // After a swap or a move the selection follows the files to their new slots. A failed command
    // leaves the selection alone.
    if (m_fileList->IsQueueMode() && r == 0)
        SelectLocations(remembered);
    return proposed;
}

// Looks for as many empty slots as files are selected, going forward from the last selected one
// and wrapping from the last bank to the first. With two banks of 4 and a start at 1/3, the search
// continues at 0/0. It is all or nothing: with too few slots no file is copied.
void CLibrarianCtrl::Duplicate()
{
    const LocationList selection = GetSelection();
    if (selection.empty() || !m_command)
        return;
    const std::size_t n = selection.size();
    const auto bankCount = static_cast<std::int32_t>(std::min<std::uint32_t>(m_info.bankCount, 32));
    LocationList found;
    // Without banks nothing is searched, and the empty result ends in the "not enough empty
    // locations" message.
    if (bankCount > 0) {
        const SFileLocation start = selection.back();
        std::int32_t bank = start.bank;
        std::int32_t location = start.location;
        // Every location of the partition is visited at most once.
        std::int64_t steps = 0;
        for (std::int32_t b = 0; b < bankCount; ++b)
            steps += BankSize(b);
        for (std::int64_t step = 0; step < steps + 1 && found.size() < n; ++step) {
            ++location;
            if (bank < 0 || bank >= bankCount || location >= BankSize(bank)) {
                location = 0;
                bank = bank < 0 || bank + 1 >= bankCount ? 0 : bank + 1;
                // Skip banks without locations.
                if (BankSize(bank) == 0)
                    continue;
            }
            // Back at the start, the whole circle has been seen and no further slot can turn up.
            if (bank == start.bank && location == start.location)
                break;
            const SFileLocation here(m_partitionIndex, bank, location);
            if (location < BankSize(bank) && !m_files.Find(here))
                found.push_back(here);
        }
    }
    if (found.size() < n) {
        ShowStatus("Duplicate failed: " + m_info.name + " partition does not contain enough empty locations");
        ErrorBox(wxString::Format("Duplicate failed since %s partition does not contain enough empty locations.",
                                  m_info.name),
                 "Duplicate Failed");
        return;
    }
    // The lists are matched by position: the first selected file goes to the first slot found, and
    // so on.
    const std::uint32_t r = m_command->Copy(selection, found);
    if (r != 0) {
        const wxString text = "Duplicate failed: " + ResultText(r);
        ShowStatus(text);
        ErrorBox(text, "Duplicate Failed");
        return;
    }
    // With a single bank shown, a copy that landed in another bank would be out of view, so one
    // such copy is enough to switch to all banks.
    if (!IsAllBanks()) {
        for (std::size_t i = 0; i < n; ++i)
            if (found[i].bank != selection[i].bank) {
                SelectBank(ALL_BANKS);
                break;
            }
    }
}

} // namespace Kestor::FileManager::View
