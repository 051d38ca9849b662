// The importers: each turns one kind of audio file into media files,
// candidates and strokes of a project. CImporter holds what every importer
// shares (its own copy of the import settings, the progress sink and the
// file-name rule); CImporter::Create makes the importer of a
// type. Importers run synchronously on the GUI thread inside the caller's
// change scope of the project.
#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

#include "import/import_result.h"
#include "import/import_settings.h"

namespace Project {
class CProject;
}

class CImporter {
public:
    // Importer types of ImportSettings::importerType.
    enum EType : int { kTypeAudio = 0, kTypeAudioToo = 1, kTypeSect = 2, kTypeDetect = 3, kTypeNone = 4 };

    // Every setting at its default, no progress sink.
    CImporter();
    virtual ~CImporter();
    CImporter(const CImporter&) = delete;
    CImporter& operator=(const CImporter&) = delete;

    // 0 and 1: the audio importer; 2: the SECT importer; anything else: null.
    static std::unique_ptr<CImporter> Create(int type);

    // One file into media file and strokes; a result code (import_result.h).
    virtual int ImportFile(const wxString& path, Project::CProject& project) = 0;
    // One candidate found by AnalyseFile into one stroke.
    virtual int PlaceCandidate(ImportCandidate& candidate, Project::CProject& project) = 0;
    // The samples of one file as candidates (appended to the list).
    virtual int AnalyseFile(const wxString& path, Project::CProject& project,
                            std::vector<ImportCandidate>& candidates) = 0;
    virtual int GetType() const = 0;
    virtual wxString GetFormatName() const = 0;

    // Copies every field.
    void SetSettings(const ImportSettings& settings) { m_settings = settings; }
    const ImportSettings& GetSettings() const { return m_settings; }
    // Not owned; may be null (no progress, never cancelled).
    void SetProgress(IImportProgress* progress) { m_progress = progress; }
    IImportProgress* GetProgress() const { return m_progress; }
    // The note of a file from its name by the settings' rules (import_settings.h).
    SNameNote parseNoteFromFileName(const wxString& path) const;

protected:
    // IImportProgress::OnProgress with the answer ignored; nothing without a sink.
    void ReportProgress(int percent);
    // IImportProgress::OnMessage; nothing without a sink.
    void ReportMessage(const wxString& text);

    ImportSettings m_settings;
    IImportProgress* m_progress = nullptr;
};
