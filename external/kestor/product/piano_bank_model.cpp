#include "kestor/product/piano_bank_model.h"

#include "kestor/product/model_helpers.h"

namespace Kestor::Product {

int32_t SPianoBankMap::Map(int32_t bank) const
{
    return bank >= 0 && bank < 17 ? banks[bank] : other;
}

CPianoBankModel::CPianoBankModel(const wxString& name, const SCaps& caps, const SPianoBankMap& pianoBanks)
    : CProductBase(name, caps), m_pianoBanks(pianoBanks)
{
}

int32_t CPianoBankModel::ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t,
                                         int32_t bank, int32_t location, int32_t& newBank,
                                         int32_t& newLocation)
{
    if (!IsContainerPiano(tag, streamKind))
        return 1;
    newBank = m_pianoBanks.Map(bank);
    newLocation = location;
    return 0;
}

} // namespace Kestor::Product
