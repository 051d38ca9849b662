// A project turned into codec input: key map, preset, category, one input per
// playable stroke with progress and cancel, and the output naming. Strokes
// render through a stand-in of the audio engine here.
#include "encode_fixture.h"
#include "project_fixture.h"

#include "kestor/coderun/project_input.h"
#include "kestor/product/output_formats.h"
#include "project/embedded_blocks.h"
#include "project/stroke.h"
#include "project/zone.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kestor::Codec;
using namespace Project;

namespace {

// A stroke rendered as a ramp: frame f of channel c is (id + f + c) / 4096.
class CRampSource : public ::Codec::IStrokeSource {
public:
    // The id is part of every sample, so a sample found in the output can be traced back to its
    // stroke.
    CRampSource(int id, int channels, int frames) : m_id(id), m_channels(channels), m_frames(frames) {}
    double GetRate() const override { return 35002.0; }
    int GetChannels() const override { return m_channels; }
    int GetSourceBitDepth() const override { return 16; }
    int GetStartSecondaryFrame() const override { return 10; }
    int GetLoopStartFrame() const override { return m_frames / 2; }
    int GetPlayEndFrame() const override { return m_frames; }
    // The position set here is where Read goes on from. The channel is only noted: Read delivers
    // all channels whichever one was chosen.
    int Begin(int channel, int frame) override
    {
        selected = channel;
        m_at = frame;
        return 0;
    }
    // Writes count frames with the channels interleaved, so out needs room for count * channels
    // floats. The position moves on, and a following call continues the ramp. Values stay below 1,
    // and as multiples of 1/4096 they are exact in a float.
    int Read(int count, float* out) override
    {
        for (int f = 0; f < count; ++f, ++m_at)
            for (int c = 0; c < m_channels; ++c)
                *out++ = static_cast<float>((m_id + m_at + c) % 4096) / 4096.0f;
        return 0;
    }
    void End() override {}
    int selected = -2;

private:
    int m_id, m_channels, m_frames, m_at = 0;
};

// Stands in for the audio engine: it needs nothing of a stroke but its id and opens no media file.
// The ids are noted when a source is asked for, not when it is read, so the list tells which
// strokes were requested and in what order.
class CRampRenderer : public ::Codec::IStrokeRenderer {
public:
    std::shared_ptr<::Codec::IStrokeSource> GetStroke(const CProject&, const CStroke& stroke) override
    {
        rendered.push_back(stroke.GetGlobalId());
        // With 300 frames the ramp source puts its loop start at 150 and its end at 300, which the
        // position checks below rely on.
        return std::make_shared<CRampSource>(stroke.GetGlobalId(), channels, 300);
    }
    std::vector<int> rendered;
    int channels = 2;
};

using CPercents = CoderunTest::CProgressRecorder;

// Three zones: two enabled with two strokes each (the first enabled), one disabled.
struct SProjectFixture {
    SProjectFixture()
    {
        CMediaFile* media = ProjectTest::AddMedia(project, L"/nowhere/a.wav");
        // The arguments after the project are root key, number of strokes, media, lowest note and
        // highest note, as the key map checks below confirm.
        CZone* z1 = ProjectTest::AddZone(project, 48, 2, media->GetId(), 40, 50);
        CZone* z2 = ProjectTest::AddZone(project, 60, 2, media->GetId(), 51, 70);
        CZone* z3 = ProjectTest::AddZone(project, 80, 1, media->GetId(), 71, 90);
        // Mode and playback are set on the second zone only, so the test can tell whether each
        // zone's own values reach the key map.
        z2->SetParam(ZoneParam::kZoneMode, ParamValue::Int32(2));
        z2->SetParam(ZoneParam::kZonePlayback, ParamValue::Int32(1));
        z3->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
        // The second stroke of the second zone is enabled too.
        (*(z2->StrokesBegin() + 1))->StoreParam(StrokeParam::kIsEnabled, ParamValue::Bool(true));
        // This is the only enabled stroke of the first zone, so it becomes layer 0 and input 0.
        // Its values are chosen to show conversions: a gain factor of 0.5 becomes about -6.02 dB,
        // and an attack of 10.6 becomes 11.
        CStroke* s = z1->StrokesBegin()->get();
        s->StoreParam(StrokeParam::kGain, ParamValue::Double(0.5));
        s->StoreParam(StrokeParam::kDetune, ParamValue::Int32(-7));
        s->StoreParam(StrokeParam::kStrokeType, ParamValue::Int32(2));
        s->StoreParam(StrokeParam::kLoopEnabled, ParamValue::Bool(true));
        s->StoreParam(StrokeParam::kAttackLen, ParamValue::Double(10.6));
        // Kept in order so that tests can switch zones on or off after the project is made.
        zones = {z1, z2, z3};
    }
    CProject project{L"Instrument"};
    std::vector<CZone*> zones;
};

} // namespace

