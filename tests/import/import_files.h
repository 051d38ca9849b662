// Audio files, signals, a scripted user interface and progress sink, and the
// consistency checks of the import tests: every file is written by the test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../audiofile/audio_fixtures.h"
#include "../pitch/tones.h"
#include "import/import_messages.h"
#include "import/import_settings.h"
#include "kestor/product/limits.h"
#include "project/file/project_file.h"
#include "project/manager/shell_hooks.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone_stroke_fixers.h"

namespace ImportTest {

using AudioFixtures::Bytes;

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline wxString Wx(const std::filesystem::path& p)
{
    return wxString::FromUTF8(p.string());
}

// Interleaved float samples as PCM bytes of the bit depth, little- or big-endian.
inline Bytes PcmBytes(const std::vector<float>& samples, int bits, bool bigEndian)
{
    Bytes out;
    const int bytes = bits / 8;
    out.reserve(samples.size() * bytes);
    const double full = std::ldexp(1.0, bits - 1);
    for (float s : samples) {
        const double scaled = std::clamp(static_cast<double>(s) * full, -full, full - 1);
        uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(std::lround(scaled)));
        if (bits == 8)
            v += 0x80; // WAV's 8-bit samples are unsigned
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            out.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
        }
    }
    return out;
}

struct SAudio {
    std::vector<float> samples; // interleaved
    int channels = 1;
    int rate = 48000;
    int bits = 16;
    int Frames() const { return static_cast<int>(samples.size()) / channels; }
};

inline void WriteWav(const std::filesystem::path& path, const SAudio& a)
{
    AudioFixtures::SWaveShape s;
    s.channels = static_cast<uint16_t>(a.channels);
    s.rate = static_cast<uint32_t>(a.rate);
    s.bits = static_cast<uint16_t>(a.bits);
    s.payload = PcmBytes(a.samples, a.bits, false);
    if (s.payload.empty())
        s.frames = 0;
    WriteBytes(path, AudioFixtures::MakeWave(s));
}

inline void WriteAiff(const std::filesystem::path& path, const SAudio& a)
{
    AudioFixtures::SAiffShape s;
    s.channels = static_cast<uint16_t>(a.channels);
    s.rate = static_cast<uint32_t>(a.rate);
    s.bits = static_cast<uint16_t>(a.bits);
    s.frames = static_cast<uint32_t>(a.Frames());
    s.payload = PcmBytes(a.samples, a.bits, true);
    WriteBytes(path, AudioFixtures::MakeAiff(s));
}

// Seconds of a decaying plucked tone on the key, then silence to the end.
inline SAudio Pluck(int key, double seconds, int rate = 48000, double tail = 0.0)
{
    SAudio a;
    a.rate = rate;
    a.samples = PitchTones::Tone(PitchTones::EWave::kPluck, PitchTones::KeyFrequency(key), rate,
                                 static_cast<int>(seconds * rate));
    a.samples.resize(a.samples.size() + static_cast<size_t>(tail * rate), 0.0f);
    return a;
}

// Noise at the level (dB of full scale), the same seed every time.
inline void AddNoise(std::vector<float>& samples, double db, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    const float level = static_cast<float>(std::pow(10.0, db / 20.0));
    for (float& s : samples)
        s += level * dist(gen);
}

// Plucked notes of noteSeconds each with gaps between them, over noise at
// -70 dB: a multi-sample recording. attacks receives the first frame of every note.
inline SAudio Plucks(const std::vector<int>& keys, double noteSeconds, double gapSeconds, int rate,
                     std::vector<int>& attacks)
{
    SAudio a;
    a.rate = rate;
    const size_t gap = static_cast<size_t>(gapSeconds * rate);
    a.samples.assign(gap, 0.0f);
    for (int key : keys) {
        attacks.push_back(static_cast<int>(a.samples.size()));
        std::vector<float> note = PitchTones::Tone(PitchTones::EWave::kPluck, PitchTones::KeyFrequency(key),
                                                   rate, static_cast<int>(noteSeconds * rate));
        // The string is damped at the end of the note.
        const size_t fade = static_cast<size_t>(0.05 * rate);
        for (size_t i = 0; i < fade; ++i)
            note[note.size() - fade + i] *= static_cast<float>(fade - i) / static_cast<float>(fade);
        a.samples.insert(a.samples.end(), note.begin(), note.end());
        a.samples.insert(a.samples.end(), gap, 0.0f);
    }
    AddNoise(a.samples, -70);
    return a;
}

// A user interface that records the boxes the import shows.
class CRecordingUI : public IProjectUI {
public:
    struct SBox {
        wxString caption;
        wxString text;
        EMessageIcon icon;
    };
    CRecordingUI() : m_previous(SetImportUI(this)) {}
    ~CRecordingUI() override { SetImportUI(m_previous); }
    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override
    {
        boxes.push_back({caption, text, icon});
    }
    EAnswer Ask(const wxString&, const wxString&, bool) override { return EAnswer::kNo; }
    bool ChooseFileToOpen(const SFileDialogRequest&, wxString&) override { return false; }
    bool ChooseFileToSave(const SFileDialogRequest&, wxString&, bool&) override { return false; }
    void SetTitle(const wxString&) override {}
    void EnableUI(bool) override {}
    void SetProgress(int) override {}

