// The simulated instrument's own reading of a sample-library file: the CBIN
// container with its checksum, the library's sections (second, third and
// fourth generation), the key map, and every stroke decoded from its blocks
// to the integer samples the instrument plays, with its loop points.
// Written from the file format alone, with none of the program's codec, so
// that a test of the program's encoder checks what the instrument would
// play rather than what the program reads back. Every read is bounds-checked:
// a malformed file is refused with a reason.
#pragma once

#include "sim_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VeskSim {

// The CBIN container a stored file came in.
struct SLibraryContainer {
    bool present = false;     // false: the bytes were a bare library (what the librarian sends)
    std::uint32_t layout = 0; // 0: 24-byte header and CRC-16 trailer; 1: 44-byte header with a CRC-32
    std::string tag;          // the type tag, up to its first zero byte
    std::uint32_t bank = 0;
    std::int32_t location = -1;
    std::int32_t category = 0;
    std::int32_t version = 0;   // 100 x generation + the name's version for a generated library
    std::uint32_t checksum = 0; // the CRC the container records (and the instrument checked)
};

struct SLibraryLayer {
    std::int32_t strokeId = 0;
    std::int32_t strength = 32767;
    std::int32_t velocityMin = 0;
    std::int32_t velocityMax = 127;
    std::uint32_t gainQ20 = 1u << 20; // second generation only
    std::int32_t detuneQ8 = 0;        // second generation only
};

struct SLibraryZone {
    std::int32_t rootKey = 0;
    std::int32_t topNote = 0;
    std::int32_t bottomNote = 0;
    std::int32_t mode = 0;
    std::int32_t playback = 0;
    bool oneShot = false;
    std::vector<SLibraryLayer> layers;
};

// One stroke as the instrument plays it. Positions count samples of all
// channels (frames x channels).
struct SLibraryStroke {
    std::int32_t id = 0;
    std::int32_t type = 0;
    std::int32_t rootKey = 0;
    std::int32_t rate = 0; // Hz, the stroke's detune folded in
    std::int32_t channels = 0;
    std::uint32_t scaledGain = 0; // mantissa of the playback gain
    std::int32_t exponent = 0;    // its power of two
    std::int32_t peak = 0;        // at the coder's resolution (second generation: its magnitude)
    std::uint32_t loopDecay = 0x800000; // Q23 word; 0x800000: no decay
    bool decayEnabled = false;
    std::int32_t attackLength = 0; // fourth generation and the second variant of the third
    std::int32_t attackOption = 0;
    float gainDb = 0;    // third and fourth generation
    float decayTime = 0; // third and fourth generation
    // Where playback may start again, where the loop begins and where it ends
    // (the end of playback); without a loop the loop start is the end.
    std::int32_t secondStart = 0;
    std::int32_t loopStart = 0;
    std::int32_t end = 0;
    bool loop = false;
    // Interleaved samples at the coder's kept resolution, `end` of them.
    std::vector<std::int32_t> samples;
    std::uint32_t blocks = 0; // coded blocks, the end-of-stroke header not counted
};

struct SLibrary {
    SLibraryContainer container;
    int generation = 0;  // 2, 3 or 4
    int variant = 0;     // third generation: 0 for map version 12, else 1
    int profileId = 0;   // 1: 24-bit words, 2: 32-bit words
    int revision = 0;    // third and fourth generation
    int wordBytes = 0;   // 3 or 4
    std::uint32_t appVersion = 0; // second generation only
    std::uint32_t appBuild = 0;
    std::uint32_t converterId = 0;
    std::uint32_t converterBuild = 0;
    std::uint32_t nameVersion = 0;
    std::uint32_t flags = 0;
    std::string nameMain, nameSub, nameAux;
    bool hasCategory = false;
    std::uint32_t category = 0;
    std::uint32_t subCategory = 0;
    int mapVersion = 0;
    std::uint32_t gainQ20 = 0;
    std::int32_t detuneQ8 = 0;
    std::array<std::uint32_t, 128> keyGainQ20{};
    std::array<std::int32_t, 128> keyDetuneQ8{};
    // Map version 21: the key pairs, the settings S1-S13, the levels L1-L4
    // (Q20), the setting value and flag and the tail value.
    std::array<std::array<std::uint8_t, 4>, 128> keyPairs{};
    std::array<std::uint32_t, 13> settings{};
    std::array<std::uint32_t, 4> levelsQ20{};
    std::uint32_t settingValue = 0;
    bool settingFlag = false;
    std::uint32_t tailValue = 0;
    std::vector<SLibraryZone> zones;
    // One per stroke the key map names, in the order of its first layer.
    std::vector<SLibraryStroke> strokes;
    bool hasPreset = false;
    bool hasMeta = false;
    std::uint32_t metaProfileId = 0;
    std::uint32_t metaOffset = 0;

    const SLibraryStroke* FindStroke(std::int32_t id) const;
};

struct SLibraryResult {
    bool ok = false;
    std::string reason; // why the file was refused; empty when ok
    SLibrary library;
};

// A stored file: a CBIN container around a library (its checksum checked
// first), or a bare library.
SLibraryResult DecodeLibraryFile(const std::uint8_t* data, std::size_t size);
inline SLibraryResult DecodeLibraryFile(const Bytes& bytes)
{
    return DecodeLibraryFile(bytes.data(), bytes.size());
}
// A library without container.
SLibraryResult DecodeLibraryPayload(const std::uint8_t* data, std::size_t size);

// For the tests: empty when the stroke plays the rendered samples at the
// coder's kept resolution (the rendered ones shifted down by one number of
// bits throughout, given in *shift), else where and how it differs. The
// rendered stroke continues past its end from its loop start, as the coder
// reads it.
std::string DifferenceFromRendered(const SLibraryStroke& decoded, const std::vector<std::int32_t>& rendered,
                                   std::int32_t renderedLoopStart, std::int32_t renderedEnd,
                                   int* shift = nullptr);

} // namespace VeskSim
