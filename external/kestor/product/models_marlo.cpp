/*
 * Builds the model objects for the Marlo pianos from the capabilities an instrument reports. A
 * model's constructor sets its OS limits and backup archive type, then adds its partitions in a
 * fixed order; where programs are bundled with pianos and samples, those partitions are made first
 * because the program partition refers to them. The Marlo 3 has one base constructor for the
 * shared work and two variants that fill in the OS limits. SetHardwareValue turns the hardware
 * value into a key range, and the functions at the end choose a variant or turn down an instrument
 * they do not handle.
 */
#include "kestor/product/models_marlo.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/product_factory.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

// Used by the Marlo 3, the Marlo 3 HP and the Marlo 4, so a change here reaches all three.
constexpr SPianoBankMap kMarlo3Banks = {{3, 0, 2, 3, 4, 0, 1, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 3};
// Differs from the Marlo 3 map in two entries, counted from 0: entry 3 is 2 instead of 3, and
// entry 7 is 5 instead of 4.
constexpr SPianoBankMap kMarlo5Banks = {{3, 0, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 3};
constexpr SPianoBankMap kMarlo6Banks = {{4, 0, 2, 2, 3, 0, 1, 3, 4, 4, 4, 4, 4, 4, 4, 5, 4}, 4};

// Ids 23 and 24 get their names here, so the standard ids are added in two calls around them. The
// resulting order is 18 to 22, 23, 24, 25, 14, 17.
void AddMarloCategories(SPartition& partition)
{
    AddStandardCategories(partition, {18, 19, 20, 21, 22});
    partition.AddCategory(23, L"EPiano1");
    partition.AddCategory(24, L"EPiano2");
    AddStandardCategories(partition, {25, 14, 17});
}

// The partitions the Marlo 3 and the Marlo 3 HP share around their piano,
// sample and program partitions.
void AddMarlo3Partitions(CProductBase& model, SPartitionPiano* piano, SPartitionSampLib* sampLib,
                         SPartition* program)
{
    // Both native partitions come first here, while the Marlo 5 places each native partition
    // beside the one it belongs to.
    model.AddPartition(new SPartitionNative(L"Native (Piano)"));
    model.AddPartition(new SPartitionNative(L"Native (Samp Lib)"));
    piano->m_current = true;
    model.AddPartition(piano);
    model.AddPartition(sampLib);
    AddMarloCategories(*program);
    model.AddPartition(program);
    auto* live = new SPartitionLive(TagSpec("vmli"));
    live->m_inBackup = false;
    model.AddPartition(live);
    auto* system = new SPartitionSettings(L"System", TagSpec("vmsy"));
    system->m_inBackup = false;
    model.AddPartition(system);
    auto* presets = new SPartitionUserE2P(PT_ORGAN_PRESETS, L"Organ Presets", L"preset", TagSpec("vmop"));
    presets->m_locationBased = true;
    presets->m_hasCategories = false;
    model.AddPartition(presets);
}

} // namespace

CPartitionProgramM3::CPartitionProgramM3()
    : SPartitionUserE2P(PT_PROGRAM, L"Program", L"program", TagSpec("vmpg"))
{
}

// Two programs share a number: location 0 gives "1A", and location 3 gives 3 / 2 + 1 = 2 and 'A' +
// 1, so "2B".
wxString CPartitionProgramM3::FormatLocation(uint32_t location) const
{
    return wxString::Format(L"%u%c", location / 2 + 1, static_cast<wchar_t>(L'A' + location % 2));
}

CPartitionProgramM3HP::CPartitionProgramM3HP(const CFileSpec& spec)
    : SPartitionUserE2P(PT_PROGRAM, L"Program", L"program", spec)
{
}

// Four programs to a bank, both parts counted from 1: location 5 gives 5 / 4 + 1 = 2 and 5 % 4 + 1
// = 2, so "02:2". The Marlo 4 inherits this form.
wxString CPartitionProgramM3HP::FormatLocation(uint32_t location) const
{
    return wxString::Format(L"%02u:%u", location / 4 + 1, location % 4 + 1);
}

CPartitionProgramM4::CPartitionProgramM4() : CPartitionProgramM3HP(TagSpec("vm4p")) {}

wxString SPartitionSampLibMarlo5_V2::FormatLocation(uint32_t location) const
{
    // Past "Z9" (no instrument has such a location) the number is shown.
    if (location < 99 || location >= 99 + 26 * 10)
        return wxString::Format(L"%u", location + 1);
    // Location 98 is still the plain "99" and 99 starts the letters at "A0". Location 112 is 13
    // past that start, so 13 / 10 picks 'B' and 13 % 10 gives "B3". The last lettered location is
    // 358, "Z9".
    return wxString::Format(L"%c%u", static_cast<wchar_t>(L'A' + (location - 99) / 10), (location - 99) % 10);
}

wxString SPartitionProgramVM6::FormatLocation(uint32_t location) const
{
    // Location 7 gives "24". With no separator the last digit is the place in the bank and all
    // digits before it are the bank, so location 36 reads "101", bank 10 place 1.
    return wxString::Format(L"%u%u", location / 4 + 1, location % 4 + 1);
}

CMarlo3Base::CMarlo3Base(const SCaps& caps) : CPianoBankModel(L"Vesk Marlo 3", caps, kMarlo3Banks)
{
    // These limits only hold until the variant's constructor body, which runs after this one and
    // overwrites all three. A new variant must do the same, as no real OS number reaches this
    // minimum.
    m_minOsVersion = 0xFFFFFFFFu;
    m_recommendedOsVersion = 0xFFFFFFFFu;
    m_maxOsVersion = 0xFFFFFFFFu;
    m_backupExtension = L"vmb";
    m_backupDescription = L"Vesk Marlo 3 Backup";
    AddMarlo3Partitions(*this, new SPartitionPiano(CFileSpec(L"vklt", CTag("vklt"))),
                        MakeSampLibV1OrV2(caps, 311, 364), new CPartitionProgramM3());
}

// Only the low 16 bits count, so 0x20001 is handled as 1. Value 1 gives keys 36 to 96, 61 keys
// with both ends; value 2 gives 29 to 101, 73 keys. Any other value returns 5 and leaves the key
// range as it was.
uint32_t CMarlo3Base::SetHardwareValue(uint32_t value)
{
    switch (value & 0xFFFF) {
    case 1:
        SetKeyRange(36, 96);
        return 0;
    case 2:
        SetKeyRange(29, 101);
        return 0;
    default:
        return 5;
    }
}

CMarlo3::CMarlo3(const SCaps& caps) : CMarlo3Base(caps)
{
    m_minOsVersion = 250;
    m_recommendedOsVersion = 314;
    m_maxOsVersion = OS_VERSION_NONE;
    // The base constructor has already added the piano partition with its "vklt" file spec, which
    // this call names. The older variant makes the same call with 499 as the upper end, shutting
    // out version 5 pianos.
    SetFileSpecVersions(L"Piano", L"vklt", 400, 599, L"4.x or 5.x");
}

CMarlo3_PreVKLTv5::CMarlo3_PreVKLTv5(const SCaps& caps) : CMarlo3Base(caps)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 206;
    m_maxOsVersion = 206;
    SetFileSpecVersions(L"Piano", L"vklt", 400, 499, L"4.x");
}

