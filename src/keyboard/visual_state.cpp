/*
 * Turns the state of each key into the pens, brushes and label colour it is drawn with, and holds
 * the focus key, note flags and zone labels beside them. Paints are cached: after changing a state
 * through EditKeyState a caller must run UpdateKeyPaint for that key, or GetKeyPaint goes on
 * returning the old look. The focus key, note flags and labels do not enter a paint. For keys out
 * of range the getters return references to shared fallback objects instead of failing.
 */
#include "keyboard/visual_state.h"

#include "widgets/gui_style.h"

namespace Kbd {

namespace {

wxPen RolePen(int role)
{
    return wxPen(CGuiStyle::GetColour(role), 1, wxPENSTYLE_SOLID);
}

wxBrush RoleBrush(int role)
{
    return wxBrush(CGuiStyle::GetColour(role), wxBRUSHSTYLE_SOLID);
}

const SKeyState& EmptyKeyState()
{
    static const SKeyState empty;
    return empty;
}

const SKeyPaint& DefaultKeyPaint()
{
    // Built on the first call and kept, so it holds the colours of that moment.
    static const SKeyPaint paint;
    return paint;
}

} // namespace

bool IsBlackPitch(int key)
{
    static constexpr bool kBlack[12] = {false, true, false, true, false, false,
                                        true,  false, true, false, true, false};
    // The sign test must come first: a negative key gives a negative remainder and would index
    // before the table. Key 61 gives 61 % 12 = 1, which is black.
    return key >= 0 && kBlack[key % 12];
}

int SKeyLayout::GetWhiteKeyCount() const
{
    int count = 0;
    // IsInRange is still needed inside the loop: IsBlack answers false for a key above 126, which
    // would otherwise count as white when highestKey lies beyond the key table.
    for (int key = lowestKey; key <= highestKey; ++key)
        count += IsInRange(key) && !IsBlack(key);
    return count;
}

wxString ZoneLabelName(int key)
{
    static const char* const kLetters[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (key < 0)
        return wxString();
    // Built, not formatted: every zone of the keyboard is named at each rebuild.
    wxString name(kLetters[key % 12]);
    // The arithmetic binds tighter than the shift, so the octave is appended as one number: key 60
    // gives 60 / 12 - 1 = 4 and "C4", key 0 gives "C-1".
    name << key / 12 - 1;
    return name;
}

SKeyPaint::SKeyPaint()
    : outline(RolePen(26)), fill(RoleBrush(24)), markerBrush(*wxTRANSPARENT_BRUSH), markerPen(RolePen(26)),
      labelColour(CGuiStyle::GetColour(23))
{
}

CVisualState::CVisualState(const IVisualState* engine) : m_engine(engine)
{
    // This already asks the engine for key layouts, so an engine passed in must be able to answer
    // GetKeyLayout when the picture is constructed.
    Reset();
}

void CVisualState::Reset()
{
    // States are cleared before the loop because each paint is derived from them. The sounding and
    // playing flags are left as they are, so notes outlast a reset.
    m_states.fill(SKeyState());
    for (int key = 0; key < kKeyCount; ++key)
        UpdateKeyPaint(key);
    m_focusKey = kNoKey;
    m_zoneLabels.clear();
    m_inactiveLabels.clear();
}

bool CVisualState::operator==(const CVisualState& other) const
{
    // Paints are compared as well as states because they also depend on the engine's black flags
    // and on the style colours at their last update.
    return m_focusKey == other.m_focusKey && m_states == other.m_states && m_sounding == other.m_sounding &&
           m_playing == other.m_playing && m_paints == other.m_paints && m_zoneLabels == other.m_zoneLabels &&
           m_inactiveLabels == other.m_inactiveLabels;
}

const SKeyState& CVisualState::GetKeyState(int key) const
{
    return IsKeyIndex(key) ? m_states[key] : EmptyKeyState();
}

SKeyState& CVisualState::EditKeyState(int key)
{
    // Takes writes meant for keys out of range. It is shared by all pictures and cleared at each
    // such request, so nothing written to it can be relied on later.
    static SKeyState scratch;
    if (!IsKeyIndex(key)) {
        scratch = SKeyState();
        return scratch;
    }
    return m_states[key];
}

const SKeyPaint& CVisualState::GetKeyPaint(int key) const
{
    return IsKeyIndex(key) ? m_paints[key] : DefaultKeyPaint();
}

void CVisualState::UpdateKeyPaint(int key)
{
    if (!IsKeyIndex(key))
        return;
    const SKeyState& s = m_states[key];
    // Without an engine every key is painted as a white one.
    const bool black = m_engine && m_engine->GetKeyLayout(key).black != 0;
    // Starting from a fresh paint drops the root marker of a key that is no longer a root.
    SKeyPaint paint;
    // Neighbouring zones alternate between two colour sets. A white key takes outline 22 and fill
    // 20 in zone 0, and outline 18 and fill 16 in zone 1.
    const int offset = (s.zoneOrdinal % 2 != 0) ? 0 : 4;
    if (s.inZone || s.inFocusedZone || s.inSelectedZone) {
        paint.outline = RolePen(18 + offset);
        paint.fill = RoleBrush((black ? 17 : 16) + offset);
        // Focus wins over selection, and both win over the alternating label colour.
        const int label = s.inFocusedZone ? 10 : s.inSelectedZone ? 11 : 15 + offset;
        paint.labelColour = CGuiStyle::GetColour(label);
    } else {
        paint.outline = RolePen(26);
        paint.fill = wxBrush(CGuiStyle::GetColour(black ? 25 : 24), wxBRUSHSTYLE_FDIAGONAL_HATCH);
        paint.labelColour = CGuiStyle::GetColour(23);
    }
    // A playable zone's root comes first: a key that is also the root of an inactive zone shows
    // only this marker.
    if (s.isRoot && s.inZone) {
        paint.hasRootMarker = true;
        paint.markerPen = *wxBLACK_PEN;
        // Focus colour 10 needs the zone to be selected too. A zone with focus alone gets 28 on a
        // black key and 27 on a white one.
        if (s.inSelectedZone)
            paint.markerBrush = RoleBrush(s.inFocusedZone ? 10 : 11);
        else
            paint.markerBrush = RoleBrush(s.inFocusedZone && black ? 28 : 27);
    } else if (s.inactiveRoot) {
        paint.hasRootMarker = true;
        if (s.inactiveFocused) {
            paint.markerPen = RolePen(14);
            paint.markerBrush = RoleBrush(10);
        } else if (!s.inactiveSelected) {
            paint.markerPen = black ? wxPen(ScaleColourDarker(CGuiStyle::GetColour(31), 0.9f), 1, wxPENSTYLE_SOLID)
                                    : RolePen(14);
            paint.markerBrush = *wxTRANSPARENT_BRUSH;
        } else {
            paint.markerPen = RolePen(14);
            paint.markerBrush = RoleBrush(11);
        }
    }
    m_paints[key] = paint;
}

bool CVisualState::SetFocusKey(int key)
{
    if (key == m_focusKey)
        return false;
    const int old = m_focusKey;
    // Any invalid key means no focus. With no focus set, SetFocusKey(200) passes the first test,
    // stores kNoKey again and returns false.
    m_focusKey = IsKeyIndex(key) ? key : kNoKey;
    UpdateKeyPaint(old);
    UpdateKeyPaint(m_focusKey);
    return m_focusKey != old;
}

bool CVisualState::SetSounding(int key, bool on)
{
    if (!IsKeyIndex(key) || (m_sounding[key] != 0) == on)
        return false;
    m_sounding[key] = on;
    return true;
}

bool CVisualState::SetAllSounding(bool on)
{
    bool changed = false;
    for (int key = 0; key < kKeyCount; ++key)
        changed |= SetSounding(key, on);
    return changed;
}

bool CVisualState::SetPlaying(int key, bool on)
{
    if (!IsKeyIndex(key) || (m_playing[key] != 0) == on)
        return false;
    m_playing[key] = on;
    return true;
}

bool CVisualState::IsSounding(int key) const
{
    return IsKeyIndex(key) && m_sounding[key] != 0;
}

bool CVisualState::IsPlaying(int key) const
{
    return IsKeyIndex(key) && m_playing[key] != 0;
}

SZoneLabel* CVisualState::FindLabelByRoot(int rootKey)
{
    // Playable zones are searched first, so they win when an inactive zone has the same root. The
    // pointer goes into the vector and is invalid once labels are added or removed.
    for (SZoneLabel& label : m_zoneLabels)
        if (label.rootKey == rootKey)
            return &label;
    for (SZoneLabel& label : m_inactiveLabels)
        if (label.rootKey == rootKey)
            return &label;
    return nullptr;
}

const SZoneLabel* CVisualState::GetFocusedZoneLabel() const
{
    // Where zones overlap, the keys of one zone may lie in the focused zone
    // although it is not: the label at the focus key, then one whose root
    // still shows as a root, come first.
    const SZoneLabel* inFocused = nullptr;
    const SZoneLabel* rooted = nullptr;
    for (const SZoneLabel& label : m_zoneLabels) {
        // A root key out of range yields the empty state, so its label is skipped.
        const SKeyState& s = GetKeyState(label.rootKey);
        if (!s.inFocusedZone)
            continue;
        if (label.rootKey == m_focusKey)
            return &label;
        if (!rooted && s.isRoot)
            rooted = &label;
        if (!inFocused)
            inFocused = &label;
    }
    // Among several candidates of the same rank, the first in label order is returned.
    return rooted ? rooted : inFocused;
}

} // namespace Kbd
