// The codec's picture of one sample-library file, independent of the format
// generation: header, key map with zones and layers, optional category,
// program, preset and meta records, and the per-stroke records.
#pragma once

#include "kestor/codec/format.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestor::Codec {

// A forward declaration is enough here because SStrokeRecord defines its constructor and
// destructor in the source file, where the full type is known.
class CBinStreamMemory;

// Two plain numbers whose meaning depends on the user: id and build for SetConverter, a pair per
// key in SKeyMap.
struct SIntPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool operator==(const SIntPair&) const = default;
};

// Holds what the common section stores. Setters check no ranges, although the file fields are
// narrower than the members; which fields are written depends on the format kind.
class SInstrumentHeader {
public:
    void SetVersions(std::uint32_t appVersion, std::uint32_t appBuild)
    {
        m_appVersion = appVersion;
        m_appBuild = appBuild;
    }
    // Also sets or clears the instrument flag, so pass GetInstrumentFlag() to leave it as it is.
    // Names may refer to the header's own members.
    void SetNames(const wxString& main, const wxString& sub, const wxString& aux, bool instrumentFlag);
    void SetNameVersion(std::uint32_t v) { m_nameVersion = v; }
    void SetConverter(const SIntPair& converter);
    // Records which preset layout a decoder found: kind 1 -> 3, 2 -> 2, 3 -> 1, else 0 (flags bits 1-2).
    void SetPresetSource(int kind);
    // Turns the stored bits back into the kind given to SetPresetSource; a kind outside 1..3 comes
    // back as 0.
    int GetPresetSource() const;
    bool GetInstrumentFlag() const { return (m_flags & 1u) != 0; }
    void SetInstrumentFlag(bool on) { m_flags = on ? (m_flags | 1u) : (m_flags & ~1u); }

    std::uint32_t GetAppVersion() const { return m_appVersion; }
    std::uint32_t GetAppBuild() const { return m_appBuild; }
    std::uint32_t GetConverterId() const { return m_converterId; }
    std::uint32_t GetConverterBuild() const { return m_converterBuild; }
    std::uint32_t GetNameVersion() const { return m_nameVersion; }
    const wxString& GetNameMain() const { return m_nameMain; }
    const wxString& GetNameSub() const { return m_nameSub; }
    const wxString& GetNameAux() const { return m_nameAux; }
    std::uint32_t GetFlags() const { return m_flags; }
    // Replaces every bit, including the instrument flag and the preset source, so call it before
    // the setters that change single bits.
    void SetFlags(std::uint32_t flags) { m_flags = flags; }

private:
    // Written as 24 bits for kinds 1 and 2 only; reading kinds 3 and 4 leaves it unchanged.
    std::uint32_t m_appVersion = 0;
    std::uint32_t m_appBuild = 0;
    // Written for kinds 3 and 4 only, the id in 8 bits and the build in 16.
    std::uint32_t m_converterId = 0;
    std::uint32_t m_converterBuild = 0;
    // A 0 read from a kind 2 file is replaced by the minor number of the file name, if that has
    // one.
    std::uint32_t m_nameVersion = 0;
    // Each name keeps at most 32 characters in the file, and those above 127 turn into '_'. Kind 1
    // stores no names; they are taken from the file name there.
    wxString m_nameMain;
    wxString m_nameSub;
    wxString m_nameAux;
    // Bit 0 is the instrument flag and bits 1 and 2 the preset source. The file holds one byte of
    // it, in kinds 2 to 4.
    std::uint32_t m_flags = 0;
};

// One key range of the map. It holds no layers itself, only the number of entries it owns in
// SKeyMap's layer list.
struct SMapZone {
    explicit SMapZone(std::int32_t rootKey = 0) : m_rootKey(rootKey) {}

    std::int32_t GetRootKey() const { return m_rootKey; }
    void SetRootKey(std::int32_t v) { m_rootKey = v; }
    std::int32_t GetTopNote() const { return m_topNote; }
    void SetTopNote(std::int32_t v) { m_topNote = v; }
    std::int32_t GetBottomNote() const { return m_bottomNote; }
    void SetBottomNote(std::int32_t v) { m_bottomNote = v; }
    std::int32_t GetZoneMode() const { return m_zoneMode; }
    void SetZoneMode(std::int32_t v) { m_zoneMode = v; }
    std::int32_t GetPlayback() const { return m_playback; }
    void SetPlayback(std::int32_t v) { m_playback = v; }
    bool GetOneShot() const { return m_oneShot; }
    void SetOneShot(bool v) { m_oneShot = v; }
    std::int32_t GetLayerCount() const { return m_layerCount; }
    void SetLayerCount(std::int32_t v) { m_layerCount = v; }

