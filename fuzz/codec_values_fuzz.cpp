// Writing the map and stroke sections from any field values: every value either
// fits its field or fails the write with VALUE_RANGE; no conversion of a huge,
// infinite or NaN value is undefined.
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/value_conversions.h"
#include "kestor/codec/vs1_sections.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

using namespace Kestor::Codec;
using namespace Kestor::Codec::VS1;

namespace {
// The formats a run can choose from; the first input byte picks the row, so adding or reordering
// rows changes what existing inputs exercise.
const SFormat FORMATS[] = {{1, 0, 1, 0},  {2, 0, 1, 0},  {3, 0, 2, 12},
                           {3, 1, 2, 12}, {3, 0, 1, 11}, {4, 0, 2, 5}};

// Takes fixed-size values from the input; zeros once it runs out.
class CFields {
public:
    CFields(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Builds the value from raw bytes, so a double can turn out as NaN or infinity; T must be
    // trivially copyable. With two bytes left, a four-byte Take gets those two followed by two
    // zeros.
    template <class T> T Take()
    {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes)
            b = m_at < m_size ? m_data[m_at++] : 0;
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Runs a write; only VALUE_RANGE may stop it.
template <class F> void Write(F&& write)
{
    try {
        write();
    } catch (CSmpEncode::EException e) {
        // Any other encoder error aborts the run, which the fuzzer reports as a crash.
        if (e != CSmpEncode::VALUE_RANGE)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFields in(data, size);
    // The remainder keeps the index inside the table: a byte of 8 gives 8 % 6 = 2, the row {3, 0,
    // 2, 12}.
    const SFormat& format = FORMATS[in.Take<std::uint8_t>() % std::size(FORMATS)];
    const SCoderProfile& profile = GetCoderProfile(format);

    // Both values are used twice, first in the bare conversions and later as the gain and detune
    // of the map.
    const auto cents = in.Take<std::int32_t>();
    const auto db = in.Take<double>();
    (void)CentsToQ8(cents);
    (void)DbToQ20(db);
    (void)Q8ToCents(in.Take<std::int32_t>());
    (void)DecayToQ23(db, in.Take<double>());
    (void)DecayFromQ23(in.Take<std::int32_t>(), in.Take<double>());
    std::int32_t mantissa = 0, exponent = 0;
    // Splits an arbitrary double, and the parts go straight back into the join, so the join sees
    // what the split really produces.
    SplitMantissaExponent(db, mantissa, exponent);
    (void)JoinMantissaExponent(mantissa, exponent);
    (void)PowerOfTwo(in.Take<std::int32_t>());

    SInstrument instrument;
    SKeyMap& map = instrument.GetKeyMap();
    map.m_gain = db;
    map.m_detune = cents;
    // The mask keeps the key in 0..127. Since C++17 the right side of an assignment is evaluated
    // first, so the eight bytes of the gain are taken before the index byte.
    map.m_keyGain[in.Take<std::uint8_t>() & 127] = in.Take<double>();
    map.m_keyDetune[in.Take<std::uint8_t>() & 127] = in.Take<std::int32_t>();
    map.m_levels[in.Take<std::uint8_t>() & 3] = in.Take<double>();
    // One zone and one layer, both built with 1, give the map section entries to write besides its
    // own fields.
    map.AddZone(SMapZone(1));
    SMapLayer layer(1);
    layer.m_gain = in.Take<double>();
    layer.m_detune = in.Take<std::int32_t>();
    map.AddLayer(layer);
    CBinStreamMemory mapStream;
    // A VALUE_RANGE failure ends just this write; the stroke section below is still tried, with a
    // stream of its own.
    Write([&] { CSectionMap(instrument).Write(format, profile, mapStream); });

    SStrokeRecord record;
    record.m_info.m_id = 1;
    record.m_info.m_detune = in.Take<std::int32_t>();
    record.m_info.m_gain = in.Take<float>();
    record.m_info.m_loopDecay = in.Take<float>();
    record.m_info.m_loopDecayEnabled = in.Take<std::uint8_t>() & 1;
    record.m_audio.m_rate = in.Take<std::int32_t>();
    record.m_audio.m_channels = in.Take<std::int32_t>();
    record.m_audio.m_bits = in.Take<std::int32_t>();
    record.m_layout.shift = in.Take<std::int32_t>();
    record.m_layout.peak = in.Take<std::int32_t>();
    // The mask limits the loop points to 0..1048575, and turns a negative end into a positive one:
    // -1 becomes 1048575. Nothing orders the two, so the end may lie before the start.
    record.m_layout.loopStart = in.Take<std::uint32_t>() & 0xFFFFF;
    record.m_layout.loopEnd = in.Take<std::int32_t>() & 0xFFFFF;
    SNormalisation normalisation;
    normalisation.on = in.Take<std::uint8_t>() & 1;
    normalisation.filePeak = in.Take<std::int32_t>();
    // A peak of zero is replaced by 1 whether or not normalisation is on, so the stroke section is
    // never given a zero peak; negative peaks stay as they are.
    if (normalisation.filePeak == 0)
        normalisation.filePeak = 1;
    CBinStreamMemory strokeStream;
    Write([&] { CSectionStroke(record, normalisation).Write(format, profile, strokeStream); });
    return 0;
}
