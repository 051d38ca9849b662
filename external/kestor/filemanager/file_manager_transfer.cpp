// The file manager's transfers: downloads (computer to instrument) with
// their target slots, space checks and bank downloads, and uploads
// (instrument to computer) into folders or streams.
#include "kestor/filemanager/command_scope.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>

#include <set>

namespace Kestor::FileManager {

using Queue::As;
using Queue::CEntry;
using Queue::CQueue;

namespace {

// Multiplying as double keeps a large block count times the block size from wrapping in integer
// arithmetic. With blocks of 4096 bytes, 384 blocks give 1572864 bytes, shown as "1.5".
wxString MegaBytes(std::uint64_t blocks, std::uint32_t blockSize)
{
    return wxString::Format("%.1f", static_cast<double>(blocks) * blockSize / 1048576.0);
}

} // namespace

// Yields the singular word for an entry of the partition, or "file" where there is no such
// partition. The error messages here append an "s" to it for the plural, so a noun with an
// irregular plural would read wrongly.
wxString CFileManager::PartitionNoun(std::int32_t partition) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    return p ? Util::PartitionNoun(*p) : wxString("file");
}

// ---- target slots -------------------------------------------------------------

void CFileManager::ReserveSpanSlots()
{
    // Rebuilds the list from the partition's file map alone, so reservations made for downloads
    // that never came about are dropped. A file of span 4 at slot 10 is listed in the map under
    // slot 10 only; slots 11, 12 and 13 are noted here so that IsTaken sees them as occupied.
    m_spans.clear();
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(m_multiSlotPartition));
    if (!p)
        return;
    for (const auto& [location, file] : p->GetFileMap()) {
        if (file->GetSpan() != 4)
            continue;
        for (std::int32_t i = 1; i <= 3; ++i)
            m_spans.push_back(SFileLocation(location.partition, location.bank, location.location + i));
    }
}

// Turns the queued work into two sets of (bank, slot) pairs for IsTaken, so that one search over
// many slots does not walk the queues again for each of them. Either queue may be null. The pairs
// carry no partition, so both queues must concern the partition being searched.
CFileManager::STakenSlots CFileManager::MakeTakenSlots(const CQueue* taken, const CQueue* deletes) const
{
    STakenSlots slots;
    for (std::size_t i = 0; taken && i < taken->GetCount(); ++i) {
        const CEntry& e = *taken->GetAt(i);
        // A move or copy occupies its target, which the pair entry holds apart from its own
        // location. The source of a move is not counted as freed, so its slot stays taken for this
        // search.
        if (e.GetKind() == Queue::DOWNLOAD)
            slots.taken.emplace(e.GetLocation().bank, e.GetLocation().location);
        else if (e.GetKind() == Queue::MOVE || e.GetKind() == Queue::COPY)
            slots.taken.emplace(As<Queue::CPairEntry>(e).GetTarget().bank, As<Queue::CPairEntry>(e).GetTarget().location);
    }
    for (std::size_t i = 0; deletes && i < deletes->GetCount(); ++i) {
        const CEntry& e = *deletes->GetAt(i);
        if (e.GetKind() == Queue::DELETE)
            slots.freed.emplace(e.GetLocation().bank, e.GetLocation().location);
    }
    return slots;
}

// Answers from three sources in turn: slots promised to queued entries, slots covered by a
// multi-slot file, and files in the partition's map.
bool CFileManager::IsTaken(const CPartition& partition, std::int32_t bank, std::int32_t slot,
                           const STakenSlots& slots) const
{
    // This test has to come before the one on freed slots. A slot whose file is deleted and which
    // a download then fills is in both sets, and it must count as taken or a second file would be
    // sent there.
    if (slots.taken.count({bank, slot}))
        return true;
    const auto index = static_cast<std::int32_t>(partition.GetInfo().index);
    for (const SFileLocation& l : m_spans)
        if (l.partition == index && l.bank == bank && l.location == slot)
            return true;
    // A file this command deletes first leaves its slot free.
    return partition.FindFile(SFileLocation(index, bank, slot)) && !slots.freed.count({bank, slot});
}

