/*
 * Describes one memory partition to the librarian: its column texts, the files it admits, its bank
 * and category order and the partitions its files depend on. Model constructors fill it in first,
 * and the queries then read that state. Linking two partitions writes to both sides: the referring
 * one gets slots and "uses" nouns, the referenced one gets "used by" nouns. GetViewInfo gathers
 * the flags and nouns into the panel settings and names the partition itself as formatter.
 */
#include "kestor/product/partition.h"

#include "kestor/base/constants.h"

#include <algorithm>

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

// Gives equal texts one shared index. Texts are only appended, so indexes already stored in slots
// stay valid.
uint32_t FindOrAddString(std::vector<wxString>& texts, const wxString& text)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return static_cast<uint32_t>(i);
    texts.push_back(text);
    return static_cast<uint32_t>(texts.size() - 1);
}

// Translates the answer of a file type list into the admission codes of the Check methods. Answers
// 1 and 2 both count as an unsupported type.
uint32_t AdmissionCode(uint32_t listAnswer)
{
    switch (listAnswer) {
    case 0:
        return 0;
    case 1:
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 5;
    }
}

} // namespace

wxString SPartition::SNaming::GetSlotText(uint32_t i) const
{
    // The slot fields are public, so the second test keeps the index inside the fixed array
    // whatever slotCount says.
    if (i >= slotCount || i >= kMaxSlots)
        return wxString();
    const SSlot& slot = slots[i];
    wxString text = slot.nameIndex < partitionNames.size() ? partitionNames[slot.nameIndex] : wxString();
    if (slotsLabelled && slot.labelIndex < labels.size())
        text += L" " + labels[slot.labelIndex];
    return text;
}

SPartition::SPartition(uint32_t type, const wxString& name, const wxString& itemNoun)
    : m_type(type), m_name(name), m_itemNoun(itemNoun)
{
}

SPartition::~SPartition() = default;

wxString SPartition::FormatLocation(uint32_t location) const
{
    // Locations count from 0 but are shown from 1.
    return wxString::Format(L"%u", location + 1);
}

wxString SPartition::FormatCategory(int32_t category) const
{
    // A category of -1 turns into 0xFFFFFFFF here and reads "Undefined" unless that id was added,
    // whereas GetStandardCategoryName gives an empty text for it.
    return GetCategoryName(static_cast<uint32_t>(category));
}

wxString SPartition::FormatName(const wxString& name) const
{
    return name;
}

wxString SPartition::FormatInfo(const wxString&) const
{
    return wxString();
}

wxString SPartition::FormatVersion(uint32_t version) const
{
    // All bits set means no version, so the column stays blank.
    if (version == 0xFFFFFFFFu)
        return wxString();
    if (version < 100)
        return wxString::Format(L"%u", version);
    // Only one trailing zero is dropped: 150 reads "1.5", 200 reads "2.0" and 109 stays "1.09".
    wxString text = wxString::Format(L"%u.%02u", version / 100, version % 100);
    if (text.EndsWith(L"0"))
        text.RemoveLast();
    return text;
}

wxString SPartition::FormatSize(uint32_t size) const
{
    // The limits are not the divisors: 4095 reads "4095 B", 4096 reads "4 KB", 999999 reads "977
    // KB" and 1000000 already reads "1.0 MB".
    if (size < 4096)
        return wxString::Format(L"%u B", size);
    if (size >= 1000000)
        return wxString::Format(L"%.1f MB", size / 1048576.0);
    return wxString::Format(L"%.0f KB", size / 1024.0);
}

// The base accepts every file and leaves the message alone; CheckFile reaches a derived
// partition's checks through this virtual method.
uint32_t SPartition::CheckLocalFile(uint32_t, const ILocalFileInfo&, wxString&)
{
    return 0;
}

bool SPartition::HasCategories() const
{
    // The flag alone is not enough: it starts out true, so a partition without any added category
    // is caught by the empty list.
    return !m_noCategories && !m_categoryList.empty() && m_hasCategories;
}

uint32_t SPartition::GetNoneCategory() const
{
    // Id 17 is "None" in GetStandardCategoryName and the id that CategoryItemLess sorts last; the
    // three must agree.
    return 17;
}

void SPartition::SortCategories()
{
    std::stable_sort(m_categoryList.begin(), m_categoryList.end(), CategoryItemLess);
}

