// The codec's block memory: large blocks freed are kept and handed out again
// (by any thread), small ones are ordinary heap memory, and the streams that
// hold their data in it keep their bytes when they grow.
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/block_memory.h"
#include "kestor/codec/smp_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Kestor::Codec;

TEST(BlockMemory, LargeBlocksFreedAreHandedOutAgain)
{
    BlockMemory::ReleaseKept();
    const std::size_t large = std::size_t(3) << 20; // spans huge pages where the system has them
    const auto before = BlockMemory::GetFigures();
    void* first = nullptr;
    {
        TBlock<std::int32_t> block = TakeBlock<std::int32_t>(large / 4);
        first = block.get();
        std::memset(block.get(), 0x5A, large); // every byte is the caller's
        EXPECT_EQ(BlockMemory::GetFigures().inUse, before.inUse + large);
    }
    EXPECT_EQ(BlockMemory::GetFigures().inUse, before.inUse);
    EXPECT_GE(BlockMemory::GetFigures().kept, large);
    // Freed on another thread, taken on this one: the same memory, for a
    // request of about the same size.
    std::thread([&] {
        TBlock<std::uint8_t> again = TakeBlock<std::uint8_t>(large - 1000);
        EXPECT_EQ(static_cast<void*>(again.get()), first);
    }).join();
    TBlock<std::uint8_t> again = TakeBlock<std::uint8_t>(large);
    EXPECT_EQ(static_cast<void*>(again.get()), first);
    // A much smaller request does not take a block many times its size.
    again.reset();
    TBlock<std::uint8_t> small = TakeBlock<std::uint8_t>(BlockMemory::LARGE_BLOCK);
    EXPECT_NE(static_cast<void*>(small.get()), first);
    // Blocks below the large size are never kept.
    small.reset();
    const std::size_t kept = BlockMemory::GetFigures().kept;
    TakeBlock<std::uint8_t>(1000).reset();
    EXPECT_EQ(BlockMemory::GetFigures().kept, kept);
    BlockMemory::ReleaseKept();
    EXPECT_EQ(BlockMemory::GetFigures().kept, 0u);
}

TEST(BlockMemory, StreamsKeepTheirBytesAcrossGrowth)
{
    // Growth from heap-sized blocks into large ones and between large ones.
    CBinStreamMemory bytes;
    CSmpStreamMemory samples;
    for (std::uint32_t i = 0; i < (3u << 20); ++i) {
        bytes.WriteU8(i * 31);
        if (i < (1u << 20))
            samples.Push(static_cast<std::int32_t>(i * 7 - 5));
    }
    for (std::uint32_t i = 0; i < (3u << 20); i += 4099) {
        bytes.Seek(i);
        ASSERT_EQ(bytes.ReadU8(), static_cast<std::uint8_t>(i * 31)) << i;
    }
    ASSERT_EQ(samples.GetSize(), 1u << 20);
    for (std::uint32_t i = 0; i < (1u << 20); i += 997)
        ASSERT_EQ(*samples.At(i), static_cast<std::int32_t>(i * 7 - 5)) << i;
}
