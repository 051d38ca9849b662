// The import job on the real project model with audio files written by the
// tests: folders of named files, multi-sample recordings, pitch, the file
// cap, cancel, damaged files, duplicates and placement on free keys. Every
// import ends with the zone checks and a save and load of the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../project/test_view.h"
#include "import/import_job.h"
#include "import/import_result.h"
#include "import/importer_audio.h"
#include "import_files.h"
#include "project/sync_scope.h"
#include "test_support.h"

using namespace Project;
using namespace ImportTest;
namespace SP = Project::StrokeParam;

namespace {

// Runs the import job on small audio files written to a scratch directory, then reads zones,
// strokes, media and message boxes back and compares them with what the file names, pitches and
// settings call for. A typical test writes files, fills an ImportSettings, calls Run or RunFolder
// and looks at the result through Keys, StrokeAt and MediaOf. Both run helpers close their change
// scope before they return, so the checks see a finished change. Tests that compare several modes,
// or that call single steps of the job, open a CSyncScope of their own. The fixture is built anew
// for each test, but runs within one test add to the same project.
class ImportJobTest : public ::testing::Test {
protected:
    ImportJobTest() : project(Wx(dir / "test.vsmpproj")) {}

    // Runs the job on the files inside one change scope, as the import page does.
    int Run(const ImportSettings& settings, const std::vector<wxString>& files,
            IImportProgress* progress = nullptr)
    {
        // The job takes a wxArrayString; the vector parameter only lets a test write its files as
        // a braced list.
        wxArrayString list;
        for (const wxString& f : files)
            list.Add(f);
        // The scope is declared before the job and so outlives it: it closes after Run has
        // produced its result, as this helper returns.
        CSyncScope scope(&project);
        CImportJob job(settings, progress);
        return job.Run(list, project);
    }
    // Hands the job a folder instead of a list, so that finding the files, their order and the
    // skipping of other file types are tested too.
    int RunFolder(const ImportSettings& settings, const std::filesystem::path& folder,
                  IImportProgress* progress = nullptr)
    {
        CSyncScope scope(&project);
        CImportJob job(settings, progress);
        return job.RunFolder(Wx(folder), project);
    }

