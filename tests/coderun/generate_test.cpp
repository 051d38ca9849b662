// A whole generate: a project over WAV files written here is rendered
// through the audio engine, turned into codec input and encoded on the worker
// pool into a library file of every offered format; the file reads back with
// its container header and checksum, and decodes to the rendered strokes.
#include "audio_fixture.h"
#include "encode_fixture.h"

#include "kestor/coderun/project_input.h"
#include "kestor/coderun/stroke_render.h"

#include <gtest/gtest.h>

using namespace CoderunTest;
namespace fs = std::filesystem;
namespace SP = Project::StrokeParam;

class GenerateTest : public AudioTest::CAudioTest {};

TEST_F(GenerateTest, EveryOfferedFormatDecodesToTheRenderedStrokes)
{
    AudioTest::CProjectBuilder builder;
    const int rates[] = {44100, 48000, 35002};
    std::vector<Project::CStroke*> strokes;
    for (int i = 0; i < 3; ++i) {
        const std::string path = File("s" + std::to_string(i) + ".wav");
        const int channels = i == 1 ? 1 : 2;
        AudioTest::WriteWav(path, rates[i], channels,
                            AudioTest::Sine(12000, channels, rates[i], 220 + 110 * i), false);
        const int media = builder.AddMedia(path, rates[i]);
        strokes.push_back(builder.AddStroke(media, 40 + 12 * i, 0, 12000, 200, 11000));
    }
    // A looped stroke.
    AudioTest::CProjectBuilder::Set(strokes[0], SP::kLoopEnabled, 1);
    AudioTest::CProjectBuilder::Set(strokes[0], SP::kLoopStart, 6000);
    AudioTest::CProjectBuilder::Set(strokes[0], SP::kLoopLengthLong, 2000);
    AudioTest::CProjectBuilder::Set(strokes[0], SP::kLoopXFadeLengthLong, 0);
    AudioTest::CProjectBuilder::Set(strokes[0], SP::kStop, 8000);

    ::Codec::CAudioStrokeRenderer renderer;
    for (const ::Codec::SGenerateFormat& offered : ::Codec::GetGenerateFormats()) {
        const SFormat format = offered.format;
        SCOPED_TRACE(testing::Message() << "format " << offered.label.ToStdString());
        VeskTest::CScratchDir out;
        ::Codec::EncodeOutputFiles output(format, wxString::FromUTF8((out / "Piano_Soft_Near 1.3").string()));
        ::Codec::CProject2Struct conversion(format, builder.Get(), nullptr, renderer, {430, 7});
        ASSERT_EQ(conversion.Build(output), 0);
        ASSERT_EQ(conversion.GetInputs().Size(), 3u);

        CTestRun run(format, output.GetOutputPath());
        ASSERT_EQ(run.Start(conversion.GetInstrument(), conversion.GetInputs()), 0);
        ASSERT_TRUE(RunToEnd(run));
        ASSERT_EQ(run.results, std::vector<int>{0}) << EncodeResultText(run.results.at(0));

        const fs::path file(output.GetOutputPath().ToStdString());
        SReadLibrary lib;
        ASSERT_TRUE(ReadLibrary(file, lib)) << lib.openCode;
        EXPECT_EQ(lib.meta.GetTypeTag(), Kestor::FileStream::CTag("vsmp"));
        EXPECT_EQ(lib.meta.GetVersion(), GetFileVersion(format, 30));
        EXPECT_EQ(lib.meta.GetName(), L"Piano_Soft_Near 1.3");
        EXPECT_NE(lib.meta.GetCRC(), Kestor::FileStream::CMetaData::NO_CRC);
        // The variant is a kind-3 distinction; the other kinds read back as variant 0.
        EXPECT_EQ(lib.format.kind, format.kind);
        EXPECT_EQ(lib.format.wordKind, format.wordKind);
        if (format.kind == 3) {
            EXPECT_EQ(lib.format.variant, format.variant);
        }
        EXPECT_EQ(lib.instrument.GetHeader().GetNameMain(), L"Piano");
        EXPECT_EQ(lib.instrument.GetHeader().GetNameVersion(), 30u);
        ASSERT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), 3);
        for (const SStrokeInput& input : conversion.GetInputs()) {
            ASSERT_EQ(lib.strokes.count(input.info->m_id), 1u);
            const CodecTest::SStroke rendered = StrokeOfInput(input);
            EXPECT_EQ(input.stream->GetInfo().m_rate, 35002);
            EXPECT_GT(rendered.playEnd, 1000);
            EXPECT_TRUE(SameSamples(rendered, *lib.strokes[input.info->m_id])) << input.info->m_id;
        }
    }
}
