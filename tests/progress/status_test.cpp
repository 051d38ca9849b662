// The status model: sequences of state events, project syncs and instrument
// changes, and the status lines they give.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include <map>
#include <string>
#include <vector>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "framework/status.h"
#include "fake_instrument.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "test_support.h"

namespace {

using Progress::CProgress;
using Status::CAppState;
using Status::CStatusLine;

} // namespace

namespace Status {
void PrintTo(const CStatusLine& line, std::ostream* out)
{
    *out << "{kind " << line.kind << ", \"" << line.text.utf8_string() << "\", " << line.percent << "%"
         << (line.attention ? ", attention" : "") << "}";
}
} // namespace Status

namespace {

using StatusFakes::CFakeInstrument;
using StatusFakes::CFakePartition;

// The simple page's part: the model listens to the sink's state events.
class StatusTest : public ::testing::Test {
protected:
    StatusTest()
    {
        m_sink = CProgress::Create();
        m_listener.Bind(EVT_APP_STATE, [this](CEventAppState& event) { m_state.OnProgressEvent(event); });
        m_sink->SetListener(true, &m_listener);
    }
    ~StatusTest() override { CProgress::Destroy(); }

    const CStatusLine& Line() const { return m_state.GetStatusLine(); }
    // A project with a complete focus and no edits since the last generate.
    void SyncProject(bool content, bool dirty, uint32_t crc = 0x1234)
    {
        Project::CProject project("p");
        if (content) {
            const int media = project.AddMediaFile(Project::CMediaFile("/nowhere/a.wav", 44100));
            project.CreateStroke(media, 1.0f, 60, 0, 0, 1000, 0, 1000, false, 0, 0, false, 0, false);
        }
        ASSERT_EQ(project.HasFocus(), content);
        project.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Piano")));
        project.SetInstrumentParam(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(crc));
        project.SetModified(dirty);
        Project::CSyncDescriptor descriptor;
        descriptor.MarkEverythingChanged();
        m_state.OnProjectSync(&project, descriptor);
        VeskTest::PumpPendingEvents();
    }

    CProgress* m_sink;
    wxEvtHandler m_listener;
    CAppState m_state;
};

struct SStep {
    int state;
    const char* text;
    int percent;
};
struct SExpect {
    int kind;
    const char* text;
    int percent;
    bool attention;
};

void Report(CProgress* sink, const std::vector<SStep>& steps)
{
    for (const SStep& s : steps)
        sink->SetState(s.state, s.text ? wxString(s.text) : CProgress::kNoMessage, s.percent);
}

// Generating and transferring with an instrument connected: the generate
// fills the first half, the transfer the second.
TEST_F(StatusTest, GenerateAndTransferWithAnInstrument)
{
    CFakeInstrument instrument;
    instrument.partitions.resize(1);
    instrument.partitions[0].files["Piano"] = 0x1234;
    m_state.SetInstrument(&instrument);
    SyncProject(true, false);
    m_state.SetInstrumentReady(true);
    EXPECT_EQ(Line(), CStatusLine()); // no state yet: nothing to show
    Report(m_sink, {{0, nullptr, -1}});
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kDone, "Vesk Synchronized", 100, false}));

    struct SCase {
        SStep step;
        SExpect line;
    };
    const std::vector<SCase> cases = {
        {{2, "Buffering...", 0}, {4, "Generating...", 0, false}},
        {{2, nullptr, 100}, {4, "Generating...", 50, false}},
        {{3, "Generate completed.", -1}, {4, "Generated", 50, false}},
        {{4, nullptr, 0}, {4, "Transferring...", 50, false}},
        {{4, nullptr, 30}, {4, "Transferring...", 65, false}},
        {{4, nullptr, 60}, {4, "Transferring...", 80, false}},
        {{4, nullptr, 20}, {4, "Transferring...", 80, false}}, // never backwards
        {{4, nullptr, 0}, {4, "Transferring...", 50, false}},  // a new file starts at 0
        {{5, nullptr, 100}, {2, "Vesk Synchronized", 100, false}},
    };
    for (const SCase& c : cases) {
        Report(m_sink, {c.step});
        EXPECT_EQ(Line(), (CStatusLine{c.line.kind, c.line.text, c.line.percent, c.line.attention}))
            << "state " << c.step.state << " percent " << c.step.percent;
    }
    // A different file on the instrument, or none.
    instrument.partitions[0].files["Piano"] = 0x999;
    m_state.SetInstrumentReady(false);
    EXPECT_EQ(Line().text, "Synchronizing...");
    m_state.SetInstrumentReady(true);
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Sample Instrument Not Transferred", 100, true}));
    instrument.partitions[0].files.clear();
    Report(m_sink, {{6, nullptr, -1}, {0, nullptr, -1}});
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Sample Instrument Not Transferred", 100, true}));
}

