// Where the backup keeps each file of the instrument in its working folder,
// so that every file has a place of its own and comes back from it: the
// file manager's uploads put a file at partition / bank folder-safe name /
// folder-safe file name, where banks and files can meet; such files are
// uploaded into staging folders first and then moved to further folders of
// their bank, which "meta.xml" names for the restore.
#include "kestor/features/backup_places.h"
#include "kestor/features/backup.h"

#include "kestor/base/file_collection.h"
#include "kestor/base/file_system.h"
#include "kestor/features/meta_xml.h"
#include "kestor/filemanager/download_check.h"
#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/zip/case_fold.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>

namespace Kestor::FileManager::Feature {

std::int32_t IndexOfFolder(std::uint32_t count, const std::function<wxString(std::uint32_t)>& nameOf,
                           const wxString& folder)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (nameOf(i) == folder)
            return static_cast<std::int32_t>(i);
    const wxString key = Kestor::Zip::CaseKey(folder);
    std::int32_t found = -1;
    for (std::uint32_t i = 0; i < count; ++i)
        if (Kestor::Zip::CaseKey(nameOf(i)) == key) {
            if (found >= 0)
                return -1;
            found = static_cast<std::int32_t>(i);
        }
    return found;
}

std::int32_t CBackup::BankBySafeName(const CPartition& partition, const wxString& folder)
{
    const SPartitionInfo& info = partition.GetInfo();
    return IndexOfFolder(
        std::min<std::uint32_t>(info.bankCount, 32),
        [&](std::uint32_t b) { return info.banks[b].GetSafeName(); }, folder);
}

std::int32_t CBackup::BankOfFolder(const CPartition& partition, const wxString& folder) const
{
    for (const CBackupMeta::SBankFolder& record : m_bankFolders)
        if (record.partition == partition.GetName() && record.folder == folder && record.bank >= 0 &&
            static_cast<std::uint32_t>(record.bank) <
                std::min<std::uint32_t>(partition.GetInfo().bankCount, 32))
            return record.bank;
    return BankBySafeName(partition, folder);
}

wxString CBackup::NameKey(const wxString& relative) const
{
    return m_caseBlind ? Kestor::Zip::CaseKey(relative) : relative;
}

void CBackup::NoteWrittenNames(const wxArrayString& entries, const std::map<wxString, wxDateTime>& dates)
{
    m_renamedEntries.clear();
    m_writtenFiles.clear();
    m_entryDates.Take(entries, dates, [this](const wxString& name) { return NameKey(name); });
    const wxString separator = NativeSeparator();
    for (const wxString& entry : entries) {
        wxString path;
        for (const wxString& part : Kestor::Zip::CArchive::NameParts(entry)) {
            path += (path.empty() ? wxString() : separator) + part;
            m_writtenNames.emplace(NameKey(path), path);
        }
        if (!path.empty())
            m_writtenFiles.push_back(path);
    }
}

void CBackup::MakeWrittenNamesUnique(const wxArrayString& entries)
{
    const wxString separator = NativeSeparator();
    const wxString base = m_folder.GetPath() + separator;
    for (std::uint32_t i = 0; i < GetCommand().GetPartitionCount(); ++i) {
        const CPartition* p = GetCommand().GetPartition(i);
        if (!p || !p->HasNameIndex())
            continue;
        // The files the unpacking wrote into the partition's folders, by the
        // names the archive gives them.
        std::vector<wxString> files;
        for (const wxString& entry : entries) {
            const wxArrayString parts = Kestor::Zip::CArchive::NameParts(entry);
            if (parts.size() < 2 || PartitionOfFolder(parts[0]) != static_cast<std::int32_t>(i))
                continue;
            files.push_back(wxJoin(parts, separator.Last(), '\0'));
        }
        Util::MakeNamesUnique(files, [&](const wxString& from, const wxString& to) {
            if (Kestor::FileSystem::FileExists(base + to) ||
                !Kestor::FileSystem::RenameFile(base + from, base + to))
                return false;
            NoteMoved(from, to);
            return true;
        });
    }
}

