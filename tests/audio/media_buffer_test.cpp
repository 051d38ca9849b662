// Media buffers and their pool: shared buffers with growing loaded ranges,
// page geometry, the silent and the failing buffers, release, colliding keys
// and the byte cap.
#include <gtest/gtest.h>

#include "audio/audio_file.h"
#include "audio/media_buffer.h"
#include "audio_fixture.h"

using namespace VAudio;
using namespace AudioTest;

namespace {

uint32_t SameKey(const wxString&)
{
    return 42;
}

} // namespace

class MediaBufferTest : public CAudioTest {
protected:
    wxString Write(const std::string& name, int frames, int channels)
    {
        WriteWav(File(name), 44100, channels, Ramp(frames, channels));
        return wxString::FromUTF8(File(name));
    }
};

TEST_F(MediaBufferTest, TwoRangesOfOneFileShareOneBuffer)
{
    const wxString path = Write("shared.wav", 20000, 2);
    const int r1[2] = {0, 1000};
    const int r2[2] = {5000, 9000};
    CMediaBuffer* a = GetMediaBuffer(path, r1);
    CMediaBuffer* b = GetMediaBuffer(path, r2);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->GetStatus(), 0);
    EXPECT_EQ(a->GetLoadedFirst(), 0);
    EXPECT_EQ(a->GetLoadedEnd(), 9000);
    EXPECT_EQ(a->GetRefCount(), 3); // the pool's and two users'
    EXPECT_EQ(CMediaBufferPool::Get().GetTotalBytes(), 9000u * 2 * 4);
    for (int f : {0, 999, 1000, 3000, 4999, 8999})
        EXPECT_FLOAT_EQ(a->Sample(f, 0), (f % 1000) / 1000.0f) << f; // the frames between are loaded too
    EXPECT_EQ(a->Sample(9500, 0), 0.0f);                             // not loaded: silent
    ReleaseMediaBuffer(a);
    ReleaseMediaBuffer(b);
    EXPECT_EQ(CMediaBufferPool::Get().GetBufferCount(), 0); // only the pool held it: gone
    EXPECT_EQ(CMediaBufferPool::Get().GetTotalBytes(), 0u);
    CMediaBuffer* again = GetMediaBuffer(path, r1);
    EXPECT_EQ(again->GetLoadedEnd(), 1000); // loaded anew
    ReleaseMediaBuffer(again);
}

TEST_F(MediaBufferTest, PageGeometryAndReadsAcrossPages)
{
    for (int channels : {1, 2}) {
        const wxString path = Write("pages" + std::to_string(channels) + ".wav", 70000, channels);
        const int range[2] = {0, 70000};
        CMediaBufferRef buffer(GetMediaBuffer(path, range));
        EXPECT_EQ(buffer->GetIndexShift(), channels == 1 ? 15 : 16);
        EXPECT_EQ(buffer->GetIndexMask(), channels == 1 ? 0x7fff : 0xffff);
        EXPECT_GE(buffer->GetPageSlots(), 70000 / kFramesPerPage + 4);
        // Slot 0 stands before page 0.
        EXPECT_EQ(buffer->Sample(-1, 0), 0.0f);
        std::vector<float> pairs(2 * 100);
        buffer->ReadStereo(32768 - 50, 100, pairs.data());
        for (int i = 0; i < 100; ++i) {
            const int f = 32768 - 50 + i;
            EXPECT_FLOAT_EQ(pairs[2 * i], (f % 1000) / 1000.0f);
            EXPECT_FLOAT_EQ(pairs[2 * i + 1], channels == 2 ? -(f % 1000) / 1000.0f : 0.0f);
        }
        // Far outside the table: silence, never a read out of bounds.
        buffer->ReadStereo(-1000000, 10, pairs.data());
        buffer->ReadStereo(2000000000, 10, pairs.data());
        EXPECT_EQ(buffer->Sample(2000000000, 0), 0.0f);
        EXPECT_EQ(pairs[0], 0.0f);
    }
}