    // The root keys of the zones, lowest first.
    std::vector<int> Keys() const
    {
        std::vector<int> keys;
        for (const auto& zone : project.GetZones())
            keys.push_back(zone->GetParam(ZoneParam::kRootKey).AsInt());
        // Sorted so that a test can compare with a plain ascending list, whatever order the
        // project holds its zones in. A root key used by two zones would appear twice and fail the
        // comparison.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Gives nullptr both when no zone has this root key and when the zone has too few strokes, so
    // a test that goes on to dereference the result first asserts the keys or the pointer.
    const CStroke* StrokeAt(int key, int index = 0) const
    {
        const CZone* zone = project.GetZoneByRootKey(key);
        return zone && index < zone->GetStrokeCount() ? zone->GetStrokeAt(index) : nullptr;
    }
    // A null stroke or an unknown file ID gives an empty name, so a missing stroke shows up as a
    // failed comparison of names and not as a crash.
    wxString MediaOf(const CStroke* stroke) const
    {
        const CMediaFile* media = stroke ? project.GetMedia(stroke->GetParam(SP::kFileID).AsInt()) : nullptr;
        return media ? media->GetFullName() : wxString();
    }

    // The order of these members matters: dir has to exist before the constructor builds the
    // project's path from it, and in reverse order the project is destroyed while the directory
    // and the recording UI are still there.
    VeskTest::CScratchDir dir;
    CRecordingUI ui;
    CProject project;
};

TEST_F(ImportJobTest, FolderOfNamedFilesGoesOntoTheKeysOfTheNames)
{
    // The folder mixes two named files, one of them an AIFF in a subfolder, two names without a
    // note, and a text file that has to be passed over without a box.
    const std::filesystem::path folder = dir / "piano";
    std::filesystem::create_directories(folder / "more");
    // C4 is key 60 in these names, so C3 is 48 and F#4 is 60 + 6 = 66. The two files without a
    // note sound at keys 40 and 45 but are expected on 30: pitch estimation is not asked for here.
    WriteWav(folder / "Piano C3.wav", Pluck(48, 1.0, 48000, 0.3));
    SAudio aiff = Pluck(66, 1.0, 44100, 0.3);
    aiff.bits = 24;
    WriteAiff(folder / "more" / "Piano_F#4.aif", aiff);
    WriteWav(folder / "Piano soft.wav", Pluck(40, 1.0, 48000, 0.3));
    WriteWav(folder / "Room.wav", Pluck(45, 1.0, 48000, 0.3));
    WriteBytes(folder / "readme.txt", {'n', 'o', 't', 'e', 's'});

    ImportSettings settings;
    settings.mode = 3;
    settings.parseNames = true;
    settings.startKey = 30;
    settings.stackLayers = true;
    CProgress progress;
    EXPECT_EQ(RunFolder(settings, folder, &progress), kImportOk);

    // Names without a note share the start key as layers of one zone.
    EXPECT_EQ(Keys(), (std::vector<int>{30, 48, 66}));
    EXPECT_EQ(MediaOf(StrokeAt(48)), Wx(folder / "Piano C3.wav"));
    EXPECT_EQ(MediaOf(StrokeAt(66)), Wx(folder / "more" / "Piano_F#4.aif"));
    EXPECT_EQ(project.GetZoneByRootKey(30)->GetStrokeCount(), 2);
    EXPECT_EQ(project.GetMediaCount(), 4);
    EXPECT_TRUE(ui.boxes.empty());
    // One report at the start and one after each of the four audio files; readme.txt does not
    // count as a step.
    ASSERT_EQ(progress.percents.size(), 5u);
    EXPECT_EQ(progress.percents.front(), 0);
    EXPECT_EQ(progress.percents.back(), 100);

    // A named stroke: name's note, stroke type 0, a loop, strength from its peak.
    const CStroke* c3 = StrokeAt(48);
    EXPECT_EQ(c3->GetParam(SP::kStrokeType).AsInt(), 0);
    EXPECT_TRUE(c3->GetParam(SP::kLoopEnabled).AsBool());
    EXPECT_GT(c3->GetParam(SP::kLoopLengthLong).GetNumber(), 0);
    EXPECT_LT(c3->GetParam(SP::kStrength).AsInt(), 0);
    EXPECT_GT(c3->GetParam(SP::kStrength).AsInt(), -20000);
    ExpectConsistent(project, dir / "named.vsmpproj");
}

TEST_F(ImportJobTest, OneImportEndsInOneSyncEvent)
{
    WriteWav(dir / "a_C3.wav", Pluck(48, 0.5));
    WriteWav(dir / "b_D3.wav", Pluck(50, 0.5));
    // The view counts the sync events that reach it. Two files are imported, so a job that synced
    // per file would show up as more than one.
    ProjectTest::CRecordingView view;
    project.AddView(&view);
    ImportSettings settings;
    settings.mode = 1;
    settings.parseNames = true;
    EXPECT_EQ(Run(settings, {Wx(dir / "a_C3.wav"), Wx(dir / "b_D3.wav")}), kImportOk);
    // The event is delivered through the event queue, so the queue has to be emptied after Run has
    // closed the scope and before the count is read.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(view.syncs.size(), 1u);
    EXPECT_EQ(Keys(), (std::vector<int>{48, 50}));
    // The view is local to this test while the project belongs to the fixture and lives longer;
    // left registered, it would leave the project with a dangling pointer.
    project.RemoveView(&view);
}

TEST_F(ImportJobTest, FourPlucksOfOneRecordingGoOntoConsecutiveKeys)
{
    std::vector<int64_t> attacks;
    ImportFixtures::SPlucks plucks; // four notes of 2 s, 0.5 s gaps, noise at -70 dB
    // The braces fill an SAudio with samples, channels, rate and bits. At 48000 Hz a gap is 24000
    // frames and a note 96000, so the attacks lie at 24000, 144000, 264000 and 384000.
    WriteWav(dir / "plucks.wav",
             {ImportFixtures::MakePlucks(plucks, &attacks), plucks.channels, plucks.rate, 24});
    ImportSettings settings;
    settings.mode = 6;
    settings.importerType = 0;
    settings.startKey = 60;
    settings.interval = 1;
    EXPECT_EQ(Run(settings, {Wx(dir / "plucks.wav")}), kImportOk);

    // An assertion, since the loop below needs a stroke on each of these keys. The start key 60
    // and the interval 1 give 60 to 63 in the order of the recording.
    ASSERT_EQ(Keys(), (std::vector<int>{60, 61, 62, 63}));
    const int pre = 4800; // 0.1 s before the onset
    for (int i = 0; i < 4; ++i) {
        const CStroke* s = StrokeAt(60 + i);
        ASSERT_NE(s, nullptr);
        // The start is where the job found the onset, which may differ from the true attack by one
        // block: 50 ms at 48000 Hz is 2400 frames, so the first may lie between 21600 and 26400.
        const double start = s->GetParam(SP::kStart).GetNumber();
        // The onset lies in the 50 ms block of the attack.
        EXPECT_GE(start, attacks[i] - 2400) << i;
        EXPECT_LE(start, attacks[i] + 2400) << i;
        // The stroke begins 4800 frames ahead of the onset found, not of the true attack. The max
        // keeps an onset near the head of a file from asking for a negative frame.
        EXPECT_DOUBLE_EQ(s->GetParam(SP::kBegin).GetNumber(), std::max(0.0, start - pre));
        // It ends before the next note begins.
        if (i < 3) {
            // Only the first three notes have a successor; attacks[4] would be past the end of the
            // vector.
            EXPECT_LT(s->GetParam(SP::kEnd).GetNumber(), attacks[i + 1]) << i;
        }
    }
    // The four strokes are ranges of one recording and share its media entry. The focus then lies
    // on the zone of the first note.
    EXPECT_EQ(project.GetMediaCount(), 1);
    EXPECT_TRUE(project.HasFocus());
    EXPECT_EQ(project.GetFocusedZone()->GetParam(ZoneParam::kRootKey).AsInt(), 60);
    ExpectConsistent(project, dir / "plucks.vsmpproj");
}

TEST_F(ImportJobTest, EstimatedPitchPlacesAFileOnItsKey)
{
    WriteWav(dir / "tone.wav", Pluck(57, 2.0, 48000, 0.5));
    WriteWav(dir / "noise.wav", Noise(1.0, -20));
    // Both files run with the same settings, so one import covers both outcomes: the tone goes to
    // the key it sounds at, and the noise falls back to start key 36, far enough from 57 to tell
    // the two apart.
    ImportSettings settings;
    settings.mode = 4;
    settings.importerType = 0;
    settings.estimatePitch = true;
    settings.startKey = 36;
    EXPECT_EQ(Run(settings, {Wx(dir / "tone.wav"), Wx(dir / "noise.wav")}), kImportOk);

    ASSERT_EQ(Keys(), (std::vector<int>{36, 57}));
    EXPECT_EQ(MediaOf(StrokeAt(57)), Wx(dir / "tone.wav"));
    EXPECT_EQ(StrokeAt(57)->GetParam(SP::kStrokeWarnInfo).AsInt(), 0);
    // Noise has no pitch: it goes onto the start key with a warning.
    EXPECT_EQ(MediaOf(StrokeAt(36)), Wx(dir / "noise.wav"));
    EXPECT_EQ(StrokeAt(36)->GetParam(SP::kStrokeWarnInfo).AsInt(), 1);
    ExpectConsistent(project, dir / "pitch.vsmpproj");
}

TEST_F(ImportJobTest, PlucksOfARecordingGoOntoTheirEstimatedKeys)
{
    // MakePlucks raises each note by a semitone: 220, 233.1, 246.9 and 261.6 Hz, which are keys
    // 57, 58, 59 and 60.
    ImportFixtures::SPlucks plucks; // 220 Hz (A3) and three semitones above it
    std::vector<int64_t> attacks;
    WriteWav(dir / "plucks.wav",
             {ImportFixtures::MakePlucks(plucks, &attacks), plucks.channels, plucks.rate, 16});
    ImportSettings settings;
    settings.mode = 4;
    settings.importerType = 0;
    settings.estimatePitch = true;
    // Well below the expected keys, so a pluck whose pitch was not found would land near 30 and be
    // noticed.
    settings.startKey = 30;
    EXPECT_EQ(Run(settings, {Wx(dir / "plucks.wav")}), kImportOk);
    ASSERT_EQ(Keys(), (std::vector<int>{57, 58, 59, 60}));
    for (int i = 0; i < 4; ++i) {
        const CStroke* s = StrokeAt(57 + i);
        EXPECT_NEAR(s->GetParam(SP::kStart).GetNumber(), attacks[i], 2400) << i;
        EXPECT_EQ(s->GetParam(SP::kStrokeWarnInfo).AsInt(), 0) << i;
    }
    ExpectConsistent(project, dir / "pitched.vsmpproj");
}

TEST_F(ImportJobTest, FilesBeyondTheCapAreIgnoredWithOneBox)
{
    // Fixes the cap the rest of the test is written for: one file more than this is made, and the
    // box text and the indices below contain the number.
    ASSERT_EQ(CImportJob::GetInputFileCap(), 1472);
    const std::filesystem::path folder = dir / "many";
    std::filesystem::create_directories(folder);
    // Sixteen samples of a constant level are enough for a file that is only registered as media,
    // and keep the writing of 1473 files quick.
    SAudio tiny;
    tiny.rate = 44100;
    tiny.samples.assign(16, 0.25f);
    std::vector<wxString> files;
    for (int i = 0; i < 1473; ++i) {
        const std::filesystem::path p = folder / wxString::Format("f%04d.wav", i).ToStdString();
        WriteWav(p, tiny);
        files.push_back(Wx(p));
    }
    ImportSettings settings; // mode 0: media files only
    EXPECT_EQ(Run(settings, files), kImportOk);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Max number of input files");
    EXPECT_EQ(ui.boxes[0].text,
              "Maximum number of input files is 1472.\nThe exceeding files will be ignored.");
    EXPECT_EQ(ui.boxes[0].icon, EMessageIcon::kInformation);
    ASSERT_EQ(project.GetMediaCount(), 1472);
    // The cap keeps the head of the list in its order: index 1471 is the last file taken and index
    // 1472, the 1473rd file, is the one dropped.
    EXPECT_EQ(project.GetMediaFiles().front()->GetFullName(), files[0]);
    EXPECT_EQ(project.GetMediaFiles().back()->GetFullName(), files[1471]);
    EXPECT_EQ(project.FindMediaByName(files[1472]), nullptr);
    EXPECT_EQ(project.GetZoneCount(), 0);
    EXPECT_EQ(files.size(), 1473u); // the caller's list is not changed
    ExpectConsistent(project, dir / "many.vsmpproj");
}

TEST_F(ImportJobTest, CancelAfterTheSecondFileLeavesAConsistentProject)
{
    std::vector<wxString> files;
    for (int i = 0; i < 10; ++i) {
        const std::filesystem::path p = dir / wxString::Format("take%d.wav", i).ToStdString();
        WriteWav(p, Pluck(48 + i, 0.3));
        files.push_back(Wx(p));
    }
    ImportSettings settings;
    settings.mode = 1;
    settings.startKey = 48;
    settings.stackLayers = false;
    CProgress progress(2); // 0 at the start, 10 after file 1, cancel after file 2
    EXPECT_EQ(Run(settings, files, &progress), kImportCancelled);
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 10, 20}));
    // What was imported before the cancel stays in the project. The analysing modes differ: they
    // place nothing when cancelled during analysis.
    EXPECT_EQ(project.GetMediaCount(), 2);
    EXPECT_EQ(project.GetStrokeCount(), 2);
    EXPECT_TRUE(project.HasFocus());
    ExpectConsistent(project, dir / "cancel.vsmpproj");
}

