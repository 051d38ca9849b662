// Import of WAV files with "sect" chunks into a real project.
#include <gtest/gtest.h>

#include <memory>

#include "import/import_job.h"
#include "import/import_messages.h"
#include "import/import_result.h"
#include "import/importer_sect.h"
#include "import_files.h"
#include "import_fixtures.h"
#include "project/file/project_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "test_support.h"

namespace {

using namespace ImportFixtures;
using namespace Project;
namespace SP = Project::StrokeParam;

using SSectEntry = Sect::SEntry;

struct SSectChunk {
    int32_t reference = 1000;
    int32_t decayA = 0;
    int32_t decayB = 0;
    int count = -1; // -1: the number of entries
    int size = -1;  // -1: the whole layout of 11300 bytes
    std::vector<SSectEntry> entries;
};

void PutAt(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

Bytes SectBytes(const SSectChunk& c)
{
    Bytes b(Sect::kLayoutSize, 0xEE); // the bytes not read hold something
    PutAt(b, 2, c.reference);
    PutAt(b, 148, c.decayA);
    PutAt(b, 152, c.decayB);
    const int count = c.count < 0 ? static_cast<int>(c.entries.size()) : c.count;
    b[298] = static_cast<uint8_t>(count & 0xFF);
    b[299] = static_cast<uint8_t>((count >> 8) & 0xFF);
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const size_t at = Sect::kHeaderSize + i * Sect::kEntrySize;
        const SSectEntry& e = c.entries[i];
        PutAt(b, at, e.start);
        PutAt(b, at + 4, e.loopStart);
        PutAt(b, at + 8, e.crossFadeStart);
        PutAt(b, at + 12, e.loopEnd);
        PutAt(b, at + 16, e.end);
        PutAt(b, at + 32, e.level);
        b[at + 40] = e.loop ? 1 : 0;
    }
    if (c.size >= 0)
        b.resize(static_cast<size_t>(c.size));
    return b;
}

class SectImportTest : public ::testing::Test {
protected:
    SectImportTest() : project(wxString::FromUTF8((dir / "p.vsmpproj").string()))
    {
        settings.importerType = 2;
        settings.mode = 3;
        settings.parseNames = true;
    }

    wxString Write(const std::string& name, const std::vector<SSectChunk>& chunks, int frames = 96000,
                   int channels = 1, int rate = 48000)
    {
        std::vector<SChunk> after;
        for (const SSectChunk& c : chunks)
            after.push_back({"sect", SectBytes(c)});
        const auto path = dir / name;
        WriteWavInts(path, rate, channels, 16,
                     std::vector<int32_t>(static_cast<size_t>(frames * channels), 100), after);
        return wxString::FromUTF8(path.string());
    }

    int Import(const wxString& path)
    {
        std::unique_ptr<CImporter> importer = CImporter::Create(2);
        EXPECT_EQ(importer->GetType(), 2);
        EXPECT_EQ(importer->GetFormatName(), "SECT");
        importer->SetSettings(settings);
        importer->SetProgress(&sink);
        CSyncScope scope(&project);
        return importer->ImportFile(path, project);
    }

    std::vector<const CStroke*> StrokesAt(int key) const
    {
        std::vector<const CStroke*> list;
        if (const CZone* zone = project.GetZoneByRootKey(key))
            for (const auto& s : zone->GetStrokes())
                list.push_back(s.get());
        return list;
    }

    static double Num(const CStroke* s, int id) { return s->GetParam(id).GetNumber(); }

    // The zone rules hold, and saved and read back the project is the same.
    void ExpectSavesAndLoadsBack() { ImportTest::ExpectConsistent(project, dir / "saved.vsmpproj"); }

