// Format generations of the sample-library container, their detection, and the
// section ids of every generation.
#pragma once

#include <cstdint>

namespace Kestor::Codec {

class CBinStream;
struct SCoderProfile;

// Names one generation of the container. All zero names no format.
struct SFormat {
    std::int32_t kind = 0;     // 1..4; anything else selects the codec that does nothing
    std::int32_t variant = 0;  // kind 3 only: 0 map 12 / stroke 10, 1 map 14 / stroke 11
    std::int32_t wordKind = 0; // 1 the 24-bit profile, 2 the 32-bit profile of the kind
    std::int32_t revision = 0; // content revision within a kind

    bool operator==(const SFormat&) const = default;
};

// A section's letters as a big-endian number; three letters fill the low 24 bits.
constexpr std::int32_t MakeTag(const char* letters)
{
    std::uint32_t v = 0;
    for (int i = 0; letters[i] != 0 && i < 4; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(letters[i]);
    return static_cast<std::int32_t>(v);
}

struct SSectionId {
    std::int32_t tag = 0;
    std::int32_t version = 0;
    std::int32_t size = -1; // expected body size; -1 any
};

namespace Tags {
inline constexpr std::int32_t VSS = MakeTag("VSS");
inline constexpr std::int32_t VSMP = MakeTag("VSMP");
inline constexpr std::int32_t HDR = MakeTag("hdr");
inline constexpr std::int32_t CAT = MakeTag("cat");
inline constexpr std::int32_t MAP = MakeTag("map");
inline constexpr std::int32_t STK = MakeTag("stk");
inline constexpr std::int32_t STY = MakeTag("sty");
inline constexpr std::int32_t PAR = MakeTag("par");
inline constexpr std::int32_t META = MakeTag("meta");
} // namespace Tags

// Ids of the sections each generation writes (versions by kind and variant).
SSectionId FileHeaderId(const SFormat& format); // "VSS" 8/11 (size 0), "VSMP" 30/40 (size 4)
SSectionId CommonId(const SFormat& format);     // "hdr" 8..11
SSectionId CategoryId(const SFormat& format);   // "cat" 4, 5, 7, 7
SSectionId MapId(const SFormat& format);        // "map" 9, 10, 12 or 14, 21
SSectionId StrokeId(const SFormat& format);     // "stk" 8, 9, 10 or 11, 11
SSectionId PresetId(const SFormat& format);     // "sty" 5, 5, 7, 17
SSectionId ProgramId();                         // "par" 9
SSectionId MetaId();                            // "meta" 1

// The coder profile of a descriptor: the default profile outside kinds 1..4.
const SCoderProfile& GetCoderProfile(const SFormat& format);

// Detects the generation from the file header (the stream keeps its position).
bool ReadFormat(CBinStream& stream, SFormat& format);
SFormat ReadFormat(CBinStream& stream);
// The first detection step alone: 0..4.
int SniffFormatKind(CBinStream& stream);

// Version number for the output file's container header.
std::int32_t GetFileVersion(const SFormat& format, std::uint32_t nameVersion);

} // namespace Kestor::Codec
