// A whole generate: a project over WAV files written here is rendered
// through the audio engine, turned into codec input and encoded on the worker
// pool into a library file of every offered format; the file reads back with
// its container header and checksum, and decodes to the rendered strokes.
#include "audio_fixture.h"
#include "encode_fixture.h"

#include "kestor/coderun/project_input.h"
#include "kestor/coderun/stroke_render.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace CoderunTest;
namespace fs = std::filesystem;
namespace SP = Project::StrokeParam;

class GenerateTest : public AudioTest::CAudioTest {};

// The same project is built and encoded anew for every offered format. Each decoded stroke is
// compared with the input that the conversion made for that same format.
TEST_F(GenerateTest, EveryOfferedFormatDecodesToTheRenderedStrokes)
{
    AudioTest::CProjectBuilder builder;
    // Only the third file already has the rate of 35002 that each input must have below. The other
    // two have to be converted on the way.
    const int rates[] = {44100, 48000, 35002};
    std::vector<Project::CStroke*> strokes;
    for (int i = 0; i < 3; ++i) {
        const std::string path = File("s" + std::to_string(i) + ".wav");
        // The middle file is mono and its neighbours are stereo, so one library holds both.
        const int channels = i == 1 ? 1 : 2;
        AudioTest::WriteWav(path, rates[i], channels,
                            AudioTest::Sine(12000, channels, rates[i], 220 + 110 * i), false);
        const int media = builder.AddMedia(path, rates[i]);
        // The pointers are kept in the order of creation so that a stroke can still be changed
        // after it was added. The keys come out as 40, 52 and 64.
        strokes.push_back(builder.AddStroke(media, 40 + 12 * i, 0, 12000, 200, 11000));
    }
    // A looped stroke.
    AudioTest::CProjectBuilder::Set(strokes[0], SP::kLoopEnabled, 1);
    // The loop covers 6000 to 6000 + 2000 = 8000, so it ends exactly at the stop that is set
    // below.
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
        // Build fills both the instrument and the inputs, so it has to succeed before either is
        // read. One input is expected for each of the three strokes.
        ASSERT_EQ(conversion.Build(output), 0);
        ASSERT_EQ(conversion.GetInputs().Size(), 3u);

        CTestRun run(format, output.GetOutputPath());
        // The run takes what the conversion holds, and the inputs are read again after it for the
        // comparison. The conversion therefore has to live until the end of the loop body.
        ASSERT_EQ(run.Start(conversion.GetInstrument(), conversion.GetInputs()), 0);
        ASSERT_TRUE(RunToEnd(run));
        ASSERT_EQ(run.results, std::vector<int>{0}) << EncodeResultText(run.results.at(0));

        // The reader takes its path from the same object as the writer, so the extension that goes
        // with each format needs no mention here.
        const fs::path file(output.GetOutputPath().ToStdString());
        SReadLibrary lib;
        ASSERT_TRUE(ReadLibrary(file, lib)) << lib.openCode;
        EXPECT_EQ(lib.meta.GetTypeTag(), Kestor::FileStream::CTag("vsmp"));
        // The 30 is the version in the file name: "1.3" gives its minor digit times ten. The same
        // number is expected in the instrument header below.
        EXPECT_EQ(lib.meta.GetVersion(), GetFileVersion(format, 30));
        EXPECT_EQ(lib.meta.GetName(), L"Piano_Soft_Near 1.3");
        // This shows only that a checksum was recorded; its value is not compared on this line.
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
            // Strokes are matched by id, not by position. The assertion has to come first, because
            // the lookup below dereferences what it finds.
            ASSERT_EQ(lib.strokes.count(input.info->m_id), 1u);
            const CodecTest::SStroke rendered = StrokeOfInput(input);
            EXPECT_EQ(input.stream->GetInfo().m_rate, 35002);
            // Two empty or very short strokes could agree without proving anything, so a minimum
            // length is required before the samples are compared.
            EXPECT_GT(rendered.playEnd, 1000);
            EXPECT_TRUE(SameSamples(rendered, *lib.strokes[input.info->m_id])) << input.info->m_id;
        }
    }
}

