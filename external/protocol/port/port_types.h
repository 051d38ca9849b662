// Values shared by ports, protocols and messages: the header of a parsed
// frame, the result of a port operation and the port result codes.
#pragma once

#include <cstdint>

namespace Druvo::Port {

// Protocol ids run from 0 to 15; a port has one protocol place per id.
inline constexpr std::uint32_t PROTOCOL_COUNT = 16;

// The header of the frame being dispatched, as the port parsed it.
struct SFrameHeader {
    std::uint32_t protocol = 0;       // protocol id, 0..15
    std::uint32_t version = 0;        // the version the sender put in the frame
    std::uint32_t code = 0;           // message code
    bool sevenBit = false;            // 16- and 32-bit fields are 7-bit packed
    std::uint32_t payloadLength = 0;  // bytes between the frame header and trailer
};

struct SPortResult {
    std::uint32_t code = 0;       // port result code; 0 = success
    std::int32_t systemCode = 0;  // operating-system error code, 0 when there is none
};

// Port result codes. 13..45 are the USB layer's results as the USB port maps
// them; the texts of codes outside 1..7 come from the concrete port.
inline constexpr std::uint32_t PORT_OK = 0;
inline constexpr std::uint32_t PORT_FAILURE = 1;
inline constexpr std::uint32_t PORT_CRC_ERROR = 2;
inline constexpr std::uint32_t PORT_BUFFER_SIZE_ERROR = 3;  // also: frame shorter than its header and trailer
inline constexpr std::uint32_t PORT_UNKNOWN_PROTOCOL = 4;
inline constexpr std::uint32_t PORT_UNREGISTERED_PROTOCOL = 5;
inline constexpr std::uint32_t PORT_SEND_FAILED = 6;
inline constexpr std::uint32_t PORT_UNKNOWN_MESSAGE = 7;
inline constexpr std::uint32_t PORT_MIDI_WRONG_MANUFACTURER = 47;
inline constexpr std::uint32_t PORT_MIDI_WRONG_DEVICE = 48;

}  // namespace Druvo::Port
