// Sample detection on recordings written by the tests.
#include <gtest/gtest.h>

#include <climits>

#include "import/sample_detection.h"
#include "import_fixtures.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/wave_file.h"
#include "test_support.h"

namespace {

using namespace ImportFixtures;

wxString W(const std::filesystem::path& p)
{
    return wxString::FromUTF8(p.string());
}

// Fixture for the detectors, which are called directly on a reader without a project. The settings
// start at their defaults in each test, because gtest builds a new fixture every time.
class DetectionTest : public ::testing::Test {
protected:
    // A mono 16-bit 48 kHz file of 12.5 ms blocks, each at one level.
    wxString WriteBlocks(const std::string& name, const std::vector<float>& levels)
    {
        std::vector<float> s;
        // The sign flips with each sample, so every frame has the full magnitude of its level. A
        // block's peak is then exact, and a region can begin at the very first frame of a block.
        // At 48 kHz the 12.5 ms are 600 frames.
        for (float level : levels)
            for (int i = 0; i < 600; ++i)
                s.push_back(i % 2 ? level : -level);
        const auto path = dir / name;
        WriteWav(path, 48000, 1, 16, s);
        return W(path);
    }

    VeskTest::CScratchDir dir;
    ImportSettings settings;
};

TEST_F(DetectionTest, FourPlucksAreFourNotesWithOnsetsAtTheirAttacksAndStopsAtTheFloor)
{
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        SPlucks p;
        std::vector<int64_t> attacks;
        const auto path = dir / ("plucks" + std::to_string(bits) + ".wav");
        WriteWav(path, p.rate, p.channels, bits, MakePlucks(p, &attacks));
        CAudioFileReader reader(W(path));
        ASSERT_TRUE(reader.IsValid());
        // Levels are integers in the units of the file, so the limits in dB have to be converted
        // for each bit depth: full scale is 32768 at 16 bits and 8388608 at 24.
        const int64_t fullScale = Detection::FullScale(bits);

        std::vector<ImportCandidate> found;
        // The threshold goes in and out. Zero asks for a measurement, whose result in dB is
        // written back; a value already given is used and returned as it was.
        float threshold = 0.0f;
        segmentByLevel(reader, settings, found, threshold);
        ASSERT_EQ(found.size(), 4u);
        // One block of 50 ms, the tolerance for the onsets.
        const double block = 0.05 * p.rate;
        for (size_t k = 0; k < found.size(); ++k) {
            const ImportCandidate& c = found[k];
            EXPECT_EQ(c.index, static_cast<int>(k));
            EXPECT_EQ(c.path, W(path));
            EXPECT_GE(c.start, attacks[k] - block);
            EXPECT_LE(c.start, attacks[k] + block);
            // The stop: the last frame above -65 dB, where the decay meets the noise.
            const double stopSeconds = (c.stop - attacks[k]) / p.rate;
            // The noise rides on the decay and can lift single frames above -65 dB after the pluck
            // alone has fallen below it. The upper limit is therefore much wider, 0.2 s against
            // 0.01 s.
            EXPECT_GT(stopSeconds, DecayTime(p, -65.0) - 0.01);
            EXPECT_LT(stopSeconds, DecayTime(p, -65.0) + 0.2);
            EXPECT_GT(c.peakLevel, Detection::LevelOfDb(-3.0, fullScale));
            EXPECT_LE(c.peakLevel, fullScale);
            EXPECT_LE(c.floorLevel, Detection::LevelOfDb(-69.0, fullScale));
        }
        // The measured noise floor, then a second run from it finds the same notes.
        EXPECT_LT(threshold, -69.0f);
        // Over pure silence the threshold rests at -75 dB, so the lower limit leaves half a
        // decibel below that.
        EXPECT_GE(threshold, -75.5f);
        std::vector<ImportCandidate> again;
        // A copy, because the call may write to its argument and the first result is still needed
        // for the comparison.
        float given = threshold;
        segmentByLevel(reader, settings, again, given);
        EXPECT_EQ(given, threshold);
        ASSERT_EQ(again.size(), 4u);
        for (size_t k = 0; k < again.size(); ++k)
            EXPECT_NEAR(again[k].start, found[k].start, block);
    }
}

