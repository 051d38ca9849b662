// The sample data of an audio file read as interleaved frames: 32-bit floats
// in -1..1 (integer samples scaled by 2^-(bits-1), float samples as stored)
// or 32-bit integers at the file's own bit depth. WAV and AIFF files hand it
// the place, size and encoding of their sample bytes; it reads only inside
// them and keeps the current frame.
#pragma once

#include <cstdint>
#include <vector>

namespace Kestor::RIFF {

class IByteSource;

enum class ESampleEncoding {
    kUnsupported, // a bit depth the readers do not decode: every read gives 0 frames
    kUnsigned8,   // WAV 8-bit: offset binary
    kSigned8,     // AIFF 8-bit
    kSigned16Le,
    kSigned16Be,
    kSigned24Le,
    kSigned24Be,
    kSigned32Le,
    kSigned32Be,
    kFloat32Le,
    kFloat64Le,
};

// Bytes of one sample of the encoding; 0 for kUnsupported.
int32_t GetBytesPerSample(ESampleEncoding encoding);

class CSampleStream {
public:
    CSampleStream() = default;

    // The sample bytes lie at [dataOffset, dataOffset + dataBytes) of the
    // source (not owned; it outlives the stream). A frame is bytesPerFrame
    // bytes, of which the first channels x bytes-per-sample are decoded.
    void Attach(IByteSource* source, int64_t dataOffset, int64_t dataBytes, ESampleEncoding encoding,
                int32_t channels, int32_t bytesPerFrame);

    // Whole frames in the sample bytes.
    int64_t GetFrameCount() const { return m_frameCount; }
    int64_t GetPosition() const { return m_position; }
    // Moves to a frame in 0..frame count; false (and no move) outside.
    bool Seek(int64_t frame);

    // Each read starts at the current frame, reads at most the frames that
    // remain, advances past them and returns their count. The buffers hold
    // frames x channels values.
    int64_t ReadFrames(float* buffer, int64_t frames);
    // Float data: 1 and above give 2147483647, below -1 give -2147483648,
    // the rest x * 2^31 toward zero (NaN gives 0).
    int64_t ReadIntFrames(int32_t* buffer, int64_t frames);
    // Writes only the channels whose flag (one byte per channel) is nonzero,
    // in channel order; the buffer holds frames x selected channels values.
    // Returns 0 when no channel is selected.
    int64_t ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags);
    // minMax receives the minimum of every channel, then the maximum of every
    // channel (2 x channels floats), over the frames read; both start at 0.
    int64_t GetMinMax(float* minMax, int64_t frames);

private:
    // Reads up to frames whole frames of raw bytes into the scratch buffer;
    // returns the frames read.
    int64_t ReadRaw(int64_t frames);
    int64_t FramesPerBlock() const;
    template <typename Out, bool kToFloat> int64_t ReadDecoded(Out* buffer, int64_t frames);
    // Reads and decodes up to frames frames block by block and hands each
    // frame's floats to visit; returns the frames read.
    template <typename Visit> int64_t VisitBlocks(int64_t frames, Visit visit);

    IByteSource* m_source = nullptr;
    int64_t m_dataOffset = 0;
    int64_t m_frameCount = 0;
    int64_t m_position = 0;
    ESampleEncoding m_encoding = ESampleEncoding::kUnsupported;
    int32_t m_channels = 0;
    int32_t m_bytesPerFrame = 0;
    std::vector<uint8_t> m_raw;
    std::vector<float> m_decoded;
};

} // namespace Kestor::RIFF