TEST(ProjectInput, KeyMapAndInputsFollowThePlayableStrokes)
{
    SProjectFixture f;
    CRampRenderer renderer;
    CPercents progress;
    const SFormat format{4, 0, 2, 5};
    ::Codec::EncodeOutputFiles output(format, L"/lib/Choir_Soft_Warm 1.2");
    // The extension is appended after the whole name. The ".2" of the version is not taken for an
    // extension and replaced.
    EXPECT_EQ(output.GetOutputPath(), L"/lib/Choir_Soft_Warm 1.2.vsmp4");
    ::Codec::CProject2Struct conversion(format, f.project, &progress, renderer, {430, 99});
    ASSERT_EQ(conversion.Build(output), 0);

    SInstrument& in = conversion.GetInstrument();
    EXPECT_EQ(in.GetHeader().GetAppVersion(), 430u);
    EXPECT_EQ(in.GetHeader().GetAppBuild(), 99u);
    // The name is split at its underscores into main, sub and aux. The version behind the space
    // belongs to none of them and is read as 20 from "1.2".
    EXPECT_EQ(in.GetHeader().GetNameMain(), L"Choir");
    EXPECT_EQ(in.GetHeader().GetNameSub(), L"Soft");
    EXPECT_EQ(in.GetHeader().GetNameAux(), L"Warm");
    EXPECT_EQ(in.GetHeader().GetNameVersion(), 20u);
    EXPECT_FALSE(in.GetHeader().GetInstrumentFlag());

    const SKeyMap& map = in.GetKeyMap();
    // The project has three zones, but the disabled one gets no place in the key map at all.
    ASSERT_EQ(map.GetZoneCount(), 2);
    EXPECT_EQ(map.GetZone(0).GetRootKey(), 48);
    EXPECT_EQ(map.GetZone(0).GetBottomNote(), 40);
    EXPECT_EQ(map.GetZone(0).GetTopNote(), 50);
    // The second stroke of this zone is disabled and leaves no layer, while both strokes of the
    // next zone count. That makes 1 + 2 = 3 layers over the whole map.
    EXPECT_EQ(map.GetZone(0).GetLayerCount(), 1);
    EXPECT_EQ(map.GetZone(1).GetZoneMode(), 2);
    EXPECT_EQ(map.GetZone(1).GetPlayback(), 1);
    EXPECT_EQ(map.GetZone(1).GetLayerCount(), 2);
    ASSERT_EQ(map.GetLayerCount(), 3);
    EXPECT_NEAR(map.GetLayer(0).GetGain(), 20 * std::log10(0.5), 1e-9);
    EXPECT_EQ(map.GetLayer(0).GetDetune(), -7);

    const auto& inputs = conversion.GetInputs();
    ASSERT_EQ(inputs.Size(), 3u);
    // The renderer was asked for the three playable strokes only; disabled ones cost no rendering.
    EXPECT_EQ(renderer.rendered.size(), 3u);
    // Layers and inputs are tied together by stroke id, and here also stand in the same order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(inputs[static_cast<std::size_t>(i)].info->m_id, map.GetLayer(i).GetStrokeId()) << i;
    const SStrokeInfo& first = *inputs[0].info;
    EXPECT_EQ(first.m_type, 2);
    EXPECT_EQ(first.m_rootKey, 48);
    EXPECT_EQ(first.m_detune, -7);
    EXPECT_TRUE(first.m_loopEnabled);
    EXPECT_EQ(first.m_attackLength, 11);
    EXPECT_NEAR(first.m_gain, 20 * std::log10(0.5), 1e-5);
    // Input 1 is already the first stroke of the second zone, since the first zone supplied only
    // one.
    EXPECT_EQ(inputs[1].info->m_rootKey, 60);
    // The share of playable strokes done is cut to a whole percent: 1/3 gives 33 and 2/3 gives 66.
    // Disabled strokes are not counted, or 100 would not come with the third.
    EXPECT_EQ(progress.percents, (std::vector<int>{33, 66, 100}));

    // The rendered floats as integers at the source's bit depth, positions over both channels.
    const CSmpStream& stream = *inputs[0].stream;
    const SStrokeAudio& audio = stream.GetInfo();
    EXPECT_EQ(audio.m_rate, 35002);
    EXPECT_EQ(audio.m_channels, 2);
    EXPECT_EQ(audio.m_bits, 16);
    // Frame positions are multiplied by the two channels: 10 becomes 20, 150 becomes 300 and 300
    // becomes 600.
    EXPECT_EQ(audio.m_secondStart, 20);
    EXPECT_EQ(audio.m_loopStart, 300);
    EXPECT_EQ(audio.m_playEnd, 600);
    ASSERT_EQ(stream.GetSize(), 600u);
    std::int32_t sample = 0;
    // Position 201 is frame 100, second channel, in the interleaved stream. The ramp value there
    // is (id + 100 + 1) / 4096, wrapped at 4096.
    stream.Read(&sample, 1, 2 * 100 + 1);
    const int id = first.m_id;
    EXPECT_EQ(sample,
              CSmpStreamBridge::ToSample(static_cast<float>((id + 100 + 1) % 4096) / 4096.0f, 32767.0));

    ASSERT_TRUE(in.HasCategory());
    ASSERT_TRUE(in.HasPreset());
}

