// Instrument files on the computer's disk: one to be put on the instrument,
// one just received, one picked by the user. A local file opens itself as an
// instrument file stream on first use to read its header, computes its CRC
// only when asked, and closes the system's file between uses. Local files are
// shared through counted handles; a collection is an ordered list of them.
#pragma once

#include "kestor/base/file_collection.h"
#include "kestor/filestream/meta_data.h"

#include <wx/arrstr.h>
#include <wx/datetime.h>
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
    // The system's error number of the open or read of the file that failed
    // last; 0 when none did (or the result is the content's).
    int GetSystemError() const { return m_systemError; }
    wxString GetErrorText() const { return m_errorText; }
    // Whether the file opens (its checksum not read yet) in a container of
    // the instrument's, the files that go onto it (CBIN, CVBP); a file that
    // opens without one, or does not open, is none (result: why not, 0
    // when it opened). The system's file is not held afterwards.
    bool IsInstrumentFile(std::int32_t* result = nullptr);
    // How the whole file reads as it would go onto the instrument (CheckWhole).
    enum EWhole : std::int32_t {
        WHOLE = 0,
        WHOLE_NO_HEADER = 1,    // its header cannot be read (GetOpenErrorText tells why)
        WHOLE_NO_CONTAINER = 2, // it opens in no container of the instrument's
        WHOLE_DAMAGED = 3,      // its content does not match its header's checksum
        WHOLE_UNREADABLE = 4,   // its content cannot be read (GetOpenErrorText tells why)
    };
    // Reads the whole file, as every job that puts a file of the computer's
    // disk onto the instrument, or keeps one that came from it, must: its
    // header (of a version the program knows, holding its own checksum),
    // its container, and its content against its header's checksum. The
    // system's file is not held afterwards.
    EWhole CheckWhole();
    // Once CheckWhole did not find the file whole: the system's error number
    // where the file's disk does not give it (a stick pulled, its folder
    // removed, reads that fail), that of the open or read that failed, else
    // what reading the file through again meets; 0 where it reads through,
    // so that what CheckWhole found is the file's own. The system's file is
    // not held afterwards.
    int DiskFailure();
    // Why a copy received from the instrument cannot be kept, as the end of
    // a sentence about it: "is damaged: its content does not match the
    // checksum of its header" (the checksum the instrument listed for it),
    // "is not an instrument file" or "cannot be read: " and why; empty when
    // it reads whole (CheckWhole). Where its disk does not give it
    // (DiskFailure), diskError is the system's reason and the text is empty:
    // the failure is the disk's, not the copy's. The system's file is not
    // held afterwards.
    wxString ReceivedCopyProblem(int& diskError);
    // Whether a stream of that type (Kestor::FileStream's stream types) is
    // of an instrument file.
    static bool IsInstrumentStreamType(int type);
    // "Unable to open file " + name + ": " + the stream's text; for a file of
    // an unsupported version, with the advice to update the program.
    wxString GetOpenErrorText() const;
    bool IsVerified() const { return m_verified; }
    // The date the file stands for where its disk does not keep it (a file
    // unpacked from an archive onto a disk that keeps dates to two
    // seconds): its header's record (read before or after) and every
    // comparison of dates take it in place of the disk's.
    void SetDate(const wxDateTime& date);
    // The date given, else the file's modification time on its disk
    // (invalid when it cannot be read).
    wxDateTime GetDate() const;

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
    int m_systemError = 0;
    wxString m_errorText = "No error";
    bool m_verified = false;
    std::int32_t m_references = 0;
    wxDateTime m_date;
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
    // A place in a collection: equal when the indexes are.
    class Iterator {
    public:
        Iterator(const CLocalFileCollection* collection, std::uint32_t index)
            : m_collection(collection), m_index(index)
        {
        }
        // The index must be below the count.
        CLocalFilePtr operator*() const { return m_collection->GetAt(m_index); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }
        std::uint32_t GetIndex() const { return m_index; }

    private:
        const CLocalFileCollection* m_collection;
        std::uint32_t m_index;
    };

    CLocalFileCollection() = default;
    CLocalFileCollection(const CLocalFileCollection&) = default;
    CLocalFileCollection& operator=(const CLocalFileCollection&) = default;
    virtual ~CLocalFileCollection() = default;

    void AddFile(const wxString& path);
    void Add(const CLocalFilePtr& file) { m_files.push_back(file); }
    void AddFiles(const wxArrayString& paths);
    // Clears files and flags, then adds the paths.
    void SetFiles(const wxArrayString& paths);
    // Mode 1: the visible files directly inside the folder; any other mode:
    // every visible file below it (a path that names a file is that file).
    // Sets the from-folder flag and takes out the systems' clutter files.
    void AddFolder(const wxString& path, int mode = 0);
    // Existing folders as AddFolder, existing files as they are, others skipped.
    void AddPaths(const wxArrayString& paths);
    // A new collection filled as by AddPaths; the caller owns it.
    static CLocalFileCollection* CreateFromPaths(const wxArrayString& paths);
    // Takes out "._*", "desktop.ini", "Thumbs.db" and ".DS_Store", keeping the order.
    void RemoveSystemFiles();
    // Drops the files; the flags stay.
    void Clear() { m_files.clear(); }
    // A file of the same full path (exact comparison).
    bool Contains(const CLocalFilePtr& file) const;
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_files.size()); }
    CLocalFilePtr GetAt(std::uint32_t index) const { return m_files.at(index); }
    Iterator Begin() const { return Iterator(this, 0); }
    Iterator End() const { return Iterator(this, GetCount()); }
    // Removes the file at the iterator; later files move up.
    void Erase(const Iterator& it) { m_files.erase(m_files.begin() + it.GetIndex()); }
    void GetPaths(wxArrayString& paths) const;
    // The deepest folder that holds every file (a name without file part);
    // an empty name for an empty collection.
    wxFileName GetCommonFolder() const;
    // Order 1: by name (bytes); any other: by stored bank, then location
    // (unsigned: files without one last), then name. Not stable.
    void Sort(int order);
    // At most one file, or every file's extension exactly the first one's.
    bool IsSingleType() const;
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
