/*
 * Brings audio files into a project along one of two paths. By default each file goes straight to
 * an importer's ImportFile; modes 4, 5 and 6 first collect candidates, settle their notes and then
 * place them. The collecting modes and AnalyseAndPlace meet in placeImportCandidates, which
 * rewrites the candidate list to what was placed. Importers get the job's settings and progress
 * sink when they are made, and a sink that answers false between files ends the run, with what is
 * already placed left in the project.
 */
#include "import/import_job.h"

#include <algorithm>
#include <array>
#include <memory>

#include <wx/filename.h>

#include "import/import_messages.h"
#include "import/import_result.h"
#include "import/importer.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/riff_tree.h"
#include "kestor/base/file_collection.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/model_limits.h"
#include "project/project.h"

using Project::CProject;

namespace {

const Kestor::Product::CLimits& Limits()
{
    return Project::ModelLimits();
}

// The interval values that step over white or black keys.
constexpr int kWhiteKeys = 23;
constexpr int kBlackKeys = 24;

// The two colour values act as codes, not distances. Other intervals are added as they are: 60
// with interval 2 gives 62. The upper end of the keyboard is not checked here.
int NextKey(int key, int interval)
{
    if (interval == kWhiteKeys)
        return Kestor::Product::NextWhiteKey(key);
    if (interval == kBlackKeys)
        return Kestor::Product::NextBlackKey(key);
    return key + interval;
}

} // namespace

CImportJob::CImportJob(const ImportSettings& settings, IImportProgress* progress)
    : m_settings(settings), m_progress(progress)
{
}

CImportJob::~CImportJob() = default;

int CImportJob::GetInputFileCap()
{
    const Kestor::Product::CLimits& limits = Limits();
    return (limits.GetHighestKey() - limits.GetLowestKey() + 1) * limits.GetMaxStrokesPerZone();
}

bool CImportJob::ReportProgress(int percent)
{
    return !m_progress || m_progress->OnProgress(percent);
}

int CImportJob::RunFolder(const wxString& folder, CProject& project)
{
    Kestor::FileSystem::CFileCollection collection;
    collection.AddFolder(folder, Kestor::FileSystem::CFileCollection::FOLDER_TREE);
    wxArrayString extensions;
    for (const wxString& e : GetSupportedAudioExtensions())
        extensions.Add(e);
    wxArrayString paths;
    collection.GetPathsByExtension(extensions, paths);
    // The collection keeps the order of the folder scan: import by name.
    std::sort(paths.begin(), paths.end());
    // Run cuts the list at its end, so the sort above also settles which files of a large folder
    // are kept.
    return Run(paths, project);
}

int CImportJob::Run(const wxArrayString& input, CProject& project)
{
    ReportProgress(0);
    wxArrayString files(input);
    const int cap = GetInputFileCap();
    if (static_cast<int>(files.size()) > cap) {
        files.resize(cap);
        ShowImportMessage(
            "Max number of input files",
            wxString::Format("Maximum number of input files is %d.\nThe exceeding files will be ignored.",
                             cap),
            EMessageIcon::kInformation);
    }

    int result = kImportOk;
    // Mode 4 starts from the notes that analysis gave, mode 5 replaces them with a key sequence,
    // and mode 6 lays the samples of one file along such a sequence. Other modes, 0 included,
    // import file by file.
    switch (m_settings.mode) {
    case 4:
        result = analyseFiles(files, project, false);
        break;
    case 5:
        result = analyseFiles(files, project, true);
        break;
    case 6:
        result = files.empty() ? kImportOk : analyseSequenceFile(files[0], project);
        break;
    default: {
        // The report only informs: the list goes on unchanged into the loop below.
        if (!m_settings.stackLayers && m_settings.mode != 0)
            reportInputDuplicates(files);
        const size_t n = files.size();
        for (size_t i = 0; i < n; ++i) {
            const int code = importOneFile(files[i], project);
            if (code != kImportOk) {
                // A failure is remembered: the result names the last one,
                // even when later files succeed.
                result = code;
                continue;
            }
            const float percent = static_cast<float>(i + 1) * 100.0f / static_cast<float>(n);
            // Cancel replaces the code of an earlier failure. After the third of four files the
            // sink is given 75.
            if (!ReportProgress(static_cast<int>(percent))) {
                result = kImportCancelled;
                break;
            }
        }
        break;
    }
    }

    if (result != kImportOk && !project.HasFocus())
        project.FocusLastZone();
    return result;
}

