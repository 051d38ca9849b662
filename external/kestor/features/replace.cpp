/*
 * Points programs in the instrument at a different sound, either by substitution, which can delete
 * the old sound and download a new one, or by relinking, which deletes nothing. Start serves jobs
 * that begin at a sound, RelinkTo those that begin at one dependency of programs. Both settle the
 * target first, queue their commands between Lock and Unlock, and return. The rest arrives as
 * notifications: OnCommandCompleted moves m_state along, and OnProtocolManagerReady checks the
 * links and reports success. m_users, m_deleted and m_arrived record how far the job got, so that
 * an early end can name the programs left without their sound.
 */
#include "kestor/features/replace.h"

#include "kestor/features/bank_file_list.h"
#include "kestor/features/dependency_links.h"
#include "kestor/features/feature_dialogs.h"
#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/filename.h>

#include <algorithm>

namespace Kestor::FileManager::Feature {

// Start and RelinkTo copy one of these into m_name, which then opens the status lines and the
// captions of the error boxes. They are therefore text the user reads, not just keys.
const wxString CReplace::SUBSTITUTE = "Substitute";
const wxString CReplace::RELINK = "Relink";

namespace {

// The first instrument partition of each name, in the order of the names.
std::vector<std::uint32_t> PartitionsNamed(ICommandEx& command, const std::vector<wxString>& names)
{
    // A name that no partition carries adds nothing, so the result can be shorter than the list of
    // names, or empty. Callers take an empty result as no restriction or no match.
    std::vector<std::uint32_t> out;
    for (const wxString& name : names)
        for (std::uint32_t i = 0; i < command.GetPartitionCount(); ++i) {
            const CPartition* p = command.GetPartition(i);
            if (p && p->GetName() == name) {
                out.push_back(i);
                break;
            }
        }
    return out;
}

} // namespace

// Attaches this object as callback to each partition that is not hidden, which is how the
// notification methods below come to be called.
CReplace::CReplace(ICommandEx* command, IFeature* host) : CFeatureBase(command, host)
{
    for (std::uint32_t i = 0; i < GetCommand().GetPartitionCount(); ++i)
        if (!Kestor::Product::GetCurrentPartition(static_cast<std::int32_t>(i)).m_hidden)
            GetCommand().Attach(static_cast<std::int32_t>(i), this);
}

std::unique_ptr<CFeatureBase> CReplace::Make(const SFeatureContext& context)
{
    return std::make_unique<CReplace>(context.command, context.host);
}

// With users set, gives the word for the files that use the partition's sounds; otherwise the word
// for the partition's own items. Both go into message texts.
wxString CReplace::PartitionNoun(std::int32_t partition, bool users) const
{
    const Kestor::Product::SPartition& model = Kestor::Product::GetCurrentPartition(partition);
    return users ? model.GetNounA() : model.GetItemNoun();
}

// Looks the file up in the file manager's present view of the instrument. False means a partition
// index out of range or no file at that place, and name is then left as it was.
bool CReplace::GetFileName(const SFileLocation& location, wxString& name)
{
    const CPartition* partition =
        location.partition >= 0 && static_cast<std::uint32_t>(location.partition) < GetCommand().GetPartitionCount()
            ? GetCommand().GetPartition(static_cast<std::uint32_t>(location.partition))
            : nullptr;
    const CFile* file = partition ? partition->FindFile(location) : nullptr;
    if (!file)
        return false;
    name = file->meta.GetName();
    return true;
}

// ---- the operations the feature handler calls ----------------------------------------

void CReplace::Relink(const SFileLocation& location)
{
    CBusyScope busy(*this);
    const Kestor::Product::SPartition& model = Kestor::Product::GetCurrentPartition(location.partition);
    // A sound has no dependency to pick, so the job goes to Start. The local file with an empty
    // path makes Prepare ask for the new sound in the dialog.
    if (model.m_soundPartition) {
        Start(location, CLocalFile::Create(wxString()), MODE_RELINK);
        return;
    }
    std::int32_t index = 0;
    // With two or more slots the user has to say which dependency is meant. With one slot or none,
    // index 0 is used without asking, and RelinkTo refuses it if the program has no dependencies.
    if (model.GetNaming().slotCount >= 2) {
        if (m_state != STATE_IDLE) {
            GetHost().SetStatusText(this, "Unable to relink: Instrument seems busy.");
            return;
        }
        m_state = STATE_DIALOG;
        const int answer = GetFeatureDialogs(GetUI()).ShowDepSelect(&GetCommand(), location, index);
        // The feature can go away while the modal dialog is open, so IsGone is asked before any
        // member is touched again.
        if (IsGone())
            return;
        // RelinkTo refuses any state but idle, so the state has to be put back before it is
        // called.
        m_state = STATE_IDLE;
        if (answer != wxID_OK || index < 0)
            return;
    }
    RelinkTo(LocationList{location}, index);
}

// Substitutes a sound without a file given in advance: the empty path makes Prepare open the
// dialog. A location outside a sound partition is ignored without a message.
void CReplace::SubstituteNone(const SFileLocation& sound)
{
    CBusyScope busy(*this);
    if (Kestor::Product::GetCurrentPartition(sound.partition).m_soundPartition)
        Start(sound, CLocalFile::Create(wxString()), MODE_SUBSTITUTE);
}

// Substitutes a sound by a given local file. If the file has a path, Prepare skips the dialog and
// keeps the partition of the old sound.
void CReplace::Substitute(const SFileLocation& sound, const CLocalFilePtr& file)
{
    CBusyScope busy(*this);
    Start(sound, file, MODE_SUBSTITUTE);
}

// Runs the modal replace dialog and returns true only for OK. The state is idle again afterwards,
// except when the feature went away meanwhile; then it returns false and leaves the members alone.
bool CReplace::ShowDialog(const SReplaceDialog& dialog, SReplaceResult& result)
{
    // Any other request meanwhile is refused as busy.
    m_state = STATE_DIALOG;
    // Tells OnMessage that this dialog is the one on the screen. STATE_DIALOG alone does not say
    // so, because Relink also uses it for the dependency selection.
    m_dialogOpen = true;
    const int answer = GetFeatureDialogs(GetUI()).ShowReplace(dialog, result);
    m_dialogOpen = false;
    if (IsGone())
        return false;
    m_state = STATE_IDLE;
    return answer == wxID_OK;
}

// ---- substitute, and relink of a sound ---------------------------------------------

void CReplace::Start(const SFileLocation& location, const CLocalFilePtr& file, std::int32_t mode)
{
    if (m_state != STATE_IDLE) {
        GetHost().SetStatusText(this, wxString::Format("Unable to %s: Instrument seems busy.", m_name));
        return;
    }
    m_name = mode == MODE_RELINK ? RELINK : SUBSTITUTE;
    // What an earlier job recorded must not reach this one: DescribeBrokenLinks would name
    // programs of the old job if m_users or m_deleted survived.
    m_downloaded.clear();
    m_users.clear();
    m_deletesOld = m_deleted = m_downloads = m_arrived = false;
    SJob job;
    // A result other than 0 covers both a cancelled question and a failure. Prepare has already
    // shown whatever message is due, so nothing is added here.
    if (Prepare(mode, location, file, job) != 0 || IsGone())
        return;
    if (!job.localFile->GetFullPath().empty() && job.localFile->Exists())
        GetCommand().SetUploadFolder(wxFileName(job.localFile->GetFullPath()).GetPath());

    // The programs that use the sound, and those that use the file of the new
    // sound's name that the download replaces.
    struct SReplaced {
        SFileLocation location;
        wxString name;
    };
    // The second entry exists only when Prepare found another file of the new name that is to be
    // replaced. Its users must be moved as well, since that file is deleted along with the old
    // sound.
    std::vector<SReplaced> replaced = {{location, job.oldName}};
    if (job.replacedLocation.partition >= 0)
        replaced.push_back({job.replacedLocation, job.newName});
    LocationList users;
    for (const SReplaced& sound : replaced) {
        LocationList more;
        if (Util::CDepQuery(GetCommand()).GetUsers(sound.location, more) != 0) {
            GetHost().SetStatusText(this,
                                    wxString::Format("%s failed: Unable to get references to this sound.", m_name));
            return;
        }
        // A program can use both sounds. Listing it once gives it a single SetDependency that
        // carries all its changed links, and m_pending counts it once.
        for (const SFileLocation& at : more)
            if (std::find(users.begin(), users.end(), at) == users.end())
                users.push_back(at);
    }
    std::sort(users.begin(), users.end());
    // From here on a failure has to go through UnlockRestore, which Refuse calls. If Lock itself
    // fails there is no lock to give back, so Fail is called directly.
    if (!GetCommand().Lock()) {
        Fail(GetCommand().GetErrorText());
        return;
    }
    m_oldName = job.oldName;
    m_newName = job.newName;
    m_soundPartition = location.partition;

    // Without a download the new sound is already in the instrument. The deletes are then skipped
    // too, even if Prepare listed some, and only links change.
    if (job.download) {
        // The deletes are queued ahead of the download. OnCommandCompleted relies on this order:
        // it leaves STATE_QUEUED on a delete and then waits for the download.
        if (job.deleteFirst && GetCommand().Delete(job.deletes) != 0) {
            Refuse(GetCommand().GetErrorText());
            return;
        }
        // Set only if the old sound itself is among the deletes. When the delete succeeds this
        // becomes m_deleted, which decides whether an interrupted job reports programs without
        // their sound.
        m_deletesOld = job.deleteFirst &&
                       std::find(job.deletes.begin(), job.deletes.end(), location) != job.deletes.end();
        // The new sound is first aimed at the bank and place of the old one, in the partition that
        // was chosen.
        SFileLocation target(static_cast<std::int32_t>(job.partition), location.bank, location.location);
        const CPartition* partition = GetCommand().GetPartition(job.partition);
        // Files of a bank-bound partition go into the bank their header names.
        if (partition && IsBankBound(GetCommand(), static_cast<std::int32_t>(job.partition))) {
            std::int32_t result = 0;
            const Kestor::FileStream::CMetaData* meta = job.localFile->GetMetaData(&result);
            if (result != 0) {
                // The lock is held here, so it is released before the error from opening the file
                // is reported. Deletes may already be queued at this point.
                GetCommand().UnlockRestore();
                Fail(job.localFile->GetOpenErrorText());
                return;
            }
            // A file made for another bank: the file manager chooses its place.
            if (meta->GetBank() != location.bank)
                target = SFileLocation(static_cast<std::int32_t>(job.partition), -1, -1);
        }
        // A default location marks a place that is not known yet. For example, with the old sound
        // at bank 2, location 5 and a file header naming bank 3, target becomes -1, -1 and
        // newLocation stays default, so the loop below turns links by place into links by name.
        job.newLocation = target.bank >= 0 && target.location >= 0 ? target : SFileLocation();
        CLocalFileCollection files;
        files.Add(job.localFile);
        if (GetCommand().Download(SDownloadTarget(target), files, ICommand::REPLACE_KEEP) != 0) {
            Refuse(GetCommand().GetErrorText());
            return;
        }
        // Set only once the download was accepted. OnCommandCompleted needs it to take a finished
        // download as the arrival of this job's sound.
        m_downloads = true;
    }

    // Every program that used the old sound uses the new one.
    m_pending = 0;
    for (const SFileLocation& at : users) {
        const CPartition* partition = at.partition >= 0 ? GetCommand().GetPartition(static_cast<std::uint32_t>(at.partition))
                                                        : nullptr;
        const CFile* program = partition ? partition->FindFile(at) : nullptr;
        // A user that can no longer be found gives up the whole job while the lock is still held,
        // rather than relinking only some of the programs.
        if (!program) {
            Refuse(GetCommand().GetErrorText());
            return;
        }
        SUser user;
        user.location = at;
        user.name = program->meta.GetName();
        // The changes are made in a copy of the list, and SetDependency gets the whole list, so
        // links to other sounds are handed back unchanged.
        DependencyList links = program->GetDependencies();
        for (std::size_t i = 0; i < links.size(); ++i) {
            SDepSpec& link = links[i];
            // A link is changed if it refers to the old sound or to the file being replaced. One
            // program can have several such links, and the loop goes through them all.
            if (std::none_of(replaced.begin(), replaced.end(), [&](const SReplaced& sound) {
                    return RefersTo(link, sound.location, sound.name);
                }))
                continue;
            link.partition = static_cast<std::int32_t>(job.partition);
            SetDependencyName(link, job.newName);
            if (link.hasLocation == 1) {
                // A link by place follows the new sound to its place; where
                // that place is not known yet, the link goes by name.
                if (job.newLocation.partition >= 0) {
                    link.bank = job.newLocation.bank;
                    link.location = job.newLocation.location;
                } else {
                    link.hasLocation = 0;
                    link.bank = -1;
                    link.location = -1;
                }
            }
            // The index is kept so that DescribeBrokenLinks checks just the links this job
            // changed. A link that was already broken elsewhere in the program is not blamed on
            // the job.
            user.changed.push_back(i);
        }
        if (GetCommand().SetDependency(at, links) != 0) {
            Refuse(GetCommand().GetErrorText());
            return;
        }
        m_users.push_back(user);
        ++m_pending;
    }

    // No download and no users leaves nothing queued, so the lock is given back and the job ends
    // with a status line. A download without users still goes ahead, with m_pending at 0.
    if (!job.download && m_pending < 1) {
        GetHost().SetStatusText(this, wxString::Format("%s: Nothing to be done.", m_name));
        GetCommand().UnlockRestore();
        m_users.clear();
        return;
    }
    if (!GetCommand().Unlock()) {
        Refuse("Unable to start processing.");
        return;
    }
    m_state = STATE_QUEUED;
    GetHost().OnStarted(this);
}

// Fills job from the given file or from the dialog. Returns 0 to go on; with any other value Start
// stops, and a message, if one is due, has been shown here or in AskSubstitute.
std::uint32_t CReplace::Prepare(std::int32_t mode, const SFileLocation& location, const CLocalFilePtr& file,
                                SJob& job)
{
    job.partition = static_cast<std::uint32_t>(location.partition);
    if (!GetFileName(location, job.oldName)) {
        GetHost().SetStatusText(this, wxString::Format("%s failed: Unable to get source file information", m_name));
        return 1;
    }
    if (!file->GetFullPath().empty()) {
        job.newName = file->GetName();
        job.localFile = file;
    } else {
        SReplaceDialog dialog;
        dialog.command = &GetCommand();
        dialog.partition = static_cast<std::uint32_t>(location.partition);
        dialog.mode = mode == MODE_RELINK ? SReplaceDialog::RELINK_SOUND : SReplaceDialog::SUBSTITUTE;
        dialog.name = job.oldName;
        // Only the relink of a sound limits the partitions the dialog offers. An empty list leaves
        // hasTargets false.
        if (mode == MODE_RELINK)
            LimitTargetPartitions(dialog.targetPartitions, 0);
        dialog.hasTargets = !dialog.targetPartitions.empty();
        SReplaceResult result;
        if (!ShowDialog(dialog, result))
            return 1;
        // The dialog may have chosen another partition than that of the old sound. The later
        // lookup and the download both use job.partition.
        job.partition = static_cast<std::uint32_t>(result.location.partition);
        // A sound already in the instrument needs no download and no question about an existing
        // file. Returning here also lists no deletes, so a substitution by such a sound leaves the
        // old one in place.
        if (result.inInstrument) {
            job.download = false;
            if (!GetFileName(result.location, job.newName)) {
                Fail(GetCommand().GetErrorText());
                return 2;
            }
            job.newLocation = result.location;
            return 0;
        }
        job.newName = result.file->GetName();
        job.localFile = result.file;
    }
    // A substitution has to know whether the partition already holds a file of the new name. A
    // relink by a local file skips this question and lists nothing for deletion.
    if (mode == MODE_SUBSTITUTE) {
        bool replace = false;
        SFileLocation found;
        if (const std::uint32_t answer = AskSubstitute(job.localFile, job.partition, job.download, replace, found))
            return answer;
        if (!job.download)
            job.newLocation = found; // relinked to the file the instrument holds
        // If the file found is the old sound itself, the push below already lists it. The
        // comparison keeps the same location from being listed twice.
        if (replace && found != location) {
            job.deletes.push_back(found);
            job.replacedLocation = found;
        }
        job.deleteFirst = true;
        job.deletes.push_back(location);
    }
    return 0;
}

// Decides between downloading the file, replacing the one found, and relinking to the one found.
// Returns 0 to go on with the choice in download and replace, and 1 to stop. replaceLocation is
// set only if a file was found.
std::uint32_t CReplace::AskSubstitute(const CLocalFilePtr& file, std::uint32_t partitionIndex, bool& download,
                                      bool& replace, SFileLocation& replaceLocation)
{
    replace = false;
    download = true;
    const CPartition* partition =
        partitionIndex < GetCommand().GetPartitionCount() ? GetCommand().GetPartition(partitionIndex) : nullptr;
    // Without a partition there is nothing to compare with, so the defaults set above stand:
    // download, replace nothing.
    if (!partition)
        return 0;
    SFileMatch match;
    if (!GetFile(*partition, file, match)) {
        GetHost().SetStatusText(this, wxString::Format("%s failed: %s", m_name, match.text));
        return 1;
    }
    if (!(match.flags & SFileMatch::FOUND))
        return 0;
    replaceLocation = match.location;
    const wxString noun = PartitionNoun(static_cast<std::int32_t>(partitionIndex), false);
    // The file exists but is not the same. Yes downloads and replaces it, No keeps it and relinks
    // the programs to it, and Cancel or closing the box stops the job.
    if (match.flags & (SFileMatch::DIFFERS | SFileMatch::OLDER | SFileMatch::NEWER)) {
        const int answer = GetUI().ShowMessage(
            wxString::Format("The %s \"%s\" does already exist in instrument. The %s you are downloading is %s than "
                             "the one in the instrument.\n\nDo you wish to replace this %s?",
                             noun, file->GetName(), noun,
                             (match.flags & SFileMatch::OLDER) ? "older" : "newer", noun),
            SUBSTITUTE, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        if (IsGone())
            return 1;
        if (answer == wxID_YES) {
            download = replace = true;
            return 0;
        }
        if (answer == wxID_NO) {
            download = replace = false;
            return 0;
        }
        return 1;
    }
    // The file found shows no difference, so a download would gain nothing. The user is asked to
    // accept a relink instead; Start then deletes nothing because download is false.
    download = replace = false;
    // The number of users serves only the text of the question; the job collects its own list of
    // users in Start.
    LocationList users;
    Util::CDepQuery(GetCommand()).GetUsers(match.location, users);
    const int answer = GetUI().ShowMessage(
        wxString::Format("The substitute %s \"%s\" does already exist in instrument and will not be downloaded. It is "
                         "currently used by %zu %ss.\n\nIf you proceed a Relink operation to this %s will be "
                         "performed instead of a Substitute (nothing will be deleted).\n\nDo you wish to continue?",
                         noun, file->GetName(), users.size(), PartitionNoun(static_cast<std::int32_t>(partitionIndex), true),
                         noun),
        SUBSTITUTE, wxYES_NO | wxICON_QUESTION);
    if (IsGone())
        return 1;
    return answer == wxID_YES ? 0 : 1;
}

// Restricts the targets to the partitions that the given slot of the program model names. This
// applies to one product only; for others targets is left untouched. The slot is tested against
// slotCount and against kMaxSlots before it indexes the slots.
void CReplace::LimitTargetPartitions(std::vector<std::uint32_t>& targets, std::uint32_t slot)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product || product->GetName() != "Vesk Marlo 4")
        return;
    const Kestor::Product::SPartition::SNaming& naming = product->GetPartitionByName("Program").GetNaming();
    if (slot < naming.slotCount && slot < Kestor::Product::SPartition::kMaxSlots)
        targets = PartitionsNamed(GetCommand(), naming.slots[slot].partitions);
}

