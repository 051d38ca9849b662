// The Tolle (product id 43) and the Tolle 2 (product id 56).
#pragma once

#include "kestor/product/partitions.h"
#include "kestor/product/piano_bank_model.h"

namespace Kestor::Product {

// Programs in banks of five: "11" to "15", "21" ...
class SPartitionProgramTolle : public SPartitionProgram {
public:
    using SPartitionProgram::SPartitionProgram;
    wxString FormatLocation(uint32_t location) const override;
};

// Programs in banks of six: "11" to "16", "21" ...
class SPartitionProgramVT2 : public SPartitionProgram {
public:
    using SPartitionProgram::SPartitionProgram;
    wxString FormatLocation(uint32_t location) const override;
};

class CTolle : public CPianoBankModel {
public:
    explicit CTolle(const SCaps& caps);

    bool HasUniqueFileNames() const override { return true; }
    bool SupportsFileConversion() const override { return true; }
    // OS 1.09 with build 231 and later.
    bool IsSampleEditorCompatible() const override;
    uint32_t SetHardwareValue(uint32_t value) override;
};

// Converts "vsmp" and "vsmp3" files of the newer containers.
class CTolle2 : public CCategorySamplePiano {
public:
    explicit CTolle2(const SCaps& caps);

    bool IsSampleEditorCompatible() const override { return true; }
};

} // namespace Kestor::Product