CMarlo3HP::CMarlo3HP(const SCaps& caps) : CPianoBankModel(L"Vesk Marlo 3 HP", caps, kMarlo3Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 314;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vmb";
    m_backupDescription = L"Vesk Marlo 3 Backup";
    // The piano partition differs from the Marlo 3's, and the program partition shows locations as
    // "01:1" instead of "1A", though both models use the "vmpg" tag.
    AddMarlo3Partitions(*this, new SPartitionPianoV5(), MakeSampLibV1OrV2(caps, 313, 132),
                        new CPartitionProgramM3HP(TagSpec("vmpg")));
}

uint32_t CMarlo3HP::SetHardwareValue(uint32_t value)
{
    // 3 is the one value accepted here, and it is one that the plain Marlo 3 turns down.
    if ((value & 0xFFFF) != 3)
        return 5;
    SetKeyRange(29, 101);
    return 0;
}

CMarlo4::CMarlo4(const SCaps& caps) : CPianoBankModel(L"Vesk Marlo 4", caps, kMarlo3Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 120;
    m_maxOsVersion = OS_VERSION_NONE;
    if (caps.hardwareValue == 1) {
        m_backupExtension = L"vm4db";
        m_backupDescription = L"Vesk Marlo 4D Backup";
    } else {
        m_backupExtension = L"vm4b";
        m_backupDescription = L"Vesk Marlo 4SW/HP Backup";
    }

    AddPartition(new SPartitionNative(L"Piano (Native)"));
    AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    auto* piano = new SPartitionPianoV5();
    AddPartition(piano);
    SPartitionSampLib* sampLib = MakeSampLibV1OrV2(caps, 119, 204);
    AddPartition(sampLib);
    auto* program = new CPartitionProgramM4();
    // The bundle naming takes pointers to the piano and sample partitions, so both must exist
    // before this call.
    program->SetReferencedPartitions({1, L"Program Bundle", L"vm4pb"},
                                     SPartition::SNamingSpec(piano, sampLib, 1, 1, L"Slot", 1));
    AddMarloCategories(*program);
    AddPartition(program);
    AddPartition(new SPartitionLive(TagSpec("vm4l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vm4s")));
}

