#include "project/focus.h"

#include "project/param_tables.h"

namespace Project {

CFocus::CFocus(CProject* project) : m_project(project), m_params(FocusParamTable()) {}

unsigned CFocus::Commit()
{
    unsigned mask = 0;
    if (m_params.Set(FocusParam::kZoneID, ParamValue::Int32(m_zoneId)) == ParamSetResult::kSet)
        mask |= kFocusZoneChanged;
    if (m_params.Set(FocusParam::kStrokeID, ParamValue::Int32(m_strokeId)) == ParamSetResult::kSet)
        mask |= kFocusStrokeChanged;
    if (m_params.Set(FocusParam::kNoteID, ParamValue::Int32(m_noteNumber)) == ParamSetResult::kSet)
        mask |= kFocusNoteChanged;
    if (m_params.Set(FocusParam::kMediaID, ParamValue::Int32(m_mediaId)) == ParamSetResult::kSet)
        mask |= kFocusMediaChanged;
    if (m_params.Set(FocusParam::kSelection, ParamValue::Int32(m_selectionCounter)) == ParamSetResult::kSet)
        mask |= kFocusSelectionChanged;
    return mask;
}

void CFocus::CopyIn(const CFocusIds& ids)
{
    m_mediaId = ids.mediaId;
    m_zoneId = ids.zoneId;
    m_noteNumber = ids.noteNumber;
    m_strokeId = ids.strokeId;
    m_selectionCounter = ids.selectionCounter;
    m_strokeSelection = ids.strokeSelection;
    m_strokeRange = ids.strokeRange;
    m_zoneSelection = ids.zoneSelection;
    m_zoneRange = ids.zoneRange;
    Commit();
}

void CFocus::CopyOut(CFocusIds& ids) const
{
    ids.mediaId = m_mediaId;
    ids.zoneId = m_zoneId;
    ids.noteNumber = m_noteNumber;
    ids.strokeId = m_strokeId;
    ids.selectionCounter = m_selectionCounter;
    ids.strokeSelection = m_strokeSelection;
    ids.strokeRange = m_strokeRange;
    ids.zoneSelection = m_zoneSelection;
    ids.zoneRange = m_zoneRange;
}

} // namespace Project
