// Small stand-ins for the instrument's partitions and files.
#pragma once

#include "kestor/product/instrument_files.h"

#include <vector>

namespace ProductTest {

// The constructor lets tests write files as brace lists such as {"vklt", 0, 300}. Status stays
// writable and public because one check changes it, and the test reads it back.
struct SFakeFile : Kestor::Product::IContentFile {
    SFakeFile(const char* tag, uint32_t status, uint32_t version = 0xFFFFFFFF)
        : tag(tag), status(status), version(version)
    {
    }
    uint32_t GetStatus() const override { return status; }
    void SetStatus(uint32_t s) override { status = s; }
    Kestor::FileStream::CTag GetTypeTag() const override { return tag; }
    uint32_t GetVersion() const override { return version; }

    Kestor::FileStream::CTag tag;
    uint32_t status;
    uint32_t version;
};

// GetFile returns a reference into the vector, so adding files may invalidate it. An index past
// the end throws from at().
struct SFakePartition : Kestor::Product::IContentPartition {
    uint32_t GetFileCount() const override { return static_cast<uint32_t>(files.size()); }
    Kestor::Product::IContentFile& GetFile(uint32_t i) override { return files.at(i); }
    std::vector<SFakeFile> files;
};

// The count comes from names, so index and count cannot disagree.
struct SFakeSource : Kestor::Product::IPartitionSource {
    uint32_t GetPartitionCount() const override { return static_cast<uint32_t>(names.size()); }
    wxString GetPartitionName(uint32_t i) const override { return names.at(i); }
    std::vector<wxString> names;
};

// Plain fields returned as set; nothing derives ext or name from path.
struct SFakeLocalFile : Kestor::Product::ILocalFileInfo {
    wxString GetExt() const override { return ext; }
    wxString GetName() const override { return name; }
    wxString GetFullPath() const override { return path; }
    wxString ext, name, path;
};

} // namespace ProductTest