TEST_F(StatusTest, GenerateWithoutAnInstrumentReturnsToIdle)
{
    SyncProject(true, false);
    Report(m_sink, {{2, "Buffering...", 0}, {2, nullptr, 40}});
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kBusy, "Generating...", 40, false}));
    Report(m_sink, {{3, "Generate completed.", -1}});
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kDone, "Generated", 100, false}));
    ASSERT_TRUE(m_state.GetChanger().IsRunning());
    // The changer's timer expiry, without waiting for it.
    m_state.GetChanger().Stop();
    Status::CAppStateChanger::ReturnToIdle();
    EXPECT_EQ(m_sink->GetState(), 0);
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kDone, "Generated", 100, false}));
    // A new state cancels a pending return to idle.
    Report(m_sink, {{2, nullptr, 0}, {3, nullptr, -1}});
    ASSERT_TRUE(m_state.GetChanger().IsRunning());
    Report(m_sink, {{7, "Out of memory", -1}});
    EXPECT_FALSE(m_state.GetChanger().IsRunning());
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kError, "Out of memory", 0, false}));
    Report(m_sink, {{8, nullptr, 30}});
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kCancelled, "Cancelled By User", 30, false}));
    Report(m_sink, {{6, nullptr, -1}});
    EXPECT_EQ(Line(), CStatusLine());
}

TEST_F(StatusTest, IdleRulesWithoutAnInstrument)
{
    SyncProject(false, false);
    Report(m_sink, {{1, nullptr, -1}});
    EXPECT_EQ(m_sink->GetState(), 0); // an opened project goes on to idle
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "No Audio Files Imported", 100, false}));
    SyncProject(true, false);
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Please Connect Your Instrument", 100, false}));
    Report(m_sink, {{0, "again", -1}});
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Welcome to Vesk Sample Editor", 100, false}));
    // A project opened again shows the hint again.
    Report(m_sink, {{1, nullptr, -1}});
    EXPECT_EQ(Line().text, "Please Connect Your Instrument");
}

TEST_F(StatusTest, AnEditMakesTheProjectDirtyAndForgetsTheGeneratedFile)
{
    CFakeInstrument instrument;
    instrument.partitions.resize(1);
    instrument.partitions[0].files["Piano"] = 0x1234;
    m_state.SetInstrument(&instrument);
    m_state.SetInstrumentReady(true);
    SyncProject(true, false);
    Report(m_sink, {{0, nullptr, -1}});
    EXPECT_EQ(Line().text, "Vesk Synchronized");

    Project::CProject project("p");
    const int media = project.AddMediaFile(Project::CMediaFile("/nowhere/a.wav", 44100));
    project.CreateStroke(media, 1.0f, 60, 0, 0, 1000, 0, 1000, false, 0, 0, false, 0, false);
    project.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Piano")));
    project.SetInstrumentParam(Project::InstrumentParam::kCrc, Project::ParamValue::UInt32(0x1234));
    project.SetModified(true);
    Project::CSyncDescriptor descriptor;
    descriptor.MarkEverythingChanged();
    EXPECT_TRUE(m_state.OnProjectSync(&project, descriptor));
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Unsaved Changes", 100, true}));
    EXPECT_EQ(project.GetInstrumentParam(Project::InstrumentParam::kCrc).AsUInt(), 4294967295u);
    EXPECT_EQ(m_sink->GetState(), 0);
    // Nothing new: nothing changed.
    EXPECT_FALSE(m_state.OnProjectSync(&project, Project::CSyncDescriptor()));
}

