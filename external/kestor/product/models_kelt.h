// The Kelt pianos: Kelt (product id 32), Kelt 2 (34), Kelt 3 (40), Kelt 4 (42)
// and Kelt 5 (45).
#pragma once

#include "kestor/product/partitions.h"
#include "kestor/product/piano_bank_model.h"

#include <memory>

namespace Kestor::Product {

// Programs "01:1" to "01:5", "02:1" ...
class CPartitionProgramVK2 : public SPartitionUserE2P {
public:
    CPartitionProgramVK2();
    wxString FormatLocation(uint32_t location) const override;
};

// Programs "01" to "05", "11" ... (the bank digit counts from 0).
class CPartitionProgramVK3 : public SPartitionUserE2P {
public:
    CPartitionProgramVK3();
    wxString FormatLocation(uint32_t location) const override;
};

// Programs "11" to "15", "21" ...
class SPartitionProgramVK4 : public SPartitionProgram {
public:
    using SPartitionProgram::SPartitionProgram;
    wxString FormatLocation(uint32_t location) const override;
};

class SPartitionProgramVK5 : public SPartitionProgramVK4 {
public:
    using SPartitionProgramVK4::SPartitionProgramVK4;
};

class CKelt : public CPianoBankModel {
public:
    explicit CKelt(const SCaps& caps);
};

class CKelt2 : public CPianoBankModel {
public:
    explicit CKelt2(const SCaps& caps);
    bool IsSampleEditorCompatible() const override { return true; }
    uint32_t SetHardwareValue(uint32_t value) override;
};

class CKelt3 : public CPianoBankModel {
public:
    explicit CKelt3(const SCaps& caps);
    bool IsSampleEditorCompatible() const override { return true; }
    // Answers 0 and changes nothing.
    uint32_t SetHardwareValue(uint32_t value) override;
    bool IsContentVersionSupported(uint32_t version) const override { return version < 2; }
};

class CKelt4 : public CPianoBankModel {
public:
    explicit CKelt4(const SCaps& caps);
    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    // OS 2.15 with build 283 and later.
    bool IsSampleEditorCompatible() const override;
    uint32_t SetHardwareValue(uint32_t value) override;
};

class CKelt5 : public CCategorySamplePiano {
public:
    explicit CKelt5(const SCaps& caps);
    bool IsSampleEditorCompatible() const override { return true; }
};

// 0 with a Kelt 2; 2 and no model for an OS below 1.00 (unless OS and build are both 1).
uint32_t CreateKelt2(const SCaps& caps, std::unique_ptr<CProductBase>& out);

} // namespace Kestor::Product
