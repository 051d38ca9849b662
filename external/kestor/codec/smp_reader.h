// The stroke coder's view of a sample stream: samples lowered to the target
// resolution by a shift, continuing at the loop start past the play end.
#pragma once

#include <cstdint>
#include <vector>

namespace Kestor::Codec {

class CSmpStream;
struct SStrokeAudio;

// Settings of one encode run that every reader of the run shares.
struct SCoderSettings {
    int targetResolution = 16; // bits
    int shiftMode = 2;         // 0: by the stream's bit depth; 2: by the bits its peak needs
};

class CSmpReader {
public:
    CSmpReader(CSmpStream& stream, std::uint32_t bufferSize, const SCoderSettings& settings);

    // count consecutive samples (at most the buffer size), shifted. Past the end
    // of the data, or where a refill finds nothing, the samples are zero.
    const std::int32_t* Read(std::uint32_t count);
    void Seek(std::uint32_t position);
    std::uint32_t GetPosition() const;
    // Takes effect only below the stream's bit depth.
    void LowerResolution(int bits);
    int GetShift() const { return m_shift; }
    int GetTargetBits() const { return m_targetBits; }
    std::int32_t GetScaledPeak() const;
    // The peak of a stream described by info, as a reader at that target resolution scales it.
    static std::int32_t ScaledPeak(const SStrokeAudio& info, int targetResolution);
    std::int32_t GetFullScale() const;
    std::uint32_t GetFilled() const { return m_filled; }
    // The audio description of the stream read.
    const SStrokeAudio& GetStreamInfo() const;
    // Frees the buffer (the reader cannot read afterwards).
    void FreeBuffer();

    // Bits a value needs in two's complement, sign included.
    static int BitsNeeded(std::int32_t value);

private:
    std::uint32_t Wrap(std::uint64_t position) const;
    void ComputeShift();

    CSmpStream& m_stream;
    SCoderSettings m_settings;
    int m_targetBits;
    int m_shift = 0;
    std::vector<std::int32_t> m_buffer;
    // Where the samples handed out lie: the buffer, or the stream's own
    // memory when they need no shift and no turn at the loop.
    const std::int32_t* m_held = nullptr;
    std::uint32_t m_filled = 0;
    std::uint32_t m_consumed = 0;
    std::uint32_t m_position = 0;
};

} // namespace Kestor::Codec
