/*
 * Writes one stroke's section, a fixed header followed by alignment padding and sample data, and
 * finds such a section again by stroke id. One constructor takes a finished record to write, the
 * other an id and the structures that Read fills. Write scales gain, rate and decay into
 * fixed-width fields and turns positions into words counted from the start of the stream. Read
 * derives working values from those fields, keeps the absolute positions in the layout and leaves
 * the stream at the stroke's data.
 */
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/section.h"
#include "kestor/codec/section_io.h"
#include "kestor/codec/value_conversions.h"
#include "kestor/codec/vs1_sections.h"

#include <cmath>
#include <cstdlib>

namespace Kestor::Codec::VS1 {

namespace {
constexpr double DECAY_RATE = 21700.0;
// Stored pattern for a decay that is switched off. It is the low 24 bits of -8388608, the value
// Write uses in that case.
constexpr std::uint32_t NO_DECAY = 0x800000;

bool HasAttackBlock(const SFormat& format, std::int32_t version)
{
    return format.kind == 4 || (format.kind == 3 && version == 11);
}

// Bytes from the start of the section header to the end of the fixed header.
std::uint32_t FixedHeaderLength(int kind)
{
    // Section header plus fixed body: 9 + 51 bytes for kind 2, 36 zeros more for kind 1, and 12 +
    // 96 for kinds 3 and 4. Write's padding and Read's bounds rest on these sums, so a change of
    // fields must change them too.
    return kind == 1 ? 96 : kind == 2 ? 60 : 108;
}
} // namespace

// Keeps pointers to the record's data and CRC, so the record must outlive this object. The CRC
// pointer is null unless the CRC is known, which decides how Write copies the data.
CSectionStroke::CSectionStroke(SStrokeRecord& record, const SNormalisation& normalisation)
    : m_strokeId(-1), m_info(record.m_info), m_audio(record.m_audio), m_layout(record.m_layout),
      m_data(record.m_data.get()), m_dataCrc(record.m_dataCrcKnown ? &record.m_dataCrc : nullptr),
      m_normalisation(normalisation)
{
}

CSectionStroke::CSectionStroke(std::int32_t strokeId, SStrokeInfo& info, SStrokeAudio& audio,
                               SStrokeLayout& layout, CLegacyZoneTable* zones)
    : m_strokeId(strokeId), m_info(info), m_audio(audio), m_layout(layout), m_zones(zones)
{
}

void CSectionStroke::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return;
    const SSectionId id = StrokeId(format);
    // Gain: the stroke gain times the level normaliser, as a mantissa and a power of two.
    CheckNumber(m_info.m_gain);
    const std::int64_t g = DbToQ20(m_info.m_gain);
    // A file peak of 0 is replaced by 1 to avoid dividing by zero. With normalisation on, a peak
    // of 16384 gives 8192 / 16384 = 0.5.
    const double peak = m_normalisation.filePeak == 0 ? 1.0 : std::fabs(double(m_normalisation.filePeak));
    const double normaliser = m_normalisation.on ? 8192.0 / peak : 1.0;
    std::int32_t mantissa = 0, exponent = 0;
    SplitMantissaExponent(normaliser, mantissa, exponent);
    const std::int64_t scaledGain = (g * mantissa) >> 23;
    const std::int64_t gainExponent = std::int64_t(exponent) + 24 - m_audio.m_bits - m_layout.shift;
    // The detune, in cents, is folded into the rate: 1200 turns 22050 into 44100. Read cannot
    // separate the two again and sets m_detune to 0.
    const double rate = std::trunc(std::pow(2.0, m_info.m_detune / 1200.0) * m_audio.m_rate);
    // Checked before the header writer exists, so a value refused here leaves no half-written
    // section.
    CheckRange(scaledGain, 0, 0xFFFFFF);
    CheckRange(gainExponent, 0, 255);
    CheckRealRange(rate, 0, 65535);
    CheckRange(m_audio.m_channels, 0, 255);
    const std::int32_t decay =
        m_info.m_loopDecayEnabled ? DecayToQ23(m_info.m_loopDecay, DECAY_RATE) : -8388608;

