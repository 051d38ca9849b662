// Codes shared by the audio stream layer and its backends. The numbers are
// PortAudio's own, so a backend passes them through unchanged.
#pragma once

namespace Kestor::Audio {

// Sample formats (interleaved).
constexpr unsigned long kFormatFloat32 = 1;
constexpr unsigned long kFormatInt32 = 2;
constexpr unsigned long kFormatInt24 = 4; // packed in 3 bytes, little-endian
constexpr unsigned long kFormatInt16 = 8;
constexpr unsigned long kFormatInt8 = 16;

// Bytes per sample of a format; 0 for a code that is not one of the above.
int GetSampleSize(unsigned long format);

// Directions: the index used by every per-direction query.
constexpr int kDirInput = 0;
constexpr int kDirOutput = 1;

constexpr int kNoDevice = -1;
constexpr int kNoHostApi = -9979;

// Result codes.
constexpr int kNoError = 0;
constexpr int kErrNotInitialized = -10000;
constexpr int kErrInvalidChannelCount = -9998;
constexpr int kErrInvalidSampleRate = -9997;
constexpr int kErrInvalidDevice = -9996;
constexpr int kErrSampleFormatNotSupported = -9994;
constexpr int kErrBadIODeviceCombination = -9993;
constexpr int kErrInsufficientMemory = -9992;
constexpr int kErrBadStreamPtr = -9988;
constexpr int kErrDeviceUnavailable = -9985;

// The largest buffer a stream hands to its client or its input target in one
// call. The host may choose larger buffers (frames per buffer 0): the stream
// then splits them, so clients can render into fixed buffers of this size.
constexpr unsigned long kMaxFramesPerCall = 4096;

} // namespace Kestor::Audio