    // In the legacy table 0 means not set yet, and such a zone is not used as a neighbour for
    // others.
    std::int32_t m_rootKey;
    std::int32_t m_topNote = 0;
    // BuildZones reads 0 as still unknown and works the note out; any other value is kept.
    std::int32_t m_bottomNote = 0;
    // The legacy table derives 0 or 1 from its mode byte; ModeByteFor passes over zones with mode
    // 2.
    std::int32_t m_zoneMode = 0;
    std::int32_t m_playback = 0;
    bool m_oneShot = false;
    // Start at 0 when layers follow through AddLayer, which adds one for each; a count set
    // beforehand would be added to.
    std::int32_t m_layerCount = 0;
};

// One stroke as used by a zone. It has no link back to its zone; SKeyMap::FindZoneOfLayer finds
// that from the layer's index.
struct SMapLayer {
    explicit SMapLayer(std::int32_t strokeId = 0) : m_strokeId(strokeId) {}

    std::int32_t GetStrokeId() const { return m_strokeId; }
    void SetStrokeId(std::int32_t v) { m_strokeId = v; }
    double GetGain() const { return m_gain; }
    void SetGain(double v) { m_gain = v; }
    std::int32_t GetDetune() const { return m_detune; }
    void SetDetune(std::int32_t v) { m_detune = v; }
    std::int32_t GetRelativeStrength() const { return m_relativeStrength; }
    void SetRelativeStrength(std::int32_t v) { m_relativeStrength = v; }
    std::int32_t GetVelocityMin() const { return m_velocityMin; }
    void SetVelocityMin(std::int32_t v) { m_velocityMin = v; }
    std::int32_t GetVelocityMax() const { return m_velocityMax; }
    void SetVelocityMax(std::int32_t v) { m_velocityMax = v; }

    std::int32_t m_strokeId;
    double m_gain = 0; // dB
    std::int32_t m_detune = 0;
    std::int32_t m_relativeStrength = 32767;
    // The defaults 0 and 127 span the whole MIDI velocity range.
    std::int32_t m_velocityMin = 0;
    std::int32_t m_velocityMax = 127;
};

// Zones and layers sit in two parallel lists tied together by order alone: the first zone owns the
// first m_layerCount layers, the next zone those after them. Inserting, removing or reordering in
// one list therefore means adjusting the other.
struct SKeyMap {
    SKeyMap();

    void AddZone(const SMapZone& zone) { m_zones.push_back(zone); }
    // Counts the layer into the last zone, when there is one.
    void AddLayer(const SMapLayer& layer);
    int GetZoneCount() const { return static_cast<int>(m_zones.size()); }
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    // The index is not checked, and the reference may dangle after the next AddZone, as the vector
    // can move its elements. The same goes for layers.
    SMapZone& GetZone(int i) { return m_zones[i]; }
    const SMapZone& GetZone(int i) const { return m_zones[i]; }
    SMapLayer& GetLayer(int i) { return m_layers[i]; }
    const SMapLayer& GetLayer(int i) const { return m_layers[i]; }
    // The zone that owns a layer index; an all-zero zone when none does.
    const SMapZone& FindZoneOfLayer(int layerIndex) const;

    double GetGain() const { return m_gain; }
    void SetGain(double v) { m_gain = v; }
    std::int32_t GetDetune() const { return m_detune; }
    void SetDetune(std::int32_t v) { m_detune = v; }
    // The key must lie in 0..127; the array access does not check it.
    double GetKeyGain(int key) const { return m_keyGain[key]; }
    void SetKeyGain(int key, double v) { m_keyGain[key] = v; }
    std::int32_t GetKeyDetune(int key) const { return m_keyDetune[key]; }
    void SetKeyDetune(int key, std::int32_t v) { m_keyDetune[key] = v; }

    double m_gain = 0;         // dB
    std::int32_t m_detune = 0; // cents
    std::array<double, 128> m_keyGain{};
    std::array<std::int32_t, 128> m_keyDetune{};
    // The constructor sets both pairs of key k to {k, k}, so key 60 starts as {60, 60}.
    std::array<SIntPair, 128> m_keyPairA;
    std::array<SIntPair, 128> m_keyPairB;
    std::uint32_t m_tailValue = 0;
    // S1 is index 0. The constructor sets S10..S13, indexes 9 to 12, to 2; the others start at 0.
    std::array<std::uint32_t, 13> m_settings{}; // S1..S13
    std::array<double, 4> m_levels{};           // L1..L4, dB
    std::uint32_t m_settingValue = 0;
    bool m_settingFlag = false;
    std::vector<SMapZone> m_zones;
    std::vector<SMapLayer> m_layers;
};

