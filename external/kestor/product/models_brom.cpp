/*
 * Builds the models of one instrument family: the constructors fill in OS range, backup naming and
 * partitions, choosing file types, bundles and checks from the version and hardware numbers in the
 * caps. The two oldest products come in OS variants, picked at the end from a ladder listed newest
 * first. SetHardwareValue settles the key range of the later models, and the content version
 * steers the bank conversion of one and the dependency order of another. ConvertLocation gives a
 * piano a new bank and keeps its location. Partitions that others refer to are created first,
 * because the naming specs take their pointers.
 */
#include "kestor/product/models_brom.h"

#include "kestor/product/categories.h"
#include "kestor/product/checks.h"
#include "kestor/product/model_helpers.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/product_factory.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

constexpr SPianoBankMap kBromBanks = {{0, 5, 0, 1, 2, 3, 4, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 0};
// Bank 3 is chosen by the content version (CBrom2::m_bank3Target).
constexpr SPianoBankMap kBrom2Banks = {{3, 0, 2, 2, 4, 0, 1, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 3};
// Differs from kBrom4Banks in where 4 and 5 stand, so the two tables can't be swapped even though
// entries 1 to 7 are equal.
constexpr SPianoBankMap kBrom3Banks = {{4, 0, 2, 2, 3, 0, 1, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5}, 4};
constexpr SPianoBankMap kBrom4Banks = {{5, 0, 2, 2, 3, 0, 1, 3, 5, 5, 5, 5, 5, 5, 4, 4, 5}, 5};

// "1" to "9", then "A", "B" ...; a location past the printable characters
// (no instrument has one) is shown as its number.
wxString PianoLocationText(uint32_t location)
{
    // 49 is the character "1", so location 0 gives "1" and location 8 gives "9".
    if (location <= 8)
        return wxString(wxUniChar(location + 49));
    // Location 9 gives 9 + 56 = 65, the letter "A". The bound is 126 - 56 = 70, which still gives
    // "~"; location 71 falls through and is shown as "72".
    if (location <= 0x7E - 56)
        return wxString(wxUniChar(location + 56));
    return wxString::Format(L"%u", location + 1);
}

// Paged programs: "%02d" of the location when flat, else page and slot.
class CPartitionPagedVB3 : public SPartitionUserE2P {
public:
    // The page size is a parameter because the Brom 3 has 5 slots per page and the Brom 4 has 8.
    CPartitionPagedVB3(const CFileSpec& spec, uint32_t slotsPerPage, bool flatLocations)
        : SPartitionUserE2P(PT_PAGED_PROGRAM, L"Program", L"program", spec), m_slotsPerPage(slotsPerPage),
          m_flatLocations(flatLocations)
    {
    }
    wxString FormatLocation(uint32_t location) const override
    {
        // Location 7 is "08" when flat. With 5 slots per page it is 7 / 5 + 1 = 2 and 7 % 5 + 1 =
        // 3, so "23"; with 8 slots it is "18".
        if (m_flatLocations)
            return wxString::Format(L"%02u", location + 1);
        else
            return wxString::Format(L"%u%u", location / m_slotsPerPage + 1, location % m_slotsPerPage + 1);
    }

private:
    uint32_t m_slotsPerPage;
    bool m_flatLocations;
};

// The Brom 3 synth presets keep their categories in the order they were added.
class CSynthPresetVB3 : public SPartitionUserE2P {
public:
    CSynthPresetVB3() : SPartitionUserE2P(PT_SYNTH, L"Synth", L"synth preset", TagSpec("vb3y")) {}
    void SortCategories() override {}
};

// Shared by the program and synth preset partitions of the Brom 4, so a change to the table
// reaches both.
void AddBrom4ProgramCategories(SPartition& partition)
{
    // The ids are not in numeric order: the rows are added from top to bottom, so their position,
    // not the id, decides the order in which the partition receives them.
    static const struct {
        uint32_t id;
        const wchar_t* name;
    } kCategories[] = {
        {9, L"Piano Acoustic"},   {23, L"Piano Electric"}, {7, L"Organ/Acc"},      {2, L"Wind/Brass"},
        {47, L"Wind/Brass Solo"}, {11, L"Strings"},        {48, L"Strings Solo"},  {42, L"Guitar/Plucked"},
        {3, L"Tuned Perc"},       {13, L"Choir/Vocal"},    {1, L"Bass"},           {44, L"Synth Bass"},
        {52, L"Synth Brass"},     {6, L"Synth Lead"},      {45, L"Synth Classic"}, {46, L"Synth Pad"},
        {51, L"Synth Piano"},     {49, L"Synth Strings"},  {30, L"Seq/Arp"},       {50, L"Mellotron"},
        {41, L"Combi"},           {40, L"Misc"},           {14, L"User"},          {17, L"<None>"},
    };
    for (const auto& category : kCategories)
        partition.AddCategory(category.id, category.name);
}

} // namespace

// The V5 and V6 piano partitions have different base classes, so each needs its own override; both
// use the same helper to keep the texts alike.
wxString CPartitionKltV5::FormatLocation(uint32_t location) const
{
    return PianoLocationText(location);
}

wxString CPartitionKltV6::FormatLocation(uint32_t location) const
{
    return PianoLocationText(location);
}

CPartitionProgramVB2::CPartitionProgramVB2()
    : SPartitionUserE2P(PT_PROGRAM, L"Program", L"program", TagSpec("vb2p"))
{
}

wxString CPartitionProgramVB2::FormatLocation(uint32_t location) const
{
    // Five programs to a page, both numbers counted from 1: location 7 gives 7 / 5 + 1 = 2 and 7 %
    // 5 + 1 = 3, shown as "02:3".
    return wxString::Format(L"%02u:%u", location / 5 + 1, location % 5 + 1);
}

// Sets up what the OS variants have in common. It runs before the body of a variant's constructor,
// which can therefore look up the "Piano" partition and change the settings made here.
CBromBase::CBromBase(const wxString& name, const SCaps& caps)
    : CPianoBankModel(name, caps, kBromBanks), m_convertTag1(GetPianoTypeTag()), m_convertTag2("vbp")
{
    m_backupExtension = L"vbb";
    m_backupDescription = L"Vesk Brom Backup";

    AddPartition(new SPartitionNative(L"Native (FFS)"));
    auto* piano = new SPartitionPiano(CFileSpec(L"vklt", CTag("vklt")));
    // The piano partition takes two file types, "vklt" and the older "vbp"; CBromPreV400 removes
    // the first again.
    piano->m_fileSpecs.Add(TagSpec("vbp"));
    // Only a starting value: the variants for newer OS versions clear it, some of them depending
    // on the exact OS.
    piano->m_current = true;
    piano->SetBankOrder(3, 4, 5, 0, 1, 2);
    AddPartition(piano);
    auto* program = new SPartitionProgram(TagSpec("vbpg"));
    program->m_hasCategories = false;
    AddPartition(program);
    auto* synth = new SPartitionUserE2P(PT_SYNTH, L"Synth", L"synth program", TagSpec("vbs"));
    synth->m_hasCategories = false;
    AddPartition(synth);
}

int32_t CBromBase::ConvertLocation(const CTag& tag, int32_t streamKind, int32_t, int32_t bank,
                                   int32_t location, int32_t& newBank, int32_t& newLocation)
{
    // Another tag or stream kind returns 1 and leaves both outputs untouched, so the caller must
    // not read them unless the result is 0.
    if ((tag != m_convertTag1 && tag != m_convertTag2) || (streamKind != 1 && streamKind != 2))
        return 1;
    newBank = m_pianoBanks.Map(bank);
    newLocation = location;
    return 0;
}

// OS versions are held as the version times 100, so 500 is 5.00 and the range 400 to 599 covers
// "4.x or 5.x".
CBrom::CBrom(const SCaps& caps) : CBromBase(L"Vesk Brom", caps)
{
    m_minOsVersion = 500;
    m_recommendedOsVersion = 508;
    m_maxOsVersion = OS_VERSION_NONE;
    FindPartition(L"Piano").m_current = false;
    SetFileSpecVersions(L"Piano", L"vklt", 400, 599, L"4.x or 5.x");
}

CBrom_PreVKLTv5::CBrom_PreVKLTv5(const SCaps& caps) : CBromBase(L"Vesk Brom", caps)
{
    m_minOsVersion = 400;
    m_recommendedOsVersion = 420;
    m_maxOsVersion = 499;
    // 0xFFFFFFFF has to be excluded by hand, since as an unsigned number it would pass the first
    // test. OS 4.11 keeps the flag set by CBromBase, while 4.12 clears it.
    if (caps.osVersion >= 412 && caps.osVersion != 0xFFFFFFFFu)
        FindPartition(L"Piano").m_current = false;
    SetFileSpecVersions(L"Piano", L"vklt", 400, 499, L"4.x");
}

// Undoes the "vklt" part of the base setup: the file type leaves the piano partition, and the
// converter tags are replaced to match.
CBromPreV400::CBromPreV400(const SCaps& caps) : CBromBase(L"Vesk Brom", caps)
{
    m_minOsVersion = 312;
    // No recommendation of its own: the oldest OS it takes.
    m_recommendedOsVersion = 312;
    m_maxOsVersion = 399;
    const CFileSpec piano(L"vklt", CTag("vklt"));
    // Looks through all partitions for the one that holds the file type and stops at the first
    // removal. The partition itself stays, with "vbp" as its remaining type.
    for (auto& entry : m_partitions)
        if (entry.second->m_fileSpecs.Remove(piano))
            break;
    // "vbp" moves to the first tag, replacing the one from GetPianoTypeTag. The second is
    // overwritten too, so ConvertLocation compares against these two values only.
    m_convertTag1 = CTag("vbp");
    m_convertTag2 = CTag("XXXX");
}

CBromEX::CBromEX(const SCaps& caps) : CBromBase(L"Vesk Brom EX", caps)
{
    m_minOsVersion = 550;
    m_recommendedOsVersion = 608;
    m_maxOsVersion = OS_VERSION_NONE;
    FindPartition(L"Piano").m_current = false;
    SetFileSpecVersions(L"Piano", L"vklt", 400, 599, L"4.x or 5.x");
}

// Its upper limit of 5.49 meets the minimum of 5.50 in CBromEX, so the two variants leave no gap
// between them.
CBromEX_PreVKLTv5::CBromEX_PreVKLTv5(const SCaps& caps) : CBromBase(L"Vesk Brom EX", caps)
{
    m_minOsVersion = 400;
    m_recommendedOsVersion = 516;
    m_maxOsVersion = 549;
    // The same test as in CBrom_PreVKLTv5, but the EX changes over at OS 5.10 instead of 4.12.
    if (caps.osVersion >= 510 && caps.osVersion != 0xFFFFFFFFu)
        FindPartition(L"Piano").m_current = false;
    SetFileSpecVersions(L"Piano", L"vklt", 400, 499, L"4.x");
}

CBrom2::CBrom2(const SCaps& caps) : CPianoBankModel(L"Vesk Brom 2", caps, kBrom2Banks)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 300;
    m_maxOsVersion = OS_VERSION_NONE;
    // The hardware number sits in the low 16 bits; the upper half is masked off here and in
    // SetHardwareValue, so the two must agree on the values.
    const uint32_t hardware = caps.hardwareValue & 0xFFFF;
    if (hardware >= 4 && hardware <= 6) {
        m_backupExtension = L"vb2exb";
        m_backupDescription = L"Vesk Brom 2 EX Backup";
    } else {
        m_backupExtension = L"vb2b";
        m_backupDescription = L"Vesk Brom 2 Backup";
    }
    // File transfer version 7 brings three things together: the pedal partition, the file version
    // checks and the bundles with their references. Below 7 the programs and synths are still
    // added, but without these.
    const bool newProtocol = caps.fileTransferVersion >= 7;

    AddPartition(new SPartitionNative(L"Piano (Native)"));
    SPartitionPiano* piano = nullptr;
    // OS 2.29 is the first to get the V6 piano partition; 2.28 still gets V5. Both format their
    // locations alike.
    if (caps.osVersion > 228)
        piano = new CPartitionKltV6();
    else
        piano = new CPartitionKltV5();
    AddPartition(piano);
    AddPartition(new SPartitionNative(L"Pedal (Native)"));
    if (newProtocol)
        AddPartition(MakeCheckedPedal());
    AddPartition(new SPartitionNative(L"Samp Lib (Native)"));
    SPartitionSampLib* sampLib = MakeSampLibV1OrV2(caps, 173, 771);
    // Both the OS and the build must be high enough: OS 1.72 with build 767 has no categories.
    sampLib->m_hasCategories = caps.osVersion >= 172 && caps.buildNumber >= 768;
    AddPartition(sampLib);

    // One check object is added to both programs and synths. The 6 appears twice, as the version
    // tested and as the number in the message, and must be changed in both places.
    const CCheckFileVersion versionCheck(
        6, wxString::Format(
               L"Tip: You have programs older than version %d in this instrument.\nTo enable the new "
               L"features such as Bundles, Substitute, Relink and Info, please convert.",
               6));
    auto* program = new CPartitionProgramVB2();
    auto* synth = new SPartitionUserE2P(PT_SYNTH, L"Synth", L"synth program", TagSpec("vb2s"));
    synth->m_hasCategories = false;
    if (newProtocol) {
        program->m_checks.Add(versionCheck);
        // Uses the piano and sample library pointers created above, so those partitions have to
        // exist by this point.
        program->SetReferencedPartitions({1, L"Program Bundle", L"vb2pb"},
                                         SPartition::SNamingSpec(piano, sampLib, 2, 2, L"Slot", 1));
        synth->m_checks.Add(versionCheck);
        synth->SetReferencedPartitions({1, L"Synth Program Bundle", L"vb2synthpb"},
                                       SPartition::SNamingSpec(sampLib, nullptr, 1, 1, L"Slot", 1));
    }
    AddProgramCategoriesA(*program);
    AddProgramCategoriesA(*synth);
    AddPartition(program);
    AddPartition(synth);
    AddPartition(new SPartitionLive(TagSpec("vb2l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vb2y")));
}

