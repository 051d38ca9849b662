// The Sello (product id 5) and the Sello 2 (product id 44).
#pragma once

#include "kestor/filestream/file_convert.h"
#include "kestor/product/product_base.h"

namespace Kestor::Product {

class CSello : public CProductBase {
public:
    explicit CSello(const SCaps& caps);

    bool IsSampleEditorCompatible() const override { return true; }
    // A restore converts the archive's older folder and file names in place;
    // 2 with a message when that fails.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;

    // "Samples" becomes "Samp Lib", "Programs" becomes "Program" and every
    // "vsi" file below "Samp Lib" a "vsmp" file, each rename noted for
    // TakeArchiveRenames. Nothing is renamed over an existing file or folder;
    // false with the check message set on a failure.
    bool ConvertSelloArchive(const wxString& folder);
};

class CSello2 : public CProductBase, public Kestor::FileStream::IConvert {
public:
    explicit CSello2(const SCaps& caps);

    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    bool IsSampleEditorCompatible() const override { return true; }
    // "vsmp" files are converted before a download.
    bool NeedsConversion(const ILocalFileInfo& file) override;
    Kestor::FileStream::IConvert& GetConverter() override { return *this; }
    // A restore needs an archive of the instrument's sample bank layout.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;

    // In the layouts that sort samples by category, a sample library goes to
    // the bank of its category.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

    // 0 the older layout, 1 the 24-bank and 2 the 26-bank layout by category.
    uint32_t GetSampLibBankConfig() const { return m_sampLibBankConfig; }

protected:
    SPartition* m_sampLib; // owned by the partition map
    uint32_t m_sampLibBankConfig;
};

} // namespace Kestor::Product
