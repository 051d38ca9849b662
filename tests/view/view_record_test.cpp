// Recording from the view on the scripted card: the take goes to the
// project's media folder byte for byte, grows on key 126 without undo steps,
// lands on its key or goes through the analysing import, stops at 15
// minutes, and a take that fails (disk full, device gone) is kept as far as
// it got, as a valid WAV file, and the user is told.
#include "view_fixture.h"

#include <fstream>

#include <wx/filename.h>

#include "audio/audio_handler.h"
#include "kestor/audio/recorder.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/zone.h"
#include "test_pages.h"

namespace ViewTest {
namespace {

namespace KA = Kestor::Audio;

// A file that can't be opened yields an empty vector, not an exception, so a missing take shows up
// as a failed byte comparison. Binary mode keeps the bytes untranslated.
std::vector<unsigned char> ReadBytes(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The 44-byte header of the recorder's files: 24-bit stereo at 48000 Hz.
std::vector<unsigned char> TakeHeader(uint32_t dataSize)
{
    // Two channels of three bytes make a frame of 6 bytes, which is why the tests pass frames * 6
    // as the data size.
    return KA::PcmWavHeader(2, 3, 48000, dataSize);
}

// Puts a page that notes its calls into the view, so each test can read from recordStates and
// Called() what the view told it. The states seen here are pairs: (0, key) at the start, (2, 0)
// once a take runs, and (4, 0) or (4, 1) at the end for a take that was kept or not.
class ViewRecord : public CViewTest {
protected:
    void SetUp() override
    {
        CViewTest::SetUp();
        m_simple = new CTestSimplePage(m_frame);
        View().SetPage(CTabBase::kPageSimple, m_simple);
        // With 0 a take runs as soon as it is started. With 1 the recorder stays armed until the
        // input passes the threshold.
        m_settings->SetRecordTrig(0);
    }
    // Saved to a file: the project has its media folder.
    void SaveProject()
    {
        const wxString path = wxString::FromUTF8((m_scratch / "projects" / "Song.vsmpproj").string());
        ASSERT_EQ(Manager().SaveProject(path, true), 0);
        ASSERT_TRUE(Manager().HasProjectFile());
    }
    KA::CRecorder* Recorder() { return View().GetAudioHandler()->GetRecorder(); }
    // Input through the card, then one recorder tick.
    void Feed(unsigned long frames)
    {
        // At most 480 frames go through the card at a time: Feed(2400) pumps five times, yet the
        // recorder ticks just once, after the last one. A failed ASSERT leaves only this helper,
        // not the calling test.
        while (frames > 0) {
            const unsigned long n = std::min(frames, 480ul);
            ASSERT_TRUE(m_backend.Pump(n));
            m_pumped += n;
            frames -= n;
        }
        ASSERT_NE(Recorder(), nullptr);
        Recorder()->Tick();
    }
    // The record timer's tick, with the syncs it makes.
    void TimerTick()
    {
        ASSERT_TRUE(RecordTimer().Fire());
        Pump();
    }
    // The length of the take in frames. The zone is dereferenced unchecked, so callers assert that
    // it exists first.
    double StrokeEnd(const Project::CZone* zone)
    {
        return zone->GetStrokeAt(0)->GetParam(Project::StrokeParam::kEnd).GetNumber();
    }
    // A stroke without a media file gives an empty string, so a comparison with the take's path
    // fails instead of crashing.
    wxString MediaPathOf(const Project::CZone* zone)
    {
        const int media = zone->GetStrokeAt(0)->GetParam(Project::StrokeParam::kFileID).AsInt();
        const Project::CMediaFile* file = Project().GetMedia(media);
        return file ? file->GetFullName() : wxString();
    }

    CTestSimplePage* m_simple = nullptr;
    // Tells where in the card's generated input a take begins. Code that pumps the backend without
    // Feed() must add its frames here, or the expected bytes no longer match.
    uint64_t m_pumped = 0; // frames through the card so far
};

TEST_F(ViewRecord, ATakeIsWrittenToTheMediaFolderByteForByteGrowsOnKey126AndLandsOnItsKey)
{
    // Must come before the start: a project without a file would record into the work folder
    // instead of Media.
    SaveProject();
    const int undoSteps = CUndoHistory::Get()->GetUndoCount();
    View().StartRecording(62);
    ASSERT_NE(Recorder(), nullptr);
    EXPECT_TRUE(Recorder()->IsRecording());
    EXPECT_TRUE(m_host.recording);
    EXPECT_TRUE(m_simple->Called("LockKeyboard(1)"));
    EXPECT_EQ(m_simple->recordStates, (std::vector<std::pair<int, int>>{{0, 62}, {2, 0}}));
    const wxString path = Recorder()->GetPath();
    const wxFileName name(path);
    EXPECT_EQ(name.GetPath(), wxString::FromUTF8((m_scratch / "projects" / "Media").string()));
    EXPECT_TRUE(name.GetFullName().StartsWith("rec_"));
    EXPECT_EQ(name.GetExt(), "wav");
    EXPECT_TRUE(RecordTimer().IsRunning());
    // The period is 500 ms until the first timer tick has shown the take on key 126, and 100 ms
    // from then on.
    EXPECT_EQ(RecordTimer().milliseconds, 500);

    Feed(480); // the recorder's first tick throws its input away
    Feed(4800);
    TimerTick();
    const Project::CZone* growing = Project().GetZoneByRootKey(126);
    ASSERT_NE(growing, nullptr);
    EXPECT_FALSE(Project().IsZonePlayable(growing));
    // 5280 frames went through the card, but the first 480 were dropped, so the stroke ends at
    // 4800.
    EXPECT_EQ(StrokeEnd(growing), 4800.0);
    EXPECT_EQ(MediaPathOf(growing), path);
    EXPECT_EQ(RecordTimer().milliseconds, 100);
    Feed(4800);
    TimerTick();
    // The zone is looked up again after the tick, so the test doesn't depend on the earlier
    // pointer outliving the update.
    ASSERT_NE(Project().GetZoneByRootKey(126), nullptr);
    EXPECT_EQ(StrokeEnd(Project().GetZoneByRootKey(126)), 9600.0);
    EXPECT_EQ(Project().GetMediaCount(), 1);
    EXPECT_EQ(CUndoHistory::Get()->GetUndoCount(), undoSteps) << "the growing take makes no undo step";

    View().StopRecording(true);
    Pump();
    EXPECT_FALSE(m_host.recording);
    EXPECT_FALSE(RecordTimer().IsRunning());
    EXPECT_EQ(m_simple->recordStates.back(), std::make_pair(4, 0));
    EXPECT_TRUE(m_simple->Called("LockKeyboard(0)"));
    EXPECT_TRUE(m_simple->Called("OnRecordData"));
    EXPECT_EQ(Project().GetZoneByRootKey(126), nullptr);
    const Project::CZone* landed = Project().GetZoneByRootKey(62);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(StrokeEnd(landed), 9600.0);
    EXPECT_EQ(MediaPathOf(landed), path);
    EXPECT_EQ(Project().GetFocusedZone(), landed);

    // 9600 frames of 6 bytes are 57600 data bytes after the 44 of the header. The input is
    // compared from frame 480 on, as the frames before it were thrown away.
    std::vector<unsigned char> expected = TakeHeader(9600 * 6);
    const std::vector<unsigned char> input = KA::CTestAudioBackend::DefaultInputBytes(480, 9600);
    expected.insert(expected.end(), input.begin(), input.end());
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(ViewRecord, WithoutAKeyTheTakeGoesThroughTheAnalysingImportAndTheLimitIsFifteenMinutes)
{
    auto* import = new CTestImportPage(m_frame);
    View().SetPage(CTabBase::kPageImport, import);
    // The clock counts microseconds and is set before the start, since the limit is measured from
    // there. 15 minutes are 900,000,000, so the tick at 905,000,000 is still allowed and the one
    // at 905,001,000 is not.
    m_host.now = 5'000'000;
    View().StartRecording(-1);
    ASSERT_TRUE(Recorder()->IsRecording());
    const wxString path = Recorder()->GetPath();
    EXPECT_EQ(wxFileName(path).GetPath(), m_host.workFolder)
        << "a project without a file records in the work folder";
    Feed(480);
    // The first 480 frames are dropped, so these are the ones that give the take something to
    // import.
    Feed(480);
    // Exactly 15 minutes on: the timer runs on.
    m_host.now += CView::kMaxRecordMilliseconds * 1000;
    TimerTick();
    EXPECT_TRUE(RecordTimer().IsRunning());
    EXPECT_TRUE(Recorder()->IsRecording());
    // One millisecond more: stopped and kept.
    m_host.now += 1000;
    TimerTick();
    EXPECT_FALSE(m_host.recording);
    EXPECT_TRUE(import->Called("ImportCollection(1)"));
    ASSERT_EQ(import->imported.size(), 1u);
    EXPECT_EQ(import->imported[0], wxArrayString(1, &path));
    EXPECT_EQ(m_simple->recordStates.back(), std::make_pair(4, 0));
    EXPECT_EQ(Project().GetZoneByRootKey(126), nullptr);
}

TEST_F(ViewRecord, EscapeWhileWaitingForTheThresholdDiscardsAndRecordToKeyKeepsTheRunningTake)
{
    SaveProject();
    m_settings->SetRecordTrig(1);
    View().StartRecording(-1);
    ASSERT_TRUE(Recorder()->IsArmed());
    EXPECT_EQ(m_simple->recordStates, (std::vector<std::pair<int, int>>{{0, -1}}));
    // The timer serves a running take; while the recorder only waits for the threshold there is
    // nothing to grow or to limit.
    EXPECT_FALSE(RecordTimer().IsRunning());
    View().OnEscape();
    EXPECT_EQ(m_simple->recordStates.back(), std::make_pair(4, 1));
    EXPECT_FALSE(m_host.recording);
    EXPECT_EQ(Project().GetMediaCount(), 0);

    // "Record To Key" while a take runs: the take lands first, then a new one starts.
    m_settings->SetRecordTrig(0);
    View().StartRecording(62);
    const wxString first = Recorder()->GetPath();
    Feed(480);
    Feed(2400);
    // Opens the zone menu for key 64, which becomes the key of the next take, while the running
    // one still belongs to 62.
    ASSERT_NE(ZoneMenu(0, 64), nullptr);
    EXPECT_TRUE(View().GetZoneMenu()->IsEnabled(CView::kMenuRecordToKey));
    View().OnZoneMenuCommand(CView::kMenuRecordToKey);
    Pump();
    ASSERT_NE(Project().GetZoneByRootKey(62), nullptr);
    EXPECT_EQ(MediaPathOf(Project().GetZoneByRootKey(62)), first);
    EXPECT_EQ(View().GetRecordKey(), 64);
    ASSERT_TRUE(Recorder()->IsRecording());
    EXPECT_NE(Recorder()->GetPath(), first) << "a take never writes over another";

    // Escape while recording: the take is thrown away and leaves the media folder.
    const wxString second = Recorder()->GetPath();
    Feed(480);
    View().OnEscape();
    Pump();
    EXPECT_EQ(m_simple->recordStates.back(), std::make_pair(4, 1));
    EXPECT_EQ(Project().GetZoneByRootKey(64), nullptr);
    EXPECT_FALSE(wxFileName::FileExists(second));
    EXPECT_TRUE(wxFileName::FileExists(first));
}

TEST_F(ViewRecord, ATakeThatFailsIsKeptAsFarAsItGotAndTheUserIsTold)
{
    SaveProject();
    // The full disk comes first because the card survives it and can serve the second pass. A lost
    // device can't, so that case has to be the last.
    for (const bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "disk full" : "device gone");
        m_host.messages.clear();
        const int key = diskFull ? 62 : 64;
        View().StartRecording(key);
        ASSERT_TRUE(Recorder()->IsRecording());
        const wxString path = Recorder()->GetPath();
        // Counted over both passes: the first pass pumps 480 + 4800 + 480 = 5760 frames, so the
        // take begins at input frame 480 in the first and at 6240 in the second.
        const uint64_t first = m_pumped + 480; // the recorder's first tick throws its input away
        Feed(480);
        Feed(4800);
        TimerTick();
        {
            // Room for the header, the 4800 frames already fed and 1000 bytes more. The next 480
            // frames need 2880 bytes, so 166 whole frames (996 bytes) fit and the last 4 bytes
            // must not count: 4966 frames in all. The other case gets 1 GiB, far more than it
            // writes. The limit lives only in this block.
            VeskTest::CFileSizeLimit limit(diskFull ? 44 + 4800 * 6 + 1000 : 1ul << 30);
            ASSERT_TRUE(limit.IsSet());
            // Pumped by hand instead of with Feed(), which would tick at once: the device has to
            // vanish between the input's arrival and the tick. The 480 frames already delivered
            // must still reach the file.
            ASSERT_TRUE(m_backend.Pump(480));
            m_pumped += 480;
            if (!diskFull)
                ASSERT_TRUE(m_backend.LoseDevice());
            Recorder()->Tick();
        }
        Pump();
        EXPECT_FALSE(m_host.recording);
        EXPECT_FALSE(RecordTimer().IsRunning());
        // The list is cleared at the top of each pass, so this proves one message per failure, not
        // one per failed write.
        ASSERT_EQ(m_host.messages.size(), 1u);
        EXPECT_EQ(m_host.messages[0].caption, "Recording stopped");
        EXPECT_TRUE(m_host.messages[0].text.Contains(path));
        EXPECT_TRUE(m_host.messages[0].text.Contains(diskFull ? "disk may be full" : "device is gone"));
        // What reached the file: a valid WAV file of whole frames, on its key.
        const uint32_t frames = diskFull ? 4800 + 1000 / 6 : 4800 + 480;
        std::vector<unsigned char> expected = TakeHeader(frames * 6);
        const std::vector<unsigned char> input = KA::CTestAudioBackend::DefaultInputBytes(first, frames);
        expected.insert(expected.end(), input.begin(), input.end());
        EXPECT_EQ(ReadBytes(path), expected);
        CAudioFileReader reader(path);
        EXPECT_TRUE(reader.IsValid());
        EXPECT_EQ(reader.GetFrameCount(), frames);
        const Project::CZone* landed = Project().GetZoneByRootKey(key);
        ASSERT_NE(landed, nullptr);
        EXPECT_EQ(StrokeEnd(landed), frames);
        EXPECT_EQ(Project().GetZoneByRootKey(126), nullptr);
        EXPECT_EQ(m_simple->recordStates.back(), std::make_pair(4, 0));
        if (!diskFull)
            break;
        // The card goes on for the next take.
    }
}

TEST_F(ViewRecord, InputLevelsReachTheSimplePagesMeterAndNoDeviceMeansNoRecording)
{
    // Monitoring alone brings up the recorder and its levels; no take is started.
    View().SetInputMonitoring(true);
    ASSERT_NE(Recorder(), nullptr);
    Feed(480);
    Feed(2400);
    ASSERT_FALSE(m_simple->recordLevels.empty());
    const std::vector<float>& levels = m_simple->recordLevels.back();
    // The loop below reads entries 1 to 4, so a report has at least five values.
    EXPECT_EQ(levels[0], 2.0f); // channels
    for (int i = 1; i <= 4; ++i)
        EXPECT_GT(levels[static_cast<size_t>(i)], -120.0f);
    View().SetInputMonitoring(false);

    View().GetAudioHandler()->CloseDevice();
    View().StartRecording(62);
    EXPECT_FALSE(m_host.recording);
    // Still empty after both steps: monitoring isn't announced as recording, and without a device
    // the page isn't even told of a start.
    EXPECT_TRUE(m_simple->recordStates.empty());
}

TEST_F(ViewRecord, AFileThatCannotBeMadeIsReportedAndNothingStaysArmed)
{
    // The project isn't saved here, so the take would go to the work folder, and that folder
    // doesn't exist.
    m_host.workFolder = wxString::FromUTF8((m_scratch / "no" / "such" / "folder").string());
    View().StartRecording(62);
    EXPECT_FALSE(m_host.recording);
    EXPECT_FALSE(View().GetAudioHandler()->IsRecorderBusy());
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_TRUE(m_host.messages[0].text.Contains("could not be created"));
    // The page gets the same end state as after Escape, so it doesn't stay in its recording look.
    EXPECT_EQ(m_simple->recordStates.back(), std::make_pair(4, 1));
}

} // namespace
} // namespace ViewTest
