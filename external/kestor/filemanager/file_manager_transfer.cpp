// The file manager's transfers: downloads (computer to instrument) with
// their target slots, space checks and bank downloads, and uploads
// (instrument to computer) into folders or streams.
#include "kestor/filemanager/command_scope.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/file_compare.h"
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

wxString MegaBytes(std::uint64_t blocks, std::uint32_t blockSize)
{
    return wxString::Format("%.1f", static_cast<double>(blocks) * blockSize / 1048576.0);
}

} // namespace

wxString CFileManager::PartitionNoun(std::int32_t partition) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    return p ? Util::PartitionNoun(*p) : wxString("file");
}

// ---- downloads ------------------------------------------------------------------

bool CFileManager::IsTaken(const CPartition& partition, std::int32_t bank, std::int32_t slot,
                           const CQueue& local) const
{
    const std::int32_t index = partition.GetInfo().index;
    bool freedByDelete = false;
    for (std::size_t i = 0; i < local.GetCount(); ++i) {
        const CEntry& e = *local.GetAt(i);
        const SFileLocation at(index, bank, slot);
        if (e.GetKind() == Queue::DELETE && e.GetLocation().bank == bank && e.GetLocation().location == slot)
            freedByDelete = true;
        if (e.GetKind() == Queue::DOWNLOAD && e.GetLocation().bank == bank && e.GetLocation().location == slot)
            return true;
        if ((e.GetKind() == Queue::MOVE || e.GetKind() == Queue::COPY) &&
            As<Queue::CPairEntry>(e).GetTarget().bank == bank && As<Queue::CPairEntry>(e).GetTarget().location == slot)
            return true;
        (void)at;
    }
    for (const auto& [location, file] : partition.GetFileMap())
        if (location.bank == bank && location.location == slot)
            return !freedByDelete;
    return false;
}

bool CFileManager::FindFreeLocation(std::int32_t partition, std::int32_t bank, std::int32_t slot, const CQueue& local,
                                    bool keepStartSlot, std::int32_t& foundBank, std::int32_t& foundSlot) const
{
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (!p)
        return false;
    const SPartitionInfo& info = p->GetInfo();
    const std::int32_t first = p->GetFlag(CPartition::FLAG_HIDDEN) ? 1 : 0;
    const std::int32_t banks = static_cast<std::int32_t>(std::min<std::uint32_t>(info.bankCount, 32));
    const std::int32_t startBank = bank < 0 ? 0 : bank;
    const std::int32_t startSlot = slot < 0 ? first : slot;
    auto scan = [&](std::int32_t b, std::int32_t from) {
        if (b < 0 || b >= banks)
            return false;
        for (std::int32_t s = from; s < info.banks[b].GetSize(); ++s) {
            if (!IsTaken(*p, b, s, local)) {
                foundBank = b;
                foundSlot = s;
                return true;
            }
        }
        return false;
    };
    if (scan(startBank, startSlot))
        return true;
    if (startSlot != first && !keepStartSlot && scan(startBank, first))
        return true;
    if (!p->IsLocationBased()) {
        for (std::int32_t b = startBank + 1; b < banks; ++b)
            if (scan(b, keepStartSlot ? startSlot : first))
                return true;
    }
    if (startBank != 0 || startSlot != first) {
        if (p->IsLocationBased())
            return scan(startBank, first);
        for (std::int32_t b = 0; b < banks; ++b)
            if (scan(b, first))
                return true;
    }
    return false;
}

