// The check of a library file read whole on a worker thread: its answer
// comes from the event loop, a library whose bytes changed under its header
// is not whole, and a check stopped, replaced or deleted while it reads
// never answers.
#include "encode_fixture.h"
#include "test_support.h"

#include "kestor/coderun/library_check.h"
#include "kestor/filestream/container_streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using CoderunTest::Wx;
using Kestor::Codec::Util::CLibraryCheck;

// A library of the program's writer: noise of that many bytes in its
// container. The checksum its header records (bytes 24 to 27, little-endian).
std::uint32_t WriteLibrary(const fs::path& path, std::size_t bytes)
{
    Kestor::FileStream::CMetaData meta;
    meta.SetTypeTag(Kestor::FileStream::CTag("vsmp"));
    {
        Kestor::FileStream::CBINFileOutputStream out(Wx(path), &meta, 1);
        std::vector<std::uint8_t> noise(bytes);
        std::uint32_t x = 1;
        for (std::uint8_t& b : noise)
            b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        out.Write(noise.data(), noise.size());
        EXPECT_TRUE(out.Close());
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> header(44);
    in.read(reinterpret_cast<char*>(header.data()), 44);
    return header[24] | header[25] << 8 | header[26] << 16 | std::uint32_t(header[27]) << 24;
}

void ChangeByte(const fs::path& path, std::streamoff at)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(at);
    const char byte = static_cast<char>(file.get() ^ 0x01);
    file.seekp(at);
    file.put(byte);
}

} // namespace

TEST(LibraryCheck, AnswersOnTheEventLoopWhetherTheBytesHoldTheChecksum)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "Piano.vsmp3";
    const std::uint32_t crc = WriteLibrary(path, 3 << 20);
    CLibraryCheck check;
    const struct {
        const char* what;
        std::uint32_t crc;
        std::streamoff changed; // -1: none
        bool whole;
    } cases[] = {{"whole", crc, -1, true},
                 {"another library's checksum", crc ^ 1u, -1, false},
                 {"a byte changed under its header", crc, 44 + (2 << 20), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.changed >= 0)
            ChangeByte(path, c.changed);
        std::optional<bool> answer;
        check.Start(Wx(path), c.crc, [&](bool whole) { answer = whole; });
        EXPECT_TRUE(check.IsRunning());
        ASSERT_TRUE(VeskTest::PumpUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.whole);
        EXPECT_FALSE(check.IsRunning());
    }
    std::optional<bool> answer;
    check.Start(Wx(dir / "gone.vsmp3"), crc, [&](bool whole) { answer = whole; });
    ASSERT_TRUE(VeskTest::PumpUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "no file";
}

TEST(LibraryCheck, ACheckStoppedReplacedOrDeletedWhileItReadsNeverAnswers)
{
    VeskTest::CScratchDir dir;
    const fs::path first = dir / "First.vsmp3";
    const fs::path second = dir / "Second.vsmp3";
    const std::uint32_t firstCrc = WriteLibrary(first, 8 << 20);
    const std::uint32_t secondCrc = WriteLibrary(second, 1 << 20);
    std::vector<std::string> answers;
    auto note = [&](const char* name) { return [&answers, name](bool) { answers.push_back(name); }; };

    CLibraryCheck check;
    check.Start(Wx(first), firstCrc, note("first"));
    check.Stop();
    EXPECT_FALSE(check.IsRunning());
    // The read was joined: whatever it had queued is gone with its pool.
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(answers.empty());

    check.Start(Wx(first), firstCrc, note("first"));
    check.Start(Wx(second), secondCrc, note("second"));
    ASSERT_TRUE(VeskTest::PumpUntil([&] { return !check.IsRunning(); }));
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(answers, std::vector<std::string>{"second"});

    answers.clear();
    {
        CLibraryCheck gone;
        gone.Start(Wx(first), firstCrc, note("gone"));
    }
    VeskTest::PumpPendingEvents();
    EXPECT_TRUE(answers.empty());
}
