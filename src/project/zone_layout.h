// Keeps the key ranges of the project's zones consistent: neighbours, edge
// proposals and clamps, moves of zones and edges, joins and detaches, the
// range of a zone that goes away, transposition and the normalisation that
// ends every outermost layout edit. The zone on key 126 (strokes not placed
// on the keyboard) is never fitted or normalised.
#pragma once

#include <utility>

namespace Project {

class CProject;
class CZone;

class CZoneLayout {
public:
    enum ESide { kLowerSide, kUpperSide };
    static constexpr int kParkingKey = 126;

    explicit CZoneLayout(CProject& project) : m_project(project) {}
    CZoneLayout(const CZoneLayout&) = delete;
    CZoneLayout& operator=(const CZoneLayout&) = delete;

    // The nearest enabled zones below and above the key (lower, upper).
    std::pair<CZone*, CZone*> GetNeighbours(int key) const;
    bool IsEdgeAttached(int rootKey, ESide side) const;
    int ComputeBottomEdge(const CZone* lower, const CZone& zone, bool keepEdge) const;
    int ComputeTopEdge(const CZone& zone, const CZone* upper, bool keepEdge) const;

    void SetKeyParam(CZone& zone, int paramId, int value);
    void FitBottomEdge(CZone& zone, const CZone* lower, bool keepEdge);
    void FitTopEdge(CZone& zone, const CZone* upper, bool keepEdge);
    void FitBetween(CZone* lower, CZone& zone, CZone* upper, bool keepEdge);
    void ExpandZone(CZone& zone, bool keepEdge);
    void FitRanges(int rootKey, bool keepOuter);
    void FillGap(int rootKey);
    void FillGap(const CZone& zone);
    void JoinZones(CZone* lower, CZone* upper);
    void JoinWithLower(CZone& zone);
    void JoinWithUpper(CZone& zone);
    void DetachFromLower(CZone& zone);
    void DetachFromUpper(CZone& zone);
    void MoveZone(CZone& zone, int newRoot, bool leaveGap, bool stretch);
    void SetRootKey(CZone& zone, int newRoot, bool leaveGap, bool stretch);
    void MoveEdge(CZone& zone, int paramId, double value, bool alone);
    void Transpose(int semitones, int fromKey);

    void BeginLayoutChange() { ++m_nesting; }
    void EndLayoutChange();
    void Normalise();
    static bool IsKeyParam(int paramId);

    int GetNesting() const { return m_nesting; }

private:
    void ShiftZone(CZone& zone, int delta, bool leaveGap, bool stretch);
    void PostMoved(const CZone& zone);
    void SetPlain(CZone& zone, int paramId, int value);
    bool HasEnabledZoneBetween(int a, int b) const;

    CProject& m_project;
    bool m_fitting = false;
    int m_nesting = 0;
};

} // namespace Project
