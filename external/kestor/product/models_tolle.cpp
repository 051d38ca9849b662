/*
 * Sets up the Tolle and Tolle 2 models: OS limits, backup file type and memory partitions, all
 * fixed in the constructors. Both pass the same piano bank map to their base class, and both give
 * a new sample library and program partition to AddPianoModelPartitions, keeping its result in
 * m_sampLib. The two program partitions differ in how they split a location number into a bank and
 * a slot digit.
 */
#include "kestor/product/models_tolle.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"

namespace Kestor::Product {

namespace {

constexpr SPianoBankMap kTollePianoBanks = {{5, 0, 2, 2, 3, 0, 1, 3, 5, 5, 5, 5, 5, 5, 4, 4, 5}, 5};

} // namespace

wxString SPartitionProgramTolle::FormatLocation(uint32_t location) const
{
    // Location 7 reads "23": 7 / 5 + 1 is bank 2 and 7 % 5 + 1 is slot 3.
    return wxString::Format(L"%u%u", location / 5 + 1, location % 5 + 1);
}

wxString SPartitionProgramVT2::FormatLocation(uint32_t location) const
{
    // With six to a bank, location 7 reads "22", and location 5 is still "16".
    return wxString::Format(L"%u%u", location / 6 + 1, location % 6 + 1);
}

CTolle::CTolle(const SCaps& caps) : CPianoBankModel(L"Vesk Tolle", caps, kTollePianoBanks)
{
    m_minOsVersion = 150;
    m_recommendedOsVersion = 150;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vtb";
    m_backupDescription = L"Vesk Tolle Backup";

    auto* sampLib = new SPartitionSampLibV3();
    // Makes the partition report "vsmp" as convertible and offer it in the file dialog.
    sampLib->AddConvertSpecVsmp();
    auto* program = new SPartitionProgramTolle(TagSpec("vtp"));
    AddProgramCategoriesA(*program);
    m_sampLib = AddPianoModelPartitions(*this, MakePiano(false), sampLib, program,
                                        {1, L"Program Bundle", L"vtpbundle"}, 1, "vtl", "vts");
}

bool CTolle::IsSampleEditorCompatible() const
{
    // Both must hold: a later OS with a build below 231 is refused too.
    return m_versionInfo.osVersion >= 109 && m_versionInfo.buildNumber >= 231;
}

uint32_t CTolle::SetHardwareValue(uint32_t value)
{
    return SetFullKeyboard(value);
}

CTolle2::CTolle2(const SCaps& caps) : CCategorySamplePiano(L"Vesk Tolle 2", caps, kTollePianoBanks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 100;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vt2b";
    m_backupDescription = L"Vesk Tolle 2 Backup";

    SPartitionSampLib* sampLib = MakeLocationSampLib();
    auto* program = new SPartitionProgramVT2(TagSpec("vt2p"));
    AddProgramCategoriesB(*program);
    m_sampLib = AddPianoModelPartitions(*this, MakePiano(false), sampLib, program,
                                        {1, L"Program Bundle", L"vt2pbundle"}, 2, "vt2l", "vt2t");
}

} // namespace Kestor::Product
