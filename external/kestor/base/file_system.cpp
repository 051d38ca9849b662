#include "kestor/base/file_system.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestor::FileSystem {

std::string ToNative(const wxString& path)
{
    // A path the file system's encoding cannot hold names no file.
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

namespace {

// Absolute path with "." and ".." resolved textually and no trailing
// separator (except for the root); symbolic links are not resolved.
wxString NormalizedPath(const wxString& path)
{
    wxFileName name(path, wxPATH_UNIX);
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, wxEmptyString, wxPATH_UNIX);
    wxString full = name.GetFullPath(wxPATH_UNIX);
    while (full.length() > 1 && full.EndsWith("/"))
        full.RemoveLast();
    return full;
}

wxString RealPath(const wxString& path)
{
    char* resolved = ::realpath(ToNative(path).c_str(), nullptr);
    if (!resolved)
        return wxEmptyString;
    const wxString result(resolved, *wxConvFileName);
    ::free(resolved);
    return result;
}

bool IsSameOrAncestor(const wxString& folder, const wxString& path)
{
    if (folder.empty() || path.empty())
        return false;
    if (folder == path || folder == "/")
        return true;
    return path.StartsWith(folder + "/");
}

// Folders that must never be removed as a whole: the root, anything directly
// below it, the home folder and the folders that hold it.
bool IsProtectedFolder(const wxString& path)
{
    const wxString normalized = NormalizedPath(path);
    if (normalized.Freq('/') < 2) // "/" or "/name"
        return true;
    const wxString real = RealPath(normalized);
    if (!real.empty() && real.Freq('/') < 2)
        return true;
    const wxString home = wxGetHomeDir();
    if (!home.empty()) {
        const wxString homeNorm = NormalizedPath(home);
        const wxString homeReal = RealPath(homeNorm);
        for (const wxString& candidate : {normalized, real}) {
            if (IsSameOrAncestor(candidate, homeNorm) || IsSameOrAncestor(candidate, homeReal))
                return true;
        }
    }
    return false;
}

// Depth-first removal that never follows symbolic links; stops at the first failure.
bool RemoveTree(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.c_str()) == 0;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ok = RemoveTree(path + "/" + name);
    }
    ::closedir(dir);
    return ok && ::rmdir(path.c_str()) == 0;
}

} // namespace

