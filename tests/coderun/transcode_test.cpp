// Batch transcoding: libraries written by the encode run converted into each
// other generation with their samples kept, output names and folders, failed
// inputs, cancel, and the receiver's texts and percentages.
#include "transcode_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace CoderunTest;
using namespace Kestor::Transcode;
namespace fs = std::filesystem;

namespace {

// The conversion tests write their input libraries to a scratch folder, hand them to a CTestBatch
// together with an SReceiver, and read the outputs back to compare them with what was written.
// Start() either refuses with a non-zero code at once or returns 0; after that RunToEnd() has to
// pump events before results, percentages or files can be checked. GetOutputFiles() gives planned
// paths, so it can be asked before the run and after a failure too. Where several inputs go into
// one batch, their differing layer counts can show which input an output came from.
fs::path Fs(const wxString& path)
{
    return fs::path(path.ToStdString(wxConvUTF8));
}

// Keeps the calls in order, in vectors rather than single values: comparing results with {0} then
// proves that the end was reported exactly once. The batch holds a pointer to its receiver, so the
// tests declare the receiver first and it outlives the batch.
struct SReceiver : ITranscode {
    void OnTranscodeDone(int result, const SEncodeStatistics& statistics) override
    {
        results.push_back(result);
        lastStatistics = statistics;
    }
    void OnTranscodeProgress(int percent) override { percents.push_back(percent); }
    void OnTranscodeMessage(int code, const wxString& text) override { messages.emplace_back(code, text); }
    std::vector<int> results;
    std::vector<int> percents;
    std::vector<std::pair<int, wxString>> messages;
    SEncodeStatistics lastStatistics;
};

// One format for each kind, the kind being the first number. Kinds 1 and 2 share the extension
// "vsmp", so a file's name alone does not tell them apart.
const SFormat kTranscodeGenerations[] = {{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 2, 12}, {4, 0, 2, 5}};

// Makes the folder but not the file; the caller writes to the returned path. Name "a" with a kind
// 3 format in folder "one" gives one/a.vsmp3.
fs::path LibraryIn(const fs::path& folder, const std::string& name, const SFormat& format)
{
    fs::create_directories(folder);
    return folder / (name + "." + CTranscodeMulti::ExtensionOf(format).ToStdString());
}

} // namespace

TEST(Transcode, EveryGenerationIntoEveryOtherKeepsTheSamples)
{
    const STranscodeTarget base{{7, 301}, {}};
    for (const SFormat& from : kTranscodeGenerations) {
        // A new folder for each source kind, so no output of an earlier source can pass for one of
        // this round.
        VeskTest::CScratchDir dir;
        SRunSetup setup(3, 2, 5000);
        const fs::path input = LibraryIn(dir / "D", "a", from);
        ASSERT_TRUE(WriteLibrary(from, input, setup));
        for (const SFormat& to : kTranscodeGenerations) {
            if (to.kind == from.kind)
                continue;
            SCOPED_TRACE(testing::Message() << "kind " << from.kind << " into kind " << to.kind);
            STranscodeTarget target = base;
            target.format = to;
            SReceiver receiver;
            CTestBatch batch(receiver, target, {Wx(input)}, true);
            ASSERT_EQ(batch.Start(), 0);
            // From kind 3 or 4, the targets 1 and 2 both lead to D/vsmp/a.vsmp. The second
            // conversion is expected to replace the first one's file, not to choose another name;
            // the format check below shows that it did.
            const fs::path expected = dir / "D" / CTranscodeMulti::ExtensionOf(to).ToStdString() /
                                      ("a." + CTranscodeMulti::ExtensionOf(to).ToStdString());
            ASSERT_EQ(batch.GetOutputFiles().size(), 1u);
            EXPECT_EQ(Fs(batch.GetOutputFiles()[0]), expected);
            ASSERT_TRUE(batch.RunToEnd());
            ASSERT_EQ(receiver.results, std::vector<int>{0}) << batch.GetResultText(receiver.results[0]);
            EXPECT_EQ(receiver.percents, std::vector<int>{100});
            EXPECT_GT(receiver.lastStatistics.outputBytes, 0);

            SReadLibrary lib;
            ASSERT_TRUE(ReadLibrary(expected, lib)) << lib.openCode;
            EXPECT_EQ(lib.format, to);
            // Only the two newest generations keep the converting program's identification.
            EXPECT_EQ(lib.instrument.GetHeader().GetConverterId(), to.kind >= 3 ? 7u : 0u);
            EXPECT_EQ(lib.instrument.GetHeader().GetConverterBuild(), to.kind >= 3 ? 301u : 0u);
            ASSERT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), 3);
            for (const SGeneratedStroke& s : setup.strokes) {
                // This must stop the test when the stroke is missing: the lookup with [] on the
                // next line would insert an empty entry and dereference it.
                ASSERT_EQ(lib.strokes.count(s.info.m_id), 1u);
                EXPECT_TRUE(SameSamples(s.stroke, *lib.strokes[s.info.m_id])) << s.info.m_id;
            }
        }
    }
}

