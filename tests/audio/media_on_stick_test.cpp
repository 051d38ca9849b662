// Media files on a FAT32 USB stick through FUSE (fusefat): after a rewrite
// of the same size whose time of modification is put back, a fresh mount
// reads the file as it is now, or, where the file system did not keep what
// was written, the file is told as unreadable, naming it and the reason:
// never silence taken for audio, never the old file's frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
#include "audio_fixture.h"
#include "test_mounts.h"

using namespace VAudio;
using namespace AudioTest;

namespace {

namespace fs = std::filesystem;

// A signal of its own: every frame another value, none of the old file's.
std::vector<float> Steps(int frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = 0.25f + static_cast<float>(i % 500) / 1000.0f;
    return s;
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

class MediaOnFatStickTest : public CAudioTest {
protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        if (!stick.IsMounted())
            GTEST_SKIP() << stick.WhyNot();
    }
    VeskTest::CFatStick stick{m_dir.Path() / "stick"};
};

TEST_F(MediaOnFatStickTest, ASameSizeRewriteIsReadAsItIsNowOrToldAsUnreadable)
{
    // 44 + 2000 x 2 x 4 bytes before, 44 + 4000 x 1 x 4 after.
    const std::vector<float> now = Steps(4000);
    WriteWav(File("new.wav"), 22050, 1, now);
    const std::string rewritten = Bytes(File("new.wav"));
    struct SCase {
        const char* how;
        bool anew; // the file truncated and written again (cp -p), else written over in place (rsync --inplace)
    };
    for (const SCase& c : {SCase{"in place", false}, SCase{"anew", true}}) {
        SCOPED_TRACE(c.how);
        const fs::path path = stick.Path() / (std::string(c.anew ? "anew" : "inplace") + ".wav");
        const wxString name = wxString::FromUTF8(path.string());
        WriteWav(path.string(), 44100, 2, Ramp(2000, 2));
        {
            const int range[2] = {0, 2000};
            CMediaBufferRef before(GetMediaBuffer(name, range));
            ASSERT_EQ(kMediaUsable, before->GetStatus());
            ASSERT_FLOAT_EQ(0.5f, before->Sample(500, 0));
        }
        const auto time = fs::last_write_time(path);
        {
            std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary |
                                       (c.anew ? std::ios::trunc : std::ios::openmode{}));
            out.write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
        } // a failure here is the file system's, as the user's tool would meet it
        fs::last_write_time(path, time);
        ASSERT_TRUE(stick.Remount()) << stick.WhyNot();

        ClearMediaBuffers(); // as the next open of the project does
        const int range[2] = {0, 100};
        CMediaBufferRef buffer(GetMediaBuffer(name, range));
        CAFile file{name};
        std::vector<float> pairs(200, 7.0f);
        file.Begin(-1, 0);
        const int read = file.Read(100, pairs.data());
        if (buffer->GetStatus() == kMediaUsable) {
            EXPECT_EQ(22050u, buffer->GetRate());
            EXPECT_EQ(1, buffer->GetChannels());
            EXPECT_EQ(4000, buffer->GetFileFrames());
            EXPECT_EQ(0, read);
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(now[static_cast<size_t>(i)], pairs[2 * static_cast<size_t>(i)]) << i;
        } else {
            // fusefat fails the writes after a truncation and then serves
            // fewer bytes than the size it reports.
            EXPECT_TRUE(c.anew) << buffer->GetErrorText().utf8_string();
            EXPECT_EQ(kMediaUnreadable, buffer->GetStatus());
            const std::string why = buffer->GetErrorText().utf8_string();
            const std::string prefix = "Unable to read " + path.string() + ": ";
            EXPECT_EQ(prefix, why.substr(0, prefix.size()));
            EXPECT_GT(why.size(), prefix.size()) << "no reason given";
            EXPECT_EQ(-1, read);
            EXPECT_EQ(std::vector<float>(200, 0.0f), pairs);
        }
    }
}
