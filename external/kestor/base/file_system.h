// Free functions through which the program creates, tests, walks, renames and
// deletes files and folders, reads and sets file times, and finds the user's
// standard folders. Paths are POSIX paths; failures are results, never throws.
#pragma once

#include <string>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/string.h>

class wxDateTime;
class wxStandardPaths;

namespace Kestor::FileSystem {

// Collects the full paths of the files and folders a traversal visits.
class wxDirTraverserDetailed : public wxDirTraverser {
public:
    wxDirTraverserDetailed(wxArrayString* files, wxArrayString* folders) : m_files(files), m_folders(folders)
    {
    }
    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

private:
    wxArrayString* m_files;
    wxArrayString* m_folders;
};

// The path in the file system's encoding, as the system calls take it
// (empty when the encoding cannot hold it).
std::string ToNative(const wxString& path);
// Creates the folder and its missing parents; true when it exists afterwards.
// Else error (when given) holds the system's reason (an errno value).
bool CreateFolder(const wxString& path, int* error = nullptr);
// Why CreateFolder could not make the folder, for messages, from the reason
// it gave: where a file (anything but a folder) lies at the folder's place
// or at one of its parents', that file is in the way ("a file of that name
// is in the way", "/a/keep.txt is a file in the way"); else the system's
// reason ("Permission denied").
wxString FolderFailureText(const wxString& path, int error);
// False for an empty path; a trailing separator makes no difference.
bool FolderExists(const wxString& path);
// Whether something other than a folder exists at the path.
bool FileExists(const wxString& path);
// Appends every folder and file below the root (hidden ones too; symbolic
// links to folders are listed but not entered). A folder precedes its contents.
void TraverseFolder(const wxString& root, wxArrayString* folders, wxArrayString* files);

bool GetFileTimes(const wxString& path, wxDateTime* access, wxDateTime* modification, wxDateTime* creation);
// Invalid date-time when the file cannot be read.
wxDateTime GetModificationTime(const wxString& path);
// Sets the given times (null ones are left alone); the creation time cannot be
// set on Linux and is ignored.
bool SetFileTimes(const wxString& path, const wxDateTime* access, const wxDateTime* modification,
                  const wxDateTime* creation);

bool RemoveEmptyFolder(const wxString& path);
// Deletes a folder tree depth first and stops at the first entry that cannot
// be deleted. Refuses (false, nothing deleted) the root, top-level folders,
// the home folder and any folder that holds it. Symbolic links are removed
// as links, never followed. A missing folder counts as removed.
bool RemoveFolder(const wxString& path);
bool RemoveFile(const wxString& path);
// Renames or moves a file, replacing an existing target; across file systems
// the file is copied and the source removed. The file keeps its times of
// access and modification (a file system through FUSE may give it the
// rename's). Else error (when given) holds the system's reason of the rename.
bool RenameFile(const wxString& source, const wxString& target, int* error = nullptr);

// True when the path lies strictly inside the folder (prefix test ending at a
// separator, after "." and ".." are resolved).
bool IsInFolder(const wxString& path, const wxString& folder);
// True when the path lies inside the user's temporary folder.
bool IsInTempFolder(const wxString& path);

// The toolkit's standard paths, set once to the XDG layout.
const wxStandardPaths& GetStandardPaths();
// The user's documents folder: the one the desktop's user folders name
// (XDG_DOCUMENTS_DIR in user-dirs.dirs) when it exists, else ~/Documents
// when it exists, else the home folder.
wxString GetDocumentsFolder(const wxStandardPaths& paths = GetStandardPaths());
wxString GetTempFolder(const wxStandardPaths& paths = GetStandardPaths());
wxString GetUserDataFolder(const wxStandardPaths& paths = GetStandardPaths());
wxString GetUserLocalDataFolder(const wxStandardPaths& paths = GetStandardPaths());
// The program's folder of the user's cache: $XDG_CACHE_HOME (when it is an
// absolute path) or ~/.cache, followed by the application's name.
wxString GetUserCacheFolder();
// The program's folder of the user's data: $XDG_DATA_HOME (when it is an
// absolute path) or ~/.local/share, followed by the application's name.
wxString GetUserXDGDataFolder();
wxString GetResourcesFolder(const wxStandardPaths& paths = GetStandardPaths());
// Without a trailing separator.
wxString GetExecutableFolder(const wxStandardPaths& paths = GetStandardPaths());

} // namespace Kestor::FileSystem