// ---- relink of one dependency of programs -------------------------------------------

void CReplace::RelinkTo(const LocationList& programs, std::int32_t dependency)
{
    CBusyScope busy(*this);
    if (m_state != STATE_IDLE) {
        GetHost().SetStatusText(this, "Unable to relink: Instrument seems busy.");
        return;
    }
    m_name = RELINK;
    m_downloaded.clear();
    m_users.clear();
    m_deletesOld = m_deleted = m_downloads = m_arrived = false;
    const CPartition* partition =
        !programs.empty() && programs.front().partition >= 0 &&
                static_cast<std::uint32_t>(programs.front().partition) < GetCommand().GetPartitionCount()
            ? GetCommand().GetPartition(static_cast<std::uint32_t>(programs.front().partition))
            : nullptr;
    const CFile* first = partition ? partition->FindFile(programs.front()) : nullptr;
    if (!first) {
        GetHost().SetStatusText(this, "Unable to relink: Cannot find source file.");
        return;
    }
    if (dependency < 0 || static_cast<std::size_t>(dependency) >= first->GetDependencies().size()) {
        GetHost().SetStatusText(this, "Unable to relink: Incorrect dep index.");
        return;
    }
    // A copy, so the link shown in the dialog does not depend on the program's own list staying as
    // it is.
    const SDepSpec current = first->GetDependencies()[static_cast<std::size_t>(dependency)];
    const Kestor::Product::SPartition& programModel =
        Kestor::Product::GetCurrentPartition(programs.front().partition);

    SReplaceDialog dialog;
    dialog.command = &GetCommand();
    std::int32_t soundPartition = current.partition;
    const Kestor::Product::SPartition::SNaming& naming = programModel.GetNaming();
    // The dependency index doubles as the slot index. A program can have more dependencies than
    // its model has slots; for those no target partitions are given and the link itself must name
    // a partition.
    if (static_cast<std::uint32_t>(dependency) < naming.slotCount &&
        static_cast<std::uint32_t>(dependency) < Kestor::Product::SPartition::kMaxSlots) {
        dialog.targetPartitions = PartitionsNamed(GetCommand(), naming.slots[dependency].partitions);
        // An empty link names no partition: the slot's first one is offered.
        if (soundPartition < 0) {
            std::vector<wxString> names = naming.slots[dependency].partitions;
            // A slot without a partition list falls back to the single name its nameIndex selects,
            // provided that index lies within partitionNames.
            if (names.empty() && naming.slots[dependency].nameIndex < naming.partitionNames.size())
                names.push_back(naming.partitionNames[naming.slots[dependency].nameIndex]);
            const std::vector<std::uint32_t> found = PartitionsNamed(GetCommand(), names);
            if (!found.empty())
                soundPartition = static_cast<std::int32_t>(found.front());
        }
    }
    // Neither the link nor the slot gave a partition that exists, so there is nothing for the
    // dialog to open on.
    if (soundPartition < 0 || static_cast<std::uint32_t>(soundPartition) >= GetCommand().GetPartitionCount()) {
        GetHost().SetStatusText(this, "Unable to relink: Incorrect dep index.");
        return;
    }
    dialog.partition = static_cast<std::uint32_t>(soundPartition);
    dialog.mode = SReplaceDialog::RELINK_DEPENDENCY;
    dialog.name = Util::CDepView(GetCommand(), current, partition->GetName(), PartitionNoun(soundPartition, false))
                      .GetText();
    dialog.secondText = programModel.GetItemNoun();
    dialog.hasTargets = !dialog.targetPartitions.empty();

    SReplaceResult result;
    // Only a sound already in the instrument is accepted, as this path has no download. Any other
    // choice ends the job without a message.
    if (!ShowDialog(dialog, result) || !result.inInstrument)
        return;

    if (!GetCommand().Lock()) {
        Fail(GetCommand().GetErrorText());
        return;
    }
    m_state = STATE_RELINKING;
    wxString chosenName;
    if (!GetFileName(result.location, chosenName)) {
        Refuse(GetCommand().GetErrorText());
        return;
    }
    m_newName = chosenName;
    m_soundPartition = result.location.partition;
    // The full number is set before anything is queued, since each listed program gets exactly one
    // SetDependency. With three programs it starts at 3 and OnCommandCompleted counts it down to
    // 0.
    m_pending = static_cast<std::int32_t>(programs.size());
    for (const SFileLocation& at : programs) {
        const CPartition* p = at.partition >= 0 && static_cast<std::uint32_t>(at.partition) < GetCommand().GetPartitionCount()
                                  ? GetCommand().GetPartition(static_cast<std::uint32_t>(at.partition))
                                  : nullptr;
        const CFile* program = p ? p->FindFile(at) : nullptr;
        if (!program) {
            // Links of earlier programs in the list may already be queued, so the lock is given
            // back with UnlockRestore. The state is reset by hand because this ending does not go
            // through Refuse.
            GetCommand().UnlockRestore();
            GetHost().SetStatusText(this, "Unable to relink: Cannot find source file.");
            m_state = STATE_IDLE;
            return;
        }
        DependencyList links = program->GetDependencies();
        // Every listed program must have the link; one that has fewer is refused.
        if (static_cast<std::size_t>(dependency) >= links.size()) {
            GetCommand().UnlockRestore();
            GetHost().SetStatusText(this, "Unable to relink: Incorrect dep index.");
            m_state = STATE_IDLE;
            return;
        }
        SDepSpec& link = links[static_cast<std::size_t>(dependency)];
        link.partition = result.location.partition;
        SetDependencyName(link, chosenName);
        // A link by place needs the new bank and location as well as the name. A link by name
        // keeps its form and gets only the partition and the name.
        if (link.hasLocation == 1) {
            link.bank = result.location.bank;
            link.location = result.location.location;
        }
        link.status = 0;
        if (GetCommand().SetDependency(at, links) != 0) {
            Refuse(GetCommand().GetErrorText());
            return;
        }
        SUser user;
        user.location = at;
        user.name = program->meta.GetName();
        user.changed.push_back(static_cast<std::size_t>(dependency));
        m_users.push_back(user);
    }
    if (!GetCommand().Unlock()) {
        Refuse("Unable to start processing.");
        return;
    }
    GetHost().OnStarted(this);
}