TEST_F(ImportJobTest, DamagedAndForeignFilesAreReportedAndSkipped)
{
    const std::filesystem::path folder = dir / "mixed";
    std::filesystem::create_directories(folder);
    WriteWav(folder / "a_C3.wav", Pluck(48, 0.5));
    // A WAV header takes 12 bytes for RIFF and WAVE, then 8 for the head of the fmt chunk and 16
    // for its body. Cutting at 30 leaves 10 of those 16 bytes.
    Bytes header = AudioFixtures::MakeWave({});
    header.resize(30); // the fmt chunk is cut off
    WriteBytes(folder / "b_broken.wav", header);
    SAudio three = Pluck(50, 0.2);
    three.channels = 3;
    // The pluck's samples are read as three-channel frames, so their number is cut to a multiple
    // of three, as 100 would become 99. The file is then well formed and is refused for its
    // channel count alone.
    three.samples.resize(three.samples.size() - three.samples.size() % 3);
    WriteWav(folder / "c_three.wav", three);
    WriteBytes(folder / "d_letter.wav", {'D', 'e', 'a', 'r', ' ', 's', 'i', 'r'});
    WriteWav(folder / "e_D3.wav", Pluck(50, 0.5));
    WriteBytes(folder / "f_notes.txt", {'x'});

    ImportSettings settings;
    settings.mode = 3;
    settings.parseNames = true;
    CProgress progress;
    const int result = RunFolder(settings, folder, &progress);
    // The last file succeeded, but earlier ones failed: the result says so.
    EXPECT_EQ(result, kImportFileAccess);
    EXPECT_EQ(Keys(), (std::vector<int>{48, 50}));
    // One box each for b, c and d; the text file causes none. The boxes come in the order of the
    // file names, which is why boxes[1] below belongs to the three-channel file.
    ASSERT_EQ(ui.Count("Unable to open audio file"), 3);
    for (const auto& box : ui.boxes) {
        EXPECT_EQ(box.icon, EMessageIcon::kError);
        EXPECT_TRUE(box.text.StartsWith("Unable to open " + Wx(folder)));
    }
    // The reason comes with the box: the reader's own text.
    EXPECT_NE(ui.boxes[1].text.Find("3 channels"), wxNOT_FOUND) << ui.boxes[1].text;

    EXPECT_EQ(project.GetMediaCount(), 2);
    ExpectConsistent(project, dir / "mixed.vsmpproj");
}

