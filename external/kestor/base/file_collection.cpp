/*
 * Builds an ordered list of file entries from given paths or folder scans and answers queries on
 * it. The entries are heap objects the collection owns, so Clear, Remove and Filter delete what
 * they drop, and copying makes new ones. AddPaths and AddFolder end by filtering the list, whereas
 * AddPath and AddFile append one entry as it is. AddFolder marks the list as scanned and SetPaths
 * resets that mark, but Clear leaves it alone.
 */
#include "kestor/base/file_collection.h"

#include "kestor/base/file_system.h"

#include <wx/dir.h>
#include <wx/log.h>

#include <sys/stat.h>

namespace Kestor::FileSystem {

bool IsClutterFile(const wxString& fullName)
{
    return fullName.StartsWith("._") || fullName.CmpNoCase("desktop.ini") == 0 ||
           fullName.CmpNoCase("Thumbs.db") == 0 || fullName.CmpNoCase(".DS_Store") == 0;
}

CFile::CFile(const wxString& path) : m_path(path) {}

CFile::~CFile() = default;

bool CFile::Exists() const
{
    return FileExists(GetFullPath());
}

std::uint64_t CFile::GetSize() const
{
    struct stat info;
    // A folder counts as unreadable too. stat follows symbolic links, so a link reports the size
    // of its target.
    if (::stat(GetFullPath().fn_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return INVALID_SIZE;
    return static_cast<std::uint64_t>(info.st_size);
}

bool CFile::Remove()
{
    return RemoveFile(GetFullPath());
}

CFileCollection::CFileCollection(const CFileCollection& other)
    : m_scanned(other.m_scanned), m_userFlag(other.m_userFlag)
{
    m_files.reserve(other.m_files.size());
    for (const CFile* file : other.m_files)
        m_files.push_back(new CFile(file->GetFullPath()));
}

CFileCollection::~CFileCollection()
{
    Clear();
}

void CFileCollection::AddPaths(const wxArrayString& paths)
{
    for (const wxString& path : paths)
        m_files.push_back(new CFile(path));
    Filter();
}

void CFileCollection::SetPaths(const wxArrayString& paths)
{
    Clear();
    m_scanned = false;
    AddPaths(paths);
}

void CFileCollection::AddPath(const wxString& path)
{
    m_files.push_back(new CFile(path));
}

void CFileCollection::AddFile(const CFile& file)
{
    // Only the path is taken over: the caller keeps its entry, and one of a derived class becomes
    // a plain CFile here.
    m_files.push_back(new CFile(file.GetFullPath()));
}

void CFileCollection::AddFolder(const wxString& path, int mode)
{
    m_scanned = true;
    wxLogNull noLog; // unreadable folders add nothing
    if (mode == FOLDER_ONE_LEVEL) {
        wxArrayString found;
        wxDir dir(path);
        if (dir.IsOpened()) {
            wxString name;
            // The directory search yields bare names, so each is joined to the folder's path.
            for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name))
                found.Add(wxFileName(path, name).GetFullPath());
        }
        AddPaths(found);
        return;
    }
    if (!FolderExists(path)) {
        // This also takes in a path that does not exist, since nothing tests for that.
        m_files.push_back(new CFile(path));
    } else {
        wxArrayString found;
        wxDir dir(path);
        if (dir.IsOpened()) {
            wxDirTraverserDetailed traverser(&found, nullptr);
            dir.Traverse(traverser, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_NO_FOLLOW);
        }
        for (const wxString& file : found) {
            if (!FolderExists(file)) // links to folders are listed as files; leave them out
                m_files.push_back(new CFile(file));
        }
    }
    Filter();
}

void CFileCollection::Filter()
{
    // Compacts in place: kept never passes the entry being read, so no unread pointer is
    // overwritten. For a.wav, Thumbs.db, b.wav the second is deleted, b.wav moves to index 1 and
    // kept ends at 2. The whole list is tested, including entries added earlier.
    size_t kept = 0;
    for (CFile* file : m_files) {
        if (IsClutterFile(file->GetFullName()))
            delete file;
        else
            m_files[kept++] = file;
    }
    // The slots cut off hold pointers already deleted or moved forward, so they need no delete.
    m_files.resize(kept);
}

CFileCollection* CFileCollection::FromPaths(const wxArrayString& paths)
{
    // Returned even when no path exists, as an empty collection rather than null.
    auto* collection = new CFileCollection;
    for (const wxString& path : paths) {
        if (FolderExists(path))
            collection->AddFolder(path, FOLDER_TREE);
        else if (FileExists(path))
            collection->AddPath(path);
    }
    return collection;
}

void CFileCollection::Clear()
{
    for (CFile* file : m_files)
        delete file;
    m_files.clear();
}

void CFileCollection::Remove(const Iterator& it)
{
    const size_t index = it.GetIndex();
    // The end iterator has index Size() and is ignored. After a removal the same iterator stands
    // on the entry that followed.
    if (index >= m_files.size())
        return;
    delete m_files[index];
    m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CFileCollection::Contains(const CFile& file) const
{
    const wxString path = file.GetFullPath();
    for (const CFile* entry : m_files) {
        // Compares the path text exactly, including case; two different paths to one file do not
        // match.
        if (entry->GetFullPath() == path)
            return true;
    }
    return false;
}

void CFileCollection::GetPaths(wxArrayString& paths) const
{
    paths.clear();
    for (const CFile* entry : m_files)
        paths.Add(entry->GetFullPath());
}

void CFileCollection::GetPathsByExtension(const wxArrayString& extensions, wxArrayString& paths) const
{
    for (const wxString& ext : extensions) {
        for (const CFile* entry : m_files) {
            // GetExt gives the extension without its dot, so the wanted ones must come without it
            // too. An extension listed twice adds its paths twice.
            if (entry->GetExt().CmpNoCase(ext) == 0)
                paths.Add(entry->GetFullPath());
        }
    }
}

void CFileCollection::GetPathsByExtension(const wxString& extension, wxArrayString& paths) const
{
    // The list version only appends, so the clearing has to happen here.
    paths.clear();
    wxArrayString one;
    one.Add(extension);
    GetPathsByExtension(one, paths);
}

wxFileName CFileCollection::GetCommonFolder() const
{
    if (m_files.empty())
        return wxFileName();
    const wxString first = m_files.front()->GetFullPath();
    // Length of the prefix of the first path shared by the entries seen so far; it can only
    // shrink.
    size_t common = first.length();
    for (const CFile* entry : m_files) {
        const wxString path = entry->GetFullPath();
        size_t i = 0;
        while (i < common && i < path.length() && path[i] == first[i])
            ++i;
        common = i;
    }
    // Counting separators ignores a partly matching name at the end. For /a/bc/x.wav and
    // /a/bd/y.wav the shared text is /a/b with two separators: the first is the root, the second
    // closes folder a, so the loop below appends one folder and the result is /a/.
    const size_t separators = first.Left(common).Freq(wxFileName::GetPathSeparator());
    if (separators == 0)
        return wxFileName(); // nothing shared, not even the root
    const wxFileName firstName(first);
    const wxArrayString& dirs = firstName.GetDirs();
    wxFileName result;
    result.AssignDir(firstName.IsAbsolute() ? wxString(wxFileName::GetPathSeparator()) : wxString());
    for (size_t i = 0; i + 1 < separators && i < dirs.size(); ++i)
        result.AppendDir(dirs[i]);
    return result;
}

} // namespace Kestor::FileSystem