// ---- notifications ----------------------------------------------------------------

void CReplace::OnMessage(std::int32_t, std::uint32_t kind, const wxString& text)
{
    if (m_state == STATE_IDLE)
        return;
    if (kind == MSG_DISCONNECTED && m_state == STATE_DIALOG && m_dialogOpen)
        GetFeatureDialogs(GetUI()).CancelReplace();
    else if (kind == MSG_ERROR)
        Fail(text);
}

void CReplace::OnProgress(std::int32_t, std::uint32_t commandKind, const wxString& text)
{
    if (m_state == STATE_IDLE)
        return;
    GetHost().SetStatusText(this, text);
    GetHost().EnableCancel(this, GetCommand().IsCommandSupported(commandKind));
}

// The host's answer to the progress update is the answer to the question whether to cancel. In the
// idle state nothing is cancelled.
bool CReplace::QueryCancel(std::int32_t, std::uint32_t, const SProgressInfo& progress)
{
    if (m_state == STATE_IDLE)
        return false;
    return GetHost().SetProgress(this, progress);
}

// Advances the job by one finished command. The first part keeps a record for a possible early
// end; the switch then handles only the command kinds that matter in the present state.
void CReplace::OnCommandCompleted(const SCommandResult& result)
{
    // What happened to the instrument, whatever the state.
    const bool success = result.outcome == OUTCOME_SUCCESS;
    // A changed link counts as confirmed only when its own command has succeeded. Programs are
    // matched by location, which is unique within m_users for a job from Start.
    if (success && result.kind == CMD_SET_DEPENDENCY)
        for (SUser& user : m_users)
            if (user.location == result.location)
                user.relinked = true;
    if (success && result.kind == CMD_DOWNLOAD && m_downloads)
        m_arrived = true;

    switch (m_state) {
    // Stays here until a delete completes. Other commands finishing meanwhile do not move the
    // state.
    case STATE_QUEUED:
        if (result.kind != CMD_DELETE)
            return;
        if (!success) {
            Fail(result.text);
            return;
        }
        if (m_deletesOld)
            m_deleted = true;
        m_state = STATE_DELETED;
        return;
    // The old sound is gone and the new one is awaited. A successful clean is just a step on the
    // way; a clean or download that does not succeed ends the job, and its programs are then named
    // as left without a sound.
    case STATE_DELETED:
        if (result.kind == CMD_CLEAN && success)
            return;
        if (result.kind == CMD_DOWNLOAD && success) {
            // Kept until OnProtocolManagerReady, which hands the list to the host and empties it.
            m_downloaded.push_back(result.location);
            m_state = STATE_RELINKING;
            return;
        }
        if (result.kind != CMD_DOWNLOAD && result.kind != CMD_CLEAN)
            return;
        EndWithFailure(result);
        return;
    case STATE_RELINKING:
        if (result.kind != CMD_SET_DEPENDENCY)
            return;
        if (success) {
            // Each success takes one off, so with two programs the state turns idle after the
            // second. The success message waits for OnProtocolManagerReady, and m_users is kept
            // until then for the check of the links.
            if (m_pending > 0)
                --m_pending;
            if (m_pending == 0)
                m_state = STATE_IDLE;
            return;
        }
        EndWithFailure(result);
        return;
    default:
        return;
    }
}

