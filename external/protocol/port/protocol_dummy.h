// The placeholder that fills every protocol place of a port without a
// registered protocol: it has no port, version 0 and id 0, and drops every
// frame it is given. One instance is shared by all ports.
#pragma once

#include "protocol/port/protocol_base.h"

namespace Druvo::Port {

class CProtocolDummy : public CProtocolBase {
public:
    CProtocolDummy() : CProtocolBase(nullptr, 0) {}

    void Dispatch(CBitStreamI& stream, const SFrameHeader& header) override {}
    std::uint32_t GetProtocolId() const override { return 0; }

    // The shared instance, created on first use (before the first port).
    static CProtocolDummy* Get();
};

}  // namespace Druvo::Port