void CBackup::NoteMoved(const wxString& from, const wxString& to)
{
    const auto file = std::find_if(m_writtenFiles.begin(), m_writtenFiles.end(),
                                   [&](const wxString& written) { return NameKey(written) == NameKey(from); });
    if (file == m_writtenFiles.end())
        return; // not a file of the job's
    // A disk that does not tell case apart may have listed the file in
    // another case to the one who moved it: the part of the new name that
    // the move kept (what it shares with the old one at its start and at
    // its end) keeps the spelling the job wrote.
    const wxString was = *file;
    wxString now = to;
    if (was != from && was.length() == from.length()) {
        const std::size_t most = std::min(to.length(), from.length());
        std::size_t start = 0;
        while (start < most && to[start] == from[start])
            ++start;
        std::size_t end = 0;
        while (end < most - start && to[to.length() - 1 - end] == from[from.length() - 1 - end])
            ++end;
        now = was.Left(start) + to.Mid(start, to.length() - start - end) + was.Right(end);
    }
    m_writtenNames.erase(NameKey(was));
    m_writtenNames.insert_or_assign(NameKey(now), now);
    // A file moved twice keeps the entry it was unpacked from.
    wxString entry = was;
    if (const auto earlier = m_renamedEntries.find(NameKey(was)); earlier != m_renamedEntries.end()) {
        entry = earlier->second;
        m_renamedEntries.erase(earlier);
    }
    m_renamedEntries.insert_or_assign(NameKey(now), entry);
    *file = now;
}

wxString CBackup::EntryName(const wxString& path) const
{
    wxString relative = path;
    const wxString base = m_folder.GetPath() + NativeSeparator();
    if (relative.StartsWith(base))
        relative = relative.Mid(base.length());
    while (relative.EndsWith(NativeSeparator()))
        relative.RemoveLast();
    relative.Replace(NativeSeparator(), "/");
    return relative;
}

wxString CBackup::ArchiveEntryOf(const wxString& path) const
{
    wxString relative = EntryName(path);
    relative.Replace("/", NativeSeparator());
    const auto renamed = m_renamedEntries.find(NameKey(relative));
    if (renamed != m_renamedEntries.end())
        relative = renamed->second;
    relative.Replace(NativeSeparator(), "/");
    return relative;
}

wxDateTime CBackup::ArchiveDateOf(const wxString& path) const
{
    return m_entryDates.Of(ArchiveEntryOf(path));
}

wxString CBackup::AsWritten(const wxString& path) const
{
    wxString relative = EntryName(path);
    relative.Replace("/", NativeSeparator());
    const auto written = m_writtenNames.find(NameKey(relative));
    return written == m_writtenNames.end() ? path : m_folder.GetPath() + NativeSeparator() + written->second;
}

std::int32_t CBackup::PartitionOfFolder(const wxString& name) const
{
    return IndexOfFolder(
        GetCommand().GetPartitionCount(),
        [&](std::uint32_t i) {
            const CPartition* p = GetCommand().GetPartition(i);
            return p ? p->GetName() : wxString();
        },
        name);
}