TEST_F(ImportJobTest, ResultIsTheLastFailureNotTheLastFile)
{
    WriteWav(dir / "good1.wav", Pluck(48, 0.3));
    WriteWav(dir / "good2.wav", Pluck(48, 0.3));
    WriteBytes(dir / "bad.wav", {'R', 'I', 'F', 'F'});
    ImportSettings settings;
    settings.mode = 1;
    const wxString good1 = Wx(dir / "good1.wav"), good2 = Wx(dir / "good2.wav"), bad = Wx(dir / "bad.wav");
    // The failure sits in the middle and two good files follow it, so a job that returned the
    // status of its last file would give kImportOk here.
    EXPECT_EQ(Run(settings, {good1, good2, bad, good1, good2}), kImportFileAccess);
    EXPECT_EQ(Run(settings, {good1, good2}), kImportOk);
    EXPECT_EQ(Run(settings, {good1, bad}), kImportFileAccess);
    // No importer for the extension.
    WriteBytes(dir / "x.mp3", {'I', 'D', '3'});
    // The extension alone decides this: without an importer for it the result is a code of its
    // own, not the file access error of a damaged WAV. An empty list, next, counts as success.
    EXPECT_EQ(Run(settings, {Wx(dir / "x.mp3")}), kImportUnknownFormat);
    EXPECT_EQ(Run(settings, {}), kImportOk);
    ExpectConsistent(project, dir / "last.vsmpproj");
}

