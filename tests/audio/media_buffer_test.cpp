// Media buffers and their pool: shared buffers with growing loaded ranges,
// page geometry, the silent and the failing buffers, release, colliding keys
// and the byte cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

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
    // Three pages: [0, 32768), [32768, 65536) and [65536, 80000).
    const wxString path = Write("shared.wav", 80000, 2);
    const int r1[2] = {0, 1000};
    const int r2[2] = {40000, 41000};
    CMediaBuffer* a = GetMediaBuffer(path, r1);
    CMediaBuffer* b = GetMediaBuffer(path, r2);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->GetStatus(), 0);
    EXPECT_EQ(a->GetFileFrames(), 80000);
    EXPECT_EQ(a->GetRefCount(), 3); // the pool's and two users'
    // The pages of both ranges are loaded whole; the page between them not.
    EXPECT_TRUE(a->IsPageLoaded(0));
    EXPECT_TRUE(a->IsPageLoaded(1));
    EXPECT_FALSE(a->IsPageLoaded(2));
    EXPECT_EQ(a->GetLoadedPages(), 2);
    EXPECT_EQ(CMediaBufferPool::Get().GetTotalBytes(), 2u * kFramesPerPage * 2 * 4);
    for (int f : {0, 999, 1000, 32767, 32768, 40000, 65535})
        EXPECT_FLOAT_EQ(a->Sample(f, 0), (f % 1000) / 1000.0f) << f;
    EXPECT_EQ(a->Sample(70000, 0), 0.0f); // not loaded: silent
    ReleaseMediaBuffer(a);
    ReleaseMediaBuffer(b);
    EXPECT_EQ(CMediaBufferPool::Get().GetBufferCount(), 0); // only the pool held it: gone
    EXPECT_EQ(CMediaBufferPool::Get().GetTotalBytes(), 0u);
    CMediaBuffer* again = GetMediaBuffer(path, r1);
    EXPECT_EQ(again->GetLoadedPages(), 1); // loaded anew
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
        std::string reason; // of a file that is there and cannot be read
    };
    // "not a wave file": its first twelve bytes are a header of the form
    // "not " whose type is bytes 8 to 11, "ve f".
    for (const SCase& c : {SCase{"notes.txt", 3, ""}, SCase{"missing.wav", 2, ""},
                           SCase{"broken.wav", 4, "Format is not supported. Expected 'WAVE', got 've f'."}}) {
        const int range[2] = {0, 100};
        CMediaBufferRef buffer(GetMediaBuffer(wxString::FromUTF8(File(c.name)), range));
        EXPECT_EQ(buffer->GetStatus(), c.status) << c.name;
        // A file that is there and cannot be read says so, naming it.
        if (c.status == kMediaUnreadable) {
            EXPECT_EQ("Unable to read " + File(c.name) + ": " + c.reason, buffer->GetErrorText());
            EXPECT_EQ(c.reason, buffer->GetErrorReason()) << "the reason alone, for a list of files";
        }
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

// For its life, file stamps read the status-change time as FAT and exFAT
// give it: the time of modification. A rewrite there whose time of
// modification is put back leaves the file's stamp as it was.
class CFatTimes {
public:
    explicit CFatTimes(bool fat) { SStampReading::SetFatTimesForTests(fat); }
    ~CFatTimes() { SStampReading::SetFatTimesForTests(false); }
    CFatTimes(const CFatTimes&) = delete;
    CFatTimes& operator=(const CFatTimes&) = delete;
};

// Every open of a file (after the pool's clear, as a project's open does)
// reads its format from the file: a file that changed shows its new format,
// also when its time of modification was put back, and on FAT also when
// nothing its stamp holds changed (cp -p, touch -r or rsync -t --inplace of
// a file of the same size onto a USB stick).
TEST_F(MediaBufferTest, EachOpenReadsTheFormatOfTheFileAsItIsNow)
{
    namespace fs = std::filesystem;
    using Format = std::tuple<int, uint32_t, int, int64_t>; // status, rate, channels, frames
    const CStampClock clock(CStampClock::Later());          // every stamp settled
    const fs::path path = File("kept.wav");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto write = [&](int rate, int channels, int frames, fs::file_time_type time) {
        WriteWav(path.string(), rate, channels, Ramp(frames, channels));
        fs::last_write_time(path, time);
    };
    auto format = [&] {
        ClearMediaBuffers(); // as a project's open does
        const int range[2] = {0, 0};
        CMediaBufferRef buffer(GetMediaBuffer(wxString::FromUTF8(path.string()), range));
        return Format(buffer->GetStatus(), buffer->GetRate(), buffer->GetChannels(), buffer->GetFileFrames());
    };

    struct SCase {
        const char* change;
        std::function<void()> apply;
        Format expected;
    };
    const SCase cases[] = {
        {"none", [] {}, {0, 44100, 2, 1000}},
        // As cp -p, rsync -t --inplace or touch -r leave it.
        {"its rate rewritten in place, the size and the time of modification kept",
         [&] {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             const char rate[4] = {static_cast<char>(0x80), static_cast<char>(0xBB), 0, 0}; // 48000
             file.seekp(24);
             file.write(rate, 4);
             file.close();
             fs::last_write_time(path, stamp);
         },
         {0, 48000, 2, 1000}},
        // 44 + 2000 x 1 x 4 bytes, as 44 + 1000 x 2 x 4 before.
        {"another rate, channel count and length of the same size, the time of modification kept",
         [&] { write(32000, 1, 2000, stamp); },
         {0, 32000, 1, 2000}},
        {"the same length at another rate, a later time of change",
         [&] { write(48000, 2, 1000, stamp + std::chrono::seconds(1)); },
         {0, 48000, 2, 1000}},
        {"a longer mono file, its time of change put back",
         [&] { write(22050, 1, 3000, stamp + std::chrono::seconds(1)); },
         {0, 22050, 1, 3000}},
        {"another file moved in its place, of the same length and time of change",
         [&] {
             const fs::path other = File("other.wav");
             WriteWav(other.string(), 32000, 2, Ramp(1500, 2));
             fs::last_write_time(other, stamp + std::chrono::seconds(1));
             fs::rename(other, path);
         },
         {0, 32000, 2, 1500}},
        {"the file removed", [&] { fs::remove(path); }, {2, 0, 0, 0}},
        {"a folder in its place", [&] { fs::create_directory(path); }, {2, 0, 0, 0}},
    };
    for (const bool fat : {false, true}) {
        SCOPED_TRACE(fat ? "times as FAT keeps them" : "times as the disk keeps them");
        const CFatTimes times(fat);
        fs::remove_all(path);
        write(44100, 2, 1000, stamp);
        ASSERT_EQ(format(), Format(0, 44100, 2, 1000));
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.change);
            c.apply();
            EXPECT_EQ(format(), c.expected);
        }
    }
}