    const std::uint32_t word = static_cast<std::uint32_t>(profile.bytesPerWord);
    const std::uint32_t granule = static_cast<std::uint32_t>(profile.segmentGranule);
    const std::uint32_t start = stream.GetPosition();
    // v is the word where the fixed header ends, a the padding words that put the loop start on a
    // granule boundary. With 2-byte words, granule 256, kind 2, start 1000 and loopStart 100: v =
    // 1060 / 2 = 530, 630 % 256 = 118, a = 138, and base + 100 = 768 = 3 * 256. The outer
    // remainder gives 0 instead of a full granule when the loop start is already aligned.
    const std::uint64_t v = (std::uint64_t(start) + FixedHeaderLength(format.kind)) / word;
    const std::uint64_t a = (granule - (m_layout.loopStart + v) % granule) % granule;
    const std::uint64_t base = v + a;
    CheckRange(static_cast<std::int64_t>(base + static_cast<std::uint32_t>(m_layout.loopEnd)), 0,
               0xFFFFFFFFll);

    CSectionHeaderWriter header(profile, format, id, stream);
    stream.WriteU32(static_cast<std::uint32_t>(m_info.m_id));
    stream.WriteU8(static_cast<std::uint32_t>(m_info.m_type));
    stream.WriteU8(static_cast<std::uint32_t>(m_info.m_rootKey));
    stream.WriteU16(static_cast<std::uint32_t>(rate));
    stream.WriteU8(static_cast<std::uint32_t>(m_audio.m_channels));
    stream.WriteU24(static_cast<std::uint32_t>(scaledGain));
    stream.WriteU8(static_cast<std::uint32_t>(gainExponent));
    // Kinds 1 and 2 store only the magnitude, so a negative peak reads back positive; kinds 3 and
    // 4 keep the sign.
    stream.WriteU24(format.kind <= 2 ? static_cast<std::uint32_t>(std::abs(std::int64_t(m_layout.peak)))
                                     : static_cast<std::uint32_t>(m_layout.peak));
    stream.WriteU16(0);
    stream.WriteU32(static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(m_layout.start)));
    // Kind 1 carries the decay here as well as in the loop field. Read takes this one for kind 1
    // and the loop field for the others.
    stream.WriteU24(format.kind == 1 ? static_cast<std::uint32_t>(decay) : NO_DECAY);
    stream.WriteU16(0);
    stream.WriteU32(static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(m_layout.secondStart)));
    stream.WriteU24(NO_DECAY);
    stream.WriteU16(0);
    stream.WriteU32(static_cast<std::uint32_t>(base + m_layout.loopStart));
    stream.WriteU24(static_cast<std::uint32_t>(decay));
    stream.WriteU16(0);
    stream.WriteU32(static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(m_layout.loopEnd)));
    stream.WriteU16(0);
    if (format.kind >= 3) {
        const bool attack = HasAttackBlock(format, id.version);
        if (attack) {
            stream.WriteU32(static_cast<std::uint32_t>(m_info.m_attackLength));
            stream.WriteU8(static_cast<std::uint32_t>(m_info.m_attackOption));
        }
        stream.WriteU8(0);
        stream.WriteF32(m_info.m_gain);
        stream.WriteU8(0);
        stream.WriteF32(m_info.m_loopDecay);
        stream.WriteU8(0);
        stream.WriteU16(0);
        stream.WriteU8(0);
        WriteZeros(stream, 16);
        stream.WriteU32(0); // extra
        stream.WriteU8(0);  // shift
        WriteZeros(stream, attack ? 5 : 10);
    } else if (format.kind == 1) {
        WriteZeros(stream, 36);
    }
    WriteZeros(stream, static_cast<std::uint32_t>(a * word));
    if (m_data && m_dataCrc)
        stream.WriteBytes(m_data->GetData(), m_data->GetSize(), *m_dataCrc);
    else if (m_data)
        stream.AppendStream(*m_data);
    header.Finish();
}

