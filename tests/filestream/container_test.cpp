// CBIN and CVBP containers: byte layouts, damaged headers, checksums, the
// opener that recognises them, and the CBIN writer's failures.
#include "file_bytes.h"
#include "read_back_faults.h"
#include "test_support.h"

#include "kestor/filestream/container_streams.h"
#include "protocol/crc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace Kestor::FileStream;
using namespace FileStreamTest;
namespace fs = std::filesystem;

namespace {

struct SOpened {
    std::unique_ptr<Kestor::Stream::IInput> stream;
    uint32_t code = 0;
    CVeskFileInputStreamBase* file() const { return dynamic_cast<CVeskFileInputStreamBase*>(stream.get()); }
};

SOpened Open(const fs::path& path, CMetaData& meta, int lazy = 0,
             IConvert& converter = IConvert::GetDefault())
{
    Kestor::Stream::IInput* stream = nullptr;
    SOpened result;
    result.code = OpenFileStream(Wx(path), stream, &meta, converter, lazy);
    result.stream.reset(stream);
    return result;
}

Bytes ReadAll(Kestor::Stream::IInput& stream)
{
    Bytes out(static_cast<std::size_t>(std::max<int64_t>(stream.GetLength(), 0)) + 16);
    stream.Read(out.data(), out.size());
    out.resize(stream.LastRead());
    return out;
}

class CMapAll : public IConvert {
public:
    int32_t ConvertLocation(const CTag& tag, int32_t type, int32_t category, int32_t bank, int32_t location,
                            int32_t& newBank, int32_t& newLocation) override
    {
        seenType = type;
        if (tag != CTag("vklt"))
            return 1;
        newBank = bank + 100;
        newLocation = location + 1000;
        return 0;
    }
    int32_t seenType = -1;
};

} // namespace

TEST(CbinStream, WrittenByteLayoutInBothLayouts)
{
    VeskTest::CScratchDir dir;
    const Bytes payload = Pattern(1000);
    for (int layout : {0, 1}) {
        const fs::path path = dir / ("out" + std::to_string(layout) + ".vsmp4");
        CMetaData meta(-1, -1, L"x", CMetaData::NO_CRC, 0, CTag("vsmp"), CMetaData::NO_DATE, 405, 0x00070003);
        {
            CBINFileOutputStream out(Wx(path), &meta, layout);
            ASSERT_EQ(out.GetError(), 0u);
            EXPECT_EQ(out.GetStreamType(), 1);
            out.Write(payload.data(), 600);
            EXPECT_EQ(out.LastWrite(), 600u);
            EXPECT_EQ(out.Tell(), 600);
            out.Write(payload.data() + 600, 400);
            EXPECT_FALSE(fs::exists(path)); // not before Close
            ASSERT_TRUE(out.Close());
        }
        const Bytes file = ReadFile(path);
        const std::size_t h = layout == 1 ? 44 : 24;
        ASSERT_EQ(file.size(), h + payload.size() + (layout == 0 ? 2 : 0));
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CBIN");
        EXPECT_EQ(LE32(file, 4), uint32_t(layout));
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "vsmp");
        EXPECT_EQ(LE16(file, 12), 0xFFFF); // bank -1
        EXPECT_EQ(LE16(file, 14), 0xFFFF); // location -1
        EXPECT_EQ(LE32(file, 16), 0x00070003u);
        EXPECT_EQ(LE32(file, 20), 405u);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), file.begin() + h));
        if (layout == 1) {
            EXPECT_EQ(LE32(file, 24), Druvo::CRC::CCRC32X(payload.data(), payload.size()).GetValue());
            EXPECT_TRUE(std::all_of(file.begin() + 28, file.begin() + 44, [](uint8_t b) { return b == 0; }));
        } else {
            std::uint16_t reg = 0;
            Druvo::CRC::Crc16(&reg, file.data(), file.size() - 2);
            EXPECT_EQ(LE16(file, file.size() - 2), reg);
        }

        CMetaData back;
        SOpened in = Open(path, back);
        ASSERT_EQ(in.code, 0u);
        EXPECT_EQ(in.file()->GetStreamType(), 1);
        EXPECT_EQ(back.GetSize(), payload.size());
        EXPECT_EQ(back.GetBank(), 65535);
        EXPECT_EQ(back.GetLocation(), -1);
        EXPECT_EQ(back.GetVersion(), 405);
        EXPECT_EQ(back.GetCategory(), 0x00070003);
        EXPECT_EQ(back.GetTypeTag(), CTag("vsmp"));
        EXPECT_EQ(back.GetName(), wxString::Format(L"out%d", layout));
        EXPECT_EQ(back.GetCRC(), Druvo::CRC::CCRC32X(payload.data(), payload.size()).GetValue());
        EXPECT_EQ(in.stream->GetLength(), 1000);
        EXPECT_EQ(ReadAll(*in.stream), payload);
        EXPECT_EQ(in.stream->Seek(999), 999);
        EXPECT_EQ(in.stream->Tell(), 999);
        EXPECT_EQ(in.stream->Seek(1000), -1);
        EXPECT_EQ(in.stream->Seek(-1), -1);
    }
}

