// WAV files and small projects for the render-chain tests: a media file of
// a known signal, one zone with one stroke over it, and helpers that set
// parameters and report the change as the project's sync would.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_stroke.h"
#include "audio/file_stamp.h"
#include "audio/media_buffer.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "test_support.h"

namespace AudioTest {

constexpr double kPi = 3.14159265358979323846;

// Writes interleaved samples as a WAV file: 32-bit float (format 3) or 16-bit PCM.
inline void WriteWav(const std::string& path, int rate, int channels, const std::vector<float>& samples,
                     bool asFloat = true)
{
    std::vector<uint8_t> b;
    auto le16 = [&b](uint32_t v) {
        b.push_back(v & 0xFF);
        b.push_back((v >> 8) & 0xFF);
    };
    auto le32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((v >> (8 * i)) & 0xFF);
    };
    auto id = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
    const int bytes = asFloat ? 4 : 2;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * bytes);
    id("RIFF");
    le32(36 + dataSize);
    id("WAVE");
    id("fmt ");
    le32(16);
    le16(asFloat ? 3 : 1);
    le16(channels);
    le32(rate);
    le32(static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels * bytes));
    le16(channels * bytes);
    le16(bytes * 8);
    id("data");
    le32(dataSize);
    for (float s : samples) {
        if (asFloat) {
            uint32_t u;
            std::memcpy(&u, &s, 4);
            le32(u);
        } else {
            const long v = std::lround(std::max(-1.0f, std::min(1.0f, s)) * 32767.0f);
            le16(static_cast<uint16_t>(static_cast<int16_t>(v)));
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

inline std::vector<float> Sine(int frames, int channels, double rate, double freq, double amp = 0.5)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(amp * std::sin(2 * kPi * freq * i / rate + c * 0.5));
    return s;
}

// Sample i of a ramp that identifies its frame: (i mod 1000) / 1000 on the
// left, minus that on the right.
inline std::vector<float> Ramp(int frames, int channels)
{
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] =
                (c == 0 ? 1.0f : -1.0f) * static_cast<float>(i % 1000) / 1000.0f;
    return s;
}

inline Project::ParamValue Value(const Project::ParamDescriptor& d, double v)
{
    return Project::ParamValue(d.defaultValue.GetType(), v);
}

// A project with media files and strokes, built straight into the lists.
class CProjectBuilder {
public:
    CProjectBuilder() : m_project(std::make_unique<Project::CProject>(wxString("test.vsmpproj"))) {}

    Project::CProject& Get() { return *m_project; }

    int AddMedia(const std::string& path, int rate) { return AddMediaTo(*m_project, path, rate); }

    // A zone on the root key with one enabled stroke over [begin, end) of the media.
    Project::CStroke* AddStroke(int mediaId, int rootKey, double begin, double end, double start, double stop)
    {
        return AddStrokeTo(*m_project, mediaId, rootKey, begin, end, start, stop);
    }

    // The same on any project, straight into its lists (no change recorded).
    static int AddMediaTo(Project::CProject& project, const std::string& path, int rate)
    {
        auto m = std::make_unique<Project::CMediaFile>(wxString::FromUTF8(path), rate);
        m->SetId(project.NewMediaId());
        return project.AdoptMedia(std::move(m))->GetId();
    }
    static Project::CStroke* AddStrokeTo(Project::CProject& project, int mediaId, int rootKey, double begin,
                                         double end, double start, double stop)
    {
        using namespace Project;
        CZone* zone = project.GetZoneByRootKey(rootKey);
        if (!zone) {
            auto z = std::make_unique<CZone>(rootKey);
            z->SetId(project.NewZoneId());
            z->SetParam(ZoneParam::kIsEnabled, ParamValue::Bool(true));
            z->SetParam(ZoneParam::kBtmNote, ParamValue::Int32(rootKey));
            z->SetParam(ZoneParam::kTopNote, ParamValue::Int32(rootKey));
            zone = project.AdoptZone(std::move(z));
        }
        auto s = std::make_unique<CStroke>(project.NewStrokeId());
        CStroke* stroke = zone->AdoptStroke(std::move(s));
        Set(stroke, StrokeParam::kFileID, mediaId);
        Set(stroke, StrokeParam::kIsEnabled, 1);
        Set(stroke, StrokeParam::kEnd, end);
        Set(stroke, StrokeParam::kStop, stop);
        Set(stroke, StrokeParam::kBegin, begin);
        Set(stroke, StrokeParam::kStart, start);
        Set(stroke, StrokeParam::kStartSecondary, start);
        Set(stroke, StrokeParam::kLoopEnabled, 0);
        Set(stroke, StrokeParam::kFadeInEnable, 0);
        Set(stroke, StrokeParam::kFadeOutEnable, 0);
        return stroke;
    }

