// The owner of the one current project: creates, opens, saves and closes it
// with every question and message, keeps the window title, the project
// folders of the settings and the recent-projects list up to date, copies
// media into the project's "Media" folder, repairs projects after reading
// them, names the instrument, and relays the project's notifications to the
// main view. GUI thread only; reached through CProjectManager::Get.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "project/manager/busy_state.h"
#include "project/proj_man.h"
#include "project/sync_handler.h"

class IAudioCaches;
class IProjectSettings;
class IProjectUI;
enum class EMessageIcon;
namespace Project {
class CMediaFile;
class CNamedValues;
class CStroke;
} // namespace Project

// Spread of the progress of one repair step.
struct ProgressRange {
    IProjectUI* ui;
    int first;
    int last;
};

class CProjectManager : public Project::IView, public Project::IProjMan {
public:
    // Results of the file operations.
    enum : int {
        kDone = 0,
        kNotSaved = 1,
        kCancelled = 2,
        kFailed = 3,
        kNotProjectFile = 4,
    };

    // ui and settings must outlive the manager; caches may be null.
    CProjectManager(Project::IView* view, IProjectUI* ui, IProjectSettings* settings,
                    IAudioCaches* caches = nullptr);
    ~CProjectManager() override;
    CProjectManager(const CProjectManager&) = delete;
    CProjectManager& operator=(const CProjectManager&) = delete;

    static CProjectManager* Get();
    // The user interface of the running manager; null when none runs.
    static IProjectUI* CurrentUI();

    Project::CProject* GetProject() const { return m_project.get(); }
    // The user interface the manager was given: its message boxes serve the
    // operations on the current project too.
    IProjectUI* GetUI() const { return m_ui; }
    wxString GetProjectPath() const;
    bool IsSavedToFile() const { return m_savedToFile; }
    bool HasProjectFile() const { return m_hasProjectFile; }
    int GetLastError() const { return m_lastError; }
    // The window's busy state: every job holds it while it runs (see
    // CBusyState); its turns go to the user interface (EnableUI).
    CBusyState& Busy() { return m_busy; }
    const CBusyState& Busy() const { return m_busy; }
    // A hold of the running manager's busy state; none when none runs.
    static CBusyState::CHold HoldBusy();

    static wxString GetProjectFileExtension();
    // The name of a new project, which has no file of the user's yet.
    static wxString GetNewProjectName();
    static void GetProjectFileExtensions(wxArrayString& list);
    static bool IsProjectFileExtension(const wxString& extension);

    // Project life.
    int NewProject(int mode);
    void ResetProject(bool announce);
    // Replaces the current project by a copy of the snapshot, which stays the
    // caller's; the differences arrive as the next, queued sync. False when
    // there are none, so no sync follows. The project is modified unless the
    // copy holds the state its file holds.
    bool RestoreSnapshot(const Project::CProject& snapshot);
    // Writes the values back into the current project (a gesture called
    // off), with their objects' dates; nothing else changes. Saved again,
    // as after RestoreSnapshot, when the project then holds the state its
    // file holds, also when it held those values already. The change is
    // delivered at once. False when nothing changed.
    bool TakeBack(const Project::CNamedValues& values);
    void UpdateTitle();

    // Files: the results above.
    int Open(const wxString& path);
    int OpenWithDialog(const wxString& startFolder);
    // The saves below write the project, a gesture held aside; or, given
    // state, that state in the project's place (a job's, RecordLibrary):
    // written as it is, its media files where it says (the project's own
    // are copied at its next save), its file named by its instrument.
    int Save(const wxString& folder, bool ordinarySave);
    int SaveAsWithDialog(const wxString& folder, bool ordinarySave, Project::CProject* state = nullptr);
    int SaveProject(const wxString& path, bool ordinarySave, Project::CProject* state = nullptr);
    int AskToSave(const wxString& folder);
    int SaveAsInstrumentName(Project::CProject* state = nullptr);
    // The library a job made, by its checksum (kNoLibraryCrc: it has none)
    // and size (-1: none known), from the state madeFrom the job took as it
    // started (null: the project as it is). When the project still holds
    // that state (a gesture held aside), the project records the library
    // and shows its size, and with save it is saved under its instrument's
    // name. When it was edited while the job ran, only that state records
    // the library: with save the file gets that state (named as it is),
    // which becomes the state the file holds, so that an undo back to it
    // finds it saved with the library and its size; the project records no
    // library and stays changed. A project that took the place of the one
    // the job began from (a New or an Open while it ran) records nothing.
    // The result of the save; kDone without one.
    int RecordLibrary(uint32_t crc, int64_t size, const Project::CProject* madeFrom, bool save);