std::uint32_t CFileManager::CheckDownloadSpace(const CPartition& p, std::uint64_t needed, std::uint64_t freed,
                                               std::uint32_t& clean)
{
    clean = 0;
    const bool kept = p.GetFlag(CPartition::FLAG_DELETED_KEPT);
    const std::uint32_t blockSize = p.GetInfo().blockSize;
    const std::uint64_t free = p.GetUsage(CPartition::USAGE_FREE);
    const std::uint64_t deleted = kept ? p.GetUsage(CPartition::USAGE_DELETED) : 0;
    const std::uint64_t capacity = freed + free + p.GetUsage(CPartition::USAGE_USED) + deleted;
    if (capacity < needed)
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %s MB of files, but the %s partition can only contain a "
                                     "maximum of %s MB.\n\nPlease try again with files of smaller size.",
                                     MegaBytes(needed, blockSize), p.GetName(), MegaBytes(capacity, blockSize)));
    if (free >= needed)
        return SUCCESS;
    const std::uint64_t available = freed + free + deleted;
    if (available >= needed) {
        if (kept)
            clean = static_cast<std::uint32_t>(needed - std::min(needed, free + freed));
        return SUCCESS;
    }
    return Fail(PARTITION_FULL,
                wxString::Format("You tried to download %s MB of files, but the %s partition only has %s MB of free "
                                 "space.\n\nPlease delete some files (at least %sMB) and try again.",
                                 MegaBytes(needed, blockSize), p.GetName(), MegaBytes(available, blockSize),
                                 MegaBytes(needed - available, blockSize)));
}

std::uint32_t CFileManager::Download(const SDownloadTarget& target, const CLocalFileCollection& files,
                                     std::uint32_t replace)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    const bool appending = (m_state != ST_IDLE || m_locked) && m_queue;
    if (!appending && m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (files.GetCount() == 0)
        return Fail(ARGUMENT_ERROR, "Internal Error: No files to download");
    const SFileLocation& t = target.location;
    CPartition* p = GetPartition(static_cast<std::uint32_t>(t.partition));
    if (t.partition == -1 || t.bank == -2 || !p)
        return Fail(ARGUMENT_ERROR, "Internal Error: Destination undefined");
    const std::uint32_t slots = p->GetTotalSlotCount();
    if (files.GetCount() > slots)
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but the %s partition can only contain a maximum "
                                     "of %u files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetName(), slots));
    // Files that name their own bank and slot come first.
    std::vector<CLocalFilePtr> ordered;
    for (int group = 2; group >= 0; --group) {
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            CLocalFilePtr file = files.GetAt(i);
            std::int32_t result = 0;
            const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
            if (result != 0)
                return Fail(LocalFileResultOf(result), file->GetOpenErrorText());
            const int given = (meta->GetBank() >= 0 ? 1 : 0) + (meta->GetLocation() >= 0 ? 1 : 0);
            if (given == group)
                ordered.push_back(file);
        }
    }
    CQueue deletes;
    CQueue downloads;
    downloads.SetHasDownloads(true);
    std::uint64_t needed = 0;
    std::uint64_t freed = 0;
    const wxString noun = PartitionNoun(t.partition);
    for (const CLocalFilePtr& file : ordered) {
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData();
        const std::uint32_t blocks = p->GetBlocks(meta->GetSize());
        CFile* existing = nullptr;
        if (!p->HasNameIndex()) {
            if (t.location >= 0)
                existing = p->FindFile(SFileLocation(t.partition, t.bank, t.location));
        } else if (p->IsValid()) {
            p->FindFileByName(meta->GetName(), existing, false);
        }
        SFileLocation at;
        if (existing && replace == REPLACE_EXISTING) {
            const SFileLocation old = existing->GetFileLocation();
            const std::uint32_t oldBlocks = p->GetBlocks(existing->meta.GetSize());
            auto del = std::make_unique<Queue::CDelete>(old, oldBlocks);
            freed += oldBlocks;
            deletes.Push(std::move(del));
            at = old;
        } else if (existing && p->HasNameIndex()) {
            return Fail(FILE_EXISTS, "File \"" + file->GetFullName() + "\" does already exist.");
        } else {
            std::int32_t bank = t.bank;
            std::int32_t slot = t.location;
            if (bank == -1 && meta->GetBank() >= 0) {
                bank = meta->GetBank();
                slot = meta->GetLocation();
            } else if (bank != -1 && slot == -1) {
                slot = meta->GetLocation();
            }
            // Deletes of this command free their slots for it.
            CQueue taken;
            for (std::size_t i = 0; i < deletes.GetCount(); ++i) {
                taken.Push(std::make_unique<Queue::CDelete>(deletes.GetAt(i)->GetLocation(), 0));
            }
            for (std::size_t i = 0; i < downloads.GetCount(); ++i)
                taken.Push(std::make_unique<Queue::CDownload>(downloads.GetAt(i)->GetLocation(), 0, CLocalFile::GetNull()));
            std::int32_t foundBank = -1, foundSlot = -1;
            if (!FindFreeLocation(t.partition, bank, slot, taken, false, foundBank, foundSlot)) {
                if (p->IsLocationBased())
                    return Fail(BANK_TOO_SMALL,
                                bank == -1 ? "The bank is full.\n\nPlease delete some " + noun + "s, and try again."
                                           : wxString::Format("The bank \"%s\" is full.\n\nPlease delete some %ss, and "
                                                              "try again.",
                                                              p->GetInfo().banks[bank].GetName(), noun));
                return Fail(PARTITION_LIST_FULL,
                            wxString::Format("The %s partition is full.\n\nPlease delete some %ss, and try again.",
                                             p->GetName(), noun));
            }
            if (t.bank >= 0 && foundBank != t.bank && target.flag == 0)
                return Fail(BANK_TOO_SMALL, "The bank \"" + p->GetInfo().banks[t.bank].GetName() +
                                                "\" is full.\n\nPlease delete some " + noun +
                                                "s, or choose another bank for download.");
            at = SFileLocation(t.partition, foundBank, foundSlot);
        }
        auto entry = std::make_unique<Queue::CDownload>(at, blocks, file);
        needed += blocks;
        downloads.Push(std::move(entry));
    }
    std::uint32_t clean = 0;
    if (std::uint32_t code = CheckDownloadSpace(*p, needed, freed, clean))
        return code;
    CQueue local;
    local.SetHasDownloads(true);
    while (!deletes.IsEmpty())
        local.Push(deletes.PopFront());
    if (clean) {
        auto erase = std::make_unique<Queue::CErase>(SFileLocation(t.partition), clean);
        local.Push(std::move(erase));
    }
    while (!downloads.IsEmpty())
        local.Push(downloads.PopFront());
    ApplyToPartitions(local);
    Commit(local, appending);
    return SUCCESS;
}

