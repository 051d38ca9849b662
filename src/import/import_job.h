// The single entry point of the import engine: turns a list of audio files,
// or every audio file of a folder, into media files, zones and strokes of a
// project. Depending on the settings' mode it imports file by file, or first
// analyses all files into candidates and then places them on keys. It caps
// the number of files, reports duplicated notes in file names, reports
// progress and honours cancel between files.
//
// The caller opens a change scope of the project around the call, so that
// the whole import ends in one sync event (and one undo step). Runs
// synchronously on the GUI thread.
#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "import/import_settings.h"

namespace Project {
class CProject;
}
class CImporter;

class CImportJob {
public:
    // Copies the settings; progress is not owned and may be null.
    CImportJob(const ImportSettings& settings, IImportProgress* progress);
    ~CImportJob();
    CImportJob(const CImportJob&) = delete;
    CImportJob& operator=(const CImportJob&) = delete;

    // Imports the files (full paths) by the settings' mode; the list is not
    // changed. Returns a result code (import_result.h): 0 when every file
    // succeeded, 10 when cancelled, otherwise the code of the last file that
    // failed. The analysing modes (4 and 5) tell every failure in a box of
    // their own and then return 0 (or 10 when cancelled between files).
    int Run(const wxArrayString& files, Project::CProject& project);
    // Every audio file of the folder and its sub-folders (hidden and system
    // files left out, sorted by name), through Run.
    int RunFolder(const wxString& folder, Project::CProject& project);
    // Analyses one file (or the settings' region of it, mode 2) with the
    // audio importer and places the samples found. 0, or the code of the
    // last failure of the analysis or the placement.
    int AnalyseAndPlace(const wxString& path, Project::CProject& project);

    // The most files one import takes: (highest key - lowest key + 1) x
    // strokes per zone, 1472.
    static int GetInputFileCap();

    const ImportSettings& GetSettings() const { return m_settings; }

    // The steps of the job, open for the tests and the manual import.
    // Key sequence from startKey by interval (23 white keys, 24 black keys).
    static void assignSequentialNotes(const ImportSettings& settings,
                                      std::vector<ImportCandidate>& candidates);
    // At most 16 x (highest - lowest key) candidates; notes below the lowest
    // key move up to it.
    static void clampToKeyboard(std::vector<ImportCandidate>& candidates);
    // A candidate that placement left out: why (a result code) and its file.
    struct SUnplaced {
        int code;
        wxString path;
    };
    // Offers every candidate to the importer on its note, the rest on the
    // nearest empty key; the list becomes the placed candidates by note.
    // Returns the code of the last candidate that could not be placed, or 0;
    // failures (when given) gets every candidate left out.
    int placeImportCandidates(Project::CProject& project, CImporter& importer,
                              std::vector<ImportCandidate>& candidates, std::vector<SUnplaced>* failures = nullptr);

private:
    // The importer of the type with this job's settings and progress; null
    // for an unknown type.
    std::unique_ptr<CImporter> MakeImporter(int type) const;
    int importOneFile(const wxString& path, Project::CProject& project);
    int analyseSequenceFile(const wxString& path, Project::CProject& project);
    int analyseFiles(const wxArrayString& files, Project::CProject& project, bool sequence);
    void reportInputDuplicates(const wxArrayString& files);
    // One box telling the samples that placement left out, by cause, with
    // the files they are of (those of unreadable files had their own box).
    void reportUnplaced(const std::vector<SUnplaced>& failures);
    int detectImporterType(const wxString& path);
    bool ReportProgress(int percent);

    ImportSettings m_settings;
    IImportProgress* m_progress;
};