// A buffer takes its file's stamp when it reads the format: a stamp taken
// within the file system's time resolution of the file's last change is not
// settled (a second change within the same tick would not show in it), one
// taken later is.
TEST_F(MediaBufferTest, TheStampOfAFileJustChangedIsNotSettled)
{
    const wxString path = Write("fresh.wav", 1000, 2);
    const CStampClock::TimePoint changed = CStampClock::StatusChangeOf(File("fresh.wav"));
    CStampClock clock(changed);
    auto settled = [&] {
        ClearMediaBuffers();
        const int range[2] = {0, 0};
        CMediaBufferRef buffer(GetMediaBuffer(path, range));
        EXPECT_EQ(buffer->GetRate(), 44100u);
        return buffer->GetStampReading().settled;
    };
    for (const auto after : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(1999999999)}) {
        SCOPED_TRACE(after.count());
        clock.Set(changed + std::chrono::duration_cast<CStampClock::TimePoint::duration>(after));
        EXPECT_FALSE(settled());
    }
    clock.Set(changed + std::chrono::seconds(2));
    EXPECT_TRUE(settled());

    // A time of modification later than the status change (FAT reports the
    // time of creation there) counts as the last change too.
    namespace fs = std::filesystem;
    const auto modified = fs::file_time_type::clock::now() + std::chrono::minutes(10);
    fs::last_write_time(File("fresh.wav"), modified);
    clock.Set(CStampClock::Later() - std::chrono::minutes(55)); // settled, by the status change
    EXPECT_FALSE(settled());
    clock.Set(CStampClock::Later());
    EXPECT_TRUE(settled());
}

