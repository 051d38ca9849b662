/*
 * Builds the readable message for a USB result in two steps: the code selects a fixed text, and
 * the ending of that text decides whether the system error is spelled out after it.
 */
#include "kestor/usb/usb_result.h"

#include <libusb.h>

#include <cstring>

namespace Kestor::USB {
namespace {

// A trailing ": " is a marker that GetResultText acts on, so adding or dropping it changes whether
// the system error is shown.
const char* FixedText(std::uint32_t code)
{
    switch (code) {
    case 0:
        return "Success";
    case 1:
        return "Unable to open device: ";
    case 2:
        return "Device already opened by another application";
    case 3:
        return "Bulk pipe read cancelled";
    case 4:
        return "Bulk pipe write cancelled";
    case 5:
        return "Unable to start an async bulk read: A read already sent out";
    case 6:
        return "Interrupt pipe read cancelled";
    case 7:
        return "Bulk pipe read failed: ";
    case 8:
        return "Bulk pipe write failed: ";
    case 9:
        return "Interrupt pipe read failed: ";
    case 10:
        return "Unknown internal error";
    case 11:
        return "No matching overlapped structure";
    case 12:
        return "Undefined product type";
    case 13:
        return "Device not supported";
    case 14:
        return "PostMessage failed: ";
    case 15:
        return "WaitForMultiple failed: ";
    case 16:
        return "BuildDeviceList failed: ";
    case 17:
        return "RegisterEvent failed: ";
    case 18:
        return "UnregisterEvent failed: ";
    case 19:
        return "Unable to create IOCompletionPort: ";
    case 33:
        return "Unknown error";
    // USB_RESULT_UNSET (34), the code of a default-built SResult, ends up here.
    default:
        return "Unknown result";
    }
}

} // namespace

std::string GetSystemErrorText(std::int32_t systemError)
{
    if (systemError < 0)
        return libusb_strerror(systemError);
    if (systemError > 0)
        return std::strerror(systemError);
    return "No error";
}

std::string GetResultText(const SResult& result)
{
    std::string text = FixedText(result.code);
    // The size test keeps size() - 2 from wrapping around. Code 7 with system error 0 gives "Bulk
    // pipe read failed: No error"; code 2 ignores its system error.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ": ") == 0)
        text += GetSystemErrorText(result.systemError);
    return text;
}

} // namespace Kestor::USB
