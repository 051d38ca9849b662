// What the project manager needs of the layers above the project model: the
// user-interface questions, boxes and file dialogs, the window title, the
// busy state and the progress display; the settings and the recent-projects
// list; and the audio caches. The shell installs its implementations when the
// main window is built; the tests install scripted ones.
#pragma once

#include <wx/arrstr.h>
#include <wx/defs.h>
#include <wx/string.h>

class wxDialog;

namespace Project {
class CMediaFile;
class CProject;
class CStroke;
} // namespace Project

// The answer to a question box.
enum class EAnswer { kYes, kNo, kCancel };

// The icon of a message box with an OK button.
enum class EMessageIcon { kError, kInformation, kNone };

// What a file dialog shows.
struct SFileDialogRequest {
    wxString caption;
    wxString folder;
    wxString fileName;
    wxString wildcard;             // "Description (*.a;*.b)|*.a;*.b"
    bool confirmOverwrite = false; // save dialogs: the dialog asks before replacing a file
    bool mustExist = false;        // open dialogs: only existing files may be chosen
};

class IProjectUI {
public:
    virtual ~IProjectUI() = default;
    virtual void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) = 0;
    // A question with Yes and No, and Cancel when asked for.
    virtual EAnswer Ask(const wxString& caption, const wxString& text, bool withCancel) = 0;
    // A question with Yes and No whose default is No: a Return answers No.
    virtual EAnswer AskDefaultNo(const wxString& caption, const wxString& text) { return Ask(caption, text, false); }
    // False when the user dismissed the dialog.
    virtual bool ChooseFileToOpen(const SFileDialogRequest& request, wxString& path) = 0;
    // The save dialog with its "Create Project Folder" panel; createFolder
    // gets the state of that box.
    virtual bool ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder) = 0;
    // An open dialog for several existing files, and a folder chooser; false
    // when the user dismissed them. A shell without windows answers false.
    virtual bool ChooseFilesToOpen(const SFileDialogRequest&, wxArrayString&) { return false; }
    virtual bool ChooseFolder(const wxString& message, const wxString& folder, wxString& path) { return false; }
    // Runs a dialog modally with the main window disabled; its answer. A
    // shell without windows answers wxID_CANCEL.
    virtual int RunModal(wxDialog&) { return wxID_CANCEL; }
    virtual void SetTitle(const wxString& title) = 0;
    // The busy state turned busy (false) or free (true) (CBusyState, which
    // the project manager owns): the shell shows it, the busy cursor.
    virtual void EnableUI(bool enabled) = 0;
    virtual void SetProgress(int percent) = 0;
};

class IProjectSettings {
public:
    virtual ~IProjectSettings() = default;
    // The last folder a project was opened from or saved to.
    virtual wxString GetProjectFileDir() const = 0;
    virtual void SetProjectFileDir(const wxString& folder) = 0;
    virtual wxString GetWorkingDir() const = 0;
    virtual wxString GetDefaultProjectDir() const = 0;
    // The application's private temporary folder; empty when there is none.
    virtual wxString GetTempFolder() const = 0;
    // Puts the path at the top of the recent-projects list.
    virtual void AddFileToHistory(const wxString& path) = 0;
};

// The audio engine's caches. Every call may do nothing.
class IAudioCaches {
public:
    virtual ~IAudioCaches() = default;
    // The stroke cache, the thumbnails, the media buffers and the pitch results.
    virtual void ClearAll() {}
    virtual void RemovePitch(int strokeId) {}
    // Makes sure the rendered audio of the stroke is cached.
    virtual void PrepareStroke(Project::CProject& project, const Project::CStroke& stroke) {}
    virtual void PrepareThumb(const Project::CMediaFile& media) {}
};