// Known numbers set the key range and return 0: 29 to 101 is 73 keys, 27 to 103 is 77 and 21 to
// 108 is 88. An unknown number returns 5 and leaves the range as it was.
uint32_t CBrom2::SetHardwareValue(uint32_t value)
{
    switch (value & 0xFFFF) {
    case 1:
    case 4:
    case 5:
        SetKeyRange(29, 101);
        return 0;
    case 2:
        SetKeyRange(27, 103);
        return 0;
    case 3:
    case 6:
        SetKeyRange(21, 108);
        return 0;
    default:
        return 5;
    }
}

// An instrument at version 1 takes versions 0 and 1, one at version 0 takes only 0, and one at
// another version takes none.
bool CBrom2::IsContentVersionSupported(uint32_t version) const
{
    if (m_contentVersion == 1)
        return version <= 1;
    if (m_contentVersion == 0)
        return version == 0;
    return false;
}

void CBrom2::SetContentVersion(uint32_t version)
{
    CProductBase::SetContentVersion(version);
    // Read later by ConvertLocation: on version 0 the pianos of bank 3 stay in 3, on later
    // versions they go to 2. Until this method has run, the default of 2 applies.
    m_bank3Target = version != 0 ? 2 : 3;
}

int32_t CBrom2::ConvertLocation(const CTag& tag, int32_t streamKind, int32_t, int32_t bank, int32_t location,
                                int32_t& newBank, int32_t& newLocation)
{
    if (!IsContainerPiano(tag, streamKind))
        return 1;
    // Bank 3 must be caught before the table is asked, because the table is constant and can't
    // follow the content version.
    newBank = bank == 3 ? m_bank3Target : m_pianoBanks.Map(bank);
    newLocation = location;
    return 0;
}

