/*
 * Holds the table that ties USB product ids and interface classes to driver kinds, and moves it to
 * and from the configuration. Load starts from Defaults and replaces only what parses, so its
 * result is usable even without a configuration. Driver kinds count from 1 in the stored text and
 * from 0 in memory, where they index interfaceClasses.
 */
#include "kestor/usb/usb_settings.h"

#include <wx/config.h>
#include <wx/tokenzr.h>

namespace Kestor::USB {

SUSBSettings SUSBSettings::Defaults()
{
    SUSBSettings s;
    s.vendorId = 0x3A7C;
    for (std::uint32_t k = 0; k < DRIVER_KIND_COUNT; ++k) {
        SClassId id{0x4D, 0x4F, 0x52, 0x56, 0x55, 0x53, 0x42, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 0};
        // Only the last byte tells the classes apart: index 0 ends in 1, index 4 in 5.
        id[15] = static_cast<std::uint8_t>(k + 1);
        s.interfaceClasses[k] = id;
    }
    s.productKinds = {{1, EDriverKind::Marlo}, {2, EDriverKind::PantelR5}};
    return s;
}

SUSBSettings SUSBSettings::Load(const wxConfigBase* config)
{
    SUSBSettings s = Defaults();
    if (!config)
        return s;
    wxString text;
    unsigned long value = 0;
    // Base 0 takes the number's base from its prefix, so both "0x3A7C" and "14972" are read. Zero
    // is refused.
    if (config->Read("/USB/VendorId", &text) && text.ToULong(&value, 0) && value > 0 && value <= 0xFFFF)
        s.vendorId = static_cast<std::uint16_t>(value);
    for (std::uint32_t k = 0; k < DRIVER_KIND_COUNT; ++k) {
        SClassId id;
        // Each class stands alone: a bad one keeps its own default and leaves the others as read.
        if (config->Read(wxString::Format("/USB/InterfaceClass%u", k + 1), &text) &&
            ParseClassId(text.ToStdString(), id))
            s.interfaceClasses[k] = id;
    }
    if (config->Read("/USB/ProductKinds", &text)) {
        std::vector<std::pair<std::uint16_t, EDriverKind>> kinds;
        // The list is taken whole or not at all: "1:1,2:9" fails on kind 9 and the defaults stay.
        // A key that is present but empty gives an empty table.
        bool ok = true;
        wxStringTokenizer pairs(text, ",", wxTOKEN_STRTOK);
        while (ok && pairs.HasMoreTokens()) {
            const wxString pair = pairs.GetNextToken().Trim().Trim(false);
            unsigned long pid = 0, kind = 0;
            // Without a colon AfterFirst returns an empty string, which fails to parse.
            ok = pair.BeforeFirst(':').ToULong(&pid, 0) && pair.AfterFirst(':').ToULong(&kind) &&
                 pid <= 0xFFFF && kind >= 1 && kind <= DRIVER_KIND_COUNT;
            if (ok)
                kinds.emplace_back(static_cast<std::uint16_t>(pid), static_cast<EDriverKind>(kind - 1));
        }
        if (ok)
            s.productKinds = kinds;
    }
    return s;
}

void SUSBSettings::Save(wxConfigBase* config) const
{
    if (!config)
        return;
    config->Write("/USB/VendorId", wxString::Format("0x%04X", vendorId));
    for (std::uint32_t k = 0; k < DRIVER_KIND_COUNT; ++k)
        config->Write(wxString::Format("/USB/InterfaceClass%u", k + 1),
                      wxString(FormatClassId(interfaceClasses[k])));
    wxString kinds;
    for (const auto& [pid, kind] : productKinds) {
        if (!kinds.empty())
            kinds += ",";
        kinds += wxString::Format("%u:%u", pid, static_cast<unsigned>(kind) + 1);
    }
    config->Write("/USB/ProductKinds", kinds);
}

EDriverKind SUSBSettings::KindOfProduct(std::uint16_t productId) const
{
    // The first entry wins when a product id is listed twice.
    for (const auto& [pid, kind] : productKinds)
        if (pid == productId)
            return kind;
    return EDriverKind::WinUsb;
}

// Leaves kind untouched when it returns false.
bool SUSBSettings::KindOfClass(const SClassId& id, EDriverKind& kind) const
{
    for (std::uint32_t k = 0; k < DRIVER_KIND_COUNT; ++k) {
        if (interfaceClasses[k] == id) {
            kind = static_cast<EDriverKind>(k);
            return true;
        }
    }
    return false;
}

const SClassId& SUSBSettings::ClassOfKind(EDriverKind kind) const
{
    const auto k = static_cast<std::uint32_t>(kind);
    // A kind out of range gets the first class instead of reading past the array. The reference
    // points into this object.
    return interfaceClasses[k < DRIVER_KIND_COUNT ? k : 0];
}

} // namespace Kestor::USB
