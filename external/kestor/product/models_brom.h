// The Brom family: the first Brom (product id 3) and Brom EX (8) in their OS
// variants, the Brom 2 (33), Brom 3 (38) and Brom 4 (46).
#pragma once

#include "kestor/product/partitions.h"
#include "kestor/product/piano_bank_model.h"
#include "kestor/product/post_info_hook.h"

#include <memory>

namespace Kestor::Product {

// Pianos "1" to "9", then "A", "B" ...
class CPartitionKltV5 : public SPartitionPianoV5 {
public:
    wxString FormatLocation(uint32_t location) const override;
};

class CPartitionKltV6 : public SPartitionPianoV6 {
public:
    wxString FormatLocation(uint32_t location) const override;
};

// Programs "01:1" to "01:5", "02:1" ...
class CPartitionProgramVB2 : public SPartitionUserE2P {
public:
    CPartitionProgramVB2();
    wxString FormatLocation(uint32_t location) const override;
};

// The models of the first Brom and the Brom EX; the variants differ only in
// the values their constructors set.
class CBromBase : public CPianoBankModel {
public:
    CBromBase(const wxString& name, const SCaps& caps);

    // Files of the two converter tags out of a container get the family's bank.
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

protected:
    Kestor::FileStream::CTag m_convertTag1;
    Kestor::FileStream::CTag m_convertTag2;
};

class CBrom : public CBromBase {
public:
    explicit CBrom(const SCaps& caps);
};

class CBrom_PreVKLTv5 : public CBromBase {
public:
    explicit CBrom_PreVKLTv5(const SCaps& caps);
};

// OS 3.12 to 3.99: no "vklt" pianos at all.
class CBromPreV400 : public CBromBase {
public:
    explicit CBromPreV400(const SCaps& caps);
};

class CBromEX : public CBromBase {
public:
    explicit CBromEX(const SCaps& caps);
};

class CBromEX_PreVKLTv5 : public CBromBase {
public:
    explicit CBromEX_PreVKLTv5(const SCaps& caps);
};

class CBrom2 : public CPianoBankModel {
public:
    explicit CBrom2(const SCaps& caps);

    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
    bool IsContentVersionSupported(uint32_t version) const override;
    // Also chooses the bank of the pianos of old bank 3.
    void SetContentVersion(uint32_t version) override;
    // Converts restores of content version 0 for an instrument of version 1.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;
    int32_t ConvertLocation(const Kestor::FileStream::CTag& tag, int32_t streamKind, int32_t category,
                            int32_t bank, int32_t location, int32_t& newBank, int32_t& newLocation) override;

    // Moves the Wurlitzer pianos of an unpacked backup from "EPiano2" to free
    // locations of bank 2; false with the check message set.
    bool ConvertPianoBanks(const wxString& folder);
    int32_t GetBank3Target() const { return m_bank3Target; }

private:
    int32_t m_bank3Target = 2;
};

class CBrom3 : public CPianoBankModel, public Kestor::FileManager::IPostInfoHook {
public:
    explicit CBrom3(const SCaps& caps);
    // Drops the hook handle: the file manager's partition no longer reaches it.
    ~CBrom3() override;

    bool AcceptsArchiveContentVersion(uint32_t archiveContentVersion) const override;
    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    // OS 2.25 with build 1904 and later.
    bool IsSampleEditorCompatible() const override;
    uint32_t SetHardwareValue(uint32_t value) override;
    bool IsContentVersionSupported(uint32_t version) const override;
    // Converts restores between content versions 4 and 5, prepares version-3
    // backups for version 4, refuses the rest.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;
    // On the hardware variants with renamed piano banks, also registers the
    // hook on the instrument's "Piano" partition.
    void OrderPartitions(const IPartitionSource& partitions) override;
    const SDependencySupport& GetDependencySupport() const override;

    // Names banks 3 and 5 of the piano partition "Clav" and "Misc".
    void OnPartitionInfo(Kestor::FileManager::IPartitionInfoEdit& info) override;

    // Re-banks the programs of an unpacked backup (50 programs per bank in
    // content version 4, 25 in 5): each is moved into the folder of its new
    // bank, every move noted for TakeArchiveRenames; 0 when done, 2 with the
    // check message set.
    uint32_t Backup_ConvertProgramBanks(const wxString& folder, uint32_t archiveVersion,
                                        uint32_t targetVersion);

    bool RenamesPianoBanks() const { return m_renamePianoBanks; }
    // The handle the file manager keeps a weak reference to.
    std::weak_ptr<Kestor::FileManager::IPostInfoHook> GetHookHandle() const { return m_hookHandle; }

protected:
    bool m_renamePianoBanks;

private:
    std::shared_ptr<Kestor::FileManager::IPostInfoHook> m_hookHandle;
    mutable SDependencySupport m_dependencySupport;
};

class CBrom4 : public CCategorySampleModel {
public:
    explicit CBrom4(const SCaps& caps);

    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
    const SDependencySupport& GetDependencySupport() const override;
};

// 0 with the newest variant of product id 3 or 8 the OS allows; 1 for other
// ids; 2 when the OS is below every variant's minimum.
uint32_t CreateBromVariant(const SCaps& caps, std::unique_ptr<CProductBase>& out);
// For ids 3 and 8: the minimum of the oldest and the recommendation of the newest variant.
bool GetBromSupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended);

} // namespace Kestor::Product
