/*
 * Decides which files need converting and where a converted file lands: pianos go through a fixed
 * bank table, samples into the bank of their category. The model is its own converter, so the
 * partition pointer and bank map set up at construction serve the conversion calls as well.
 * Derived models narrow the base's answer and hand pianos back to it.
 */
#include "kestor/product/piano_bank_model.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"

#include <wx/filename.h>

namespace Kestor::Product {

int32_t SPianoBankMap::Map(int32_t bank) const
{
    // The range test guards the array of 17: bank 16 reads the last entry, while 17 and -1 both
    // give the fallback.
    return bank >= 0 && bank < 17 ? banks[bank] : other;
}

CPianoBankModel::CPianoBankModel(const wxString& name, const SCaps& caps, const SPianoBankMap& pianoBanks)
    : CProductBase(name, caps), m_pianoBanks(pianoBanks)
{
}

bool CPianoBankModel::NeedsConversion(const ILocalFileInfo& file)
{
    return m_sampLib && m_sampLib->IsConvertibleExtension(file.GetExt());
}

int32_t CPianoBankModel::ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t,
                                         int32_t bank, int32_t location, int32_t& newBank,
                                         int32_t& newLocation)
{
    // On 1 the two outputs are left unset, so a caller may read them only after 0.
    if (!IsContainerPiano(tag, streamKind))
        return 1;
    newBank = m_pianoBanks.Map(bank);
    newLocation = location;
    return 0;
}

uint32_t CPianoBankModel::SetFullKeyboard(uint32_t value)
{
    // The range is set before the value is judged, so unknown hardware still has a usable keyboard
    // along with the 5.
    SetKeyRange(21, 108);
    return (value & 0xFFFF) == 0 ? 0 : 5;
}

bool CCategorySampleModel::NeedsConversion(const ILocalFileInfo& file)
{
    // The cheap extension test comes first, so the library is only peeked into for files that
    // might qualify.
    if (!CPianoBankModel::NeedsConversion(file))
        return false;
    const int kind = PeekLibrary(file.GetFullPath()).formatKind;
    return kind == 1 || kind == 3 || kind == 4;
}

int32_t CCategorySampleModel::ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind,
                                              int32_t category, int32_t bank, int32_t location,
                                              int32_t& newBank, int32_t& newLocation)
{
    // Pianos must leave before the sample test below, which would turn their tag away with 1.
    if (tag == GetPianoTypeTag())
        return CPianoBankModel::ConvertLocation(tag, streamKind, category, bank, location, newBank,
                                                newLocation);
    if (tag != GetSampLibTypeTag() || streamKind != 1)
        return 1;
    MapSampleBank(category, bank, location, CATEGORY_BANK_ROWS, newBank, newLocation);
    return 0;
}

uint32_t CCategorySamplePiano::SetHardwareValue(uint32_t value)
{
    // Only the low 16 bits count: 0x20001 is treated as 1 and gives keys 28 to 100, which is 73
    // keys.
    if ((value & 0xFFFF) == 1) {
        SetKeyRange(28, 100);
        return 0;
    }
    return SetFullKeyboard(value);
}

uint32_t CCategorySamplePiano::CheckBackupContentVersion(int32_t kind, const wxString& folder, uint32_t)
{
    // Bundles pass unchecked. For a restore the folder layout decides and not the archive's
    // version number; the base check is not called.
    if (kind != 0)
        return 0;
    if (ArchiveFolderExists(folder, L"Samp Lib" + wxString(wxFileName::GetPathSeparator()) + L"Samples")) {
        m_checkMessage =
            L"The backup archive you have selected does not match the Samp Lib bank configuration "
            L"of the connected instrument.\n\nMay the force be with you.";
        return 1;
    }
    return 0;
}

} // namespace Kestor::Product