std::vector<wxString> CBackup::FoldersOfPartition(std::uint32_t partition) const
{
    std::vector<wxString> folders;
    wxLogNull quiet;
    wxDir dir(m_folder.GetPath());
    if (!dir.IsOpened())
        return folders;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        const wxString path = AsWritten(m_folder.GetPath() + NativeSeparator() + name);
        if (PartitionOfFolder(wxFileName(path).GetFullName()) == static_cast<std::int32_t>(partition))
            folders.push_back(path);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<wxString> CBackup::FilesOfPartition(std::uint32_t partition, bool& hasFolder) const
{
    hasFolder = false;
    std::vector<wxString> files;
    for (const wxString& written : m_writtenFiles) {
        const wxArrayString parts = wxSplit(written, NativeSeparator().Last(), '\0');
        if (parts.size() < 2 || PartitionOfFolder(parts[0]) != static_cast<std::int32_t>(partition))
            continue;
        hasFolder = true;
        const bool hidden = std::any_of(parts.begin() + 1, parts.end(),
                                        [](const wxString& part) { return part.StartsWith("."); });
        if (!hidden && !Kestor::FileSystem::IsClutterFile(parts.Last()))
            files.push_back(m_folder.GetPath() + NativeSeparator() + written);
    }
    return files;
}

wxString CBackup::StagingFolder(std::uint32_t round) const
{
    return m_staging.GetPath() + NativeSeparator() + wxString::Format("%u", round);
}

void CBackup::PlanPlaces()
{
    m_places.clear();
    m_received.clear();
    m_bankFolders.clear();
    m_written.clear();
    // Where the working folder does not tell letter case apart, names that
    // differ only in case meet.
    m_caseBlind = !Kestor::Zip::CArchive::TellsCaseApart(m_folder.GetPath());
    auto key = [&](const wxString& path) { return NameKey(path); };
    const wxString separator = NativeSeparator();
    std::set<wxString> direct;                // uploads straight to their place, by upload path
    std::map<wxString, std::uint32_t> staged; // uploads into staging folders, by upload path
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions) {
        const CPartition* p = GetCommand().GetPartition(entry.index);
        if (!p)
            continue;
        const SPartitionInfo& info = p->GetInfo();
        const std::uint32_t banks = std::min<std::uint32_t>(info.bankCount, 32);
        // Folder names taken in the partition, each bank's own first, so that
        // no further folder takes the name of a bank.
        std::set<wxString> taken;
        for (std::uint32_t b = 0; b < banks; ++b)
            taken.insert(key(info.banks[b].GetSafeName()));
        auto furtherFolder = [&](const wxString& own) {
            // Folders whose names begin with a dot are hidden and not packed.
            const wxString base = own.StartsWith(".") ? "_" + own.Mid(1) : own;
            wxString name = base;
            for (int n = 2; name == own || taken.count(key(name)) != 0; ++n)
                name = wxString::Format("%s (%d)", base, n);
            taken.insert(key(name));
            return name;
        };
        // The folders of each bank in the order they are used: its own
        // folder when it is the first bank of that folder name.
        std::map<std::int32_t, std::vector<wxString>> folders;
        for (std::uint32_t b = 0; b < banks; ++b) {
            const wxString own = info.banks[b].GetSafeName();
            bool first = !own.StartsWith(".");
            for (std::uint32_t other = 0; other < b && first; ++other)
                first = key(info.banks[other].GetSafeName()) != key(own);
            folders[static_cast<std::int32_t>(b)].push_back(first ? own : furtherFolder(own));
        }
        std::set<wxString> used;
        std::set<std::pair<std::int32_t, wxString>> holding;
        for (const auto& [location, file] : p->GetFileMap()) {
            // The file manager's upload place (mode 1).
            const wxString sub = GetCommand().GetSubFolderName(1, location.partition, location.bank);
            const wxString fileName = Util::LocalFileName(static_cast<std::int32_t>(entry.index), *file);
            const wxString upload = sub + separator + fileName;
            const int last = sub.Find(separator.Last(), true);
            const wxString partitionFolder = last == wxNOT_FOUND ? wxString() : sub.Left(last + 1);
            std::vector<wxString>& list = folders[location.bank];
            if (list.empty())
                list.push_back(sub.Mid(last == wxNOT_FOUND ? 0 : last + 1));
            wxString path;
            for (std::size_t i = 0;; ++i) {
                if (i == list.size())
                    list.push_back(furtherFolder(list.front()));
                path = partitionFolder + list[i] + separator + fileName;
                if (used.insert(key(path)).second) {
                    holding.insert({location.bank, list[i]});
                    break;
                }
            }
            SPlace place;
            place.path = path;
            // The archive's entry must be one the restore unpacks.
            wxString entryName = path;
            entryName.Replace(separator, "/");
            place.refused = Kestor::Zip::CArchive::EntryNameProblem(entryName);
            if (place.refused.empty() && (path != upload || !direct.insert(key(upload)).second))
                place.round = ++staged[key(upload)];
            // A file the instrument does not hold in order (one a pulled
            // cable left half-written, for one) is neither fetched nor kept.
            if (file->GetStatus() != 0)
                place.state =
                    "its state on the instrument is \"" + CFile::StatusText(file->GetStatus()) + "\"";
            m_places[location] = place;
        }
        for (const auto& [bank, folder] : holding)
            if (bank >= 0 && static_cast<std::uint32_t>(bank) < banks && BankBySafeName(*p, folder) != bank)
                m_bankFolders.push_back({p->GetName(), folder, bank});
    }
}