// The hook handle is a shared pointer to this object itself, with a deleter that does nothing. It
// exists so that others can hold weak references; it must not own the model, which would otherwise
// be deleted twice.
CBrom3::CBrom3(const SCaps& caps)
    : CPianoBankModel(L"Vesk Brom 3", caps, kBrom3Banks),
      m_renamePianoBanks((caps.hardwareValue & 0xFFFF) >= 3 && (caps.hardwareValue & 0xFFFF) <= 5),
      m_hookHandle(static_cast<Kestor::FileManager::IPostInfoHook*>(this),
                   [](Kestor::FileManager::IPostInfoHook*) {})
{
    m_minOsVersion = 250;
    m_recommendedOsVersion = 254;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vb3b";
    m_backupDescription = L"Vesk Brom 3 Backup";

    SPartitionPiano* piano = MakePiano(caps.osVersion <= 160);
    auto* sampLib = new SPartitionSampLibV3();
    sampLib->AddConvertSpecVsmp();
    m_sampLib = AddSoundPartitions(*this, piano, sampLib);

    auto* swave = new SPartitionROMFlash(PT_NATIVE, L"SWave", L"file", CFileSpec(L"vsmp3", CTag("vsmp")));
    swave->m_checks.Add(CCheckFileCnt(L"SWave file", 8));
    swave->m_checks.Add(CCheckFileStatus(L"SWave file"));
    swave->m_hasCategories = false;
    AddPartition(swave);

    // Either an old OS or an old build is enough for flat numbering: OS 1.37 with build 1072 shows
    // "08" where build 1073 shows "23".
    auto* program =
        new CPartitionPagedVB3(TagSpec("vb3f"), 5, caps.osVersion <= 136 || caps.buildNumber <= 1072);
    program->SetReferencedPartitions({1, L"Program Bundle", L"vb3fb"},
                                     SPartition::SNamingSpec(piano, sampLib, 2, 2, L"Slot", 1));
    AddProgramCategoriesA(*program);
    AddPartition(program);

    // Songs refer to programs, so the program partition has to be created before this.
    auto* song = new SPartitionUserE2P(PT_SONG, L"Song", L"song", TagSpec("vb3s"));
    song->SetReferencedPartitions({1, L"Song Bundle", L"vb3sbundle"},
                                  SPartition::SNamingSpec(program, nullptr, 5, 1, L"Program", 0));
    song->m_hasCategories = false;
    AddPartition(song);

    auto* synth = new CSynthPresetVB3();
    // Adds one category for each sample category, in index order. CSynthPresetVB3 keeps that
    // order, since its SortCategories does nothing.
    for (SCategoryIndex index = SCategoryIndex::Begin(); index != SCategoryIndex::End(); ++index) {
        const uint32_t key = MakeCategoryKey(index.GetEntry());
        synth->AddCategory(key, FormatSampleCategory(key));
    }
    synth->SetReferencedPartitions({1, L"Synth Bundle", L"vb3synthpb"},
                                   SPartition::SNamingSpec(sampLib, nullptr, 1, 1, L"Slot", 1));
    AddPartition(synth);

    AddPartition(new SPartitionLive(TagSpec("vb3l")));
    AddPartition(new SPartitionSettings(L"Settings", TagSpec("vb3t")));
    AddPartition(new SPartitionNative(L"E2P FFS"));
}

