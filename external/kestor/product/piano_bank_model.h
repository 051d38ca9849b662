// Base of the models whose converter moves piano files opened out of a
// container into the model's own piano banks.
#pragma once

#include "kestor/product/file_convert.h"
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
    // Piano files ("vklt") of stream kind 1 or 2 get the bank of the map; the
    // location stays. 1 for every other file.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

protected:
    const SPianoBankMap& m_pianoBanks;
};

} // namespace Kestor::Product