// Ends the job once the commands are done: new files are reported first, then the changed links
// are checked, and only if none is broken is success shown.
void CReplace::OnProtocolManagerReady()
{
    if (!m_downloaded.empty()) {
        GetHost().ReportFiles(this, m_downloaded);
        m_downloaded.clear();
    }
    // The links are checked against the instrument as it is now: a program
    // left on a sound that is not there is named.
    const wxString broken = DescribeBrokenLinks(true);
    if (!broken.empty()) {
        m_state = STATE_RELINKING; // so that the end below reports it
        NotCompleted(broken);
        return;
    }
    m_state = STATE_IDLE;
    GetHost().OnFinished(this);
    GetHost().SetProgress(this, MakeProgress(100));
    GetHost().SetStatusText(this, wxString::Format("%s completed successfully.", m_name));
    m_users.clear();
}

void CReplace::OnProtocolManagerBusy()
{
    GetHost().OnFinished(this);
}

void CReplace::OnProductDisconnected()
{
    // The text is built before m_users is cleared. It rests on the flags recorded so far, not on a
    // look at the instrument, and is empty unless the old sound was deleted.
    const wxString broken = DescribeBrokenLinks(false);
    m_state = STATE_IDLE;
    GetHost().OnFinished(this);
    // Without programs left on a missing sound, the job ends here with no error box.
    if (!broken.empty()) {
        const wxString message = wxString::Format("%s not completed: The instrument was disconnected.", m_name);
        GetHost().SetStatusText(this, message);
        GetHost().ShowError(this, message + "\n\n" + broken, wxString::Format("%s Not Completed", m_name));
    }
    m_users.clear();
}