void SPartition::AppendSlot(const wxString& partitionName, const wxString& label,
                            const std::vector<wxString>& partitions)
{
    // The table holds eight slots; a further one is dropped.
    if (m_naming.slotCount >= kMaxSlots)
        return;
    SSlot& slot = m_naming.slots[m_naming.slotCount];
    // Slots hold indexes, not texts, so slots of the same partition or label share one entry.
    slot.nameIndex = FindOrAddString(m_naming.partitionNames, partitionName);
    slot.labelIndex = FindOrAddString(m_naming.labels, label);
    slot.partitions = partitions;
    // One label that is not empty switches labels on for the whole table.
    if (!label.empty())
        m_naming.slotsLabelled = true;
    ++m_naming.slotCount;
}

// Builds the singular and plural texts side by side, as in "Piano/Sample" and "Pianos/Samples". A
// noun already found in the text is not added again.
void SPartition::AddUsesNoun(const wxString& noun)
{
    if (m_usesNouns.Find(noun) != wxNOT_FOUND)
        return;
    if (!m_usesNouns.empty()) {
        m_usesNouns += L"/";
        m_usesNounsPlural += L"/";
    }
    m_usesNouns += noun;
    m_usesNounsPlural += noun + L"s";
}

// Lays out the dependency slots in one of three shapes and links the partitions both ways. Null
// partitions in the spec are skipped. New slots go after those already in the table, but the
// "uses" nouns start afresh, so AddReferencedPartition has to come after this call or its noun is
// lost.
void SPartition::SetReferencedPartitions(const SBundleSpec& bundle, const SNamingSpec& spec)
{
    m_bundle = bundle;
    std::vector<SPartition*> referenced;
    if (spec.first)
        referenced.push_back(spec.first);
    if (spec.second)
        referenced.push_back(spec.second);

    // One slot stands for either partition: "Piano" and "Samp Lib" give the single slot
    // "Piano/Samp Lib", which also lists both names. With only one partition set, the next branch
    // makes a plain slot.
    if (referenced.size() == 2 && spec.sharing == 1 && spec.slotsPerPartition == 1) {
        AppendSlot(referenced[0]->GetName() + L"/" + referenced[1]->GetName(), wxString(),
                   {referenced[0]->GetName(), referenced[1]->GetName()});
    } else if (spec.slotsPerPartition <= 1) {
        for (SPartition* partition : referenced)
            AppendSlot(partition->GetName(), wxString(), {});
    } else {
        m_naming.slotWord = spec.word;
        // The label is the outer loop, so two slots per partition with letters give "Piano A",
        // "Samp Lib A", "Piano B", "Samp Lib B". Two partitions fill the table at four slots each.
        for (uint32_t c = 1; c <= spec.slotsPerPartition; ++c) {
            // Code 64 + 1 is "A", so letters start at the first slot just as numbers start at 1.
            const wxString label =
                spec.labelStyle == 1 ? wxString(wxUniChar(64 + c)) : wxString::Format(L"%u", c);
            for (SPartition* partition : referenced)
                AppendSlot(partition->GetName(), label, {});
        }
    }

    m_usesNouns.clear();
    m_usesNounsPlural.clear();
    for (SPartition* partition : referenced) {
        partition->AddReferencingPartition(*this);
        AddUsesNoun(partition->GetItemNoun());
    }
}

void SPartition::AddReferencedPartition(SPartition& partition, const wxString& label)
{
    // The slot word belongs to the layout made by SetReferencedPartitions and is dropped once a
    // slot with its own label is added.
    m_naming.slotWord.clear();
    AppendSlot(partition.GetName(), label, {});
    partition.AddReferencingPartition(*this);
    AddUsesNoun(partition.GetItemNoun());
}

// Replaces the bundle type and empties the "uses" nouns, but keeps the slots. Call it before
// AddReferencedPartition, which fills the nouns again.
void SPartition::SetBundleSpec(const SBundleSpec& bundle)
{
    m_bundle = bundle;
    m_usesNouns.clear();
    m_usesNounsPlural.clear();
}

void SPartition::AddReferencingPartition(const SPartition& other)
{
    // Set before the early return, so the partition counts as referenced even when the noun is
    // already listed.
    m_referenced = true;
    const wxString noun = other.GetItemNoun();
    if (m_usedByNouns.Find(noun) != wxNOT_FOUND)
        return;
    if (!m_usedByNouns.empty()) {
        m_usedByNouns += L"/";
        m_usedByNounsPlural += L"/";
    }
    m_usedByNouns += noun;
    m_usedByNounsPlural += noun + L"s";
}

