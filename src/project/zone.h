// One key region of the instrument: root key, key range, mode, imaging and
// equaliser values, and the ordered strokes (velocity layers) it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/modifiable.h"
#include "project/param_value.h"
#include "project/stroke.h"

namespace Project {

class CZone : public CModifiable {
public:
    using StrokeList = std::vector<std::unique_ptr<CStroke>>;

    CZone();
    // A zone on a root key; a key outside 0 .. 128 is refused and 64 stays.
    explicit CZone(int rootKey);
    // Keeps the modification stamp and the id; copies every stroke.
    CZone(const CZone& other);
    CZone& operator=(const CZone&) = delete;
    ~CZone() override;

    int64_t GetModifyDate() const override;
    bool IsModified() const override;
    // Also marks or clears every stroke.
    void SetModified(bool modified) override;

    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    const ParamSet& GetParams() const { return m_params; }
    // For the file readers, which store values as the file holds them: writes
    // through it mark nothing modified, record nothing and clamp nothing.
    ParamSet& GetStoredParams() { return m_params; }
    // Marks the zone (and so its strokes) modified when the value changed.
    ParamSetResult SetParam(int id, const ParamValue& value);
    void DiffParams(const CZone& other, std::vector<int>& ids) const { m_params.Diff(other.m_params, ids); }
    int GetRootKey() const;

    int GetId() const { return m_id; }
    void SetId(int id);
    static int GetIdBase() { return 128; }

    StrokeList::iterator StrokesBegin() { return m_strokes.begin(); }
    StrokeList::iterator StrokesEnd() { return m_strokes.end(); }
    StrokeList::const_iterator StrokesBeginConst() const { return m_strokes.cbegin(); }
    StrokeList::const_iterator StrokesEndConst() const { return m_strokes.cend(); }
    StrokeList::reverse_iterator StrokesRBegin() { return m_strokes.rbegin(); }
    StrokeList::reverse_iterator StrokesREnd() { return m_strokes.rend(); }
    const StrokeList& GetStrokes() const { return m_strokes; }
    CStroke* GetStrokeAt(size_t index) const
    {
        return index < m_strokes.size() ? m_strokes[index].get() : nullptr;
    }

    int GetStrokeCount() const { return static_cast<int>(m_strokes.size()); }
    int GetEnabledStrokeCount() const;
    CStroke* FindStroke(int globalId) const;

    // Appends a copy, marks it modified, then marks the zone modified.
    CStroke* AddStrokeCopy(const CStroke& stroke);
    // Takes over a stroke at the end or at a position (clamped to the list).
    CStroke* AdoptStroke(std::unique_ptr<CStroke> stroke);
    CStroke* AdoptStroke(std::unique_ptr<CStroke> stroke, size_t position);
    // Hands a stroke over to the caller; null when the zone has none with the id.
    std::unique_ptr<CStroke> ReleaseStroke(int globalId);
    bool RemoveStroke(int globalId);

    // Orders the strokes by media file and start and derives their relative strengths.
    void SortStrokes();
    static uint16_t ScaleStrength(int lowest, int highest, int strength);
    // Edge clamps against a neighbour (or the keyboard's ends without one):
    // the bottom stays above the lower neighbour's root and at most at the
    // root; the top stays at least at the root, below the upper neighbour's
    // root and within the zone span.
    int ClampBottomEdge(const CZone* lower, int value) const;
    int ClampTopEdge(const CZone* upper, int value) const;
    // The edges as the layout works with them. A stored edge may lie anywhere
    // in the 32-bit range (a file may hold any value for the key-126 zone and
    // for disabled zones); one further than kFarKey from the keyboard reads as
    // +-kFarKey, so that sums and differences of keys never overflow. Every
    // edge nearer than that reads as stored.
    static constexpr int kFarKey = 1 << 24;
    int GetBottomKey() const;
    int GetTopKey() const;
    bool IsEnabled() const;

    // Descending root key: the order of the project's zones.
    static bool HigherRootKey(const CZone* a, const CZone* b);

private:
    int32_t m_id = -1;
    ParamSet m_params;
    StrokeList m_strokes;
};

} // namespace Project