// A library recorded on a project that has unsaved changes already (made
// while they were made, or generated without a save): its checksum stays
// through changes that name only the library, and an edit of the project
// forgets it, as the change to unsaved does.
TEST_F(StatusTest, AnEditOfAChangedProjectForgetsTheLibraryItRecords)
{
    using Project::InstrumentParam::kCrc;
    Project::CProject project("p");
    const int media = project.AddMediaFile(Project::CMediaFile("/nowhere/a.wav", 44100));
    const int stroke = project.CreateStroke(media, 1.0f, 60, 0, 0, 1000, 0, 1000, false, 0, 0, false, 0, false);
    project.SetModified(true);
    Project::CSyncDescriptor everything;
    everything.MarkEverythingChanged();
    m_state.OnProjectSync(&project, everything);
    ASSERT_EQ(Line().text, "Unsaved Changes");

    project.SetInstrumentParam(kCrc, Project::ParamValue::UInt32(0x1234));
    Project::CSyncDescriptor library;
    library.AddRecord(Project::CChangeRecord::InstrumentParam(kCrc));
    library.AddRecord(Project::CChangeRecord::SystemParam(Project::SystemParam::kVsmpSize));
    m_state.OnProjectSync(&project, library);
    EXPECT_EQ(project.GetInstrumentParam(kCrc).AsUInt(), 0x1234u);
    Project::CSyncDescriptor focus;
    focus.AddRecord(Project::CChangeRecord::FocusParam(Project::FocusParam::kStrokeID));
    m_state.OnProjectSync(&project, focus);
    EXPECT_EQ(project.GetInstrumentParam(kCrc).AsUInt(), 0x1234u);

    Project::CSyncDescriptor edit;
    edit.AddRecord(Project::CChangeRecord::StrokeParam(stroke, Project::StrokeParam::kLoopStart));
    m_state.OnProjectSync(&project, edit);
    EXPECT_EQ(project.GetInstrumentParam(kCrc).AsUInt(), Project::InstrumentParam::kNoLibraryCrc);
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Unsaved Changes", 100, true}));
}

// An edit made while a library is made or sent (the window takes events
// as the job yields): the line keeps the job's word and its bar until the
// job ends, and only then says the project has changes.
TEST_F(StatusTest, AnEditWhileAJobRunsLeavesTheLineToTheJobUntilItEnds)
{
    struct SCase {
        SStep running;
        SExpect during;
        SStep end;
    };
    const std::vector<SCase> cases = {
        {{2, "Buffering...", 40}, {4, "Generating...", 40, false}, {3, "Generate completed.", -1}},
        {{4, "Initiating file transfer...", 30}, {4, "Transferring...", 30, false}, {5, "Download completed.", 100}},
    };
    for (const SCase& c : cases) {
        SyncProject(true, false);
        Report(m_sink, {{0, nullptr, -1}, c.running});
        ASSERT_EQ(Line(), (CStatusLine{c.during.kind, c.during.text, c.during.percent, c.during.attention}));

        SyncProject(true, true); // the edit
        EXPECT_EQ(m_sink->GetState(), c.running.state);
        EXPECT_EQ(Line(), (CStatusLine{c.during.kind, c.during.text, c.during.percent, c.during.attention}))
            << "state " << c.running.state;
        Report(m_sink, {{c.running.state, nullptr, 70}});
        EXPECT_EQ(Line().text, c.during.text);
        EXPECT_EQ(Line().percent, 70);

        Report(m_sink, {c.end});
        m_state.GetChanger().Stop();
        Status::CAppStateChanger::ReturnToIdle();
        EXPECT_EQ(m_sink->GetState(), 0);
        EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Unsaved Changes", 100, true}))
            << "state " << c.running.state;
    }
}