wxDirTraverseResult wxDirTraverserDetailed::OnFile(const wxString& filename)
{
    if (m_files)
        m_files->Add(filename);
    return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserDetailed::OnDir(const wxString& dirname)
{
    if (m_folders)
        m_folders->Add(dirname);
    return wxDIR_CONTINUE;
}

bool CreateFolder(const wxString& path, int* error)
{
    if (error)
        *error = 0;
    if (path.empty()) {
        if (error)
            *error = ENOENT;
        return false;
    }
    if (FolderExists(path))
        return true;
    wxLogNull noLog;
    errno = 0;
    wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The reason of the mkdir that failed, before the test below sets errno.
    const int reason = errno;
    if (FolderExists(path))
        return true;
    if (error)
        *error = reason != 0 ? reason : ENOENT;
    return false;
}

wxString FolderFailureText(const wxString& path, int error)
{
    // The nearest part of the path that exists: a folder there (or a link
    // to one) leaves the system's reason; anything else is in the way, a
    // link that leads nowhere too.
    wxFileName at = wxFileName::DirName(path);
    for (bool first = true;; first = false) {
        const wxString part = at.GetPath();
        const std::string native = ToNative(part);
        struct stat info;
        if (!part.empty() && ::lstat(native.c_str(), &info) == 0) {
            struct stat target;
            if (S_ISDIR(info.st_mode) ||
                (S_ISLNK(info.st_mode) && ::stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
                break;
            return first ? wxString("a file of that name is in the way") : part + " is a file in the way";
        }
        if (at.GetDirCount() == 0)
            break;
        at.RemoveLastDir();
    }
    return wxSysErrorMsgStr(error != 0 ? error : ENOENT);
}

bool FolderExists(const wxString& path)
{
    if (path.empty())
        return false;
    return wxDirExists(path);
}

bool FileExists(const wxString& path)
{
    if (path.empty())
        return false;
    struct stat info;
    return ::stat(ToNative(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void TraverseFolder(const wxString& root, wxArrayString* folders, wxArrayString* files)
{
    if (!FolderExists(root))
        return;
    wxLogNull noLog; // unreadable sub-folders are skipped quietly
    wxDir dir(root);
    if (!dir.IsOpened())
        return;
    wxDirTraverserDetailed traverser(files, folders);
    dir.Traverse(traverser, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
}

bool GetFileTimes(const wxString& path, wxDateTime* access, wxDateTime* modification, wxDateTime* creation)
{
    wxLogNull noLog;
    if (!wxFileName::Exists(path))
        return false;
    return wxFileName(path).GetTimes(access, modification, creation);
}

wxDateTime GetModificationTime(const wxString& path)
{
    wxDateTime modification;
    if (!GetFileTimes(path, nullptr, &modification, nullptr))
        return wxDateTime();
    return modification;
}

bool SetFileTimes(const wxString& path, const wxDateTime* access, const wxDateTime* modification,
                  const wxDateTime* creation)
{
    wxLogNull noLog;
    if (!wxFileName::Exists(path))
        return false;
    if (!access && !modification)
        return true;
    wxDateTime a, m;
    if (!access || !modification) {
        if (!wxFileName(path).GetTimes(&a, &m, nullptr))
            return false;
    }
    return wxFileName(path).SetTimes(access ? access : &a, modification ? modification : &m, creation);
}

bool RemoveEmptyFolder(const wxString& path)
{
    return !path.empty() && ::rmdir(ToNative(path).c_str()) == 0;
}

bool RemoveFolder(const wxString& path)
{
    if (path.length() <= 3 || IsProtectedFolder(path))
        return false;
    std::string native = ToNative(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode))
        return ::unlink(native.c_str()) == 0; // the link goes, never its target
    if (!S_ISDIR(info.st_mode))
        return true; // no folder here
    return RemoveTree(native);
}

bool RemoveFile(const wxString& path)
{
    return !path.empty() && ::unlink(ToNative(path).c_str()) == 0;
}

bool RenameFile(const wxString& source, const wxString& target, int* error)
{
    if (error)
        *error = ENOENT;
    if (source.empty() || target.empty() || !FileExists(source))
        return false;
    const std::string to = ToNative(target);
    struct stat before {};
    const bool timed = ::stat(ToNative(source).c_str(), &before) == 0;
    bool renamed = ::rename(ToNative(source).c_str(), to.c_str()) == 0;
    const int reason = errno;
    if (!renamed) {
        wxLogNull noLog;
        renamed = wxRenameFile(source, target, true);
    }
    if (!renamed) {
        if (error)
            *error = reason != 0 ? reason : EIO;
        return false;
    }
    if (error)
        *error = 0;
    // The times it had, set again: the rename (or the copy) may have given
    // it others, which the system's cache of the file's times would not show
    // yet.
    if (timed) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return true;
}

bool IsInFolder(const wxString& path, const wxString& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const wxString base = NormalizedPath(folder);
    const wxString candidate = NormalizedPath(path);
    return candidate != base && IsSameOrAncestor(base, candidate);
}

bool IsInTempFolder(const wxString& path)
{
    return IsInFolder(path, GetTempFolder());
}

const wxStandardPaths& GetStandardPaths()
{
    static wxStandardPaths& paths = []() -> wxStandardPaths& {
        wxStandardPaths& p = wxStandardPaths::Get();
        p.SetFileLayout(wxStandardPaths::FileLayout_XDG);
        return p;
    }();
    return paths;
}

namespace {

// The documents folder that the desktop's list of user folders names
// (the line XDG_DOCUMENTS_DIR="$HOME/..." or ="/..." of user-dirs.dirs in
// the XDG configuration folder; a later line wins, as the shell reads it);
// empty when it names none.
wxString UserDirsDocumentsFolder(const wxString& home)
{
    wxString config;
    if (!wxGetEnv("XDG_CONFIG_HOME", &config) || !wxFileName(config).IsAbsolute())
        config = home + "/.config";
    std::ifstream file(ToNative(config + "/user-dirs.dirs"));
    const std::string key = "XDG_DOCUMENTS_DIR=";
    wxString named;
    std::string line;
    while (std::getline(file, line)) {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
            continue;
        std::string value = line.substr(at + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        // Shell quoting: a backslash keeps the character after it.
        std::string plain;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == '\\' && i + 2 < value.size())
                ++i;
            plain += value[i];
        }
        const wxString path(plain.c_str(), *wxConvFileName);
        wxString rest;
        if (path.StartsWith("$HOME", &rest) && (rest.empty() || rest.StartsWith("/")))
            named = home + rest;
        else if (path.StartsWith("/"))
            named = path;
    }
    return named;
}

} // namespace

// The standard paths' own answer is the home folder whenever the desktop
// names no documents folder, even where ~/Documents exists.
wxString GetDocumentsFolder(const wxStandardPaths&)
{
    const wxString home = wxFileName::GetHomeDir();
    const wxString named = UserDirsDocumentsFolder(home);
    if (FolderExists(named))
        return NormalizedPath(named);
    const wxString documents = home + "/Documents";
    if (FolderExists(documents))
        return documents;
    return home;
}

wxString GetTempFolder(const wxStandardPaths& paths)
{
    return paths.GetTempDir();
}

wxString GetUserDataFolder(const wxStandardPaths& paths)
{
    return paths.GetUserDataDir();
}

wxString GetUserLocalDataFolder(const wxStandardPaths& paths)
{
    return paths.GetUserLocalDataDir();
}

namespace {

// An XDG base folder (the variable when it is an absolute path, else the
// fallback under the home folder) followed by the application's name.
wxString XDGFolder(const char* variable, const wxString& fallback)
{
    wxString base;
    if (!wxGetEnv(variable, &base) || !wxFileName(base).IsAbsolute())
        base = wxFileName::GetHomeDir() + wxFileName::GetPathSeparator() + fallback;
    const wxString name = wxTheApp ? wxTheApp->GetAppName() : wxString();
    wxFileName folder = wxFileName::DirName(base);
    folder.AppendDir(name.empty() ? wxString("vesk") : name);
    return folder.GetPath();
}

} // namespace

wxString GetUserCacheFolder()
{
    return XDGFolder("XDG_CACHE_HOME", ".cache");
}

wxString GetUserXDGDataFolder()
{
    return XDGFolder("XDG_DATA_HOME", ".local/share");
}

wxString GetResourcesFolder(const wxStandardPaths& paths)
{
    return paths.GetResourcesDir();
}

wxString GetExecutableFolder(const wxStandardPaths& paths)
{
    return wxFileName(paths.GetExecutablePath()).GetPath();
}

} // namespace Kestor::FileSystem