CBrom3::~CBrom3()
{
    // Done while the object is still whole. Once the last shared owner is gone, locking a weak
    // reference yields null instead of a pointer to a half-destroyed model.
    m_hookHandle.reset();
}

// One direction only: a version 4 archive is accepted by a version 5 instrument, but not the
// reverse. Equal versions also give false here.
bool CBrom3::AcceptsArchiveContentVersion(uint32_t archiveContentVersion) const
{
    return archiveContentVersion == 4 && m_contentVersion == 5;
}

bool CBrom3::IsSampleEditorCompatible() const
{
    return m_versionInfo.osVersion >= 225 && m_versionInfo.buildNumber >= 1904;
}

uint32_t CBrom3::SetHardwareValue(uint32_t value)
{
    const uint32_t hardware = value & 0xFFFF;
    // Set before the switch, so an unknown number clears it. OrderPartitions reads it, so a later
    // change has no effect on a hook already registered.
    m_renamePianoBanks = hardware >= 3 && hardware <= 5;
    switch (hardware) {
    case 0:
    case 1:
    case 3:
    case 4:
        SetKeyRange(29, 101);
        return 0;
    case 2:
    case 5:
        SetKeyRange(21, 108);
        return 0;
    default:
        // Unlike CBrom2, an unknown number gets the full 88 keys, but is still reported with 5.
        SetKeyRange(21, 108);
        return 5;
    }
}