TEST_F(DetectionTest, AiffAndFloatFilesAreMeasuredInTheirOwnUnits)
{
    SPlucks p;
    p.count = 2;
    std::vector<int64_t> attacks;
    const std::vector<float> plucks = MakePlucks(p, &attacks);

    // AIFF: big-endian 24-bit samples.
    const auto aiff = dir / "plucks.aif";
    WriteAiff(aiff, p.rate, p.channels, 24, plucks);
    // WAV of 32-bit floats: read as integers scaled to the 32-bit range.
    const auto floats = dir / "plucks_float.wav";
    {
        // The writer lives only inside this block, so it is gone before a reader opens the file.
        Kestor::RIFF::CWaveFile wave(W(floats), p.channels, 4, p.rate,
                                     Kestor::RIFF::CWaveFile::kFormatIEEEFloat);
        // The length counts frames, so the number of interleaved samples is divided by the
        // channels.
        wave.WriteFrames(plucks.data(), static_cast<int64_t>(plucks.size()) / p.channels);
    }
    for (const auto& path : {aiff, floats}) {
        SCOPED_TRACE(path.filename().string());
        CAudioFileReader reader(W(path));
        ASSERT_TRUE(reader.IsValid());
        // The scale follows the bit depth the reader reports: 24 for the AIFF file and 32 for the
        // floats, which arrive as integers. The same checks in dB then hold for both files.
        const int64_t fullScale = Detection::FullScale(reader.GetBitsPerSample());
        std::vector<ImportCandidate> notes;
        float threshold = 0.0f;
        segmentByLevel(reader, settings, notes, threshold);
        ASSERT_EQ(notes.size(), 2u);
        for (size_t k = 0; k < notes.size(); ++k) {
            // Notes are checked to within a block of 50 ms, while the regions below must start on
            // the very frame of the attack.
            EXPECT_NEAR(notes[k].start, attacks[k], 0.05 * p.rate);
            EXPECT_GT(notes[k].peakLevel, Detection::LevelOfDb(-3.0, fullScale));
            EXPECT_LE(notes[k].peakLevel, fullScale);
        }
        std::vector<ImportCandidate> regions;
        detectSoundRegions(reader, settings, false, regions);
        ASSERT_EQ(regions.size(), 2u);
        EXPECT_EQ(regions[1].start, attacks[1]);
    }
}

TEST_F(DetectionTest, RegionsAgainstTheFixedThreshold)
{
    SPlucks p;
    std::vector<int64_t> attacks;
    const auto path = dir / "plucks.wav";
    WriteWav(path, p.rate, p.channels, 24, MakePlucks(p, &attacks));
    CAudioFileReader reader(W(path));

    std::vector<ImportCandidate> regions;
    // With false the detector lists every region; with true, as further down, it returns a single
    // one.
    detectSoundRegions(reader, settings, false, regions);
    ASSERT_EQ(regions.size(), 4u);
    for (size_t k = 0; k < regions.size(); ++k) {
        // The first sample of a pluck lies far above -45 dB.
        EXPECT_EQ(regions[k].start, attacks[k]);
        // Over after two blocks below -51 dB; the stop follows the first of them.
        const double stopSeconds = (regions[k].stop - attacks[k]) / p.rate;
        // The ending level is half of the -45 dB threshold, and halving takes off about 6 dB,
        // hence -51. The upper limit adds 30 ms, room for the 12.5 ms block after which the stop
        // is set and for the noise.
        EXPECT_GT(stopSeconds, DecayTime(p, -51.0));
        EXPECT_LT(stopSeconds, DecayTime(p, -52.0) + 0.03); // the noise adds up to -70 dB
    }

    std::vector<ImportCandidate> single;
    detectSoundRegions(reader, settings, true, single);
    // The single region is the first one with its own stop, not one stretch from the first pluck
    // to the last.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].start, regions[0].start);
    EXPECT_EQ(single[0].stop, regions[0].stop);
}

