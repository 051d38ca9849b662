/*
 * Writes and reads the "map" section: overall and per-key gain and detune, then layers and zones.
 * Kinds 1 and 2 store a flat list of layers, each record carrying the top note of its zone; kinds
 * 3 and 4 store zones, each followed by its own layers. The version decides which optional fields
 * appear. Write takes framing and padding from CSectionHeaderWriter, while Read finds the section
 * through CSectionReader and measures the bytes left before each variable-length run. Both work
 * directly on the instrument's key map.
 */
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/section.h"
#include "kestor/codec/section_io.h"
#include "kestor/codec/vs1_sections.h"

#include <algorithm>

namespace Kestor::Codec::VS1 {

// The version-21 settings block. Its fields take 31 bytes: S1, S2 (u8), S3 (u16),
// S4 (u16), S5 (u8), S6 (u16), S7 (u8), S8 (u16), S9 (u8), S10-S13 (u8), L1-L4
// (u24 Q20), the setting value and the setting flag (u8). Writer and reader use
// this one order, so values decoded from a file are written back in place.
namespace {
// Bytes per setting, 17 in sum; with 12 for the four levels and 2 for value and flag that makes
// the 31 bytes Read asks for. A changed width must be carried into that test.
constexpr int SETTING_WIDTHS[13] = {1, 1, 2, 2, 1, 2, 1, 2, 1, 1, 1, 1, 1};

void WriteSettings(CBinStream& s, const SKeyMap& map)
{
    for (int i = 0; i < 13; ++i) {
        if (SETTING_WIDTHS[i] == 2)
            s.WriteU16(map.m_settings[i]);
        else
            s.WriteU8(map.m_settings[i]);
    }
    for (double level : map.m_levels)
        WriteGainQ20(s, level);
    s.WriteU8(map.m_settingValue);
    s.WriteU8(map.m_settingFlag ? 1 : 0);
}

void ReadSettings(CBinStream& s, SKeyMap& map)
{
    for (int i = 0; i < 13; ++i)
        map.m_settings[i] = SETTING_WIDTHS[i] == 2 ? s.ReadU16() : s.ReadU8();
    for (double& level : map.m_levels)
        level = ReadGainQ20(s);
    map.m_settingValue = s.ReadU8();
    map.m_settingFlag = s.ReadU8() != 0;
}

// Returns the lowest version accepted and sets the highest. Read has already turned away kinds
// outside 1 to 4, so the default case serves 3 and 4.
std::int32_t MapVersionRange(int kind, std::int32_t& highest)
{
    switch (kind) {
    case 1:
        highest = 9;
        return 8;
    case 2:
        highest = 10;
        return 10;
    default:
        highest = 21;
        return 12;
    }
}
} // namespace

void CSectionMap::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    const SKeyMap& map = m_instrument.GetKeyMap();
    const SSectionId id = MapId(format);
    const std::int32_t version = id.version;
    CSectionHeaderWriter header(profile, format, id, stream);
    WriteGainQ20(stream, map.m_gain);
    WriteDetuneQ8(stream, map.m_detune);
    // These 9 bytes, with 6 before them and 128 keys of 6 bytes after, put the layer count at body
    // offset 783, where CSectionReader looks for it in version 8 of kind 1. Moving a field here
    // breaks that lookup.
    if (format.kind == 1 || format.kind == 2)
        WriteZeros(stream, 9);
    for (int k = 0; k < 128; ++k) {
        WriteGainQ20(stream, map.m_keyGain[k]);
        WriteDetuneQ8(stream, map.m_keyDetune[k]);
        if ((format.kind == 3 || format.kind == 4) && version >= 21) {
            stream.WriteU8(static_cast<std::uint32_t>(map.m_keyPairA[k].first));
            stream.WriteU8(static_cast<std::uint32_t>(map.m_keyPairA[k].second));
            stream.WriteU8(static_cast<std::uint32_t>(map.m_keyPairB[k].first));
            stream.WriteU8(static_cast<std::uint32_t>(map.m_keyPairB[k].second));
        }
    }
    if (format.kind == 1 || format.kind == 2) {
        // Tested before the write because the count field has only 24 bits; a larger count fails
        // the encode.
        CheckRange(map.GetLayerCount(), 0, 0xFFFFFF);
        stream.WriteU24(static_cast<std::uint32_t>(map.GetLayerCount()));
        for (int i = 0; i < map.GetLayerCount(); ++i) {
            const SMapLayer& layer = map.GetLayer(i);
            // The flat record has no zone of its own, so the zone owning the layer supplies top
            // note and mode.
            const SMapZone& zone = map.FindZoneOfLayer(i);
            stream.WriteU24(static_cast<std::uint32_t>(layer.m_strokeId));
            WriteGainQ20(stream, layer.m_gain);
            WriteDetuneQ8(stream, layer.m_detune);
            stream.WriteU8(static_cast<std::uint32_t>(zone.m_topNote));
            stream.WriteU16(static_cast<std::uint32_t>(layer.m_relativeStrength));
            if (format.kind == 2) {
                stream.WriteU8(static_cast<std::uint32_t>(zone.m_zoneMode));
                stream.WriteU16(0);
            }
        }
    } else if (format.kind == 3 || format.kind == 4) {
        if (version >= 21)
            WriteSettings(stream, map);
        // The zone count is a single byte.
        CheckRange(map.GetZoneCount(), 0, 255);
        stream.WriteU8(static_cast<std::uint32_t>(map.GetZoneCount()));
        // Runs through the layers across all zones: if the first zone has 2 layers, the second
        // begins at layer 2. Zones must therefore stand in the same order as their layers.
        std::int64_t next = 0;
        for (int z = 0; z < map.GetZoneCount(); ++z) {
            const SMapZone& zone = map.GetZone(z);
            CheckRange(zone.m_layerCount, 0, 65535);
            // Keeps GetLayer below from running past the last layer when the zone counts add up to
            // more than the map holds. The 64-bit sum cannot overflow.
            CheckRange(next + zone.m_layerCount, 0, map.GetLayerCount());
            stream.WriteU8(static_cast<std::uint32_t>(zone.m_rootKey));
            stream.WriteU8(static_cast<std::uint32_t>(zone.m_topNote));
            if (version >= 13)
                stream.WriteU8(static_cast<std::uint32_t>(zone.m_bottomNote));
            stream.WriteU8(static_cast<std::uint32_t>(zone.m_zoneMode));
            if (version >= 14) {
                stream.WriteU8(static_cast<std::uint32_t>(zone.m_playback));
                stream.WriteU8(zone.m_oneShot ? 1 : 0);
            }
            stream.WriteU16(static_cast<std::uint32_t>(zone.m_layerCount));
            for (int l = 0; l < zone.m_layerCount; ++l) {
                const SMapLayer& layer = map.GetLayer(static_cast<int>(next++));
                stream.WriteU32(static_cast<std::uint32_t>(layer.m_strokeId));
                stream.WriteU16(static_cast<std::uint32_t>(layer.m_relativeStrength));
                if (version >= 14) {
                    stream.WriteU8(static_cast<std::uint32_t>(layer.m_velocityMin));
                    stream.WriteU8(static_cast<std::uint32_t>(layer.m_velocityMax));
                }
            }
        }
        if (version >= 21) {
            // A non-zero word tells Read that the tail byte follows.
            stream.WriteU32(1);
            stream.WriteU8(map.m_tailValue);
        }
    }
    header.Finish();
}