    VeskTest::CScratchDir dir;
    CProject project;
    ImportSettings settings;
    ImportTest::CProgress sink;
    ImportTest::CRecordingUI boxes;
};

TEST_F(SectImportTest, EveryEntryOfEveryChunkBecomesAStrokeOnTheFileKey)
{
    SSectChunk first;
    first.decayA = 4800;
    first.decayB = 9600;
    first.entries = {
        {1000, 3000, 2500, 9000, 20000, 1000, true}, // begins at 0 (1000 - 2400)
        {5000, 6000, 6000, 6000, 30000, 500, true},  // loop end = loop start; half the reference
        {40000, 0, 0, 0, 60000, 2000, false},
    };
    SSectChunk second;
    second.reference = 4000;
    second.entries = {{70000, 0, 0, 0, 90000, 4000, false}};
    const wxString path = Write("Harp_C4.wav", {first, second});
    ASSERT_EQ(Import(path), kImportOk);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(sink.messages.empty());

    ASSERT_EQ(project.GetMediaCount(), 1);
    const CMediaFile* media = project.FindMediaByName(path);
    ASSERT_NE(media, nullptr);
    const auto strokes = StrokesAt(60);
    ASSERT_EQ(strokes.size(), 4u);
    EXPECT_EQ(project.GetZoneCount(), 1);
    for (const CStroke* s : strokes) {
        EXPECT_EQ(Num(s, SP::kFileID), media->GetId());
        EXPECT_EQ(Num(s, SP::kStrokeType), 0);
    }
    // Ordered by the zone, so find each by its start.
    auto byStart = [&](double start) -> const CStroke* {
        for (const CStroke* s : strokes)
            if (Num(s, SP::kStart) == start)
                return s;
        ADD_FAILURE() << "no stroke starts at " << start;
        return strokes[0];
    };
    const CStroke* a = byStart(1000);
    EXPECT_EQ(Num(a, SP::kBegin), 0);
    EXPECT_EQ(Num(a, SP::kStop), 20000);
    EXPECT_EQ(Num(a, SP::kEnd), 20000);
    EXPECT_TRUE(a->GetParam(SP::kLoopEnabled).AsBool());
    EXPECT_EQ(Num(a, SP::kLoopStart), 3000);
    EXPECT_EQ(Num(a, SP::kLoopLengthLong), 6000);
    EXPECT_EQ(Num(a, SP::kLoopXFadeLengthLong), 6500);
    EXPECT_DOUBLE_EQ(Num(a, SP::kLoopDecay), (4800.0 + 9600.0) * 0.5 / 48000);
    EXPECT_EQ(Num(a, SP::kStrength), 0); // level equal to the reference

    const CStroke* b = byStart(5000);
    EXPECT_EQ(Num(b, SP::kBegin), 2600);
    EXPECT_EQ(Num(b, SP::kLoopLengthLong), 0);
    EXPECT_EQ(Num(b, SP::kLoopXFadeLengthLong), 0);
    EXPECT_NEAR(Num(b, SP::kStrength), -6021, 1);

    const CStroke* c = byStart(40000);
    EXPECT_FALSE(c->GetParam(SP::kLoopEnabled).AsBool());
    EXPECT_NEAR(Num(c, SP::kStrength), 6021, 1);
    EXPECT_EQ(Num(byStart(70000), SP::kStrength), 0); // the second chunk's own reference

    EXPECT_EQ(sink.percents.front(), 0);
    EXPECT_EQ(sink.percents.back(), 100);
    ExpectSavesAndLoadsBack();
}

// A SECT file of any rate: each stroke keeps its second start as far after
// its start as the program keeps it in a file of that rate (92 frames at
// 44.1 kHz, as long a time at a higher rate: 100.14 frames at 48 kHz,
// 200.27 at 96 kHz, rounded up), looped or not.
TEST_F(SectImportTest, TheSecondStartKeepsTheDistanceOfTheFilesRate)
{
    const struct {
        int rate;
        const char* name;
        int key;
        double distance;
    } rows[] = {
        {44100, "Harp_C4.wav", 60, 92}, {48000, "Harp_D4.wav", 62, 101}, {96000, "Harp_E4.wav", 64, 201}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        SSectChunk chunk;
        chunk.entries = {{1000, 3000, 3000, 9000, 20000, 1000, true}, {30000, 0, 0, 0, 50000, 1000, false}};
        ASSERT_EQ(Import(Write(r.name, {chunk}, 96000, 1, r.rate)), kImportOk);
        const auto strokes = StrokesAt(r.key);
        ASSERT_EQ(strokes.size(), 2u);
        for (const CStroke* s : strokes) {
            EXPECT_EQ(Num(s, SP::kStartSecondary), Num(s, SP::kStart) + r.distance) << Num(s, SP::kStart);
            EXPECT_EQ(project.GetSecondaryStartDistance(*s), r.distance);
        }
        EXPECT_EQ(Num(strokes[0], SP::kLoopStart), 3000);
    }
}

TEST_F(SectImportTest, ImportingAgainReplacesTheStrokesOfTheFirstImport)
{
    SSectChunk chunk;
    chunk.entries = {{1000, 0, 0, 0, 20000, 1000, false}, {30000, 0, 0, 0, 50000, 800, false}};
    const wxString path = Write("Pad_D3.wav", {chunk});
    ASSERT_EQ(Import(path), kImportOk);
    ASSERT_EQ(Import(path), kImportOk);
    EXPECT_EQ(project.GetMediaCount(), 1);
    EXPECT_EQ(StrokesAt(50).size(), 2u);
    EXPECT_EQ(project.GetStrokeCount(), 2);
    ExpectSavesAndLoadsBack();
}

TEST_F(SectImportTest, NoEntriesOrMediaModeAddOnlyTheMediaFile)
{
    SSectChunk none;
    none.count = 0;
    SSectChunk negative;
    negative.count = -5;
    negative.reference = 0; // not looked at without entries
    ASSERT_EQ(Import(Write("a.wav", {none, negative})), kImportOk);
    EXPECT_EQ(project.GetMediaCount(), 1);
    EXPECT_EQ(project.GetStrokeCount(), 0);

    SSectChunk one;
    one.entries = {{1000, 0, 0, 0, 20000, 1000, false}};
    settings.mode = 0;
    sink.percents.clear();
    ASSERT_EQ(Import(Write("b.wav", {one})), kImportOk);
    EXPECT_EQ(project.GetMediaCount(), 2);
    EXPECT_EQ(project.GetStrokeCount(), 0);
    EXPECT_TRUE(sink.percents.empty());

    // Without a note in the name: the start key and the settings' stroke type.
    settings.mode = 3;
    settings.startKey = 40;
    settings.strokeType = 2;
    ASSERT_EQ(Import(Write("c.wav", {one})), kImportOk);
    const auto strokes = StrokesAt(40);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(Num(strokes[0], SP::kStrokeType), 2);
}

TEST_F(SectImportTest, EntriesPastTheAudioAreReportedAndSkipped)
{
    SSectChunk chunk;
    chunk.entries = {{1000, 0, 0, 0, 20000, 1000, false},
                     {1000, 0, 0, 0, 96001, 1000, false},        // one frame past the file
                     {-10, 0, 0, 0, 2000, 1000, false},          // before the file
                     {9000, 0, 0, 0, 8000, 1000, false},         // ends before it starts
                     {1000, 500, 500, 900, 2000, 1000, true},    // loop before the start
                     {1000, 1500, 1500, 1400, 2000, 1000, true}, // loop end before loop start
                     {1000, 1500, 1500, 2100, 2000, 1000, true}, // loop past the end
                     {1000, 1500, 1500, 2000, 2000, 1000, true}, // loop up to the end
                     {50000, 0, 0, 0, 96000, 1000, false}};
    ASSERT_EQ(Import(Write("Bass_A1.wav", {chunk})), kImportOk);
    EXPECT_EQ(StrokesAt(33).size(), 3u);
    ASSERT_EQ(sink.messages.size(), 6u);
    for (const wxString& m : sink.messages)
        EXPECT_EQ(m, "WARNING: SECT-data seems corrupt");
    EXPECT_EQ(sink.percents, (std::vector<int>{0, 0, 11, 22, 33, 44, 55, 66, 77, 88, 100}));
}

// An entry whose level is 0 or below has no strength: it is skipped with the
// warning of the other bad entries, and the good entries of the file are
// imported; a count above the 250 entries there is room for reads 250.
TEST_F(SectImportTest, EntriesWithoutALevelAreReportedAndSkipped)
{
    SSectEntry good{1000, 0, 0, 0, 20000, 1000, false};
    SSectEntry silent = good;
    silent.level = 0;
    SSectEntry negative = good;
    negative.level = -7;
    SSectChunk chunk;
    chunk.entries = {good, silent, negative, good};
    ASSERT_EQ(Import(Write("Bass_A1.wav", {chunk})), kImportOk);
    EXPECT_EQ(StrokesAt(33).size(), 2u);
    EXPECT_EQ(sink.messages, (std::vector<wxString>(2, "WARNING: SECT-data seems corrupt")));
    EXPECT_TRUE(boxes.boxes.empty());

    sink.messages.clear();
    SSectChunk many{1000, 0, 0, 30000, -1, {good}}; // 250 entries read: one good, 249 of level 0
    ASSERT_EQ(Import(Write("Keys_C3.wav", {many})), kImportOk);
    EXPECT_EQ(StrokesAt(48).size(), 1u);
    EXPECT_EQ(sink.messages.size(), 249u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SectImportTest, DamagedChunksAreRefusedWithTheirReasonAndChangeNothing)
{
    SSectEntry good{1000, 0, 0, 0, 20000, 1000, false};
    struct {
        const char* name;
        SSectChunk chunk;
        const char* reason;
    } cases[] = {
        {"reference0.wav", {0, 0, 0, -1, -1, {good}}, "reference level"},
        {"referenceNeg.wav", {-1000, 0, 0, -1, -1, {good}}, "reference level"},
        {"short.wav", {1000, 0, 0, 3, 300 + 2 * 44, {good, good, good}}, "fewer than its 3 entries"},
        {"header.wav", {1000, 0, 0, -1, 200, {good}}, "too few for its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        // A good chunk before the damaged one: nothing of the file is imported.
        SSectChunk before;
        before.entries = {good};
        const wxString path = Write(c.name, {before, c.chunk});
        EXPECT_EQ(Import(path), kImportParseError);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Unable to open audio file");
        EXPECT_TRUE(boxes.boxes[0].text.StartsWith("Unable to open " + path + "."));
        EXPECT_NE(boxes.boxes[0].text.Find(c.reason), wxNOT_FOUND) << boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].icon, EMessageIcon::kError);
        EXPECT_EQ(project.GetMediaCount(), 0);
        EXPECT_EQ(project.GetStrokeCount(), 0);
    }
}

TEST_F(SectImportTest, FilesThatCannotBeReadAreRefused)
{
    // Missing: the chunk file cannot be opened.
    const wxString missing = wxString::FromUTF8((dir / "missing.wav").string());
    EXPECT_EQ(Import(missing), kImportParseError);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.StartsWith("Unable to open " + missing + "."));