    int Count(const wxString& caption) const
    {
        return static_cast<int>(
            std::count_if(boxes.begin(), boxes.end(), [&](const SBox& b) { return b.caption == caption; }));
    }

    std::vector<SBox> boxes;

private:
    IProjectUI* m_previous;
};

// A progress sink that answers "cancel" at the report with the index given.
class CProgress : public IImportProgress {
public:
    explicit CProgress(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    bool OnProgress(int percent) override
    {
        percents.push_back(percent);
        return static_cast<int>(percents.size()) - 1 != m_cancelAt;
    }
    void OnMessage(const wxString& text) override { messages.push_back(text); }

    std::vector<int> percents;
    std::vector<wxString> messages;

private:
    int m_cancelAt;
};

// The zone rules every project must keep after an import: zones on the
// keyboard in descending root-key order, key ranges that hold their root and
// do not overlap between enabled zones, at most 16 strokes and one enabled
// stroke per zone, strokes with ordered positions on media files of the
// project.
inline void ExpectValidZones(Project::CProject& project)
{
    using namespace Project;
    EXPECT_EQ(CValidateZones(&project).GetResult(), 0);
    const Kestor::Product::CLimits& limits = ModelLimits();
    int previousRoot = 1 << 20;
    int previousBottom = 1 << 20;
    for (const auto& zone : project.GetZones()) {
        const int root = zone->GetParam(ZoneParam::kRootKey).AsInt();
        const int bottom = zone->GetParam(ZoneParam::kBtmNote).AsInt();
        const int top = zone->GetParam(ZoneParam::kTopNote).AsInt();
        EXPECT_GE(root, limits.GetLowestKey());
        EXPECT_LE(root, limits.GetHighestKey());
        EXPECT_LT(root, previousRoot) << "zones out of order";
        EXPECT_LE(bottom, root);
        EXPECT_GE(top, root);
        if (zone->GetParam(ZoneParam::kIsEnabled).AsBool()) {
            EXPECT_LT(top, previousBottom) << "key ranges overlap at " << root;
            previousBottom = bottom;
        }
        previousRoot = root;
        EXPECT_GE(zone->GetStrokeCount(), 1);
        EXPECT_LE(zone->GetStrokeCount(), limits.GetMaxStrokesPerZone());
        int enabled = 0;
        for (int i = 0; i < zone->GetStrokeCount(); ++i) {
            const CStroke* s = zone->GetStrokeAt(i);
            enabled += s->GetParam(StrokeParam::kIsEnabled).AsBool() ? 1 : 0;
            const double begin = s->GetParam(StrokeParam::kBegin).GetNumber();
            const double start = s->GetParam(StrokeParam::kStart).GetNumber();
            const double stop = s->GetParam(StrokeParam::kStop).GetNumber();
            const double end = s->GetParam(StrokeParam::kEnd).GetNumber();
            EXPECT_LE(0, begin);
            EXPECT_LE(begin, start);
            EXPECT_LE(start, stop);
            EXPECT_LE(stop, end);
            EXPECT_NE(project.GetMedia(s->GetParam(StrokeParam::kFileID).AsInt()), nullptr);
        }
        EXPECT_LE(enabled, 1) << "zone " << root;
    }
}

// Saves the project beside it and reads it back: the model must come back
// with the same objects and values.
inline void ExpectSavesAndLoadsBack(Project::CProject& project, const std::filesystem::path& file)
{
    using namespace Project;
    ASSERT_EQ(SaveProjectFile(project, Wx(file)), ProjectFileError::kSuccess);
    ProjectFileError error = ProjectFileError::kSuccess;
    std::unique_ptr<CProject> loaded = LoadProjectFile(Wx(file), error);
    ASSERT_TRUE(loaded) << static_cast<int>(error);
    CSyncDescriptor diff;
    project.Diff(*loaded, diff);
    // The focus is state of the session, not of the file.
    for (const CChangeRecord& r : diff.GetRecords())
        // Nor are the import warnings of the strokes.
        if (r.GetType() != kFocus && r.GetType() != kSystem &&
            !(r.GetType() == kStroke && r.GetParamId() == StrokeParam::kStrokeWarnInfo))
            ADD_FAILURE() << "differs after loading: kind " << r.GetKind() << " type " << r.GetType() << " object "
                      << r.GetObjectId() << " param " << r.GetParamId();
    ASSERT_EQ(loaded->GetZoneCount(), project.GetZoneCount());
    for (int z = 0; z < project.GetZoneCount(); ++z) {
        const CZone& a = *project.GetZones()[z];
        const CZone& b = *loaded->GetZones()[z];
        EXPECT_EQ(a.GetId(), b.GetId());
        ASSERT_EQ(a.GetStrokeCount(), b.GetStrokeCount());
        for (int s = 0; s < a.GetStrokeCount(); ++s)
            EXPECT_EQ(a.GetStrokeAt(s)->GetGlobalId(), b.GetStrokeAt(s)->GetGlobalId());
    }
    EXPECT_EQ(loaded->GetMediaCount(), project.GetMediaCount());
}

// Both checks, as every import test ends.
inline void ExpectConsistent(Project::CProject& project, const std::filesystem::path& file)
{
    ExpectValidZones(project);
    ExpectSavesAndLoadsBack(project, file);
}

} // namespace ImportTest
