/*
 * Models the Quor 4 in two variants chosen by file-transfer version, which differ in whether a
 * second performance bank is supported. The base class asks this through the virtual
 * IsContentVersionSupported(1), both when it checks an archive before a restore and when it moves
 * a performance to a place the instrument has.
 */
#include "kestor/product/models_quor.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/partitions.h"
#include "kestor/product/product_factory.h"

#include <wx/filename.h>

#include <cstdint>

using Kestor::FileStream::CTag;

namespace Kestor::Product {

CQuor4Base::CQuor4Base(const SCaps& caps) : CProductBase(L"Vesk Quor 4", caps), m_performanceTag("vq4p")
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 130;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vq4b";
    m_backupDescription = L"Vesk Quor 4 Backup";
    SetKeyRange(36, 84);
    // The tag given to the performance partition is the one ConvertLocation compares with, so both
    // use the same member.
    AddQuorPartitions(*this, CFileSpec(m_performanceTag), "vq4s", "vq4t",
                      {30, 1, 34, 33, 3, 4, 5, 6, 8, 10, 32, 11, 13, 14, 15, 16, 17});
}

bool CQuor4Base::IsContentVersionSupported(uint32_t version) const
{
    return version == 0;
}

uint32_t CQuor4Base::CheckBackupContentVersion(int32_t kind, const wxString& folder, uint32_t)
{
    if (kind != 0)
        return 0;
    // A "Bank B" folder shows that the archive uses two banks. The call reaches the variant's
    // override, so the newer variant goes on and the older one refuses with a message.
    if (ArchiveFolderExists(folder, L"Performance" + wxString(wxFileName::GetPathSeparator()) + L"Bank B") &&
        !IsContentVersionSupported(1)) {
        m_checkMessage =
            L"The backup archive you have selected was created with a more recent Vesk Quor 4 OS "
            L"version than you have installed.\n\nTo use this backup archive, please update your Vesk "
            L"Quor 4 OS.\n\nDownload the latest software from " +
            GetMakerWebAddress() + L".";
        return 1;
    }
    return 0;
}

int32_t CQuor4Base::ConvertLocation(const CTag& tag, int32_t, int32_t, int32_t bank, int32_t location,
                                    int32_t& newBank, int32_t& newLocation)
{
    if (tag != m_performanceTag)
        return 1;
    // A file that names no bank or location (a plain stream) keeps it, and so
    // does one whose numbers lie beyond any bank the instrument has.
    if (bank < 0 || location < 0 || bank == INT32_MAX || location > INT32_MAX - 50)
        return 1;
    // Without a second bank, bank 1 location 7 becomes bank 0 location 57; with one, bank 0
    // location 57 becomes bank 1 location 7. Other places are copied unchanged and still return 0.
    // The limits tested above keep the additions from overflowing.
    newBank = bank;
    newLocation = location;
    const bool twoBanks = IsContentVersionSupported(1);
    if (bank == 1 && !twoBanks) {
        newBank = 0;
        newLocation = location + 50;
    } else if (bank != 1 && location >= 50 && twoBanks) {
        newBank = bank + 1;
        newLocation = location - 50;
    }
    return 0;
}

CQuor4_FTv7::CQuor4_FTv7(const SCaps& caps) : CQuor4Base(caps)
{
    // Replaces the limits set by the base constructor, which has already run.
    m_minOsVersion = 100;
    m_recommendedOsVersion = 112;
    m_maxOsVersion = 112;
}

CQuor4_FTv8::CQuor4_FTv8(const SCaps& caps) : CQuor4Base(caps)
{
    m_minOsVersion = 113;
    m_recommendedOsVersion = 130;
    m_maxOsVersion = OS_VERSION_NONE;
}

bool CQuor4_FTv8::IsContentVersionSupported(uint32_t version) const
{
    return version < 2;
}

uint32_t CreateQuor4Variant(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    if (caps.fileTransferVersion < 8)
        out = std::make_unique<CQuor4_FTv7>(caps);
    else
        out = std::make_unique<CQuor4_FTv8>(caps);
    return 0;
}

bool GetQuor4SupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended)
{
    if (productId != 36)
        return false;
    // The older variant has the lower minimum, the newer the newer recommendation.
    return LadderOsVersions<CQuor4_FTv8, CQuor4_FTv7>(productId, min, recommended);
}

} // namespace Kestor::Product
