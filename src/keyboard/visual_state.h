// What a drawn keyboard shows: the fixed layout of the keys of the keyboard
// range, and one complete picture of the keys (zone coverage, root keys,
// focus and selection, notes sounding on the instrument and the key being
// played, the zone labels with their sample blocks) with the pens and
// brushes each key is drawn with. The engine keeps two pictures: the one
// that mirrors the project and the one a drag in progress previews.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>
#include <wx/string.h>

namespace Kbd {

inline constexpr int kKeyCount = 127; // keys 0 .. 126, C4 = 60
inline constexpr int kNoKey = -1;
inline constexpr int kNoBlock = 17; // a zone holds at most 16 strokes
inline constexpr int kMaxBlocks = 16;

inline bool IsKeyIndex(int key)
{
    return key >= 0 && key < kKeyCount;
}

// One key of the layout: white or black, and its offset in half-white-key
// steps from the first key of its colour in the range.
struct SKeyLayoutEntry {
    int32_t black = 0;
    int32_t position = 0;

    bool operator==(const SKeyLayoutEntry&) const = default;
};

struct SKeyLayout {
    int32_t lowestKey = 17;
    int32_t highestKey = 106;
    std::array<SKeyLayoutEntry, kKeyCount> keys{};

    bool IsInRange(int key) const { return key >= lowestKey && key <= highestKey && IsKeyIndex(key); }
    bool IsBlack(int key) const { return IsKeyIndex(key) && keys[key].black != 0; }
    // The number of white keys of the range.
    int GetWhiteKeyCount() const;

    bool operator==(const SKeyLayout&) const = default;
};

// The black flag of a pitch class (key mod 12).
bool IsBlackPitch(int key);

// The state of one key in a picture; all zero when it lies in no zone.
struct SKeyState {
    int32_t zoneOrdinal = 0;      // of the playable zone covering the key, from 0 at the lowest root
    bool inZone = false;          // a playable zone covers the key
    bool isRoot = false;          // the root key of that zone
    bool inactiveRoot = false;    // the root key of a zone that is not playable
    bool inactiveFocused = false; // that zone is the focused zone
    bool inactiveSelected = false;
    bool isBottom = false;
    bool isTop = false;
    bool inFocusedZone = false;
    bool inSelectedZone = false;
    int32_t strokeCount = 0;         // of the covering playable zone
    int32_t inactiveStrokeCount = 0; // of the zone that is not playable, rooted here

    bool operator==(const SKeyState&) const = default;
};

// How one key is drawn; derived from its state.
struct SKeyPaint {
    SKeyPaint();
    wxPen outline;
    wxBrush fill;
    wxBrush markerBrush;
    wxPen markerPen;
    bool hasRootMarker = false;
    wxColour labelColour;

    bool operator==(const SKeyPaint&) const = default;
};

// Flags of a sample block.
enum EBlockFlags : int32_t {
    kBlockEnabled = 2,
    kBlockFocused = 4,
    kBlockSelected = 8,
};

struct SSampleBlock {
    int32_t strokeId = -1;
    int32_t flags = 0;

    bool operator==(const SSampleBlock&) const = default;
};

struct SZoneLabel {
    int32_t bottomKey = 0;
    int32_t topKey = 0;
    int32_t rootKey = 0;
    wxString name; // the root's note name, "C4"; empty for a zone that is not playable
    std::vector<SSampleBlock> blocks;

    bool operator==(const SZoneLabel&) const = default;
};

// "C4", "C#4", ...: the letter name of key mod 12 and the octave key / 12 - 1.
wxString ZoneLabelName(int key);

// Gives a picture its key layout.
class IVisualState {
public:
    virtual const SKeyLayoutEntry& GetKeyLayout(int key) const = 0;
    virtual ~IVisualState() = default;
};

// One picture of the keyboard.
class CVisualState {
public:
    explicit CVisualState(const IVisualState* engine);

    // Every key state cleared and its paint recomputed, no focus key, no labels.
    void Reset();
    // Keys outside 0 .. 126 are ignored by every per-key operation.
    const SKeyState& GetKeyState(int key) const;
    SKeyState& EditKeyState(int key);
    const SKeyPaint& GetKeyPaint(int key) const;
    // Recomputes the paint of one key from its state.
    void UpdateKeyPaint(int key);

    // False when the key was the focus key already.
    bool SetFocusKey(int key);
    int GetFocusKey() const { return m_focusKey; }

    // Note flags; each answers whether a flag changed.
    bool SetSounding(int key, bool on);
    bool SetAllSounding(bool on);
    bool SetPlaying(int key, bool on);
    bool IsSounding(int key) const;
    bool IsPlaying(int key) const;

    std::vector<SZoneLabel>& ZoneLabels() { return m_zoneLabels; }
    std::vector<SZoneLabel>& InactiveLabels() { return m_inactiveLabels; }
    const std::vector<SZoneLabel>& GetZoneLabels() const { return m_zoneLabels; }
    const std::vector<SZoneLabel>& GetInactiveLabels() const { return m_inactiveLabels; }
    // The zone label, else the inactive label, whose root is the key; null when none.
    SZoneLabel* FindLabelByRoot(int rootKey);
    const SZoneLabel* FindLabelByRoot(int rootKey) const
    {
        return const_cast<CVisualState*>(this)->FindLabelByRoot(rootKey);
    }
    // The label whose root key lies in the focused zone, or null.
    const SZoneLabel* GetFocusedZoneLabel() const;

    // The same picture: every key's state and paint, the note flags, the
    // focus key and the labels (whichever engine the pictures belong to).
    bool operator==(const CVisualState& other) const;

private:
    const IVisualState* m_engine;
    std::array<SKeyState, kKeyCount> m_states{};
    std::array<SKeyPaint, kKeyCount> m_paints;
    std::array<uint8_t, kKeyCount> m_sounding{};
    std::array<uint8_t, kKeyCount> m_playing{};
    int m_focusKey = kNoKey;
    std::vector<SZoneLabel> m_zoneLabels;
    std::vector<SZoneLabel> m_inactiveLabels;
};

} // namespace Kbd
