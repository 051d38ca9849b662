/*
 * Turns a raw number into a value of a parameter's type and range. The table and stroke lookups
 * only find the descriptor and pass it to the first overload.
 */
#include "param_number.h"

#include <algorithm>
#include <cmath>

#include "project/stroke.h"

namespace Pages {

Project::ParamValue ClampedParam(const Project::ParamDescriptor& descriptor, double number)
{
    const Project::ParamType type = descriptor.defaultValue.GetType();
    // NaN has to leave here, since it compares false with both bounds and std::clamp would return
    // it unchanged.
    if (std::isnan(number) || type == Project::ParamType::kString || type == Project::ParamType::kNone)
        return descriptor.defaultValue;
    number = std::clamp(number, descriptor.minimum.GetNumber(), descriptor.maximum.GetNumber());
    switch (type) {
    case Project::ParamType::kFloat:
    case Project::ParamType::kDouble:
        break;
    case Project::ParamType::kBool:
        // Tested rather than cut, so 0.4 gives 1 and not 0.
        number = number != 0.0 ? 1.0 : 0.0;
        break;
    default:
        number = std::trunc(number);
        break;
    }
    return Project::ParamValue(type, number);
}

Project::ParamValue ClampedParam(const Project::ParamTable& table, int id, double number)
{
    const int slot = table.SlotOf(id);
    if (slot < 0)
        return Project::ParamValue();
    return ClampedParam(table.GetDescriptors()[slot], number);
}

Project::ParamValue ClampedStrokeParam(const Project::CStroke& stroke, int id, double number)
{
    return ClampedParam(stroke.GetParamDescriptor(id), number);
}

} // namespace Pages