TEST_F(DetectionTest, DigitalSilence)
{
    const auto path = dir / "silence.wav";
    // Two channels of 44100 values each make 44100 frames, and the stop below is in frames, not in
    // samples.
    WriteWavInts(path, 44100, 2, 16, std::vector<int32_t>(2 * 44100, 0));
    CAudioFileReader reader(W(path));
    std::vector<ImportCandidate> c;
    detectSoundRegions(reader, settings, false, c);
    EXPECT_TRUE(c.empty());
    // When nothing rises above the threshold, the single mode falls back to the whole file,
    // whereas the list of regions stays empty.
    detectSoundRegions(reader, settings, true, c);
    ASSERT_EQ(c.size(), 1u); // the whole file
    EXPECT_EQ(c[0].start, 0);
    EXPECT_EQ(c[0].stop, 44100);
    std::vector<ImportCandidate> notes;
    float threshold = 0.0f;
    segmentByLevel(reader, settings, notes, threshold);
    EXPECT_TRUE(notes.empty());
    // Silence gives no measurement, so the threshold keeps the zero that was passed in.
    EXPECT_EQ(threshold, 0.0f);

    // No frames at all: nothing, not even the whole file.
    const auto emptyPath = dir / "empty.wav";
    WriteWavInts(emptyPath, 44100, 1, 16, {});
    CAudioFileReader empty(W(emptyPath));
    // A file without frames still opens as valid, so the detectors themselves have to cope with a
    // length of zero.
    ASSERT_TRUE(empty.IsValid());
    std::vector<ImportCandidate> none;
    detectSoundRegions(empty, settings, true, none);
    segmentByLevel(empty, settings, none, threshold);
    EXPECT_TRUE(none.empty());
}

TEST_F(DetectionTest, MediumBlocksNeitherEndNorKeepARegion)
{
    // The medium level lies between the two limits: too soft to start a region or restart the
    // count of quiet blocks, too loud to count as quiet.
    const float loud = 0.5f, medium = 0.004f, quiet = 0.0f; // -45 dB is 0.0056, half of it 0.0028
    // In the first case blocks 1 and 3 are the two quiet ones. The medium block between them does
    // not reset the count, and the stop goes to the end of block 1, so it is 2. In the second case
    // the loud block 2 resets the count; blocks 3 and 4 end the region and the stop is 4.
    struct {
        const char* name;
        std::vector<float> blocks;
        double stop; // in blocks
    } cases[] = {
        {"lqmqq.wav", {loud, quiet, medium, quiet, quiet, quiet}, 2},   // ends two quiet blocks on
        {"lqlqq.wav", {loud, quiet, loud, quiet, quiet, quiet}, 4},     // a loud block restarts the count
        {"lmmm.wav", {quiet, loud, medium, medium, medium, medium}, 6}, // runs to the end of the file
        {"lqm.wav",
         {loud, quiet, medium, medium},
         2}, // the empty read past the end is the second quiet block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioFileReader reader(WriteBlocks(c.name, c.blocks));
        std::vector<ImportCandidate> regions;
        detectSoundRegions(reader, settings, false, regions);
        ASSERT_EQ(regions.size(), 1u);
        // Only the third case opens with a quiet block, which moves its start to frame 600.
        EXPECT_EQ(regions[0].start, c.blocks[0] == loud ? 0 : 600);
        EXPECT_EQ(regions[0].stop, c.stop * 600);
    }
}

