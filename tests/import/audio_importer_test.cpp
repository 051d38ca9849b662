// The audio importer on its own: the format check and its box, the length
// and size limits of a sample, the peak, key steps of several regions, the
// two note-name schemes, placement of candidates and regions.
#include <gtest/gtest.h>

#include <cmath>

#include "import/import_job.h"
#include "import/import_result.h"
#include "import/importer_audio.h"
#include "import_files.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "project/sync_scope.h"
#include "test_support.h"

using namespace Project;
using namespace ImportTest;
namespace SP = Project::StrokeParam;

namespace {

// Fixture with its own project, scratch directory and recording user interface for each test, as
// gtest builds a new object per test. The order of the members matters: the project takes its path
// from dir, so dir must be constructed first. Destruction runs in reverse, so the project goes
// while ui is still installed and before dir.
class AudioImporterTest : public ::testing::Test {
protected:
    AudioImporterTest() : project(Wx(dir / "test.vsmpproj")) {}

    // Runs one import with a new importer and hands back its result code. The sync scope lives
    // until the return, so it spans the whole call of ImportFile.
    int Import(const ImportSettings& settings, const std::filesystem::path& file)
    {
        CSyncScope scope(&project);
        CImporterAudio importer;
        importer.SetSettings(settings);
        return importer.ImportFile(Wx(file), project);
    }
    // Collects the strokes zone by zone in the order the project holds them, which follows
    // descending root keys and not the order of placement. The project keeps owning them.
    std::vector<const CStroke*> Strokes() const
    {
        std::vector<const CStroke*> out;
        for (auto it = project.ZonesBegin(); it != project.ZonesEnd(); ++it)
            for (int i = 0; i < (*it)->GetStrokeCount(); ++i)
                out.push_back((*it)->GetStrokeAt(i));
        return out;
    }
    // The key is read from the zone that holds the stroke, looked up by the stroke's global id,
    // and not from the stroke itself.
    int KeyOf(const CStroke* stroke) const
    {
        return project.GetZoneOfStroke(stroke->GetGlobalId())->GetParam(ZoneParam::kRootKey).AsInt();
    }

