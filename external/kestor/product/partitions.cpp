/*
 * Sets up the partition kinds by constructor chaining: each base constructor adds its file specs,
 * checks and display flags first, and the derived one then adds to them or overrides them. A
 * setting changed in a base therefore reaches every class below it that does not set it again. The
 * sample and piano classes differ mainly in the version ranges they admit, and they pass their
 * list texts on to the shared formatting functions. Only the last class examines a file itself.
 */
#include "kestor/product/partitions.h"

#include "kestor/base/constants.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

SPartitionNative::SPartitionNative(const wxString& name) : SPartition(PT_NATIVE, name, L"file")
{
    m_fileSpecs.Add(CFileSpec(L"*", CTag()));
    m_acceptsAnyFile = true;
    m_compareDates = true;
}

SPartitionFlash::SPartitionFlash(uint32_t type, const wxString& name, const wxString& itemNoun,
                                 const CFileSpec& spec)
    : SPartition(type, name, itemNoun)
{
    // One spec is the starting point; derived constructors may add more or swap it, as the version
    // 6 piano and version 4 sample classes do.
    m_fileSpecs.Add(spec);
    m_checks.Add(CCheckFileStatus(itemNoun));
}

SPartitionROMFlash::SPartitionROMFlash(uint32_t type, const wxString& name, const wxString& itemNoun,
                                       const CFileSpec& spec)
    : SPartitionFlash(type, name, itemNoun, spec)
{
    // Comes on top of the status check the flash base has already added, so both apply.
    m_checks.Add(CCheckFileCntNonZero(itemNoun));
    m_showDate = false;
}

SPartitionPedal::SPartitionPedal()
    : SPartitionROMFlash(PT_PIANO_PEDAL, L"Piano Pedal", L"file", CFileSpec(EXT_VPDL, GetPedalTypeTag()))
{
    m_hasCategories = false;
}

SPartitionUserE2P::SPartitionUserE2P(uint32_t type, const wxString& name, const wxString& itemNoun,
                                     const CFileSpec& spec)
    : SPartition(type, name, itemNoun)
{
    m_fileSpecs.Add(spec);
    m_checks.Add(CCheckFileStatus(itemNoun));
    // These flags are what sets user memory apart from SPartitionHiddenE2P, which is backed up too
    // but leaves m_hidden at its base value.
    m_inBackup = true;
    m_hidden = false;
    m_showDate = false;
}

SPartitionProgram::SPartitionProgram(const CFileSpec& spec)
    : SPartitionUserE2P(PT_PROGRAM, L"Program", L"program", spec)
{
}

SPartitionHiddenE2P::SPartitionHiddenE2P(uint32_t type, const wxString& name, const CFileSpec& spec)
    : SPartition(type, name, L"file")
{
    m_fileSpecs.Add(spec);
    m_inBackup = true;
    m_showDate = false;
    m_hasCategories = false;
}

SPartitionLive::SPartitionLive(const CFileSpec& spec) : SPartitionHiddenE2P(PT_LIVE, L"Live", spec) {}

SPartitionSettings::SPartitionSettings(const wxString& name, const CFileSpec& spec)
    : SPartitionHiddenE2P(PT_SETTINGS, name, spec)
{
}

SPartitionPiano::SPartitionPiano(const CFileSpec& spec)
    : SPartitionFlash(PT_PIANO, PARTITION_PIANO, L"piano", spec)
{
    // The flash base sets neither backup nor visibility, so both are switched on here, after it
    // has run.
    m_inBackup = true;
    m_hidden = false;
    m_locationBased = true;
    m_soundPartition = true;
    m_showDate = false;
    m_hasCategories = false;
}

wxString SPartitionPiano::FormatName(const wxString& name) const
{
    return StripVersionSuffix(name);
}

SPartitionPianoV5::SPartitionPianoV5()
    : SPartitionPiano(CFileSpec(EXT_VKLT, GetPianoTypeTag(), 500, 599, L"5.x"))
{
}

SPartitionPianoV6::SPartitionPianoV6()
{
    // Added to the 5.x spec of the V5 base, so this partition lists both ranges: 500 to 599 and
    // 600 to 699.
    m_fileSpecs.Add(CFileSpec(EXT_VKLT, GetPianoTypeTag(), 600, 699, L"6.x"));
}

SPartitionSampLib::SPartitionSampLib(const CFileSpec& spec)
    : SPartitionFlash(PT_SAMP_LIB, PARTITION_SAMP_LIB, L"sample", spec)
{
    m_inBackup = true;
    m_hidden = false;
    m_soundPartition = true;
    m_showInfo = true;
    m_compareDates = true;
    m_showDate = false;
    m_hasCategories = false;
}

wxString SPartitionSampLib::FormatCategory(int32_t category) const
{
    // The cast turns -1 into 0xFFFFFFFF, the key for which FormatSampleCategory gives an empty
    // text.
    return FormatSampleCategory(static_cast<uint32_t>(category));
}

wxString SPartitionSampLib::FormatName(const wxString& name) const
{
    return FormatSampleName(name, 0);
}

wxString SPartitionSampLib::FormatInfo(const wxString& name) const
{
    return FormatSampleInfo(name);
}

SPartitionSampLibV1::SPartitionSampLibV1()
    : SPartitionSampLib(CFileSpecSampLib(EXT_VSMP, GetSampLibTypeTag(), 0, 199, L"1.x"))
{
}

// The range starts at 0, not 200, so 1.x libraries remain admitted beside 2.x ones.
SPartitionSampLibV2::SPartitionSampLibV2()
    : SPartitionSampLib(CFileSpecSampLib(EXT_VSMP, GetSampLibTypeTag(), 0, 299, L"1.x or 2.x"))
{
}

SPartitionSampLibV3::SPartitionSampLibV3()
    : SPartitionSampLib(CFileSpec(EXT_VSMP3, GetSampLibTypeTag(), 300, 399, L"3.x"))
{
    // Must follow the SPartitionSampLib constructor, which switches categories off; V4 inherits
    // this setting.
    m_hasCategories = true;
}

wxString SPartitionSampLibV3::FormatName(const wxString& name) const
{
    // Mode 1 also cuts a version behind a single underscore or the last blank, which the mode 0 of
    // the base leaves in the name.
    return FormatSampleName(name, 1);
}

wxString SPartitionSampLibV3::FormatInfo(const wxString& name) const
{
    return FormatSampleInfoV3(name);
}

SPartitionSampLibV4::SPartitionSampLibV4()
{
    // The V3 constructor has already added its spec by now. It is taken out before the 4.x one
    // goes in, so the list does not keep both.
    m_fileSpecs.Remove(CFileSpec(EXT_VSMP3, GetSampLibTypeTag()));
    m_fileSpecs.Add(CFileSpec(EXT_VSMP4, GetSampLibTypeTag(), 400, 499, L"4.x"));
}

uint32_t SPartitionSampLibV4_NotV3Factory::CheckLocalFile(uint32_t version, const ILocalFileInfo& file,
                                                          wxString& message)
{
    // The version is tested first, so PeekLibrary runs only for versions 300 to 399. A version 3
    // library without the flag gets 0 here, and message is then left untouched.
    if (version >= 300 && version <= 399 && PeekLibrary(file.GetFullPath()).instrumentFlag) {
        message =
            L"VSMP v3 Factory Library files are not supported.\nPlease use VSMP v4 Factory Library files.";
        return 3;
    }
    return 0;
}

} // namespace Kestor::Product