// Optional record of an instrument. Kinds 3 and 4 store only the category and subcategory, so the
// other fields survive only in kind 2.
struct SCategoryInfo {
    // Starts at 14, the same value a kind 1 read gives. Wider than its file field, which is one
    // byte.
    std::uint32_t m_category = 14;
    std::uint8_t m_subCategory = 0;
    std::uint8_t m_timbre = 0;
    std::uint8_t m_envelope = 0;
    std::uint32_t m_motion = 0;
    // Written with a length byte and cut to 64 bytes, as is m_origin.
    std::string m_production;
    std::string m_origin;
};

struct SProgramBlock {
    SProgramBlock();
    // Copies the bytes; a null pointer or a length of 0 or less empties the data. The source must
    // not lie inside this block's own data.
    void SetData(const std::uint8_t* bytes, std::int32_t length);
    const std::uint8_t* GetData() const { return m_data.data(); }
    std::int32_t GetDataLength() const { return static_cast<std::int32_t>(m_data.size()); }

    // Starts as "unnamed"; the remaining 29 bytes are zero and end the text.
    std::array<char, 36> m_name{};
    std::array<std::int32_t, 6> m_values{0, 0, -1, -1, 0, 0}; // P1..P6
    std::vector<std::uint8_t> m_data;
};

struct SPresetCodes {
    std::array<std::uint32_t, 9> m_codes{}; // C0..C8
    void Clear() { m_codes.fill(0); }
};

// All values start at 0 except V1, V2, V7 and V12 at 127, V6 at 59 and V8 at 30.
struct SPresetValues {
    SPresetValues();
    std::array<std::uint32_t, 24> m_values{}; // V0..V23
};

struct SPresetExtended {
    SPresetExtended();
    // Filled with the default values on construction only; later changes to SPresetBlock::m_values
    // do not reach it.
    std::array<std::uint32_t, 24> m_x{}; // copy of V0..V23
    std::uint32_t m_e1 = 0;
    std::uint32_t m_e2 = 0;
    std::uint32_t m_mode = 6;
    std::uint32_t m_e4 = 0;
    std::array<std::uint32_t, 37> m_b{};
    std::array<std::uint32_t, 3> m_t1{}, m_t2{}, m_t3{};
    std::array<std::uint32_t, 3> m_u1{}, m_u2{}, m_u3{};
    bool m_f1 = false;
    std::uint32_t m_e5 = 0;
    bool m_f2 = false;
    bool m_f3 = false;
    std::array<std::uint32_t, 3> m_w1{}, m_w2{}, m_w3{};
};

struct SPresetBlock {
    SPresetCodes m_codes;
    SPresetValues m_values;
    SPresetExtended m_extended;
};

struct SMetaInfo {
    std::uint32_t m_profileId = 0;
    std::int32_t m_offset = 0;
    std::int32_t m_fillerCount = 0;
};

// Owns the whole model of one file. Header and key map are always present, while the other records
// exist only after their Create call.
class SInstrument {
public:
    SInstrument();
    ~SInstrument();
    // The optional records have a single owner, so an instrument is passed by reference and not
    // copied.
    SInstrument(const SInstrument&) = delete;
    SInstrument& operator=(const SInstrument&) = delete;

    SInstrumentHeader& GetHeader() { return m_header; }
    const SInstrumentHeader& GetHeader() const { return m_header; }
    SKeyMap& GetKeyMap() { return m_keyMap; }
    const SKeyMap& GetKeyMap() const { return m_keyMap; }

    SCategoryInfo* CreateCategory();
    SProgramBlock* CreateProgram();
    SPresetBlock* CreatePreset();
    SMetaInfo* CreateMeta();
    bool HasCategory() const { return m_category != nullptr; }
    bool HasProgram() const { return m_program != nullptr; }
    bool HasPreset() const { return m_preset != nullptr; }
    bool HasMeta() const { return m_meta != nullptr; }
    // Null until CreateCategory has run. The pointer stays owned by the instrument and allows
    // changes even through a const instrument.
    SCategoryInfo* GetCategory() const { return m_category.get(); }
    SProgramBlock* GetProgram() const { return m_program.get(); }
    SPresetBlock* GetPreset() const { return m_preset.get(); }
    SMetaInfo* GetMeta() const { return m_meta.get(); }

private:
    SInstrumentHeader m_header;
    SKeyMap m_keyMap;
    std::unique_ptr<SCategoryInfo> m_category;
    std::unique_ptr<SProgramBlock> m_program;
    std::unique_ptr<SPresetBlock> m_preset;
    std::unique_ptr<SMetaInfo> m_meta;
};