    // Media folder, consolidation and repair.
    static wxString GetMediaFolder(const wxString& folder);
    bool IsInMediaFolder(const wxString& path) const;
    bool IsConsolidated() const;
    int Consolidate();
    // Copies the media files that take part into the "Media" folder of the
    // project folder. 0; 2 when a file to copy does not exist; 3 when a copy
    // failed; 4 when the user kept another recording of a file's name that
    // the media folder holds (a Return keeps it). With 2, 3 or 4 the user
    // has been told which files stay where they are and why (or, with
    // notCopied, that text is left there for the caller to show), and the
    // project still refers to them there.
    enum : int { kMediaCopied = 0, kMediaMissing = 2, kMediaNotCopied = 3, kMediaKept = 4 };
    int ConsolidateMedia(const wxString& projectFolder, bool all, wxString* notCopied = nullptr);
    // The icon of the box that tells what ConsolidateMedia did not copy, by
    // its result: information when the user kept every such file, else error.
    static EMessageIcon MediaNotCopiedIcon(int result);
    // Asks for each media file that is not where the project says; a Cancel
    // ends the search. Files still missing stay in the project with their
    // samples (silent until their files are found).
    void FindMissingMedia(const ProgressRange& range);
    // The chooser for one missing media file; the other missing files found
    // beside the chosen one are pointed there too. False when nothing was
    // found (the user cancelled, or the file is not missing).
    bool LocateMedia(int mediaId);
    // The media files whose file does not exist, in project order; with
    // playableOnly, only those that a playable sample uses.
    std::vector<const Project::CMediaFile*> GetMissingMedia(bool playableOnly = false) const;
    // Of the files, those that a playable sample uses, in their order.
    std::vector<const Project::CMediaFile*>
    GetPlayedMedia(const std::vector<const Project::CMediaFile*>& files) const;
    // Their names, one a line, under their folder ("In <folder>:"), each
    // folder once; past the tenth file, how many more. With notes (one per
    // file), each name is followed by its note ("Piano.wav: <note>").
    static wxString ListMedia(const std::vector<const Project::CMediaFile*>& files,
                              const std::vector<wxString>& notes = {});
    // The samples on these keys, a key as often as it has samples: "the
    // sample on C5", "the samples on C5 (2 samples) and D5".
    static wxString SamplesOnKeys(std::vector<int> keys);
    // The library's coder refuses the stroke's secondary start where it
    // lies after the start, at the rate recorded for its file
    // (Project::CStroke::SecondaryStartUncodable): a library cannot hold
    // the sample. The open moves such a secondary start to the least place
    // after the start the coder takes it at
    // (Project::CStroke::LeastCodedSecondaryStart) where END leaves room,
    // and keeps every other one after the start; the generate refuses the
    // sample by name.
    bool SecondaryStartUncodable(const Project::CStroke& stroke) const;
    // Whether the box of the last save named each of these files as missing
    // (false for none).
    bool SaveToldMissing(const std::vector<const Project::CMediaFile*>& files) const;
    // Removes the missing media files with their samples, as the user asked;
    // says how many. The number removed.
    int RemoveMissingMedia();
    // Removes the samples, as the user asked, in one change (refocused as
    // Project::CProject::RemoveStroke does by the mode); a missing audio file
    // that none of the project's samples uses any more goes with them.
    void RemoveSamples(const std::vector<int>& strokeIds, int refocusMode);
    // What the repairs of an open or a located file tell of its samples:
    // the paragraphs of the box, how many samples they name and how many of
    // those a library cannot hold (a save then makes none).
    struct SSamplesTold {
        wxString text;
        size_t samples = 0;
        size_t refused = 0;
        // The ids of those a library cannot hold.
        std::vector<int> refusedIds;
    };
    // Removes the samples no audio file can be found for: those of the media
    // files that name no file at all (with those media files), and those
    // that name a media file the project does not hold. Nothing could find
    // or locate their files. What the open's box tells of them (how many and
    // from which keys), its last sentence left open (TellRepairs ends it).
    SSamplesTold RemoveSamplesWithoutFile();
    // The checks of every stroke's positions, with their corrections: the
    // samples whose secondary starts were moved, each named with its file
    // (and, with their loops on, those whose loops moved with them). What
    // the library does not play is none of its concern, and the checks
    // leave it as it is: the loop of a sample whose loop is off, and STOP
    // before the end of a loop that is on.
    // The damage no correction applied to is left in warning ("Found Bad
    // Sample Pointers in Project [...]"; empty when there is none). The
    // samples told already (the fit's, whose files left them too little)
    // are none of the file's damage: they are not checked.
    SSamplesTold ValidateSamplePointers(const ProgressRange& range, const std::vector<int>& told,
                                        wxString& warning);
    void ApplyHighKeyHiCut();

