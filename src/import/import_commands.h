// The imports that bring audio files onto keys, as the keyboard and the
// import commands start them: files dropped on a key of the keyboard, a
// collection of files placed by the notes in their names (or by their
// pitch), and files added at one key. Each runs the import job inside one
// change scope of the project, so that the whole import is one sync event
// and one undo step. What the job placed before a failure is kept and
// nothing that was in the project is lost; the job shows its own messages
// (unreadable files, too many files, duplicates). The callers add the
// progress display, the busy state and the status texts (AssignStatusText).
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "import/import_settings.h"

namespace Project {
class CProject;
}

// What an import command did.
struct SImportOutcome {
    bool ran = false; // false: there was nothing to import
    int result = 0;   // the import job's result code (import_result.h)
    int mode = 0;     // the job mode it ran in
};

// The settings of each import command.
// A collection: notes from the file names (else from the estimated pitch),
// without loop, samples not widened.
ImportSettings CollectionImportSettings(bool twoCutsSuffice);
// Files added at one key: one stroke per file on the key, from the page's settings.
ImportSettings FilesAtKeySettings(const ImportSettings& page, int key, bool loop);
// The manual import: one multi-sample file cut into samples (multiSample)
// or one sample per file, on keys from the start key by the interval.
ImportSettings ManualImportSettings(int startKey, int interval, bool multiSample);
// One sample per file on keys in sequence from the page's start key.
ImportSettings SingleImportSettings();
// One sample from a range of one file, on its estimated pitch.
ImportSettings SelectionImportSettings(int begin, int end);
// The import page's assign buttons: one stroke per file with the note of
// its name (scheme 0 note names, 1 MIDI note numbers, -1 as the page has
// it), or several strokes cut from one file at the threshold.
ImportSettings SingleAssignSettings(const ImportSettings& page, int nameScheme);
ImportSettings MultiAssignSettings(const ImportSettings& page, bool continuous);

// The audio files among the paths (a folder gives the files in it, one
// level deep), without system files, each once, sorted by name.
wxArrayString CollectAudioFiles(const wxArrayString& paths);
// Dropped files go in as a collection when there are several and at least
// one of them names a note.
bool IsDroppedCollection(const wxArrayString& files);

// Runs the import job over the files and then over each folder (stopping at
// the first folder that fails) inside one change scope; the job's result.
int RunImportScoped(Project::CProject& project, const wxArrayString& files, const wxArrayString& folders,
                    const ImportSettings& settings, IImportProgress* progress);

// The audio files among the paths (a folder gives the files in it), without
// system files, sorted, imported as a collection. Not run when none is left.
SImportOutcome ImportCollection(Project::CProject& project, const wxArrayString& paths, bool twoCutsSuffice,
                                IImportProgress* progress);
// The files added at the key, one stroke each. Not run for an empty list.
SImportOutcome AddFilesAtKey(Project::CProject& project, int key, const wxArrayString& files, bool loop,
                             const ImportSettings& page, IImportProgress* progress);
// Files dropped on a key: several files of which one names a note in its
// name are imported as a collection; otherwise all go onto the key.
SImportOutcome ImportDroppedFiles(Project::CProject& project, const wxArrayString& files, int key,
                                  bool twoCutsSuffice, const ImportSettings& page, IImportProgress* progress);

// The status text of an import by its result and job mode: "Assign
// completed successfully.", "Add cancelled.", ...
wxString AssignStatusText(int result, int mode);