    VeskTest::CScratchDir dir;
    CRecordingUI ui;
    CProject project;
};

// A steady tone at half scale from the frame on, to the end.
SAudio ToneFrom(int from, double seconds, int rate = 44100)
{
    SAudio a;
    a.rate = rate;
    a.samples.assign(static_cast<size_t>(seconds * rate), 0.0f);
    // The phase counts from the start of the file, so a tone from frame 0 begins with a sample of
    // exactly zero and is heard slightly later. The onset checks therefore allow two frames. A
    // tone from frame 1000 begins at 0.5 * sin(50), about -0.13, which is loud at once.
    for (size_t i = static_cast<size_t>(from); i < a.samples.size(); ++i)
        a.samples[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    return a;
}

TEST_F(AudioImporterTest, FormatCheckNamesRateAndBitDepthInOneBox)
{
    // Rate and bit depth are both unsupported, so one text has to name both instead of stopping at
    // the first.
    SAudio odd = ToneFrom(0, 0.1, 22050);
    odd.bits = 8;
    WriteWav(dir / "odd.wav", odd);
    EXPECT_FALSE(CImporterAudio::checkAudioFormat(Wx(dir / "odd.wav")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Unsupported Audio File Format");
    EXPECT_EQ(ui.boxes[0].icon, EMessageIcon::kError);
    EXPECT_EQ(ui.boxes[0].text,
              "Format of odd.wav is not supported:"
              "\nSample rate is 22050 Hz\n\nThe supported sample rates are 44100, 48000 and 96000 Hz."
              "\nBit depth is 8 bit.\n\nThe supported bit depths are 24, 16 and 32 bit.");

    // Adding it to the project fails the same way: no media file, result 3.
    ImportSettings settings;
    settings.mode = 1;
    EXPECT_EQ(Import(settings, dir / "odd.wav"), kImportFileAccess);
    EXPECT_EQ(project.GetMediaCount(), 0);

    for (int rate : {44100, 48000, 96000})
        for (int bits : {16, 24, 32}) {
            SAudio ok = ToneFrom(0, 0.1, rate);
            ok.bits = bits;
            WriteWav(dir / "ok.wav", ok);
            EXPECT_TRUE(CImporterAudio::checkAudioFormat(Wx(dir / "ok.wav"))) << rate << "/" << bits;
        }
    // One box came from the direct check and one from the refused import. The nine supported pairs
    // of rate and depth must add none.
    EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(AudioImporterTest, FilesTheEngineCannotPlayAreRefusedWithTheirReason)
{
    SAudio three = ToneFrom(0, 0.1);
    three.channels = 3;
    // Keeps only whole frames of three interleaved channels. The 4410 samples here are 1470 frames
    // already; another length or rate could leave part of a frame at the end.
    three.samples.resize(three.samples.size() / 3 * 3);
    WriteWav(dir / "surround.wav", three);
    ImportSettings settings;
    settings.mode = 4;
    CImporterAudio importer;
    importer.SetSettings(settings);
    std::vector<ImportCandidate> candidates;
    // Analysis reports the refusal by its result code and leaves the caller's list empty, so
    // nothing is left over that could be placed.
    EXPECT_EQ(importer.AnalyseFile(Wx(dir / "surround.wav"), project, candidates), kImportFileAccess);
    EXPECT_TRUE(candidates.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Unable to open audio file");
    EXPECT_EQ(ui.boxes[0].text,
              "Unable to open " + Wx(dir / "surround.wav") +
                  ".\n\nThe file has 3 channels; only files of one or two channels can be used.");
    // Not in the project either.
    settings.mode = 1;
    EXPECT_EQ(Import(settings, dir / "surround.wav"), kImportFileAccess);
    EXPECT_EQ(project.GetMediaCount(), 0);
}

TEST_F(AudioImporterTest, OneStrokePerFileIsCappedAtSixtySecondsFromTheOnset)
{
    // The 120 s are 5292000 frames, far more than the cap of 60 * 44100 = 2646000, so it is the
    // cap and not the end of the file that sets the stop.
    WriteWav(dir / "long.wav", ToneFrom(1000, 120.0));
    ImportSettings settings;
    settings.mode = 1;
    settings.startKey = 48;
    EXPECT_EQ(Import(settings, dir / "long.wav"), kImportOk);
    ASSERT_EQ(Strokes().size(), 1u);
    const CStroke* s = Strokes()[0];
    const double start = s->GetParam(SP::kStart).GetNumber();
    EXPECT_NEAR(start, 1000, 2);
    EXPECT_EQ(s->GetParam(SP::kBegin).GetNumber(), 0);
    // The cap counts from the detected onset, not from frame 0. The measured start is used because
    // it may lie a frame or two off 1000, while the distance to the stop is exact.
    EXPECT_DOUBLE_EQ(s->GetParam(SP::kStop).GetNumber(), start + 60 * 44100);
    EXPECT_DOUBLE_EQ(s->GetParam(SP::kEnd).GetNumber(), start + 60 * 44100);
    EXPECT_EQ(KeyOf(s), 48);
    ExpectConsistent(project, dir / "long.vsmpproj");
}

TEST_F(AudioImporterTest, TooShortOrLooplessSamplesAreRefused)
{
    WriteWav(dir / "click.wav", ToneFrom(0, 144.0 / 48000, 48000)); // 3 ms
    WriteWav(dir / "note.wav", ToneFrom(0, 0.5, 48000));
    ImportSettings settings;
    settings.mode = 1;
    // This result code also answers a sample that is too short and, below, one whose loop would
    // have no length.
    EXPECT_EQ(Import(settings, dir / "click.wav"), kImportSampleTooLarge);
    // The half second is long enough, as the import at 25 percent shows; only the loop length of
    // zero refuses it here.
    settings.loopLengthPercent = 0;
    EXPECT_EQ(Import(settings, dir / "note.wav"), kImportSampleTooLarge);
    EXPECT_EQ(project.GetStrokeCount(), 0);
    settings.loopLengthPercent = 25;
    EXPECT_EQ(Import(settings, dir / "note.wav"), kImportOk);
    const CStroke* s = Strokes().at(0);
    // A quarter of the sample from the onset to the end, from its middle on.
    const double start = s->GetParam(SP::kStart).GetNumber();
    // With an onset near 0 this is about 24000 frames, which gives a loop of about 6000 frames
    // starting near frame 12000.
    const double len = s->GetParam(SP::kEnd).GetNumber() - start;
    EXPECT_NEAR(start, 0, 2);
    EXPECT_DOUBLE_EQ(s->GetParam(SP::kLoopLengthLong).GetNumber(), len * 25 / 100);
    EXPECT_DOUBLE_EQ(s->GetParam(SP::kLoopStart).GetNumber(), start + len * 0.5);
}

TEST_F(AudioImporterTest, PeakIsTheLargestMagnitudeOfEitherSign)
{
    SAudio a;
    a.rate = 48000;
    a.samples.assign(48000, 0.0f);
    // Positive samples reach 0.5 and negative ones -0.9, the first of those at frame 52. A peak
    // taken without the sign removed would come out as 0.5.
    for (size_t i = 0; i < a.samples.size(); ++i)
        a.samples[i] = (i % 100 < 50) ? 0.5f * (i % 7 == 0) : -0.9f * (i % 13 == 0);
    WriteWav(dir / "peak.wav", a);
    ImportSettings settings;
    settings.mode = 1;
    ASSERT_EQ(Import(settings, dir / "peak.wav"), kImportOk);
    CAudioFileReader reader(Wx(dir / "peak.wav"));
    // The peak is read back from the file because 16-bit storage rounds 0.9 slightly, and the
    // strength must match what was stored.
    const float peak = PeakOfRange(reader, 0, reader.GetFrameCount());
    EXPECT_NEAR(peak, 0.9f, 1e-4);
    // The strength is the peak in thousandths of a decibel, cut towards zero: 20000 * log10(0.9)
    // is about -915.2 and becomes -915.
    EXPECT_EQ(Strokes().at(0)->GetParam(SP::kStrength).AsInt(),
              static_cast<int>(std::trunc(20000 * std::log10(static_cast<double>(peak)))));
}

TEST_F(AudioImporterTest, RegionsOfOneFileStepByTheInterval)
{
    // Three bursts separated by silence.
    SAudio a;
    // Each burst is 14400 frames of tone and 24000 of silence, so the bursts begin at frames 0,
    // 38400 and 76800.
    a.rate = 48000;
    for (int burst = 0; burst < 3; ++burst) {
        const SAudio tone = ToneFrom(0, 0.3, 48000);
        a.samples.insert(a.samples.end(), tone.samples.begin(), tone.samples.end());
        a.samples.insert(a.samples.end(), 24000, 0.0f);
    }
    WriteWav(dir / "bursts.wav", a);
    ImportSettings settings;
    settings.mode = 3;
    settings.startKey = 20;
    settings.interval = 23; // a plain number of semitones here
    EXPECT_EQ(Import(settings, dir / "bursts.wav"), kImportOk);
    std::vector<int> keys;
    for (const CStroke* s : Strokes())
        keys.push_back(KeyOf(s));
    // The zones come highest key first, so the keys are sorted before the comparison with 20, 20 +
    // 23 and 20 + 2 * 23.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{20, 43, 66}));
    // The three strokes share the one media file they were cut from.
    EXPECT_EQ(project.GetMediaCount(), 1);
    ExpectConsistent(project, dir / "bursts.vsmpproj");
}

TEST_F(AudioImporterTest, TrailingNumberSchemeImportsButAnalysisReadsOnlyNoteNames)
{
    WriteWav(dir / "Kick_36.wav", ToneFrom(0, 0.3, 48000));
    ImportSettings settings;
    settings.mode = 1;
    settings.parseNames = true;
    settings.nameScheme = 1;
    // A start key other than 36 shows that the number in the name wins over it.
    settings.startKey = 70;
    EXPECT_EQ(Import(settings, dir / "Kick_36.wav"), kImportOk);
    EXPECT_EQ(KeyOf(Strokes().at(0)), 36);

    settings.mode = 4;
    CImporterAudio importer;
    importer.SetSettings(settings);
    std::vector<ImportCandidate> candidates;
    EXPECT_EQ(importer.AnalyseFile(Wx(dir / "Kick_36.wav"), project, candidates), kImportOk);
    ASSERT_EQ(candidates.size(), 1u);
    // Name parsing and scheme 1 are still set, yet the 36 gives the candidate no note, because
    // analysis takes no key from a bare number.
    EXPECT_FALSE(candidates[0].hasNote);
}

TEST_F(AudioImporterTest, ASingleSampleCandidateIsPlacedOverTheWholeFile)
{
    WriteWav(dir / "one.wav", ToneFrom(4800, 1.0, 48000));
    ImportSettings settings;
    settings.mode = 4;
    CImporterAudio importer;
    importer.SetSettings(settings);
    // The candidate covers only frames 1000 to 20000 of 48000. Placement keeps its onset and note
    // but widens the other bounds to the file: begin becomes 0, stop and end become 48000.
    ImportCandidate c;
    c.path = Wx(dir / "one.wav");
    c.begin = 1000;
    c.start = 4800;
    c.stop = c.end = 20000;
    c.SetNote(50, 2.0f);
    // PlaceCandidate is called directly, without the Import helper, so the test opens the sync
    // scope itself.
    CSyncScope scope(&project);
    ASSERT_EQ(importer.PlaceCandidate(c, project), kImportOk);
    const CStroke* s = Strokes().at(0);
    EXPECT_EQ(s->GetParam(SP::kBegin).GetNumber(), 0);
    EXPECT_EQ(s->GetParam(SP::kStart).GetNumber(), 4800);
    EXPECT_EQ(s->GetParam(SP::kStop).GetNumber(), 48000);
    EXPECT_EQ(s->GetParam(SP::kEnd).GetNumber(), 48000);
    // The loop starts at most one second after the onset.
    EXPECT_DOUBLE_EQ(s->GetParam(SP::kLoopStart).GetNumber(), 4800 + (48000 - 4800) * 0.5);
    EXPECT_EQ(KeyOf(s), 50);
}

TEST_F(AudioImporterTest, RegionOfAFileIsAnalysedAndPlaced)
{
    WriteWav(dir / "take.wav", Pluck(57, 2.0, 48000));
    ImportSettings settings;
    settings.mode = 2;
    settings.loopEnabled = false;
    settings.noMargins = 1;
    // The start key differs from the played key 57, so the check below can tell the detected pitch
    // from a fallback.
    settings.startKey = 30;
    settings.regionBegin = 0;
    settings.regionEnd = 48000;
    {
        // The block closes the sync scope before the strokes are examined.
        CSyncScope scope(&project);
        CImportJob job(settings, nullptr);
        EXPECT_EQ(job.AnalyseAndPlace(Wx(dir / "take.wav"), project), kImportOk);
    }
    ASSERT_EQ(Strokes().size(), 1u);
    const CStroke* s = Strokes()[0];
    EXPECT_EQ(KeyOf(s), 57); // the pitch of the region
    // Without margins the stroke runs exactly from region begin to region end, half of the 96000
    // frames in the file.
    EXPECT_EQ(s->GetParam(SP::kStart).GetNumber(), 0);
    EXPECT_EQ(s->GetParam(SP::kEnd).GetNumber(), 48000);
    EXPECT_FALSE(s->GetParam(SP::kLoopEnabled).AsBool());

    // Empty regions and regions outside the file find nothing.
    for (auto [begin, end] : {std::pair{100, 100}, std::pair{0, 200000}, std::pair{-10, 100}}) {
        // The three pairs are an empty region, an end past frame 96000 and a negative begin. Each
        // must fail without adding to the one stroke placed above.
        settings.regionBegin = begin;
        settings.regionEnd = end;
        CSyncScope scope(&project);
        CImportJob job(settings, nullptr);
        EXPECT_EQ(job.AnalyseAndPlace(Wx(dir / "take.wav"), project), kImportParseError)
            << begin << ".." << end;
    }
    EXPECT_EQ(project.GetStrokeCount(), 1);
    ExpectConsistent(project, dir / "region.vsmpproj");
}

TEST_F(AudioImporterTest, FrequencyToKey)
{
    EXPECT_EQ(CImporterAudio::NoteOfFrequency(440.0), 69);
    EXPECT_EQ(CImporterAudio::NoteOfFrequency(261.63), 60);
    // Zero and negative frequencies have no logarithm, so they answer key 0.
    EXPECT_EQ(CImporterAudio::NoteOfFrequency(0.0), 0);
    EXPECT_EQ(CImporterAudio::NoteOfFrequency(-5.0), 0);
    // Half a semitone rounds away from zero.
    EXPECT_EQ(CImporterAudio::NoteOfFrequency(440.0 * std::pow(2.0, 0.5 / 12)), 70);
    // The factor lifts the value just above the tie, to about 68.50002, so floating-point error
    // cannot tip it down to 68.
    EXPECT_EQ(CImporterAudio::NoteOfFrequency(440.0 * std::pow(2.0, -0.5 / 12) * 1.000001), 69);
}

TEST_F(AudioImporterTest, FactoryMakesTheImporterOfEachType)
{
    EXPECT_EQ(CImporter::Create(0)->GetFormatName(), "WAV/AIFF");
    // The number given to Create and the type the importer reports are not the same thing: 1
    // yields an importer of type 0.
    EXPECT_EQ(CImporter::Create(1)->GetType(), 0);
    EXPECT_EQ(CImporter::Create(2)->GetFormatName(), "SECT");
    // Numbers outside 0 to 2 yield null, so a caller must test the pointer before using it.
    EXPECT_EQ(CImporter::Create(3), nullptr);
    EXPECT_EQ(CImporter::Create(-1), nullptr);
}

} // namespace
