// A number as a value of a parameter: of the parameter's type, within its
// range (a value outside it would be refused by the model, so the pages clamp
// what the user typed before it reaches the project), integers cut toward
// zero; a number that is not a number gives the parameter's default.
#pragma once

#include "project/param_value.h"

namespace Project {
class CStroke;
}

namespace Pages {

Project::ParamValue ClampedParam(const Project::ParamDescriptor& descriptor, double number);
// The same for the parameter of that id in a table (an unknown id gives an
// empty value, which the model refuses).
Project::ParamValue ClampedParam(const Project::ParamTable& table, int id, double number);
// The same for a stroke parameter by id.
Project::ParamValue ClampedStrokeParam(const Project::CStroke& stroke, int id, double number);

} // namespace Pages