TEST(Transcode, BatchesReportPercentagesAndStopAtAFailedInput)
{
    VeskTest::CScratchDir dir;
    const SFormat from{3, 0, 2, 12};
    std::vector<wxString> good;
    for (const char* name : {"a", "b", "c"}) {
        SRunSetup setup(2);
        const fs::path path = LibraryIn(dir / name, name, from);
        ASSERT_TRUE(WriteLibrary(from, path, setup));
        good.push_back(Wx(path));
    }
    {
        SReceiver receiver;
        CTestBatch batch(receiver, {{1, 1}, {4, 0, 2, 5}}, good, false);
        ASSERT_EQ(batch.Start(), 0);
        // The refused call must not disturb the batch under way: one result and three percentages
        // are still expected below.
        EXPECT_EQ(batch.Start(), 4); // busy
        EXPECT_EQ(batch.GetResultText(4), wxString(L"Busy"));
        ASSERT_TRUE(batch.RunToEnd());
        EXPECT_EQ(receiver.results, std::vector<int>{0});
        // One report follows each finished input. The share is rounded down before it is
        // multiplied: 100 / 3 = 33, then 33, 66, 99, so three inputs do not reach 100.
        EXPECT_EQ(receiver.percents, (std::vector<int>{33, 66, 99}));
        ASSERT_EQ(batch.GetOutputFiles().size(), 3u);
        for (const wxString& out : batch.GetOutputFiles()) {
            EXPECT_TRUE(fs::exists(Fs(out))) << out;
            EXPECT_EQ(Fs(out).extension(), ".vsmp4");
        }
        // The private folder outlives the batch, so the test removes it by hand.
        fs::remove_all(Fs(batch.GetOutputFiles()[0]).parent_path());
    }
    {
        // The second input is a container of something else: the first
        // output is complete, the batch stops with the decode text.
        const fs::path foreign = LibraryIn(dir / "f", "b", from);
        ASSERT_TRUE(WriteContainer(foreign, std::vector<std::uint8_t>(64, 'x')));
        SReceiver receiver;
        // These outputs go beside their sources, where the block above wrote nothing, so a file
        // found there now comes from this batch.
        CTestBatch batch(receiver, {{1, 1}, {4, 0, 2, 5}}, {good[0], Wx(foreign), good[2]}, true);
        ASSERT_EQ(batch.Start(), 0);
        ASSERT_TRUE(batch.RunToEnd());
        ASSERT_EQ(receiver.results, std::vector<int>{2});
        EXPECT_EQ(batch.GetResultText(2), wxString(L"Decode error: File format not recognized"));
        // Only the first of the three inputs was finished; the failed one adds no percentage.
        EXPECT_EQ(receiver.percents, std::vector<int>{33});
        EXPECT_TRUE(fs::exists(Fs(batch.GetOutputFiles()[0])));
        EXPECT_FALSE(fs::exists(Fs(batch.GetOutputFiles()[1])));
        EXPECT_FALSE(fs::exists(Fs(batch.GetOutputFiles()[2])));
    }
}

TEST(Transcode, InputsOfTheSameNameKeepTheirOwnOutputs)
{
    VeskTest::CScratchDir dir;
    const SFormat from{3, 0, 2, 12};
    // The numbers are layer counts and mark the inputs: an output with the wrong count was made
    // from, or overwritten by, another input.
    SRunSetup two(2), three(3), four(4);
    const fs::path a1 = LibraryIn(dir / "one", "a", from);
    const fs::path a2 = LibraryIn(dir / "two", "a", from);
    const fs::path a3 = dir / "two" / "a.vsmp"; // the same name beside it, another extension
    ASSERT_TRUE(WriteLibrary(from, a1, two));
    ASSERT_TRUE(WriteLibrary(from, a2, three));
    ASSERT_TRUE(WriteLibrary({2, 0, 1, 0}, a3, four));
    // In a private folder all three outputs would meet as a.vsmp4; beside the sources only the
    // second and third would, both in two/vsmp4.
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "beside the sources" : "private folder");
        SReceiver receiver;
        CTestBatch batch(receiver, {{1, 1}, {4, 0, 2, 5}}, {Wx(a1), Wx(a2), Wx(a3)}, beside);
        ASSERT_EQ(batch.Start(), 0);
        ASSERT_TRUE(batch.RunToEnd());
        ASSERT_EQ(receiver.results, std::vector<int>{0});
        const auto& outputs = batch.GetOutputFiles();
        ASSERT_EQ(outputs.size(), 3u);
        const int layers[] = {2, 3, 4};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Fs(outputs[i]).filename(), "a.vsmp4");
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(outputs[i], outputs[j]);
            SReadLibrary lib;
            ASSERT_TRUE(ReadLibrary(Fs(outputs[i]), lib)) << outputs[i];
            EXPECT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), layers[i]) << outputs[i];
        }
        if (!beside)
            fs::remove_all(Fs(outputs[0]).parent_path());
    }
}

