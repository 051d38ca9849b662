// Description of one memory partition of an instrument model: file types,
// content checks, librarian flags, bank order, dependency slots, bundle type
// and categories. It is also the librarian's column formatter of its files.
#pragma once

#include "kestor/product/checks.h"
#include "kestor/product/file_spec.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/view_formatter.h"

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Kestor::Product {

struct SCategoryItem {
    uint32_t id = 0;
    wxString name;
};

// Bundle file type: kind 0 none, 1 files are packed with the files they use.
struct SBundleSpec {
    uint8_t kind = 0;
    wxString description; // "Program Bundle"
    wxString extension;   // without the dot: the file extension followed by "bundle"
};

// Partition type codes.
enum EPartitionType : uint32_t {
    PT_PIANO = 0,
    PT_SAMP_LIB = 1,
    PT_PROGRAM = 2,
    PT_PAGED_PROGRAM = 3,
    PT_SYNTH = 4,
    PT_ORGAN_PRESET = 5,
    PT_PIANO_PRESET = 6,
    PT_SONG = 7,
    PT_LIVE = 8,
    PT_SETTINGS = 9,
    PT_PIANO_PEDAL = 10,
    PT_ORGAN_PRESETS = 11,
    PT_PIPE = 12,
    PT_NATIVE = 13,
};

class SPartition : public Kestor::FileManager::View::IFormatter {
public:
    static constexpr uint32_t kMaxSlots = 8;

    struct SSlot {
        uint32_t nameIndex = 0;           // into SNaming::partitionNames
        uint32_t labelIndex = 0;          // into SNaming::labels
        std::vector<wxString> partitions; // filled only for a shared slot
    };

    // Dependency slots of the partition's files. The slot texts name the
    // partitions a slot refers to (the kinds) and the labels (the sub-kinds).
    struct SNaming {
        uint32_t slotCount = 0;
        bool slotsLabelled = false;
        wxString slotWord;
        std::vector<wxString> partitionNames;
        std::vector<wxString> labels;
        SSlot slots[kMaxSlots];

        // Partition name of slot i, followed by a blank and the label when labelled.
        wxString GetSlotText(uint32_t i) const;
    };

    struct SNamingSpec {
        SNamingSpec() = default;
        SNamingSpec(SPartition* first, SPartition* second, uint32_t slotsPerPartition, int32_t sharing,
                    const wxString& word, int32_t labelStyle)
            : first(first), second(second), slotsPerPartition(slotsPerPartition), sharing(sharing),
              word(word), labelStyle(labelStyle)
        {
        }
        SPartition* first = nullptr;
        SPartition* second = nullptr;
        uint32_t slotsPerPartition = 0;
        int32_t sharing = 0; // 1: one slot refers to either partition
        wxString word;
        int32_t labelStyle = 0; // 1 letters, otherwise numbers
    };

    SPartition(uint32_t type, const wxString& name, const wxString& itemNoun);
    SPartition(const SPartition&) = delete;
    SPartition& operator=(const SPartition&) = delete;

    // Column texts (IFormatter).
    wxString FormatLocation(uint32_t location) const override;
    wxString FormatCategory(int32_t category) const override;
    wxString FormatName(const wxString& name) const override;
    wxString FormatInfo(const wxString& name) const override;
    wxString FormatVersion(uint32_t version) const override;
    wxString FormatSize(uint32_t size) const override;
    ~SPartition() override;

    // 0 when the local file may be downloaded into the partition; otherwise a
    // result code with the message filled. version: the file's format version.
    virtual uint32_t CheckLocalFile(uint32_t version, const ILocalFileInfo& file, wxString& message);
    uint32_t CheckFile(uint32_t version, const ILocalFileInfo& file, wxString& message)
    {
        return CheckLocalFile(version, file, message);
    }
    virtual bool HasCategories() const;
    virtual uint32_t GetNoneCategory() const;
    virtual void SortCategories();

    // Building (model constructors only).
    void SetReferencedPartitions(const SBundleSpec& bundle, const SNamingSpec& spec);
    void AddReferencedPartition(SPartition& partition, const wxString& label);
    void SetBundleSpec(const SBundleSpec& bundle);
    void AddReferencingPartition(const SPartition& other);
    void AddCategory(uint32_t id, const wxString& name);
    void SetBankOrder(int32_t b0, int32_t b1, int32_t b2, int32_t b3, int32_t b4, int32_t b5);
    void AddConvertSpecVsmp();
    void AddConvertSpecVsmp3();

    // Queries.
    const wxString& GetName() const { return m_name; }
    uint32_t GetType() const { return m_type; }
    wxString GetItemNoun() const { return m_itemNoun; }
    wxString GetNounA() const { return m_usedByNouns; }
    wxString GetNounB() const { return m_usesNouns; }
    wxString GetNounC() const { return m_usedByNounsPlural; }
    wxString GetNounD() const { return m_usesNounsPlural; }
    uint8_t GetBundleKind() const { return m_bundle.kind; }
    wxString GetBundleDescription() const { return m_bundle.description; }
    wxString GetBundleExtension() const { return m_bundle.extension; }
    const SNaming& GetNaming() const { return m_naming; }
    const std::vector<SCategoryItem>& GetCategoryList() const { return m_categoryList; }
    // "Undefined" for an id the partition does not know.
    wxString GetCategoryName(uint32_t id) const;
    // Bank order: display position of a bank, and the bank shown at a position.
    int32_t GetDisplayIndexOfBank(int32_t bank) const;
    int32_t GetBankByDisplayIndex(int32_t position) const;
    int GetIconIndex() const;
    // The partition is saved by a backup.
    bool IsPartOfBackup() const { return m_inBackup; }
    // The lowest file version that needs no conversion: the minimum of the
    // partition's version check, 0 when it has none.
    uint32_t GetConversionVersion() const;

    // Admission: 0 accepted, 3 version not supported, 4 type not supported, 5 other.
    uint32_t CheckExtension(const wxString& extension) const;
    uint32_t CheckTypeTag(const Kestor::FileStream::CTag& tag) const;
    uint32_t CheckVersion(const Kestor::FileStream::CTag& tag, uint32_t version) const;
    bool IsConvertibleExtension(const wxString& extension) const;
    // Extension that the partition's file types give a file of that tag and version.
    wxString DescribeFileType(const Kestor::FileStream::CTag& tag, uint32_t version) const;
    SFileFilter GetFileDialogFilter() const;
    SFileFilter GetBundleDialogFilter() const;
    // Fills the settings of the partition's librarian panel; leaves the
    // option bytes 9 and 11 as the caller set them.
    void GetViewInfo(const SPartitionInfoFlags& info, uint32_t protocolVersion,
                     Kestor::FileManager::View::SViewSettings& settings) const;

    CFileSpecList m_fileSpecs;
    CFileSpecList m_convertSpecs;
    CCheckList m_checks;
    bool m_acceptsAnyFile = false;
    bool m_inBackup = false;
    bool m_hidden = true;
    bool m_current = false;
    bool m_bankOrderEnabled = false;
    int32_t m_bankOrder[6] = {0, 0, 0, 0, 0, 0};
    bool m_locationBased = false;
    bool m_showInfo = false;
    bool m_showDate = true;
    bool m_hasCategories = true;
    bool m_showVersion = true;
    bool m_mixedTypes = false;
    bool m_soundPartition = false;
    bool m_referenced = false;
    bool m_compareDates = false;
    SBundleSpec m_bundle;
    SNaming m_naming;
    bool m_noCategories = false;

protected:
    uint32_t m_type;
    wxString m_name;
    wxString m_itemNoun;
    wxString m_usedByNouns;
    wxString m_usesNouns;
    wxString m_usedByNounsPlural;
    wxString m_usesNounsPlural;
    std::vector<SCategoryItem> m_categoryList;
    std::map<uint32_t, wxString> m_categoryNames;

private:
    void AppendSlot(const wxString& partitionName, const wxString& label,
                    const std::vector<wxString>& partitions);
    void AddUsesNoun(const wxString& noun);
};

// Category order: id 17 ("None") last, the others by name, then by id.
bool CategoryItemLess(const SCategoryItem& a, const SCategoryItem& b);
// The standard name of a category id of the models' category lists; "" for
// -1 (0xFFFFFFFF), "Undefined" for an unknown id.
wxString GetStandardCategoryName(int32_t id);

} // namespace Kestor::Product
