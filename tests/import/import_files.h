// Audio files, signals, a scripted user interface and progress sink, and the
// consistency checks of the import tests: every file is written by the test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../pitch/tones.h"
#include "import/import_messages.h"
#include "import/import_settings.h"
#include "import_fixtures.h"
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
    AudioFixtures::WriteFile(path, bytes);
}

inline wxString Wx(const std::filesystem::path& p)
{
    return wxString::FromUTF8(p.string());
}

struct SAudio {
    std::vector<float> samples; // interleaved
    int channels = 1;
    int rate = 48000;
    int bits = 16;
};

inline void WriteWav(const std::filesystem::path& path, const SAudio& a)
{
    ImportFixtures::WriteWav(path, a.rate, a.channels, a.bits, a.samples);
}

inline void WriteAiff(const std::filesystem::path& path, const SAudio& a)
{
    ImportFixtures::WriteAiff(path, a.rate, a.channels, a.bits, a.samples);
}

// Seconds of a decaying plucked tone on the key, then seconds of silence.
inline SAudio Pluck(int key, double seconds, int rate = 48000, double tail = 0.0)
{
    SAudio a;
    a.rate = rate;
    a.samples = PitchTones::Tone(PitchTones::EWave::kPluck, PitchTones::KeyFrequency(key), rate,
                                 static_cast<int>(seconds * rate));
    a.samples.resize(a.samples.size() + static_cast<size_t>(tail * rate), 0.0f);
    return a;
}

// Noise of the peak level in dB of full scale.
inline SAudio Noise(double seconds, double db, int rate = 48000)
{
    SAudio a;
    a.rate = rate;
    ImportFixtures::CNoise noise;
    const double peak = std::pow(10.0, db / 20.0);
    a.samples.resize(static_cast<size_t>(seconds * rate));
    for (float& s : a.samples)
        s = static_cast<float>(peak * noise.Next());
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
// The differences of the document between a project and the same project
// read from a file: none but those of the session's own state (the focus, the
// system values, the import warnings of the strokes) and the fractions the
// file keeps to six decimals.
inline std::vector<std::string> DifferencesBeyondTheFile(const Project::CProject& project,
                                                         const Project::CProject& loaded)
{
    using namespace Project;
    std::vector<std::string> differences;
    CSyncDescriptor diff;
    project.Diff(loaded, diff);
    for (const CChangeRecord& r : diff.GetRecords()) {
        if (r.GetType() == kFocus || r.GetType() == kSystem)
            continue;
        if (r.GetType() == kStroke && r.GetParamId() == StrokeParam::kStrokeWarnInfo)
            continue;
        if (r.GetType() == kStroke && project.GetStroke(r.GetObjectId()) &&
            loaded.GetStroke(r.GetObjectId())) {
            const double a = project.GetStroke(r.GetObjectId())->GetParam(r.GetParamId()).GetNumber();
            const double b = loaded.GetStroke(r.GetObjectId())->GetParam(r.GetParamId()).GetNumber();
            if (std::fabs(a - b) <= 5e-7)
                continue;
        }
        differences.push_back("kind " + std::to_string(r.GetKind()) + " type " + std::to_string(r.GetType()) +
                              " object " + std::to_string(r.GetObjectId()) + " param " +
                              std::to_string(r.GetParamId()));
    }
    return differences;
}

inline void ExpectSavesAndLoadsBack(Project::CProject& project, const std::filesystem::path& file)
{
    using namespace Project;
    ASSERT_EQ(SaveProjectFile(project, Wx(file)), ProjectFileError::kSuccess);
    ProjectFileError error = ProjectFileError::kSuccess;
    std::unique_ptr<CProject> loaded = LoadProjectFile(Wx(file), error);
    ASSERT_TRUE(loaded) << static_cast<int>(error);
    for (const std::string& difference : DifferencesBeyondTheFile(project, *loaded))
        ADD_FAILURE() << "differs after loading: " << difference;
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