// Names that differ only in a case a stick does not tell apart: the dotless
// "\u0131" upper-cases to "I", the long "\u017F" folds to "s". A comparison by
// the user's locale keeps each pair apart (it lower-cases "I" to "i", and
// "\u0131" and "\u017F" are lower case already); on a stick each pair would be
// one file. The later of each pair gets a folder of its own, named after its
// place in the batch.
TEST(Transcode, OutputsWhoseNamesMeetOnAStickKeepTheirOwnFolders)
{
    VeskTest::CScratchDir dir;
    const SFormat from{3, 0, 2, 12};
    const std::string names[] = {"P\u0131ano", "PIANO", "Ba\u017Fs", "BASS"};
    std::vector<wxString> inputs;
    int layers = 2;
    for (const std::string& name : names) {
        SRunSetup setup(layers++);
        // All four inputs lie in one folder, so the test needs a file system that keeps these
        // names apart.
        const fs::path path = LibraryIn(dir / "D", name, from);
        ASSERT_TRUE(WriteLibrary(from, path, setup));
        inputs.push_back(Wx(path));
    }
    for (bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside the sources" : "private folder");
        SReceiver receiver;
        CTestBatch batch(receiver, {{1, 1}, {4, 0, 2, 5}}, inputs, beside);
        ASSERT_EQ(batch.Start(), 0);
        ASSERT_TRUE(batch.RunToEnd());
        ASSERT_EQ(receiver.results, std::vector<int>{0});
        const auto& outputs = batch.GetOutputFiles();
        ASSERT_EQ(outputs.size(), 4u);
        // The first input meets no earlier name and so gets no folder of its own; its parent is
        // the batch's top folder, and removing that also takes the folders "2" and "4".
        const fs::path folder = beside ? dir / "D" / "vsmp4" : Fs(outputs[0]).parent_path();
        // Places count from 1: "PIANO" is the second input and goes to 2/PIANO.vsmp4, "BASS" the
        // fourth and goes to 4/BASS.vsmp4.
        const fs::path expected[] = {folder / "P\u0131ano.vsmp4", folder / "2" / "PIANO.vsmp4",
                                     folder / "Ba\u017Fs.vsmp4", folder / "4" / "BASS.vsmp4"};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(Fs(outputs[i]), expected[i]);
            SReadLibrary lib;
            ASSERT_TRUE(ReadLibrary(Fs(outputs[i]), lib)) << outputs[i];
            // The inputs were written with 2, 3, 4 and 5 layers, so output i has i + 2.
            EXPECT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), static_cast<int>(i) + 2) << outputs[i];
        }
        if (!beside)
            fs::remove_all(folder);
    }
}

