// Damaged WAV and AIFF headers: each is refused with its status and text, or,
// where only the sample data is short, read with the frames really present.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "audio_fixtures.h"
#include "kestor/audiofile/aiff_file.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"

using namespace AudioFixtures;
using namespace Kestor::RIFF;

namespace {

struct SDamage {
    const char* name;
    Bytes bytes;
    int32_t status;
    const char* text; // for status 0: "Unknown"
    int64_t frames;   // for status 0
};

// Checks one case through the format reader on memory and through the
// audio-file reader on a file, and reads every frame it reports.
template <class TReader> void CheckCase(const SDamage& c, const char* fileName)
{
    SCOPED_TRACE(c.name);
    Bytes copy = c.bytes; // exact size, so ASan sees any overrun
    TReader direct(std::make_unique<CMemoryByteSource>(copy.data(), copy.size()), fileName);
    EXPECT_EQ(direct.GetStatus(), c.status);
    EXPECT_EQ(direct.GetErrorText(), c.text);
    EXPECT_EQ(direct.IsValid(), c.status == kStatusUsable);

    VeskTest::CScratchDir dir;
    WriteFile(dir / fileName, c.bytes);
    CAudioFileReader reader(wxString((dir / fileName).string()));
    EXPECT_EQ(reader.GetStatus(), c.status);
    EXPECT_EQ(reader.GetErrorText(), c.text);
    if (c.status != kStatusUsable) {
        EXPECT_EQ(reader.GetFrameCount(), 0);
        return;
    }
    EXPECT_EQ(reader.GetFrameCount(), c.frames);
    std::vector<float> f(static_cast<size_t>(c.frames + 4) * 2);
    EXPECT_EQ(reader.ReadFrames(f.data(), c.frames + 4), c.frames);
    float mm[4];
    EXPECT_EQ(reader.ReadFramesAt(0, f.data(), 0), 0);
    EXPECT_EQ(reader.GetMinMax(mm, 1 << 30), c.frames);
}

} // namespace