int CImportJob::detectImporterType(const wxString& path)
{
    // The extension is tested before the file is opened, so an unsupported one is turned away
    // without a box from here; only a failed open shows its reason.
    if (!IsSupportedAudioExtension(wxFileName(path).GetExt()))
        return CImporter::kTypeNone;
    Kestor::RIFF::CFile file(path, "rb");
    if (!file.IsOpen()) {
        ShowUnableToOpen(path, file.GetOpenError());
        return CImporter::kTypeNone;
    }
    return CImporter::kTypeAudio;
}

int CImportJob::importOneFile(const wxString& path, CProject& project)
{
    // Only kTypeDetect looks at the file; a type fixed in the settings skips that check and its
    // box.
    int type = m_settings.importerType;
    if (type == CImporter::kTypeDetect)
        type = detectImporterType(path);
    std::unique_ptr<CImporter> importer = MakeImporter(type);
    if (!importer)
        return kImportUnknownFormat;
    return importer->ImportFile(path, project);
}

std::unique_ptr<CImporter> CImportJob::MakeImporter(int type) const
{
    std::unique_ptr<CImporter> importer = CImporter::Create(type);
    if (importer) {
        importer->SetSettings(m_settings);
        importer->SetProgress(m_progress);
    }
    return importer;
}

int CImportJob::analyseSequenceFile(const wxString& path, CProject& project)
{
    std::unique_ptr<CImporter> importer = MakeImporter(CImporter::kTypeAudio);
    std::vector<ImportCandidate> candidates;
    // A failed analysis ends here with nothing placed, unlike AnalyseAndPlace, which goes on with
    // what was found.
    const int analysed = importer->AnalyseFile(path, project, candidates);
    if (analysed != kImportOk)
        return analysed;
    // Notes are given first, since clamping only lifts candidates that have one.
    assignSequentialNotes(m_settings, candidates);
    clampToKeyboard(candidates);
    const int result = placeImportCandidates(project, *importer, candidates);
    if (!candidates.empty())
        project.FocusKey(candidates.front().note, false);
    return result;
}

int CImportJob::analyseFiles(const wxArrayString& files, Project::CProject& project, bool sequence)
{
    std::unique_ptr<CImporter> importer = MakeImporter(CImporter::kTypeAudio);
    std::vector<ImportCandidate> candidates;
    // A file that cannot be read or has another format has had its box from
    // the importer; the others go on.
    const size_t n = files.size();
    for (size_t i = 0; i < n; ++i) {
        importer->AnalyseFile(files[i], project, candidates);
        // Analysing is the long part: progress and cancel between files,
        // before anything was placed.
        const float percent = static_cast<float>(i + 1) * 90.0f / static_cast<float>(n);
        // Analysis fills the first 90 percent: with three files the sink sees 30, 60 and 90. A
        // cancel drops the collected candidates.
        if (!ReportProgress(static_cast<int>(percent)))
            return kImportCancelled;
    }
    // A key sequence overwrites whatever notes analysis found. Otherwise the flag of the first
    // candidate decides for the whole list whether it is clamped.
    if (sequence)
        assignSequentialNotes(m_settings, candidates);
    else if (!candidates.empty() && candidates.front().multiSample)
        clampToKeyboard(candidates);
    std::vector<SUnplaced> failures;
    placeImportCandidates(project, *importer, candidates, &failures);
    reportUnplaced(failures);
    if (!candidates.empty())
        project.FocusKey(candidates.front().note, false);
    // Every failure has been told in a box: the import itself succeeded with
    // what could be placed.
    return kImportOk;
}

