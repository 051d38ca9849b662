// Where the instruments are found on the bus: the maker's vendor id, the five
// device-interface class identifiers of the driver kinds, and which driver
// kind each product id is reached through. Kept in the application's settings
// (section "/USB"); every key has a documented default.
#pragma once

#include "kestor/usb/device_info.h"

#include <cstdint>
#include <utility>
#include <vector>

class wxConfigBase;

namespace Kestor::USB {

struct SUSBSettings {
    // Defaults: vendor id 0x3A7C; classes {4D4F5256-...-0000000000001..5} in
    // driver-kind order; product 1 through the Marlo driver, 2 through the
    // Pantel R5 driver, every other product as a WinUSB-style interface.
    static SUSBSettings Defaults();
    // Reads "/USB/VendorId" (hex, "0x3A7C"), "/USB/InterfaceClass1".."5"
    // ("{...}") and "/USB/ProductKinds" ("pid:kind,...", kinds 1..5); a
    // missing or malformed value keeps its default.
    static SUSBSettings Load(const wxConfigBase* config);
    void Save(wxConfigBase* config) const;

    // The driver kind of a product id (WinUSB when the table does not name it).
    EDriverKind KindOfProduct(std::uint16_t productId) const;
    // The driver kind whose class identifier this is; false when none.
    bool KindOfClass(const SClassId& id, EDriverKind& kind) const;
    const SClassId& ClassOfKind(EDriverKind kind) const;

    std::uint16_t vendorId = 0;
    SClassId interfaceClasses[DRIVER_KIND_COUNT]{};
    std::vector<std::pair<std::uint16_t, EDriverKind>> productKinds;
};

} // namespace Kestor::USB
