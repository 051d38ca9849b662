/*
 * Models the Sello and the Sello 2 and decides what happens to a backup archive before a restore.
 * The Sello brings an older archive up to date by renaming folders and sample files in place. The
 * Sello 2 works out a sample bank configuration from OS and build; that number shapes its
 * partitions, is compared with the archive's folders, and selects the table for moving samples to
 * new locations.
 */
#include "kestor/product/models_sello.h"

#include "kestor/base/file_collection.h"
#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/partitions.h"

#include <wx/filename.h>

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

// Programs in banks of five: "1:1" to "1:5", "2:1" ...
class CPartitionProgramVS2 : public SPartitionUserE2P {
public:
    CPartitionProgramVS2() : SPartitionUserE2P(PT_PAGED_PROGRAM, L"Program", L"program", TagSpec("vs2p")) {}
    // Location 7 gives 7 / 5 + 1 = 2 and 7 % 5 + 1 = 3, shown as "2:3".
    wxString FormatLocation(uint32_t location) const override
    {
        return wxString::Format(L"%u:%u", location / 5 + 1, location % 5 + 1);
    }
};

// Adds nothing to its base but a type of its own.
class SPartitionSWave : public SPartitionROMFlash {
public:
    using SPartitionROMFlash::SPartitionROMFlash;
};

// From OS 0.85 on the answer is 2 whatever the build. Below that the build decides: 374 gives 0,
// 375 to 443 give 1, and 444 gives 2.
uint32_t SelloBankConfig(const SCaps& caps)
{
    if (caps.osVersion >= 85)
        return 2;
    if (caps.buildNumber < 375)
        return 0;
    return caps.buildNumber <= 443 ? 1 : 2;
}

} // namespace

CSello::CSello(const SCaps& caps) : CProductBase(L"Vesk Sello", caps)
{
    m_minOsVersion = 200;
    m_recommendedOsVersion = 214;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vsb";
    m_backupDescription = L"Vesk Sello Backup";
    m_lowestKey = 36;
    m_highestKey = 84;

    SPartitionSampLib* sampLib = MakeSampLibV1OrV2(caps, 203, 626);
    // The partition takes "vsi" files as well as its own kind; ConvertSelloArchive renames such
    // files in an archive to "vsmp".
    sampLib->m_fileSpecs.Add(TagSpec("vsi"));
    sampLib->m_showDate = true;
    AddPartition(sampLib);

    auto* program = new SPartitionFlash(PT_PROGRAM, L"Program", L"program", TagSpec("vsp"));
    program->m_inBackup = true;
    program->m_hidden = false;
    program->m_showDate = false;
    AddStandardCategories(*program, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2, 14, 15, 16, 17});
    AddPartition(program);

    AddPartition(new SPartitionROMFlash(PT_NATIVE, L"SWave", L"wave", TagSpec("vss")));

    auto* ramfs = new SPartitionHiddenE2P(PT_NATIVE, L"RAMFS", TagSpec("vsr"));
    ramfs->m_inBackup = false;
    AddPartition(ramfs);

    auto* system = new SPartitionSettings(L"System", TagSpec("vssy"));
    system->m_showVersion = false;
    AddPartition(system);
}

uint32_t CSello::CheckBackupContentVersion(int32_t kind, const wxString& folder, uint32_t)
{
    if (kind != 0)
        return 0;
    return ConvertSelloArchive(folder) ? 0 : 2;
}

bool CSello::ConvertSelloArchive(const wxString& folder)
{
    // The message of the failure told, and the disk's error of it.
    wxString message;
    int diskError = 0;
    // The folders are renamed before the files because the search below looks under the new name
    // "Samp Lib". A failure does not end the work; the remaining renames are still tried.
    bool ok = RenameArchiveFolder(folder, L"Samples", L"Samp Lib", message, m_archiveRenames, &diskError);
    // Kept apart from diskError so that a later success cannot wipe out the number of an earlier
    // failure.
    int error = 0;
    if (!RenameArchiveFolder(folder, L"Programs", L"Program", message, m_archiveRenames, &error)) {
        ok = false;
        diskError = error;
    }

    Kestor::FileSystem::CFileCollection files;
    const wxString sampLib = ArchivePath(folder, L"Samp Lib");
    // An archive without samples has no such folder and simply leaves the list empty.
    if (wxFileName::DirExists(sampLib))
        files.AddFolder(sampLib, Kestor::FileSystem::CFileCollection::FOLDER_TREE);
    for (auto it = files.Begin(); it != files.End(); ++it) {
        if (it->GetExt() != L"vsi")
            continue;
        // "Pad.vsi" becomes "Pad.vsmp" in the same folder. GetPath returns the folder without a
        // closing separator, so one is added.
        const wxFileName source(it->GetFullPath());
        const wxString target =
            source.GetPath() + wxFileName::GetPathSeparator() + source.GetName() + L".vsmp";
        wxString reason;
        if (RenameWithoutReplacing(source.GetFullPath(), target, reason, &error)) {
            // Recorded relative to the archive folder, in the same list the folder renames are
            // given.
            m_archiveRenames.push_back({ArchiveRelative(folder, source.GetFullPath()), ArchiveRelative(folder, target)});
        } else if (ok) {
            message = ArchiveConversionError(L"Unable to rename \"" + source.GetFullName() + L"\" to \"" +
                                             source.GetName() + L".vsmp\": " + reason + L".");
            diskError = error;
            ok = false;
        }
    }
    if (!ok)
        FailCheck(message, diskError);
    return ok;
}