TEST(DamagedFile, WaveHeadersTable)
{
    const Bytes good = MakeWave({}); // stereo 16-bit, 10 frames, data at 44
    auto with = [&good](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    Bytes shortFmt = with([](Bytes& b) {
        SetLe32(b, 16, 12);
        b.erase(b.begin() + 32, b.begin() + 36);
    });
    Bytes dataSizeHuge = with([](Bytes& b) { SetLe32(b, 40, 0x7FFFFFF0); });
    Bytes dataPartialFrame = with([](Bytes& b) { b.resize(b.size() - 3); });
    Bytes riffPastEnd = with([](Bytes& b) { SetLe32(b, 4, 100000); });
    SWaveShape list;
    list.listChunkBetween = true;
    Bytes listCut = MakeWave(list);
    listCut.resize(40); // the file ends inside the LIST chunk

    const SDamage cases[] = {
        {"intact", good, kStatusUsable, "Unknown", 10},
        {"empty file", {}, kStatusNotUsable, "The file holds 0 bytes, too few for a RIFF header.", 0},
        {"cut inside the RIFF header", Bytes(good.begin(), good.begin() + 10), kStatusNotUsable,
         "The file holds 10 bytes, too few for a RIFF header.", 0},
        {"not a WAVE form", with([](Bytes& b) { b[11] = 'X'; }), kStatusNotUsable,
         "Format is not supported. Expected 'WAVE', got 'WAVX'.", 0},
        {"cut inside the format chunk", Bytes(good.begin(), good.begin() + 30), kStatusNotUsable,
         "Did not find both kIdFmt and kIdData chunks.", 0},
        {"cut before the data chunk", listCut, kStatusNotUsable,
         "Did not find both kIdFmt and kIdData chunks.", 0},
        {"RIFF size 2^31 and above", with([](Bytes& b) { SetLe32(b, 4, 0xFFFFFFFF); }), kStatusNotUsable,
         "Did not find both kIdFmt and kIdData chunks.", 0},
        {"format chunk shorter than its fields", shortFmt, kStatusNotUsable,
         "The format chunk holds 12 bytes of the 16 its fields need.", 0},
        {"extensible format", with([](Bytes& b) { SetLe16(b, 20, 0xFFFE); }), kStatusNotUsable,
         "Audio format was not FormatCode_kPCM or FormatCode_kIEEE_FLOAT which is required.", 0},
        {"no channels", with([](Bytes& b) { SetLe16(b, 22, 0); }), kStatusNotUsable,
         "Audio format has no channels, no block align or no bits per sample.", 0},
        {"block align 0", with([](Bytes& b) { SetLe16(b, 32, 0); }), kStatusNotUsable,
         "Audio format has no channels, no block align or no bits per sample.", 0},
        {"block align larger than the samples", with([](Bytes& b) { SetLe16(b, 32, 6); }), kStatusNotUsable,
         "Block align 6 does not match 2 channels of 16 bits.", 0},
        {"block align smaller than the samples", with([](Bytes& b) { SetLe16(b, 32, 2); }), kStatusNotUsable,
         "Block align 2 does not match 2 channels of 16 bits.", 0},
        {"sample rate 0", with([](Bytes& b) { SetLe32(b, 24, 0); }), kStatusNotUsable,
         "Sample rate 0 Hz is not usable.", 0},
        {"sample rate 2^32 - 1", with([](Bytes& b) { SetLe32(b, 24, 0xFFFFFFFF); }), kStatusNotUsable,
         "Sample rate 4294967295 Hz is not usable.", 0},
        {"data size past the end", dataSizeHuge, kStatusUsable, "Unknown", 10},
        {"data ends inside a frame", dataPartialFrame, kStatusUsable, "Unknown", 9},
        {"RIFF size past the end", riffPastEnd, kStatusUsable, "Unknown", 10},
    };
    for (const SDamage& c : cases)
        CheckCase<CWaveFile>(c, "damaged.wav");
}

TEST(DamagedFile, AiffHeadersTable)
{
    const Bytes good = MakeAiff({}); // stereo 16-bit, 10 frames, samples at 54
    auto with = [&good](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    SAiffShape aifc;
    aifc.formType = "AIFC";
    Bytes noComm = with([](Bytes& b) { b[12] = 'X'; });
    Bytes shortComm = with([](Bytes& b) {
        SetBe32(b, 16, 10);
        b.erase(b.begin() + 30, b.begin() + 38);
    });
    SAiffShape empty;
    empty.frames = 0;
    Bytes shortSsnd = MakeAiff(empty);
    SetBe32(shortSsnd, 42, 4);
    shortSsnd.resize(shortSsnd.size() - 4);
    auto rate = [&good](std::initializer_list<uint8_t> field) {
        Bytes b = good;
        std::copy(field.begin(), field.end(), b.begin() + 28);
        return b;
    };
    const char* rateText = "The sample rate is not a whole number of Hz between 1 and 2147483647.";

    const SDamage cases[] = {
        {"intact", good, kStatusUsable, "Unknown", 10},
        {"cut inside the IFF header", Bytes(good.begin(), good.begin() + 10), kStatusNotUsable,
         "The file holds 10 bytes, too few for an IFF header.", 0},
        {"compressed AIFC", MakeAiff(aifc), kStatusNotUsable,
         "Format is not supported. Expected 'AIFF', got 'AIFC'.", 0},
        {"no COMM", noComm, kStatusNotUsable, "Did not find both COMM and SSND chunks.", 0},
        {"cut inside COMM", Bytes(good.begin(), good.begin() + 34), kStatusNotUsable,
         "Did not find both COMM and SSND chunks.", 0},
        {"COMM shorter than its fields", shortComm, kStatusNotUsable,
         "The COMM chunk holds 10 bytes of the 18 its fields need.", 0},
        {"SSND shorter than its fields", shortSsnd, kStatusNotUsable,
         "The SSND chunk holds 4 bytes of the 8 its offset and block size need.", 0},
        {"negative channels", with([](Bytes& b) { SetBe16(b, 20, 0xFFFE); }), kStatusNotUsable,
         "Channels (-2) and sample size (16) must both be above 0.", 0},
        {"negative channels and size", with([](Bytes& b) { SetBe16(b, 20, 0xFFFE), SetBe16(b, 26, 0xFFF0); }),
         kStatusNotUsable, "Channels (-2) and sample size (-16) must both be above 0.", 0},
        {"sample size 0", with([](Bytes& b) { SetBe16(b, 26, 0); }), kStatusNotUsable,
         "Channels (2) and sample size (0) must both be above 0.", 0},
        {"a frame under one byte", with([](Bytes& b) { SetBe16(b, 20, 1), SetBe16(b, 26, 4); }),
         kStatusNotUsable, "A frame of 1 channels of 4 bits is shorter than one byte.", 0},
        {"rate 0", rate({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kStatusNotUsable, rateText, 0},
        {"rate infinite", rate({0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}), kStatusNotUsable, rateText, 0},
        {"rate NaN", rate({0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}), kStatusNotUsable, rateText, 0},
        {"rate negative", rate({0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), kStatusNotUsable, rateText, 0},
        {"rate 2^31", rate({0x40, 0x1E, 0x80, 0, 0, 0, 0, 0, 0, 0}), kStatusNotUsable, rateText, 0},
        {"rate below one half", rate({0x3F, 0xFD, 0x80, 0, 0, 0, 0, 0, 0, 0}), kStatusNotUsable, rateText, 0},
        {"exponent high byte not 0x40", rate({0x41, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), kStatusNotUsable,
         rateText, 0},
        {"frame count past the SSND data", with([](Bytes& b) { SetBe32(b, 22, 0xFFFFFFFF); }), kStatusUsable,
         "Unknown", 10},
        {"SSND cut by the end of the file", Bytes(good.begin(), good.end() - 5), kStatusUsable, "Unknown", 8},
        {"frame count below the SSND data", with([](Bytes& b) { SetBe32(b, 22, 3); }), kStatusUsable,
         "Unknown", 3},
    };
    for (const SDamage& c : cases)
        CheckCase<CAIFFFile>(c, "damaged.aif");
}

TEST(DamagedFile, FilesOf2GiBAreRefused)
{
    // A sparse file: a valid header at the start, 2^31 bytes long.
    VeskTest::CScratchDir dir;
    for (const char* name : {"big.wav", "big.aif"}) {
        SCOPED_TRACE(name);
        const auto path = dir / name;
        WriteFile(path, std::string(name) == "big.wav" ? MakeWave({}) : MakeAiff({}));
        std::error_code error;
        std::filesystem::resize_file(path, uint64_t(1) << 31, error);
        if (error)
            GTEST_SKIP() << "no sparse file: " << error.message();
        CAudioFileReader reader(wxString(path.string()));
        EXPECT_FALSE(reader.IsValid());
        EXPECT_EQ(reader.GetStatus(), kStatusNotUsable);
        EXPECT_TRUE(reader.GetErrorText().StartsWith("The file is 2 GiB or larger")) << reader.GetErrorText();
        std::filesystem::resize_file(path, (uint64_t(1) << 31) - 1, error);
        CAudioFileReader below(wxString(path.string()));
        EXPECT_TRUE(below.IsValid()) << below.GetErrorText();
        EXPECT_EQ(below.GetFrameCount(), 10);
    }
}
