// The stream of a file without a container.
#include "file_bytes.h"
#include "read_back_faults.h"
#include "test_support.h"

#include "kestor/filestream/file_streams.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Kestor::FileStream;
using namespace FileStreamTest;

TEST(PlainStream, MetadataFromThePath)
{
    VeskTest::CScratchDir dir;
    WriteFile(dir / "Grand.vsmp3", Pattern(100));
    WriteFile(dir / "noext", Pattern(5));

    CMetaData meta;
    // A bank set beforehand makes the later -1 meaningful: opening the stream overwrites what the
    // caller's record held.
    meta.SetBank(4);
    CVeskFileInputStream stream(Wx(dir / "Grand.vsmp3"), &meta);
    EXPECT_EQ(stream.GetError(), 0u);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_EQ(stream.GetStreamType(), 0);
    EXPECT_EQ(meta.GetName(), L"Grand");
    // The extension is cut to the four characters a tag can hold, so "vsmp3" becomes "vsmp".
    EXPECT_EQ(meta.GetTypeTag(), CTag("vsmp"));
    EXPECT_EQ(meta.GetSize(), 100u);
    EXPECT_EQ(meta.GetBank(), -1);
    EXPECT_EQ(meta.GetLocation(), -1);
    EXPECT_EQ(meta.GetCategory(), -1);
    // Opening sets the version to 0, whereas an untouched record has -1.
    EXPECT_EQ(meta.GetVersion(), 0);
    EXPECT_NE(meta.GetDateTime(), CMetaData::NO_DATE);

    CMetaData bare;
    CVeskFileInputStream noExt(Wx(dir / "noext"), &bare);
    EXPECT_TRUE(bare.GetTypeTag().IsEmpty());

    CMetaData missing;
    CVeskFileInputStream gone(Wx(dir / "Gone.vklt"), &missing);
    EXPECT_EQ(gone.GetError(), 15u);
    EXPECT_FALSE(gone.IsOk());
    // Name and tag are taken from the path alone, so they are filled in even though the opening
    // failed.
    EXPECT_EQ(missing.GetName(), L"Gone");
    EXPECT_EQ(missing.GetTypeTag(), CTag("vklt"));
}

TEST(PlainStream, ReadSuspendResumeAndEnd)
{
    VeskTest::CScratchDir dir;
    const Bytes content = Pattern(64);
    WriteFile(dir / "a.vbp", content);
    CMetaData meta;
    CVeskFileInputStream stream(Wx(dir / "a.vbp"), &meta);
    uint8_t buffer[100] = {};
    stream.Read(buffer, 10);
    EXPECT_EQ(stream.LastRead(), 10u);
    EXPECT_EQ(stream.Tell(), 10);

    EXPECT_EQ(stream.Resume(), 0u); // already open
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_EQ(stream.Suspend(), 0u);
    EXPECT_FALSE(stream.IsOpen());
    // Suspending twice is harmless and reports success, just as resuming an open stream does
    // above.
    EXPECT_EQ(stream.Suspend(), 0u);
    EXPECT_EQ(stream.Resume(), 0u);
    EXPECT_EQ(stream.Tell(), 10);
    stream.Read(buffer, 4);
    // Ten bytes were read before the suspension, so the next byte must be content[10]: Resume
    // restores the position as well as reopening the file.
    EXPECT_EQ(buffer[0], content[10]);

    // Only 4 of the 64 bytes lie behind position 60, so a request for 10 delivers 4 and sets the
    // EOF error 14. Seeking back to 0 clears that error.
    EXPECT_EQ(stream.Seek(60), 60);
    stream.Read(buffer, 10);
    EXPECT_EQ(stream.LastRead(), 4u);
    EXPECT_EQ(stream.GetStreamError(), 14u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Seek(0), 0);
    EXPECT_EQ(stream.GetStreamError(), 0u);

    // A file removed while suspended cannot be resumed.
    stream.Suspend();
    std::filesystem::remove(dir / "a.vbp");
    EXPECT_EQ(stream.Resume(), 10u);
}

// A file whose status cannot be read as it is opened (its disk fails then)
// does not open, and tells the system's reason; it opens once that passes.
TEST(BufferedFile, AStatusThatCannotBeReadAsItOpensFailsTheOpening)
{
    VeskTest::CScratchDir dir;
    const std::filesystem::path path = dir / "a.vbp";
    WriteFile(path, Pattern(64));
    VeskTest::CFailsOnce fault;
    VeskTest::CFailsOnce::SFault status;
    status.at = VeskTest::CFailsOnce::EAt::Status;
    // The fault is tied to this path and to the status step, and it strikes once, which is why the
    // second Open below gets through.
    fault.Arm(path.string(), status);
    CBufferedFile file;
    EXPECT_FALSE(file.Open(Wx(path), "rb"));
    // Shows that the armed fault caused the failure, and not some other trouble with the path.
    EXPECT_EQ(path.string(), fault.Struck());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(EIO, file.GetSystemError());
    // The same object is used again: a failed opening leaves it closed but usable, and a
    // successful one resets the system error to 0.
    EXPECT_TRUE(file.Open(Wx(path), "rb"));
    EXPECT_EQ(0, file.GetSystemError());
    EXPECT_EQ(64, file.GetLength());
}