TEST(ProjectInput, PresetValuesByFormatAndDynamics)
{
    // The v fields are the expected preset values at the index in their name, and c3 is the
    // expected code at index 3.
    struct SCase {
        const char* name;
        SFormat format;
        bool dynamics;
        int decay, velTimbre;
        std::uint32_t v1, v2, v12, v16, c3;
    };
    // Decay alone decides v1 and v2, and timbre alone v12 and v16. The row of defaults shows it:
    // decay 5 gives 0 and 127 as in the first row, timbre 0 gives 127 and 0 as in the second.
    const SCase cases[] = {
        {"decay 5, timbre 5", {4, 0, 2, 5}, true, 5, 5, 0, 127, 25, 99, 1},
        {"decay 0, timbre 0", {4, 0, 2, 5}, true, 0, 0, 59, 0, 127, 0, 1},
        {"decay 3, timbre 2", {2, 0, 1, 0}, true, 3, 2, 96, 0, 62, 80, 1},
        // Out of the six-entry tables: held at the last entry.
        {"decay 9, timbre 40", {4, 0, 2, 5}, true, 9, 40, 0, 127, 25, 99, 1},
        // Dynamics off: kinds 3 and 4 take the defaults (decay 5, timbre 0), kind 2 the values.
        {"defaults for kind 3", {3, 0, 2, 12}, false, 1, 4, 0, 127, 127, 0, 0},
        {"values for kind 2", {2, 0, 1, 0}, false, 1, 4, 72, 0, 38, 93, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh project for each case keeps the settings of one row from reaching the next.
        SProjectFixture f;
        // The values have to be stored before Build, which works out the preset.
        f.project.GetPreset().GetStoredParams().Set(PresetParam::kDecay, ParamValue::Int32(c.decay));
        f.project.GetPreset().GetStoredParams().Set(PresetParam::kVelTimbre, ParamValue::Int32(c.velTimbre));
        f.project.SetInstrumentParam(InstrumentParam::kCategoryDynamicsEnable, ParamValue::Bool(c.dynamics));
        CRampRenderer renderer;
        ::Codec::EncodeOutputFiles output(c.format, L"/lib/x");
        ::Codec::CProject2Struct conversion(c.format, f.project, nullptr, renderer, {});
        ASSERT_EQ(conversion.Build(output), 0);
        // Asserted first because the next line dereferences the preset.
        ASSERT_TRUE(conversion.GetInstrument().HasPreset());
        const SPresetBlock& p = *conversion.GetInstrument().GetPreset();
        EXPECT_EQ(p.m_values.m_values[1], c.v1);
        EXPECT_EQ(p.m_values.m_values[2], c.v2);
        EXPECT_EQ(p.m_values.m_values[12], c.v12);
        EXPECT_EQ(p.m_values.m_values[16], c.v16);
        // This value is 64 in every case, whatever the decay, timbre, dynamics or format.
        EXPECT_EQ(p.m_values.m_values[19], 64u);
        // This code follows the dynamics switch itself. It is 0 for kind 2 with dynamics off, even
        // though that kind still takes the stored decay and timbre.
        EXPECT_EQ(p.m_codes.m_codes[3], c.c3);
    }
    // Kind 3 up to revision 10 has no preset; kind 1 no names.
    SProjectFixture f;
    CRampRenderer renderer;
    const SFormat old{3, 0, 1, 10};
    ::Codec::CProject2Struct noPreset(old, f.project, nullptr, renderer, {});
    // The output object is a temporary that lives only until Build returns; the checks afterwards
    // read the conversion alone.
    ASSERT_EQ(noPreset.Build(::Codec::EncodeOutputFiles(old, L"/lib/A_B_C")), 0);
    EXPECT_FALSE(noPreset.GetInstrument().HasPreset());
    const SFormat first{1, 0, 1, 0};
    ::Codec::CProject2Struct kind1(first, f.project, nullptr, renderer, {});
    ASSERT_EQ(kind1.Build(::Codec::EncodeOutputFiles(first, L"/lib/A_B_C v2")), 0);
    // The path does hold a name in three parts, yet a kind 1 header stays without it.
    EXPECT_EQ(kind1.GetInstrument().GetHeader().GetNameMain(), L"");
    // The fixture gave this zone mode 2. Kind 1 does not carry the mode over, so it reads 0.
    EXPECT_EQ(kind1.GetInstrument().GetKeyMap().GetZone(1).GetZoneMode(), 0);
}

TEST(ProjectInput, CancelStopsBeforeTheNextStroke)
{
    SProjectFixture f;
    CRampRenderer renderer;
    CPercents progress;
    const SFormat format{3, 1, 2, 12};
    ::Codec::CProject2Struct conversion(format, f.project, &progress, renderer, {});
    // On one thread each stroke's handle is made just before it renders.
    conversion.SetThreadCount(1);
    // The callback can be set only now: the conversion needs the recorder when it is constructed,
    // and the callback needs the conversion. It cancels at the first report, before the second
    // stroke is begun.
    progress.onPercent = [&](int) { conversion.Cancel(); };
    // Build returns 1 when it was cancelled and 0 when it ran to its end.
    EXPECT_EQ(conversion.Build(::Codec::EncodeOutputFiles(format, L"/lib/x")), 1);
    EXPECT_EQ(renderer.rendered.size(), 1u);
    // The stroke finished before the cancel stays in the list, so a cancelled build can leave some
    // inputs behind.
    EXPECT_EQ(conversion.GetInputs().Size(), 1u);
    // On the worker pool no stroke starts after the cancel; the build ends the same way.
    CPercents pooled;
    ::Codec::CProject2Struct parallel(format, f.project, &pooled, renderer, {});
    parallel.SetThreadCount(3);
    pooled.onPercent = [&](int) { parallel.Cancel(); };
    EXPECT_EQ(parallel.Build(::Codec::EncodeOutputFiles(format, L"/lib/x")), 1);
    // After the cancel no further progress is reported, although three threads were at work.
    EXPECT_EQ(pooled.percents.size(), 1u);

    // The flag is tested before every stroke, playable or not: a cancel after
    // the last playable stroke still ends the build while a disabled one follows,
    SProjectFixture g;
    CPercents late;
    ::Codec::CProject2Struct trailing(format, g.project, &late, renderer, {});
    // With this fixture 100 is reported after the third playable stroke, while the stroke of the
    // disabled third zone has yet to be tested. The cancel is still seen there.
    late.onPercent = [&](int percent) {
        if (percent == 100)
            trailing.Cancel();
    };
    EXPECT_EQ(trailing.Build(::Codec::EncodeOutputFiles(format, L"/lib/x")), 1);
    // and has no effect once the last stroke was tested.
    g.zones[2]->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
    CPercents last;
    ::Codec::CProject2Struct done(format, g.project, &last, renderer, {});
    // Now that the third zone is enabled, its stroke is the fourth playable one and the last of
    // all. At 100 no test of the flag is left, and the build succeeds.
    last.onPercent = [&](int percent) {
        if (percent == 100)
            done.Cancel();
    };
    EXPECT_EQ(done.Build(::Codec::EncodeOutputFiles(format, L"/lib/x")), 0);
    // One stroke from the first zone, two from the second and one from the third.
    EXPECT_EQ(done.GetInputs().Size(), 4u);

    // All zones disabled: no zones, no inputs, success.
    SProjectFixture h;
    // Only the zones are switched off; their strokes keep their own settings. A disabled zone is
    // thus enough to leave out all its strokes.
    for (CZone* zone : h.zones)
        zone->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(false));
    ::Codec::CProject2Struct none(format, h.project, nullptr, renderer, {});
    EXPECT_EQ(none.Build(::Codec::EncodeOutputFiles(format, L"/lib/x")), 0);
    EXPECT_EQ(none.GetInstrument().GetKeyMap().GetZoneCount(), 0);
    EXPECT_TRUE(none.GetInputs().Empty());
}