// A file whose header reads as it is now but whose frames the file system
// does not give (fusefat after a same-size rewrite it failed: the size says
// 16044 bytes, 1024 can be read) cannot be read, and says why with the
// file's name, never giving silence or another file's frames for it. A file
// that shrinks after its header was read shows the same on any file system.
TEST_F(MediaBufferTest, FramesTheFileSystemDoesNotGiveMakeTheFileUnreadableWithTheReason)
{
    const std::string path = File("kept.wav");
    WriteWav(path, 22050, 1, Ramp(4000, 1)); // 44 + 4000 x 4 bytes
    const int header[2] = {0, 0};
    CMediaBufferRef buffer(GetMediaBuffer(wxString::FromUTF8(path), header));
    ASSERT_EQ(kMediaUsable, buffer->GetStatus());
    EXPECT_EQ(22050u, buffer->GetRate());
    EXPECT_EQ(4000, buffer->GetFileFrames());
    std::filesystem::resize_file(path, 1024);

    EXPECT_EQ(kMediaUnreadable, LoadMedia(buffer.Get(), 0, 100));
    EXPECT_EQ(kMediaUnreadable, buffer->GetStatus());
    // The file reopened shows its new size here; through fusefat it keeps
    // its size, and the reason is then "only 1024 of its 16044 bytes could
    // be read" (FileByteSource.AReadThatEndsBeforeTheSizeSaysWhy).
    EXPECT_EQ("Unable to read " + path + ": it holds fewer than the 4000 frames its header gives",
              buffer->GetErrorText());
    CAFile file{wxString::FromUTF8(path)};
    std::vector<float> out(200, 7.0f); // both channels' values of 100 frames
    file.Begin(-1, 0);
    EXPECT_EQ(-1, file.Read(100, out.data()));
    EXPECT_EQ(std::vector<float>(200, 0.0f), out);

    // The same when the waveform's points are scanned from the file, which
    // reads past the pool: the file is unreadable for every reader of it.
    const std::string longer = File("longer.wav");
    WriteWav(longer, 22050, 1, Ramp(40000, 1));
    CMediaBufferRef scanned(GetMediaBuffer(wxString::FromUTF8(longer), header));
    ASSERT_EQ(kMediaUsable, scanned->GetStatus());
    std::filesystem::resize_file(longer, 1024);
    ScanPeak(scanned.Get(), 0, 40000);
    EXPECT_EQ(kMediaUnreadable, scanned->GetStatus());
    EXPECT_EQ("Unable to read " + longer + ": it holds fewer than the 40000 frames its header gives",
              scanned->GetErrorText());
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

// The cap holds for buffers in use too: the least recently used pages of
// any buffer go, read as silence, and come back when they are loaded again.
TEST_F(MediaBufferTest, ByteCapDropsTheLeastRecentlyUsedPagesOfEveryBuffer)
{
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    const uint64_t page = kFramesPerPage * 4; // one channel
    pool.SetByteLimit(3 * page);
    const wxString p1 = Write("old.wav", 70000, 1); // three pages
    const wxString p2 = Write("new.wav", 70000, 1);
    const int all[2] = {0, 70000};
    const int head[2] = {0, 40000};
    CMediaBufferRef old(GetMediaBuffer(p1, all));
    EXPECT_EQ(old->GetLoadedPages(), 3);
    CMediaBufferRef fresh(GetMediaBuffer(p2, head));
    EXPECT_EQ(pool.GetBufferCount(), 2); // both in use, both in the pool
    EXPECT_EQ(pool.GetTotalBytes(), 3 * page);
    EXPECT_FALSE(old->IsPageLoaded(0)); // the oldest pages went, the lowest first
    EXPECT_FALSE(old->IsPageLoaded(1));
    EXPECT_TRUE(old->IsPageLoaded(2));
    EXPECT_EQ(old->Sample(250, 0), 0.0f);
    EXPECT_FLOAT_EQ(fresh->Sample(250, 0), 0.25f);
    // Loading again brings the page back; the least recently used one goes.
    EXPECT_EQ(LoadMedia(old.Get(), 0, 1000), kMediaUsable);
    EXPECT_FLOAT_EQ(old->Sample(250, 0), 0.25f);
    EXPECT_FALSE(old->IsPageLoaded(2));
    EXPECT_EQ(pool.GetTotalBytes(), 3 * page);
    // Scans read the whole file, loaded pages or not, and load nothing.
    float mins[1];
    float maxs[1];
    ScanMinMax(old.Get(), 0, 70000, mins, maxs);
    EXPECT_FLOAT_EQ(maxs[0], 0.999f);
    EXPECT_FLOAT_EQ(mins[0], 0.0f);
    EXPECT_FLOAT_EQ(ScanPeak(fresh.Get(), 0, 70000), 0.999f);
    EXPECT_FLOAT_EQ(ScanPeak(fresh.Get(), 65999, 66000), 0.999f);
    EXPECT_FLOAT_EQ(ScanPeak(fresh.Get(), 66000, 80000), 0.999f); // past the file: zeros
    EXPECT_EQ(pool.GetTotalBytes(), 3 * page);
    EXPECT_FALSE(old->IsPageLoaded(1));
    pool.SetByteLimit(kPoolByteLimit);
}

// A waveform drawn frame-close asks for the minimum and maximum of a few
// frames per column: a range inside the file no longer than a page loads
// its pages, so that the columns beside it find them loaded instead of
// opening the file again each. Ranges that reach past the file or are
// longer than a page are scanned as before and load nothing.
TEST_F(MediaBufferTest, AShortRangeLoadsItsPagesForTheRangesBesideIt)
{
    const wxString path = Write("columns.wav", 70000, 2); // pages 0, 1 and 2
    const int none[2] = {0, 0};
    CMediaBufferRef buffer(GetMediaBuffer(path, none));
    ASSERT_EQ(buffer->GetLoadedPages(), 0);
    struct SCase {
        int first;
        int end;
        float min0;
        float max0;
        std::vector<int> loaded; // the pages loaded afterwards
    };
    const SCase cases[] = {
        {40000, 40030, 0.0f, 0.029f, {1}},
        {40030, 40060, 0.03f, 0.059f, {1}},
        {32760, 32790, 0.76f, 0.789f, {0, 1}}, // across a page's end
        {69990, 70010, 0.0f, 0.999f, {0, 1}},  // past the file's end: frames there read as 0
        {1000, 40000, 0.0f, 0.999f, {0, 1}},   // longer than a page
    };
    for (const SCase& c : cases) {
        float mins[2];
        float maxs[2];
        ScanMinMax(buffer.Get(), c.first, c.end, mins, maxs);
        EXPECT_FLOAT_EQ(mins[0], c.min0) << c.first;
        EXPECT_FLOAT_EQ(maxs[0], c.max0) << c.first;
        EXPECT_FLOAT_EQ(mins[1], -c.max0) << c.first;
        EXPECT_FLOAT_EQ(maxs[1], -c.min0) << c.first;
        for (int page = 0; page < 3; ++page) {
            const bool expected = std::find(c.loaded.begin(), c.loaded.end(), page) != c.loaded.end();
            EXPECT_EQ(buffer->IsPageLoaded(page), expected) << c.first << " page " << page;
        }
    }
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

namespace {

// A 16-bit stereo WAV of the ramp's frames whose data holds `kept` frames at
// its start and at its end and a hole (a sparse stretch of zeros) between.
void WriteSparseWav(const std::string& path, int rate, int frames, int kept)
{
    const uint32_t dataSize = static_cast<uint32_t>(frames) * 4;
    std::vector<uint8_t> h;
    auto le16 = [&h](uint32_t v) {
        h.push_back(v & 0xFF);
        h.push_back((v >> 8) & 0xFF);
    };
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    auto id = [&h](const char* s) { h.insert(h.end(), s, s + 4); };
    id("RIFF");
    le32(36 + dataSize);
    id("WAVE");
    id("fmt ");
    le32(16);
    le16(1);
    le16(2);
    le32(static_cast<uint32_t>(rate));
    le32(static_cast<uint32_t>(rate) * 4);
    le16(4);
    le16(16);
    id("data");
    le32(dataSize);
    auto frames16 = [](int first, int count) {
        std::vector<int16_t> s;
        for (int i = first; i < first + count; ++i) {
            const auto v = static_cast<int16_t>(std::lround((i % 1000) / 1000.0 * 32767.0));
            s.push_back(v);
            s.push_back(static_cast<int16_t>(-v));
        }
        return s;
    };
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    const std::vector<int16_t> head = frames16(0, kept);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size() * 2));
    out.seekp(44 + static_cast<std::streamoff>(frames - kept) * 4);
    const std::vector<int16_t> tail = frames16(frames - kept, kept);
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size() * 2));
}

} // namespace