// Searches for one free slot, nearest to the request first, and widens the search step by step. A
// negative bank or slot means no preference. On failure foundBank and foundSlot keep the values
// they came with.
bool CFileManager::FindFreeLocation(std::int32_t partition, std::int32_t bank, std::int32_t slot, const CQueue* taken,
                                    const CQueue* deletes, bool keepStartSlot, std::int32_t& foundBank,
                                    std::int32_t& foundSlot) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (!p)
        return false;
    const SPartitionInfo& info = p->GetInfo();
    // In a partition with FLAG_HIDDEN the search skips slot 0 unless the caller asks for slot 0
    // explicitly: only a missing slot and the wrapped scans start from this value.
    const std::int32_t first = p->GetFlag(CPartition::FLAG_HIDDEN) ? 1 : 0;
    const std::int32_t banks = static_cast<std::int32_t>(std::min(info.bankCount, CPartition::MAX_BANKS));
    const std::int32_t startBank = bank < 0 ? 0 : bank;
    const std::int32_t startSlot = slot < 0 ? first : slot;
    const STakenSlots slots = MakeTakenSlots(taken, deletes);
    // Takes the first free slot of a bank at or after the given one. The range check on the bank
    // comes before info.banks is indexed, so a start bank beyond the partition simply finds
    // nothing.
    auto scan = [&](std::int32_t b, std::int32_t from) {
        if (b < 0 || b >= banks)
            return false;
        for (std::int32_t s = std::max(from, 0); s < info.banks[b].GetSize(); ++s) {
            if (!IsTaken(*p, b, s, slots)) {
                foundBank = b;
                foundSlot = s;
                return true;
            }
        }
        return false;
    };
    // With bank 2, slot 5 and banks of 8 slots, this looks at slots 5 to 7 of bank 2. The next
    // step goes back to the first slot of bank 2, and only then do other banks come into play.
    if (scan(startBank, startSlot))
        return true;
    if (startSlot != first && !keepStartSlot && scan(startBank, first))
        return true;
    // Location-based partitions never spill into another bank. In the others the later banks are
    // tried from their first slot, or from the requested slot number where keepStartSlot is set.
    if (!p->IsLocationBased())
        for (std::int32_t b = startBank + 1; b < banks; ++b)
            if (scan(b, keepStartSlot ? startSlot : first))
                return true;
    // The last resort drops the wish for a start slot and also covers the banks before the start
    // bank. It is skipped when the search began at the first slot of bank 0, since the scans above
    // have then covered everything.
    if (startBank != 0 || startSlot != first) {
        // With keepStartSlot the wrap within the start bank was skipped above, so for a
        // location-based partition this is where the slots before the requested one get their
        // turn.
        if (p->IsLocationBased())
            return scan(startBank, first);
        for (std::int32_t b = 0; b < banks; ++b)
            if (scan(b, first))
                return true;
    }
    return false;
}

std::uint32_t CFileManager::GetBlocks(std::int32_t partition, std::uint32_t size) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    return p ? p->GetBlocks(size) : 0;
}

// Decides whether the needed blocks fit, given what the deletes of the same download release. All
// figures are in blocks, and clean tells the caller how many blocks have to be erased before the
// downloads start; it is 0 when no erase is needed.
std::uint32_t CFileManager::CheckDownloadSpace(const CPartition& p, std::uint64_t needed, std::uint64_t freed,
                                               std::uint32_t& clean)
{
    clean = 0;
    const bool kept = p.GetFlag(CPartition::FLAG_DELETED_KEPT);
    const std::uint32_t blockSize = p.GetInfo().blockSize;
    const std::uint64_t free = p.GetUsage(CPartition::USAGE_FREE);
    // Deleted space is a separate figure only where the partition keeps it until a clean.
    // Elsewhere it counts as 0 here.
    const std::uint64_t deleted = kept ? p.GetUsage(CPartition::USAGE_DELETED) : 0;
    const std::uint64_t capacity = freed + free + p.GetUsage(CPartition::USAGE_USED) + deleted;
    if (capacity < needed)
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %s MB of files, but the %s partition can only contain a "
                                     "maximum of %s MB.\n\nPlease try again with files of smaller size.",
                                     MegaBytes(needed, blockSize), p.GetName(), MegaBytes(capacity, blockSize)));
    // When the free space is enough by itself, the download does not depend on reclaimed blocks
    // and clean stays 0, even if files are deleted first.
    if (free >= needed)
        return SUCCESS;
    // Example for a partition that keeps deleted space: needed 100, free 30, deleted 40 and freed
    // 50 make 120 available. That is enough, and clean becomes 100 - 30 = 70, the part the free
    // blocks cannot cover.
    const std::uint64_t available = freed + free + deleted;
    if (available >= needed) {
        // Where deleted space stays until a clean, the blocks of the files
        // this download deletes first are deleted space too.
        if (kept)
            clean = static_cast<std::uint32_t>(needed - free);
        return SUCCESS;
    }
    return Fail(PARTITION_FULL,
                wxString::Format("You tried to download %s MB of files, but the %s partition only has %s MB of free "
                                 "space.\n\nPlease delete some files (at least %sMB) and try again.",
                                 MegaBytes(needed, blockSize), p.GetName(), MegaBytes(available, blockSize),
                                 MegaBytes(needed - available, blockSize)));
}

// ---- downloads ------------------------------------------------------------------

wxString CFileManager::RemoteNameOf(const CPartition& partition, const wxString& name)
{
    // Gives the name a file will have on the instrument. Lookups and duplicate checks must use
    // this form, because two different local names can become the same one after the suffix is
    // stripped or characters are filtered.
    wxString remote = name;
    if (partition.GetFlag(CPartition::FLAG_NAMES_MAY_REPEAT))
        remote = Util::StripNameSuffix(remote);
    if (partition.GetFlag(CPartition::FLAG_PLAIN_NAMES))
        remote = Util::FilterNameCharacters(remote);
    return remote;
}