TEST(ProjectInput, OutputNames)
{
    const SFormat v3{3, 0, 2, 12};
    const SFormat v2{2, 0, 1, 0};
    ::Codec::EncodeOutputFiles saved(v3, L"/ignored", true, L"/songs/Choir_v2.vproj", L"vproj");
    // For a saved project the folder argument plays no part. The path is the project's own, with
    // its extension replaced by that of the format.
    EXPECT_EQ(saved.GetOutputPath(), L"/songs/Choir_v2.vsmp3");
    EXPECT_EQ(saved.GetNameMain(), L"Choir");
    // A part missing from the name reads as a single space, not as an empty string.
    EXPECT_EQ(saved.GetNameSub(), L" ");
    // "v2" has no major number and is taken as 1.2, which gives major 1 and minor 20. It is also
    // dropped from the name, leaving "Choir".
    EXPECT_EQ(saved.GetMajorVersion(), 1);
    EXPECT_EQ(saved.GetMinorVersion(), 20);
    ::Codec::EncodeOutputFiles fresh(v2, L"/out", false, L"Untitled", L"vproj");
    // A project never saved has only a title, which is joined to the folder. Kind 2 takes the
    // extension without a number.
    EXPECT_EQ(fresh.GetOutputPath(), L"/out/Untitled.vsmp");
    EXPECT_EQ(fresh.GetNameMain(), L"Untitled");
    EXPECT_EQ(::Codec::GetGenerateFormats().size(), 5u);
    EXPECT_EQ(::Codec::GetGenerateFormats()[::Codec::DEFAULT_GENERATE_FORMAT].format, (SFormat{3, 1, 2, 12}));
}

