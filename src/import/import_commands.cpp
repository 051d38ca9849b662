/*
 * Builds the settings for the different kinds of import and runs them on a project through one
 * shared path. Each settings function fills an ImportSettings, either from its defaults or from a
 * copy of the page's settings, and changes only what that kind of import fixes. ImportDroppedFiles
 * chooses between ImportCollection and AddFilesAtKey, and both hand their settings to
 * RunImportScoped, which drives a CImportJob. The outcome's ran flag is set only once there are
 * files to import, and AssignStatusText words a numeric result for the user.
 */
#include "import/import_commands.h"

#include <memory>

#include "import/import_job.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/base/file_collection.h"
#include "project/project.h"
#include "project/sync_scope.h"

ImportSettings CollectionImportSettings(bool twoCutsSuffice)
{
    ImportSettings s;
    s.mode = 4;
    s.parseNames = true;
    s.nameScheme = 0;
    s.importerType = 0;
    s.loopEnabled = false;
    s.estimatePitch = true;
    s.noMargins = 1;
    s.placementFlag = true;
    s.twoMakeMulti = twoCutsSuffice;
    return s;
}

ImportSettings FilesAtKeySettings(const ImportSettings& page, int key, bool loop)
{
    // A copy, so whatever is not set below still follows the page.
    ImportSettings s = page;
    s.mode = 1;
    s.parseNames = false;
    s.startKey = key;
    s.loopEnabled = loop;
    return s;
}

ImportSettings ManualImportSettings(int startKey, int interval, bool multiSample)
{
    ImportSettings s;
    // With multiSample the mode is 6 and the pitch is estimated; without it the mode is 5 and the
    // pitch is not.
    s.mode = multiSample ? 6 : 5;
    s.importerType = 0;
    s.loopEnabled = false;
    s.estimatePitch = multiSample;
    s.noMargins = 1;
    s.startKey = startKey;
    s.interval = interval;
    return s;
}

ImportSettings SingleImportSettings()
{
    ImportSettings s;
    s.mode = 5;
    s.importerType = 0;
    s.loopEnabled = false;
    s.noMargins = 1;
    return s;
}

ImportSettings SelectionImportSettings(int begin, int end)
{
    ImportSettings s;
    s.mode = 2;
    s.regionBegin = begin;
    s.regionEnd = end;
    s.loopEnabled = false;
    return s;
}

ImportSettings SingleAssignSettings(const ImportSettings& page, int nameScheme)
{
    ImportSettings s = page;
    s.mode = 1;
    s.parseNames = true;
    // Other values, such as -1 or 2, leave the page's scheme in place.
    if (nameScheme == 0 || nameScheme == 1)
        s.nameScheme = nameScheme;
    return s;
}

ImportSettings MultiAssignSettings(const ImportSettings& page, bool continuous)
{
    ImportSettings s = page;
    s.mode = 3;
    s.importerType = 0;
    s.parseNames = false;
    s.endMode = continuous ? 1 : 0;
    return s;
}

wxArrayString CollectAudioFiles(const wxArrayString& paths)
{
    wxArrayString files;
    std::unique_ptr<Kestor::FileSystem::CFileCollection> collection(
        Kestor::FileSystem::CFileCollection::FromPaths(paths));
    // No collection gives an empty list, on which ImportCollection returns without running.
    if (!collection)
        return files;
    collection->Filter();
    wxArrayString extensions;
    for (const wxString& extension : GetSupportedAudioExtensions())
        extensions.Add(extension);
    collection->GetPathsByExtension(extensions, files);
    // The loop below compares a file only with the last one kept, so equal paths must be
    // neighbours: b, a, b sorts to a, b, b and leaves a, b. The comparison is case-sensitive, so
    // paths differing only in case both stay.
    files.Sort();
    // A file named twice is imported once.
    wxArrayString unique;
    for (const wxString& file : files)
        if (unique.empty() || unique.back() != file)
            unique.Add(file);
    return unique;
}