CSello2::CSello2(const SCaps& caps)
    : CProductBase(L"Vesk Sello 2", caps), m_sampLibBankConfig(SelloBankConfig(caps))
{
    m_minOsVersion = 80;
    m_recommendedOsVersion = 100;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vs2b";
    m_backupDescription = L"Vesk Sello 2 Backup";
    m_lowestKey = 36;
    m_highestKey = 96;

    AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    auto* sampLib = new SPartitionSampLibV3();
    sampLib->AddConvertSpecVsmp();
    // Configurations 1 and 2 arrange samples by location without categories. Configuration 0 keeps
    // the partition's own settings and gets an additional "Transient" partition below.
    if (m_sampLibBankConfig != 0) {
        sampLib->m_locationBased = true;
        sampLib->m_hasCategories = false;
    }
    // NeedsConversion uses this pointer later to ask which file extensions can be converted.
    m_sampLib = sampLib;
    AddPartition(sampLib);

    if (m_sampLibBankConfig == 0) {
        auto* transient =
            new SPartitionSWave(PT_NATIVE, L"Transient", L"file", CFileSpec(L"vsmp3", CTag("vsmp")));
        transient->m_hasCategories = false;
        transient->m_checks.Clear();
        AddPartition(transient);
    }

    auto* program = new CPartitionProgramVS2();
    program->SetReferencedPartitions({1, L"Program Bundle", L"vs2pbundle"},
                                     SPartition::SNamingSpec(sampLib, nullptr, 4, 1, L"Slot", 1));
    AddStandardCategories(*program, {30, 36, 1, 34, 4, 5, 10, 6, 7, 8, 3, 9, 35, 11, 12, 13, 37, 14, 17});
    AddPartition(program);

    AddPartition(new SPartitionLive(TagSpec("vs2l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vs2s")));
    AddPartition(new SPartitionNative(L"E2P FFS"));
}

bool CSello2::NeedsConversion(const ILocalFileInfo& file)
{
    return m_sampLib->IsConvertibleExtension(file.GetExt());
}

uint32_t CSello2::CheckBackupContentVersion(int32_t kind, const wxString& folder, uint32_t)
{
    if (kind != 0)
        return 0;
    const wxString sep(wxFileName::GetPathSeparator());
    // 3 equals none of the configurations 0 to 2, so an archive with none of the three folders is
    // refused as a mismatch.
    uint32_t archiveConfig = 3;
    // Each configuration is recognised by one folder name, and the first one found decides.
    if (ArchiveFolderExists(folder, L"Samp Lib" + sep + L"Samples"))
        archiveConfig = 0;
    else if (ArchiveFolderExists(folder, L"Samp Lib" + sep + L"Brass_Wind Ens"))
        archiveConfig = 1;
    else if (ArchiveFolderExists(folder, L"Samp Lib" + sep + L"Brass Ensemble"))
        archiveConfig = 2;
    if (archiveConfig == m_sampLibBankConfig)
        return 0;
    m_checkMessage =
        L"The backup archive you have selected does not match the Samp Lib bank configuration of the "
        L"connected instrument.\n\nA converter is coming...";
    return 1;
}

int32_t CSello2::ConvertLocation(const CTag& tag, int32_t streamKind, int32_t category, int32_t bank,
                                 int32_t location, int32_t& newBank, int32_t& newLocation)
{
    // Returns 1 with the new bank and location untouched for other file types, for stream kinds
    // other than 1, and for configuration 0, which has no fixed sample places.
    if (tag != GetSampLibTypeTag() || streamKind != 1 || m_sampLibBankConfig == 0)
        return 1;
    // Configuration 1 uses the short row count and configuration 2 the full one, so a sample's
    // category, bank and location are mapped to fit the connected instrument.
    const uint32_t rows = m_sampLibBankConfig == 1 ? CATEGORY_BANK_ROWS_SHORT : CATEGORY_BANK_ROWS;
    MapSampleBank(category, bank, location, rows, newBank, newLocation);
    return 0;
}

} // namespace Kestor::Product