    // A RIFF form without sample data, and a file of three channels: not playable WAV files.
    Bytes riff;
    AudioFixtures::PutId(riff, "RIFF");
    AudioFixtures::PutLe32(riff, 4);
    AudioFixtures::PutId(riff, "AVI ");
    AudioFixtures::WriteFile(dir / "video.wav", riff);
    EXPECT_EQ(Import(wxString::FromUTF8((dir / "video.wav").string())), kImportFileAccess);
    SSectChunk chunk;
    chunk.entries = {{1000, 0, 0, 0, 2000, 1000, false}};
    EXPECT_EQ(Import(Write("three.wav", {chunk}, 4800, 3)), kImportFileAccess);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_NE(boxes.boxes[2].text.Find("3 channels"), wxNOT_FOUND);
    // Three channels of a coding the reader does not take (mu-law, format
    // code 7): the channel count is told, as the audio-file reader tells it,
    // not the coding.
    const wxString muLaw = Write("three-mulaw.wav", {chunk}, 4800, 3);
    {
        Bytes file = AudioFixtures::ReadAll(dir / "three-mulaw.wav");
        ASSERT_EQ(file[20], 1); // the format code: PCM
        file[20] = 7;
        AudioFixtures::WriteFile(dir / "three-mulaw.wav", file);
    }
    EXPECT_EQ(Import(muLaw), kImportFileAccess);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[3].text,
              "Unable to open " + muLaw + ".\n\nThe file has 3 channels; only files of one or two channels can be used.");
    EXPECT_EQ(project.GetMediaCount(), 0);

    // The other slots do nothing.
    std::unique_ptr<CImporter> importer = CImporter::Create(2);
    ImportCandidate candidate;
    std::vector<ImportCandidate> list;
    EXPECT_EQ(importer->PlaceCandidate(candidate, project), 0);
    EXPECT_EQ(importer->AnalyseFile(missing, project, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(SectChunk, ParsesTheLayoutAndNeverReadsPastTheData)
{
    SSectChunk c;
    c.entries = {{1, 2, 3, 4, 5, 6, true}};
    Bytes b = SectBytes(c);
    Sect::SChunkData data;
    wxString reason;
    ASSERT_TRUE(Sect::ParseChunk(b.data(), b.size(), data, reason));
    ASSERT_EQ(data.entries.size(), 1u);
    const Sect::SEntry& e = data.entries[0];
    EXPECT_EQ(e.start, 1);
    EXPECT_EQ(e.loopStart, 2);
    EXPECT_EQ(e.crossFadeStart, 3);
    EXPECT_EQ(e.loopEnd, 4);
    EXPECT_EQ(e.end, 5);
    EXPECT_EQ(e.level, 6);
    EXPECT_TRUE(e.loop);
    // Exactly the bytes the one entry needs (checked by the sanitizer).
    std::vector<uint8_t> exact(b.begin(), b.begin() + 344);
    EXPECT_TRUE(Sect::ParseChunk(exact.data(), exact.size(), data, reason));
    std::vector<uint8_t> cut(b.begin(), b.begin() + 343);
    EXPECT_FALSE(Sect::ParseChunk(cut.data(), cut.size(), data, reason));
    EXPECT_FALSE(Sect::ParseChunk(nullptr, 0, data, reason));
}

// Through the import job: type 2 asks for the SECT importer; a folder of a
// SECT file beside plain audio gives the plain files to the same importer,
// which leaves a file without "sect" chunk with its media file only.
TEST_F(SectImportTest, TheJobImportsSectFilesWhenTypeTwoIsAsked)
{
    SSectChunk chunk;
    chunk.entries = {{1000, 3000, 2500, 9000, 20000, 1000, true}, {30000, 0, 0, 0, 60000, 500, false}};
    const wxString sect = Write("Bell_G4.wav", {chunk});
    const wxString plain = Write("Room.wav", {});
    {
        CSyncScope scope(&project);
        CImportJob job(settings, &sink);
        wxArrayString files;
        files.Add(sect);
        files.Add(plain);
        EXPECT_EQ(job.Run(files, project), kImportOk);
    }
    EXPECT_EQ(StrokesAt(67).size(), 2u);
    EXPECT_EQ(project.GetMediaCount(), 2);
    EXPECT_EQ(project.GetStrokeCount(), 2);
    ExpectSavesAndLoadsBack();
}

} // namespace
