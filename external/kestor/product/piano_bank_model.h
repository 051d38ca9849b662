// Base of the models whose converter moves piano files opened out of a
// container into the model's own piano banks.
#pragma once

#include "kestor/filestream/file_convert.h"
#include "kestor/product/product_base.h"

namespace Kestor::Product {

// New bank of a piano file by its old bank: banks 0 to 16 from the table,
// every other bank (negative ones too) the fallback.
struct SPianoBankMap {
    int32_t banks[17];
    int32_t other;

    int32_t Map(int32_t bank) const;
};

class CPianoBankModel : public CProductBase, public Kestor::FileStream::IConvert {
public:
    // The map must outlive the model (the models pass static tables).
    CPianoBankModel(const wxString& name, const SCaps& caps, const SPianoBankMap& pianoBanks);

    Kestor::FileStream::IConvert& GetConverter() override { return *this; }
    // Files with an extension the sample partition converts before a
    // download; never without such a partition.
    bool NeedsConversion(const ILocalFileInfo& file) override;
    // Piano files ("vklt") of stream kind 1 or 2 get the bank of the map; the
    // location stays. 1 for every other file.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

protected:
    // The 88-key keyboard, keys 21 to 108: 0 for hardware 0, 5 for any other.
    uint32_t SetFullKeyboard(uint32_t value);

    const SPianoBankMap& m_pianoBanks;
    // The sample partition whose files are converted (owned by the partition
    // map); set by the constructors of the models that convert samples.
    SPartition* m_sampLib = nullptr;
};

// Models whose samples are converted only out of the newer library containers
// and are sorted into the bank of their category; pianos by the bank map.
class CCategorySampleModel : public CPianoBankModel {
public:
    using CPianoBankModel::CPianoBankModel;

    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    // A convertible extension in a library container of kind 1, 3 or 4.
    bool NeedsConversion(const ILocalFileInfo& file) override;
    // Pianos by the piano bank map; samples of stream kind 1 into the bank of
    // their category (26 rows). 1 for every other file.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;
};

// The category-sample pianos with an 88-key (hardware 0) or a 73-key
// (hardware 1) keyboard that refuse restores of archives with the older
// sample bank layout.
class CCategorySamplePiano : public CCategorySampleModel {
public:
    using CCategorySampleModel::CCategorySampleModel;

    // Keys 21 to 108 or 28 to 100; 5 (with keys 21 to 108) for any other hardware.
    uint32_t SetHardwareValue(uint32_t value) override;
    // 1 with the check message for a restore archive holding "Samp Lib/Samples".
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;
};

} // namespace Kestor::Product