// Sorts files by how firmly they name their place, so that those with a bank and a slot choose
// first and files without either cannot occupy a slot that a later one asks for. It also reads
// each file's metadata and reports a failure, which lets the later steps use GetMetaData() without
// checking it again.
std::uint32_t CFileManager::OrderByLocation(const CLocalFileCollection& files, std::vector<CLocalFilePtr>& ordered)
{
    ordered.clear();
    std::vector<CLocalFilePtr> groups[3];
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        CLocalFilePtr file = files.GetAt(i);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result != 0)
            return Fail(LocalFileResultOf(result), file->GetOpenErrorText());
        // A file with bank 1 and slot 4 has given = 2 and goes to group 0; one with only a bank
        // goes to group 1; one with neither goes to group 2. Bank 0 and slot 0 count as given, as
        // only negative values mean unset.
        const int given = (meta->GetBank() >= 0 ? 1 : 0) + (meta->GetLocation() >= 0 ? 1 : 0);
        groups[2 - given].push_back(file);
    }
    // Within a group the files keep the order of the collection, so a set without locations is
    // placed in the order the caller supplied.
    for (const auto& group : groups)
        ordered.insert(ordered.end(), group.begin(), group.end());
    return SUCCESS;
}

std::uint32_t CFileManager::CheckRemoteNames(const CPartition& p, const std::vector<CLocalFilePtr>& files)
{
    std::set<wxString> names;
    for (const CLocalFilePtr& file : files) {
        const wxString name = RemoteNameOf(p, file->GetMetaData()->GetName());
        // The instrument's rules of names; a name taken already is the
        // replace policy's matter.
        const Util::SNameCheck check = Util::CheckNameRules(p, name);
        if (check.result != SUCCESS)
            return Fail(check.result, "Unable to download \"" + file->GetFullName() + "\": " + check.text);
        // Duplicates are looked for among the converted names, and only where the partition finds
        // files by name. Where names may not serve as a key, several files of one name can go down
        // together.
        if (p.HasNameIndex() && !names.insert(name).second)
            return Fail(ARGUMENT_ERROR,
                        "The files your are trying to download contains a duplicate name: \"" + name + "\"");
    }
    return SUCCESS;
}

// Picks the place for one new file and makes its download entry. The downloads and deletes
// gathered so far are passed in because the partition's map does not know of them yet; without
// them two files of one batch could get the same slot.
std::uint32_t CFileManager::MakeDownloadEntry(const SDownloadTarget& target, const CLocalFilePtr& file,
                                              const CQueue& downloads, const CQueue& deletes,
                                              std::unique_ptr<CEntry>& entry)
{
    const SFileLocation& t = target.location;
    CPartition& p = *GetPartition(static_cast<std::uint32_t>(t.partition));
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData();
    std::int32_t bank = t.bank;
    std::int32_t slot = t.location;
    // The target's bank wins over the file's own, and a slot missing from the target is then taken
    // from the file. Without a target bank the file's bank and slot are used as a pair; if the
    // file names no bank, the target's slot stays with an open bank.
    if (bank != -1) {
        if (slot == -1)
            slot = meta->GetLocation();
    } else if (meta->GetBank() >= 0) {
        bank = meta->GetBank();
        slot = meta->GetLocation();
    }
    const wxString noun = PartitionNoun(t.partition);
    const std::uint32_t blocks = p.GetBlocks(meta->GetSize());
    std::uint32_t type = 0;
    if (t.partition == m_multiSlotPartition && Util::GetStreamType(file, type) && type == 4) {
        // Four consecutive free slots of one bank: from the requested slot
        // to the end of the bank, then once more from its first slot. With
        // no bank requested every bank is searched in turn.
        const std::int32_t banks = static_cast<std::int32_t>(std::min(p.GetInfo().bankCount, CPartition::MAX_BANKS));
        const STakenSlots slots = MakeTakenSlots(&downloads, &deletes);
        auto freeRun = [&](std::int32_t b, std::int32_t s) {
            // The run must end inside the bank. In a bank of 128 slots the last possible start is
            // 124, because 124 + 3 = 127 is the last slot, while 125 + 3 = 128 is already outside.
            if (s < 0 || s + 3 >= p.GetInfo().banks[b].GetSize())
                return false;
            for (std::int32_t i = 0; i < 4; ++i)
                if (IsTaken(p, b, s + i, slots))
                    return false;
            return true;
        };
        std::int32_t found = -1;
        std::int32_t foundBank = -1;
        // A requested bank limits the search to that one bank. The loop's check against banks
        // keeps a bank number beyond the partition from being indexed, and such a request ends in
        // the error for no free locations.
        const std::int32_t firstBank = bank >= 0 ? bank : 0;
        const std::int32_t lastBank = bank >= 0 ? bank : banks - 1;
        for (std::int32_t b = firstBank; b <= lastBank && b < banks && found < 0; ++b) {
            const std::int32_t size = p.GetInfo().banks[b].GetSize();
            // The start slot matters only in the requested bank. With no bank requested, from is 0
            // and the second loop below has nothing to do.
            const std::int32_t from = b == bank && slot >= 0 ? slot : 0;
            for (std::int32_t s = from; s < size && found < 0; ++s)
                if (freeRun(b, s))
                    found = s, foundBank = b;
            for (std::int32_t s = 0; s < from && found < 0; ++s)
                if (freeRun(b, s))
                    found = s, foundBank = b;
        }
        if (found < 0)
            return Fail(PARTITION_LIST_FULL, "Unable to find enough free locations in partition list.\n\nPlease delete some " +
                                                 noun + "s, and try again.");
        // The download entry covers only the first slot of the run, so the other three are
        // reserved here for the rest of the batch. If the batch is refused later, Download calls
        // ReserveSpanSlots to take them back.
        for (std::int32_t i = 1; i <= 3; ++i)
            m_spans.push_back(SFileLocation(t.partition, foundBank, found + i));
        entry = std::make_unique<Queue::CDownload>(SFileLocation(t.partition, foundBank, found), blocks, file);
        return SUCCESS;
    }
    std::int32_t foundBank = -1, foundSlot = -1;
    if (!FindFreeLocation(t.partition, bank, slot, &downloads, &deletes, false, foundBank, foundSlot)) {
        if (p.IsLocationBased()) {
            // The bank may be unset or out of range here, so it is checked before its name is read
            // from the bank table.
            if (bank < 0 || static_cast<std::uint32_t>(bank) >= p.GetInfo().bankCount)
                return Fail(BANK_TOO_SMALL, "The bank is full.\n\nPlease delete some " + noun + "s, and try again.");
            return Fail(BANK_TOO_SMALL,
                        wxString::Format("The bank \"%s\" is full.\n\nPlease delete some %ss, and try again.",
                                         p.GetInfo().banks[bank].GetName(), noun));
        }
        return Fail(PARTITION_LIST_FULL, wxString::Format("The %s partition is full.\n\nPlease delete some %ss, and try "
                                                          "again.",
                                                          p.GetName(), noun));
    }
    // A bank the user chose is kept to unless the target lets files move on.
    if (t.bank >= 0 && foundBank != t.bank && target.flag == 0) {
        // A bank number outside the table has no name, so the message shows its number counted
        // from one: bank index 7 appears as "8".
        const wxString name = static_cast<std::uint32_t>(t.bank) < p.GetInfo().bankCount
                                  ? p.GetInfo().banks[t.bank].GetName()
                                  : wxString::Format("%d", t.bank + 1);
        return Fail(BANK_TOO_SMALL, "The bank \"" + name + "\" is full.\n\nPlease delete some " + noun +
                                        "s, or choose another bank for download.");
    }
    entry = std::make_unique<Queue::CDownload>(SFileLocation(t.partition, foundBank, foundSlot), blocks, file);
    return SUCCESS;
}