CBackup::SIdentity CBackup::IdentityOf(const wxString& path)
{
    SIdentity identity;
    const wxULongLong length = wxFileName::GetSize(path);
    identity.length = length == wxInvalidSize ? UINT64_MAX : length.GetValue();
    std::int32_t error = 0;
    const CLocalFilePtr file = CLocalFile::Create(path);
    if (Kestor::FileStream::CMetaData* meta = file->GetMetaData(&error); meta && error == 0) {
        identity.header = true;
        identity.bank = meta->GetBank();
        identity.location = meta->GetLocation();
        identity.size = meta->GetSize();
        identity.date = meta->GetDateTime();
        identity.crc = meta->GetCRC(); // the header's (what the uploads write), else read once
    }
    return identity;
}

wxString CBackup::PlaceFiles(wxArrayString& packed, bool& lacking, wxString& damaged)
{
    const wxString separator = NativeSeparator();
    wxString told;
    damaged.clear();
    lacking = false;
    // A line for the user of a file that is not in the archive, or (packed)
    // is in it under another name; into the lines of the files not held
    // whole, where it is one.
    auto line = [&](const CPartition* p, const wxString& name, std::int32_t bank, const wxString& what,
                    bool inArchive = false, wxString* into = nullptr) {
        (into ? *into : told) +=
            "  \"" + name + "\" (" + (p ? p->GetName() : wxString()) + ", " +
            (p && bank >= 0 && bank < 32 ? p->GetInfo().banks[bank].GetName() : wxString("no bank")) +
            "): " + what + "\n";
        lacking = lacking || !inArchive;
    };
    auto tell = [&](const SFileLocation& l, const wxString& what, bool inArchive = false,
                    wxString* into = nullptr) {
        const CPartition* p = GetCommand().GetPartition(static_cast<std::uint32_t>(l.partition));
        const CFile* file = p ? p->FindFile(l) : nullptr;
        line(p, file ? file->meta.GetName() : wxString("?"), l.bank, what, inArchive, into);
    };
    // Files the instrument listed beside a later one of the same name: the
    // file manager keeps one file of a name, so these were never uploaded.
    for (const SBackupParams::SPartitionEntry& entry : m_params.partitions)
        if (const CPartition* p = GetCommand().GetPartition(entry.index))
            for (const CFile& file : p->GetDroppedFiles())
                line(p, file.meta.GetName(), file.meta.GetBank(),
                     "not kept: the instrument holds another file of this name in the partition");
    // Where each file arrived; two files that arrived at one path left one.
    std::map<SFileLocation, wxString> sources;
    std::map<wxString, int> arrivals;
    for (const auto& [location, place] : m_places) {
        const auto received = m_received.find(location);
        const wxString source = place.cached                   ? m_folder.GetPath() + separator + place.path
                                : received != m_received.end() ? received->second
                                                               : wxString();
        sources[location] = source;
        if (!source.empty())
            ++arrivals[source];
    }
    std::vector<SFileLocation> moved;
    for (const auto& [location, place] : m_places) {
        if (!place.state.empty()) {
            tell(location, "not kept: " + place.state, false, &damaged);
            continue;
        }
        if (!place.refused.empty()) {
            wxString entryName = place.path;
            entryName.Replace(separator, "/");
            tell(location, "not kept: its place in the archive, \"" +
                               Kestor::Zip::CArchive::ShowName(entryName) + "\", " + place.refused);
            continue;
        }
        const wxString& source = sources[location];
        // A copy received or kept that the working folder's disk does not
        // give (a stick pulled, reads that fail) ends the job there, named
        // with the system's reason: it is the disk's failure, not the file's.
        auto unreadable = [&](int error) {
            m_diskFailure = "Unable to read " + source + ": " + wxSysErrorMsgStr(error);
            return told;
        };
        if (source.empty()) {
            tell(location, "not kept: it was not received");
            continue;
        }
        if (!Kestor::FileSystem::FileExists(source)) {
            const int error = Util::ReadThroughError(source);
            return unreadable(error != 0 ? error : ENOENT);
        }
        if (arrivals[source] > 1) {
            tell(location, "not kept: another file was received under the same name");
            continue;
        }
        if (!place.cached) {
            // A copy received from the instrument is read whole, as a kept
            // one was: its header, and its content against the checksum the
            // instrument gave it.
            const CLocalFilePtr copy = CLocalFile::Create(source);
            int diskError = 0;
            const wxString why = copy->ReceivedCopyProblem(diskError);
            if (diskError != 0)
                return unreadable(diskError);
            if (!why.empty()) {
                copy->Close();
                Kestor::FileSystem::RemoveFile(source);
                tell(location, "not kept: the copy received from the instrument " + why, false, &damaged);
                continue;
            }
            // And the instrument takes it back (its type and version), as
            // the restore of the archive asks it to.
            CLocalFileCollection one;
            one.Add(copy);
            wxString refusal;
            const std::uint32_t admitted =
                Util::CDownloadCheck(GetCommand())
                    .CheckFiles(SFileLocation(location.partition, location.bank, -1), one, refusal);
            if (admitted != ICommand::SUCCESS) {
                const std::int32_t version = copy->GetMetaData()->GetVersion();
                copy->Close();
                Kestor::FileSystem::RemoveFile(source);
                tell(location,
                     "not kept: the copy received from the instrument " +
                         (admitted == ICommand::UNSUPPORTED_VERSION
                              ? wxString::Format("is of a version the instrument does not take back (%.2f)",
                                                 version / 100.0)
                              : "cannot be sent back to the instrument: " + refusal.BeforeFirst('\n')),
                     false, &damaged);
                continue;
            }
        }
        const wxString target = m_folder.GetPath() + separator + place.path;
        if (source != target && Kestor::FileSystem::FileExists(target)) {
            // Never over a file of the backup: where the folder takes two
            // names for one, the place is another file's.
            tell(location, "not kept: its place " + target +
                               " is another file's, as the folder takes their names for one");
            Kestor::FileSystem::RemoveFile(source);
            continue;
        }
        if (source != target && (!Kestor::FileSystem::CreateFolder(wxFileName(target).GetPath()) ||
                                 !Kestor::FileSystem::RenameFile(source, target))) {
            tell(location, "not kept: it could not be moved to " + target);
            continue;
        }
        moved.push_back(location);
    }
    for (const auto& [source, count] : arrivals)
        if (count > 1)
            Kestor::FileSystem::RemoveFile(source);
    // Each file must still be the one written for it, under its own name:
    // where the folder takes two names for one (whatever its probe found),
    // a later upload replaces an earlier file. What lies there is the later
    // file's, and stays. The header, read again, tells which file it is (no
    // inode number: file systems through FUSE give one file several); the
    // folder's listing, that it keeps the name (compared by the case key
    // where the folder does not tell case apart, as such a folder may list
    // names in another case than they were written).
    wxArrayString files;
    Kestor::FileSystem::TraverseFolder(m_folder.GetPath(), nullptr, &files);
    std::set<wxString> listed;
    for (const wxString& file : files)
        listed.insert(NameKey(EntryName(file)));
    // Files whose names are one name in any case (where the folder may take
    // them for one, whatever its probe found). A file read back may be an
    // old copy kept by the system, so the listing tells too.
    std::map<wxString, int> meeting;
    for (const SFileLocation& location : moved)
        ++meeting[Kestor::Zip::CaseKey(m_places[location].path)];
    std::vector<SFileLocation> placed;
    for (const SFileLocation& location : moved) {
        const wxString path = m_folder.GetPath() + separator + m_places[location].path;
        const auto written = m_written.find(location);
        const bool same = written != m_written.end() && IdentityOf(path) == written->second;
        const bool kept = listed.count(NameKey(EntryName(path))) != 0;
        if (!same || (!kept && meeting[Kestor::Zip::CaseKey(m_places[location].path)] > 1)) {
            tell(location, "not kept: another file of the backup was written in its place, as the folder " +
                               m_folder.GetPath() + " takes their names for one");
            continue;
        }
        if (!kept) {
            tell(location, "not kept: the folder " + m_folder.GetPath() +
                               " does not list it under the name it was written with");
            continue;
        }
        placed.push_back(location);
    }

    // The name each file comes back with: its file name, without the "#"
    // part where names may repeat; where names are unique, a name with "#"
    // is renamed when the archive is unpacked, and two files of one name
    // cannot both be restored. Files whose names come back take theirs first.
    std::map<std::int32_t, std::set<wxString>> names;
    std::vector<SFileLocation> renamed;
    for (const SFileLocation& location : placed) {
        const CPartition* p = GetCommand().GetPartition(static_cast<std::uint32_t>(location.partition));
        const CFile* file = p ? p->FindFile(location) : nullptr;
        const wxFileName target(m_places[location].path);
        const wxString stored = target.GetName();
        if (!file || target.GetFullName().StartsWith(".") ||
            Kestor::FileSystem::IsClutterFile(target.GetFullName())) {
            Kestor::FileSystem::RemoveFile(m_folder.GetPath() + separator + m_places[location].path);
            tell(location, "not kept: its name makes a hidden file");
            continue;
        }
        const wxString restored =
            p->HasNameIndex() ? stored : Kestor::FileManager::Util::StripNameSuffix(stored);
        if (restored == file->meta.GetName() && (!p->HasNameIndex() || stored.Find('#') == wxNOT_FOUND)) {
            names[location.partition].insert(restored);
            packed.push_back(m_folder.GetPath() + separator + m_places[location].path);
        } else {
            renamed.push_back(location);
        }
    }
    for (const SFileLocation& location : renamed) {
        const CPartition* p = GetCommand().GetPartition(static_cast<std::uint32_t>(location.partition));
        const wxString stored = wxFileName(m_places[location].path).GetName();
        if (p->HasNameIndex() &&
            (stored.Find('#') != wxNOT_FOUND || !names[location.partition].insert(stored).second)) {
            Kestor::FileSystem::RemoveFile(m_folder.GetPath() + separator + m_places[location].path);
            tell(location, "not kept: its name cannot be a file name");
            continue;
        }
        tell(location,
             "kept as \"" +
                 (p->HasNameIndex() ? stored : Kestor::FileManager::Util::StripNameSuffix(stored)) +
                 "\", as its name cannot be a file name",
             true);
        packed.push_back(m_folder.GetPath() + separator + m_places[location].path);
    }
    return told;
}

} // namespace Kestor::FileManager::Feature