bool CBrom3::IsContentVersionSupported(uint32_t version) const
{
    return version >= 3 && version <= 5;
}

void CBrom3::OrderPartitions(const IPartitionSource& partitions)
{
    CProductBase::OrderPartitions(partitions);
    if (!m_renamePianoBanks)
        return;
    // Not every partition source can take hooks. One that can't is left alone, and its banks keep
    // their names.
    const auto* host = dynamic_cast<const Kestor::FileManager::IPostInfoHookHost*>(&partitions);
    if (!host)
        return;
    const uint32_t count = partitions.GetPartitionCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (partitions.GetPartitionName(i) == L"Piano") {
            // Registers only the first partition named exactly "Piano" and then stops.
            host->SetPostInfoHook(i, m_hookHandle);
            return;
        }
    }
}

const SDependencySupport& CBrom3::GetDependencySupport() const
{
    // Filled in anew on each call because the content version can change: version 3 gives 1,
    // versions 4 and 5 give 0. The reference points to a member, so a later call can change what
    // an earlier caller sees.
    m_dependencySupport.hasDependencies = true;
    m_dependencySupport.setDependenciesAfterBundle = m_contentVersion < 4 ? 1 : 0;
    return m_dependencySupport;
}

// Reached through the hook that OrderPartitions registers, so it takes effect only on hardware 3
// to 5.
void CBrom3::OnPartitionInfo(Kestor::FileManager::IPartitionInfoEdit& info)
{
    info.SetBankName(3, L"Clav");
    info.SetBankName(5, L"Misc");
}

