// Stand-ins for what the models read of the librarian and the codec, and a
// compact text form of a model's partitions for table tests.
#pragma once

#include "kestor/product/brom_backup.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/post_info_hook.h"
#include "kestor/product/product_base.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ModelsTest {

using Kestor::Product::SCaps;

SCaps Caps(int32_t productId, uint32_t os, uint32_t build = 0xEFFFFFFF, uint32_t fileTransfer = 0,
           uint32_t hardware = 0);

// "name|type|noun|ext:min-max,..." of every partition, in name order; an open
// end of a version window is written "*".
std::vector<std::string> DescribePartitions(const Kestor::Product::CProductBase& model);
// The names of the partition's dependency slots, as the librarian shows them.
std::vector<std::string> SlotTexts(const Kestor::Product::SPartition& partition);
// The category names in display order.
std::vector<std::string> CategoryNames(const Kestor::Product::SPartition& partition);

struct SLocalFile : Kestor::Product::ILocalFileInfo {
    explicit SLocalFile(const wxString& ext, const wxString& path = wxString()) : ext(ext), path(path) {}
    wxString GetExt() const override { return ext; }
    wxString GetName() const override { return L"file"; }
    wxString GetFullPath() const override { return path; }
    wxString ext, path;
};

// The instrument's partition list; also takes post-info hooks, as the file manager does.
struct SPartitionList : Kestor::Product::IPartitionSource, Kestor::FileManager::IPostInfoHookHost {
    uint32_t GetPartitionCount() const override { return static_cast<uint32_t>(names.size()); }
    wxString GetPartitionName(uint32_t i) const override { return names.at(i); }
    void SetPostInfoHook(uint32_t index,
                         std::weak_ptr<Kestor::FileManager::IPostInfoHook> hook) const override
    {
        hooks[index] = hook;
    }
    std::vector<wxString> names;
    mutable std::map<uint32_t, std::weak_ptr<Kestor::FileManager::IPostInfoHook>> hooks;
};

struct SBankNames : Kestor::FileManager::IPartitionInfoEdit {
    void SetBankName(uint32_t bank, const wxString& name) override { names[bank] = name; }
    std::map<uint32_t, wxString> names;
};

// Instrument files on disk as the backup conversions see them: a small text
// header "bank location streamType" (streamType -1 for a plain file).
class CTextFileTools : public Kestor::Product::IBackupFileTools {
public:
    CTextFileTools() { Kestor::Product::SetBackupFileTools(this); }
    ~CTextFileTools() override { Kestor::Product::SetBackupFileTools(nullptr); }

    static void Write(const std::filesystem::path& path, int32_t bank, int32_t location,
                      int32_t streamType = 0);
    static bool Read(const std::filesystem::path& path, int32_t& bank, int32_t& location,
                     int32_t& streamType);

    bool GetLocation(const wxString& path, int32_t& bank, int32_t& location) override;
    bool GetStreamType(const wxString& path, uint32_t& type) override;
    // The error of opening the file, 0 where it opens (its text is read whole).
    int ReadThroughError(const wxString& path) override;
    // A file that cannot be opened: its opening's error as the disk's.
    uint32_t SetLocation(const wxString& path, int32_t bank, int32_t location, int& diskError) override;
    bool MakeNamesUnique(const wxString& folder, const wxString& subFolder,
                         std::vector<Kestor::Product::SArchiveRename>& renames, wxString& failure,
                         int& diskError) override;

    std::vector<std::string> uniqueCalls;
    bool uniqueResult = true;
    // Runs as each file's header is read, or rewritten, with its path.
    std::function<void(const std::string&)> onGetLocation;
    std::function<void(const std::string&)> onSetLocation;
};

// Every regular file below the folder, relative and sorted ("a/b.vsmp").
std::vector<std::string> ListFiles(const std::filesystem::path& folder);
void Touch(const std::filesystem::path& path, const std::string& content = "x");

} // namespace ModelsTest