// Plans the whole batch without touching the partition: deletes and downloads are gathered apart,
// weighed together against the space, and put into local only once everything fits. On an error
// local is left as it was passed in.
std::uint32_t CFileManager::BuildDownloadEntries(const SDownloadTarget& target, const CLocalFileCollection& files,
                                                 std::uint32_t replace, CQueue& local)
{
    const SFileLocation& t = target.location;
    CPartition& p = *GetPartition(static_cast<std::uint32_t>(t.partition));
    std::vector<CLocalFilePtr> ordered;
    if (std::uint32_t code = OrderByLocation(files, ordered))
        return code;
    if (std::uint32_t code = CheckRemoteNames(p, ordered))
        return code;
    CQueue deletes;
    CQueue downloads;
    std::uint64_t needed = 0;
    std::uint64_t freed = 0;
    for (const CLocalFilePtr& file : ordered) {
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData();
        CFile* existing = nullptr;
        // Without a name index only an explicitly targeted slot can point at a file to replace.
        // With one, the file is found by its converted name wherever it is stored, and the
        // target's slot plays no part in the lookup.
        if (!p.HasNameIndex()) {
            if (t.location >= 0)
                existing = p.FindFile(t);
        } else if (p.IsValid()) {
            p.FindFileByName(RemoteNameOf(p, meta->GetName()), existing, false);
        }
        std::unique_ptr<CEntry> entry;
        // A file the instrument does not hold whole is replaced under every
        // policy: nothing of it is worth keeping. Its bytes are weighed
        // against the local header's only where it is the file of that name
        // (a file at the slot aimed at, where names may repeat, may be any).
        const bool sameFile =
            existing && (p.HasNameIndex() || existing->meta.GetName() == RemoteNameOf(p, meta->GetName()));
        if (existing && (replace == REPLACE_EXISTING ||
                         !existing->IsHeldWhole(sameFile ? meta->GetSize() : 0xFFFFFFFFu))) {
            // The replacement goes to the old file's own location, not to the target, so a
            // replaced file keeps its place on the instrument.
            const SFileLocation old = existing->GetFileLocation();
            const std::uint32_t oldBlocks = p.GetHeldBlocks(*existing);
            // A file of names that may repeat is replaced by one download only.
            if (!deletes.FindByLocation(old)) {
                // The entry in deletes does double duty: it queues the removal and marks the slot
                // as freed for later files. The slot does not become open to them, because the
                // download for the same location is pushed below and IsTaken looks at downloads
                // first.
                deletes.Push(std::make_unique<Queue::CDelete>(old, oldBlocks));
                freed += oldBlocks;
            } else if (downloads.FindByLocation(old)) {
                return Fail(ARGUMENT_ERROR, "Unable to download \"" + file->GetFullName() + "\": another file of this "
                                                                                             "download goes to the "
                                                                                             "same location.");
            }
            entry = std::make_unique<Queue::CDownload>(old, p.GetBlocks(meta->GetSize()), file);
        } else if (existing && p.HasNameIndex()) {
            // Where names are a key, an existing whole file blocks the download under the other
            // policies. Where they are not, control falls through to MakeDownloadEntry, which
            // finds a different free slot and leaves the existing file alone.
            return Fail(FILE_EXISTS, "File \"" + file->GetFullName() + "\" does already exist.");
        } else if (std::uint32_t code = MakeDownloadEntry(target, file, downloads, deletes, entry)) {
            return code;
        }
        needed += As<Queue::CDownload>(*entry).GetBlocks();
        downloads.Push(std::move(entry));
    }
    std::uint32_t clean = 0;
    // The check waits until the end because both totals depend on the whole batch: a large file
    // may fit only thanks to blocks released for another one.
    if (std::uint32_t code = CheckDownloadSpace(p, needed, freed, clean))
        return code;
    // The order in the queue matters: deletes first, so that their slots and blocks are released,
    // then the erase that reclaims deleted space, then the downloads that rely on both.
    while (!deletes.IsEmpty())
        local.Push(deletes.PopFront());
    if (clean)
        local.Push(std::make_unique<Queue::CErase>(SFileLocation(t.partition), clean));
    while (!downloads.IsEmpty())
        local.Push(downloads.PopFront());
    return SUCCESS;
}

