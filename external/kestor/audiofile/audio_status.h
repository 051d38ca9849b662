// Status codes shared by the WAV reader, the AIFF reader and the audio-file
// reader. Every code other than kStatusUsable comes with an error text that
// names the cause.
#pragma once

#include <cstdint>

namespace Kestor::RIFF {

enum EAudioStatus : int32_t {
    kStatusUsable = 0,
    // The file cannot be opened: "Could not open file: " and the system's text.
    kStatusCannotOpen = 1,
    // Not a usable file of its format: wrong form, missing chunks, an
    // unsupported format code, or a damaged header (a size past the end, a
    // chunk shorter than its fields, zero or inconsistent format values).
    kStatusNotUsable = 2,
    // The audio-file reader only: the extension is not a supported one.
    kStatusUnsupportedExtension = 3,
    // The audio-file reader only: more than two channels.
    kStatusTooManyChannels = 4,
    // Before anything was found.
    kStatusInitial = 5,
    // No memory for the file's structures.
    kStatusNoMemory = 6,
};

// Positions and sizes inside RIFF and IFF files are 32-bit signed: files of
// this length or more are refused.
constexpr int64_t kMaxRiffFileLength = int64_t(1) << 31;

} // namespace Kestor::RIFF
