// The Tolle (product id 43) and the Tolle 2 (product id 56).
#pragma once

#include "kestor/product/partitions.h"
#include "kestor/product/piano_bank_model.h"

namespace Kestor::Product {

// Programs in banks of five: "11" to "15", "21" ...
class SPartitionProgramTolle : public SPartitionProgram {
public:
    using SPartitionProgram::SPartitionProgram;
    wxString FormatLocation(uint32_t location) const override;
};

// Programs in banks of six: "11" to "16", "21" ...
class SPartitionProgramVT2 : public SPartitionProgram {
public:
    using SPartitionProgram::SPartitionProgram;
    wxString FormatLocation(uint32_t location) const override;
};

class CTolle : public CPianoBankModel {
public:
    explicit CTolle(const SCaps& caps);

    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    // OS 1.09 with build 231 and later.
    bool IsSampleEditorCompatible() const override;
    // "vsmp" files are converted before a download.
    bool NeedsConversion(const ILocalFileInfo& file) override;
    uint32_t SetHardwareValue(uint32_t value) override;

protected:
    SPartition* m_sampLib; // owned by the partition map
};

class CTolle2 : public CPianoBankModel {
public:
    explicit CTolle2(const SCaps& caps);

    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    bool IsSampleEditorCompatible() const override { return true; }
    // "vsmp" and "vsmp3" files of the older and the version-3 and 4 containers.
    bool NeedsConversion(const ILocalFileInfo& file) override;
    uint32_t SetHardwareValue(uint32_t value) override;
    // Refuses restores of archives with the older sample bank layout.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;

    // Pianos by the piano bank map, samples into the bank of their category.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

protected:
    SPartition* m_sampLib; // owned by the partition map
};

} // namespace Kestor::Product