// Accepts the same three values as CreateMarlo4, again by the low 16 bits; another value returns 5
// without touching the key range.
uint32_t CMarlo4::SetHardwareValue(uint32_t value)
{
    switch (value & 0xFFFF) {
    case 1:
        SetKeyRange(36, 96);
        return 0;
    case 2:
    case 3:
        SetKeyRange(29, 101);
        return 0;
    default:
        return 5;
    }
}

CMarlo5::CMarlo5(const SCaps& caps) : CPianoBankModel(L"Vesk Marlo 5", caps, kMarlo5Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 140;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vm5b";
    m_backupDescription = L"Vesk Marlo 5 Backup";

    AddPartition(new SPartitionNative(L"Piano (Native)"));
    SPartitionPiano* piano = MakePiano(caps.osVersion <= 144);
    AddPartition(piano);
    AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    auto* sampLib = new SPartitionSampLibMarlo5_V2();
    sampLib->m_hasCategories = caps.osVersion >= 101 && caps.buildNumber >= 379;
    AddPartition(sampLib);

    auto* program = new SPartitionProgram(TagSpec("vm5p"));
    program->m_hasCategories = false;
    program->SetReferencedPartitions({1, L"Program Bundle", L"vm5pbundle"},
                                     SPartition::SNamingSpec(piano, sampLib, 1, 2, L"Slot", 1));
    AddMarloCategories(*program);
    AddPartition(program);

    auto* setList = new SPartitionUserE2P(PT_SONG, L"Set List", L"song", TagSpec("vm5t"));
    setList->m_hasCategories = false;
    // With a file-transfer version below 9 the set list is still added, so the partition order
    // stays the same, but it is hidden and gets no song bundle. From 9 on a song bundle refers to
    // the program partition, which is why that one is made first.
    if (caps.fileTransferVersion < 9)
        setList->m_hidden = true;
    else
        setList->SetReferencedPartitions({1, L"Song Bundle", L"vm5tbundle"},
                                         SPartition::SNamingSpec(program, nullptr, 4, 1, L"Program", 1));
    AddPartition(setList);

    AddPartition(new SPartitionLive(TagSpec("vm5l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vm5s")));
}

