// Conversions between the three forms of the preset (codes, values, extended
// form), and the comparisons of category keys used by category pickers.
#pragma once

#include <cstdint>

namespace Kestor::Codec {

struct SPresetBlock;
struct SPresetCodes;
struct SPresetExtended;
struct SPresetValues;

// Codes from the values.
void ToCodes(const SPresetValues& values, SPresetCodes& codes);
// Values from the codes, starting from the value defaults.
void ToPresetValues(const SPresetCodes& codes, SPresetValues& values);
// The same into the extended form's copy of the values.
void ToPresetValuesB(const SPresetCodes& codes, SPresetExtended& extended);
// The extended form from the values.
void ToExtended(const SPresetValues& values, SPresetExtended& extended);
// The extended form's copy of the values over the values.
void CopyBlocks(SPresetBlock& block);

// Keys packed as category x 65536 + sub-category (low byte): a stands earlier
// in the fixed category list than b.
bool CompareByListPosition(std::int32_t a, std::int32_t b);
// -1 is no category: texts of the categories compared byte by byte.
bool CompareByName(std::int32_t a, std::int32_t b);

} // namespace Kestor::Codec