int CSectionStroke::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    bool any = false;
    // Walks the stroke sections until one starts with the wanted id; a body shorter than 4 bytes
    // has no id and is passed over. The flag separates a stream without strokes, SECTION_MISSING,
    // from one that lacks this id, SECTION_NO_STROKE.
    for (;;) {
        if (!reader.FindSection(Tags::STK))
            return any ? SECTION_NO_STROKE : SECTION_MISSING;
        any = true;
        if (reader.GetSize() >= 4) {
            stream.Seek(reader.GetBodyStart());
            if (static_cast<std::int32_t>(stream.ReadU32()) == m_strokeId)
                break;
        }
    }
    const std::int32_t version = reader.GetVersion();
    if (version != StrokeId(format).version)
        return SECTION_BAD_VERSION;
    const std::uint32_t headerLength = format.kind <= 2 ? 9 : 12;
    if (!reader.IsBodyInside() || reader.GetSize() + headerLength < FixedHeaderLength(format.kind))
        return SECTION_BAD_SIZE;
    stream.Seek(reader.GetBodyStart() + 4);
    m_info.m_id = m_strokeId;
    m_info.m_type = stream.ReadU8();
    m_info.m_rootKey = stream.ReadU8();
    if ((format.kind == 1 || format.kind == 2) && m_zones)
        m_zones->SetRoot(m_strokeId, m_info.m_rootKey);
    m_audio.m_rate = stream.ReadU16();
    m_audio.m_channels = stream.ReadU8();
    m_layout.scaledGain = stream.ReadU24();
    m_layout.exponent = stream.ReadU8();
    m_layout.peak = format.kind <= 2 ? static_cast<std::int32_t>(stream.ReadU24()) : stream.ReadS24();
    stream.ReadU16();
    m_layout.start = static_cast<std::int32_t>(stream.ReadU32());
    std::uint32_t decay = NO_DECAY;
    const std::uint32_t startDecay = stream.ReadU24();
    if (format.kind == 1)
        decay = startDecay;
    stream.ReadU16();
    m_layout.secondStart = static_cast<std::int32_t>(stream.ReadU32());
    stream.ReadU24();
    stream.ReadU16();
    m_layout.loopStart = stream.ReadU32();
    const std::uint32_t loopDecay = stream.ReadU24();
    if (format.kind != 1)
        decay = loopDecay;
    stream.ReadU16();
    m_layout.loopEnd = static_cast<std::int32_t>(stream.ReadU32());
    stream.ReadU16();
    if (format.kind >= 3) {
        if (HasAttackBlock(format, version)) {
            m_info.m_attackLength = static_cast<std::int32_t>(stream.ReadU32());
            m_info.m_attackOption = stream.ReadU8();
        }
        stream.ReadU8();
        m_info.m_gain = stream.ReadF32();
        stream.ReadU8();
        m_info.m_loopDecay = stream.ReadF32();
        Skip(stream, 1 + 2 + 1 + 16);
        m_layout.extra = stream.ReadU32();
        m_layout.shift = stream.ReadU8();
    }
    m_info.m_detune = 0;
    m_info.m_loopEnabled = m_layout.loopStart != static_cast<std::uint32_t>(m_layout.loopEnd);
    m_info.m_loopDecayEnabled = decay != NO_DECAY;
    if (format.kind <= 2)
        m_info.m_loopDecay = static_cast<float>(DecayFromQ23(static_cast<std::int32_t>(decay), DECAY_RATE));
    m_audio.m_bits = 0;
    m_audio.m_secondStart = 0;
    m_audio.m_loopStart = 0;
    m_audio.m_playEnd = 0;
    m_audio.m_peak = 0;
    // The mantissa over 2 to the 23rd times a power of two, in decibels, plus the 18 dB that the
    // factor 10 to the 0.9 amounts to. A scaledGain of 8388608 with exponent 10 gives 18 dB, and a
    // scaledGain of 0 gives minus infinity.
    m_info.m_gain = static_cast<float>(
        20.0 * std::log10(m_layout.scaledGain * std::pow(2.0, m_layout.exponent - 24 + 14) / 8388608.0 *
                          std::pow(10.0, 0.9)));
    // The stroke's data must start inside its own section, after the fixed header.
    const std::uint64_t dataStart =
        std::uint64_t(static_cast<std::uint32_t>(m_layout.start)) * profile.bytesPerWord;
    // A kind 2 section at byte 1000 has its body at 1009, so its fixed header ends at 1009 - 9 +
    // 60 = 1060. The sums are 64-bit because a word position times the word size can exceed 32
    // bits.
    const std::uint64_t fixedEnd =
        std::uint64_t(reader.GetBodyStart()) - headerLength + FixedHeaderLength(format.kind);
    if (dataStart < fixedEnd || dataStart >= reader.GetBodyEnd())
        return SECTION_BAD_SIZE;
    m_bodyEnd = static_cast<std::uint32_t>(reader.GetBodyEnd());
    stream.Seek(static_cast<std::uint32_t>(dataStart));
    return SECTION_OK;
}

} // namespace Kestor::Codec::VS1