TEST(CbinStream, RecordValuesAreWrittenAsGiven)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "a.vklt";
    CMetaData meta(3, 7, L"a", 0x12345678, 0, CTag("vsmp"), 1000000000000LL, 1, -1);
    CBINFileOutputStream out(Wx(path), &meta, 1);
    out.Write("abc", 3);
    ASSERT_TRUE(out.Close());
    const Bytes file = ReadFile(path);
    EXPECT_EQ(LE32(file, 24), 0x12345678u); // stored unchanged, not compared with the payload
    EXPECT_EQ(LE16(file, 12), 3);
    EXPECT_EQ(LE16(file, 14), 7);
    EXPECT_EQ(fs::last_write_time(path).time_since_epoch().count() != 0, true);

    CMetaData back;
    EXPECT_EQ(Open(path, back, 0).code, 3u);
    CMetaData lazy;
    SOpened in = Open(path, lazy, 1);
    EXPECT_EQ(in.code, 0u);
    EXPECT_EQ(lazy.GetCRC(), 0x12345678u);
    EXPECT_EQ(lazy.GetDateTime(), 1000000000000LL);
}

TEST(CbinStream, DamagedHeaders)
{
    VeskTest::CScratchDir dir;
    const Bytes payload = Pattern(40);
    Bytes layout2 = MakeCBIN(1, "vsmp", 0, 0, 0, 0, payload);
    PutLE32(layout2, 4, 2);
    Bytes shortLayout1 = MakeCBIN(0, "vsmp", 0, 0, 0, 0, Bytes(4));
    PutLE32(shortLayout1, 4, 1); // 30 bytes claiming a 44-byte header
    Bytes badMagic = MakeCBIN(0, "vsmp", 0, 0, 0, 0, payload);
    badMagic[0] = 'X';
    Bytes badTrailer = MakeCBIN(0, "vsmp", 0, 0, 0, 0, payload);
    badTrailer.back() ^= 1;
    Bytes badPayload = MakeCBIN(1, "vsmp", 0, 0, 0, 0, payload);
    badPayload[50] ^= 1;
    Bytes tiny(25, 0);
    std::memcpy(tiny.data(), "CBIN", 4);

    struct SCase {
        const char* name;
        Bytes bytes;
        uint32_t asCbin; // CBINFileInputStream, checked at open
        uint32_t opened; // OpenFileStream's answer
        int streamType;  // of the stream OpenFileStream made
    };
    const SCase cases[] = {
        {"layout 2", layout2, 8, 8, 1},
        {"layout 1 shorter than its header", shortLayout1, 17, 17, 1},
        {"wrong magic", badMagic, 7, 0, 0},
        {"25 bytes", tiny, 17, 0, 0},
        {"layout 0 trailer", badTrailer, 3, 3, 1},
        {"layout 1 payload", badPayload, 3, 3, 1},
        {"empty", Bytes{}, 17, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "f.vsmp";
        WriteFile(path, c.bytes);
        CMetaData meta;
        CBINFileInputStream direct(Wx(path), &meta, 0);
        EXPECT_EQ(direct.GetError(), c.asCbin);
        EXPECT_FALSE(direct.IsOk());
        CMetaData opened;
        SOpened in = Open(path, opened);
        EXPECT_EQ(in.code, c.opened);
        ASSERT_NE(in.file(), nullptr);
        EXPECT_EQ(in.file()->GetStreamType(), c.streamType);
    }
    CMetaData meta;
    CBINFileInputStream missing(Wx(dir / "none"), &meta, 0);
    EXPECT_EQ(missing.GetError(), 5u);
}

TEST(CbinStream, LayoutZeroEdgesAndLazyChecksum)
{
    VeskTest::CScratchDir dir;
    const fs::path empty = dir / "e.vklt";
    WriteFile(empty, MakeCBIN(0, "vklt", 0xFFFF, 0xFFFF, 1, 2, Bytes{}));
    CMetaData meta;
    CBINFileInputStream stream(Wx(empty), &meta, 0);
    ASSERT_EQ(stream.GetError(), 0u);
    EXPECT_EQ(stream.GetLength(), 0);
    EXPECT_EQ(stream.Seek(0), -1);
    uint8_t b[4];
    stream.Read(b, 4);
    EXPECT_EQ(stream.LastRead(), 0u);
    EXPECT_EQ(meta.GetBank(), 65535);
    EXPECT_EQ(meta.GetLocation(), -1);

    // Lazy: the CRC comes through the hook, once the record asks.
    const Bytes payload = Pattern(3000);
    const fs::path good = dir / "g.vklt";
    WriteFile(good, MakeCBIN(0, "vklt", 1, 2, 0, 0, payload));
    const uint32_t expected = Druvo::CRC::CCRC32X(payload.data(), payload.size()).GetValue();
    {
        CMetaData lazy;
        CBINFileInputStream in(Wx(good), &lazy, 1);
        ASSERT_EQ(in.GetError(), 0u);
        EXPECT_EQ(lazy.GetCRCHook(), &in);
        EXPECT_EQ(lazy.GetCRC(), expected);
        uint32_t again = 0;
        EXPECT_EQ(in.ComputeCRC(again), 0);
        EXPECT_EQ(again, expected);
        // Reading still starts at the payload.
        EXPECT_EQ(ReadAll(in), payload);
        CMetaData survivor(lazy);
        (void)survivor;
    }
    // A damaged lazy file: the request fails and delivers "none".
    Bytes damaged = MakeCBIN(0, "vklt", 1, 2, 0, 0, payload);
    damaged[100] ^= 0x40;
    WriteFile(good, damaged);
    CMetaData lazy;
    {
        CBINFileInputStream in(Wx(good), &lazy, 1);
        EXPECT_EQ(in.GetError(), 0u);
        uint32_t crc = 0;
        EXPECT_EQ(in.ComputeCRC(crc), 3);
        EXPECT_EQ(crc, CMetaData::NO_CRC);
    }
    // The stream unhooked itself.
    EXPECT_EQ(lazy.GetCRCHook(), &CDummyHook::Get());
}

TEST(CbinStream, WriterFailuresLeaveNoFile)
{
    VeskTest::CScratchDir dir;
    CMetaData meta;
    CBINFileOutputStream noFolder(Wx(dir / "missing" / "a.vsmp4"), &meta, 1);
    EXPECT_EQ(noFolder.GetError(), 5u);
    EXPECT_FALSE(noFolder.IsOk());

    // Deleted without Close: nothing stays, an older file is untouched.
    WriteFile(dir / "old.vsmp4", Bytes{9, 9, 9});
    {
        CBINFileOutputStream out(Wx(dir / "old.vsmp4"), &meta, 1);
        out.Write("abc", 3);
    }
    EXPECT_EQ(ReadFile(dir / "old.vsmp4"), (Bytes{9, 9, 9}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    // The folder disappears before the file is complete.
    fs::create_directories(dir / "gone");
    {
        CBINFileOutputStream out(Wx(dir / "gone" / "a.vsmp4"), &meta, 1);
        out.Write("abc", 3);
        fs::remove_all(dir / "gone");
        EXPECT_FALSE(out.Close());
    }
    EXPECT_FALSE(fs::exists(dir / "gone"));

    // A full disk: writes past the file-size limit fail.
    bool closed = true;
    {
        VeskTest::CFileSizeLimit full(4096);
        ASSERT_TRUE(full.IsSet());
        CBINFileOutputStream out(Wx(dir / "big.vsmp4"), &meta, 1);
        const Bytes block = Pattern(100000);
        out.Write(block.data(), block.size());
        closed = out.Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_FALSE(fs::exists(dir / "big.vsmp4"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(CvbpStream, HeaderBlockAndVersions)
{
    VeskTest::CScratchDir dir;
    struct SCase {
        const char* name;
        Bytes bytes;
        uint32_t code;
        int32_t bank, location, version;
    };
    Bytes badSum = MakeCVBP(0x0440, 0x0440, 5, 3, 1);
    badSum.back() ^= 1;
    Bytes badTag = MakeCVBP(0x0440, 0x0440, 5, 3, 1);
    badTag[0] = 'X';
    const Bytes whole = MakeCVBP(0x0440, 0x0440, 5, 3, 1);
    const Bytes truncated(whole.begin(), whole.begin() + 60);
    const SCase cases[] = {
        {"plain", MakeCVBP(0x0430, 0x0410, 5, 3, 1), 0, 5, 0, 0x0430},
        {"no location", MakeCVBP(0x0423, 0x0407, 9, 0, 0), 0, 9, -1, 0x0423},
        {"top of windows", MakeCVBP(0x0460, 0x0464, 1, 0, 26), 0, 1, 25, 0x0460},
        {"block version 0x0431", MakeCVBP(0x0440, 0x0431, 5, 3, 1), 2, 0, 0, 0},
        {"header version 0x0422", MakeCVBP(0x0422, 0x0440, 5, 3, 1), 2, 0, 0, 0},
        {"byte sum", badSum, 3, 0, 0, 0},
        {"tag", badTag, 2, 0, 0, 0},
        {"shorter than header and block", truncated, 2, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "p.vbp";
        WriteFile(path, c.bytes);
        CMetaData meta;
        CVBPFileInputStream stream(Wx(path), &meta, 0);
        EXPECT_EQ(stream.GetError(), c.code);
        if (c.code != 0)
            continue;
        EXPECT_EQ(stream.GetStreamType(), 2);
        EXPECT_EQ(meta.GetBank(), c.bank);
        EXPECT_EQ(meta.GetLocation(), c.location);
        EXPECT_EQ(meta.GetVersion(), c.version);
        EXPECT_EQ(meta.GetCategory(), -1);
        EXPECT_EQ(meta.GetTypeTag(), CTag("vbp"));
        EXPECT_EQ(meta.GetSize(), c.bytes.size());
        EXPECT_EQ(stream.Tell(), 0);
    }
    // Lazy: the byte sum is not checked.
    WriteFile(dir / "p.vbp", badSum);
    CMetaData meta;
    CVBPFileInputStream lazy(Wx(dir / "p.vbp"), &meta, 1);
    EXPECT_EQ(lazy.GetError(), 0u);

    const std::tuple<uint16_t, uint8_t, uint32_t, int32_t> versions[] = {
        {0x0440, 3, 0, 430}, {0x0450, 1, 0, 510}, {0x0460, 0, 8, 0}, {0x0430, 3, 8, 0}};
    for (const auto& [header, minor, code, version] : versions) {
        WriteFile(dir / "v.vbp", MakeCVBP(header, 0x0440, 2, minor, 1));
        CMetaData m;
        CVBPFileInputStream s(Wx(dir / "v.vbp"), &m, 0);
        ASSERT_EQ(s.GetError(), 0u);
        int32_t got = 0;
        EXPECT_EQ(CBINFileInputStream::ReadVBPVersion(s, got), code) << std::hex << header;
        if (code == 0) {
            EXPECT_EQ(got, version);
        }
    }
}

TEST(OpenFileStream, RecognisesContainersAndConverts)
{
    VeskTest::CScratchDir dir;
    // A CBIN file whose payload is a CVBP file: the bank and version come from the payload.
    WriteFile(dir / "s.vklt", MakeCBIN(1, "vklt", 9, 4, 12, -1, MakeCVBP(0x0440, 0x0440, 6, 3, 1)));
    CMetaData meta;
    SOpened in = Open(dir / "s.vklt", meta);
    ASSERT_EQ(in.code, 0u);
    EXPECT_EQ(meta.GetBank(), 6);
    EXPECT_EQ(meta.GetLocation(), 4);
    EXPECT_EQ(meta.GetVersion(), 430);

    // The model's converter sees the stream type and maps its own tag.
    CMapAll converter;
    CMetaData mapped;
    ASSERT_EQ(Open(dir / "s.vklt", mapped, 0, converter).code, 0u);
    EXPECT_EQ(converter.seenType, 1);
    EXPECT_EQ(mapped.GetBank(), 106);
    EXPECT_EQ(mapped.GetLocation(), 1004);

    // Tag "vbp" over a payload without a CVBP header: the CBIN values, answer 7.
    WriteFile(dir / "n.vbp", MakeCBIN(1, "vbp", 2, 3, 0, 5, Pattern(200)));
    CMetaData noVbp;
    SOpened bad = Open(dir / "n.vbp", noVbp);
    EXPECT_EQ(bad.code, 7u);
    EXPECT_EQ(noVbp.GetBank(), 2);
    EXPECT_EQ(noVbp.GetLocation(), 3);

    // A bare CVBP file and a plain file.
    WriteFile(dir / "b.vbp", MakeCVBP(0x0450, 0x0450, 2, 1, 3));
    CMetaData bare;
    SOpened vbp = Open(dir / "b.vbp", bare, 0, converter);
    ASSERT_EQ(vbp.code, 0u);
    EXPECT_EQ(vbp.file()->GetStreamType(), 2);
    EXPECT_EQ(converter.seenType, 2);
    WriteFile(dir / "p.wav", Pattern(10));
    CMetaData plain;
    SOpened wav = Open(dir / "p.wav", plain);
    ASSERT_EQ(wav.code, 0u);
    EXPECT_EQ(wav.file()->GetStreamType(), 0);
    CMetaData missing;
    SOpened none = Open(dir / "none.wav", missing);
    EXPECT_EQ(none.code, 15u);
    EXPECT_EQ(none.stream, nullptr);
}

// A read of the file fails once as it opens with its checksum verified (a
// stick's contact that comes back): the look at its container, the read of
// its header by its stream, or a read in the middle of its content. Each is
// a read failure with the system's reason, never a file without a
// container, a header error or a checksum that does not match; the file
// opens whole once its reads pass.
TEST(OpenFileStream, AReadThatFailsIsAReadFailureWithTheSystemsReason)
{
    VeskTest::CScratchDir dir;
    const fs::path cbin = dir / "s.vsmp";
    WriteFile(cbin, MakeCBIN(1, "vsmp", 2, 3, 0, 5, Pattern(20000)));
    const fs::path cvbp = dir / "b.vbp";
    WriteFile(cvbp, MakeCVBP(0x0450, 0x0450, 2, 1, 3, Pattern(20000)));
    const struct {
        const char* what;
        fs::path path;
        int opening;        // 1: the look at its container, 2: its stream
        std::uint64_t from; // the read's position (0: the first read)
    } cases[] = {
        {"a CBIN file's look at its container", cbin, 1, 0},
        {"a CBIN file's header", cbin, 2, 0},
        {"a CBIN file's content", cbin, 2, 10000},
        {"a CVBP file's look at its container", cvbp, 1, 0},
        {"a CVBP file's header", cvbp, 2, 0},
        {"a CVBP file's content", cvbp, 2, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeskTest::CFailsOnce fault;
        VeskTest::CFailsOnce::SFault read;
        read.opening = c.opening;
        read.from = c.from;
        fault.Arm(c.path.string(), read);
        CMetaData meta;
        Kestor::Stream::IInput* raw = nullptr;
        int systemError = 0;
        const uint32_t code = OpenFileStream(Wx(c.path), raw, &meta, IConvert::GetDefault(), 0, &systemError);
        const std::unique_ptr<Kestor::Stream::IInput> stream(raw);
        EXPECT_EQ(c.path.string(), fault.Struck());
        EXPECT_EQ(11u, code);
        EXPECT_EQ(EIO, systemError);
        if (const auto* file = dynamic_cast<const CVeskFileInputStreamBase*>(raw))
            EXPECT_EQ(11u, file->GetError());
        CMetaData whole;
        const SOpened again = Open(c.path, whole);
        EXPECT_EQ(0u, again.code);
        ASSERT_NE(nullptr, again.file());
        EXPECT_NE(0, again.file()->GetStreamType());
    }
}

// The CRC-32 of the header is taken while the payload is written: writes that
// go back over bytes already written (a size completed after its section)
// and a gap left by a seek past the end still give the CRC of what the file
// holds.
TEST(CbinStream, ChecksumFollowsWritesThatGoBack)
{
    VeskTest::CScratchDir dir;
    struct SWrite {
        int64_t at; // -1: where the last write ended
        std::size_t length;
        uint32_t seed;
    };
    const std::vector<std::vector<SWrite>> cases = {
        {{-1, 5000, 1}, {10, 4, 2}, {-1, 0, 3}},                       // a size written back
        {{-1, 3000, 1}, {2990, 100, 2}, {0, 3090, 4}},                // overlapping the end; all again
        {{-1, 100, 1}, {4000, 50, 2}, {50, 10, 3}},                   // a gap past the end
        {{-1, 70000, 1}, {69000, 4, 2}, {-1, 70000, 3}, {4, 4, 4}},  // far behind the end
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const fs::path path = dir / ("back" + std::to_string(n) + ".vsmp4");
        CMetaData meta(-1, -1, L"x", CMetaData::NO_CRC, 0, CTag("vsmp"), CMetaData::NO_DATE, 405, 0);
        Bytes expected;
        {
            CBINFileOutputStream out(Wx(path), &meta, 1);
            ASSERT_EQ(out.GetError(), 0u);
            int64_t end = 0;
            for (const SWrite& w : cases[n]) {
                const int64_t at = w.at < 0 ? end : w.at;
                ASSERT_EQ(out.Seek(at), at);
                const Bytes bytes = Pattern(w.length, w.seed);
                out.Write(bytes.data(), bytes.size());
                ASSERT_EQ(out.LastWrite(), bytes.size());
                if (expected.size() < at + bytes.size())
                    expected.resize(static_cast<std::size_t>(at) + bytes.size());
                std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
                end = at + static_cast<int64_t>(bytes.size());
            }
            ASSERT_TRUE(out.Close());
        }
        const Bytes file = ReadFile(path);
        ASSERT_EQ(file.size(), 44 + expected.size()) << n;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 44)) << n;
        EXPECT_EQ(LE32(file, 24), Druvo::CRC::CCRC32X(expected.data(), expected.size()).GetValue()) << n;
    }
}

// Reading the whole payload checks the checksum on the way: a sound file in
// either layout reads, one with a changed payload byte does not, whether the
// payload is read on one thread or in pieces on several (a changed byte in
// the first, a middle or the last piece).
TEST(CbinStream, PayloadReadInOnePassIsVerified)
{
    VeskTest::CScratchDir dir;
    const Bytes payload = Pattern((8 << 20) + 12345, 7); // two pieces of at least 4 MiB
    struct SCase {
        uint32_t layout;
        int threads;
        std::vector<std::size_t> damaged; // payload bytes changed one at a time, after the sound read
    };
    const SCase cases[] = {
        {0, 1, {payload.size() / 2}},
        {1, 1, {payload.size() / 2}},
        {1, 3, {0, payload.size() / 2, payload.size() - 1}},
    };
    const fs::path path = dir / "p.vsmp4";
    for (const SCase& c : cases) {
        Bytes file = MakeCBIN(c.layout, "vsmp", 1, 2, 3, 4, payload);
        const std::size_t h = c.layout == 1 ? 44 : 24;
        std::vector<long> flips = {-1};
        flips.insert(flips.end(), c.damaged.begin(), c.damaged.end());
        for (long flip : flips) {
            if (flip >= 0)
                file[h + static_cast<std::size_t>(flip)] ^= 0x10;
            WriteFile(path, file);
            if (flip >= 0)
                file[h + static_cast<std::size_t>(flip)] ^= 0x10;
            CMetaData meta;
            CBINFileInputStream in(Wx(path), &meta, 1);
            ASSERT_EQ(in.GetError(), 0u);
            Bytes read(payload.size());
            EXPECT_EQ(in.ReadPayload(read.data(), read.size(), c.threads), flip < 0)
                << c.layout << ", " << c.threads << " threads, changed at " << flip;
            if (flip < 0) {
                EXPECT_TRUE(read == payload);
                EXPECT_FALSE(in.ReadPayload(read.data(), read.size() - 1)); // not the payload's length
            }
        }
    }
}

// The checksum a library records: from its header alone, or once the whole
// file was read and holds it. A payload byte changed under the header (a USB
// stick that kept a rewritten header over older bytes) only the whole read
// sees; the header alone says which library the file is. The whole read asks
// before each block of 512 KiB whether to stop, and a stop ends it there
// without a checksum. A file in the 24-byte layout records none in its
// header; a file that is no container has none.
TEST(CbinStream, TheChecksumOfTheHeaderAloneAndOfTheWholeFile)
{
    VeskTest::CScratchDir dir;
    const fs::path path = dir / "Piano.vsmp3";
    // 44 header bytes and three blocks and a bit: four blocks to read.
    Bytes file = MakeCBIN(1, "vsmp", 0xFFFF, 0xFFFF, 0, 320, Pattern((3 << 19) + 100, 5));
    const uint32_t recorded = LE32(file, 24);
    WriteFile(path, file);
    EXPECT_EQ(ReadRecordedCrc(Wx(path)), recorded);
    int asked = 0;
    EXPECT_EQ(ReadFileCrc(Wx(path), [&] { return ++asked > 4; }), recorded);
    EXPECT_EQ(asked, 4) << "once before each block";
    asked = 0;
    EXPECT_EQ(ReadFileCrc(Wx(path), [&] { return ++asked == 2; }), CMetaData::NO_CRC);
    EXPECT_EQ(asked, 2) << "stopped before the second block";

    file[44 + 1000] ^= 0x01;
    WriteFile(path, file);
    EXPECT_EQ(ReadRecordedCrc(Wx(path)), recorded) << "the header is the same";
    EXPECT_EQ(ReadFileCrc(Wx(path)), CMetaData::NO_CRC) << "the bytes are not";

    const Bytes payload = Pattern(1000, 9);
    const Bytes layout0 = MakeCBIN(0, "vsmp", 1, 2, 3, 4, payload);
    WriteFile(path, layout0);
    EXPECT_EQ(ReadRecordedCrc(Wx(path)), CMetaData::NO_CRC);
    EXPECT_EQ(ReadFileCrc(Wx(path)), Druvo::CRC::CCRC32X(payload.data(), payload.size()).GetValue());

    WriteFile(path, Bytes(5000, 'x'));
    EXPECT_EQ(ReadRecordedCrc(Wx(path)), CMetaData::NO_CRC);
    EXPECT_EQ(ReadFileCrc(Wx(path)), CMetaData::NO_CRC);
    fs::remove(path);
    EXPECT_EQ(ReadRecordedCrc(Wx(path)), CMetaData::NO_CRC);
    EXPECT_EQ(ReadFileCrc(Wx(path)), CMetaData::NO_CRC);
}