// The library of a generate lies beside the project file, or for a project
// never saved in the folder given; a folder that is empty (a setting never
// made), relative or the root is no place for one: the run gets no path.
TEST(ProjectInput, TheLibraryGoesBesideTheProjectOrIntoTheGivenFolderOnly)
{
    const SFormat v3{3, 1, 2, 12};
    struct SCase {
        const wchar_t* folder;
        bool saved;
        const wchar_t* project;
        const wchar_t* library;
    };
    // The last two rows apply the folder rule to a saved project: its own folder is missing or the
    // root, and the usable "/media" is not taken instead. A slash at the end of the given folder
    // is not doubled.
    for (const SCase& c : {SCase{L"/media", true, L"/songs/Bells.vproj", L"/songs/Bells.vsmp3"},
                           SCase{L"", true, L"/songs/Bells.vproj", L"/songs/Bells.vsmp3"},
                           SCase{L"/media", false, L"Instrument", L"/media/Instrument.vsmp3"},
                           SCase{L"/media/", false, L"Instrument", L"/media/Instrument.vsmp3"},
                           SCase{L"", false, L"Instrument", L""},
                           SCase{L"Libraries", false, L"Instrument", L""},
                           SCase{L"/", false, L"Instrument", L""},
                           SCase{L"/media", true, L"Bells.vproj", L""},
                           SCase{L"/media", true, L"/Bells.vproj", L""}}) {
        SCOPED_TRACE(testing::Message() << "folder '" << wxString(c.folder) << "', saved " << c.saved << " as "
                                        << wxString(c.project));
        const ::Codec::EncodeOutputFiles output(v3, c.folder, c.saved, c.project, L"vproj");
        // Compared as UTF-8 strings so that a failed row prints both paths as readable text.
        EXPECT_EQ(output.GetOutputPath().utf8_string(), wxString(c.library).utf8_string());
    }
}