// One file is never a collection; among two or more, a single name that yields a note is enough.
// Names are tried against the default pattern, not the page's.
bool IsDroppedCollection(const wxArrayString& files)
{
    if (files.GetCount() < 2)
        return false;
    const ImportSettings defaults;
    for (const wxString& file : files) {
        int32_t note = -1;
        if (ParseNoteFromName(defaults.namePattern, file, note))
            return true;
    }
    return false;
}

int RunImportScoped(Project::CProject& project, const wxArrayString& files, const wxArrayString& folders,
                    const ImportSettings& settings, IImportProgress* progress)
{
    CImportJob job(settings, progress);
    int result = 0;
    // Delivered as the import ends, before the window takes another event:
    // the window shows what the import made before a click acts on it.
    Project::CSyncScope scope(&project, 1);
    if (!files.IsEmpty())
        result = job.Run(files, project);
    for (const wxString& folder : folders) {
        // The first folder with a nonzero result ends the loop and replaces the result of the
        // files. Folders that return 0 leave it alone: files 7 and folders 0, 0 give 7, while
        // files 0 and folders 0, 8 give 8.
        const int folderResult = job.RunFolder(folder, project);
        if (folderResult != 0) {
            result = folderResult;
            break;
        }
    }
    return result;
}

SImportOutcome ImportCollection(Project::CProject& project, const wxArrayString& paths, bool twoCutsSuffice,
                                IImportProgress* progress)
{
    SImportOutcome outcome;
    const wxArrayString files = CollectAudioFiles(paths);
    if (files.IsEmpty())
        return outcome;
    const ImportSettings settings = CollectionImportSettings(twoCutsSuffice);
    outcome.ran = true;
    outcome.mode = settings.mode;
    outcome.result = RunImportScoped(project, files, wxArrayString(), settings, progress);
    return outcome;
}

SImportOutcome AddFilesAtKey(Project::CProject& project, int key, const wxArrayString& files, bool loop,
                             const ImportSettings& page, IImportProgress* progress)
{
    SImportOutcome outcome;
    if (files.IsEmpty())
        return outcome;
    const ImportSettings settings = FilesAtKeySettings(page, key, loop);
    outcome.ran = true;
    outcome.mode = settings.mode;
    outcome.result = RunImportScoped(project, files, wxArrayString(), settings, progress);
    return outcome;
}

SImportOutcome ImportDroppedFiles(Project::CProject& project, const wxArrayString& files, int key,
                                  bool twoCutsSuffice, const ImportSettings& page, IImportProgress* progress)
{
    // A collection ignores key and page and has its paths filtered, sorted and freed of
    // duplicates. Otherwise the list goes on as given, placed from key with looping off.
    if (IsDroppedCollection(files))
        return ImportCollection(project, files, twoCutsSuffice, progress);
    return AddFilesAtKey(project, key, files, false, page, progress);
}

// Mode 0 speaks of "Add", every other mode of "Assign". Result 11 has its own sentence for mode 1,
// and a code without a case reads as failed.
wxString AssignStatusText(int result, int mode)
{
    const wxString word = mode == 0 ? "Add" : "Assign";
    switch (result) {
    case 0:
        return mode == 0 ? wxString("Add completed successfully. Now assign the file(s) to the keyboard.")
                         : wxString("Assign completed successfully.");
    case 7:
        return wxString::Format("%s completed successfully. Duplicates were removed.", word);
    case 8:
        return wxString::Format("%s did not complete entirely due to invalid target zones.", word);
    case 10:
        return wxString::Format("%s cancelled.", word);
    case 11:
        return mode == 1 ? wxString("File is too large to be a single sample. No stroke assigned.")
                         : wxString::Format("%s did not complete entirely due to invalid samples sizes.", word);
    default:
        return wxString::Format("%s failed.", word);
    }
}