std::uint32_t CFileManager::DownloadBank(const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank)
{
    m_errorText = DEFAULT_ERROR_TEXT;
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (files.GetCount() == 0)
        return Fail(ARGUMENT_ERROR, "Internal Error: No files to download.");
    CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (partition == -1 || bank == -1 || !p)
        return Fail(ARGUMENT_ERROR, "Internal Error: Download location unspecified.");
    const SPartitionInfo& info = p->GetInfo();
    if (bank == -2 && files.GetCount() > p->GetTotalSlotCount())
        return Fail(PARTITION_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but the %s partition can only contain a maximum "
                                     "of %u files.\n\nPlease try again with fewer files.",
                                     files.GetCount(), p->GetName(), p->GetTotalSlotCount()));
    if (bank >= 0 && (static_cast<std::uint32_t>(bank) >= info.bankCount ||
                      files.GetCount() > static_cast<std::uint32_t>(info.banks[bank].GetSize())))
        return Fail(BANK_TOO_SMALL,
                    wxString::Format("You tried to download %u files, but bank \"%s\" can only contain a maximum of "
                                     "%d files.\n\nPlease try again with fewer files.",
                                     files.GetCount(),
                                     static_cast<std::uint32_t>(bank) < info.bankCount ? info.banks[bank].GetName()
                                                                                         : wxString(),
                                     static_cast<std::uint32_t>(bank) < info.bankCount ? info.banks[bank].GetSize() : 0));
    // Every file of the target bank (all of them for -2) makes room.
    CQueue local;
    local.SetHasDownloads(true);
    std::uint64_t freed = 0;
    for (const auto& [location, file] : p->GetFileMap()) {
        if (bank != -2 && location.bank != bank)
            continue;
        auto del = std::make_unique<Queue::CDelete>(location, 0);
        const std::uint32_t blocks = p->GetBlocks(file->meta.GetSize());
        del->SetBlocks(blocks);
        freed += blocks;
        local.Push(std::move(del));
    }
    std::vector<std::vector<CLocalFilePtr>> lists(std::max<std::uint32_t>(info.bankCount, 1));
    std::uint64_t needed = 0;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        CLocalFilePtr file = files.GetAt(i);
        std::int32_t result = 0;
        const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
        if (result != 0)
            return Fail(LocalFileResultOf(result), file->GetOpenErrorText());
        needed += p->GetBlocks(meta->GetSize());
        const std::int32_t own = bank == -2 ? meta->GetBank() : bank;
        if (own < 0 || static_cast<std::uint32_t>(own) >= lists.size())
            return Fail(ARGUMENT_ERROR, "The file \"" + file->GetName() + "\" names no bank of the " + p->GetName() +
                                            " partition.");
        lists[own].push_back(file);
    }
    std::uint32_t clean = 0;
    if (std::uint32_t code = CheckDownloadSpace(*p, needed, freed, clean))
        return code;
    if (clean) {
        auto erase = std::make_unique<Queue::CErase>(SFileLocation(partition, bank), clean);
        local.Push(std::move(erase));
    }
    for (std::size_t b = 0; b < lists.size(); ++b) {
        const auto& list = lists[b];
        if (list.empty())
            continue;
        const std::int32_t size = info.banks[b].GetSize();
        if (static_cast<std::int32_t>(list.size()) > size)
            return Fail(BANK_TOO_SMALL,
                        wxString::Format("The set of files you are trying to download have destination conflicts.\n%d "
                                         "files want to go in bank \"%s\", but that bank can only contain %d files."
                                         "\n\nPlease try again with different set of files.",
                                         static_cast<int>(list.size()), info.banks[b].GetName(), size));
        // Files keep the slot they name when it is still free, the others
        // take the lowest free slots.
        std::vector<bool> used(static_cast<std::size_t>(std::max(size, 0)), false);
        std::vector<std::pair<std::int32_t, CLocalFilePtr>> placed;
        std::vector<CLocalFilePtr> rest;
        for (const CLocalFilePtr& file : list) {
            const std::int32_t slot = file->GetMetaData()->GetLocation();
            if (slot >= 0 && slot < size && !used[slot]) {
                used[slot] = true;
                placed.emplace_back(slot, file);
            } else {
                rest.push_back(file);
            }
        }
        std::int32_t next = 0;
        for (const CLocalFilePtr& file : rest) {
            while (used[next])
                ++next;
            used[next] = true;
            placed.emplace_back(next, file);
        }
        for (const auto& [slot, file] : placed) {
            auto entry = std::make_unique<Queue::CDownload>(SFileLocation(partition, static_cast<std::int32_t>(b), slot),
                                                            p->GetBlocks(file->GetMetaData()->GetSize()), file);
            local.Push(std::move(entry));
        }
    }
    NewQueue();
    ApplyToPartitions(local);
    m_queue->SetHasDownloads(true);
    m_queue->Push(std::make_unique<Queue::CBegin>(SFileLocation(partition)));
    while (!local.IsEmpty())
        m_queue->Push(local.PopFront());
    m_queue->Push(std::make_unique<Queue::CPartState>(SFileLocation(partition)));
    m_queue->Push(std::make_unique<Queue::CEnd>(SFileLocation(partition)));
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::CheckDownload(const CLocalFileCollection& files, const SDownloadTarget& target,
                                          wxString& text)
{
    if (files.GetCount() == 0 || target.location.partition < 0) {
        text = "Internal Error: Destination undefined";
        return ARGUMENT_ERROR;
    }
    if (!CheckFileTypes(target.location.partition, files, text))
        return WRONG_TYPE;
    if (std::uint32_t code = m_check->CheckFiles(target.location, files, text))
        return code;
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(target.location.partition));
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const bool mixed = product && p && product->GetPartitionByName(p->GetName()).m_mixedTypes;
    bool sameExtension = true;
    for (std::uint32_t i = 1; i < files.GetCount(); ++i)
        sameExtension = sameExtension && files.GetAt(i)->GetExt().IsSameAs(files.GetAt(0)->GetExt(), false);
    if (!mixed && !sameExtension) {
        wxString list;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
            const wxString ext = files.GetAt(i)->GetExt().Lower();
            if (!list.Contains(ext))
                list += (list.empty() ? "" : ", ") + ext;
        }
        text = "The files you are trying to download are of different file types:\n " + list +
               ".\n\nPlease make sure you download one file type at a time, and try again.";
        return NOT_ALLOWED;
    }
    if (p && p->HasNameIndex()) {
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
    std::int64_t freeSlots = static_cast<std::int64_t>(p->GetTotalSlotCount()) - p->GetUsage(CPartition::USAGE_FILES);
    std::uint64_t available =
        static_cast<std::uint64_t>(p->GetUsage(CPartition::USAGE_FREE)) + p->GetUsage(CPartition::USAGE_DELETED);
    CFile* existing = nullptr;
    if (p->HasNameIndex() && p->FindFileByName(meta->GetName(), existing, false) == 0 && existing) {
        if (!replace)
            return FILE_EXISTS;
        freeSlots += 1;
        available += p->GetBlocks(existing->meta.GetSize());
    }
    out.noFreeSlot = freeSlots <= 0;
    if (available < needed) {
        out.missingBlocks = static_cast<std::uint32_t>(needed - available);
        out.missingBytes =
            static_cast<std::uint64_t>(out.missingBlocks - 1) * p->GetInfo().blockSize + p->GetInfo().granule;
    }
    return freeSlots > 0 && available >= needed ? SUCCESS : PARTITION_FULL;
}