// The formats offered for generating are the program's one output-format
// list, each with the extension of its generation; the copy outlives the list.
TEST(ProjectInput, GenerateFormatsAreTheOutputFormatList)
{
    using Kestor::Product::COutputFormatList;
    const auto& offered = ::Codec::GetGenerateFormats();
    const COutputFormatList& list = COutputFormatList::Get();
    ASSERT_EQ(offered.size(), static_cast<std::size_t>(list.GetCount()));
    // Listed in the order of the formats. The first two share "vsmp" and the next two "vsmp3", so
    // an extension alone does not tell which format was chosen.
    const wchar_t* extensions[] = {L"vsmp", L"vsmp", L"vsmp3", L"vsmp3", L"vsmp4"};
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(offered[static_cast<std::size_t>(i)].label, list.GetFormat(i).name);
        const SFormat& f = offered[static_cast<std::size_t>(i)].format;
        const Kestor::Product::SFormatSpec& spec = list.GetSpec(i);
        // The four fields are compared in order: version as kind, then variant, word kind and the
        // fourth number.
        EXPECT_EQ(f, (SFormat{spec.version, spec.variant, spec.wordKind, spec.fourth}));
        ::Codec::EncodeOutputFiles output(f, L"/out/Harp");
        EXPECT_EQ(output.GetOutputPath(), wxString(L"/out/Harp.") + extensions[i]);
    }
    // The list reference taken above must not be used from here on. The label read next has to
    // come from the formats' own copy.
    COutputFormatList::Destroy();
    EXPECT_EQ(::Codec::GetGenerateFormats()[4].label, L"v4 (vsmp4)");
}
