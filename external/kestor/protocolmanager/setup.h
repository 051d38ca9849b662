// Where the protocol manager reaches the USB bus and its timers: the
// program passes nothing (libusb with the "/USB" settings of the
// configuration, toolkit timers, the installed user interface); tests and
// benchmarks pass the simulated instrument's backend and hand-fired timers.
#pragma once

#include "kestor/base/timer.h"
#include "kestor/protocolmanager/manager_ui.h"
#include "kestor/usb/usb_settings.h"

#include <optional>

namespace Kestor::USB {
class IUSBBackend;
}

namespace Kestor::FileManager::Feature {
class IFeatureUI;
}

namespace Kestor::ProtocolManager {

struct SManagerSetup {
    // Null: a libusb backend owned by the port manager.
    Kestor::USB::IUSBBackend* backend = nullptr;
    // Empty: read from the configuration ("/USB").
    std::optional<Kestor::USB::SUSBSettings> usbSettings;
    // Empty: toolkit timers.
    TimerFactory timers;
    // Null: the interface installed with SetDefaultUI, if any.
    IManagerUI* ui = nullptr;
    // What the librarian features ask the user through; null: the default
    // one (Kestor::FileManager::Feature::SetDefaultFeatureUI).
    Kestor::FileManager::Feature::IFeatureUI* featureUI = nullptr;
};

// The user interface managers use when their setup names none (the GUI
// layer installs the program's at start-up); null uninstalls.
void SetDefaultUI(IManagerUI* ui);
IManagerUI* GetDefaultUI();

} // namespace Kestor::ProtocolManager