    // Instrument naming.
    void NameInstrumentAfterMedia();
    void EnsureInstrumentName();
    // The instrument's name of the state (null: the project) names the
    // project's file.
    bool IsInstrumentNamedAsProject(const Project::CProject* state = nullptr) const;
    void NameInstrument(const wxString& folder, const wxString& baseName);

    // Shell services on paths.
    bool IsInTempFolder(const wxString& path) const;
    wxString GetWorkFolder() const;

    // Project::IView: the relay to the main view.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

    // Project::IProjMan.
    void OnMediaAdded(int mediaId) override;
    void OnStrokeAdded(int strokeId) override;
    void OnStrokeRemoved(int strokeId) override;

private:
    void Adopt(std::unique_ptr<Project::CProject> project);
    void ClearCaches();
    // Of the state (null: the project).
    wxString InstrumentName(const Project::CProject* state = nullptr) const;
    wxString InstrumentFileName(const Project::CProject* state = nullptr) const;
    // Where a project without a file of the user's is saved (the generate
    // commands save it): a folder of its own in the private temporary
    // folder, which the instrument's name is never checked against; the
    // work folder when there is no temporary folder.
    wxString GetScratchProjectFolder() const;
    // The name the window and the close question give the project: that of
    // the file it was last read from or written to; before it has one, that
    // of the instrument, after which its first save is named.
    wxString DisplayName() const;
    int ConfirmAndSave(const wxString& target, const wxString& folder, bool ordinarySave,
                       Project::CProject* state = nullptr);
    // Makes the folder a save writes into (and its missing parents); when
    // it cannot, the save's box names the folder and the system's reason.
    bool CreateSaveFolder(const wxString& folder);
    // The question whether to save the open project (its changes, when it
    // has any) into the target, naming both files when they differ.
    wxString SaveQuestion(const wxString& target) const;
    // The file Save writes while the project has a file of its own.
    wxString SaveTarget() const;
    // Points the missing media files from index first on that lie in the
    // folder (by their full names) there.
    void LookBeside(size_t first, const wxString& folder);
    // Points the media file at the file found or copied there: where a file
    // lives is no edit, so the undo history follows.
    void MoveMedia(Project::CMediaFile& file, const wxString& path);
    // Brings the samples of the media files within the frames their files
    // hold (Project::CStroke::FitToFrames), in the project and in every
    // state of the undo history: a file located, or found shorter at an
    // open, may hold less audio than its samples reached. The text of the
    // box that tells which samples were shortened, each with its file,
    // which were left with nothing of their files (PlaysNothing) and which
    // with too little to hold their secondary starts, and what a save does
    // then; nothing when none was.
    SSamplesTold FitSamplesToFiles(const std::vector<Project::CMediaFile*>& files);
    // What an open or a located file did to the project, told in one box:
    // the samples without a file removed, those fitted to their files and
    // those whose second starts moved, and the damage no correction applied
    // to.
    struct SRepairs {
        SSamplesTold removed;
        SSamplesTold fitted;
        SSamplesTold moved;
        wxString warning;
    };
    // One box of all the repairs, when there are any: their paragraphs in
    // that order, what a save does then, and the warning last. "Samples
    // shortened" when samples were shortened, else "Project repaired" when
    // anything was repaired, else "Document structure warning"; an error
    // box when it warns.
    void TellRepairs(const SRepairs& repairs);
    // Tells the undo history the state the project's file holds: the
    // project as it is (or the state written), unless it differs from its
    // file already.
    void NoteFileState();
    void NoteFileState(const Project::CProject& written);
    // Of the media files given, those that are missing and that no sample
    // uses any more leave the project too (in the caller's change).
    void RemoveUnusedMissingMedia(const std::vector<int>& mediaIds);

    std::unique_ptr<Project::CProject> m_project;
    Project::IView* m_view;
    IProjectUI* m_ui;
    IProjectSettings* m_settings;
    IAudioCaches* m_caches;
    bool m_savedToFile = false;
    bool m_hasProjectFile = false;
    int m_lastError = 0;
    bool m_viewsNotified = false;
    // The paths of the media files the box of the last save named as missing.
    std::vector<wxString> m_missingToldBySave;
    CBusyState m_busy;
};
