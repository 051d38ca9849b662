/*
 * Builds and walks the graph of a bundle's files, then works out how much room they take in the
 * instrument's partitions. Entries start either from names, with document order deciding their
 * state, or from locations, where AddDependencies grows the graph and SetNameByLocation gives the
 * names later. The state steers the walks behind List: they start at Top entries, go down through
 * Top and Inner ones and stop at a Leaf. m_entries owns the entries while the dependency lists
 * hold bare pointers to them, so an entry may only be destroyed once those lists no longer name
 * it.
 */
#include "kestor/features/bundle_contents.h"

#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/partition.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>

namespace Kestor::FileManager::Feature {

namespace {

// A graph read from a file may share dependencies in layers that multiply
// the paths through it; no list grows beyond this.
constexpr std::size_t kMostListed = 1u << 16;

bool OnPath(const std::vector<const SBundleEntry*>& path, const SBundleEntry* entry)
{
    return std::find(path.begin(), path.end(), entry) != path.end();
}

// Lists the entry before checking the path, so the one that closes a cycle appears once more but
// is not descended into: with A and B both Inner and A -> B -> A, starting at A gives A, B, A.
void PreOrder(const SBundleEntry* entry, std::vector<SBundleEntry*>& out, std::vector<const SBundleEntry*>& path)
{
    // Counts what out already holds, so one limit spans the walks of a whole List call. Where two
    // entries in each layer both use the two of the next, the paths double per layer and 16 layers
    // reach 65536.
    if (out.size() >= kMostListed)
        return;
    // The walk only reads, but callers get entries they may change; the cast is valid because
    // entries are created non-const.
    out.push_back(const_cast<SBundleEntry*>(entry));
    if (!entry->HasOwnElement() || OnPath(path, entry))
        return;
    path.push_back(entry);
    for (const SBundleEntry* dependency : entry->dependencies)
        PreOrder(dependency, out, path);
    // Without this step a second user of the same dependency would look like a cycle. A shared
    // dependency is therefore listed once per path to it.
    path.pop_back();
}

void PostOrder(const SBundleEntry* entry, std::vector<SBundleEntry*>& out, std::vector<const SBundleEntry*>& path)
{
    if (out.size() >= kMostListed || OnPath(path, entry))
        return;
    if (entry->HasOwnElement()) {
        path.push_back(entry);
        for (const SBundleEntry* dependency : entry->dependencies)
            PostOrder(dependency, out, path);
        path.pop_back();
    }
    // A Top entry reached through another file is left out, yet its dependencies were already
    // listed above.
    if (entry->state != SBundleEntry::Top)
        out.push_back(const_cast<SBundleEntry*>(entry));
}

} // namespace

void AddToTotal(PartitionTotals& totals, const wxString& name, std::int32_t value)
{
    // A new name starts at zero; totals from an earlier sum are kept and added to.
    totals[name] += value;
}

// ---- entries ------------------------------------------------------------------------

void SBundleEntry::Reset()
{
    done = false;
    state = Unset;
    // Drops only the links; the entries belong to CBundleContents, and this one keeps its name and
    // location.
    dependencies.clear();
}

void SBundleEntry::CollectPreOrder(std::vector<SBundleEntry*>& out) const
{
    std::vector<const SBundleEntry*> path;
    PreOrder(this, out, path);
}

void SBundleEntry::CollectPostOrder(std::vector<SBundleEntry*>& out) const
{
    std::vector<const SBundleEntry*> path;
    PostOrder(this, out, path);
}

// ---- contents -----------------------------------------------------------------------

CBundleContents::CBundleContents(const std::vector<SBundleMetaFile>& files, const wxString& folder) : m_folder(folder)
{
    for (const SBundleMetaFile& file : files) {
        // Must be asked before the entry is created. With the elements A (uses B) and then B (uses
        // C), A becomes Top, B goes from Leaf to Inner, and C stays Leaf.
        const bool existed = FindByName(file.name) != nullptr;
        SBundleEntry* entry = GetOrCreateByName(file.name);
        entry->state = existed ? SBundleEntry::Inner : SBundleEntry::Top;
        for (const wxString& name : file.dependencies) {
            // An entry met before keeps its state; set to Leaf, a Top or Inner one would no longer
            // be descended into.
            const bool known = FindByName(name) != nullptr;
            SBundleEntry* dependency = GetOrCreateByName(name);
            if (!known)
                dependency->state = SBundleEntry::Leaf;
            entry->dependencies.push_back(dependency);
        }
    }
    RemoveDuplicateDependencies();
}

CBundleContents::CBundleContents(const LocationList& locations, const wxString& folder) : m_folder(folder)
{
    for (const SFileLocation& location : locations)
        GetOrCreateByLocation(location)->state = SBundleEntry::Top;
}

CBundleContents::~CBundleContents() = default;

// Replaces what out held; an unknown kind leaves it empty. ListAll gives each entry once, even one
// that no Top entry reaches, while ListTree and ListDependencies may repeat shared ones.
void CBundleContents::List(int kind, std::vector<SBundleEntry*>& out) const
{
    out.clear();
    for (const auto& entry : m_entries) {
        switch (kind) {
        case ListTop:
            if (entry->state == SBundleEntry::Top)
                out.push_back(entry.get());
            break;
        case ListTree:
            if (entry->state == SBundleEntry::Top) {
                out.push_back(entry.get());
                // Each dependency starts a fresh path without the Top entry on it, so a cycle T ->
                // A -> T with A Inner lists T, A, T, A before it ends.
                for (const SBundleEntry* dependency : entry->dependencies)
                    dependency->CollectPreOrder(out);
            }
            break;
        case ListDependencies:
            if (entry->state == SBundleEntry::Top)
                for (const SBundleEntry* dependency : entry->dependencies)
                    dependency->CollectPostOrder(out);
            break;
        case ListAll:
            out.push_back(entry.get());
            break;
        default:
            break;
        }
    }
}

SBundleEntry* CBundleContents::FindByLocation(const SFileLocation& location) const
{
    for (const auto& entry : m_entries)
        if (entry->location == location)
            return entry.get();
    return nullptr;
}

SBundleEntry* CBundleContents::FindByName(const wxString& name) const
{
    for (const auto& entry : m_entries)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

// A path outside the folder comes back unchanged: with folder /tmp/b, /tmp/b/Piano/x becomes
// Piano/x, but /tmp/c/x would become ../c/x and so stays as given.
wxString CBundleContents::Relative(const wxString& fullPath) const
{
    wxFileName path(fullPath);
    if (!m_folder.empty() && path.MakeRelativeTo(m_folder) && !path.GetFullPath().StartsWith(".."))
        return path.GetFullPath();
    return fullPath;
}

SBundleEntry* CBundleContents::FindByPath(const wxString& fullPath) const
{
    return FindByName(Relative(fullPath));
}

SBundleEntry* CBundleContents::GetOrCreateByName(const wxString& name)
{
    if (SBundleEntry* entry = FindByName(name))
        return entry;
    auto entry = std::make_unique<SBundleEntry>();
    entry->name = name;
    // Growth of the vector moves the owning pointers, not the entries, so links handed out earlier
    // stay valid. The state is Unset until the caller sets it.
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

SBundleEntry* CBundleContents::GetOrCreateByLocation(const SFileLocation& location)
{
    if (SBundleEntry* entry = FindByLocation(location))
        return entry;
    auto entry = std::make_unique<SBundleEntry>();
    entry->location = location;
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

// The file needs an entry already, otherwise its dependencies are dropped silently.
void CBundleContents::AddDependencies(const SFileLocation& file, const LocationList& dependencies, bool allowRepeats)
{
    SBundleEntry* entry = FindByLocation(file);
    if (!entry)
        return;
    // Happens for an empty list too: a Leaf that was asked becomes Inner and so has an element of
    // its own.
    if (entry->state == SBundleEntry::Leaf)
        entry->state = SBundleEntry::Inner;
    for (const SFileLocation& location : dependencies) {
        SBundleEntry* dependency = GetOrCreateByLocation(location);
        // A selected file that another one uses stops being Top here, so ListTop no longer gives
        // it.
        dependency->state = SBundleEntry::Leaf;
        // Also catches repeats within the given list, since accepted ones are already linked when
        // the next is checked.
        if (!allowRepeats && std::any_of(entry->dependencies.begin(), entry->dependencies.end(),
                                         [&](const SBundleEntry* d) { return d->location == location; }))
            continue;
        entry->dependencies.push_back(dependency);
    }
}

void CBundleContents::RemoveTop(const SFileLocation& location)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->state != SBundleEntry::Top || (*it)->location != location)
            continue;
        const SBundleEntry* gone = it->get();
        // The links must go before the entry is destroyed, or other lists would point to freed
        // memory. What the entry itself depended on stays in m_entries.
        for (const auto& entry : m_entries)
            std::erase(entry->dependencies, gone);
        m_entries.erase(it);
        return;
    }
}

void CBundleContents::SetNameByLocation(const SFileLocation& location, const wxString& fullPath)
{
    if (SBundleEntry* entry = FindByLocation(location))
        entry->name = Relative(fullPath);
}

void CBundleContents::SetDoneByLocations(const LocationList& locations)
{
    for (const SFileLocation& location : locations)
        if (SBundleEntry* entry = FindByLocation(location))
            entry->done = true;
}

bool CBundleContents::HasInnerEntries() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const auto& e) { return e->state == SBundleEntry::Inner; });
}