TEST_F(MediaBufferTest, BuffersThatCannotBeReadSayWhy)
{
    WriteWav(File("notes.txt"), 44100, 1, Ramp(100, 1));
    std::ofstream(File("broken.wav")) << "not a wave file";
    struct SCase {
        std::string name;
        int status;
    };
    for (const SCase& c : {SCase{"notes.txt", 3}, SCase{"missing.wav", 2}, SCase{"broken.wav", 4}}) {
        const int range[2] = {0, 100};
        CMediaBufferRef buffer(GetMediaBuffer(wxString::FromUTF8(File(c.name)), range));
        EXPECT_EQ(buffer->GetStatus(), c.status) << c.name;
        EXPECT_EQ(buffer->Sample(10, 0), 0.0f);
        CAFile file{wxString::FromUTF8(File(c.name))};
        EXPECT_FALSE(file.IsValid());
        EXPECT_EQ(file.GetChannels(), 0);
        std::vector<float> out(20, 7.0f);
        file.Begin(-1, 0);
        EXPECT_EQ(file.Read(10, out.data()), -1);
        EXPECT_EQ(out[0], 0.0f);
    }
}

TEST_F(MediaBufferTest, CollidingKeysNeverShareABuffer)
{
    SetMediaKeyFunctionForTests(&SameKey);
    const wxString p1 = Write("one.wav", 1000, 1);
    WriteWav(File("two.wav"), 44100, 1, Sine(1000, 1, 44100, 100));
    const wxString p2 = wxString::FromUTF8(File("two.wav"));
    const int range[2] = {0, 1000};
    CMediaBufferRef a(GetMediaBuffer(p1, range));
    CMediaBufferRef b(GetMediaBuffer(p2, range));
    SetMediaKeyFunctionForTests(nullptr);
    EXPECT_EQ(a->GetKey(), b->GetKey());
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_FLOAT_EQ(a->Sample(500, 0), 0.5f);
    EXPECT_NE(b->Sample(500, 0), 0.5f);
}

TEST_F(MediaBufferTest, ByteCapDropsTheOldestButKeepsBuffersInUse)
{
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    pool.SetByteLimit(10000 * 4 + 100);
    const wxString p1 = Write("old.wav", 10000, 1);
    const wxString p2 = Write("new.wav", 10000, 1);
    const int range[2] = {0, 10000};
    CMediaBufferRef old(GetMediaBuffer(p1, range));
    CMediaBufferRef fresh(GetMediaBuffer(p2, range));
    pool.SetByteLimit(kPoolByteLimit);
    EXPECT_EQ(pool.GetBufferCount(), 1);
    EXPECT_EQ(pool.GetTotalBytes(), 40000u);
    EXPECT_EQ(old->GetRefCount(), 1); // alive for its user, outside the pool
    EXPECT_FLOAT_EQ(old->Sample(250, 0), 0.25f);
    // Asking again makes a new buffer for the pool.
    CMediaBufferRef again(GetMediaBuffer(p1, range));
    EXPECT_NE(again.Get(), old.Get());
}

TEST_F(MediaBufferTest, FileHandleReadsFramesAndMinMax)
{
    const wxString path = Write("file.wav", 3000, 2);
    CAFile file(path);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetEndFrame(), 3000);
    EXPECT_EQ(file.GetRate(), 44100.0);
    EXPECT_EQ(file.GetFramesPerCycle(), -1);
    EXPECT_EQ(file.ToFrame(12.9), 12);
    std::vector<float> out(8, 5.0f);
    file.Begin(1, -2);
    EXPECT_EQ(file.Read(4, out.data()), 0);
    EXPECT_EQ(out[0], 0.0f); // before frame 0
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[3], -0.001f);
    EXPECT_EQ(out[4], 5.0f); // one value per frame for one channel
    const int range[2] = {100, 600};
    float mins[2];
    float maxs[2];
    EXPECT_EQ(file.GetMinMax(range, mins, maxs), 0);
    EXPECT_FLOAT_EQ(maxs[0], 0.599f);
    EXPECT_FLOAT_EQ(mins[1], -0.599f);
    const int empty[2] = {10, 10};
    file.GetMinMax(empty, mins, maxs);
    EXPECT_EQ(mins[0], 2.0f);
    EXPECT_EQ(maxs[0], -2.0f);
    EXPECT_FLOAT_EQ(file.GetPeak(), 0.999f);
    file.Begin(-1, 2990);
    EXPECT_EQ(file.Advance(20.5, mins, maxs), -1); // beyond the loaded frames
    EXPECT_EQ(mins[0], 0.0f);
    file.Begin(-1, 0);
    EXPECT_EQ(file.Advance(10.5, mins, maxs), 0);
    EXPECT_EQ(file.Advance(10.5, mins, maxs), 0);
    EXPECT_EQ(file.GetPosition(), 21);
}