void CImportJob::reportUnplaced(const std::vector<SUnplaced>& failures)
{
    // The files of the samples of one cause, each once, in the order met.
    std::vector<wxString> noKey, size, other;
    for (const SUnplaced& failure : failures) {
        std::vector<wxString>* files = nullptr;
        switch (failure.code) {
        case kImportInvalidZone: files = &noKey; break;
        case kImportSampleTooLarge: files = &size; break;
        // Unreadable files and other formats had their own box.
        case kImportFileAccess:
        case kImportUnknownFormat: break;
        default: files = &other; break;
        }
        if (files)
            files->push_back(failure.path);
    }
    wxString text;
    auto line = [&text](const std::vector<wxString>& paths, const wxString& one, const wxString& many) {
        if (paths.empty())
            return;
        if (!text.empty())
            text += "\n\n";
        // The number counts samples while the list below names files: three samples left out of
        // one file read "3 samples" over a single name.
        text += paths.size() == 1 ? one : wxString::Format(many, static_cast<int>(paths.size()));
        // Named as the project's boxes name files: under their folders.
        std::vector<std::unique_ptr<Project::CMediaFile>> files;
        // These pointers borrow from files, whose objects live on the heap and so stay put when
        // that vector grows.
        std::vector<const Project::CMediaFile*> listed;
        for (const wxString& path : paths)
            if (std::none_of(listed.begin(), listed.end(),
                             [&](const Project::CMediaFile* file) { return file->GetFullName() == path; })) {
                files.push_back(std::make_unique<Project::CMediaFile>(path, 0));
                listed.push_back(files.back().get());
            }
        text += "\n\n" + CProjectManager::ListMedia(listed);
    };
    line(noKey, "1 sample was not assigned: no key with room for it is left on the keyboard.",
         "%d samples were not assigned: no key with room for them is left on the keyboard.");
    line(size, "1 sample was not assigned: a sample must last longer than 5 ms and take less than 256 MB.",
         "%d samples were not assigned: a sample must last longer than 5 ms and take less than 256 MB.");
    line(other, "1 sample was not assigned: the project refused it.",
         "%d samples were not assigned: the project refused them.");
    if (!text.empty())
        ShowImportMessage("Samples not assigned", text, EMessageIcon::kError);
}

int CImportJob::AnalyseAndPlace(const wxString& path, CProject& project)
{
    std::unique_ptr<CImporter> importer = MakeImporter(CImporter::kTypeAudio);
    std::vector<ImportCandidate> candidates;
    // A failure code from the analysis does not stop the placement of candidates found so far; a
    // placement failure then takes its place in the result.
    int result = importer->AnalyseFile(path, project, candidates);
    const int placed = placeImportCandidates(project, *importer, candidates);
    if (placed != kImportOk)
        result = placed;
    return result;
}

void CImportJob::assignSequentialNotes(const ImportSettings& settings,
                                       std::vector<ImportCandidate>& candidates)
{
    // The start key is first moved to the wanted colour, or the sequence would begin on a wrong
    // key. White keys from 61 start at 62 and go on with 64 and 65.
    int key = settings.startKey;
    if (settings.interval == kWhiteKeys && !Kestor::Product::IsWhiteKey(key))
        key = Kestor::Product::NextWhiteKey(key);
    else if (settings.interval == kBlackKeys && Kestor::Product::IsWhiteKey(key))
        key = Kestor::Product::NextBlackKey(key);
    for (ImportCandidate& c : candidates) {
        c.SetNote(key, ImportCandidate::kNamedConfidence);
        key = NextKey(key, settings.interval);
    }
}