TEST_F(DetectionTest, SwellStartsAtItsFirstFrameAboveTheThresholdAndLouderBlocksRaiseTheTop)
{
    // Silence, a 1 s swell from 0 to 0.3, 0.5 s held at 0.8, silence.
    const int rate = 48000;
    // The file is 24000 frames of silence, 48000 of swell, 24000 held and 48000 of silence again.
    std::vector<float> s(static_cast<size_t>(rate / 2), 0.0f);
    for (int i = 0; i < rate; ++i)
        s.push_back(static_cast<float>(0.3 * i / rate * std::sin(2 * M_PI * 330.0 * i / rate)));
    for (int i = 0; i < rate / 2; ++i)
        s.push_back(static_cast<float>(0.8 * std::sin(2 * M_PI * 330.0 * i / rate)));
    // This is the frame just after the held tone, 96000, from which the search for the last loud
    // frame goes backwards.
    const size_t held = s.size();
    s.resize(s.size() + static_cast<size_t>(rate), 0.0f);
    const auto path = dir / "swell.wav";
    WriteWav(path, rate, 1, 16, s);
    // The same samples as 16-bit integers, so that the expected frames are found in the units the
    // detector sees.
    const std::vector<int32_t> ints = ToInts(s, 16);

    // Over silence the threshold stays at -75 dB: the onset is the first sample above it.
    const int64_t floorLevel = Detection::SSegmentLevels(32768).floorLevel;
    int64_t first = 0;
    // A frame exactly on the level does not count as above it. The loop has no bound of its own
    // and relies on the swell to end it.
    while (std::abs(ints[static_cast<size_t>(first)]) <= floorLevel)
        ++first;
    int64_t last = static_cast<int64_t>(held) - 1;
    while (std::abs(ints[static_cast<size_t>(last)]) <= Detection::SSegmentLevels(32768).minLevel)
        --last;

    CAudioFileReader reader(W(path));
    std::vector<ImportCandidate> notes;
    float threshold = 0.0f;
    segmentByLevel(reader, settings, notes, threshold);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].start, first);
    // The swell and the held part stay one note, and its peak follows the later, louder part: 0.8
    // of full scale, not 0.3.
    EXPECT_EQ(notes[0].peakLevel, *std::max_element(ints.begin(), ints.end())); // the held part
    EXPECT_EQ(notes[0].stop, last + 1);                                         // the last frame above -65 dB
}

TEST_F(DetectionTest, FullScaleOf32BitFilesWithoutOverflow)
{
    EXPECT_EQ(Detection::FullScale(16), 32768);
    EXPECT_EQ(Detection::FullScale(24), 8388608);
    EXPECT_EQ(Detection::FullScale(32), int64_t{1} << 31);
    EXPECT_EQ(Detection::LevelOfDb(0.0, Detection::FullScale(32)), int64_t{1} << 31);

    // The most negative sample's magnitude is 2^31, above every 32-bit integer.
    const int32_t block[] = {0, INT32_MIN, 5, INT32_MAX};
    EXPECT_EQ(Detection::BlockPeak(block, 2, 2), int64_t{1} << 31);
    // The limit is 2^31 - 1, so only the magnitude 2^31 in frame 0 exceeds it. INT32_MAX in frame
    // 1 merely equals it.
    EXPECT_EQ(firstFrameAbove(block, 2, 2, INT32_MAX), 0);
    EXPECT_EQ(firstFrameAbove(block + 2, 1, 2, 4), 0);
    EXPECT_EQ(firstFrameAbove(block, 2, 2, 2147483647), 0);
    const int32_t later[] = {1, 2, 0, INT32_MIN};
    // The answer is a frame index: the sample lies at position 3 of the array, which is frame 1.
    EXPECT_EQ(firstFrameAbove(later, 2, 2, INT32_MAX), 1);

    // A 32-bit recording at full scale: one note, its peak the full magnitude.
    std::vector<int32_t> s(48000, 0);
    for (int i = 4800; i < 24000; ++i)
        s[static_cast<size_t>(i)] = (i % 2) ? INT32_MAX : INT32_MIN;
    const auto path = dir / "full32.wav";
    WriteWavInts(path, 48000, 1, 32, s);
    CAudioFileReader reader(W(path));
    ASSERT_EQ(reader.GetBitsPerSample(), 32);
    std::vector<ImportCandidate> notes;
    float threshold = 0.0f;
    segmentByLevel(reader, settings, notes, threshold);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].peakLevel, int64_t{1} << 31);
    EXPECT_EQ(notes[0].start, 4800);
    EXPECT_EQ(notes[0].stop, 24000);
    std::vector<ImportCandidate> regions;
    detectSoundRegions(reader, settings, false, regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].start, 4800);
}

