// An encode run whose watchdog the test fires by hand, instruments with
// generated strokes, and the reading back of a generated library file.
#pragma once

#include "codec_test_signals.h"
#include "manual_watchdog.h"
#include "test_support.h"

#include "kestor/coderun/encode_run.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace CoderunTest {

// A path as the wx string the runs take.
inline wxString Wx(const std::filesystem::path& path)
{
    return wxString::FromUTF8(path.string());
}

using namespace Kestor::Codec;
using namespace Kestor::Codec::Util;

// Keeps what a run or a conversion reports; onPercent may act on a report.
class CProgressRecorder : public IProgress {
public:
    int SetPercent(int percent) override
    {
        percents.push_back(percent);
        if (onPercent)
            onPercent(percent);
        return 0;
    }
    void SetText(const wxString&) override {}
    void LogText(const wxString& text) override
    {
        std::lock_guard<std::mutex> lock(logLock);
        log.push_back(text.ToStdString());
    }
    std::vector<int> percents;
    std::function<void(int)> onPercent;
    std::mutex logLock;
    std::vector<std::string> log;
};

class CTestRun : public CProgressRecorder, public CManualWatchdog<CEncodeBundle>, public INotifyEncode {
public:
    CTestRun(const SFormat& format, const wxString& path)
        : CManualWatchdog<CEncodeBundle>(format, path, this, this)
    {
    }

    void OnEncodeDone(int result) override { results.push_back(result); }

    std::vector<int> results;
};

// Pumps events until done() holds, firing the short settle timer (and the
// watchdog when asked); false after a generous bound.
bool PumpUntil(const std::function<bool()>& done, const std::function<void(bool)>& fireIfArmed);

// Pumps events (firing the short settle timer) until the run has reported;
// false after a generous bound.
bool RunToEnd(CTestRun& run, bool fireWatchdog = false);

struct SGeneratedStroke {
    SStrokeInfo info;
    CodecTest::SStroke stroke;
};

// An instrument of `count` zones with one layer each, and their strokes.
void BuildInstrument(SInstrument& in, std::vector<SGeneratedStroke>& strokes, int count, int channels,
                     int frames = 3000);
// Inputs over the strokes (the list owns the streams and copies of the infos).
void MakeInputs(std::vector<SGeneratedStroke>& strokes, CStrokeInputList& inputs);

// An instrument, its strokes and their inputs.
struct SRunSetup {
    explicit SRunSetup(int count, int channels = 1, int frames = 3000)
    {
        BuildInstrument(instrument, strokes, count, channels, frames);
    }
    SInstrument instrument;
    std::vector<SGeneratedStroke> strokes;
};

struct SReadLibrary {
    Kestor::FileStream::CMetaData meta;
    std::uint32_t openCode = 0;
    SFormat format;
    SInstrument instrument;
    std::map<std::int32_t, std::unique_ptr<CodecTest::CVectorSink>> strokes;
};

// Opens the CBIN file (checksum verified) and decodes every stroke with the codec's decoder.
bool ReadLibrary(const std::filesystem::path& path, SReadLibrary& out);

// The stroke a coder input holds, as the signal helpers describe strokes.
CodecTest::SStroke StrokeOfInput(const SStrokeInput& input);

// Every sample of the stroke came back at the coder's resolution (shift found
// from the data: a 24-bit source comes back ten bits down at 14 bits).
::testing::AssertionResult SameSamples(const CodecTest::SStroke& stroke, const CSmpStream& sink);

// Writes a library of `count` generated strokes with an encode run; false when the run failed.
bool WriteLibrary(const SFormat& format, const std::filesystem::path& path, SRunSetup& setup);

// A stream whose reads wait for a gate (or throw), to hold a worker inside a stroke.
class CGatedStream : public CSmpStreamMemory {
public:
    // Over the stroke's samples and audio description.
    explicit CGatedStream(const CodecTest::SStroke& stroke);
    std::uint32_t Read(std::int32_t* destination, std::uint32_t count, std::uint32_t position) const override;
    // Every sample goes through the gate: nothing is lent past Read.
    const std::int32_t* LendSamples(std::uint32_t, std::uint32_t& count) const override
    {
        count = 0;
        return nullptr;
    }
    void Open();
    mutable std::atomic<bool> entered{false};
    bool throwBadAlloc = false;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace CoderunTest