// Cuts surplus candidates off the end of the list and lifts notes that are too low. Notes above
// the highest key pass through unchanged, and so do candidates without a note.
void CImportJob::clampToKeyboard(std::vector<ImportCandidate>& candidates)
{
    const Kestor::Product::CLimits& limits = Limits();
    const size_t most =
        static_cast<size_t>(limits.GetMaxStrokesPerZone() * (limits.GetHighestKey() - limits.GetLowestKey()));
    if (candidates.size() > most)
        candidates.resize(most);
    for (ImportCandidate& c : candidates)
        if (c.hasNote && c.note < limits.GetLowestKey())
            c.SetNote(limits.GetLowestKey(), ImportCandidate::kClampedConfidence);
}

// Works in two passes: each candidate with a note is tried on that note, and only then do the
// refused ones and those without a note look for a free key. A single pass would let a sample
// without a note take a key that a later one names. With the start key at 60, a first candidate
// without a note waits until a second one that wants 60 has been tried there.
int CImportJob::placeImportCandidates(CProject& project, CImporter& importer,
                                      std::vector<ImportCandidate>& candidates, std::vector<SUnplaced>* failures)
{
    std::vector<ImportCandidate> placed;
    std::vector<ImportCandidate> leftover;
    for (ImportCandidate& c : candidates) {
        if (!c.hasNote) {
            leftover.push_back(c);
            continue;
        }
        const int code = importer.PlaceCandidate(c, project);
        if (code == kImportOk) {
            placed.push_back(c);
            continue;
        }
        // Marked before the copy below, so that the entry in leftover carries the flag.
        if (code == kImportDuplicateZone)
            c.duplicate = true;
        leftover.push_back(c);
    }
    // The surest notes choose among the free keys first; equal confidence keeps the input order.
    std::stable_sort(
        leftover.begin(), leftover.end(),
        [](const ImportCandidate& a, const ImportCandidate& b) { return a.confidence > b.confidence; });

    // The result names the last candidate that found no place at all.
    int result = kImportOk;
    // Refusals of the first pass are not in the result: a sample turned away from a full zone that
    // finds another key still counts as success.
    for (ImportCandidate& c : leftover) {
        const int wanted = c.hasNote ? c.note : m_settings.startKey;
        // The second search runs only when the first gives -1; -1 from both leaves the candidate
        // out. The search belongs inside the loop, since each placement can use up a key.
        int key = project.FindFreeRootKey(wanted, 0, true);
        if (key == -1)
            key = project.FindFreeRootKey(wanted, 1, true);
        if (key == -1) {
            result = kImportInvalidZone;
            if (failures)
                failures->push_back({result, c.path});
            continue;
        }
        c.SetNote(key, ImportCandidate::kFreeKeyConfidence);
        const int again = importer.PlaceCandidate(c, project);
        if (again == kImportOk) {
            placed.push_back(c);
        } else {
            result = again;
            if (failures)
                failures->push_back({again, c.path});
        }
    }
    // Callers focus the first entry, so this order makes them focus the lowest key filled; samples
    // on the same note keep the order they were placed in.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const ImportCandidate& a, const ImportCandidate& b) { return a.note < b.note; });
    // Candidates left out vanish from the caller's list and are told only through failures, when
    // that was given.
    candidates = std::move(placed);
    return result;
}

void CImportJob::reportInputDuplicates(const wxArrayString& files)
{
    if (files.size() < 2)
        return;
    std::array<int, 128> counts{};
    for (const wxString& path : files) {
        // When a name yields no note the parser returns the start key with found false, so such
        // files are not counted.
        const SNameNote name = ::parseNoteFromFileName(m_settings, path);
        // The range test guards the array: with number names a file called "Take 200" yields note
        // 200, past the last slot.
        if (name.found && name.note >= 0 && name.note < 128)
            ++counts[name.note];
    }
    wxString text;
    for (int note = 0; note < 128; ++note)
        if (counts[note] > 1)
            text += wxString::Format("%s%s (%d files)", text.empty() ? "" : ", ",
                                     Kestor::Product::NoteName(note), counts[note]);
    if (!text.empty())
        ShowImportMessage(
            "Input file duplicates",
            wxString::Format(
                "Input file duplicates was found for zone: %s.\n\nSamples will not be added from the "
                "duplicates.",
                text),
            EMessageIcon::kInformation);
}
