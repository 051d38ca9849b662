// Helpers shared by the section readers and writers (not part of the public interface).
#pragma once

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/smp_encode.h"

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Codec::VS1 {

// Fails the encode for a value outside [low, high].
inline void CheckRange(std::int64_t value, std::int64_t low, std::int64_t high)
{
    if (value < low || value > high)
        throw CSmpEncode::VALUE_RANGE;
}

// The same for a computed real value before it becomes an integer: one outside
// [low, high], infinite or NaN, has no integer to convert to.
inline void CheckRealRange(double value, double low, double high)
{
    if (!(value >= low && value <= high))
        throw CSmpEncode::VALUE_RANGE;
}

// A value that is not a number has no field value at all.
inline void CheckNumber(double value)
{
    if (value != value)
        throw CSmpEncode::VALUE_RANGE;
}

// A Q20 gain in its 24 bits; +24.08 dB or more does not fit.
void WriteGainQ20(CBinStream& stream, double db);
double ReadGainQ20(CBinStream& stream);
// A detune in 1/256 semitone, s24.
void WriteDetuneQ8(CBinStream& stream, std::int32_t cents);
std::int32_t ReadDetuneQ8(CBinStream& stream);
// The 33-byte name field: characters above 127 become "_", at most 32 characters, zero filled.
void WriteTextField(CBinStream& stream, const wxString& text);
wxString ReadTextField(CBinStream& stream);
void WriteZeros(CBinStream& stream, std::uint32_t count);
void Skip(CBinStream& stream, std::uint32_t count);

} // namespace Kestor::Codec::VS1