// Returns an ESectionResult code. Layers and zones are added to whatever the map already holds,
// and a failure midway leaves those read so far in place.
int CSectionMap::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    std::int32_t highest = 0;
    const std::int32_t lowest = MapVersionRange(format.kind, highest);
    std::int32_t version = 0;
    // Any size is accepted here, since it depends on the counts inside; the tests below compare it
    // with what they are about to read.
    const int found = reader.CheckSection(Tags::MAP, lowest, highest, -1, &version);
    if (found != SECTION_OK)
        return found;
    SKeyMap& map = m_instrument.GetKeyMap();
    const bool legacy = format.kind == 1 || format.kind == 2;
    // Gain and detune take 3 bytes each, the two pairs 4 more. The fixed part is thus 783 bytes
    // for kinds 1 and 2, 774 for versions 12 to 20 and 1286 for version 21.
    const std::uint32_t keyBytes = 6 + ((!legacy && version >= 21) ? 4 : 0);
    if (reader.GetRemaining() < 6 + (legacy ? 9 : 0) + 128 * keyBytes)
        return SECTION_BAD_SIZE;
    map.m_gain = ReadGainQ20(stream);
    map.m_detune = ReadDetuneQ8(stream);
    if (legacy)
        Skip(stream, 9);
    for (int k = 0; k < 128; ++k) {
        map.m_keyGain[k] = ReadGainQ20(stream);
        map.m_keyDetune[k] = ReadDetuneQ8(stream);
        if (keyBytes == 10) {
            map.m_keyPairA[k].first = stream.ReadU8();
            map.m_keyPairA[k].second = stream.ReadU8();
            map.m_keyPairB[k].first = stream.ReadU8();
            map.m_keyPairB[k].second = stream.ReadU8();
        }
    }
    if (legacy) {
        const std::uint32_t count = stream.ReadU24();
        // 3 + 3 + 3 + 1 + 2 = 12 bytes; kind 2 adds a mode byte and an unused u16.
        const std::uint32_t recordBytes = format.kind == 1 ? 12 : 15;
        // Multiplied in 64 bits, so a huge count cannot wrap to a small product and slip through.
        if (std::uint64_t(count) * recordBytes > reader.GetRemaining())
            return SECTION_BAD_SIZE;
        for (std::uint32_t i = 0; i < count; ++i) {
            SMapLayer layer(static_cast<std::int32_t>(stream.ReadU24()));
            layer.m_gain = ReadGainQ20(stream);
            layer.m_detune = ReadDetuneQ8(stream);
            const std::int32_t top = stream.ReadU8();
            layer.m_relativeStrength = stream.ReadU16();
            std::int32_t mode = 0;
            if (format.kind == 2) {
                mode = stream.ReadU8();
                stream.ReadU16();
            }
            map.AddLayer(layer);
            // The flat list builds no zones in the map. Top note and mode go to the collector if
            // there is one and are dropped otherwise.
            if (m_zones) {
                if (format.kind == 1)
                    m_zones->AddEntry(layer.m_strokeId, top);
                else
                    m_zones->AddEntry(layer.m_strokeId, top, mode);
            }
        }
    } else {
        if (version >= 21) {
            if (reader.GetRemaining() < 31)
                return SECTION_BAD_SIZE;
            ReadSettings(stream, map);
        }
        // Version 12 needs 5 bytes: root key, top note, mode and a u16 layer count. From version
        // 14 on it is 8.
        const std::uint32_t zoneBytes = 5 + (version >= 13 ? 2 : 0) + (version >= 14 ? 1 : 0);
        // Stroke id and strength take 6 bytes, the velocity limits 2 more.
        const std::uint32_t layerBytes = 6 + (version >= 14 ? 2 : 0);
        const std::uint32_t zones = stream.ReadU8();
        // A lower bound only, as layers are not counted yet; the loop tests again for each zone
        // and its layers.
        if (std::uint64_t(zones) * zoneBytes > reader.GetRemaining())
            return SECTION_BAD_SIZE;
        // Marks where the new entries begin, so the version-12 step below leaves earlier ones
        // alone.
        const int firstZone = map.GetZoneCount();
        const int firstLayer = map.GetLayerCount();
        for (std::uint32_t z = 0; z < zones; ++z) {
            if (reader.GetRemaining() < zoneBytes)
                return SECTION_BAD_SIZE;
            SMapZone zone(stream.ReadU8());
            zone.m_topNote = stream.ReadU8();
            if (version >= 13)
                zone.m_bottomNote = stream.ReadU8();
            zone.m_zoneMode = stream.ReadU8();
            if (version >= 13)
                zone.m_playback = stream.ReadU8();
            if (version >= 14)
                zone.m_oneShot = stream.ReadU8() != 0;
            const std::uint32_t layers = stream.ReadU16();
            if (std::uint64_t(layers) * layerBytes > reader.GetRemaining())
                return SECTION_BAD_SIZE;
            // Goes in before its layers, which keeps zones and layers in matching order. The layer
            // count from the file is not stored here; the version-12 step takes m_layerCount from
            // the zone in the map.
            map.AddZone(zone);
            for (std::uint32_t l = 0; l < layers; ++l) {
                SMapLayer layer(static_cast<std::int32_t>(stream.ReadU32()));
                layer.m_relativeStrength = stream.ReadU16();
                if (version >= 14) {
                    layer.m_velocityMin = stream.ReadU8();
                    layer.m_velocityMax = stream.ReadU8();
                }
                map.AddLayer(layer);
            }
        }
        if (version == 12) {
            // Zones in descending root-key order, each keeping its own layers; every zone
            // but the last starts above the next one's top note.
            struct SGroup {
                SMapZone zone;
                std::vector<SMapLayer> layers;
            };
            std::vector<SGroup> groups;
            // Walks on across zones, so the layer counts of the zones must match the layers added
            // above.
            int layer = firstLayer;
            for (int z = firstZone; z < map.GetZoneCount(); ++z) {
                SGroup g{map.m_zones[z], {}};
                for (int l = 0; l < g.zone.m_layerCount; ++l)
                    g.layers.push_back(map.m_layers[layer++]);
                groups.push_back(std::move(g));
            }
            // A stable sort keeps the file order of zones with equal root keys.
            std::stable_sort(groups.begin(), groups.end(), [](const SGroup& a, const SGroup& b) {
                return a.zone.m_rootKey > b.zone.m_rootKey;
            });
            // Zones with root 48, top 50 and root 60, top 62 are sorted to 60, 48; the first then
            // gets bottom note 50 + 1 = 51. The last keeps the bottom note it had. The loop
            // condition also copes with an empty list.
            for (std::size_t i = 0; i + 1 < groups.size(); ++i)
                groups[i].zone.m_bottomNote = groups[i + 1].zone.m_topNote + 1;
            // Cuts off the entries just read and appends them again in sorted order, each zone's
            // layers together, so that the running layer index still fits.
            map.m_zones.resize(firstZone);
            map.m_layers.resize(firstLayer);
            for (const SGroup& g : groups) {
                map.m_zones.push_back(g.zone);
                map.m_layers.insert(map.m_layers.end(), g.layers.begin(), g.layers.end());
            }
        }
        // Needs the word and at least one byte after it. A section that ends earlier, or holds a
        // zero word, leaves m_tailValue unchanged.
        if (version >= 21 && reader.GetRemaining() > 4) {
            if (stream.ReadU32() != 0)
                map.m_tailValue = stream.ReadU8();
        }
    }
    // Passes over fill bytes up to the next multiple of the word size, counted from the start of
    // the stream as in the writer.
    reader.SkipToWordBoundary(profile.bytesPerWord);
    return SECTION_OK;
}

} // namespace Kestor::Codec::VS1