void SPartition::AddCategory(uint32_t id, const wxString& name)
{
    m_categoryList.push_back({id, name});
    // For an id added twice the map keeps the first name, while the list holds both entries.
    m_categoryNames.emplace(id, name);
    // Sorting after each addition keeps the list in order at all times, and an override of
    // SortCategories takes effect here too.
    SortCategories();
}

// Argument n is the bank shown at display position n. Each bank should appear once, so that
// GetDisplayIndexOfBank and GetBankByDisplayIndex undo each other. With 2, 0, 1, 3, 4, 5, position
// 0 shows bank 2 and bank 0 is at position 1.
void SPartition::SetBankOrder(int32_t b0, int32_t b1, int32_t b2, int32_t b3, int32_t b4, int32_t b5)
{
    const int32_t banks[6] = {b0, b1, b2, b3, b4, b5};
    std::copy(banks, banks + 6, m_bankOrder);
    m_bankOrderEnabled = true;
}

void SPartition::AddConvertSpecVsmp()
{
    // Convertible types are kept apart from m_fileSpecs, so CheckExtension gives the same answer
    // as before.
    m_convertSpecs.Add(CFileSpec(EXT_VSMP, GetSampLibTypeTag()));
}

void SPartition::AddConvertSpecVsmp3()
{
    m_convertSpecs.Add(CFileSpec(EXT_VSMP3, GetSampLibTypeTag()));
}

wxString SPartition::GetCategoryName(uint32_t id) const
{
    const auto it = m_categoryNames.find(id);
    return it != m_categoryNames.end() ? it->second : wxString(L"Undefined");
}

int32_t SPartition::GetDisplayIndexOfBank(int32_t bank) const
{
    if (m_bankOrderEnabled)
        for (int32_t i = 0; i < 6; ++i)
            if (m_bankOrder[i] == bank)
                return i;
    // A bank missing from the table, or any bank when no order is set, keeps its own number.
    return bank;
}

int32_t SPartition::GetBankByDisplayIndex(int32_t position) const
{
    // Positions outside the table (and the markers -1 and -2) map to themselves.
    if (m_bankOrderEnabled && position >= 0 && position < 6)
        return m_bankOrder[position];
    return position;
}

// The first version check in the list decides; any later one is not looked at.
uint32_t SPartition::GetConversionVersion() const
{
    for (std::size_t i = 0; i < m_checks.GetCount(); ++i)
        if (const auto* check = dynamic_cast<const CCheckFileVersion*>(&m_checks[i]))
            return check->GetMinVersion();
    return 0;
}

int SPartition::GetIconIndex() const
{
    switch (m_type) {
    case PT_PIANO:
        return 6;
    case PT_SAMP_LIB:
        return 7;
    case PT_PROGRAM:
        return 10;
    case PT_PAGED_PROGRAM:
        return 11;
    case PT_SYNTH:
        return 12;
    case PT_SONG:
        return 13;
    case PT_SETTINGS:
        return 5;
    case PT_ORGAN_PRESETS:
        return 14;
    // Types without a case of their own share icon 0, among them PT_ORGAN_PRESET, which is not the
    // PT_ORGAN_PRESETS handled above.
    default:
        return 0;
    }
}

uint32_t SPartition::CheckExtension(const wxString& extension) const
{
    return AdmissionCode(m_fileSpecs.CheckExtension(extension));
}

uint32_t SPartition::CheckTypeTag(const CTag& tag) const
{
    return AdmissionCode(m_fileSpecs.CheckTypeTag(tag));
}

uint32_t SPartition::CheckVersion(const CTag& tag, uint32_t version) const
{
    return AdmissionCode(m_fileSpecs.CheckVersion(tag, version));
}

bool SPartition::IsConvertibleExtension(const wxString& extension) const
{
    return m_convertSpecs.HasExtension(extension);
}

wxString SPartition::DescribeFileType(const CTag& tag, uint32_t version) const
{
    return m_fileSpecs.GetExtensionForTag(tag, version);
}

SFileFilter SPartition::GetFileDialogFilter() const
{
    SFileFilter filter;
    filter.SetDescription(m_name + L" files");
    for (std::size_t i = 0; i < m_fileSpecs.GetCount(); ++i)
        filter.AddWildcard(m_fileSpecs[i].GetExtension());
    // Convertible types are offered as well, so that a user can pick a file that has to be
    // converted first.
    for (std::size_t i = 0; i < m_convertSpecs.GetCount(); ++i)
        filter.AddWildcard(m_convertSpecs[i].GetExtension());
    return filter;
}

