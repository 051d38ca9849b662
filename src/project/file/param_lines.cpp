/*
 * Moves parameters between a ParamSet and the lines of a project file. The slot functions walk a
 * range of the set's table, and the reading one hands each id to ReadParamLine, which holds the
 * version test and the fallback to the default. Reader and writer must visit the same parameters
 * in the same order, since a line is matched where it stands and not searched for.
 */
#include "project/file/param_lines.h"

#include "project/file/project_file_context.h"
#include "project/modifiable.h"
#include "project/param_value.h"

namespace Project {

ProjectFileError WriteParamLine(ProjectFileContext& context, const ParamSet& params, int id)
{
    return context.WriteParam(params.Descriptor(id).key, params.Value(id));
}

ProjectFileError ReadParamLine(ProjectFileContext& context, ParamSet& params, int id)
{
    // Returning before any read leaves the current line for the next parameter.
    if (!params.ExistsInVersion(id, context.GetVersion()))
        return ProjectFileError::kSuccess;
    const ParamDescriptor& descriptor = params.Descriptor(id);
    // The default also carries the type: ReadParam chooses how to parse from the value it is
    // handed.
    ParamValue value = descriptor.defaultValue;
    const ProjectFileError e = context.ReadParam(descriptor.key, value);
    if (e != ProjectFileError::kSuccess)
        return e;
    if (params.Set(id, value) == ParamSetResult::kInvalid) {
        params.Set(id, descriptor.defaultValue);
        return ProjectFileError::kOutOfRange;
    }
    return ProjectFileError::kSuccess;
}

ProjectFileError WriteParamSlots(ProjectFileContext& context, const ParamSet& params, uint32_t first,
                                 uint32_t last)
{
    // last is inclusive and may lie past the table: with 5 slots, the range 3 to 9 visits slots 3
    // and 4.
    for (uint32_t slot = first; slot <= last && slot < params.GetCount(); ++slot) {
        const ParamDescriptor& descriptor = params.DescriptorAtSlot(slot);
        if (!params.ExistsInVersion(descriptor.id, kProjectFileVersion))
            continue;
        const ProjectFileError e = context.WriteParam(descriptor.key, params.ValueAtSlot(slot));
        if (e != ProjectFileError::kSuccess)
            return e;
    }
    return ProjectFileError::kSuccess;
}

ProjectFileError ReadParamSlots(ProjectFileContext& context, ParamSet& params, uint32_t first, uint32_t last)
{
    for (uint32_t slot = first; slot <= last && slot < params.GetCount(); ++slot) {
        const ProjectFileError e = ReadParamLine(context, params, params.DescriptorAtSlot(slot).id);
        if (e != ProjectFileError::kSuccess)
            return e;
    }
    return ProjectFileError::kSuccess;
}

ProjectFileError WriteModifyDate(ProjectFileContext& context, const CModifiable& object)
{
    // The qualified call bypasses any override in a derived class.
    return context.WriteInt64("m_modifyDate", object.CModifiable::GetModifyDate());
}

ProjectFileError ReadModifyDate(ProjectFileContext& context, CModifiable& object)
{
    int64_t date = 0;
    const ProjectFileError e = context.ReadInt64("m_modifyDate", date);
    if (e == ProjectFileError::kSuccess)
        object.SetModifyDate(date);
    return e;
}

} // namespace Project
