// Big-endian byte streams of the sample-library codec: a 4096-byte window over
// a random-access backing store (growable memory, a read-only view of memory,
// or a file sink supplied by a derived class).
#pragma once

#include "kestor/codec/block_memory.h"

#include <cstdint>
#include <memory>

namespace Kestor::Codec {

class CBinStream {
public:
    static constexpr std::uint32_t WINDOW_SIZE = 4096;

    CBinStream();
    virtual ~CBinStream();
    CBinStream(const CBinStream&) = delete;
    CBinStream& operator=(const CBinStream&) = delete;

    // Stores pending written bytes, then answers the number of bytes in the store.
    virtual std::uint32_t GetSize() = 0;
    virtual void StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position) = 0;
    // Copies up to count bytes from position; answers the number copied (0 at or past the end).
    virtual std::uint32_t LoadBlock(std::uint32_t position, std::uint32_t count,
                                    std::uint8_t* destination) = 0;

    std::uint32_t GetPosition() const { return m_base + m_cursor; }
    void Seek(std::uint32_t position);

    // Reads past the end of the data answer 0 bytes; callers bound their reads by known sizes.
    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU24();
    std::int32_t ReadS24();
    std::uint32_t ReadU32();
    float ReadF32();

    void WriteU8(std::uint32_t value);
    void WriteU16(std::uint32_t value);
    void WriteU24(std::uint32_t value);
    void WriteU32(std::uint32_t value);
    void WriteF32(float value);

    // Copies the whole content of source to the current position; the source keeps its position.
    void AppendStream(CBinStream& source);

    // count bytes in one step; reads past the end of the data give zero bytes, as ReadU8 does.
    void ReadBytes(std::uint8_t* destination, std::uint32_t count);
    void WriteBytes(const std::uint8_t* source, std::uint32_t count);
    // WriteBytes of a block whose CRC-32 the caller took already (a worker
    // thread took it), so that a store keeping a checksum need not read it.
    void WriteBytes(const std::uint8_t* source, std::uint32_t count, std::uint32_t crc32);
    // Whether the store keeps a checksum of what it holds (a container file):
    // only then is it worth taking the CRC-32 of a block on another thread.
    virtual bool KeepsChecksum() const { return false; }
    // StoreBlock of bytes with their CRC-32; a store that keeps no checksum ignores it.
    virtual void StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position,
                            std::uint32_t crc32)
    {
        (void)crc32;
        StoreBlock(bytes, count, position);
    }
    // A hint that the store will hold at least this many bytes.
    virtual void Reserve(std::uint32_t bytes) {}

    // The next count bytes where the store holds them in memory, with `slack`
    // more readable bytes after them (a reader that looks ahead), the stream
    // moved past the count; null (nothing moved) where the store cannot lend
    // them: the caller then reads them with ReadBytes.
    const std::uint8_t* ViewBytes(std::uint32_t count, std::uint32_t slack);
    // The store's bytes [position, position + count) when it holds them in one block of memory.
    virtual const std::uint8_t* DirectData(std::uint32_t position, std::uint32_t count)
    {
        (void)position;
        (void)count;
        return nullptr;
    }

protected:
    // Stores the window's pending bytes (if any) and moves the window to the stream position.
    void Flush();

private:
    // Stores a window filled to its end and moves on past it.
    void StoreFullWindow();

    std::uint32_t m_cursor = 0;
    std::uint32_t m_base = 0;
    std::uint32_t m_fill = 0;
    std::uint32_t m_dirtyEnd = 0; // bytes [0, m_dirtyEnd) of the window hold written data
    bool m_dirty = false;
    std::uint8_t* m_window;
};

// Growable memory block: 64 KiB at the first store, doubled as needed (or
// sized by Reserve); large blocks come from, and go back to, the codec's
// block memory (block_memory.h).
class CBinStreamMemory : public CBinStream {
public:
    CBinStreamMemory();
    ~CBinStreamMemory() override;

    std::uint32_t GetSize() override;
    void StoreBlock(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t position) override;
    std::uint32_t LoadBlock(std::uint32_t position, std::uint32_t count, std::uint8_t* destination) override;
    void Reserve(std::uint32_t bytes) override;

    // Stores pending bytes and answers the block; valid until the next store that grows it.
    const std::uint8_t* GetData();
    // Takes a block of size bytes over as the whole content (a file read in one piece).
    void Adopt(TBlock<std::uint8_t> data, std::uint32_t size);
    const std::uint8_t* DirectData(std::uint32_t position, std::uint32_t count) override;

private:
    TBlock<std::uint8_t> m_data;
    std::uint64_t m_capacity = 0;
    std::uint32_t m_size = 0;
};

namespace Util {

// Read-only view of bytes held elsewhere (normally a complete CBinStreamMemory);
// each view has its own window and cursor. The bytes must outlive the view.
class CBinStreamRef : public CBinStream {
public:
    explicit CBinStreamRef(CBinStreamMemory& source);
    CBinStreamRef(const std::uint8_t* data, std::uint32_t size);

    std::uint32_t GetSize() override { return m_size; }
    void StoreBlock(const std::uint8_t*, std::uint32_t, std::uint32_t) override {}
    std::uint32_t LoadBlock(std::uint32_t position, std::uint32_t count, std::uint8_t* destination) override;
    const std::uint8_t* DirectData(std::uint32_t position, std::uint32_t count) override
    {
        return std::uint64_t(position) + count <= m_size ? m_data + position : nullptr;
    }

private:
    const std::uint8_t* m_data;
    std::uint32_t m_size;
};

} // namespace Util
} // namespace Kestor::Codec