void CReplace::OnProtocolManagerError(const SErrorRecord& error)
{
    Fail(error.message);
}

// ---- ends ----------------------------------------------------------------------

void CReplace::Refuse(const wxString& text)
{
    GetCommand().UnlockRestore();
    m_users.clear();
    m_deletesOld = m_downloads = false;
    Fail(text);
}

// Common end of a job that did not succeed. The broken links are described before m_users is
// cleared, since the description is built from it. OnFinished is called only if the state is not
// idle.
void CReplace::End(const wxString& message, const wxString& caption)
{
    const wxString broken = DescribeBrokenLinks(false);
    if (m_state != STATE_IDLE)
        GetHost().OnFinished(this);
    m_state = STATE_IDLE;
    m_users.clear();
    GetHost().SetStatusText(this, message);
    GetHost().ShowError(this, broken.empty() ? message : message + "\n\n" + broken, caption);
}

// A cancelled command is worded as not completed, any other outcome as failed.
void CReplace::EndWithFailure(const SCommandResult& result)
{
    if (result.outcome == OUTCOME_CANCELLED)
        NotCompleted(result.text);
    else
        Fail(result.text);
}

void CReplace::Fail(const wxString& text)
{
    End(wxString::Format("%s failed: %s", m_name, text), wxString::Format("%s Failed", m_name));
}