// Checks the request, plans it in a local queue and commits it in one go, so a refused batch
// leaves no entries behind.
std::uint32_t CFileManager::Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                                     std::uint32_t replace)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    // While work is running or the manager is locked, new entries join the existing queue. Busy
    // without a queue to join is refused below.
    const bool appending = (m_state != ST_IDLE || m_locked) && m_queue;
    if (!appending && m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (files.GetCount() == 0)
        return Fail(ARGUMENT_ERROR, "Internal Error: No files to download");
    const SFileLocation& t = target.location;
    CPartition* p = GetPartition(static_cast<std::uint32_t>(t.partition));
    // Bank -2, which DownloadBank takes to mean all banks, is not a valid target here. Bank -1 is
    // allowed and leaves the choice to the files or to the search.
    if (t.partition == -1 || t.bank == -2 || !p)
        return Fail(ARGUMENT_ERROR, "Internal Error: Destination undefined");
    const std::uint32_t slots = p->GetTotalSlotCount();
    // Each file needs at least one slot, so more files than slots can be turned down before any
    // file is opened.
    if (files.GetCount() > slots)
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but the %s partition can only contain a maximum "
                                     "of %u files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetName(), slots));
    // The reservations must match the current file map before planning starts, since
    // MakeDownloadEntry both reads them and adds to them.
    ReserveSpanSlots();
    CQueue local;
    local.SetHasDownloads(true);
    if (std::uint32_t code = BuildDownloadEntries(target, files, replace, local)) {
        ReserveSpanSlots(); // the refused files' reservations go
        return code;
    }
    // The partitions are updated only after the whole batch has been accepted; the refusal above
    // returns before this point.
    ApplyToPartitions(local);
    Commit(local, appending);
    return SUCCESS;
}

// ---- bank downloads -------------------------------------------------------------

void CFileManager::AssignBankSlots(std::int32_t partition, std::int32_t bank, const std::vector<CLocalFilePtr>& files,
                                   CQueue& out)
{
    // Places the files of one bank in two passes: those with a usable slot of their own get it,
    // and the rest fill the gaps from slot 0 upwards. The bank must be a valid index, which
    // DownloadBank ensures by looping over the banks.
    const CPartition& p = *GetPartition(static_cast<std::uint32_t>(partition));
    // The bank's size is the instrument's word: only the slots these files
    // take are noted, never a map of the whole bank.
    const std::int32_t size = std::max(p.GetInfo().banks[bank].GetSize(), 0);
    std::set<std::int32_t> used;
    std::vector<std::pair<std::int32_t, CLocalFilePtr>> placed;
    std::vector<CLocalFilePtr> rest;
    for (const CLocalFilePtr& file : files) {
        const std::int32_t slot = file->GetMetaData()->GetLocation();
        // The first file to claim a slot keeps it. In a bank of 4 slots, files asking for 2, 2 and
        // none end up in slots 2, 0 and 1. The insert comes last in the condition so that a slot
        // out of range is never noted as used.
        if (slot >= 0 && slot < size && used.insert(slot).second)
            placed.emplace_back(slot, file);
        else
            rest.push_back(file);
    }
    std::int32_t next = 0;
    for (const CLocalFilePtr& file : rest) {
        // next only moves forward, since each slot behind it is used already, so filling the gaps
        // takes one pass over the bank.
        while (next < size && used.count(next))
            ++next;
        if (next >= size)
            break; // the caller checked the bank's capacity
        used.insert(next);
        placed.emplace_back(next, file);
    }
    for (const auto& [slot, file] : placed)
        out.Push(std::make_unique<Queue::CDownload>(SFileLocation(partition, bank, slot),
                                                    p.GetBlocks(file->GetMetaData()->GetSize()), file));
}