SFileFilter SPartition::GetBundleDialogFilter() const
{
    SFileFilter filter;
    filter.SetDescription(m_bundle.description + L" files");
    filter.AddWildcard(m_bundle.extension);
    return filter;
}

void SPartition::GetViewInfo(const SPartitionInfoFlags& info, uint32_t protocolVersion,
                             Kestor::FileManager::View::SViewSettings& settings) const
{
    // The settings refer back to this partition, so it has to outlive them.
    settings.formatter = this;
    // Option bytes, in order (9 and 11 are the caller's).
    settings.dateColumn = m_showDate;
    settings.infoColumn = m_showInfo;
    // The column follows the flag alone, while editing below also needs a category list and
    // protocol 4. A partition can therefore show categories that cannot be edited.
    settings.categoryColumn = m_hasCategories;
    settings.versionColumn = m_showVersion;
    settings.categoryEditable = protocolVersion >= 4 && HasCategories();
    settings.focusSupported = protocolVersion >= 4;
    settings.dependencies = info.flag20;
    settings.cleanAndFormat = protocolVersion >= 5;
    settings.anyBankDrop = m_locationBased;
    settings.spannedFiles = m_current;
    // Needs flag20 clear, so substitution and dependencies are never on together.
    settings.substitution = protocolVersion >= 6 && !info.flag20 && m_soundPartition;
    // Words: the partition's own, then those of the partitions on the other side.
    settings.itemWord = m_itemNoun;
    // A sound partition names the files that use it; any other partition names the files it uses.
    settings.itemWordAlt = m_soundPartition ? m_usedByNouns : m_usesNouns;
    settings.itemWordPlural = m_soundPartition ? m_usedByNounsPlural : m_usesNounsPlural;
    // Flag bytes, in order.
    settings.categoryListOrder = m_type == PT_SAMP_LIB;
    settings.deepDependencyCheck = m_type == PT_SONG;
    settings.duplicateCommand = info.flag12;
    settings.transferCommands = m_type != PT_SONG;
    settings.duplicateNamesAllowed = info.flag16;
}

bool CategoryItemLess(const SCategoryItem& a, const SCategoryItem& b)
{
    // Testing a first makes two entries of id 17 compare as equal, which the sort needs for a
    // consistent order.
    if (a.id == 17)
        return false;
    if (b.id == 17)
        return true;
    const int order = a.name.compare(b.name);
    if (order != 0)
        return order < 0;
    // Names can repeat: "Wind" is both id 2 and id 37 in the standard list, and the lower id goes
    // first.
    return a.id < b.id;
}

wxString GetStandardCategoryName(int32_t id)
{
    // The position in this array is the category id, so new names may only go at the end.
    static const wchar_t* const names[] = {L"Acoustic",
                                           L"Bass",
                                           L"Wind",
                                           L"Drum/Perc",
                                           L"Fantasy",
                                           L"FX",
                                           L"Lead",
                                           L"Organ",
                                           L"Pad",
                                           L"Piano",
                                           L"Guitar/Plucked",
                                           L"String",
                                           L"Synth",
                                           L"Vocal",
                                           L"User",
                                           L"User 2",
                                           L"User 3",
                                           L"None",
                                           L"B3",
                                           L"Farf",
                                           L"Vx",
                                           L"Grand",
                                           L"Upright",
                                           L"EPiano",
                                           L"Wurl",
                                           L"Clav/Hps",
                                           L"Pipe",
                                           L"Clavinet",
                                           L"Harpsichord",
                                           L"EGrand",
                                           L"Arpeggio",
                                           L"Pedal",
                                           L"Split",
                                           L"ClkSync",
                                           L"Brass",
                                           L"Sequence",
                                           L"Accordion/Harm",
                                           L"Wind",
                                           L"Orchestral",
                                           L"Keys",
                                           L"Misc",
                                           L"Combi",
                                           L"Guitar",
                                           L"User",
                                           L"Synth Bass",
                                           L"Synth Classic",
                                           L"Synth Pad"};
    // Has to come before the range test, which would report -1 as "Undefined".
    if (id == -1)
        return wxString();
    if (id < 0 || id >= static_cast<int32_t>(std::size(names)))
        return L"Undefined";
    return names[id];
}

} // namespace Kestor::Product