SDownloadTarget CFileManager::NormalizeLocation(const SDownloadTarget& target)
{
    return SDownloadTarget(m_check->NormalizeTarget(target.location), target.flag);
}

// ---- uploads --------------------------------------------------------------------

std::uint32_t CFileManager::Upload(const LocationList& locations, std::uint32_t mode, const wxString& folder)
{
    const wxString base = folder.empty() ? m_uploadFolder : folder;
    if (!Kestor::FileSystem::FolderExists(base))
        return Fail(LOCAL_FOLDER_ERROR, GetResultTextOf(LOCAL_FOLDER_ERROR));
    CScope scope(*this);
    if (!scope.Ok())
        return scope.Result();
    for (const SFileLocation& l : locations) {
        wxString target = wxFileName::DirName(base).GetPath();
        if (mode == 1 || mode == 2) {
            target += wxFileName::GetPathSeparator() + GetSubFolderName(mode, l.partition, l.bank);
            // Names from the instrument never leave the upload folder.
            if (!Kestor::FileSystem::IsInFolder(target, base) || !Kestor::FileSystem::CreateFolder(target)) {
                scope.Local().Clear();
                return scope.Refuse(LOCAL_FILE_ERROR, GetResultTextOf(LOCAL_FILE_ERROR));
            }
        }
        auto entry = std::make_unique<Queue::CUploadTempFile>(
            l, GetFileBlocks(l),
            CLocalFile::Create(target + wxFileName::GetPathSeparator() + wxString::Format(".entry_%d.temp", l.location)));
        scope.Local().Push(std::move(entry));
    }
    return scope.Close();
}

std::uint32_t CFileManager::UploadStream(const SFileLocation& location, Kestor::Stream::IOutput* stream)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    if (!stream)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    NewQueue();
    auto entry = std::make_unique<Queue::CUploadStream>(location, GetFileBlocks(location),
                                                        std::make_unique<CFile>(location), stream);
    PushBlock(*m_queue, location.partition, std::move(entry), Queue::NO_ENTRY);
    RunQueue();
    return SUCCESS;
}

std::uint32_t CFileManager::UploadBank(std::int32_t partition, std::int32_t bank, const wxString& folder,
                                       std::uint32_t mode)
{
    if (m_state != ST_IDLE)
        return Fail(NOT_READY, "Instrument is not ready");
    const CPartition* p = GetPartition(static_cast<std::uint32_t>(partition));
    if (folder.empty() || partition == -1 || bank == -1 || !p)
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    LocationList locations;
    for (const auto& [location, file] : p->GetFileMap())
        if (bank == -2 || location.bank == bank)
            locations.push_back(location);
    if (locations.empty())
        return Fail(ARGUMENT_ERROR, GetResultTextOf(ARGUMENT_ERROR));
    return Upload(locations, mode, folder);
}

} // namespace Kestor::FileManager