// Shortens the lists of entries that something depends on; a Top entry nobody uses keeps its
// repeats. The first use wins, so X, Y, X becomes X, Y.
void CBundleContents::RemoveDuplicateDependencies()
{
    for (const auto& entry : m_entries) {
        // A copy: an entry may be its own dependency.
        const std::vector<SBundleEntry*> dependencies = entry->dependencies;
        for (SBundleEntry* dependency : dependencies) {
            if (!dependency->HasOwnElement())
                continue;
            std::vector<SBundleEntry*> kept;
            for (SBundleEntry* d : dependency->dependencies)
                if (std::find(kept.begin(), kept.end(), d) == kept.end())
                    kept.push_back(d);
            dependency->dependencies = std::move(kept);
        }
    }
}

// A file counts once however many others use it, as one slot or as its allocated bytes. One its
// partition does not hold adds 0 bytes, and an entry without a valid partition is skipped.
void CBundleContents::SumEntrySizes(ICommandEx& command, PartitionTotals& totals) const
{
    for (const auto& entry : m_entries) {
        const CPartition* partition =
            entry->location.partition >= 0 &&
                    static_cast<std::uint32_t>(entry->location.partition) < command.GetPartitionCount()
                ? command.GetPartition(static_cast<std::uint32_t>(entry->location.partition))
                : nullptr;
        if (!partition)
            continue;
        std::int32_t value = 1;
        if (!IsFileCounting(*partition)) {
            const CFile* file = partition->FindFile(entry->location);
            value = file ? static_cast<std::int32_t>(AllocatedSize(*partition, file->meta.GetSize())) : 0;
        }
        AddToTotal(totals, partition->GetName(), value);
    }
}