// A stroke over the whole of a file far larger than the pool's cap: binding
// it reads nothing, rendering loads only the pages it reads, and the pool
// never holds more than its cap.
TEST_F(MediaBufferTest, RenderChainOverAFileLargerThanTheCapStaysWithinIt)
{
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    const uint64_t cap = 32ull * kFramesPerPage * 2 * 4; // 8 MiB: 32 stereo pages
    pool.SetByteLimit(cap);
    const int frames = 8 * 1000 * 1000; // 245 pages, 64 MB of floats
    const std::string path = File("long.wav");
    WriteSparseWav(path, 48000, frames, 40000);
    const int media = m_project.AddMedia(path, 48000);
    Project::CStroke* s = m_project.AddStroke(media, 60, 0, frames, 0, frames);
    CAStroke stroke(m_project.Get(), *s, "Test");
    stroke.SetRenderSettings(kRawSourceSettings); // output frames are source frames
    EXPECT_LE(pool.GetTotalBytes(), cap);
    const std::vector<float> head = ReadStereo(stroke, 0, 2000);
    const std::vector<float> tail = ReadStereo(stroke, frames - 2000, 2000);
    for (int i : {500, 999, 1500}) {
        EXPECT_NEAR(head[2 * i], (i % 1000) / 1000.0, 1e-3) << i;
        const int f = frames - 2000 + i;
        EXPECT_NEAR(tail[2 * i], (f % 1000) / 1000.0, 1e-3) << f;
        EXPECT_NEAR(tail[2 * i + 1], -(f % 1000) / 1000.0, 1e-3) << f;
    }
    EXPECT_LE(pool.GetTotalBytes(), cap);
    // The peak scans the whole file, a part at a time.
    EXPECT_NEAR(stroke.GetSourcePeak(), 0.999, 1e-3);
    EXPECT_LE(pool.GetTotalBytes(), cap);
}
