/*
 * Implements the parts of the instrument model that do more than store a value: flag packing,
 * default values, creation of the optional records and the link between zones and layers. Zones
 * own runs of one flat layer list, found by adding up layer counts. For the two oldest kinds,
 * CLegacyZoneTable gathers entries, receives their root keys and finally turns them into zones, so
 * its calls must come in that order.
 */
#include "kestor/codec/instrument.h"

#include "kestor/codec/bin_stream.h"

#include <cstring>

namespace Kestor::Codec {

void SInstrumentHeader::SetNames(const wxString& main, const wxString& sub, const wxString& aux,
                                 bool instrumentFlag)
{
    // A caller may pass the header's own name back to keep it; comparing addresses skips that
    // self-assignment.
    if (&main != &m_nameMain)
        m_nameMain = main;
    if (&sub != &m_nameSub)
        m_nameSub = sub;
    if (&aux != &m_nameAux)
        m_nameAux = aux;
    SetInstrumentFlag(instrumentFlag);
}

void SInstrumentHeader::SetConverter(const SIntPair& converter)
{
    m_converterId = static_cast<std::uint32_t>(converter.first);
    m_converterBuild = static_cast<std::uint32_t>(converter.second);
}

void SInstrumentHeader::SetPresetSource(int kind)
{
    std::uint32_t bits = 0;
    if (kind == 1)
        bits = 3;
    else if (kind == 2)
        bits = 2;
    else if (kind == 3)
        bits = 1;
    // Replaces bits 1 and 2 and keeps the rest. Kind 2 on flags 1 gives 1 | (2 << 1) = 5, from
    // which GetPresetSource takes (5 >> 1) & 3 = 2.
    m_flags = (m_flags & ~6u) | (bits << 1);
}

int SInstrumentHeader::GetPresetSource() const
{
    switch ((m_flags >> 1) & 3u) {
    case 3:
        return 1;
    case 2:
        return 2;
    case 1:
        return 3;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------

SKeyMap::SKeyMap()
{
    for (int k = 0; k < 128; ++k) {
        m_keyPairA[k] = {k, k};
        m_keyPairB[k] = {k, k};
    }
    for (int i = 9; i < 13; ++i)
        m_settings[i] = 2; // S10..S13
}

void SKeyMap::AddLayer(const SMapLayer& layer)
{
    // Layers belong to the zone added last, so a zone's layers must follow it before the next
    // AddZone. With no zones yet, the layer is stored uncounted.
    if (!m_zones.empty())
        ++m_zones.back().m_layerCount;
    m_layers.push_back(layer);
}

const SMapZone& SKeyMap::FindZoneOfLayer(int layerIndex) const
{
    static const SMapZone none(0);
    std::int64_t sum = 0;
    for (const SMapZone& zone : m_zones) {
        // With layer counts 2 and 3 the sums are 2 and 5, so index 1 falls in the first zone and
        // index 2 in the second. A zone without layers is passed over.
        sum += zone.m_layerCount;
        if (sum > layerIndex)
            return zone;
    }
    return none;
}

// ---------------------------------------------------------------------------

SProgramBlock::SProgramBlock()
{
    std::memcpy(m_name.data(), "unnamed", 7);
}

void SProgramBlock::SetData(const std::uint8_t* bytes, std::int32_t length)
{
    if (length <= 0 || bytes == nullptr) {
        m_data.clear();
        return;
    }
    m_data.assign(bytes, bytes + length);
}

SPresetValues::SPresetValues()
{
    m_values[1] = 127;
    m_values[2] = 127;
    m_values[6] = 59;
    m_values[7] = 127;
    m_values[8] = 30;
    m_values[12] = 127;
}

SPresetExtended::SPresetExtended()
{
    m_x = SPresetValues().m_values;
}

// ---------------------------------------------------------------------------

SInstrument::SInstrument() = default;
SInstrument::~SInstrument() = default;

// Replaces an existing record, which leaves pointers from earlier calls dangling; the other Create
// methods do the same.
SCategoryInfo* SInstrument::CreateCategory()
{
    m_category = std::make_unique<SCategoryInfo>();
    return m_category.get();
}

SProgramBlock* SInstrument::CreateProgram()
{
    m_program = std::make_unique<SProgramBlock>();
    return m_program.get();
}

SPresetBlock* SInstrument::CreatePreset()
{
    m_preset = std::make_unique<SPresetBlock>();
    return m_preset.get();
}

SMetaInfo* SInstrument::CreateMeta()
{
    m_meta = std::make_unique<SMetaInfo>();
    return m_meta.get();
}

SStrokeRecord::SStrokeRecord() : m_data(std::make_unique<CBinStreamMemory>()) {}

SStrokeRecord::~SStrokeRecord() = default;

// ---------------------------------------------------------------------------

void CLegacyZoneTable::Reset(const SFormat& format)
{
    m_format = format;
    m_entries.clear();
    m_modeByte = 0;
}

void CLegacyZoneTable::AddEntry(std::int32_t strokeId, std::int32_t topNote)
{
    // Uses the mode byte as it stands now, so SetModeByte has to come first.
    AddEntry(strokeId, topNote, (m_modeByte == 1 || m_modeByte == 2) ? 1 : 0);
}

void CLegacyZoneTable::AddEntry(std::int32_t strokeId, std::int32_t topNote, std::int32_t zoneMode)
{
    SEntry entry;
    entry.zone.m_topNote = topNote;
    entry.zone.m_zoneMode = zoneMode;
    entry.strokeId = strokeId;
    m_entries.push_back(entry);
}

void CLegacyZoneTable::SetRoot(std::int32_t strokeId, std::int32_t rootKey)
{
    // Only the first entry with this id gets the root; an unknown id is ignored.
    for (SEntry& entry : m_entries) {
        if (entry.strokeId == strokeId) {
            entry.zone.m_rootKey = rootKey;
            return;
        }
    }
}

void CLegacyZoneTable::BuildZones(SInstrument& instrument)
{
    for (SEntry& entry : m_entries) {
        if (entry.zone.m_bottomNote != 0)
            continue;
        // Looks for the entry with the highest root below this one, whatever the entry order.
        // Roots 40, 50 and 60 with top notes 45, 55 and 127 get bottom notes 1, 46 and 56. Entries
        // whose root was never set do not count as neighbours.
        const SEntry* below = nullptr;
        for (const SEntry& other : m_entries) {
            const std::int32_t root = other.zone.m_rootKey;
            if (root > 0 && root < entry.zone.m_rootKey && (!below || root > below->zone.m_rootKey))
                below = &other;
        }
        entry.zone.m_bottomNote = (below ? below->zone.m_topNote : 0) + 1;
    }
    SKeyMap& map = instrument.GetKeyMap();
    for (const SEntry& entry : m_entries) {
        SMapZone zone(entry.zone.m_rootKey);
        zone.m_topNote = entry.zone.m_topNote;
        zone.m_bottomNote = entry.zone.m_bottomNote;
        zone.m_zoneMode = entry.zone.m_zoneMode;
        // Set directly, without AddLayer, so zones match layers only if the map holds one layer
        // per entry in the same order.
        zone.m_layerCount = 1;
        map.AddZone(zone);
    }
}

std::int32_t CLegacyZoneTable::ModeByteFor(const SKeyMap& keyMap)
{
    // The first zone whose mode is not 2 decides: modes 2, 2, 1 give 1, and only 2s give 0.
    for (const SMapZone& zone : keyMap.m_zones) {
        if (zone.m_zoneMode != 2)
            return zone.m_zoneMode == 1 ? 1 : 0;
    }
    return 0;
}

} // namespace Kestor::Codec
