// Reading a file through its byte source: every read gives the file's bytes
// whatever its size and place (small pieces in turn, jumps back and forth,
// pieces across the read-ahead block's end, larger than it, at the end of
// the file), writes through the same source are read back, and a file read
// through in small pieces costs few system calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "kestor/audiofile/byte_source.h"
#include "test_support.h"

using namespace AudioFixtures;
using Kestor::RIFF::CFileByteSource;

namespace {

// Bytes that tell their position apart.
Bytes Pattern(size_t size)
{
    Bytes b(size);
    uint32_t x = 2463534242u;
    for (uint8_t& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

// A count of this process's reads so far ("syscr:" calls, "rchar:" bytes);
// -1 where the system does not tell.
int64_t ReadCount(const char* what)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == what)
            return value;
    return -1;
}

int64_t ReadCalls()
{
    return ReadCount("syscr:");
}

} // namespace

TEST(FileByteSource, EveryReadGivesTheFilesBytes)
{
    VeskTest::CScratchDir dir;
    const size_t size = 3 * 1024 * 1024 + 12345;
    const Bytes file = Pattern(size);
    WriteFile(dir / "data.bin", file);
    CFileByteSource source(wxString::FromUTF8((dir / "data.bin").string()), "rb");
    ASSERT_TRUE(source.IsOpen());
    ASSERT_EQ(source.GetLength(), static_cast<int64_t>(size));

    struct SRead {
        int64_t position;
        size_t length;
    };
    std::vector<SRead> reads;
    for (int64_t at = 0; at < 400000; at += 3600) // small pieces in turn: the block grows
        reads.push_back({at, 3600});
    reads.push_back({65530, 20});                             // back into the first block's end
    reads.push_back({10, 5});                                 // a jump back to the start
    reads.push_back({2000000, 1024 * 1024 + 7});              // larger than the largest block
    reads.push_back({2000000 + 1024 * 1024 + 7, 100});        // going on from there
    reads.push_back({1500000, 1024 * 1024});                  // across the last block read
    reads.push_back({static_cast<int64_t>(size) - 50, 50});   // the last bytes
    reads.push_back({static_cast<int64_t>(size) - 10, 4096}); // past the end: short
    reads.push_back({static_cast<int64_t>(size), 16});        // at the end: nothing
    reads.push_back({-1, 16});                                // before the start: nothing
    reads.push_back({123456, 0});                             // nothing asked
    reads.push_back({3, 3 * 1024 * 1024});                    // nearly everything at once
    for (const SRead& r : reads) {
        Bytes got(r.length + 1, 0xEE);
        const size_t n = source.ReadAt(r.position, got.data(), r.length);
        const int64_t available =
            r.position < 0 ? 0 : std::max<int64_t>(0, static_cast<int64_t>(size) - r.position);
        const size_t expected =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(r.length), available));
        ASSERT_EQ(n, expected) << "at " << r.position << ", " << r.length << " bytes";
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(got[i], file[static_cast<size_t>(r.position) + i])
                << "byte " << i << " of the read at " << r.position;
        EXPECT_EQ(got[n], 0xEE) << "written past the read at " << r.position;
    }
}

// A file system may report a size whose bytes it cannot give (a FAT image
// through FUSE after a rewrite it failed): the reads stop where the bytes
// do and the source says why, which a file that shrank since its open shows
// on any file system. Reads that get all they ask for say nothing.
TEST(FileByteSource, AReadThatEndsBeforeTheSizeSaysWhy)
{
    VeskTest::CScratchDir dir;
    const Bytes file = Pattern(16044);
    WriteFile(dir / "kept.wav", file);
    CFileByteSource source(wxString::FromUTF8((dir / "kept.wav").string()), "rb");
    ASSERT_TRUE(source.IsOpen());
    std::filesystem::resize_file(dir / "kept.wav", 1024);
    Bytes got(16044);
    ASSERT_EQ(100u, source.ReadAt(0, got.data(), 100)); // the block read ahead ends early: no matter
    EXPECT_EQ(wxString(), source.GetReadError());
    EXPECT_EQ(1024u - 44u, source.ReadAt(44, got.data(), 16000));
    EXPECT_EQ(wxString("only 1024 of its 16044 bytes could be read"), source.GetReadError());
    EXPECT_EQ(0u, source.ReadAt(8192, got.data(), 100));
    EXPECT_EQ(wxString("only 8192 of its 16044 bytes could be read"), source.GetReadError());
}