    static void Stored(Project::ParamSetResult r, int id, const char* what)
    {
        EXPECT_NE(r, Project::ParamSetResult::kInvalid) << what << " parameter " << id;
    }
    // Stores a value as the file reader would: no clamps, no records.
    static void Set(Project::CStroke* stroke, int id, double v)
    {
        Stored(stroke->GetStoredParams().Set(id, Value(stroke->GetParamDescriptor(id), v)), id, "stroke");
    }
    static void SetZone(Project::CZone* zone, int id, double v)
    {
        Stored(zone->GetStoredParams().Set(id, Value(zone->GetParams().Descriptor(id), v)), id, "zone");
    }
    void SetInstrument(int id, double v)
    {
        Project::CInstrument* inst = m_project->GetInstrument();
        Stored(inst->GetStoredParams().Set(id, Value(inst->GetParams().Descriptor(id), v)), id, "instrument");
    }

private:
    std::unique_ptr<Project::CProject> m_project;
};

// The changes of a sync that concern one stroke (and its zone).
inline Project::CSyncDescriptor StrokeChange(const Project::CStroke* stroke, std::initializer_list<int> ids)
{
    Project::CSyncDescriptor d;
    for (int id : ids)
        d.AddRecord(Project::CChangeRecord::StrokeParam(stroke->GetGlobalId(), id));
    d.SetFilter(Project::kStroke, stroke->GetGlobalId());
    return d;
}

inline Project::CSyncDescriptor ZoneChange(const Project::CZone* zone, std::initializer_list<int> ids)
{
    Project::CSyncDescriptor d;
    for (int id : ids)
        d.AddRecord(Project::CChangeRecord::ZoneParam(zone->GetId(), id));
    d.SetFilter(Project::kZone, zone->GetId());
    return d;
}

// Reads count frames of both channels from frame first.
inline std::vector<float> ReadStereo(VAudio::CAData& data, int first, int count, int* result = nullptr)
{
    std::vector<float> out(2 * static_cast<size_t>(count), 123.0f);
    data.Begin(-1, first);
    const int r = data.Read(count, out.data());
    data.End();
    if (result)
        *result = r;
    return out;
}

// The clock that settles file stamps, for the life of the object (then the
// system's again): what is learnt of a file is kept only with a stamp taken
// some time after the file's last change, so a test that writes its files
// and wants them kept sets the clock later, and one that wants to see what
// happens just after a change sets it there.
class CStampClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    explicit CStampClock(TimePoint now)
    {
        Set(now);
        VAudio::SFileStamp::SetClockForTests(&Now);
    }
    ~CStampClock() { VAudio::SFileStamp::SetClockForTests(nullptr); }
    CStampClock(const CStampClock&) = delete;
    CStampClock& operator=(const CStampClock&) = delete;
    // The clock an hour ahead: every file the test writes is settled.
    static TimePoint Later() { return std::chrono::system_clock::now() + std::chrono::hours(1); }
    // The file's last status change (a file just written: its last change).
    static TimePoint StatusChangeOf(const std::string& path)
    {
        VAudio::SFileStamp stamp;
        EXPECT_TRUE(VAudio::SFileStamp::Read(path, stamp)) << path;
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::seconds(stamp.statusChangedSeconds) +
            std::chrono::nanoseconds(stamp.statusChangedNanoseconds)));
    }
    void Set(TimePoint now) { s_now.store(now.time_since_epoch().count()); }

private:
    static TimePoint Now() { return TimePoint(TimePoint::duration(s_now.load())); }
    static inline std::atomic<TimePoint::rep> s_now{0};
};

// Test base: a scratch folder, an empty pool with its own cap before and after.
class CAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAudio::ClearMediaBuffers();
        VAudio::CMediaBufferPool::Get().SetByteLimit(VAudio::kPoolByteLimit);
    }
    void TearDown() override
    {
        VAudio::ClearMediaBuffers();
        VAudio::CMediaBufferPool::Get().SetByteLimit(VAudio::kPoolByteLimit);
    }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    // A stroke over a whole file of a signal; returns the stroke.
    Project::CStroke* MakeStroke(const std::string& name, int rate, int channels,
                                 const std::vector<float>& samples, double start = 0.0, int rootKey = 60)
    {
        const std::string path = File(name);
        WriteWav(path, rate, channels, samples);
        const int frames = static_cast<int>(samples.size() / channels);
        const int media = m_project.AddMedia(path, rate);
        return m_project.AddStroke(media, rootKey, 0, frames, start, frames);
    }

    VeskTest::CScratchDir m_dir;
    CProjectBuilder m_project;
};

} // namespace AudioTest