// Covers what can be judged from the request and the file count alone. Here bank -2 means the
// whole partition and -1 means unspecified, which is an error. DownloadBank relies on this check
// before it dereferences the partition.
std::uint32_t CFileManager::CheckBankCapacity(const CLocalFileCollection& files, std::int32_t partition,
                                              std::int32_t bank)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (!TakesFreshQueue())
        return NOT_READY;
    if (files.GetCount() == 0)
        return Fail(ARGUMENT_ERROR, "Internal Error: No files to download.");
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (partition == -1 || bank == -1 || !p || bank < -2 ||
        (bank >= 0 && static_cast<std::uint32_t>(bank) >= std::min(p->GetInfo().bankCount, CPartition::MAX_BANKS)))
        return Fail(ARGUMENT_ERROR, "Internal Error: Download location unspecified.");
    if (bank == -2 && files.GetCount() > p->GetTotalSlotCount())
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but the %s partition can only contain a maximum "
                                     "of %u files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetName(), p->GetTotalSlotCount()));
    // A negative bank size is raised to 0 before the conversion to unsigned; otherwise it would
    // turn into a huge number and let every count pass.
    if (bank >= 0 && files.GetCount() > static_cast<std::uint32_t>(std::max(p->GetInfo().banks[bank].GetSize(), 0)))
        return Fail(BANK_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but bank \"%s\" can only contain a maximum of "
                                     "%d files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetInfo().banks[bank].GetName(),
                                     p->GetInfo().banks[bank].GetSize()));
    return SUCCESS;
}

// Decides which files take part and which files in other banks have to go. The question arises
// only for a single bank of a partition with a name index: with bank -2 every stored file is
// removed anyway, and without the index equal names do not conflict.
std::uint32_t CFileManager::PrepareBankDownload(const CLocalFileCollection& files, std::int32_t partition,
                                                std::int32_t bank, CLocalFileCollection& list, LocationList& deletes)
{
    const CPartition& p = *GetPartition(static_cast<std::uint32_t>(partition));
    if (bank == -2 || !p.HasNameIndex()) {
        list = files;
        return SUCCESS;
    }
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        const CLocalFilePtr file = files.GetAt(i);
        SFileMatch match;
        if (!p.GetFile(file, match))
            return Fail(LOCAL_FILE_ERROR, match.text);
        // A file of the same name inside the target bank needs no question, because DownloadBank
        // deletes all of that bank's files.
        if (!(match.flags & SFileMatch::FOUND) || match.location.bank == bank) {
            list.Add(file);
            continue;
        }
        // The file is on the instrument in another bank: the user says
        // whether this download takes it away from there.
        Util::SReplaceAnswer answer;
        const std::uint32_t asked = Util::AskReplace(p, file, "Bank Download", REPLACE_ASK, answer);
        // A file reported as up to date is left out of the download without failing the rest. If
        // this leaves the list empty, DownloadBank returns UP_TO_DATE.
        if (asked == UP_TO_DATE)
            continue;
        if (asked != SUCCESS)
            return Fail(asked, asked == CANCELLED ? wxString("Download was cancelled.") : answer.text);
        // With DELETE_FIRST the copy in the other bank is added to the deletes; with DOWNLOAD
        // alone it stays. An answer with neither flag leaves the file out.
        if (answer.flags & Util::SReplaceAnswer::DELETE_FIRST) {
            list.Add(file);
            deletes.push_back(answer.location);
        } else if (answer.flags & Util::SReplaceAnswer::DOWNLOAD) {
            list.Add(file);
        }
    }
    return SUCCESS;
}

