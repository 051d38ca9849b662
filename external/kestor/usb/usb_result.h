// The outcome of every USB operation, its texts, and the exception that
// carries a failed one out of the device manager.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Kestor::USB {

inline constexpr std::uint32_t USB_SUCCESS = 0;
inline constexpr std::uint32_t USB_OPEN_FAILED = 1;
inline constexpr std::uint32_t USB_DEVICE_BUSY = 2;
inline constexpr std::uint32_t USB_READ_CANCELLED = 3;
inline constexpr std::uint32_t USB_WRITE_CANCELLED = 4;
inline constexpr std::uint32_t USB_READ_PENDING = 5;
inline constexpr std::uint32_t USB_INTERRUPT_CANCELLED = 6;
inline constexpr std::uint32_t USB_READ_FAILED = 7;
inline constexpr std::uint32_t USB_WRITE_FAILED = 8;
inline constexpr std::uint32_t USB_INTERRUPT_FAILED = 9;
inline constexpr std::uint32_t USB_INTERNAL_ERROR = 10;
inline constexpr std::uint32_t USB_NO_MATCHING_TRANSFER = 11;
inline constexpr std::uint32_t USB_UNDEFINED_PRODUCT = 12;
inline constexpr std::uint32_t USB_NOT_SUPPORTED = 13;
inline constexpr std::uint32_t USB_POST_FAILED = 14;
inline constexpr std::uint32_t USB_WAIT_FAILED = 15;
inline constexpr std::uint32_t USB_BUILD_LIST_FAILED = 16;
inline constexpr std::uint32_t USB_REGISTER_EVENT_FAILED = 17;
inline constexpr std::uint32_t USB_UNREGISTER_EVENT_FAILED = 18;
inline constexpr std::uint32_t USB_COMPLETION_PORT_FAILED = 19;
inline constexpr std::uint32_t USB_UNKNOWN_ERROR = 33;
inline constexpr std::uint32_t USB_RESULT_UNSET = 34;

// systemError: 0 for none, a negative libusb error code, or a positive errno.
struct SResult {
    std::uint32_t code = USB_RESULT_UNSET;
    std::int32_t systemError = 0;

    bool IsOk() const { return code == USB_SUCCESS; }
};

inline SResult MakeResult(std::uint32_t code, std::int32_t systemError = 0)
{
    return SResult{code, systemError};
}

// The fixed text of the result; texts that end in ": " are followed by the
// system's text for the system error.
std::string GetResultText(const SResult& result);
// The system's text for a system error (libusb's for negative values).
std::string GetSystemErrorText(std::int32_t systemError);

class XUSBException : public std::exception {
public:
    XUSBException() = default;
    explicit XUSBException(const SResult& result) : m_result(result) {}
    XUSBException(std::uint32_t code, std::int32_t systemError) : m_result{code, systemError} {}

    const SResult& GetResult() const { return m_result; }
    const char* what() const noexcept override { return "USB operation failed"; }

private:
    SResult m_result;
};

} // namespace Kestor::USB