// The strokes of a generate render on the worker pool: every input, its
// information and each of its samples, is the one a render on one thread
// makes, in the same order.
TEST_F(GenerateTest, StrokesRenderedOnThePoolAreThoseOfOneThread)
{
    AudioTest::CProjectBuilder builder;
    // Seven strokes are more than the four threads used below, so the pool cannot simply give each
    // stroke a thread of its own.
    const int rates[] = {44100, 48000, 35002, 96000, 44100, 48000, 44100};
    for (int i = 0; i < 7; ++i) {
        const std::string path = File("p" + std::to_string(i) + ".wav");
        const int channels = i % 3 == 1 ? 1 : 2;
        // Length and pitch differ for every file, from 9000 and 110 up to 12000 and 440. Strokes
        // that changed places would therefore show up as a difference.
        AudioTest::WriteWav(path, rates[i], channels,
                            AudioTest::Sine(9000 + 500 * i, channels, rates[i], 110 + 55 * i), false);
        const int media = builder.AddMedia(path, rates[i]);
        Project::CStroke* stroke = builder.AddStroke(media, 36 + 7 * i, 0, 9000 + 500 * i, 100 * i, 8000);
        // Strokes 0, 2, 4 and 6 are looped, with lengths of 1500, 1520, 1540 and 1560, so plain
        // and looped strokes are mixed on the pool.
        if (i % 2 == 0) {
            AudioTest::CProjectBuilder::Set(stroke, SP::kLoopEnabled, 1);
            AudioTest::CProjectBuilder::Set(stroke, SP::kLoopStart, 4000);
            AudioTest::CProjectBuilder::Set(stroke, SP::kLoopLengthLong, 1500 + 10 * i);
        }
    }
    const SFormat format{4, 0, 2, 5};
    ::Codec::CAudioStrokeRenderer renderer;
    VeskTest::CScratchDir out;
    // Both conversions take their names from this one object and share the renderer, so the thread
    // count is the only setting that differs between them.
    const ::Codec::EncodeOutputFiles output(format, wxString::FromUTF8((out / "Pool").string()));
    ::Codec::CProject2Struct alone(format, builder.Get(), nullptr, renderer, {430, 7});
    alone.SetThreadCount(1);
    ASSERT_EQ(alone.Build(output), 0);
    ::Codec::CProject2Struct pooled(format, builder.Get(), nullptr, renderer, {430, 7});
    pooled.SetThreadCount(4);
    ASSERT_EQ(pooled.Build(output), 0);
    // Both sizes are asserted before the loop indexes the two lists side by side.
    ASSERT_EQ(alone.GetInputs().Size(), 7u);
    ASSERT_EQ(pooled.GetInputs().Size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const SStrokeInput& a = alone.GetInputs()[i];
        const SStrokeInput& b = pooled.GetInputs()[i];
        EXPECT_EQ(a.info->m_id, b.info->m_id);
        const SStrokeAudio& x = a.stream->GetInfo();
        const SStrokeAudio& y = b.stream->GetInfo();
        // Seven fields are compared in one expression, so a failure names the stroke by its index
        // but not the field.
        EXPECT_EQ(std::tie(x.m_rate, x.m_channels, x.m_bits, x.m_secondStart, x.m_loopStart, x.m_playEnd, x.m_peak),
                  std::tie(y.m_rate, y.m_channels, y.m_bits, y.m_secondStart, y.m_loopStart, y.m_playEnd, y.m_peak))
            << i;
        // Each buffer has the size of its own stream. Streams of different length then give
        // unequal vectors, not a read past the end.
        std::vector<std::int32_t> sa(a.stream->GetSize()), sb(b.stream->GetSize());
        a.stream->Read(sa.data(), static_cast<std::uint32_t>(sa.size()), 0);
        b.stream->Read(sb.data(), static_cast<std::uint32_t>(sb.size()), 0);
        EXPECT_GT(sa.size(), 1000u);
        EXPECT_TRUE(sa == sb) << "stroke " << i;
    }
}
