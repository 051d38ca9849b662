// Fixed-point conversions between the codec structure's units (dB, cents,
// decay times) and the integer units of sample-library files.
#pragma once

#include <cstdint>

namespace Kestor::Codec {

std::int32_t DbToQ20(double db);
double Q20ToDb(std::int32_t value);
// Wider than its fields: the caller checks the value against the field before narrowing it.
std::int64_t CentsToQ8(std::int32_t cents);
std::int32_t Q8ToCents(std::int32_t value);
// Per-sample factor of a fall to 1 % over t x rate steps, as a negative Q23 value;
// -8388608 (a factor of 1) for no decay.
std::int32_t DecayToQ23(double time, double rate);
double DecayFromQ23(std::int32_t word, double rate);
// x = m x 2^-23 x 2^e with 0.5 <= |m x 2^-23| < 1.
void SplitMantissaExponent(double x, std::int32_t& mantissa, std::int32_t& exponent);
double JoinMantissaExponent(std::int32_t mantissa, std::int32_t exponent);
// 2^(n-1).
double PowerOfTwo(int n);

} // namespace Kestor::Codec