// Replaces the content of one bank, or of all banks for -2, with the given files. All refusals
// come before NewQueue, so a failed check leaves the queue and the partition's files as they were.
std::uint32_t CFileManager::DownloadBank(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank)
{
    if (std::uint32_t code = CheckBankCapacity(files, partition, bank))
        return code;
    CLocalFileCollection list;
    LocationList deleteList;
    if (std::uint32_t code = PrepareBankDownload(files, partition, bank, list, deleteList))
        return code;
    if (list.GetCount() == 0)
        return Fail(UP_TO_DATE, GetResultTextOf(UP_TO_DATE));
    CPartition& p = *GetPartition(static_cast<std::uint32_t>(partition));
    const SPartitionInfo& info = p.GetInfo();
    // Every file of the target bank (of every bank for -2) makes room.
    for (const auto& [location, file] : p.GetFileMap())
        if (bank == -2 || location.bank == bank)
            deleteList.push_back(location);
    // The copies in other banks that the user agreed to remove are in the list too, so their
    // blocks count as released along with those of the target bank.
    std::uint64_t freed = 0;
    for (const SFileLocation& l : deleteList)
        freed += GetFileBlocks(l);
    std::vector<CLocalFilePtr> ordered;
    // Only the checks need the ordered list; the slots are settled later by AssignBankSlots. The
    // call also catches files whose metadata cannot be read, so the loop below can use the pointer
    // directly.
    if (std::uint32_t code = OrderByLocation(list, ordered))
        return code;
    if (std::uint32_t code = CheckRemoteNames(p, ordered))
        return code;
    const std::uint32_t banks = std::min(info.bankCount, CPartition::MAX_BANKS);
    std::vector<std::vector<CLocalFilePtr>> lists(banks);
    std::uint64_t needed = 0;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const CLocalFilePtr file = list.GetAt(i);
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData();
        needed += p.GetBlocks(meta->GetSize());
        // For a whole partition each file goes to the bank named in its metadata, and a file
        // without one is refused. For a single bank the file's own bank is ignored.
        const std::int32_t own = bank == -2 ? meta->GetBank() : bank;
        if (own < 0 || static_cast<std::uint32_t>(own) >= banks)
            return Fail(ARGUMENT_ERROR,
                        "The file \"" + file->GetName() + "\" names no bank of the " + p.GetName() + " partition.");
        lists[static_cast<std::size_t>(own)].push_back(file);
    }
    std::uint32_t clean = 0;
    if (std::uint32_t code = CheckDownloadSpace(p, needed, freed, clean))
        return code;
    // Every bank's list must fit before anything is queued.
    for (std::uint32_t b = 0; b < banks; ++b) {
        const std::int32_t size = info.banks[b].GetSize();
        if (static_cast<std::int64_t>(lists[b].size()) <= size)
            continue;
        if (bank != -2)
            return Fail(BANK_TOO_SMALL,
                        wxString::Format("You tried to download %d files, but bank \"%s\" can only contain a maximum "
                                         "of %d files.\n\nPlease try again with fewer files.",
                                         static_cast<int>(lists[b].size()), info.banks[b].GetName(), size));
        return Fail(BANK_TOO_SMALL,
                    wxString::Format("The set of files you are trying to download have destination conflicts.\n%d files "
                                     "want to go in bank \"%s\", but that bank can only contain %d files.\n\nPlease try "
                                     "again with different set of files.",
                                     static_cast<int>(lists[b].size()), info.banks[b].GetName(), size));
    }
    NewQueue();
    CQueue local;
    for (const SFileLocation& l : deleteList)
        local.Push(std::make_unique<Queue::CDelete>(l, GetFileBlocks(l)));
    if (clean)
        local.Push(std::make_unique<Queue::CErase>(SFileLocation(partition, bank), clean));
    // The lists were checked against the bank sizes above, so AssignBankSlots has a slot for each
    // file and leaves none out.
    for (std::uint32_t b = 0; b < banks; ++b)
        if (!lists[b].empty())
            AssignBankSlots(partition, static_cast<std::int32_t>(b), lists[b], local);
    ApplyToPartitions(local);
    m_queue->SetHasDownloads(true);
    // The work is framed by a begin and an end entry, with the partition state entry after the
    // last download and before the end.
    m_queue->Push(std::make_unique<Queue::CBegin>(SFileLocation(partition)));
    while (!local.IsEmpty())
        m_queue->Push(local.PopFront());
    m_queue->Push(std::make_unique<Queue::CPartState>(SFileLocation(partition)));
    m_queue->Push(std::make_unique<Queue::CEnd>(SFileLocation(partition)));
    RunQueue();
    return SUCCESS;
}

// ---- the checks before a download -----------------------------------------------

std::uint32_t CFileManager::CheckDownload(const CLocalFileCollection& files, const SDownloadTarget& target,
                                          wxString& text)
{
    // Runs the checks that precede a download and hands the message back in text. The first
    // failing check decides both the code and the message, so their order determines what the user
    // gets to see.
    if (files.GetCount() == 0 || !GetPartition(static_cast<std::uint32_t>(target.location.partition))) {
        text = "Internal Error: Destination undefined";
        return ARGUMENT_ERROR;
    }
    if (!CheckFileTypes(target.location.partition, files, text))
        return WRONG_TYPE;
    if (std::uint32_t code = m_check->CheckFiles(target.location, files, text))
        return code;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(target.location.partition));
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Without a current product the partition is treated as one that does not mix types, so the
    // stricter rule applies.
    const bool mixed =
        product && product->GetPartitionByIndex(static_cast<std::uint32_t>(target.location.partition)).m_mixedTypes;
    if (!mixed && !files.IsSingleType()) {
        text = "The files you are trying to download are of different file types:\n " + Util::GetExtensionList(files) +
               ".\n\nPlease make sure you download one file type at a time, and try again.";
        return NOT_ALLOWED;
    }
    if (!Util::CheckNameCharacters(files)) {
        text = "Download was cancelled.";
        return CANCELLED;
    }
    if (p && p->HasNameIndex()) {
        // This compares the names as the files carry them. Names that become equal only after
        // conversion for the instrument are caught later by CheckRemoteNames.
        std::set<wxString> names;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            const wxString name = files.GetAt(i)->GetMetaData()->GetName();
            if (!names.insert(name).second) {
                text = "The files your are trying to download contains a duplicate name: \"" + name + "\"";
                return ARGUMENT_ERROR;
            }
        }
    }
    return SUCCESS;
}

