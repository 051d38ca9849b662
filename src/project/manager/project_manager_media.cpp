// The project manager: the "Media" folder, consolidation and the repairs that
// follow reading a project file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/product/note_names.h"
#include "project/file/project_file_context.h"
#include "project/manager/file_names.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke_editor.h"
#include "project/sync_scope.h"
#include "project/zone.h"

using namespace ProjectNames;

namespace {

const wxString kMediaFolderName = "Media";
// How far a stroke's positions, read back from the project file, may stand
// beyond the order the program keeps them in without being damaged: each is
// written with six decimals, so a check of a sum of two positions against a
// third (the loop's end against the stop) may find the sum up to one and a
// half units of the last decimal beyond it, and the binary sums add a little
// more. The program's own strokes (a loop ending exactly at the stop) reopen
// as they were saved; a damaged file is off by far more.
constexpr double kFileSlack = 4 * Project::ProjectFileContext::kDoubleUnit;
constexpr int kHighKey = 108;
constexpr double kHiCutFrequency = 10000.0;

// Samples named by their files: each file with the keys of its samples (a
// key as often as it has such samples), in the order the files come.
struct SSamplesByFile {
    std::vector<const Project::CMediaFile*> files;
    std::vector<wxString> notes;
    size_t samples = 0;
    void Add(const Project::CMediaFile* file, const std::vector<int>& keys)
    {
        if (keys.empty())
            return;
        files.push_back(file);
        notes.push_back(CProjectManager::SamplesOnKeys(keys));
        samples += keys.size();
    }
};

// Samples named by their files, in the project's order of the files: each
// entry a media id and a key.
SSamplesByFile ByFile(const Project::CProject& project, const std::vector<std::pair<int, int>>& samples)
{
    SSamplesByFile byFile;
    for (auto it = project.MediaBegin(); it != project.MediaEnd(); ++it) {
        std::vector<int> keys;
        for (const auto& [media, key] : samples)
            if (media == (*it)->GetId())
                keys.push_back(key);
        byFile.Add(it->get(), keys);
    }
    return byFile;
}

// The paragraphs that name the samples whose secondary starts the open
// moved, each with its audio file, and those whose loops moved with them.
CProjectManager::SSamplesTold SecondStartsMovedText(const SSamplesByFile& moved, const SSamplesByFile& loops)
{
    if (moved.samples == 0)
        return {};
    const std::vector<wxString>& notes = moved.notes;
    wxString text;
    if (moved.samples == 1)
        text = wxString::Format(
            "The second start of %s in the audio file %s lay too near the sample's start, or "
            "out of its place, for a library to hold it. It was moved where a library holds it.",
            notes[0], moved.files[0]->GetFullName());
    else if (moved.files.size() == 1)
        text =
            wxString::Format("The second starts of %s in the audio file %s lay too near the samples' starts, "
                             "or out of their places, for a library to hold them. They were moved where a "
                             "library holds them.",
                             notes[0], moved.files[0]->GetFullName());
    else
        text =
            wxString::Format("The second starts of these samples lay too near their starts, or out of their "
                             "places, for a library to hold them. They were moved where a library holds "
                             "them:\n\n%s",
                             CProjectManager::ListMedia(moved.files, notes));
    if (loops.samples == 1)
        text += wxString::Format("\n\nThe loop of %s in the audio file %s began before the second start's new "
                                 "place: it was moved there with it.",
                                 loops.notes[0], loops.files[0]->GetFullName());
    else if (loops.files.size() == 1)
        text += wxString::Format("\n\nThe loops of %s in the audio file %s began before the second starts' "
                                 "new places: they were moved there with them.",
                                 loops.notes[0], loops.files[0]->GetFullName());
    else if (!loops.files.empty())
        text += wxString::Format("\n\nThe loops of these samples began before their second starts' new "
                                 "places: they were moved there with them:\n\n%s",
                                 CProjectManager::ListMedia(loops.files, loops.notes));
    return {text, moved.samples, 0, {}};
}

// True when both files can be read and hold the same bytes.
bool SameContents(const wxString& a, const wxString& b)
{
    FILE* fa = std::fopen(a.utf8_str(), "rb");
    FILE* fb = fa ? std::fopen(b.utf8_str(), "rb") : nullptr;
    bool same = fa && fb;
    std::vector<char> ba(65536), bb(65536);
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        if (na != nb || std::ferror(fa) || std::ferror(fb) ||
            !std::equal(ba.begin(), ba.begin() + na, bb.begin()))
            same = false;
        else if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

} // namespace

wxString CProjectManager::GetMediaFolder(const wxString& folder)
{
    return Join(folder, kMediaFolderName);
}

bool CProjectManager::IsInMediaFolder(const wxString& path) const
{
    return FolderOf(path) == GetMediaFolder(FolderOf(GetProjectPath()));
}

bool CProjectManager::IsConsolidated() const
{
    if (!m_hasProjectFile)
        return false;
    const wxString media = GetMediaFolder(FolderOf(GetProjectPath()));
    for (auto it = m_project->MediaBegin(); it != m_project->MediaEnd(); ++it) {
        const wxString path = (*it)->GetFullName();
        if (path != Join(media, FullNameOf(path)))
            return false;
    }
    return true;
}

int CProjectManager::Consolidate()
{
    return Save(m_settings->GetProjectFileDir(), false);
}

int CProjectManager::ConsolidateMedia(const wxString& projectFolder, bool all, wxString* notCopiedText)
{
    const wxString media = GetMediaFolder(projectFolder);
    bool haveFolder = Kestor::FileSystem::FolderExists(media);
    // Why the media folder could not be made, once it could not.
    wxString folderFailure;
    int result = kMediaCopied;
    // Sources that could not be copied (a full disk, a folder that cannot be
    // made), each with why: the project keeps them where they are, and the
    // user is told.
    std::vector<const Project::CMediaFile*> notCopied;
    std::vector<wxString> reasons;
    bool recordingNotCopied = false;
    // Sources that are missing: the project keeps referring to them where
    // they were, and the user is told to locate them.
    std::vector<const Project::CMediaFile*> missing;
    // Sources whose name the media folder holds with another recording,
    // which the user kept there (other projects of the folder may use it):
    // the project keeps referring to them where they are.
    std::vector<const Project::CMediaFile*> kept;
    auto notCopiedFor = [&](const Project::CMediaFile* file, const wxString& reason) {
        notCopied.push_back(file);
        reasons.push_back(reason);
        recordingNotCopied = recordingNotCopied || IsInTempFolder(file->GetFullName());
    };
    auto copy = [&](Project::CMediaFile* file, const wxString& source, const wxString& target, bool overwrite) {
        int error = 0;
        if (Kestor::FileSystem::CopyFileSafely(source, target, overwrite, &error))
            MoveMedia(*file, target);
        else
            notCopiedFor(file, Kestor::FileSystem::WriteErrorText(error));
    };
    const int count = m_project->GetMediaCount();
    for (int index = 0; index < count; ++index) {
        Project::CMediaFile* file = m_project->GetMediaFiles()[static_cast<size_t>(index)].get();
        const wxString source = file->GetFullName();
        const bool takesPart = all || IsInTempFolder(source);
        if (takesPart && !Kestor::FileSystem::FileExists(source)) {
            result = kMediaMissing;
            missing.push_back(file);
        } else if (takesPart) {
            if (!haveFolder) {
                int error = 0;
                haveFolder = Kestor::FileSystem::CreateFolder(media, &error);
                if (!haveFolder)
                    folderFailure = "the folder cannot be created: " +
                                    Kestor::FileSystem::FolderFailureText(media, error);
            }
            if (!haveFolder) {
                notCopiedFor(file, folderFailure);
                continue;
            }
            wxString target = Join(media, FullNameOf(source));
            // Another media file of the project already took this name in the
            // media folder: this one gets a name of its own, even with the same
            // bytes, as no two media files of a project share a full name.
            auto takenByOther = [&](const wxString& path) {
                for (auto it = m_project->MediaBegin(); it != m_project->MediaEnd(); ++it)
                    if (it->get() != file && (*it)->GetFullName() == path)
                        return true;
                return false;
            };
            if (target != source && takenByOther(target)) {
                const wxString name = NameOf(source);
                const wxString ext = ExtensionOf(source);
                for (int i = 2; i <= 999; ++i) {
                    wxString candidate = Join(media, wxString::Format("%s %d", name, i));
                    if (!ext.empty())
                        candidate += "." + ext;
                    if (!takenByOther(candidate) &&
                        (!Kestor::FileSystem::FileExists(candidate) || SameContents(source, candidate))) {
                        target = candidate;
                        break;
                    }
                }
            }
            if (target == source) {
                // in place already
            } else if (Kestor::FileSystem::FileExists(target)) {
                if (SameContents(source, target)) {
                    MoveMedia(*file, target);
                } else if (!takenByOther(target)) {
                    // Another recording: the projects saved beside this one
                    // share the media folder, so a Return keeps it.
                    const EAnswer answer = m_ui->AskDefaultNo(
                        "Overwrite file",
                        wxString::Format(
                            "The media file %s already exist.\n\nIt is another recording than %s, "
                            "and other projects in the folder %s may use it.\n\nDo you want to "
                            "overwrite?",
                            target, source, projectFolder));
                    if (answer == EAnswer::kYes) {
                        copy(file, source, target, true);
                    } else {
                        kept.push_back(file);
                        recordingNotCopied = recordingNotCopied || IsInTempFolder(source);
                    }
                }
            } else {
                copy(file, source, target, false);
            }
        }
    }
    // One refresh of everything for all the files: the views and the audio
    // caches look at the new paths once (a refresh per file would have every
    // view and every cached stroke go through the whole project each time).
    if (count > 0)
        m_project->RefreshAll();
    if (notCopied.empty() && missing.empty() && kept.empty())
        return result;
    wxString text;
    // One reason for every file (a full disk, a folder that cannot be made)
    // is said once.
    const bool oneReason =
        std::all_of(reasons.begin(), reasons.end(), [&](const wxString& reason) { return reason == reasons[0]; });
    if (notCopied.size() == 1)
        text = wxString::Format("Unable to copy the media file %s into the folder %s: %s.\n\nThe project still "
                                "uses the file where it is.",
                                notCopied[0]->GetFullName(), media, reasons[0]);
    else if (!notCopied.empty() && oneReason)
        text = wxString::Format("Unable to copy these media files into the folder %s: %s.\n\n%s\n\nThe "
                                "project still uses the files where they are.",
                                media, reasons[0], ListMedia(notCopied));
    else if (!notCopied.empty())
        text = wxString::Format("Unable to copy these media files into the folder %s:\n\n%s\n\nThe project "
                                "still uses the files where they are.",
                                media, ListMedia(notCopied, reasons));
    if (!kept.empty()) {
        if (!text.empty())
            text += "\n\n";
        text +=
            kept.size() == 1
                ? wxString::Format(
                      "The media file %s was not copied into the folder %s: the file of its name "
                      "there is another recording, which was kept.\n\nThe project still uses "
                      "the file where it is.",
                      kept[0]->GetFullName(), media)
                : wxString::Format("These media files were not copied into the folder %s, as the files of "
                                   "their names there are other recordings, which were kept:\n\n%s\n\nThe "
                                   "project still uses the files where they are.",
                                   media, ListMedia(kept));
    }
    if (recordingNotCopied)
        text += "\n\nRecordings stay in the program's temporary folder only until the program ends: save the "
                "project where there is room for them.";
    if (!missing.empty()) {
        for (const Project::CMediaFile* file : missing)
            m_missingToldBySave.push_back(file->GetFullName());
        const wxString again = all ? "consolidate the project" : "save the project";
        if (!text.empty())
            text += "\n\n";
        text +=
            missing.size() == 1
                ? wxString::Format("The media file %s is missing, so it was not copied into the folder "
                                   "%s.\n\nThe project still refers to it where it was: locate it (\"Locate "
                                   "Missing File...\" in the sample's menu), then %s again.",
                                   missing[0]->GetFullName(), media, again)
                : wxString::Format("These media files are missing, so they were not copied into the folder "
                                   "%s:\n\n%s\n\nThe project still refers to them where they were: locate "
                                   "them (\"Locate Missing File...\" in the sample's menu), then %s again.",
                                   media, ListMedia(missing), again);
    }
    const int told = !notCopied.empty() ? kMediaNotCopied : missing.empty() ? kMediaKept : kMediaMissing;
    if (notCopiedText)
        *notCopiedText = text;
    else
        m_ui->ShowMessage("Media not copied", text, MediaNotCopiedIcon(told));
    return told;
}

EMessageIcon CProjectManager::MediaNotCopiedIcon(int result)
{
    // Files kept by the user's own answer are a notice; a copy that failed
    // or a file missing, even beside them, is an error.
    return result == kMediaKept ? EMessageIcon::kInformation : EMessageIcon::kError;
}

namespace {

// The dialog that asks for a missing media file.
SFileDialogRequest MissingFileRequest(const wxString& path)
{
    SFileDialogRequest request;
    request.caption = wxString::Format("Cannot find file %s, please select it..", FullNameOf(path));
    request.folder = FolderOf(path);
    request.fileName = FullNameOf(path);
    request.wildcard = GetAudioFileDialogFilter();
    request.mustExist = true;
    return request;
}

} // namespace

void CProjectManager::MoveMedia(Project::CMediaFile& file, const wxString& path)
{
    const wxString from = file.GetFullName();
    file.SetFullName(path);
    if (CUndoHistory* history = CUndoHistory::Get())
        history->MoveMedia(from, file);
}

void CProjectManager::LookBeside(size_t first, const wxString& folder)
{
    const auto& files = m_project->GetMediaFiles();
    for (size_t k = first; k < files.size(); ++k) {
        const wxString path = files[k]->GetFullName();
        const wxString beside = Join(folder, FullNameOf(path));
        if (!Kestor::FileSystem::FileExists(path) && Kestor::FileSystem::FileExists(beside))
            MoveMedia(*files[k], beside);
    }
}

void CProjectManager::FindMissingMedia(const ProgressRange& range)
{
    // A Cancel ends the search and nothing more: the files still missing
    // keep their samples, whose settings the next save writes back as they
    // were read. Only the user removes them (RemoveMissingMedia).
    const int count = m_project->GetMediaCount();
    for (int k = 0; k < count; ++k) {
        Project::CMediaFile* file = m_project->GetMediaFiles()[static_cast<size_t>(k)].get();
        const wxString path = file->GetFullName();
        if (!Kestor::FileSystem::FileExists(path)) {
            wxString chosen;
            if (!m_ui->ChooseFileToOpen(MissingFileRequest(path), chosen))
                break;
            MoveMedia(*file, chosen);
            // The files still missing that lie beside the one chosen are not asked for.
            LookBeside(static_cast<size_t>(k) + 1, FolderOf(chosen));
        }
        if (range.ui)
            range.ui->SetProgress(range.first + (range.last - range.first) * k / count);
    }
}

CProjectManager::SSamplesTold CProjectManager::RemoveSamplesWithoutFile()
{
    // A media file without a name is left only by a recording that never
    // received audio; a sample that names a media file the project does
    // not hold only by a damaged project file.
    std::vector<int> nameless;
    for (auto it = m_project->MediaBegin(); it != m_project->MediaEnd(); ++it)
        if ((*it)->GetFullName().empty())
            nameless.push_back((*it)->GetId());
    std::vector<int> unknown;
    size_t withoutName = 0;
    size_t withoutMedia = 0;
    std::vector<int> keys;
    for (auto z = m_project->ZonesBegin(); z != m_project->ZonesEnd(); ++z)
        for (const auto& stroke : (*z)->GetStrokes()) {
            const int fileId = stroke->GetParam(Project::StrokeParam::kFileID).AsInt();
            const Project::CMediaFile* media = m_project->GetMedia(fileId);
            if (media && !media->GetFullName().empty())
                continue;
            keys.push_back((*z)->GetRootKey());
            if (media) {
                ++withoutName;
            } else {
                ++withoutMedia;
                if (std::find(unknown.begin(), unknown.end(), fileId) == unknown.end())
                    unknown.push_back(fileId);
            }
        }
    if (nameless.empty() && unknown.empty())
        return {};
    {
        Project::CSyncScope scope(m_project.get());
        for (int id : nameless)
            m_project->RemoveMediaFile(id);
        for (int fileId : unknown)
            m_project->RemoveStrokesOfMedia(fileId, 0, nullptr);
    }
    // An entry no sample used was nothing the user could see.
    const size_t samples = withoutName + withoutMedia;
    if (samples == 0)
        return {};
    auto count = [](size_t n) {
        return n == 1 ? wxString("1 sample") : wxString::Format("%d samples", static_cast<int>(n));
    };
    wxString held;
    if (withoutName > 0)
        held = count(withoutName) + " without an audio file, left by a recording that never received audio";
    if (withoutMedia > 0)
        held += (held.empty() ? "" : ", and ") + count(withoutMedia) +
                " naming an audio file that the project file does not hold (the file is damaged)";
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    wxString where = keys.size() == 1 ? "the key " : "the keys ";
    for (size_t i = 0; i < keys.size(); ++i)
        where += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + Kestor::Product::NoteName(keys[i]);
    return {wxString::Format("The project held %s. %s removed from %s", held, samples == 1 ? "It was" : "They were",
                             where),
            samples, 0, {}};
}

bool CProjectManager::LocateMedia(int mediaId)
{
    const auto& files = m_project->GetMediaFiles();
    size_t index = 0;
    while (index < files.size() && files[index]->GetId() != mediaId)
        ++index;
    if (index == files.size() || Kestor::FileSystem::FileExists(files[index]->GetFullName()))
        return false;
    wxString chosen;
    if (!m_ui->ChooseFileToOpen(MissingFileRequest(files[index]->GetFullName()), chosen))
        return false;
    SSamplesTold shortened;
    {
        Project::CSyncScope scope(m_project.get());
        std::vector<wxString> before;
        for (const auto& file : files)
            before.push_back(file->GetFullName());
        MoveMedia(*files[index], chosen);
        LookBeside(0, FolderOf(chosen));
        // The files found may be shorter than the ones their samples were
        // made of.
        std::vector<Project::CMediaFile*> found;
        for (size_t k = 0; k < files.size(); ++k)
            if (files[k]->GetFullName() != before[k])
                found.push_back(files[k].get());
        shortened = FitSamplesToFiles(found);
        // The audio read from the old paths (silence) goes; everything looks
        // at the new paths and positions once.
        ClearCaches();
        m_project->RefreshAll();
    }
    TellRepairs({{}, shortened, {}, {}});
    return true;
}

CProjectManager::SSamplesTold
CProjectManager::FitSamplesToFiles(const std::vector<Project::CMediaFile*>& files)
{
    // The samples shortened, those left with nothing to play and those with
    // too little to hold their secondary starts.
    SSamplesByFile shortened, emptied, tooShort;
    std::vector<int> refusedIds;
    for (Project::CMediaFile* file : files) {
        const int64_t frames = file->ReadFrameCount();
        if (frames < 0)
            continue;
        const std::vector<int> fitted =
            m_project->FitStrokesOfMedia(file->GetId(), static_cast<double>(frames));
        // The states of the history too, also those whose samples reach past
        // the file where the project's do not any more.
        if (CUndoHistory* history = CUndoHistory::Get())
            history->FitMedia(*file, static_cast<double>(frames));
        std::vector<int> shorter;
        std::vector<int> empty;
        std::vector<int> tooLittle;
        for (int id : fitted) {
            const Project::CZone* zone = m_project->GetZoneOfStroke(id);
            const Project::CStroke* stroke = m_project->GetStroke(id);
            if (!zone || !stroke)
                continue;
            if (stroke->PlaysNothing())
                empty.push_back(zone->GetRootKey());
            else if (SecondaryStartUncodable(*stroke))
                tooLittle.push_back(zone->GetRootKey());
            else
                shorter.push_back(zone->GetRootKey());
            if (stroke->PlaysNothing() || SecondaryStartUncodable(*stroke))
                refusedIds.push_back(id);
        }
        shortened.Add(file, shorter);
        emptied.Add(file, empty);
        tooShort.Add(file, tooLittle);
    }
    wxString text;
    if (shortened.samples == 1)
        text = wxString::Format(
            "The audio file %s is shorter than %s made of it. The sample now ends where the file ends, with "
            "its STOP and its loop within the file.",
            shortened.files[0]->GetFullName(), shortened.notes[0]);
    else if (shortened.files.size() == 1)
        text = wxString::Format(
            "The audio file %s is shorter than %s made of it. The samples now end where the file ends, with "
            "their STOP and their loops within the file.",
            shortened.files[0]->GetFullName(), shortened.notes[0]);
    else if (!shortened.files.empty())
        text = wxString::Format(
            "These audio files are shorter than the samples made of them. The samples now end where their "
            "files end, with their STOP and their loops within the files:\n\n%s",
            ListMedia(shortened.files, shortened.notes));
    if (!emptied.files.empty()) {
        if (!text.empty())
            text += "\n\n";
        if (emptied.samples == 1)
            text += wxString::Format(
                "Nothing is left of %s in the audio file %s: the file ends before the sample begins. The "
                "sample plays nothing; delete it, or put the audio it was made of in the file's place and "
                "open the project again.",
                emptied.notes[0], emptied.files[0]->GetFullName());
        else if (emptied.files.size() == 1)
            text += wxString::Format(
                "Nothing is left of %s in the audio file %s: the file ends before the samples begin. The "
                "samples play nothing; delete them, or put the audio they were made of in the file's place "
                "and open the project again.",
                emptied.notes[0], emptied.files[0]->GetFullName());
        else
            text += wxString::Format(
                "Nothing is left of these samples in their audio files: each file ends before its samples "
                "begin.\n\n%s\n\nThe samples play nothing; delete them, or put the audio they were made of "
                "in the files' places and open the project again.",
                ListMedia(emptied.files, emptied.notes));
    }
    if (!tooShort.files.empty()) {
        if (!text.empty())
            text += "\n\n";
        if (tooShort.samples == 1)
            text += wxString::Format(
                "Too little is left of %s in the audio file %s: the file ends too soon after the sample's "
                "start to hold its second start. A library cannot hold the sample; delete it, or put the "
                "audio it was made of in the file's place and open the project again.",
                tooShort.notes[0], tooShort.files[0]->GetFullName());
        else if (tooShort.files.size() == 1)
            text += wxString::Format(
                "Too little is left of %s in the audio file %s: the file ends too soon after the samples' "
                "starts to hold their second starts. A library cannot hold the samples; delete them, or put "
                "the audio they were made of in the file's place and open the project again.",
                tooShort.notes[0], tooShort.files[0]->GetFullName());
        else
            text += wxString::Format(
                "Too little is left of these samples in their audio files: each file ends too soon after its "
                "samples' starts to hold their second starts.\n\n%s\n\nA library cannot hold the samples; "
                "delete them, or put the audio they were made of in the files' places and open the project "
                "again.",
                ListMedia(tooShort.files, tooShort.notes));
    }
    // A save makes no library while a sample plays nothing or is too short.
    return {text, shortened.samples + emptied.samples + tooShort.samples, emptied.samples + tooShort.samples,
            refusedIds};
}

void CProjectManager::TellRepairs(const SRepairs& repairs)
{
    const SSamplesTold& fitted = repairs.fitted;
    const SSamplesTold& moved = repairs.moved;
    const size_t named = fitted.samples + moved.samples;
    wxString text;
    auto paragraph = [&text](const wxString& more) {
        if (!more.empty())
            text += (text.empty() ? "" : "\n\n") + more;
    };
    // The samples removed end their sentence: no other sample changed, or
    // the paragraphs after it say which did.
    if (repairs.removed.samples > 0)
        paragraph(repairs.removed.text + (named == 0 ? "; every other sample is as it was." : "."));
    paragraph(fitted.text);
    paragraph(moved.text);
    // A save writes the project file, then makes its library, which it
    // refuses while a sample plays nothing or is too short (the generate's
    // box names each).
    const size_t refused = fitted.refused + moved.refused;
    const bool repaired = !text.empty();
    if (repaired && refused > 0)
        paragraph(refused == 1 ? "A save keeps the project this way but makes no library while that sample is "
                                 "in it: the save's \"Generate Failed\" box names it."
                               : "A save keeps the project this way but makes no library while those samples "
                                 "are in it: the save's \"Generate Failed\" box names them.");
    else if (repaired)
        paragraph(named > 1 ? "Save the project to keep them this way." : "Save the project to keep it this way.");
    if (!repaired && repairs.warning.empty())
        return;
    const wxString caption = fitted.samples > 0 ? "Samples shortened"
                             : repaired         ? "Project repaired"
                                                : "Document structure warning";
    paragraph(repairs.warning);
    m_ui->ShowMessage(caption, text, repairs.warning.empty() ? EMessageIcon::kInformation : EMessageIcon::kError);
}

wxString CProjectManager::SamplesOnKeys(std::vector<int> keys)
{
    std::sort(keys.begin(), keys.end());
    wxString list;
    for (size_t i = 0; i < keys.size();) {
        size_t same = i + 1;
        while (same < keys.size() && keys[same] == keys[i])
            ++same;
        list += (i == 0 ? "" : same == keys.size() ? " and " : ", ") + Kestor::Product::NoteName(keys[i]);
        if (same - i > 1)
            list += wxString::Format(" (%d samples)", static_cast<int>(same - i));
        i = same;
    }
    return (keys.size() == 1 ? "the sample on " : "the samples on ") + list;
}

bool CProjectManager::SecondaryStartUncodable(const Project::CStroke& stroke) const
{
    return stroke.SecondaryStartUncodable(m_project->GetFileRate(stroke));
}

std::vector<const Project::CMediaFile*> CProjectManager::GetMissingMedia(bool playableOnly) const
{
    std::vector<const Project::CMediaFile*> missing;
    for (auto it = m_project->MediaBegin(); it != m_project->MediaEnd(); ++it)
        if (!Kestor::FileSystem::FileExists((*it)->GetFullName()))
            missing.push_back(it->get());
    return playableOnly ? GetPlayedMedia(missing) : missing;
}

std::vector<const Project::CMediaFile*>
CProjectManager::GetPlayedMedia(const std::vector<const Project::CMediaFile*>& files) const
{
    std::vector<const Project::CMediaFile*> used;
    for (const Project::CMediaFile* media : files) {
        bool playable = false;
        for (auto z = m_project->ZonesBegin(); z != m_project->ZonesEnd() && !playable; ++z)
            for (const auto& stroke : (*z)->GetStrokes())
                if (stroke->GetParam(Project::StrokeParam::kFileID).AsInt() == media->GetId() &&
                    m_project->IsStrokePlayable(stroke->GetGlobalId())) {
                    playable = true;
                    break;
                }
        if (playable)
            used.push_back(media);
    }
    return used;
}

wxString CProjectManager::ListMedia(const std::vector<const Project::CMediaFile*>& files,
                                    const std::vector<wxString>& notes)
{
    // Each folder once, in the order the folders first come, followed by
    // the names of its files (full paths would each fill a line or two).
    constexpr size_t kListed = 10;
    std::vector<std::pair<wxString, wxString>> folders; // folder, its names
    for (size_t i = 0; i < files.size() && i < kListed; ++i) {
        const wxString folder = files[i]->GetFolder();
        auto it =
            std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
        if (it == folders.end())
            it = folders.insert(folders.end(), {folder, wxString()});
        wxString line = files[i]->GetDisplayName();
        if (i < notes.size())
            line += ": " + notes[i];
        it->second += (it->second.empty() ? "" : "\n") + line;
    }
    wxString text;
    for (const auto& [folder, names] : folders) {
        if (!text.empty())
            text += "\n\n";
        if (!folder.empty())
            text += "In " + folder + ":\n";
        text += names;
    }
    if (files.size() > kListed)
        text += wxString::Format("\n(and %d more)", static_cast<int>(files.size() - kListed));
    return text;
}

bool CProjectManager::SaveToldMissing(const std::vector<const Project::CMediaFile*>& files) const
{
    auto told = [&](const Project::CMediaFile* file) {
        return std::find(m_missingToldBySave.begin(), m_missingToldBySave.end(), file->GetFullName()) !=
               m_missingToldBySave.end();
    };
    return !files.empty() && std::all_of(files.begin(), files.end(), told);
}

int CProjectManager::RemoveMissingMedia()
{
    std::vector<int> ids;
    for (const Project::CMediaFile* media : GetMissingMedia())
        ids.push_back(media->GetId());
    if (ids.empty())
        return 0;
    {
        Project::CSyncScope scope(m_project.get());
        for (int id : ids)
            m_project->RemoveMediaFile(id);
    }
    const int removed = static_cast<int>(ids.size());
    m_ui->ShowMessage("Missing files removed",
                      wxString::Format("The %d missing %s removed from project.", removed,
                                       removed == 1 ? "file was" : "files were"),
                      EMessageIcon::kInformation);
    return removed;
}

void CProjectManager::RemoveSamples(const std::vector<int>& strokeIds, int refocusMode)
{
    Project::CSyncScope scope(m_project.get());
    std::vector<int> media;
    for (int id : strokeIds)
        if (const Project::CStroke* stroke = m_project->GetStroke(id)) {
            media.push_back(stroke->GetParam(Project::StrokeParam::kFileID).AsInt());
            m_project->RemoveStroke(id, refocusMode);
        }
    RemoveUnusedMissingMedia(media);
}

void CProjectManager::RemoveUnusedMissingMedia(const std::vector<int>& mediaIds)
{
    // Nothing would show such a file but the status line, and every open
    // would ask for it.
    std::vector<int> unused;
    for (const Project::CMediaFile* media : GetMissingMedia()) {
        std::vector<int> users;
        m_project->GetStrokesOfMedia(media->GetId(), users);
        if (users.empty() && std::find(mediaIds.begin(), mediaIds.end(), media->GetId()) != mediaIds.end())
            unused.push_back(media->GetId());
    }
    if (unused.empty())
        return;
    Project::CSyncScope scope(m_project.get());
    for (int id : unused)
        m_project->RemoveMediaFile(id);
}

CProjectManager::SSamplesTold
CProjectManager::ValidateSamplePointers(const ProgressRange& range, const std::vector<int>& told, wxString& warning)
{
    using namespace Project;
    wxString detail;
    wxString warnDetail;
    int total = 0;
    bool warn = false;
    // The samples whose secondary starts moved, and of those the samples
    // whose loops (on) moved with them: media id, key.
    std::vector<std::pair<int, int>> moved;
    std::vector<std::pair<int, int>> loopsMoved;
    const int strokeCount = m_project->GetStrokeCount();
    int n = 0;
    auto stepDone = [&] {
        ++n;
        if (range.ui && strokeCount > 0)
            range.ui->SetProgress(range.first + (range.last - range.first) * n / strokeCount);
    };
    for (auto z = m_project->ZonesBegin(); z != m_project->ZonesEnd(); ++z) {
        CZone* zone = z->get();
        for (const auto& strokePtr : zone->GetStrokes()) {
            CStroke* stroke = strokePtr.get();
            // A sample left with nothing of its file to play, or too little
            // for its second start, is no damage of the file: the fit's box
            // and the generate name it.
            if (stroke->PlaysNothing() ||
                std::find(told.begin(), told.end(), stroke->GetGlobalId()) != told.end()) {
                stepDone();
                continue;
            }
            const double begin = stroke->GetParam(StrokeParam::kBegin).GetNumber();
            const double start = stroke->GetParam(StrokeParam::kStart).GetNumber();
            const double start2 = stroke->GetParam(StrokeParam::kStartSecondary).GetNumber();
            const double loopStart = stroke->GetParam(StrokeParam::kLoopStart).GetNumber();
            const double loopLength = stroke->GetParam(StrokeParam::kShortLoopEnabled).AsBool()
                                          ? stroke->GetParam(StrokeParam::kLoopLengthShort).GetNumber()
                                          : stroke->GetParam(StrokeParam::kLoopLengthLong).GetNumber();
            const double loopEnd = loopStart + loopLength;
            const double stop = stroke->GetParam(StrokeParam::kStop).GetNumber();
            const double end = stroke->GetParam(StrokeParam::kEnd).GetNumber();
            const bool looped = stroke->GetParam(StrokeParam::kLoopEnabled).AsBool();
            // The part of the sample the secondary start begins ends at the
            // loop start; without the loop the library plays it to STOP,
            // and neither the loop's start nor its end is of any concern.
            // A loop that ends past STOP is none either: the library plays
            // a loop to its end, and a sample without one to STOP.
            const double partEnd = looped ? loopStart : stop;

            // A value past its bound by no more than the file's rounding is
            // not a fault (a comparison with NaN never is).
            auto beyond = [](double value, double bound) { return value - bound > kFileSlack; };
            bool failed = false;
            auto check = [&](bool fails, const char* label) {
                if (fails) {
                    detail = label;
                    ++total;
                    failed = true;
                }
            };
            // The distance edits keep the secondary start after the start. A
            // project kept by an older program may hold it nearer: where the
            // library holds it, it stays, and one nearer goes no further
            // than the least place the library holds.
            const double least = stroke->LeastCodedSecondaryStart(m_project->GetFileRate(*stroke));
            const bool secondBeforeStart = beyond(start, start2);
            const bool secondTooNear = SecondaryStartUncodable(*stroke);
            const bool secondPastLoop = beyond(start2, partEnd);
            check(beyond(begin, start), "begin > start");
            check(secondBeforeStart || secondTooNear, "start > start2");
            check(secondPastLoop, "start2 > loopBegin");
            if (looped)
                check(beyond(loopEnd, end), "loopBegin + len > end");
            else
                check(beyond(stop, end), "stop > end");

            if (failed) {
                detail += wxString::Format(" - root key %d  [tot:%d]",
                                           static_cast<int>(zone->GetParam(ZoneParam::kRootKey).GetNumber()),
                                           total);
                const bool halfway = secondBeforeStart || secondPastLoop;
                // Where END lies nearer than the least place, the correction
                // would carry the loop and STOP past END.
                const bool moveSecond = (halfway || secondTooNear) && stroke->KeepsSecondaryStartWithinEnd(least);
                if (moveSecond) {
                    // Half way to the end of its part for a secondary start
                    // out of its place, and no nearer to the start than the
                    // least place. The loop start goes with it where it lies
                    // nearer, and with the loop on STOP follows the moved
                    // loop's end where that passes it (the waveform moves
                    // them as one). The clamps hold the least place, not
                    // the distance edits keep.
                    const double second =
                        std::min(std::max(halfway ? (partEnd + start) / 2 : start, start + least), end);
                    const double movedLoopStart = std::max(loopStart, second);
                    const double movedLoopEnd = std::min(movedLoopStart + loopLength, end);
                    CStrokeEditor editor(m_project.get(), stroke, least);
                    editor.SetParam(StrokeParam::kStartSecondary, ParamValue::Double(second));
                    if (movedLoopStart != loopStart)
                        editor.SetParam(StrokeParam::kLoopStart, ParamValue::Double(movedLoopStart));
                    if (looped && movedLoopStart != loopStart && movedLoopEnd > stop)
                        editor.SetParam(StrokeParam::kStop, ParamValue::Double(movedLoopEnd));
                }
                // Told as they moved.
                const int media = stroke->GetParam(StrokeParam::kFileID).AsInt();
                if (stroke->GetParam(StrokeParam::kStartSecondary).GetNumber() != start2)
                    moved.emplace_back(media, zone->GetRootKey());
                if (looped && stroke->GetParam(StrokeParam::kLoopStart).GetNumber() != loopStart)
                    loopsMoved.emplace_back(media, zone->GetRootKey());
                // Any stroke left uncorrected is reported, not only the last one.
                if (!moveSecond) {
                    warn = true;
                    warnDetail = detail;
                }
            }
            stepDone();
        }
    }
    warning = warn ? wxString::Format("Found Bad Sample Pointers in Project [%s]", warnDetail) : wxString();
    return SecondStartsMovedText(ByFile(*m_project, moved), ByFile(*m_project, loopsMoved));
}

void CProjectManager::ApplyHighKeyHiCut()
{
    const wxString path = GetProjectPath();
    const int pos = path.Find('2', true);
    if (pos == wxNOT_FOUND || path.length() - static_cast<size_t>(pos) != 11)
        return;
    Project::CSyncScope scope(m_project.get());
    for (auto z = m_project->ZonesBegin(); z != m_project->ZonesEnd(); ++z) {
        if ((*z)->GetParam(Project::ZoneParam::kRootKey).GetNumber() >= kHighKey) {
            m_project->SetZoneParamAt(z, Project::ZoneParam::kEqHiCutEnable, Project::ParamValue::Bool(true));
            m_project->SetZoneParamAt(z, Project::ZoneParam::kEqHiCutFreq,
                                      Project::ParamValue::Double(kHiCutFrequency));
        }
    }
}