CBrom4::CBrom4(const SCaps& caps) : CCategorySampleModel(L"Vesk Brom 4", caps, kBrom4Banks)
{
    m_minOsVersion = 90;
    m_recommendedOsVersion = 100;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vb4b";
    m_backupDescription = L"Vesk Brom 4 Backup";

    SPartitionPiano* piano = MakePiano(false);
    SPartitionSampLib* sampLib = MakeLocationSampLib();
    m_sampLib = AddSoundPartitions(*this, piano, sampLib);

    auto* program = new CPartitionPagedVB3(TagSpec("vb4p"), 8, false);
    program->SetBundleSpec({1, L"Program Bundle", L"vb4pbundle"});
    // Each reference has a name of its own here, where the other partitions pass one label. Pianos
    // and samples alternate, so the order of these calls matters.
    program->AddReferencedPartition(*piano, L"Piano A");
    program->AddReferencedPartition(*sampLib, L"Synth A");
    program->AddReferencedPartition(*piano, L"Piano B");
    program->AddReferencedPartition(*sampLib, L"Synth B");
    program->AddReferencedPartition(*sampLib, L"Synth C");
    AddBrom4ProgramCategories(*program);
    AddPartition(program);

    auto* synth = new SPartitionUserE2P(PT_SYNTH, L"Synth Preset", L"synth preset", TagSpec("vb4y"));
    AddBrom4ProgramCategories(*synth);
    synth->SetReferencedPartitions({1, L"Synth Preset Bundle", L"vb4ybundle"},
                                   SPartition::SNamingSpec(sampLib, nullptr, 3, 1, L"Layer", 1));
    AddPartition(synth);

    auto* organ = new SPartitionUserE2P(PT_ORGAN_PRESET, L"Organ Preset", L"organ preset", TagSpec("vb4o"));
    AddStandardCategories(*organ, {18, 20, 19, 26, 17});
    AddPartition(organ);

    auto* pianoPreset =
        new SPartitionUserE2P(PT_PIANO_PRESET, L"Piano Preset", L"piano preset", TagSpec("vb4n"));
    AddStandardCategories(*pianoPreset, {21, 22, 23, 27, 40});
    // Added by hand because id 24 is given its own name here.
    pianoPreset->AddCategory(24, L"Digital");
    pianoPreset->SetReferencedPartitions({1, L"Piano Preset Bundle", L"vb4nbundle"},
                                         SPartition::SNamingSpec(piano, nullptr, 2, 1, L"Layer", 1));
    AddPartition(pianoPreset);

    AddPartition(new SPartitionLive(TagSpec("vb4l")));
    auto* settings = new SPartitionSettings(L"Settings", TagSpec("vb4t"));
    // Settings come in two file types, so the second is added to the spec list and the partition
    // is marked as mixed.
    settings->m_fileSpecs.Add(TagSpec("vb4g"));
    settings->m_mixedTypes = true;
    AddPartition(settings);
    AddPartition(new SPartitionNative(L"E2P FFS"));
}

