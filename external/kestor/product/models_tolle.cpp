#include "kestor/product/models_tolle.h"

#include "kestor/product/checks.h"
#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"

#include <wx/filename.h>

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

constexpr SPianoBankMap kTollePianoBanks = {{5, 0, 2, 2, 3, 0, 1, 3, 5, 5, 5, 5, 5, 5, 4, 4, 5}, 5};

// The partitions both Tolle models share, with the sound partitions and the
// program partition given; answers the sample partition.
SPartition* AddTollePartitions(CProductBase& model, SPartitionSampLib* sampLib, SPartitionProgram* program,
                               const SBundleSpec& bundle, uint32_t slotsPerPartition, const char* liveTag,
                               const char* settingsTag)
{
    model.AddPartition(new SPartitionNative(L"Piano (Native)"));
    auto* piano = new SPartitionPianoV6();
    model.AddPartition(piano);
    model.AddPartition(new SPartitionNative(L"Pedal (Native)"));
    auto* pedal = new SPartitionPedal();
    InsertCheckFirst(*pedal, CCheckOldPedalSounds());
    model.AddPartition(pedal);
    model.AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    model.AddPartition(sampLib);
    program->SetReferencedPartitions(
        bundle, SPartition::SNamingSpec(piano, sampLib, slotsPerPartition, 2, L"Slot", 1));
    model.AddPartition(program);
    model.AddPartition(new SPartitionLive(TagSpec(liveTag)));
    model.AddPartition(new SPartitionSettings(L"Settings", TagSpec(settingsTag)));
    model.AddPartition(new SPartitionNative(L"E2P FFS"));
    return sampLib;
}

bool IsNewerContainer(const ILocalFileInfo& file)
{
    const int kind = PeekLibrary(file.GetFullPath()).formatKind;
    return kind == 1 || kind == 3 || kind == 4;
}

} // namespace

wxString SPartitionProgramTolle::FormatLocation(uint32_t location) const
{
    return wxString::Format(L"%u%u", location / 5 + 1, location % 5 + 1);
}

wxString SPartitionProgramVT2::FormatLocation(uint32_t location) const
{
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
    sampLib->AddConvertSpecVsmp();
    auto* program = new SPartitionProgramTolle(TagSpec("vtp"));
    AddProgramCategoriesA(*program);
    m_sampLib =
        AddTollePartitions(*this, sampLib, program, {1, L"Program Bundle", L"vtpbundle"}, 1, "vtl", "vts");
}

bool CTolle::IsSampleEditorCompatible() const
{
    return m_versionInfo.osVersion >= 109 && m_versionInfo.buildNumber >= 231;
}

bool CTolle::NeedsConversion(const ILocalFileInfo& file)
{
    return m_sampLib->IsConvertibleExtension(file.GetExt());
}

uint32_t CTolle::SetHardwareValue(uint32_t value)
{
    m_lowestKey = 21;
    m_highestKey = 108;
    return (value & 0xFFFF) == 0 ? 0 : 5;
}

CTolle2::CTolle2(const SCaps& caps) : CPianoBankModel(L"Vesk Tolle 2", caps, kTollePianoBanks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 100;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vt2b";
    m_backupDescription = L"Vesk Tolle 2 Backup";

    auto* sampLib = new SPartitionSampLibV4();
    sampLib->AddConvertSpecVsmp();
    sampLib->AddConvertSpecVsmp3();
    sampLib->m_locationBased = true;
    sampLib->m_hasCategories = false;
    auto* program = new SPartitionProgramVT2(TagSpec("vt2p"));
    AddProgramCategoriesB(*program);
    m_sampLib =
        AddTollePartitions(*this, sampLib, program, {1, L"Program Bundle", L"vt2pbundle"}, 2, "vt2l", "vt2t");
}

bool CTolle2::NeedsConversion(const ILocalFileInfo& file)
{
    return m_sampLib->IsConvertibleExtension(file.GetExt()) && IsNewerContainer(file);
}

uint32_t CTolle2::SetHardwareValue(uint32_t value)
{
    switch (value & 0xFFFF) {
    case 0:
        m_lowestKey = 21;
        m_highestKey = 108;
        return 0;
    case 1:
        m_lowestKey = 28;
        m_highestKey = 100;
        return 0;
    default:
        m_lowestKey = 21;
        m_highestKey = 108;
        return 5;
    }
}

uint32_t CTolle2::CheckBackupContentVersion(int32_t kind, const wxString& folder, uint32_t)
{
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

int32_t CTolle2::ConvertLocation(const CTag& tag, int32_t streamKind, int32_t category, int32_t bank,
                                 int32_t location, int32_t& newBank, int32_t& newLocation)
{
    if (tag == GetPianoTypeTag())
        return CPianoBankModel::ConvertLocation(tag, streamKind, category, bank, location, newBank,
                                                newLocation);
    if (tag != GetSampLibTypeTag() || streamKind != 1)
        return 1;
    MapSampleBank(category, bank, location, CATEGORY_BANK_ROWS, newBank, newLocation);
    return 0;
}

} // namespace Kestor::Product
