// Integer sample streams: what the block coder reads and the decoder writes,
// with the stroke's audio description (rate, channels, bits, positions, peaks).
#pragma once

#include "kestor/codec/block_memory.h"
#include "kestor/codec/instrument.h"

#include <cstdint>
#include <memory>

namespace Kestor::Codec {

class CSmpStream {
public:
    virtual ~CSmpStream() = default;

    virtual std::uint32_t GetPosition() const = 0;
    virtual void SetPosition(std::uint32_t position) = 0;
    // The sample at index; storage and size grow so that the index exists.
    virtual std::int32_t* At(std::uint32_t index) = 0;
    virtual void Push(std::int32_t value) = 0;
    virtual std::uint32_t GetSize() const = 0;
    virtual std::uint32_t Append(const std::int32_t* source, std::uint32_t count) = 0;
    virtual void Write(std::uint32_t position, const std::int32_t* source, std::uint32_t count) = 0;
    // Copies min(count, size - position) samples; none when position is at or past the end.
    virtual std::uint32_t Read(std::int32_t* destination, std::uint32_t count,
                               std::uint32_t position) const = 0;
    virtual std::uint32_t ReadNext(std::int32_t* destination, std::uint32_t count) = 0;
    // A hint that the stream will hold at least this many samples (storage only, size unchanged).
    virtual void Reserve(std::uint32_t samples) {}
    // The samples from position where the stream holds them in one block of
    // memory: a pointer to them and how many follow (min(count, size -
    // position)); null where it cannot lend them (the caller then uses Read).
    virtual const std::int32_t* LendSamples(std::uint32_t position, std::uint32_t& count) const
    {
        (void)position;
        count = 0;
        return nullptr;
    }
    // Room for count samples at the cursor, which the caller fills (Append
    // without the copy); the cursor moves past them. Null where the stream
    // cannot lend its storage: the caller then uses Append.
    virtual std::int32_t* AppendSpan(std::uint32_t count)
    {
        (void)count;
        return nullptr;
    }

    const SStrokeAudio& GetInfo() const { return m_info; }
    void SetInfo(const SStrokeAudio& info) { m_info = info; }

protected:
    SStrokeAudio m_info;
};

class CSmpStreamMemory : public CSmpStream {
public:
    // Storage taken at the first growth that no reservation sized.
    static constexpr std::uint32_t INITIAL_CAPACITY = 0x80000;

    CSmpStreamMemory();

    std::uint32_t GetPosition() const override { return m_cursor; }
    void SetPosition(std::uint32_t position) override { m_cursor = position; }
    std::int32_t* At(std::uint32_t index) override;
    void Push(std::int32_t value) override;
    std::uint32_t GetSize() const override { return m_size; }
    std::uint32_t Append(const std::int32_t* source, std::uint32_t count) override;
    void Write(std::uint32_t position, const std::int32_t* source, std::uint32_t count) override;
    std::uint32_t Read(std::int32_t* destination, std::uint32_t count, std::uint32_t position) const override;
    std::uint32_t ReadNext(std::int32_t* destination, std::uint32_t count) override;
    void Reserve(std::uint32_t samples) override;
    std::int32_t* AppendSpan(std::uint32_t count) override;
    const std::int32_t* LendSamples(std::uint32_t position, std::uint32_t& count) const override;

    // The sample at index, unchecked.
    virtual std::int32_t* GetData(std::uint32_t index) { return m_samples.get() + index; }

protected:
    // The first count samples as one writable block: size = max(size, count),
    // storage grown as needed (new samples not cleared).
    std::int32_t* Span(std::uint32_t count);

private:
    // Storage for at least `entries` samples; new storage is not cleared (the size
    // only ever covers written or explicitly zeroed samples).
    void Grow(std::uint64_t entries);
    void Reallocate(std::uint64_t capacity);
    // Extends the size to end, zeroing the samples between the old size and from.
    void Extend(std::uint64_t from, std::uint64_t end);

    TBlock<std::int32_t> m_samples; // from the codec's block memory (block_memory.h)
    std::uint64_t m_capacity = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_cursor = 0;
};

// Fills its samples once from a float source at the source's bit depth.
class CSmpStreamBridge : public CSmpStreamMemory {
public:
    explicit CSmpStreamBridge(int emphasis = 0) : m_emphasis(emphasis) {}

    virtual void Render();
    virtual SStrokeAudio GetSourceInfo() = 0;
    // Reads frameCount frames of interleaved floats into buffer.
    virtual bool ReadFloat(float* buffer, std::uint32_t frameCount) = 0;

    // Truncating conversion of one float at a scale, held inside the 32-bit range.
    static std::int32_t ToSample(float value, double scale);
    // ToSample over count floats.
    static void ToSamples(const float* values, std::uint32_t count, double scale, std::int32_t* out);

private:
    int m_emphasis;
};

// The decoder's output: a bridge without a source, filled by the decoder.
class CSmpStreamBridgeDecode : public CSmpStreamBridge {
public:
    CSmpStreamBridgeDecode() : CSmpStreamBridge(0) {}
    void Render() override {}
    SStrokeAudio GetSourceInfo() override { return {}; }
    bool ReadFloat(float*, std::uint32_t) override { return false; }
};

} // namespace Kestor::Codec