uint32_t CBrom4::SetHardwareValue(uint32_t value)
{
    switch (value & 0xFFFF) {
    case 0:
    case 1:
        SetKeyRange(29, 101);
        return 0;
    case 2:
        SetKeyRange(21, 108);
        return 0;
    default:
        SetKeyRange(21, 108);
        return 5;
    }
}

const SDependencySupport& CBrom4::GetDependencySupport() const
{
    // Independent of the content version, so one constant serves all instances, unlike in CBrom3.
    static const SDependencySupport support{true, 0};
    return support;
}

uint32_t CreateBromVariant(const SCaps& caps, std::unique_ptr<CProductBase>& out)
{
    // The variants must be listed newest first. OS 4.50 is below the 5.00 of CBrom, so product 3
    // becomes CBrom_PreVKLTv5; OS 3.50 becomes CBromPreV400.
    if (caps.productId == 3)
        return MakeOsLadder<true, CBrom, CBrom_PreVKLTv5, CBromPreV400>(caps, out);
    if (caps.productId == 8)
        return MakeOsLadder<true, CBromEX, CBromEX_PreVKLTv5>(caps, out);
    // Clears the output, so a model from an earlier call can't be mistaken for the result.
    out.reset();
    return 1;
}

// Product 3 gives 312 and 508, product 8 gives 400 and 608. The type lists must match those in
// CreateBromVariant, or the reported range and the created models drift apart. Other ids return
// false without writing to the outputs.
bool GetBromSupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended)
{
    if (productId == 3)
        return LadderOsVersions<CBrom, CBrom_PreVKLTv5, CBromPreV400>(productId, min, recommended);
    if (productId == 8)
        return LadderOsVersions<CBromEX, CBromEX_PreVKLTv5>(productId, min, recommended);
    return false;
}

} // namespace Kestor::Product
