// The program-wide run-time state shared by the views through the project's
// change notification. One instance for the whole program; never stored.
#pragma once

#include "project/modifiable.h"
#include "project/param_value.h"

namespace Project {

class CSystem : public CModifiable {
public:
    CSystem();
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    // The single instance, created on first use with every value at its default.
    static CSystem& Instance();

    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    // True when the value changed (the object is then marked modified).
    bool SetParam(int id, const ParamValue& value);
    const ParamSet& GetParams() const { return m_params; }

private:
    ParamSet m_params;
};

} // namespace Project