TEST_F(StatusTest, EventsThatChangeNothingDoNotEvaluate)
{
    SyncProject(true, false);
    Report(m_sink, {{0, nullptr, -1}});
    EXPECT_EQ(Line().text, "Please Connect Your Instrument");
    // No state, no text, the same percent: the hint is not used up.
    CEventAppState same(9);
    same.SetPercent(100);
    m_state.OnProgressEvent(CEventAppState(9, 0));
    m_state.OnProgressEvent(CEventAppState(9, 0));
    EXPECT_EQ(Line().text, "Please Connect Your Instrument");
    // A state outside the codes only turns the text into "XXX".
    const CStatusLine before = Line();
    m_state.OnProgressEvent(CEventAppState(12));
    EXPECT_EQ(Line(), (CStatusLine{before.kind, "XXX", before.percent, before.attention}));
    m_state.OnProgressEvent(CEventAppState(-3));
    EXPECT_EQ(Line().text, "XXX");
}

TEST_F(StatusTest, ABatchEvaluatesOnceAtItsEnd)
{
    SyncProject(true, false);
    Report(m_sink, {{0, nullptr, -1}});
    EXPECT_EQ(Line().text, "Please Connect Your Instrument");
    {
        CAppState::CBatch batch(m_state);
        Report(m_sink, {{0, "one", -1}, {0, "two", -1}, {0, "three", -1}});
        EXPECT_EQ(Line().text, "Please Connect Your Instrument"); // nothing evaluated yet
    }
    // One evaluation: the hint turns into the greeting once, not three times.
    EXPECT_EQ(Line().text, "Welcome to Vesk Sample Editor");
}

TEST_F(StatusTest, SampleMemoryAndTheDefaultPartition)
{
    EXPECT_EQ(m_state.GetSampleMemorySize(), 0u);
    CFakeInstrument instrument;
    instrument.partitions.resize(2);
    instrument.partitions[0].name = "Programs";
    instrument.partitions[1].freeBlocks = 10;
    instrument.partitions[1].deletedBlocks = 6;
    instrument.partitions[1].blockSize = 512;
    m_state.SetInstrument(&instrument);
    EXPECT_EQ(m_state.GetSampleMemorySize(), 16u * 512u);
    // Sizes beyond 32 bits are held at the largest value, not wrapped.
    instrument.partitions[1].freeBlocks = 0xFFFFFFFFu;
    EXPECT_EQ(m_state.GetSampleMemorySize(), 0xFFFFFFFFu);

    // Without a "Samp Lib" partition: nothing found there.
    instrument.partitions[1].name = "Other";
    m_state.SetInstrument(&instrument);
    EXPECT_EQ(m_state.GetSampleMemorySize(), 0u);
    SyncProject(true, false);
    Report(m_sink, {{0, nullptr, -1}});
    m_state.SetInstrumentReady(true);
    EXPECT_EQ(Line(), (CStatusLine{CStatusLine::kNotice, "Sample Instrument Not Transferred", 100, true}));
    m_state.SetInstrument(nullptr);
    EXPECT_EQ(m_state.GetSampleMemorySize(), 0u);
}

TEST(LoopXFadeSetting, CreatedReadStoredDestroyed)
{
    int* place = Status::CreateLoopXFadeSetting();
    EXPECT_EQ(Status::GetLoopXFadeSetting(), place);
    EXPECT_EQ(Status::ReadLoopXFade(place), 0);
    Status::StoreLoopXFade(place, 35);
    EXPECT_EQ(Status::ReadLoopXFade(Status::GetLoopXFadeSetting()), 35);
    Status::DestroyLoopXFadeSetting();
    EXPECT_EQ(Status::GetLoopXFadeSetting(), nullptr);
    EXPECT_EQ(Status::ReadLoopXFade(nullptr), 0);
}

} // namespace