void CReplace::NotCompleted(const wxString& text)
{
    End(wxString::Format("%s not completed: %s", m_name, text), wxString::Format("%s Not Completed", m_name));
}

// Builds the paragraph naming the programs whose sound is missing, or an empty string if there are
// none. With finished set it looks at the instrument; otherwise it goes by what OnCommandCompleted
// recorded.
wxString CReplace::DescribeBrokenLinks(bool finished) const
{
    std::vector<wxString> names;
    if (finished) {
        // After the job: every changed link must find its sound.
        for (const SUser& user : m_users) {
            const CPartition* p = user.location.partition >= 0 &&
                                          static_cast<std::uint32_t>(user.location.partition) <
                                              GetCommand().GetPartitionCount()
                                      ? GetCommand().GetPartition(static_cast<std::uint32_t>(user.location.partition))
                                      : nullptr;
            const CFile* program = p ? p->FindFile(user.location) : nullptr;
            // A program that is no longer at its place has no link to check and is passed over.
            if (!program)
                continue;
            for (const std::size_t i : user.changed)
                if (i < program->GetDependencies().size() &&
                    !IsDependencySatisfied(GetCommand(), program->GetDependencies()[i])) {
                    // One broken link is enough to name the program. Leaving the loop keeps it
                    // from being listed and counted once per link.
                    names.push_back(user.name);
                    break;
                }
        }
    } else if (m_deleted) {
        // Interrupted after the old sound was deleted: the programs whose new
        // links were not confirmed, or all of them when the new sound never
        // arrived, use a sound that is not there.
        for (const SUser& user : m_users)
            if (!m_arrived || !user.relinked)
                names.push_back(user.name);
    }
    if (names.empty())
        return wxString();
    // The words for the files that use the sound's partition ("program/synth preset").
    const Kestor::Product::SPartition& sounds = Kestor::Product::GetCurrentPartition(m_soundPartition);
    // Picks singular or plural wording. A model without such a word falls back to "program" or
    // "programs".
    const bool one = names.size() == 1;
    wxString users = one ? sounds.GetNounA() : sounds.GetNounC();
    if (users.empty())
        users = one ? "program" : "programs";
    wxString text;
    // After the job the missing sound is the new one the links now name. After an interruption
    // with the new sound present, the unconfirmed programs still point at the old one, so that
    // name is given. One program reads "1 program does not find", two read "2 programs do not
    // find".
    if (finished || m_arrived) {
        text = wxString::Format("%zu %s do%s not find the sound \"%s\"", names.size(), users, one ? "es" : "",
                                finished ? m_newName : m_oldName);
    } else {
        text = wxString::Format("%zu %s now use%s a sound that is not in the instrument (\"%s\" was deleted",
                                names.size(), users, one ? "s" : "", m_oldName);
        text += m_downloads ? wxString::Format(" and \"%s\" was not downloaded)", m_newName) : wxString(")");
    }
    text += ":";
    for (const wxString& name : names)
        text += "\n    " + name;
    return text + "\n\nPlease relink them.";
}

} // namespace Kestor::FileManager::Feature