// A WAV of a header and no audio (44 bytes, no frame) is told as a file
// that cannot be used, in the box of the others, by every kind of import;
// nothing of it enters the project and the files beside it are imported.
TEST_F(ImportJobTest, AFileThatHoldsNoAudioIsToldAndLeftOut)
{
    AudioFixtures::SWaveShape shape;
    shape.frames = 0;
    WriteBytes(dir / "b_empty.wav", AudioFixtures::MakeWave(shape));
    // Makes sure the fixture really is a bare header, 12 + 8 + 16 + 8 bytes, before the job's
    // answer to it is judged.
    ASSERT_EQ(std::filesystem::file_size(dir / "b_empty.wav"), 44u);
    WriteWav(dir / "a_C3.wav", Pluck(48, 0.5));
    const wxString empty = Wx(dir / "b_empty.wav");
    struct SCase {
        int mode;
        int result; // of the job
    };
    // Modes 0, 1 and 3 name the failure in their result; the analysing
    // modes 4 and 5 tell every failure in a box and succeed with the rest;
    // mode 6 analyses one file.
    const SCase cases[] = {{0, kImportFileAccess}, {1, kImportFileAccess}, {3, kImportFileAccess},
                           {4, kImportOk},         {5, kImportOk},         {6, kImportFileAccess}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The recording UI is shared by the rounds of this loop, so it is emptied to make the
        // count of one box hold per mode.
        ui.boxes.clear();
        // A new project per mode keeps the media and strokes of one round out of the counts of the
        // next.
        CProject fresh(Wx(dir / "fresh.vsmpproj"));
        ImportSettings settings;
        settings.mode = c.mode;
        settings.importerType = 0;
        settings.parseNames = true;
        settings.startKey = 60;
        wxArrayString list;
        list.Add(empty);
        if (c.mode != 6)
            list.Add(Wx(dir / "a_C3.wav"));
        int result = 0;
        {
            // The inner block closes the scope before the project is examined, as Run does for the
            // fixture's own project.
            CSyncScope scope(&fresh);
            result = CImportJob(settings, nullptr).Run(list, fresh);
        }
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, "Unable to open audio file");
        EXPECT_EQ(ui.boxes[0].text, "Unable to open " + empty + ".\n\nThe file holds no audio.");
        EXPECT_EQ(ui.boxes[0].icon, EMessageIcon::kError);
        EXPECT_EQ(fresh.FindMediaByName(empty), nullptr);
        EXPECT_EQ(fresh.GetMediaCount(), c.mode == 6 ? 0 : 1);
        // Mode 0 registers media without making strokes, and in mode 6 the empty file was the only
        // input, so both end without a stroke. In the others the one stroke comes from a_C3.wav.
        EXPECT_EQ(fresh.GetStrokeCount(), c.mode == 6 || c.mode == 0 ? 0 : 1);
    }
}