TEST(FileByteSource, WritesAreReadBackThroughTheSameSource)
{
    VeskTest::CScratchDir dir;
    Bytes file = Pattern(200000);
    WriteFile(dir / "data.bin", file);
    CFileByteSource source(wxString::FromUTF8((dir / "data.bin").string()), "r+b");
    ASSERT_TRUE(source.IsOpen());
    Bytes got(1000);
    ASSERT_EQ(source.ReadAt(1000, got.data(), got.size()), got.size()); // the block now holds these bytes
    const Bytes change = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(source.WriteAt(1500, change.data(), change.size()), change.size());
    std::copy(change.begin(), change.end(), file.begin() + 1500);
    ASSERT_EQ(source.ReadAt(1000, got.data(), got.size()), got.size());
    EXPECT_EQ(got, Bytes(file.begin() + 1000, file.begin() + 2000));
    // Appended bytes are read back too.
    ASSERT_EQ(source.WriteAt(200000, change.data(), change.size()), change.size());
    Bytes tail(16);
    ASSERT_EQ(source.ReadAt(199996, tail.data(), tail.size()), 12u);
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 4), Bytes(file.end() - 4, file.end()));
    EXPECT_EQ(Bytes(tail.begin() + 4, tail.begin() + 12), change);
}

// Eight megabytes read in pieces of 3600 bytes (12.5 ms of stereo 24-bit
// sound at 48 kHz, as the import's level scan reads them): the system is
// asked for large blocks, not for a few kilobytes at a time.
TEST(FileByteSource, SmallPiecesInTurnCostFewSystemCalls)
{
    if (ReadCalls() < 0)
        GTEST_SKIP() << "the system does not count read calls";
    VeskTest::CScratchDir dir;
    const size_t size = 8 * 1024 * 1024;
    WriteFile(dir / "data.bin", Pattern(size));
    CFileByteSource source(wxString::FromUTF8((dir / "data.bin").string()), "rb");
    ASSERT_TRUE(source.IsOpen());
    std::vector<uint8_t> piece(3600);
    const int64_t before = ReadCalls();
    size_t total = 0;
    for (int64_t at = 0;; at += 3600) {
        const size_t n = source.ReadAt(at, piece.data(), piece.size());
        total += n;
        if (n < piece.size())
            break;
    }
    const int64_t calls = ReadCalls() - before;
    EXPECT_EQ(total, size);
    // One call per megabyte and a few while the block grows; without the
    // block, 2300 calls of 4 KB.
    EXPECT_LE(calls, 32) << calls << " read calls";
}

// A reader that looks only at a header and at the chunk heads after a long
// chunk (an audio file opened to learn its format) reads a few kilobytes,
// not a block of tens of kilobytes at each place.
TEST(FileByteSource, AHeaderReaderReadsLittle)
{
    if (ReadCount("rchar:") < 0)
        GTEST_SKIP() << "the system does not count bytes read";
    VeskTest::CScratchDir dir;
    WriteFile(dir / "data.bin", Pattern(300000));
    CFileByteSource source(wxString::FromUTF8((dir / "data.bin").string()), "rb");
    ASSERT_TRUE(source.IsOpen());
    std::vector<uint8_t> head(44);
    const int64_t before = ReadCount("rchar:");
    ASSERT_EQ(source.ReadAt(0, head.data(), 12), 12u);
    ASSERT_EQ(source.ReadAt(12, head.data(), 32), 32u);
    ASSERT_EQ(source.ReadAt(290000, head.data(), 8), 8u);
    // Two blocks of 8 KB, and the count's own read of the system's figures.
    const int64_t read = ReadCount("rchar:") - before;
    EXPECT_LE(read, 2 * 8192 + 1024) << read << " bytes read";
}
