// A whole simulated instrument of one of the models the program knows: its
// USB description (product id and name, OS version and build) taken from the
// instrument models' tables, a flash file system with the model's partitions,
// and the families a complete instrument speaks (file transfer 10, user
// interface 1, MIDI extension 0, control 0). The protocol list follows from
// the families and can be bent with CFirmware::Advertise / Unadvertise.
#pragma once

#include "sim_backend.h"
#include "sim_flash_fs.h"
#include "sim_link_families.h"

#include <string>
#include <vector>

namespace Kestor::Product {
class CProductBase;
class SPartition;
} // namespace Kestor::Product

namespace VeskSim {

struct SInstrumentSpec {
    int productId = 46;          // a product id of the models' tables (or any other, refused)
    int n = 0;                   // numbers the path ("sim:<n>") and the serial
    std::uint16_t osVersion = 0; // 0: the model's recommended version
    std::uint16_t build = 12;
    std::uint32_t fileTransferVersion = 10;
    std::uint16_t firmwareKind = 0; // 1 trace, 2 DSP monitor (told by the kernel-driver kinds only)
    EDriverKind kind = EDriverKind::WinUsb;
    bool instrumentControl = false; // also speaks instrument control (version 3)
};

// The families of a plugged-in instrument (owned by its firmware; use them
// under CSimBackend::WithDevice, or with no I/O thread running).
struct SInstrument {
    std::string path;
    CFlashFamily* flash = nullptr;
    CUIFamily* ui = nullptr;
    CMIDIXFamily* midix = nullptr;
    CInstrCtrlFamily* instrCtrl = nullptr;
};

// The banks of one of the model's partitions, each of that many locations: a
// sample partition whose samples the model keeps in the bank of their sound
// category has one bank per row of the model's category table, named after
// the row's category (the 26 banks of most such models); every other
// partition has otherBanks banks "Bank A", "Bank B", ...
std::vector<SSimBank> ModelBanks(Kestor::Product::CProductBase& model, const Kestor::Product::SPartition& partition,
                                 std::uint32_t otherBanks = 2, std::uint32_t locations = 16);

// The description of such an instrument, without plugging it in.
SDeviceConfig InstrumentConfig(const SInstrumentSpec& spec);
// Plugs the instrument in (the bus hears of it as of any device).
SInstrument AddInstrument(CSimBackend& sim, const SInstrumentSpec& spec);

// The model's name and its recommended and minimum OS versions (x100).
std::string ModelName(int productId);
std::uint16_t RecommendedOs(int productId);
std::uint16_t MinimumOs(int productId);

} // namespace VeskSim
