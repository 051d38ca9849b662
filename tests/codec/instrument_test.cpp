/*
 * Checks the instrument structure on its own, with no library file involved. The optional blocks
 * are absent until a Create call makes them, and the key map ties layers to zones by counts: each
 * AddLayer raises the count of the zone added last. The legacy table gathers strokes, top notes
 * and roots first, and BuildZones then turns them into zones and layers of the instrument.
 */
#include "kestor/codec/instrument.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kestor::Codec;

TEST(Instrument, FreshStructureHasItsDefaults)
{
    SInstrument in;
    const SKeyMap& map = in.GetKeyMap();
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ((SIntPair{k, k}), map.m_keyPairA[k]);
        EXPECT_EQ((SIntPair{k, k}), map.m_keyPairB[k]);
    }
    // Settings 0 to 8 start at 0, settings 9 to 12 at 2.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(i >= 9 ? 2u : 0u, map.m_settings[i]) << i;
    EXPECT_EQ(0, map.GetZoneCount());
    EXPECT_EQ(0, map.GetLayerCount());
    EXPECT_FALSE(in.HasCategory() || in.HasProgram() || in.HasPreset() || in.HasMeta());

    const SPresetBlock* preset = in.CreatePreset();
    EXPECT_TRUE(in.HasPreset());
    EXPECT_EQ(6u, preset->m_extended.m_mode);
    EXPECT_EQ(127u, preset->m_values.m_values[12]);
    EXPECT_EQ(127u, preset->m_extended.m_x[12]);
    EXPECT_EQ(59u, preset->m_values.m_values[6]);
    EXPECT_EQ(0u, preset->m_codes.m_codes[0]);

    const SProgramBlock* program = in.CreateProgram();
    EXPECT_STREQ("unnamed", program->m_name.data());
    EXPECT_EQ(-1, program->m_values[2]);
    EXPECT_EQ(-1, program->m_values[3]);
    EXPECT_EQ(14u, in.CreateCategory()->m_category);

    const SMapLayer layer(5);
    EXPECT_EQ(32767, layer.m_relativeStrength);
    EXPECT_EQ(127, layer.m_velocityMax);
    EXPECT_EQ(64, SStrokeInfo{}.m_rootKey);
    EXPECT_EQ(-1, SStrokeInfo{}.m_id);
}

TEST(Instrument, LayersCountIntoTheLastZone)
{
    SKeyMap map;
    map.AddLayer(SMapLayer(1)); // before any zone: no zone changes
    EXPECT_EQ(1, map.GetLayerCount());
    map.AddZone(SMapZone(60));
    map.AddLayer(SMapLayer(2));
    map.AddLayer(SMapLayer(3));
    map.AddZone(SMapZone(72));
    for (int i = 4; i <= 6; ++i)
        map.AddLayer(SMapLayer(i));
    EXPECT_EQ(2, map.GetZone(0).m_layerCount);
    EXPECT_EQ(3, map.GetZone(1).m_layerCount);
    // The lookup goes by the zone counts, 2 and then 3, so positions 0 to 4 are covered. The layer
    // added before any zone is in no count yet still takes position 0, which shifts the rest:
    // stroke 3 was added under root 60 but sits at position 2 and is found under root 72.
    EXPECT_EQ(60, map.FindZoneOfLayer(0).m_rootKey);
    EXPECT_EQ(60, map.FindZoneOfLayer(1).m_rootKey);
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(72, map.FindZoneOfLayer(i).m_rootKey);
    // Six layers exist and the counts cover five, so the last position belongs to no zone and
    // yields one whose fields are 0.
    const SMapZone& none = map.FindZoneOfLayer(5);
    EXPECT_EQ(0, none.m_rootKey);
    EXPECT_EQ(0, none.m_layerCount);
}

TEST(Instrument, HeaderFlagsAndNames)
{
    SInstrumentHeader h;
    h.SetNames("Main", "Sub", "Aux", true);
    EXPECT_TRUE(h.GetInstrumentFlag());
    h.SetNames(h.GetNameMain(), h.GetNameSub(), h.GetNameAux(), false); // its own texts
    EXPECT_EQ("Main", h.GetNameMain());
    EXPECT_FALSE(h.GetInstrumentFlag());
    // The source and the instrument flag share one flags word, so setting the source must leave
    // the flag alone. Ending on 0 shows that the bits of an earlier source are cleared.
    for (int kind : {1, 2, 3, 0}) {
        h.SetInstrumentFlag(true);
        h.SetPresetSource(kind);
        EXPECT_EQ(kind, h.GetPresetSource());
        EXPECT_TRUE(h.GetInstrumentFlag());
    }
    h.SetPresetSource(1);
    EXPECT_EQ(7u, h.GetFlags());
    // A source outside 0 to 3 reads back as 0.
    h.SetPresetSource(4);
    EXPECT_EQ(0, h.GetPresetSource());
    h.SetConverter({3, 77});
    EXPECT_EQ(3u, h.GetConverterId());
    EXPECT_EQ(77u, h.GetConverterBuild());
}

TEST(Instrument, LegacyZonesAreBuiltFromTheTable)
{
    CLegacyZoneTable table(SFormat{1, 0, 1, 0});
    table.SetModeByte(2);
    table.AddEntry(10, 71);
    table.AddEntry(11, 59);
    table.SetRoot(10, 60);
    table.SetRoot(11, 48);
    table.SetRoot(99, 1); // no such stroke: nothing changes
    EXPECT_EQ(1, table.GetEntries()[0].zone.m_zoneMode);
    SInstrument in;
    table.BuildZones(in);
    const SKeyMap& map = in.GetKeyMap();
    ASSERT_EQ(2, map.GetZoneCount());
    // The first zone begins one above the top of the second, 59 + 1 = 60. The second has no zone
    // below it and begins at 1.
    EXPECT_EQ(60, map.GetZone(0).m_bottomNote);
    EXPECT_EQ(1, map.GetZone(1).m_bottomNote);
    EXPECT_EQ(1, map.GetZone(0).m_layerCount);

    table.Reset(SFormat{2, 0, 1, 0});
    EXPECT_TRUE(table.GetEntries().empty());
    table.AddEntry(1, 10, 2);
    EXPECT_EQ(2, table.GetEntries()[0].zone.m_zoneMode);

    // A single zone of mode 1 makes the mode byte 1; an empty map, or one with only mode 2, gives
    // 0.
    SKeyMap modes;
    EXPECT_EQ(0, CLegacyZoneTable::ModeByteFor(modes));
    SMapZone z(60);
    z.m_zoneMode = 2;
    modes.AddZone(z);
    EXPECT_EQ(0, CLegacyZoneTable::ModeByteFor(modes));
    z.m_zoneMode = 1;
    modes.AddZone(z);
    EXPECT_EQ(1, CLegacyZoneTable::ModeByteFor(modes));
}

TEST(Instrument, ProgramDataIsCopied)
{
    SProgramBlock p;
    const std::uint8_t bytes[] = {1, 2, 3};
    p.SetData(bytes, 3);
    EXPECT_EQ(3, p.GetDataLength());
    EXPECT_EQ(0, std::memcmp(bytes, p.GetData(), 3));
    // A negative length empties the block instead of reading from the pointer.
    p.SetData(bytes, -5);
    EXPECT_EQ(0, p.GetDataLength());
}
