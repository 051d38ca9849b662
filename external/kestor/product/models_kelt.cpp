/*
 * Builds the models of a second piano family, from its first generation to its fifth. The
 * constructors set OS versions and backup naming, then add the partitions in order; pianos and
 * sample libraries are created before the programs whose references point to them. The earlier
 * models list their partitions one by one, while the last two leave that to
 * AddPianoModelPartitions and keep the sample library it returns. Small partition classes differ
 * in how they turn a program location into text.
 */
#include "kestor/product/models_kelt.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/product_factory.h"

namespace Kestor::Product {

namespace {

constexpr SPianoBankMap kKeltBanks = {{3, 3, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 3};
// Differs from kKelt3Banks only in the fourth entry, 3 instead of 2.
constexpr SPianoBankMap kKelt2Banks = {{3, 0, 2, 3, 4, 0, 1, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 3};
constexpr SPianoBankMap kKelt3Banks = {{3, 0, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 3};
constexpr SPianoBankMap kKelt4Banks = {{4, 0, 2, 2, 3, 0, 1, 3, 4, 4, 4, 4, 4, 4, 4, 5, 4}, 4};
// Holds the same values as kBrom4Banks in the Brom models.
constexpr SPianoBankMap kKelt5Banks = {{5, 0, 2, 2, 3, 0, 1, 3, 5, 5, 5, 5, 5, 5, 4, 4, 5}, 5};

} // namespace

CPartitionProgramVK2::CPartitionProgramVK2()
    : SPartitionUserE2P(PT_PROGRAM, L"Program", L"program", TagSpec("vk2p"))
{
}

wxString CPartitionProgramVK2::FormatLocation(uint32_t location) const
{
    // Location 7 gives page 7 / 5 + 1 = 2 and slot 7 % 5 + 1 = 3, shown as "02:3".
    return wxString::Format(L"%02u:%u", location / 5 + 1, location % 5 + 1);
}

CPartitionProgramVK3::CPartitionProgramVK3()
    : SPartitionUserE2P(PT_PROGRAM, L"Program", L"program", TagSpec("vk3p"))
{
}

wxString CPartitionProgramVK3::FormatLocation(uint32_t location) const
{
    // The page counts from 0 here, the slot from 1: location 0 is "01" and location 7 is "13".
    return wxString::Format(L"%1u%u", location / 5, location % 5 + 1);
}

wxString SPartitionProgramVK4::FormatLocation(uint32_t location) const
{
    // Page and slot both count from 1, so location 7 is "23", where CPartitionProgramVK3 shows
    // "13".
    return wxString::Format(L"%u%u", location / 5 + 1, location % 5 + 1);
}

CKelt::CKelt(const SCaps& caps) : CPianoBankModel(L"Vesk Kelt", caps, kKeltBanks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 148;
    m_backupExtension = L"vkb";
    m_backupDescription = L"Vesk Kelt Backup";

    AddPartition(new SPartitionNative(L"Piano (Native)"));
    AddPartition(new SPartitionPianoV5());
    AddPartition(new SPartitionNative(L"Pedal (Native)"));
    AddPartition(new SPartitionProgram(TagSpec("vkpg")));
    AddPartition(new SPartitionLive(TagSpec("vkli")));
    AddPartition(new SPartitionSettings(L"System", TagSpec("vksy")));
}

CKelt2::CKelt2(const SCaps& caps) : CPianoBankModel(L"Vesk Kelt 2", caps, kKelt2Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 120;
    m_backupExtension = L"vk2b";
    m_backupDescription = L"Vesk Kelt 2 Backup";

    AddPartition(new SPartitionNative(L"Piano (Native)"));
    auto* piano = new SPartitionPianoV5();
    AddPartition(piano);
    AddPartition(new SPartitionNative(L"Piano Pedal (Native)"));
    AddPartition(new SPartitionPedal());
    AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    // The two numbers are the limits for choosing between library versions, and differ from those
    // the Brom 2 passes.
    SPartitionSampLib* sampLib = MakeSampLibV1OrV2(caps, 117, 222);
    AddPartition(sampLib);
    auto* program = new CPartitionProgramVK2();
    program->m_hasCategories = false;
    program->SetReferencedPartitions({1, L"Program Bundle", L"vk2pb"},
                                     SPartition::SNamingSpec(piano, sampLib, 1, 2, L"Slot", 1));
    AddPartition(program);
    AddPartition(new SPartitionLive(TagSpec("vk2l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vk2s")));
}

// Hardware 0 and 1 have 73 keys (28 to 100), 3 has 88. Any other number, 2 included, returns 5 and
// keeps the range as it was.
uint32_t CKelt2::SetHardwareValue(uint32_t value)
{
    switch (value & 0xFFFF) {
    case 0:
    case 1:
        m_lowestKey = 28;
        m_highestKey = 100;
        return 0;
    case 3:
        m_lowestKey = 21;
        m_highestKey = 108;
        return 0;
    default:
        return 5;
    }
}

CKelt3::CKelt3(const SCaps& caps) : CPianoBankModel(L"Vesk Kelt 3", caps, kKelt3Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 122;
    m_backupExtension = L"vk3b";
    m_backupDescription = L"Vesk Kelt 3 Backup";

    AddPartition(new SPartitionNative(L"Piano (Native)"));
    // True up to and including OS 1.22, which is also the recommended version.
    SPartitionPiano* piano = MakePiano(caps.osVersion <= 122);
    AddPartition(piano);
    AddPartition(new SPartitionNative(L"Piano Pedal (Native)"));
    AddPartition(new SPartitionPedal());
    AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    auto* sampLib = new SPartitionSampLibV2();
    sampLib->m_hasCategories = true;
    AddPartition(sampLib);
    auto* program = new CPartitionProgramVK3();
    program->m_hasCategories = false;
    program->SetReferencedPartitions({1, L"Program Bundle", L"vk3pbundle"},
                                     SPartition::SNamingSpec(piano, sampLib, 1, 2, L"Slot", 1));
    // Split into two calls so that the two electric piano categories, which have names of their
    // own, come between the standard ones.
    AddStandardCategories(*program, {21, 22});
    program->AddCategory(23, L"EPiano1");
    program->AddCategory(24, L"EPiano2");
    AddStandardCategories(*program, {25, 14, 17});
    AddPartition(program);
    AddPartition(new SPartitionLive(TagSpec("vk3l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vk3s")));
}

// Accepts any number and leaves the key range alone, so the caller gets no sign of unknown
// hardware.
uint32_t CKelt3::SetHardwareValue(uint32_t)
{
    return 0;
}

CKelt4::CKelt4(const SCaps& caps) : CPianoBankModel(L"Vesk Kelt 4", caps, kKelt4Banks)
{
    m_minOsVersion = 250;
    m_recommendedOsVersion = 250;
    m_backupExtension = L"vk4b";
    m_backupDescription = L"Vesk Kelt 4 Backup";

    SPartitionPiano* piano = MakePiano(caps.osVersion <= 102);
    auto* sampLib = new SPartitionSampLibV3();
    sampLib->AddConvertSpecVsmp();
    auto* program = new SPartitionProgramVK4(TagSpec("vk4p"));
    AddProgramCategoriesA(*program);
    m_sampLib = AddPianoModelPartitions(*this, piano, sampLib, program, {1, L"Program Bundle", L"vk4pbundle"},
                                        1, "vk4l", "vk4t");
}

bool CKelt4::IsSampleEditorCompatible() const
{
    // Both must hold: OS 2.15 with build 282 is not compatible.
    return m_versionInfo.osVersion >= 215 && m_versionInfo.buildNumber >= 283;
}

uint32_t CKelt4::SetHardwareValue(uint32_t value)
{
    return SetFullKeyboard(value);
}

CKelt5::CKelt5(const SCaps& caps) : CCategorySamplePiano(L"Vesk Kelt 5", caps, kKelt5Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 100;
    m_backupExtension = L"vk5b";
    m_backupDescription = L"Vesk Kelt 5 Backup";

    // The flag is constant here, where the Kelt 3 and 4 derive it from the OS version.
    SPartitionPiano* piano = MakePiano(false);
    SPartitionSampLib* sampLib = MakeLocationSampLib();
    auto* program = new SPartitionProgramVK5(TagSpec("vk5p"));
    AddProgramCategoriesB(*program);
    // The 2 stands where the Kelt 4 passes 1; otherwise the two calls differ only in bundle and
    // file types.
    m_sampLib = AddPianoModelPartitions(*this, piano, sampLib, program, {1, L"Program Bundle", L"vk5pbundle"},
                                        2, "vk5l", "vk5t");
}

uint32_t CreateKelt2(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    // A ladder with a single step: there are no older variants to fall back on when the OS is
    // below the minimum of 1.00.
    return MakeOsLadder<true, CKelt2>(caps, out);
}

} // namespace Kestor::Product
