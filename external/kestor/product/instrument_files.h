// What the instrument models read of instrument files, partitions and local
// files. The librarian, the instrument link and the codec sit above this
// layer; their classes implement (or adapt to) these small interfaces, so the
// models never depend on them.
#pragma once

#include "kestor/filestream/type_tag.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace Kestor::Product {

// One file as the instrument listed it (status words: 0 good, 1 unknown,
// 2 invalid checksum, 3 unsupported version, 4 unsupported type,
// 5 unsupported format, 6 name error, 7 memory pool exhausted).
class IContentFile {
public:
    virtual ~IContentFile() = default;
    virtual uint32_t GetStatus() const = 0;
    virtual void SetStatus(uint32_t status) = 0;
    virtual Kestor::FileStream::CTag GetTypeTag() const = 0;
    virtual uint32_t GetVersion() const = 0; // 0xFFFFFFFF: none stated
};

// The files of one instrument partition, in location order.
class IContentPartition {
public:
    virtual ~IContentPartition() = default;
    virtual uint32_t GetFileCount() const = 0;
    virtual IContentFile& GetFile(uint32_t index) = 0; // index below GetFileCount
};

// The partitions the instrument reported, in its order (OrderPartitions).
class IPartitionSource {
public:
    virtual ~IPartitionSource() = default;
    virtual uint32_t GetPartitionCount() const = 0;
    virtual wxString GetPartitionName(uint32_t index) const = 0;
};

// A file on the computer about to be downloaded.
class ILocalFileInfo {
public:
    virtual ~ILocalFileInfo() = default;
    virtual wxString GetExt() const = 0;  // without the dot, case as stored
    virtual wxString GetName() const = 0; // without folder and extension
    virtual wxString GetFullPath() const = 0;
};

// The three property flags of the partition information record that the
// view settings copy.
struct SPartitionInfoFlags {
    bool flag12 = false;
    bool flag16 = false;
    bool flag20 = false; // files refer to files of other partitions

    // From the fourteen flag bytes of the record (flags 12, 16 and 20 are
    // bytes 3, 7 and 11).
    static SPartitionInfoFlags FromBytes(const uint8_t (&bytes)[14])
    {
        return {bytes[3] != 0, bytes[7] != 0, bytes[11] != 0};
    }
};

// A file-dialog filter: description and extensions without the dot.
struct SFileFilter {
    wxString description;
    std::vector<wxString> extensions;

    void SetDescription(const wxString& text) { description = text; }
    void AddWildcard(const wxString& extension);
};

// What the header sections of a sample-library file tell. formatKind: 1 and 2
// the older container (versions 8 and 11), 3 and 4 the newer (30 and 40),
// anything else not recognised.
struct SLibraryPeek {
    int formatKind = 0;
    bool instrumentFlag = false;
};

// The codec reads sample-library headers; it installs its reader here at
// start-up. Without one every file reads as not recognised.
using LibraryPeekFunction = SLibraryPeek (*)(const wxString& path);
void SetLibraryPeek(LibraryPeekFunction function);
SLibraryPeek PeekLibrary(const wxString& path);

// The maker's web address that the messages of the models end with.
wxString GetMakerWebAddress();
void SetMakerWebAddress(const wxString& address);

} // namespace Kestor::Product