bool CBundleContents::SumDownloadSizes(ICommandEx& command, PartitionTotals& totals, wxString& errorText) const
{
    const wxString separator(wxFileName::GetPathSeparator());
    for (const auto& entry : m_entries) {
        const CPartition& partition = FindPartitionByName(command, GetTopFolder(entry->name));
        const CLocalFilePtr file = CLocalFile::Create(m_folder + separator + entry->name);
        // Any match counts as held, even one with other content, because differences are not asked
        // for.
        if (FindMatch(partition, file, nullptr))
            continue;
        std::uint32_t value = 1;
        // On failure the totals keep what earlier entries added.
        if (!IsFileCounting(partition) && !GetRoundedSize(file, partition, value, errorText))
            return false;
        AddToTotal(totals, partition.GetName(), static_cast<std::int32_t>(value));
    }
    return true;
}

// ---- paths and sizes ----------------------------------------------------------------

wxString GetTopFolder(const wxString& relativePath)
{
    const wxString separator(wxFileName::GetPathSeparator());
    // With "/" as separator, "Piano/Bank/x" gives "Piano". Only the platform's own separator
    // counts, and a leading one gives an empty name.
    const int at = relativePath.Find(separator);
    return at == wxNOT_FOUND ? wxString() : relativePath.Left(static_cast<size_t>(at));
}

bool FindPartitionByPath(ICommandEx& command, const wxString& relativePath, std::int32_t& partition)
{
    const wxString top = GetTopFolder(relativePath);
    // Keeps a path without a folder from matching a partition with an empty name. On false,
    // partition is left untouched.
    if (top.empty())
        return false;
    for (std::uint32_t i = 0; i < command.GetPartitionCount(); ++i) {
        const CPartition* p = command.GetPartition(i);
        if (p && p->GetName() == top) {
            partition = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

const CPartition& FindPartitionByName(ICommandEx& command, const wxString& name)
{
    for (std::uint32_t i = 0; i < command.GetPartitionCount(); ++i) {
        const CPartition* p = command.GetPartition(i);
        if (p && p->GetName() == name)
            return *p;
    }
    // Never deleted, so the reference stays valid even while other static objects are destroyed at
    // exit.
    static const CPartition* empty = new CPartition; // kept to the end of the program
    return *empty;
}

bool IsFileCounting(const CPartition& partition)
{
    // The partitions whose files are cached are the sound partitions, whose
    // usage is their memory; all others count their files against slots.
    return !partition.GetFlag(CPartition::FLAG_CACHED);
}

std::uint32_t AllocatedSize(const CPartition& partition, std::uint32_t size)
{
    const double block = partition.GetInfo().blockSize;
    // Avoids dividing by zero; without a block size the plain size stands.
    if (block <= 0)
        return size;
    const double overhead = partition.GetInfo().blockPadding;
    // With blocks of 4096 and a padding of 16, 4080 bytes fit one block, but 4096 need two and
    // give 8192.
    return static_cast<std::uint32_t>(block * std::ceil((static_cast<double>(size) + overhead) / block));
}

bool GetRoundedSize(const CLocalFilePtr& file, const CPartition& partition, std::uint32_t& size, wxString& errorText)
{
    std::int32_t result = 0;
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    // On failure only errorText is set and size keeps its old value.
    if (result != 0 || !meta) {
        errorText = file->GetOpenErrorText();
        return false;
    }
    size = AllocatedSize(partition, meta->GetSize());
    return true;
}

bool FindMatch(const CPartition& partition, const CLocalFilePtr& file, bool* differs)
{
    SFileMatch match;
    // Without a match differs is not written, so the caller must give it a starting value.
    if (!GetFile(partition, file, match) || !(match.flags & SFileMatch::FOUND))
        return false;
    if (differs)
        *differs = (match.flags & (SFileMatch::DIFFERS | SFileMatch::OLDER | SFileMatch::NEWER)) != 0;
    return true;
}

} // namespace Kestor::FileManager::Feature