uint32_t CMarlo5::SetHardwareValue(uint32_t value)
{
    // Values count from 0 here, unlike on the Marlo 4: 0 is the 61-key range and 1 and 2 the
    // 73-key range.
    switch (value & 0xFFFF) {
    case 0:
        SetKeyRange(36, 96);
        return 0;
    case 1:
    case 2:
        SetKeyRange(29, 101);
        return 0;
    default:
        return 5;
    }
}

uint32_t CMarlo5::CheckBackupContentVersion(int32_t kind, const wxString& folder, uint32_t)
{
    if (kind != 0)
        return 0;
    bool ok = true;
    wxString message;
    // Goes through all four folders even after a failure, so the others still get their new names.
    // Only the first failure is passed to FailCheck; later ones change neither the message nor the
    // result of 2.
    for (int n = 1; n <= 4; ++n) {
        int diskError = 0;
        const bool moved = RenameArchiveFolder(folder, wxString::Format(L"Set List/Bank %d", n),
                                               wxString::Format(L"Set List/Set List %d", n), message,
                                               m_archiveRenames, &diskError);
        if (!moved && ok) {
            FailCheck(message, diskError);
            ok = false;
        }
    }
    return ok ? 0 : 2;
}

const SDependencySupport& CMarlo5::GetDependencySupport() const
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and every Marlo 5 object shares it.
    static const SDependencySupport support{true, 1};
    return support;
}

CMarlo6::CMarlo6(const SCaps& caps) : CPianoBankModel(L"Vesk Marlo 6", caps, kMarlo6Banks)
{
    m_minOsVersion = 250;
    m_recommendedOsVersion = 250;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vm6b";
    m_backupDescription = L"Vesk Marlo 6 Backup";

    SPartitionPiano* piano = MakePiano(caps.osVersion <= 120);
    auto* sampLib = new SPartitionSampLibV3();
    sampLib->AddConvertSpecVsmp();
    auto* program = new SPartitionProgramVM6(TagSpec("vm6p"));
    AddProgramCategoriesA(*program);
    // The shared helper adds the partitions and returns the sample partition that m_sampLib keeps.
    // The program's categories are filled in before it is handed over.
    m_sampLib = AddPianoModelPartitions(*this, piano, sampLib, program, {1, L"Program Bundle", L"vm6pbundle"},
                                        1, "vm6l", "vm6t");
}

bool CMarlo6::IsSampleEditorCompatible() const
{
    return m_versionInfo.osVersion >= 215 && m_versionInfo.buildNumber >= 607;
}

uint32_t CMarlo6::SetHardwareValue(uint32_t value)
{
    // The 73 keys run from 28 to 100 here, one lower at both ends than on the other Marlo models.
    switch (value & 0xFFFF) {
    case 0:
    case 1:
        SetKeyRange(28, 100);
        return 0;
    case 2:
        SetKeyRange(36, 96);
        return 0;
    default:
        return 5;
    }
}

const SDependencySupport& CMarlo6::GetDependencySupport() const
{
    static const SDependencySupport support{true, 0};
    return support;
}

uint32_t CreateMarlo3Variant(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    if (caps.productId != 7)
        return 1;
    // The variants are listed from newest to oldest, the same order as in
    // GetMarlo3SupportedOsVersions; keep the two lists alike when adding one.
    return MakeOsLadder<true, CMarlo3, CMarlo3_PreVKLTv5>(caps, out);
}

bool GetMarlo3SupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended)
{
    // For another product id both outputs keep their old values. For id 7 they become 100, from
    // the older variant, and 314, from the newer.
    if (productId != 7)
        return false;
    return LadderOsVersions<CMarlo3, CMarlo3_PreVKLTv5>(productId, min, recommended);
}

uint32_t CreateMarlo4(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    const uint32_t hardware = caps.hardwareValue & 0xFFFF;
    if (hardware < 1 || hardware > 3) {
        // Drops a model the caller may still hold, whereas CreateMarlo3Variant leaves out alone
        // when it refuses an id.
        out.reset();
        return 1;
    }
    out = std::make_unique<CMarlo4>(caps);
    return 0;
}

} // namespace Kestor::Product
