/*
 * Takes chosen parameter values of strokes and zones together with each object's date and flag,
 * and later compares them with the project, names what differs, or writes them back. Objects are
 * kept by id and looked up again at each use, so one that has gone is passed over. Writing values
 * stamps an object anew, which is why the taken stamp is put back last.
 */
#include "project/named_values.h"

#include <optional>

#include "project/change_record.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "project/zone.h"

namespace Project {

namespace {

// The object's own date and flag as the stamp has them.
template <typename T>
void Restamp(T& object, const auto& stamp)
{
    // The qualified call bypasses an override in the object's class. The date has to follow it,
    // since setting the flag to true stamps the current time.
    object.CModifiable::SetModified(stamp.modified);
    object.SetModifyDate(stamp.date);
}

} // namespace

void CNamedValues::TakeStroke(const CStroke& stroke, const std::vector<int>& ids)
{
    SObject object{EKind::kStroke, {stroke.GetGlobalId(), stroke.GetModifyDate(), stroke.IsModified()}, {}, {}};
    for (int id : ids)
        object.values.emplace_back(id, stroke.GetParam(id));
    m_objects.push_back(std::move(object));
}

void CNamedValues::TakeZones(const CProject& project, const std::vector<int>& ids)
{
    for (const auto& zone : project.GetZones()) {
        // The zone's own date and flag, read past its overrides; its strokes' stamps are taken
        // separately below.
        SObject object{
            EKind::kZone, {zone->GetId(), zone->CModifiable::GetModifyDate(), zone->CModifiable::IsModified()}, {}, {}};
        for (int id : ids)
            object.values.emplace_back(id, zone->GetParam(id));
        for (const auto& stroke : zone->GetStrokes())
            object.strokes.push_back({stroke->GetGlobalId(), stroke->GetModifyDate(), stroke->IsModified()});
        m_objects.push_back(std::move(object));
    }
}

bool CNamedValues::Differs(const CProject& project) const
{
    for (const SObject& object : m_objects) {
        // The kind lets at most one of the two pointers be set; both are null when the object is
        // gone.
        const CStroke* stroke = object.kind == EKind::kStroke ? project.GetStroke(object.stamp.id) : nullptr;
        const CZone* zone = object.kind == EKind::kZone ? project.GetZone(object.stamp.id) : nullptr;
        if (!stroke && !zone)
            continue;
        for (const auto& [id, value] : object.values)
            if (!((stroke ? stroke->GetParam(id) : zone->GetParam(id)) == value))
                return true;
    }
    return false;
}

void CNamedValues::NameDifferences(CProject& project) const
{
    for (const SObject& object : m_objects) {
        const CStroke* stroke = object.kind == EKind::kStroke ? project.GetStroke(object.stamp.id) : nullptr;
        const CZone* zone = object.kind == EKind::kZone ? project.GetZone(object.stamp.id) : nullptr;
        for (const auto& [id, value] : object.values) {
            if (stroke && !(stroke->GetParam(id) == value))
                project.AddChange(CChangeRecord::StrokeParam(object.stamp.id, id));
            else if (zone && !(zone->GetParam(id) == value))
                project.AddChange(CChangeRecord::ZoneParam(object.stamp.id, id));
        }
    }
}

bool CNamedValues::WriteBack(CProject& project, bool record) const
{
    // Leaves before the scope is made, so a call with nothing to write opens no change.
    if (!Differs(project))
        return false;
    // Lives to the end of the function, so all records below fall into one change.
    std::optional<CSyncScope> scope;
    if (record)
        scope.emplace(&project);
    for (const SObject& object : m_objects) {
        if (object.kind == EKind::kStroke) {
            CStroke* stroke = project.GetStroke(object.stamp.id);
            if (!stroke)
                continue;
            // Under the stroke's edit lock: the positions are clamped on the
            // values written, which were in order together.
            stroke->LockEdit();
            for (const auto& [id, value] : object.values)
                if (stroke->SetParam(id, value, project.GetSecondaryStartDistance(*stroke)) ==
                        ParamSetResult::kSet &&
                    record)
                    project.AddChange(CChangeRecord::StrokeParam(object.stamp.id, id));
            // Comes before the stamp is restored, because the clamping here can still change
            // values.
            stroke->UnlockEdit(project.GetSecondaryStartDistance(*stroke));
            Restamp(*stroke, object.stamp);
        } else {
            CZone* zone = project.GetZone(object.stamp.id);
            if (!zone)
                continue;
            for (const auto& [id, value] : object.values)
                if (zone->SetParam(id, value) == ParamSetResult::kSet && record)
                    project.AddChange(CChangeRecord::ZoneParam(object.stamp.id, id));
            Restamp(*zone, object.stamp);
            // Strokes added to the zone since the values were taken have no stamp here and keep
            // their own.
            for (const SStamp& stamp : object.strokes)
                if (CStroke* stroke = project.GetStroke(stamp.id))
                    Restamp(*stroke, stamp);
        }
    }
    return true;
}

} // namespace Project