// Weighs a single file against the free slots and blocks without queueing anything. The details in
// out are reset first, so after an early return they hold their defaults and not those of an
// earlier call.
std::uint32_t CFileManager::CheckSpace(const CLocalFilePtr& file, const SDownloadTarget& target, bool replace,
                                       SSpaceCheck& out)
{
    out = SSpaceCheck();
    std::int32_t result = 0;
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    if (result != 0) {
        m_errorText = file->GetOpenErrorText();
        return LocalFileResultOf(result);
    }
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(target.location.partition));
    if (!p)
        return ARGUMENT_ERROR;
    const std::uint32_t needed = p->GetBlocks(meta->GetSize());
    // The signed 64-bit difference can fall below zero when the partition reports more files than
    // slots; an unsigned one would wrap into a large free count.
    std::int64_t freeSlots = static_cast<std::int64_t>(p->GetTotalSlotCount()) - p->GetUsage(CPartition::USAGE_FILES);
    std::uint64_t available =
        static_cast<std::uint64_t>(p->GetUsage(CPartition::USAGE_FREE)) + p->GetUsage(CPartition::USAGE_DELETED);
    CFile* existing = nullptr;
    if (p->HasNameIndex() && p->FindFileByName(meta->GetName(), existing, false) == 0 && existing) {
        if (!replace)
            return FILE_EXISTS;
        // A file that is going to be replaced gives back its slot and its blocks, so a full
        // partition can still accept a new version of a file it holds.
        freeSlots += 1;
        available += p->GetHeldBlocks(*existing);
    }
    out.noFreeSlot = freeSlots <= 0;
    if (available < needed) {
        out.missingBlocks = static_cast<std::uint32_t>(needed - available);
        // missingBlocks is at least 1 here, so the subtraction cannot wrap. With 3 blocks missing,
        // a block size of 4096 and a granule of 512, the result is 2 * 4096 + 512 = 8704 bytes,
        // less than three whole blocks.
        out.missingBytes =
            static_cast<std::uint64_t>(out.missingBlocks - 1) * p->GetInfo().blockSize + p->GetInfo().granule;
    }
    // PARTITION_FULL stands for a lack of slots, of space or of both; the caller tells them apart
    // by noFreeSlot and missingBlocks.
    return freeSlots > 0 && available >= needed ? SUCCESS : PARTITION_FULL;
}

SDownloadTarget CFileManager::NormalizeLocation(const SDownloadTarget& target)
{
    return SDownloadTarget(m_check->NormalizeTarget(target.location), target.flag);
}

// ---- uploads --------------------------------------------------------------------

std::uint32_t CFileManager::Upload(const LocationList& locations, std::uint32_t mode, const wxString& folder)
{
    // An empty folder argument selects the manager's upload folder. The folder must exist already;
    // only the subfolders of modes 1 and 2 are created here.
    const wxString base = folder.empty() ? m_uploadFolder : folder;
    if (!Kestor::FileSystem::FolderExists(base))
        return Fail(LOCAL_FOLDER_ERROR, GetResultTextOf(LOCAL_FOLDER_ERROR));
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    for (const SFileLocation& l : locations) {
        // Going through DirName removes a trailing separator, so the separators added below are
        // not doubled.
        wxString target = wxFileName::DirName(base).GetPath();
        if (mode == 1 || mode == 2) {
            target += wxFileName::GetPathSeparator() + GetSubFolderName(mode, l.partition, l.bank);
            // Names from the instrument never leave the upload folder.
            if (!Kestor::FileSystem::IsInFolder(target, base) || !Kestor::FileSystem::CreateFolder(target)) {
                // Entries of earlier locations are already in the scope's queue. They are cleared
                // so that a refusal part way through the list uploads nothing.
                scope.Local().Clear();
                return scope.Refuse(LOCAL_FILE_ERROR, GetResultTextOf(LOCAL_FILE_ERROR));
            }
        }
        // Files laid out by partition and bank fill a job's working folder
        // (a backup's, a bundle's), which takes them as they came: the
        // backup reads every copy itself and names each one it leaves out.
        // A file uploaded into the folder itself is kept only whole.
        auto entry = std::make_unique<Queue::CUploadTempFile>(
            l, GetFileBlocks(l),
            CLocalFile::Create(target + wxFileName::GetPathSeparator() +
                               wxString::Format(".entry_%d.temp", l.location)),
            mode != 1 && mode != 2);
        scope.Local().Push(std::move(entry));
    }
    return scope.Close();
}

std::uint32_t CFileManager::UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream)
{
    // Both refusals come before NewQueue, so a call with a null stream does not start a new queue.
    if (!TakesFreshQueue())
        return NOT_READY;
    if (!stream)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    NewQueue();
    auto entry = std::make_unique<Queue::CUploadStream>(location, GetFileBlocks(location),
                                                        std::make_unique<CFile>(location), stream);
    // The stream is handed on as a raw pointer inside the entry, and the entry goes in through
    // PushBlock for the file's partition before the queue is started.
    PushBlock(*m_queue, location.partition, std::move(entry), Queue::NO_ENTRY);
    RunQueue();
    return SUCCESS;
}

// Collects the locations of one bank, or of all banks for -2, and leaves the rest to Upload.
// Unlike there, an empty folder is an error here, so the default upload folder is never used by
// this route.
std::uint32_t CFileManager::UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder,
                                       std::uint32_t mode)
{
    if (!TakesFreshQueue())
        return NOT_READY;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (folder.empty() || partition == -1 || bank == -1 || !p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    LocationList locations;
    for (const auto& [location, file] : p->GetFileMap())
        if (bank == -2 || location.bank == bank)
            locations.push_back(location);
    // A bank without files counts as an error, so the caller does not mistake an upload of nothing
    // for a success.
    if (locations.empty())
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    return Upload(locations, mode, folder);
}

} // namespace Kestor::FileManager