TEST(Transcode, FailuresLeaveNoOutput)
{
    VeskTest::CScratchDir dir;
    const SFormat from{4, 0, 2, 5};
    SRunSetup setup(3, 2, 8000);
    const fs::path good = LibraryIn(dir / "g", "good", from);
    ASSERT_TRUE(WriteLibrary(from, good, setup));
    const fs::path damaged = LibraryIn(dir / "d", "damaged", from);
    fs::copy_file(good, damaged);
    {
        // Opened for reading as well, since writing alone would empty the file. One byte in the
        // middle is overwritten and the length stays; the block closes the stream, so the byte is
        // on disk before the batch reads the file.
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
        f.put('\x5a');
    }
    const STranscodeTarget target{{1, 1}, {3, 0, 2, 12}};

    // A damaged input: refused when it is opened, with its text.
    {
        SReceiver receiver;
        CTestBatch batch(receiver, target, {Wx(damaged)}, true);
        // The failure is the return value of Start() alone. Pending events are pumped below to
        // show that no result reaches the receiver later.
        EXPECT_EQ(batch.Start(), 2);
        EXPECT_EQ(batch.GetResultText(2), wxString(L"Decode error: Unable to open input file"));
        EXPECT_FALSE(fs::exists(Fs(batch.GetOutputFiles()[0])));
        VeskTest::PumpPendingEvents();
        EXPECT_TRUE(receiver.results.empty());
    }
    // Cancelled while decoding, and while encoding.
    for (bool duringEncode : {false, true}) {
        SCOPED_TRACE(duringEncode ? "during the encode" : "during the decode");
        SReceiver receiver;
        CTestBatch batch(receiver, target, {Wx(good)}, true);
        // Replaces the two threads set by the CTestBatch constructor, so fewer jobs can be under
        // way when the cancel comes.
        batch.SetThreadCount(1);
        // CBatchEncode::OnJobDone clears this flag before it calls Cancel(), so the batch is
        // cancelled once, after the first finished encode job.
        batch.runs->cancelOnFirstEncodedStroke = duringEncode;
        ASSERT_EQ(batch.Start(), 0);
        // No events have been pumped since Start(), so the cancel meets the batch in its decode.
        if (!duringEncode)
            batch.Cancel();
        ASSERT_TRUE(batch.RunToEnd());
        if (duringEncode) {
            ASSERT_EQ(receiver.results, std::vector<int>{3});
            EXPECT_EQ(batch.GetResultText(3), wxString(L"Encode error: Encoding cancelled by user"));
        } else {
            // The code tells which half was running: 2 for the decode, 3 for the encode. A
            // cancelled decode has only the general failure text, while the encode names the
            // cancel.
            ASSERT_EQ(receiver.results, std::vector<int>{2});
            EXPECT_EQ(batch.GetResultText(2), wxString(L"Decode error: Decode failed"));
        }
        EXPECT_TRUE(receiver.percents.empty());
        EXPECT_FALSE(fs::exists(Fs(batch.GetOutputFiles()[0])));
        // The folder itself stays, but nothing partly written may be left in it. is_empty throws
        // when the folder is missing, so this also requires that it was made.
        EXPECT_TRUE(fs::is_empty(Fs(batch.GetOutputFiles()[0]).parent_path()));
    }
    // The output folder cannot be made: a file holds its name.
    {
        fs::create_directories(dir / "h");
        fs::copy_file(good, dir / "h" / "good.vsmp4");
        // The temporary stream is closed at the end of this statement, so the file already blocks
        // the folder's name when the batch starts.
        std::ofstream(dir / "h" / "vsmp3") << "x";
        SReceiver receiver;
        CTestBatch batch(receiver, target, {Wx(dir / "h" / "good.vsmp4")}, true);
        EXPECT_EQ(batch.Start(), 1);
        EXPECT_EQ(batch.GetResultText(1), wxString(L"File error"));
        // This failure is told twice: as the code Start() returns, and as a message with the same
        // code that names the folder.
        ASSERT_EQ(receiver.messages.size(), 1u);
        EXPECT_EQ(receiver.messages[0].first, 1);
        EXPECT_EQ(receiver.messages[0].second, L"Unable to create folder '" + Wx(dir / "h" / "vsmp3") + L"'");
    }
}

TEST(Transcode, TextsAndAnEmptyBatch)
{
    SReceiver receiver;
    CTestBatch batch(receiver, {{1, 1}, {4, 0, 2, 5}}, {}, true);
    EXPECT_EQ(batch.GetResultText(0), wxString(L"Success"));
    EXPECT_EQ(batch.GetResultText(1), wxString(L"File error"));
    // Codes outside the known ones, negative ones included, get a text as well, and no run is
    // needed to ask for it.
    EXPECT_EQ(batch.GetResultText(7), wxString(L"Unknown error"));
    EXPECT_EQ(batch.GetResultText(-1), wxString(L"Unknown error"));
    // Kind 0 is none of the four generations and falls back to "vsmp3".
    const std::pair<int, const wchar_t*> extensions[] = {
        {1, L"vsmp"}, {2, L"vsmp"}, {3, L"vsmp3"}, {4, L"vsmp4"}, {0, L"vsmp3"}};
    for (const auto& [kind, ext] : extensions)
        EXPECT_EQ(CTranscodeMulti::ExtensionOf({kind, 0, 0, 0}), wxString(ext));
    ASSERT_EQ(batch.Start(), 0);
    // Even with nothing to convert, the receiver is not called from inside Start(); the single
    // success arrives while events are pumped.
    EXPECT_TRUE(receiver.results.empty());
    ASSERT_TRUE(batch.RunToEnd());
    EXPECT_EQ(receiver.results, std::vector<int>{0});
    EXPECT_TRUE(batch.GetOutputFiles().empty());
}
