// Device records from whatever a device answers: descriptors, strings, vendor
// values and texts come from the input, as a faulty or hostile device could
// send them, and the record is filled by the manager's own questioning.
#include "kestor/base/manual_timer.h"
#include "kestor/usb/device_info.h"
#include "kestor/usb/usb_man.h"
#include "sim_backend.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::size_t Take(std::uint8_t* out, std::size_t wanted)
    {
        const std::size_t n = std::min(wanted, m_size - m_pos);
        if (n)
            std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return n;
    }
    bool Empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The simulated bus, but every control transfer is answered from the input.
class CFuzzBackend : public VeskSim::CSimBackend {
public:
    explicit CFuzzBackend(CInput& input) : m_input(input) {}

    int ControlTransfer(Kestor::USB::DeviceHandle, const Kestor::USB::SSetupPacket& setup, std::uint8_t* data,
                        std::int32_t& systemError) override
    {
        const std::uint8_t mode = m_input.Byte();
        if (mode == 0xFF) {
            systemError = -9;
            return -1;
        }
        // A transfer never carries more than the setup packet asked for.
        const std::size_t wanted =
            std::min<std::size_t>(setup.Length(), mode == 0xFE ? setup.Length() : mode);
        return static_cast<int>(m_input.Take(data, wanted));
    }

private:
    CInput& m_input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kestor::USB;
    // The parsers alone, on exact-size copies.
    {
        std::vector<std::uint8_t> copy(data, data + size);
        std::string text;
        ParseStringDescriptor(copy.data(), copy.size(), text);
        SDeviceDescriptor descriptor;
        ParseDeviceDescriptor(copy.data(), copy.size(), descriptor);
        ParseDeviceText(copy.data(), copy.size());
        SClassId id;
        ParseClassId(std::string(copy.begin(), copy.end()), id);
        if (size >= 8) {
            const SSetupPacket p = SSetupPacket::FromBytes(copy.data());
            (void)(p.Direction() + p.Type() + p.Recipient() + p.Value() + p.Index() + p.Length() +
                   p.EndpointNumber() + p.EndpointDirection());
        }
    }

    CInput input(data, size);
    const auto kind = static_cast<EDriverKind>(input.Byte() % DRIVER_KIND_COUNT);
    CFuzzBackend backend(input);
    auto config = VeskSim::CSimBackend::TestDevice(0, kind);
    backend.AddDevice(config);
    Kestor::CManualTimers timers;
    const SUSBSettings settings = VeskSim::TestSettings();
    CUSBMan manager(nullptr, backend, settings, 2, timers.Factory());
    SDeviceInfo info(0);
    manager.QueryDeviceCapabilities(config.path, settings.ClassOfKind(kind), info);
    // Everything the record holds can be read back.
    (void)(info.GetManufacturer().size() + info.GetProductName().size() + info.GetSerialNumber().size() +
           info.GetInterfaceText().size() + info.GetPortName().size());
    info.DescribeBuild();
    return 0;
}