// Facts of one stroke that travel with its coded data.
struct SStrokeInfo {
    std::int32_t m_id = -1;
    std::int32_t m_type = 0;
    std::int32_t m_rootKey = 64;
    std::int32_t m_detune = 0; // cents
    float m_gain = 0;          // dB
    bool m_loopEnabled = false;
    float m_loopDecay = 0; // decay time
    bool m_loopDecayEnabled = false;
    std::int32_t m_attackLength = 0;
    std::int32_t m_attackOption = 0;
};

// Audio description of a stroke's sample stream; positions in samples of all channels.
struct SStrokeAudio {
    std::int32_t m_rate = 0;
    std::int32_t m_channels = 0;
    std::int32_t m_bits = 0;
    std::int32_t m_secondStart = 0;
    std::int32_t m_loopStart = 0;
    std::int32_t m_playEnd = 0;
    std::int32_t m_peak = 0;
    std::int32_t m_emphasisPeak = 0;
};

// Word offsets of a stroke's coded data and its level facts.
struct SStrokeLayout {
    std::int32_t start = 0;
    std::int32_t secondStart = 0;
    // Unsigned, unlike its neighbours: in a direct comparison a negative loopEnd would be
    // converted to a huge number.
    std::uint32_t loopStart = 0;
    std::int32_t loopEnd = 0;
    std::int32_t peak = 0;
    std::int32_t exponent = 0;
    std::uint32_t scaledGain = 0;
    std::int32_t shift = 0;
    std::uint32_t extra = 0;
};

// Keeps a stroke's description together with its coded bytes. The stream is created by the
// constructor, and copying is off because the record owns it.
struct SStrokeRecord {
    SStrokeRecord();
    ~SStrokeRecord();
    SStrokeRecord(const SStrokeRecord&) = delete;
    SStrokeRecord& operator=(const SStrokeRecord&) = delete;

    SStrokeInfo m_info;
    SStrokeAudio m_audio;
    SStrokeLayout m_layout;
    std::unique_ptr<CBinStreamMemory> m_data; // the stroke's coded blocks
    // CRC-32 of the coded blocks as the coding thread took it, when it did.
    std::uint32_t m_dataCrc = 0;
    // Tells whether m_dataCrc counts; 0 is a possible CRC, so the number alone cannot show that
    // none was taken.
    bool m_dataCrcKnown = false;
};

// Zones of the two oldest generations, whose map sections store none: collected
// while reading, built into the key map at the end. One table per encode or
// decode run (never shared between runs).
class CLegacyZoneTable {
public:
    // A zone in the making, with the stroke id by which SetRoot finds it.
    struct SEntry {
        SMapZone zone;
        std::int32_t strokeId = 0;
    };

    explicit CLegacyZoneTable(const SFormat& format) : m_format(format) {}

    // Empties the entries for a new run of the given format.
    void Reset(const SFormat& format);
    const SFormat& GetFormat() const { return m_format; }
    // Applies to entries added afterwards through the two-argument AddEntry; existing entries keep
    // their mode.
    void SetModeByte(std::int32_t value) { m_modeByte = value; }
    std::int32_t GetModeByte() const { return m_modeByte; }
    void AddEntry(std::int32_t strokeId, std::int32_t topNote);
    void AddEntry(std::int32_t strokeId, std::int32_t topNote, std::int32_t zoneMode);
    void SetRoot(std::int32_t strokeId, std::int32_t rootKey);
    // Appends to the key map and keeps the entries, so a second call without Reset would add the
    // same zones again.
    void BuildZones(SInstrument& instrument);
    const std::vector<SEntry>& GetEntries() const { return m_entries; }

    // Mode byte of a kind-1 common section for a key map.
    static std::int32_t ModeByteFor(const SKeyMap& keyMap);

private:
    SFormat m_format;
    std::vector<SEntry> m_entries;
    std::int32_t m_modeByte = 0;
};

} // namespace Kestor::Codec
