// The two callback interfaces of the USB device manager: the factory hears of
// devices, a duplex stream of the transfers on its port.
#pragma once

#include "kestor/usb/usb_result.h"

#include <cstdint>

namespace Kestor::USB {

// GUI thread, except OnError, which an I/O thread may call too.
class IFactoryCallback {
public:
    virtual ~IFactoryCallback() = default;
    virtual void OnDeviceArrived(std::uint8_t index) = 0;
    virtual void OnDeviceRemoved(std::uint8_t index) = 0;
    virtual void OnDeviceError(std::uint8_t index, const SResult& result) = 0;
    virtual void OnError(const SResult& result) = 0;
};

// Any thread except OnClosed (GUI thread); an implementation only posts an
// event and returns. data is valid only during the call.
class IStreamCallback {
public:
    virtual ~IStreamCallback() = default;
    virtual void OnInterrupt(const SResult& result, const std::uint8_t* data, std::uint32_t length) = 0;
    virtual void OnRead(const SResult& result, const std::uint8_t* data, std::uint32_t length) = 0;
    virtual void OnWritten(const SResult& result, std::uint32_t bytes, std::uint64_t userValue,
                           std::int32_t transferId) = 0;
    virtual void OnResult(const SResult& result) = 0;
    virtual void OnClosed() = 0;
};

} // namespace Kestor::USB
