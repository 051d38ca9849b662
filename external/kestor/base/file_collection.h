// Entries for files on the computer and ordered, owning lists of them, built
// from dropped or chosen paths or from a folder scan, with the operating
// systems' clutter files ("._*", desktop.ini, Thumbs.db, .DS_Store) taken out.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>

#include <cstdint>
#include <vector>

namespace Kestor::FileSystem {

// A housekeeping file of some operating system, by its name with extension:
// "._*" (exact case), "desktop.ini", "Thumbs.db", ".DS_Store" (any case).
bool IsClutterFile(const wxString& fullName);

class CFile {
public:
    // Size reported for a file whose size cannot be read.
    static constexpr std::uint64_t INVALID_SIZE = ~std::uint64_t(0);

    CFile() = default;
    explicit CFile(const wxString& path);
    CFile(const CFile& other) = default;
    CFile& operator=(const CFile& other) = default;
    virtual ~CFile();

    bool Exists() const;
    wxString GetExt() const { return m_path.GetExt(); }
    wxString GetFullName() const { return m_path.GetFullName(); }
    wxString GetFullPath() const { return m_path.GetFullPath(); }
    wxString GetName() const { return m_path.GetName(); }
    // Size in bytes (64-bit), or INVALID_SIZE when the file cannot be read.
    std::uint64_t GetSize() const;
    // Deletes the file; a derived entry may do more.
    virtual bool Remove();

protected:
    wxFileName m_path;
};

class CFileCollection {
public:
    class Iterator {
    public:
        Iterator(const CFileCollection* collection, size_t index) : m_collection(collection), m_index(index)
        {
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }
        CFile& operator*() const { return *m_collection->m_files.at(m_index); }
        CFile* operator->() const { return m_collection->m_files.at(m_index); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        size_t GetIndex() const { return m_index; }

    private:
        const CFileCollection* m_collection;
        size_t m_index;
    };

    // Modes of AddFolder.
    enum { FOLDER_TREE = 0, FOLDER_ONE_LEVEL = 1 };

    CFileCollection() = default;
    // Deep copy: every entry becomes a plain CFile with the same path.
    CFileCollection(const CFileCollection& other);
    CFileCollection& operator=(const CFileCollection&) = delete;
    virtual ~CFileCollection();

    // Appends one entry per path (no existence test), then filters.
    void AddPaths(const wxArrayString& paths);
    void SetPaths(const wxArrayString& paths);
    void AddPath(const wxString& path);
    void AddFile(const CFile& file);
    // One level: the visible files directly inside the folder. Tree: the
    // visible files of the whole tree (hidden files and folders left out,
    // symbolic links to folders not entered); a path that is not a folder is
    // added as it is. Filters afterwards.
    void AddFolder(const wxString& path, int mode);
    // Takes out the clutter files; keeps the order of the rest.
    void Filter();
    // Existing folders are scanned as whole trees, existing files added,
    // anything else skipped. The caller owns the result.
    static CFileCollection* FromPaths(const wxArrayString& paths);

    void Clear();
    void Remove(const Iterator& it);
    bool Contains(const CFile& file) const;
    size_t Size() const { return m_files.size(); }
    CFile& At(size_t index) const { return *m_files.at(index); }
    Iterator Begin() const { return Iterator(this, 0); }
    Iterator End() const { return Iterator(this, m_files.size()); }

    void GetPaths(wxArrayString& paths) const;
    // Appends, extension by extension in the given order, the paths whose
    // extension matches ignoring case.
    void GetPathsByExtension(const wxArrayString& extensions, wxArrayString& paths) const;
    // Clears the list first.
    void GetPathsByExtension(const wxString& extension, wxArrayString& paths) const;
    // The deepest folder that holds every entry; empty for an empty collection.
    wxFileName GetCommonFolder() const;

    bool IsScanned() const { return m_scanned; }
    void SetScanned() { m_scanned = true; }
    void ClearScanned() { m_scanned = false; }
    bool GetUserFlag() const { return m_userFlag; }
    void SetUserFlag(bool flag) { m_userFlag = flag; }

private:
    std::vector<CFile*> m_files;
    bool m_scanned = false;
    bool m_userFlag = false;
};

} // namespace Kestor::FileSystem
