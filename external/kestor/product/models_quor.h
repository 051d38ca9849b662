// The Quor 4 (product id 36) in its two file-transfer variants.
#pragma once

#include "kestor/filestream/file_convert.h"
#include "kestor/product/product_base.h"

#include <memory>

namespace Kestor::Product {

// Never made by itself: the factory makes one of the two variants below.
class CQuor4Base : public CProductBase, public Kestor::FileStream::IConvert {
public:
    explicit CQuor4Base(const SCaps& caps);

    Kestor::FileStream::IConvert& GetConverter() override { return *this; }
    bool IsContentVersionSupported(uint32_t version) const override;
    // Restores of archives with a second performance bank need content version 1.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;

    // Performances ("vq4p") move between 50 locations of bank 0 and bank 1 by
    // the content version; a file without bank or location is left alone.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

protected:
    Kestor::FileStream::CTag m_performanceTag;
};

// File-transfer protocol below 8: OS 1.00 to 1.12.
class CQuor4_FTv7 : public CQuor4Base {
public:
    explicit CQuor4_FTv7(const SCaps& caps);
};

// File-transfer protocol 8 and later: OS 1.13 on, content versions 0 and 1.
class CQuor4_FTv8 : public CQuor4Base {
public:
    explicit CQuor4_FTv8(const SCaps& caps);
    bool IsContentVersionSupported(uint32_t version) const override;
};

// Always 0 with a new variant by the file-transfer version; the product id is not tested.
uint32_t CreateQuor4Variant(const SCaps& caps, std::unique_ptr<CProductBase>& out);
// False for ids other than 36; else the minimum of the older variant and the
// recommendation of the newer.
bool GetQuor4SupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended);

} // namespace Kestor::Product