TEST_F(ImportJobTest, AnalysingImportsReportAFileThatCouldNotBeAnalysed)
{
    WriteWav(dir / "a_C3.wav", Pluck(48, 0.5));
    // A RIFF header of 12 bytes with no chunk behind it: it passes for a WAV by its first bytes
    // but has neither a format nor sample data.
    WriteBytes(dir / "b_bad.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    WriteWav(dir / "c_E3.wav", Pluck(52, 0.5));
    const std::vector<wxString> files = {Wx(dir / "a_C3.wav"), Wx(dir / "b_bad.wav"), Wx(dir / "c_E3.wav")};
    for (int mode : {4, 5}) {
        CProject fresh(Wx(dir / "fresh.vsmpproj"));
        ImportSettings settings;
        settings.mode = mode;
        settings.importerType = 0;
        settings.parseNames = true;
        settings.startKey = 60;
        wxArrayString list;
        for (const wxString& f : files)
            list.Add(f);
        int result = 0;
        {
            CSyncScope scope(&fresh);
            result = CImportJob(settings, nullptr).Run(list, fresh);
        }
        // The others are placed; the failure was told in the reader's box
        // alone, so the job reports success (a caller that reported the
        // code too would tell the user twice).
        EXPECT_EQ(result, kImportOk) << mode;
        EXPECT_EQ(fresh.GetStrokeCount(), 2) << mode;
        ExpectValidZones(fresh);
    }
    // One box for each of the two modes, as the boxes are not cleared between the rounds. The
    // unreadable file must not be told a second time as a sample left without a key.
    EXPECT_EQ(ui.Count("Unable to open audio file"), 2);
    EXPECT_EQ(ui.Count("Samples not assigned"), 0);
}

TEST_F(ImportJobTest, AnalysingImportsTellSamplesLeftOutInOneBoxAndSucceed)
{
    // Mode 5: one file too short to be a sample (3 ms), one good file.
    SAudio click = Pluck(60, 0.003);
    WriteWav(dir / "click.wav", click);
    WriteWav(dir / "note.wav", Pluck(60, 0.4));
    ImportSettings settings;
    settings.mode = 5;
    settings.importerType = 0;
    settings.startKey = 60;
    EXPECT_EQ(Run(settings, {Wx(dir / "click.wav"), Wx(dir / "note.wav")}), kImportOk);
    // Only note.wav becomes a stroke: its 400 ms are over the 5 ms limit that the 3 ms click
    // misses.
    EXPECT_EQ(project.GetStrokeCount(), 1);
    ASSERT_EQ(ui.Count("Samples not assigned"), 1);
    EXPECT_EQ(ui.boxes.back().icon, EMessageIcon::kError);
    // The file is named under its folder, as the project's boxes name files.
    EXPECT_EQ(ui.boxes.back().text, "1 sample was not assigned: a sample must last longer than 5 ms and take less "
                                    "than 256 MB.\n\nIn " +
                                        Wx(dir.Path()) + ":\nclick.wav");

    // Mode 4 on a keyboard without an empty key: both samples are left out,
    // named in one box, and the job still returns 0.
    ImportSettings fill;
    fill.mode = 1;
    fill.stackLayers = false;
    // Fills the keyboard with one run per key, moving the start key along, so that no empty key is
    // left for the analysing import that follows.
    const int lowest = ModelLimits().GetLowestKey(), highest = ModelLimits().GetHighestKey();
    for (int k = lowest; k <= highest; ++k) {
        fill.startKey = k;
        ASSERT_EQ(Run(fill, {Wx(dir / "note.wav")}), kImportOk);
    }
    // Taken after the filling, so the check below can show that the failed placement neither added
    // nor removed a stroke.
    const int strokes = project.GetStrokeCount();
    WriteWav(dir / "a.wav", Pluck(48, 0.4));
    WriteWav(dir / "b.wav", Pluck(52, 0.4));
    ImportSettings analyse;
    analyse.mode = 4;
    analyse.importerType = 0;
    analyse.stackLayers = false;
    EXPECT_EQ(Run(analyse, {Wx(dir / "a.wav"), Wx(dir / "b.wav")}), kImportOk);
    EXPECT_EQ(project.GetStrokeCount(), strokes);
    ASSERT_EQ(ui.Count("Samples not assigned"), 2);
    EXPECT_EQ(ui.boxes.back().text, "2 samples were not assigned: no key with room for them is left on the "
                                    "keyboard.\n\nIn " +
                                        Wx(dir.Path()) + ":\na.wav\nb.wav");
    ExpectValidZones(project);

    // A file two of the samples left out are of is named once.
    EXPECT_EQ(Run(analyse, {Wx(dir / "a.wav"), Wx(dir / "b.wav"), Wx(dir / "a.wav")}), kImportOk);
    // The box counts samples but lists files: a.wav was given twice, so three samples are told and
    // two names follow.
    ASSERT_EQ(ui.Count("Samples not assigned"), 3);
    EXPECT_EQ(ui.boxes.back().text, "3 samples were not assigned: no key with room for them is left on the "
                                    "keyboard.\n\nIn " +
                                        Wx(dir.Path()) + ":\na.wav\nb.wav");
}

TEST_F(ImportJobTest, AnalysingImportsReportProgressAndStopBetweenFilesWhenCancelled)
{
    std::vector<wxString> files;
    for (int i = 0; i < 4; ++i) {
        const std::filesystem::path p = dir / wxString::Format("n%d.wav", i).ToStdString();
        WriteWav(p, Pluck(48 + i, 0.3));
        files.push_back(Wx(p));
    }
    ImportSettings settings;
    settings.mode = 4;
    settings.importerType = 0;
    CProgress all;
    EXPECT_EQ(Run(settings, files, &all), kImportOk);
    // In this mode analysis takes the first 90 percent of the progress: after file i of 4 the
    // report is 90 * i / 4 rounded down, so 22.5 becomes 22 and 67.5 becomes 67.
    EXPECT_EQ(all.percents, (std::vector<int>{0, 22, 45, 67, 90}));
    EXPECT_EQ(project.GetStrokeCount(), 4);

    // Cancelled after the second file: nothing of this run is placed.
    CProject fresh(Wx(dir / "fresh.vsmpproj"));
    CProgress cancel(2);
    wxArrayString list;
    for (const wxString& f : files)
        list.Add(f);
    int result = 0;
    {
        CSyncScope scope(&fresh);
        result = CImportJob(settings, &cancel).Run(list, fresh);
    }
    EXPECT_EQ(result, kImportCancelled);
    // The report at the start and those after the first two files; the other two files are not
    // analysed. Strokes are placed only after analysis, so the project has none.
    EXPECT_EQ(cancel.percents.size(), 3u);
    EXPECT_EQ(fresh.GetStrokeCount(), 0);
}

TEST_F(ImportJobTest, DuplicateNotesInNamesAreReportedAndStillImported)
{
    // The same note is written with different separators and once with text after it. Duplicates
    // are therefore found by the parsed note, C4 twice and F#3 three times, and not by equal
    // names.
    WriteWav(dir / "Harp_C4.wav", Pluck(60, 0.3));
    WriteWav(dir / "Harp-C4.wav", Pluck(60, 0.3));
    WriteWav(dir / "Harp_F#3.wav", Pluck(54, 0.3));
    WriteWav(dir / "Harp F#3.wav", Pluck(54, 0.3));
    WriteWav(dir / "Harp F#3 b.wav", Pluck(54, 0.3));
    ImportSettings settings;
    settings.mode = 3;
    settings.parseNames = true;
    settings.stackLayers = false;
    const std::vector<wxString> files = {Wx(dir / "Harp_C4.wav"), Wx(dir / "Harp-C4.wav"),
                                         Wx(dir / "Harp_F#3.wav"), Wx(dir / "Harp F#3.wav"),
                                         Wx(dir / "Harp F#3 b.wav")};
    EXPECT_EQ(Run(settings, files), kImportOk);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Input file duplicates");
    // The zones are listed by key and not by order of input: F#3 is key 54 and comes before C4,
    // key 60, although the C4 files were given first.
    EXPECT_EQ(ui.boxes[0].text, "Input file duplicates was found for zone: F#3 (3 files), C4 (2 files).\n\n"
                                "Samples will not be added from the duplicates.");
    EXPECT_EQ(Keys(), (std::vector<int>{54, 60}));
    // The three F#3 files end as three strokes of one zone, even with stackLayers off.
    EXPECT_EQ(project.GetZoneByRootKey(54)->GetStrokeCount(), 3);
    ExpectConsistent(project, dir / "dups.vsmpproj");
}

TEST_F(ImportJobTest, KeySequencesOverWhiteBlackAndDescendingKeys)
{
    struct SCase {
        int startKey, interval;
        std::vector<int> keys;
    };
    // An interval is normally a step in semitones and may be negative. The values 23 and 24 select
    // white and black keys instead, beginning with the first such key from the start key on: 61 is
    // black, so the white row begins at 62, and 60 is white, so the black row begins at 61.
    for (const SCase& c : {SCase{61, 23, {62, 64, 65, 67, 69, 71}}, SCase{60, 24, {61, 63, 66, 68, 70, 73}},
                           SCase{60, -2, {60, 58, 56, 54, 52, 50}}, SCase{40, 5, {40, 45, 50, 55, 60, 65}}}) {
        ImportSettings settings;
        settings.startKey = c.startKey;
        settings.interval = c.interval;
        std::vector<ImportCandidate> candidates(6);
        // Called directly and without a project, since the step works on the settings and the
        // candidates alone. The number of candidates sets the length of the row.
        CImportJob::assignSequentialNotes(settings, candidates);
        for (size_t i = 0; i < candidates.size(); ++i) {
            EXPECT_TRUE(candidates[i].hasNote);
            EXPECT_EQ(candidates[i].note, c.keys[i]) << c.startKey << "/" << c.interval << " #" << i;
            EXPECT_EQ(candidates[i].confidence, 2.0f);
        }
    }
}

TEST_F(ImportJobTest, SequenceOfFilesModeFive)
{
    std::vector<wxString> files;
    for (int i = 0; i < 4; ++i) {
        const std::filesystem::path p = dir / wxString::Format("s%d_C2.wav", i).ToStdString();
        WriteWav(p, Pluck(36, 0.4));
        files.push_back(Wx(p));
    }
    ImportSettings settings;
    settings.mode = 5;
    settings.importerType = 0;
    settings.startKey = 61;
    settings.interval = 23;
    EXPECT_EQ(Run(settings, files), kImportOk);
    // The names all say C2 and the audio sounds at key 36, yet the keys come from the sequence:
    // white keys from 61 on, handed out in the order of the list. Key 65 is the third of them and
    // so holds files[2].
    EXPECT_EQ(Keys(), (std::vector<int>{62, 64, 65, 67}));
    EXPECT_EQ(MediaOf(StrokeAt(65)), files[2]);
    ExpectConsistent(project, dir / "seq.vsmpproj");
}

TEST_F(ImportJobTest, ClampKeepsTheKeyboardAndLiftsLowNotes)
{
    std::vector<ImportCandidate> candidates(1500);
    // The notes run through 0 to 119 again and again, so the first 120 candidates have their index
    // as their note and the checks below can pick one by its note.
    for (size_t i = 0; i < candidates.size(); ++i)
        candidates[i].SetNote(static_cast<int>(i % 120), 2.0f);
    CImportJob::clampToKeyboard(candidates);
    ASSERT_EQ(candidates.size(), 1456u);
    // Note 3 is too low and is moved up to 17, and its confidence falls from 2 to 0 because the
    // key is no longer the one asked for. Candidate 17 had that note from the start and keeps its
    // confidence.
    EXPECT_EQ(candidates[3].note, 17);
    EXPECT_EQ(candidates[3].confidence, 0.0f);
    EXPECT_EQ(candidates[17].confidence, 2.0f);
    EXPECT_EQ(candidates[119].note, 119); // left to placement
}

TEST_F(ImportJobTest, AFullZoneSendsTheCandidateToTheNextEmptyKey)
{
    WriteWav(dir / "layer.wav", Pluck(60, 0.3));
    ImportSettings fill;
    fill.mode = 1;
    fill.startKey = 60;
    std::vector<wxString> sixteen;
    // The same file given sixteen times is enough to fill the zone: each entry of the list becomes
    // a stroke of its own.
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(Wx(dir / "layer.wav"));
    EXPECT_EQ(Run(fill, sixteen), kImportOk);
    ASSERT_EQ(project.GetZoneByRootKey(60)->GetStrokeCount(), 16);
    // Key 61 is taken too: the candidate goes on to 62.
    fill.startKey = 61;
    EXPECT_EQ(Run(fill, {Wx(dir / "layer.wav")}), kImportOk);

    WriteWav(dir / "Harp_C4.wav", Pluck(60, 0.3));
    ImportSettings settings;
    settings.mode = 4;
    settings.importerType = 0;
    // The name asks for C4, key 60, whose zone is full. The zone on 61 has only one stroke, but
    // the search looks for an empty key and not for a zone with room, so it ends at 62.
    settings.parseNames = true;
    EXPECT_EQ(Run(settings, {Wx(dir / "Harp_C4.wav")}), kImportOk);
    ASSERT_NE(StrokeAt(62), nullptr);
    EXPECT_EQ(MediaOf(StrokeAt(62)), Wx(dir / "Harp_C4.wav"));
    // A warning value of its own: 2 for a sample moved off a full zone, where a sample without a
    // pitch gets 1.
    EXPECT_EQ(StrokeAt(62)->GetParam(SP::kStrokeWarnInfo).AsInt(), 2);
    ExpectConsistent(project, dir / "full.vsmpproj");
}

TEST_F(ImportJobTest, NoEmptyKeyAnywhereIsAnInvalidZone)
{
    WriteWav(dir / "one.wav", Pluck(60, 0.3));
    ImportSettings fill;
    fill.mode = 1;
    fill.stackLayers = false;
    const int lowest = ModelLimits().GetLowestKey(), highest = ModelLimits().GetHighestKey();
    // One stroke on every key of the keyboard.
    for (int k = lowest; k <= highest; ++k) {
        fill.startKey = k;
        ASSERT_EQ(Run(fill, {Wx(dir / "one.wav")}), kImportOk);
    }
    // Shows that the runs really left a zone on each key; a gap would give the candidate below a
    // place to go.
    ASSERT_EQ(project.GetZoneCount(), highest - lowest + 1);

    // The placing step is called without the job's Run, so the test has to supply what Run would
    // otherwise have prepared: an importer with settings, and the candidates.
    CImporterAudio importer;
    ImportSettings settings;
    settings.mode = 4;
    settings.startKey = 40;
    importer.SetSettings(settings);
    CImportJob job(settings, nullptr);
    std::vector<ImportCandidate> candidates(1);
    candidates[0].path = Wx(dir / "one.wav");
    // A candidate made by hand needs its range set as well: 14400 frames are 0.3 s at 48000 Hz.
    candidates[0].stop = candidates[0].end = 14400;
    CSyncScope scope(&project);
    // The step itself returns an error when no key is left and empties the list of candidates. A
    // whole run in mode 4 tells the same case in a box and returns kImportOk.
    EXPECT_EQ(job.placeImportCandidates(project, importer, candidates), kImportInvalidZone);
    EXPECT_TRUE(candidates.empty());
    ExpectValidZones(project);
}

} // namespace