TEST_F(DetectionTest, FinalizeBoundsMarginsAndEndModes)
{
    const auto path = dir / "long.wav";
    // Silence will do, because the starts and stops are supplied by hand and only the rate and the
    // length of the file matter here.
    WriteWavInts(path, 48000, 1, 16, std::vector<int32_t>(480000, 0));
    CAudioFileReader reader(W(path));
    // Fills in start and stop only; begin and end are what finalizeBounds has to work out.
    auto make = [](std::vector<std::pair<double, double>> startStop) {
        std::vector<ImportCandidate> list;
        for (auto [start, stop] : startStop) {
            ImportCandidate c;
            c.start = start;
            c.stop = stop;
            list.push_back(c);
        }
        return list;
    };

    auto list = make({{1000, 20000}, {60000, 75000}, {100000, 470000}});
    finalizeBounds(settings, reader, list);
    // The margins are 4800 frames (0.1 s) before the start and 24000 (0.5 s) after the stop. The
    // first begin would be 1000 - 4800 = -3800 and is held at 0; its end is 20000 + 24000 = 44000.
    EXPECT_EQ(list[0].begin, 0); // not before frame 0
    EXPECT_EQ(list[0].end, 44000);
    EXPECT_EQ(list[1].begin, 55200);
    // 75000 + 24000 = 99000 would run into the next sample, whose begin is 100000 - 4800 = 95200,
    // so the end is cut to that frame.
    EXPECT_EQ(list[1].end, 95200); // the next begins before stop + 0.5 s
    EXPECT_EQ(list[2].begin, 95200);
    EXPECT_EQ(list[2].end, 480000); // not past the file

    settings.endMode = 1;
    list = make({{1000, 20000}, {60000, 70000}, {100000, 200000}});
    finalizeBounds(settings, reader, list);
    // In this mode each end is the frame before the next begin, however early the stop was, and
    // the last sample runs to the end of the file.
    EXPECT_EQ(list[0].end, 55199);
    EXPECT_EQ(list[1].end, 95199);
    EXPECT_EQ(list[2].end, 480000);

    // The settings are shared by all parts of this test, so the end mode has to be set back first.
    settings.endMode = 0;
    settings.noMargins = 1;
    list = make({{1000, 20000}, {60000, 70000}});
    finalizeBounds(settings, reader, list);
    EXPECT_EQ(list[0].begin, 1000);
    EXPECT_EQ(list[0].end, 20000);
    EXPECT_EQ(list[1].begin, 60000);
    EXPECT_EQ(list[1].end, 70000);

    std::vector<ImportCandidate> none;
    finalizeBounds(settings, reader, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(DetectionTest, RefineStopsPullsBackToTheLastLoudFrame)
{
    std::vector<int32_t> s(48000, 0);
    for (int i = 1000; i < 10000; ++i)
        s[static_cast<size_t>(i)] = 1000; // -30 dB
    // A lone negative sample after the loud stretch, at about -32 dB. It shows that the magnitude
    // counts and that the search finds the last loud frame, not the end of the first stretch.
    s[12345] = -800;
    const auto path = dir / "refine.wav";
    WriteWavInts(path, 48000, 1, 16, s);
    CAudioFileReader reader(W(path));
    ImportCandidate c;
    c.start = 1000;
    c.stop = 40000;
    ImportCandidate tooShort = c;
    tooShort.stop = 1000 + 2399; // less than two 50 ms blocks
    // From frame 20000 on there is only silence. With no loud frame to pull back to, the stop
    // stays where it was.
    ImportCandidate nothingAbove = c;
    nothingAbove.start = 20000;
    ImportCandidate highFloor = c;
    highFloor.floorLevel = 900; // the lone sample lies below it
    std::vector<ImportCandidate> list{c, tooShort, nothingAbove, highFloor};
    refineStops(reader, list);
    // The stop is one past the last loud frame: 12345 + 1.
    EXPECT_EQ(list[0].stop, 12346);
    EXPECT_EQ(list[1].stop, 3399);
    EXPECT_EQ(list[2].stop, 40000);
    // A floor of 900 hides the sample of 800 but not the stretch at 1000, whose last frame is
    // 9999.
    EXPECT_EQ(list[3].stop, 10000);
}

} // namespace
