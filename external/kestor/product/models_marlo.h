// The Marlo family: Marlo 3 (product id 7) in two OS variants, Marlo 3 HP
// (11), Marlo 4 (35), Marlo 5 (39) and Marlo 6 (41).
#pragma once

#include "kestor/product/partitions.h"
#include "kestor/product/piano_bank_model.h"

#include <memory>

namespace Kestor::Product {

// Programs "1A", "1B", "2A" ...
class CPartitionProgramM3 : public SPartitionUserE2P {
public:
    CPartitionProgramM3();
    wxString FormatLocation(uint32_t location) const override;
};

// Programs "01:1" to "01:4", "02:1" ...
class CPartitionProgramM3HP : public SPartitionUserE2P {
public:
    explicit CPartitionProgramM3HP(const CFileSpec& spec);
    wxString FormatLocation(uint32_t location) const override;
};

class CPartitionProgramM4 : public CPartitionProgramM3HP {
public:
    CPartitionProgramM4();
};

// Samples "1" to "99", then "A0" to "A9", "B0" ...
class SPartitionSampLibMarlo5_V2 : public SPartitionSampLibV2 {
public:
    wxString FormatLocation(uint32_t location) const override;
};

// Programs "11" to "14", "21" ...
class SPartitionProgramVM6 : public SPartitionProgram {
public:
    using SPartitionProgram::SPartitionProgram;
    wxString FormatLocation(uint32_t location) const override;
};

// Never made by itself: the factory makes one of the two variants below.
class CMarlo3Base : public CPianoBankModel {
public:
    explicit CMarlo3Base(const SCaps& caps);
    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
};

// OS 2.50 on: pianos of versions 4 and 5.
class CMarlo3 : public CMarlo3Base {
public:
    explicit CMarlo3(const SCaps& caps);
};

// OS 1.00 to 2.06: pianos of version 4 only.
class CMarlo3_PreVKLTv5 : public CMarlo3Base {
public:
    explicit CMarlo3_PreVKLTv5(const SCaps& caps);
};

class CMarlo3HP : public CPianoBankModel {
public:
    explicit CMarlo3HP(const SCaps& caps);
    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
};

// Hardware value 1 is the Marlo 4D, with a backup archive type of its own.
class CMarlo4 : public CPianoBankModel {
public:
    explicit CMarlo4(const SCaps& caps);
    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
};

class CMarlo5 : public CPianoBankModel {
public:
    explicit CMarlo5(const SCaps& caps);
    bool HasUniqueFileNames() const override { return true; }
    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
    bool IsContentVersionSupported(uint32_t version) const override { return version < 2; }
    // A restore moves the archive's "Set List/Bank n" folders to "Set List/Set List n";
    // 2 with a message when a folder cannot be moved.
    uint32_t CheckBackupContentVersion(int32_t kind, const wxString& folder,
                                       uint32_t archiveContentVersion) override;
    const SDependencySupport& GetDependencySupport() const override;
};

class CMarlo6 : public CPianoBankModel {
public:
    explicit CMarlo6(const SCaps& caps);
    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    // OS 2.15 with build 607 and later.
    bool IsSampleEditorCompatible() const override;
    uint32_t SetHardwareValue(uint32_t value) override;
    bool IsContentVersionSupported(uint32_t version) const override { return version == 1; }
    const SDependencySupport& GetDependencySupport() const override;
};

// 0 with a new variant; 1 (out untouched) for a product id other than 7; 2
// and no model for an OS below every variant's minimum.
uint32_t CreateMarlo3Variant(const SCaps& caps, std::unique_ptr<CProductBase>& out);
// False for ids other than 7; else the minimum of the older variant and the
// recommendation of the newer.
bool GetMarlo3SupportedOsVersions(int32_t productId, uint32_t& min, uint32_t& recommended);
// 0 with a Marlo 4 for the hardware values 1, 2 and 3; 1 and no model for any other.
uint32_t CreateMarlo4(const SCaps& caps, std::unique_ptr<CProductBase>& out);

} // namespace Kestor::Product
