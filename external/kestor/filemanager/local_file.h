// Instrument files on the computer's disk: one to be put on the instrument,
// one just received, one picked by the user. A local file opens itself as an
// instrument file stream on first use to read its header, computes its CRC
// only when asked, and closes the system's file between uses. Local files are
// shared through counted handles; a collection is an ordered list of them.
#pragma once

#include "kestor/base/file_collection.h"
#include "kestor/filestream/meta_data.h"

#include <wx/arrstr.h>
#include <wx/filename.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestor::FileStream {
class CVeskFileInputStreamBase;
}

namespace Kestor::FileManager {

class CLocalFilePtr;

class CLocalFile : public Kestor::FileSystem::CFile, public Kestor::FileStream::CMetaData::ILazyCRC {
public:
    static CLocalFilePtr Create(const wxString& path);
    // The shared file that stands for no file; never deleted through a handle.
    static CLocalFilePtr GetNull();

    ~CLocalFile() override;

    // Reads the header on first use; the record is there (maybe half filled)
    // even when the open failed, and result tells.
    Kestor::FileStream::CMetaData* GetMetaData(std::int32_t* result = nullptr);
    // An open stream; lazy false verifies the checksum first (once).
    Kestor::FileStream::CVeskFileInputStreamBase* GetStream(std::int32_t* result, bool lazy);
    // Closes the system's file but keeps the stream and its position.
    void Suspend();
    void Close();
    std::int32_t GetResult() const { return m_result; }
    wxString GetErrorText() const { return m_errorText; }
    // "Unable to open file " + name + ": " + the stream's text.
    wxString GetOpenErrorText() const;
    bool IsVerified() const { return m_verified; }

    std::int32_t ComputeCRC(std::uint32_t& crc) override;
    bool Remove() override;

private:
    friend class CLocalFilePtr;
    explicit CLocalFile(const wxString& path);
    void Open(bool lazy);
    std::int32_t ResumeCheck();

    std::unique_ptr<Kestor::FileStream::CMetaData> m_meta;
    std::unique_ptr<Kestor::FileStream::CVeskFileInputStreamBase> m_stream;
    std::int32_t m_result = 1;
    wxString m_errorText = "No error";
    bool m_verified = false;
    std::int32_t m_references = 0;
    Kestor::FileStream::CMetaData::ILazyCRC* m_chained = nullptr;
};

// A counted handle; never null (GetNull stands for no file). GUI thread only.
class CLocalFilePtr {
public:
    CLocalFilePtr() : CLocalFilePtr(CLocalFile::GetNull()) {}
    explicit CLocalFilePtr(CLocalFile* file);
    CLocalFilePtr(const CLocalFilePtr& other);
    CLocalFilePtr& operator=(const CLocalFilePtr& other);
    ~CLocalFilePtr();

    CLocalFile* Get() const { return m_file; }
    CLocalFile* operator->() const { return m_file; }

private:
    CLocalFile* m_file;
};

class CLocalFileCollection {
public:
    CLocalFileCollection() = default;
    CLocalFileCollection(const CLocalFileCollection&) = default;
    CLocalFileCollection& operator=(const CLocalFileCollection&) = default;
    virtual ~CLocalFileCollection() = default;

    void AddFile(const wxString& path);
    void Add(const CLocalFilePtr& file) { m_files.push_back(file); }
    void AddFiles(const wxArrayString& paths);
    // Clears files and flags, then adds the paths.
    void SetFiles(const wxArrayString& paths);
    // Every visible file below the folder (mode 1: directly inside it),
    // without the systems' clutter files; sets the from-folder flag.
    void AddFolder(const wxString& path, int mode = 0);
    // Existing folders as AddFolder, existing files as they are, others skipped.
    void AddPaths(const wxArrayString& paths);
    void Clear() { m_files.clear(); }
    bool Contains(const CLocalFilePtr& file) const;
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_files.size()); }
    CLocalFilePtr GetAt(std::uint32_t index) const { return m_files.at(index); }
    void Erase(std::uint32_t index) { m_files.erase(m_files.begin() + index); }
    void GetPaths(wxArrayString& paths) const;
    // The deepest folder that holds every file (a name without file part).
    wxFileName GetCommonFolder() const;
    // Order 1: by name; any other: by stored bank, then location, then name.
    void Sort(int order);
    bool IsFromFolder() const { return m_fromFolder; }
    void SetFromFolder(bool flag) { m_fromFolder = flag; }
    bool IsExtracted() const { return m_extracted; }
    void SetExtracted(bool flag) { m_extracted = flag; }
    void ResetFlags() { m_fromFolder = m_extracted = false; }

private:
    std::vector<CLocalFilePtr> m_files;
    bool m_fromFolder = false;
    bool m_extracted = false;
};

} // namespace Kestor::FileManager
