// The focus record: the focused zone, stroke, note and media file and the
// selections of zones and strokes, mirrored into the "focus" parameter set
// so that focus changes are reported like parameter changes.
#pragma once

#include <cstdint>
#include <vector>

#include "project/param_value.h"

namespace Project {

class CProject;
class CStroke;
class CZone;

// Bits of the focus change mask.
enum EFocusChange : unsigned {
    kFocusZoneChanged = 1,
    kFocusStrokeChanged = 2,
    kFocusNoteChanged = 4,
    kFocusMediaChanged = 8,
    kFocusSelectionChanged = 16,
};

// A copy of the focus values and lists.
class CFocusIds {
public:
    int32_t mediaId = -1;
    int32_t zoneId = -1;
    int32_t noteNumber = -1;
    int32_t strokeId = -1;
    int32_t selectionCounter = -1;
    std::vector<int> strokeSelection;
    std::vector<int> strokeRange;
    std::vector<int> zoneSelection;
    std::vector<int> zoneRange;
};

class CFocus {
public:
    explicit CFocus(CProject* project);
    CFocus(const CFocus&) = delete;
    CFocus& operator=(const CFocus&) = delete;

    CProject* GetProject() const { return m_project; }

    // Stores the live values into the focus parameters and returns the mask
    // of those that changed.
    unsigned Commit();
    // Takes over the values and lists of a copy, then commits (mask not reported).
    void CopyIn(const CFocusIds& ids);
    // Fills a copy of the current values and lists.
    void CopyOut(CFocusIds& ids) const;

    const ParamSet& GetParams() const { return m_params; }

    int32_t GetMediaId() const { return m_mediaId; }
    int32_t GetZoneId() const { return m_zoneId; }
    int32_t GetNoteNumber() const { return m_noteNumber; }
    int32_t GetStrokeId() const { return m_strokeId; }
    int32_t GetSelectionCounter() const { return m_selectionCounter; }
    void SetMediaId(int32_t id) { m_mediaId = id; }
    void SetZoneId(int32_t id) { m_zoneId = id; }
    void SetNoteNumber(int32_t number) { m_noteNumber = number; }
    void SetStrokeId(int32_t id) { m_strokeId = id; }
    void AdvanceSelectionCounter() { ++m_selectionCounter; }

    // Cores of the focus and selection operations: they change the ids and
    // lists, commit, and return the focus change mask; they open no change.
    unsigned AddToSelection(int kind, int id, bool noCascade);
    unsigned RemoveFromSelection(int kind, int id);
    unsigned SetSelection(int kind, const std::vector<int>& ids);
    unsigned SelectRange(int kind, const std::vector<int>& ids, bool noCascade);
    unsigned ResetSelectionToFocus();
    unsigned Clear();
    unsigned FocusStroke(const CZone& zone, const CStroke& stroke, int note);
    unsigned FocusZone(const CZone& zone, int note);
    unsigned FocusKey(int key);
    unsigned FocusMedia(int mediaId);
    bool IsSelected(int kind, int id) const;
    // Stable sort of the zone selection by root key, highest first (lowest
    // first when ascending).
    void SortSelectedZones(bool ascending);

    // The selection lists by kind (0 zones, 1 strokes) and their range lists.
    std::vector<int>& Selection(int kind) { return kind == 0 ? m_zoneSelection : m_strokeSelection; }
    const std::vector<int>& Selection(int kind) const
    {
        return kind == 0 ? m_zoneSelection : m_strokeSelection;
    }
    std::vector<int>& Range(int kind) { return kind == 0 ? m_zoneRange : m_strokeRange; }
    const std::vector<int>& Range(int kind) const { return kind == 0 ? m_zoneRange : m_strokeRange; }

private:
    bool Append(int kind, int id);
    bool ReplaceRange(int kind, const std::vector<int>& ids);
    unsigned RemoveFromSelection(int kind, int id, bool cascadeToStrokes);

    CProject* m_project;
    ParamSet m_params;
    int32_t m_mediaId = -1;
    int32_t m_zoneId = -1;
    int32_t m_noteNumber = -1;
    int32_t m_strokeId = -1;
    int32_t m_selectionCounter = -1;
    std::vector<int> m_strokeSelection;
    std::vector<int> m_strokeRange;
    std::vector<int> m_zoneSelection;
    std::vector<int> m_zoneRange;
};

} // namespace Project
