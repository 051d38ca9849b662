// Parameter lines of a block: each parameter of a model object's parameter
// set is one "key = value" line under its descriptor key, present only in the
// file versions of the parameter's window.
#pragma once

#include <cstdint>

#include "project/file/project_file_error.h"

namespace Project {

class CModifiable;
class ParamSet;
class ProjectFileContext;

// Writes the parameter's line (no version test: the writer's lists hold only
// parameters that exist in the version written).
ProjectFileError WriteParamLine(ProjectFileContext& context, const ParamSet& params, int id);
// Reads the parameter's line when the parameter exists in the file's version
// (else reads nothing and leaves the value alone). The value is stored without
// any modification mark; a value the set refuses puts the parameter back to
// its default and fails with kOutOfRange.
ProjectFileError ReadParamLine(ProjectFileContext& context, ParamSet& params, int id);

// The same over the slots first..last of the set's table, in slot order. The
// writer takes the slots whose window holds the version written.
ProjectFileError WriteParamSlots(ProjectFileContext& context, const ParamSet& params, uint32_t first,
                                 uint32_t last);
ProjectFileError ReadParamSlots(ProjectFileContext& context, ParamSet& params, uint32_t first, uint32_t last);

// The object's own modification date as the line "m_modifyDate" (parts that
// a composite object includes in its date are not looked at).
ProjectFileError WriteModifyDate(ProjectFileContext& context, const CModifiable& object);
ProjectFileError ReadModifyDate(ProjectFileContext& context, CModifiable& object);

} // namespace Project
