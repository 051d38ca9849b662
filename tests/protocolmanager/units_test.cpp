// The parts on their own: queue entries and their failure texts, the runner,
// the invalidation batcher, the display commands, the fan-out and the
// feature handler.
#include "pm_fixture.h"

#include "kestor/filemanager/file_manager.h"
#include "kestor/protocolmanager/feature_handler.h"
#include "kestor/protocolmanager/invalidate.h"
#include "kestor/protocolmanager/notifyer.h"
#include "kestor/protocolmanager/queue_runner.h"
#include "kestor/protocolmanager/request_queue.h"

namespace PmTest {
namespace {

using Kestor::FileManager::CFileManager;
using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::SDownloadTarget;

// A display that answers as the test says and records what it was asked.
class CFakeDisplay : public Kestor::UIManager::ICommand {
public:
    int Info() override { return Answer("info"); }
    int Begin() override { return Answer("begin"); }
    int End() override { return Answer("end"); }
    int Text(const wxString& text) override { return Answer("text " + Str(text)); }
    int Progress(std::int32_t value) override { return Answer("progress " + std::to_string(value)); }
    int Shutdown() override { return Answer("shutdown"); }
    // The call is recorded before the hook runs, so a hook that looks at calls finds its own call
    // last. The answer is read only after the hook, so a hook may still change what this very call
    // returns.
    int Answer(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
        return answer;
    }
    std::vector<std::string> calls;
    // 0 counts as success. A display entry turns another value into a failed Run, which the entry
    // test shows with 2.
    int answer = 0;
    std::function<void(const std::string&)> onCall; // runs inside each command
};

// Failures and the end of the queue go into one list, so a test can check their order as well as
// their texts.
class CProcessorLog : public IQueueProcessor {
public:
    bool OnQueueFinished(int result) override
    {
        lines.push_back("finished " + std::to_string(result));
        return true;
    }
    // The code and the details are left out of the line, so tests that compare lines depend on
    // message and caption alone. An entry without a caption shows up as a pair of empty brackets.
    void OnEntryFailed(int code, const wxString& message, const wxString& caption, const wxString& details) override
    {
        lines.push_back("failed " + Str(message) + " [" + Str(caption) + "]");
    }
    std::vector<std::string> lines;
};

// One row of the table below. The entry comes from a function because the rows are built before a
// test has its file manager. The test body creates the manager and passes it to make.
struct SEntryCase {
    const char* name;
    std::function<std::unique_ptr<CQueueEntry>(CFileManager&)> make;
    const char* message;
    const char* caption; // "" for entries without caption and details
};

// The suite has one test body and takes its rows from the instantiation below. A new kind of
// request needs a new row there and no new test.
class EntryTexts : public ::testing::TestWithParam<SEntryCase> {};

// A file manager that is not connected answers 1 to everything.
TEST_P(EntryTexts, AFailingRequestFillsItsMessageCaptionAndDetails)
{
    Kestor::FileManager::SCacheSettings settings;
    CFileManager fm(nullptr, settings);
    std::unique_ptr<CQueueEntry> entry = GetParam().make(fm);
    // Run has to come first: the message, caption and details checked below describe the failure
    // of this call.
    EXPECT_EQ(entry->Run(), 1);
    EXPECT_EQ(Str(entry->GetMessage()), GetParam().message);
    EXPECT_EQ(Str(entry->GetCaption()), GetParam().caption);
    // The caption column also decides what is expected of the details. The row "InvalidateEnable"
    // has "" and must leave the details empty, while "Delete" has "Delete Failed" and must carry
    // the manager's own error text.
    if (std::string(GetParam().caption).empty())
        EXPECT_TRUE(entry->GetDetails().empty());
    else
        EXPECT_EQ(entry->GetDetails(), fm.GetErrorText());
    // The factory hands back the general entry type, and GetResult is asked of the file transfer
    // base. The assertion ends the test if an entry does not derive from that base, before the
    // null pointer would be used.
    auto* ft = dynamic_cast<CFTBaseQueueEntry*>(entry.get());
    ASSERT_TRUE(ft);
    EXPECT_EQ(ft->GetResult(), 1);
}

// The rows share these two constants. Namespace-scope objects of one source file are initialized
// in the order of their definitions, so kAt must stay above kList, which copies it.
const SFileLocation kAt(2, 0, 1);
const LocationList kList{kAt};

// The last argument names each test after its row, for example
// Table/EntryTexts.AFailingRequestFillsItsMessageCaptionAndDetails/Delete. GoogleTest needs these
// names to be unique and made of letters and digits, so a row name must not contain spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryTexts,
    ::testing::Values(
        SEntryCase{"PartStates", [](CFileManager& f) { return std::make_unique<CFTReqPartStates>(f); },
                   "GetPartitionStatesAndFileLists failed: Instrument is not ready", "File Listing Failed"},
        SEntryCase{"PartitionState", [](CFileManager& f) { return std::make_unique<CFTReqPartitionState>(f, 2); },
                   "GetPartitionStateAndFileList failed: Instrument is not ready", "File Listing Failed"},
        SEntryCase{"InvalidateEnable",
                   [](CFileManager& f) { return std::make_unique<CFTReqInvalidateEnable>(f, true); },
                   "InvalidateEnable failed: Instrument is not ready", ""},
        SEntryCase{"InvalidateFile",
                   [](CFileManager& f) { return std::make_unique<CFTReqInvalidateFile>(f, kList); },
                   "InvalidateFile failed: Instrument is not ready", ""},
        SEntryCase{"Download",
                   [](CFileManager& f) {
                       // An empty collection is enough here. The expected text complains about the
                       // instrument and not about missing files.
                       return std::make_unique<CFTReqDownload>(f, SDownloadTarget(kAt), CLocalFileCollection(), 0);
                   },
                   "Unable to download: Instrument is not ready", "Download Failed"},
        SEntryCase{"UploadStream",
                   [](CFileManager& f) { return std::make_unique<CFTReqUploadStream>(f, kAt, nullptr); },
                   "Unable to upload: Instrument is not ready", "Upload Failed"},
        SEntryCase{"Delete", [](CFileManager& f) { return std::make_unique<CFTReqDelete>(f, kList); },
                   "Unable to delete: Instrument is not ready", "Delete Failed"},
        SEntryCase{"Copy", [](CFileManager& f) { return std::make_unique<CFTReqCopy>(f, kList, kList); },
                   "Unable to duplicate: Instrument is not ready", "Duplicate Failed"},
        SEntryCase{"Move", [](CFileManager& f) { return std::make_unique<CFTReqMove>(f, kList, kList); },
                   "Unable to move: Instrument is not ready", "Move Failed"},
        SEntryCase{"Swap", [](CFileManager& f) { return std::make_unique<CFTReqSwap>(f, kList, kList); },
                   "Unable to swap: Instrument is not ready", "Swap Failed"},
        SEntryCase{"Rename",
                   [](CFileManager& f) {
                       // The entry sets file properties in general, yet its failure is worded as a
                       // rename. This row passes one name and an empty list of integers.
                       return std::make_unique<CFTReqSetFileProps>(f, 1, kList, std::vector<wxString>{"x"},
                                                                   std::vector<std::int32_t>{});
                   },
                   "Unable to rename: Instrument is not ready", "Rename Failed"},
        SEntryCase{"SetFocus", [](CFileManager& f) { return std::make_unique<CFTReqSetFocus>(f, kAt); },
                   "Unable to set focus: Instrument is not ready", ""},
        SEntryCase{"GetFocus", [](CFileManager& f) { return std::make_unique<CFTReqGetFocus>(f, 2); },
                   "Unable to get focus: Instrument is not ready", ""},
        SEntryCase{"Erase", [](CFileManager& f) { return std::make_unique<CFTReqErase>(f, 2); },
                   "Clean failed: Instrument is not ready", "Clean Failed"},
        SEntryCase{"Format", [](CFileManager& f) { return std::make_unique<CFTReqFormat>(f, 2); },
                   "Format failed: Instrument is not ready", "Format Failed"},
        SEntryCase{"GetDependency", [](CFileManager& f) { return std::make_unique<CFTReqGetDependency>(f, kList); },
                   "GetDependency failed: Instrument is not ready", ""},
        SEntryCase{"SetDependency",
                   [](CFileManager& f) {
                       return std::make_unique<CFTReqSetDependency>(f, kAt, Kestor::FileManager::DependencyList(1));
                   },
                   "SetDependency failed: Instrument is not ready", "Relink Failed"}),
    [](const ::testing::TestParamInfo<SEntryCase>& info) { return std::string(info.param.name); });

// The locations lie in partitions 3 and 4 and the entry reports 3, so a list that mixes partitions
// is known by its first element alone.
TEST(Entries, AnInvalidateFileEntryTakesThePartitionOfItsFirstLocation)
{
    CFileManager fm(nullptr, {});
    CFTReqInvalidateFile entry(fm, {SFileLocation(3, 1, 2), SFileLocation(4, 0, 0)});
    EXPECT_EQ(entry.GetPartition(), 3);
    EXPECT_TRUE(CFTReqDownload(fm, SDownloadTarget(SFileLocation(5, 0, 0)), {}, 0).IsDownload());
    EXPECT_FALSE(entry.IsDownload());
}

// IsComplete after a successful Run tells the runner whether to go on at once or to wait for a
// resume. Info, begin and end wait; text, progress and shutdown do not.
TEST(Entries, DisplayEntriesWaitOnlyForTheRequestsTheInstrumentAcknowledges)
{
    CFakeDisplay display;
    struct SRow {
        std::unique_ptr<CQueueEntry> entry;
        bool complete;
        const char* call;
    };
    // A plain array is used because its elements are built in place and can hold a unique_ptr. A
    // vector filled from a braced list would have to copy the rows, which a unique_ptr forbids.
    SRow rows[] = {
        {std::make_unique<CUIReqInfo>(&display), false, "info"},
        {std::make_unique<CUIReqBegin>(&display), false, "begin"},
        {std::make_unique<CUIReqEnd>(&display), false, "end"},
        {std::make_unique<CUIReqText>(&display, "Hi"), true, "text Hi"},
        {std::make_unique<CUIReqProgress>(&display, 40), true, "progress 40"},
        {std::make_unique<CUIShutdownNoAck>(&display), true, "shutdown"},
    };
    for (SRow& row : rows) {
        EXPECT_EQ(row.entry->Run(), 0);
        EXPECT_EQ(row.entry->IsComplete(), row.complete) << row.call;
        EXPECT_EQ(display.calls.back(), row.call);
    }
    // From here on each display call answers 2. The entries do not pass that number on: Run
    // returns 1, and the message names the command that failed.
    display.answer = 2;
    const std::pair<std::unique_ptr<CQueueEntry>, const char*> failing[] = {
        {std::make_unique<CUIReqInfo>(&display), "Unable to execute UIInfo"},
        {std::make_unique<CUIReqBegin>(&display), "Unable to execute UIBegin"},
        {std::make_unique<CUIReqEnd>(&display), "Unable to execute UIEnd"},
        {std::make_unique<CUIReqText>(&display, "x"), "Unable to execute UIReqText"},
        {std::make_unique<CUIReqProgress>(&display, 1), "Unable to execute UIReqProgress"},
        {std::make_unique<CUIShutdownNoAck>(&display), "Unable to execute UIShutdown"},
    };
    for (const auto& [entry, text] : failing) {
        EXPECT_EQ(entry->Run(), 1);
        EXPECT_EQ(Str(entry->GetMessage()), text);
        EXPECT_TRUE(entry->GetCaption().empty());
    }
    // Without a display the entry fails with a text of its own, so this case can be told from a
    // display that refused the command.
    CUIReqInfo none(nullptr);
    EXPECT_EQ(none.Run(), 1);
    EXPECT_EQ(Str(none.GetMessage()), "UIManager is null");
}

// Both entries get a null sender, and still Run returns 0 and the entry stays incomplete. A
// missing sender is therefore not reported as a failure, and a runner would wait at such an entry
// until it is resumed.
TEST(Entries, TheEventSwitchesWaitWhateverTheSenderDoes)
{
    CMIDIXEnable midix(nullptr, true);
    CInstrCtrlEnable instrCtrl(nullptr, true);
    EXPECT_EQ(midix.Run(), 0);
    EXPECT_FALSE(midix.IsComplete());
    EXPECT_EQ(instrCtrl.Run(), 0);
    EXPECT_FALSE(instrCtrl.IsComplete());
}

TEST(Runner, AFailedEntryDoesNotStopTheQueueAndTheEndReportsIt)
{
    CProcessorLog processor;
    // The second request fails.
    int calls = 0;
    // A local struct cannot use the local variable calls directly, so it gets a pointer to it,
    // which must be set before the queue runs. Text and Progress share the counter: text "a" makes
    // it 1 and succeeds, progress 5 makes it 2 and fails, text "b" makes it 3 and succeeds.
    struct CFlaky : Kestor::UIManager::ICommand {
        int* calls;
        int Info() override { return 0; }
        int Begin() override { return 0; }
        int End() override { return 0; }
        int Text(const wxString&) override { return ++*calls == 2 ? 2 : 0; }
        int Progress(std::int32_t) override { return ++*calls == 2 ? 2 : 0; }
        int Shutdown() override { return 0; }
    } flaky;
    flaky.calls = &calls;
    auto q2 = std::make_unique<CRequestQueue>();
    q2->Append(std::make_unique<CUIReqText>(&flaky, "a"));
    q2->Append(std::make_unique<CUIReqProgress>(&flaky, 5));
    q2->Append(std::make_unique<CUIReqText>(&flaky, "b"));
    // The runner takes over the queue but only borrows the processor, which has to outlive it. No
    // answer timer is passed, as none of these entries waits.
    CQueueRunner flakyRunner(std::move(q2), &processor);
    // One call is enough for all three entries, because each of them is complete as soon as its
    // Run returns.
    flakyRunner.Continue();
    EXPECT_EQ(calls, 3);
    // The failure is told when it happens and the end comes last. The end carries 2 although the
    // last entry succeeded, so a later success does not cover up an earlier failure.
    EXPECT_EQ(processor.lines, (std::vector<std::string>{"failed Unable to execute UIReqProgress []", "finished 2"}));
}

TEST(Runner, AResumeWhileAnEntryRunsIsIgnoredAndAWaitingEntryArmsTheAnswerTimer)
{
    CProcessorLog processor;
    Kestor::CManualTimers timers;
    // The callback is empty because the test calls OnAnswerTimeout itself. The timer only shows
    // whether the runner has armed or stopped it.
    auto timer = timers.Factory()([] {});
    CFakeDisplay display;
    auto queue = std::make_unique<CRequestQueue>();
    queue->Append(std::make_unique<CUIReqBegin>(&display));
    queue->Append(std::make_unique<CUIReqEnd>(&display));
    queue->Append(std::make_unique<CUIReqText>(&display, "after"));
    // The runner keeps plain pointers to the processor and the timer. Both are declared before it
    // and so are destroyed after it.
    CQueueRunner runner(std::move(queue), &processor, timer.get());
    // The begin's acknowledge arrives while its Run still executes: that
    // resume is ignored, and the begin waits as its IsComplete says.
    display.onCall = [&](const std::string& call) {
        if (call == "begin") {
            EXPECT_TRUE(runner.IsRunning());
            runner.Continue();
        }
    };
    runner.Continue();
    // Had the nested resume been acted on, "end" would stand here as well.
    EXPECT_EQ(display.calls, (std::vector<std::string>{"begin"}));
    // IsRunning is true only while an entry's Run executes, not for as long as the queue has work.
    // An entry that waits for its answer is recognized by GetCurrent, which is not null.
    EXPECT_FALSE(runner.IsRunning());
    ASSERT_NE(runner.GetCurrent(), nullptr);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_TRUE(processor.lines.empty());
    display.onCall = nullptr;
    // The serial is taken while the begin is current. A larger one after the resume shows that
    // another entry has taken its place, so a serial kept from before can be recognized as
    // outdated.
    const std::uint64_t serial = runner.GetCurrentSerial();
    runner.Continue(); // the begin's acknowledge, once its Run has returned
    EXPECT_GT(runner.GetCurrentSerial(), serial);
    EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "end"}));
    // A timeout is harsher than an ordinary failure. A failed entry lets the following ones run,
    // but after a missing answer the queue ends, and the text "after" is never sent.
    runner.OnAnswerTimeout(); // the end's acknowledge never comes
    EXPECT_FALSE(timer->IsRunning());
    // The entries behind the silent one are dropped.
    EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(processor.lines, (std::vector<std::string>{
                                   "failed Unable to execute UIEnd (no answer from the instrument) [Instrument Not "
                                   "Responding]",
                                   "finished 2"}));
}

// Each offer is recorded whether it is taken or not, so the number of offers counts the attempts.
// With take set to false the host refuses and the batcher has to keep its entries.
class CInvalidateHost : public IInvalidate {
public:
    bool Invalidate(const std::vector<SInvalidateEntry>& entries) override
    {
        offers.push_back(entries);
        return take;
    }
    std::vector<std::vector<SInvalidateEntry>> offers;
    bool take = true;
};

// The first field separates the two kinds of entry: false stands for a single file, true for a
// whole partition as built by Part below.
SInvalidateEntry File(std::int32_t p, std::int32_t b, std::int32_t l)
{
    return {false, SFileLocation(p, b, l)};
}
SInvalidateEntry Part(std::int32_t p)
{
    return {true, SFileLocation(p)};
}

TEST(Invalidate, ABurstIsOfferedOnce50msAfterItsLastAddition)
{
    CInvalidateHost host;
    Kestor::CManualTimers timers;
    CInvalidate batch(&host, timers.Factory());
    // The batcher asks the factory for its timer while it is constructed, so the timer is already
    // the first in the list. at() would throw if that changed.
    Kestor::CManualTimer& timer = *timers.timers.at(0);
    batch.AddFile(SFileLocation(1, 0, 1));
    batch.AddFile(SFileLocation(1, 0, 2));
    batch.AddFile(SFileLocation(1, 0, 1)); // pending already
    // Three starts for two pending entries: an addition that is pending already still restarts the
    // delay. A steady stream of additions therefore keeps putting the offer off.
    EXPECT_EQ(timer.starts, 3);
    EXPECT_EQ(timer.milliseconds, 50);
    EXPECT_TRUE(timer.oneShot);
    EXPECT_TRUE(host.offers.empty());
    timer.Fire();
    ASSERT_EQ(host.offers.size(), 1u);
    EXPECT_EQ(host.offers[0], (std::vector<SInvalidateEntry>{File(1, 0, 1), File(1, 0, 2)}));
}

// The pending list goes from file (1,0,1) to both files. Partition 1 then removes the file it
// covers and is appended, which leaves file (2,0,1) and partition 1. The last two additions change
// nothing, since partition 1 already covers them.
TEST(Invalidate, APartitionCoversItsFilesAndKeepsTheOthers)
{
    CInvalidateHost host;
    Kestor::CManualTimers timers;
    CInvalidate batch(&host, timers.Factory());
    batch.AddFile(SFileLocation(1, 0, 1));
    batch.AddFile(SFileLocation(2, 0, 1));
    batch.AddPartition(1);
    batch.AddFile(SFileLocation(1, 3, 3)); // covered by the partition
    batch.AddPartition(1);
    EXPECT_EQ(batch.GetPending(), (std::vector<SInvalidateEntry>{File(2, 0, 1), Part(1)}));
}

TEST(Invalidate, ARefusedOfferIsRepeatedEvery500msAndFlushHandsItOverAtOnce)
{
    CInvalidateHost host;
    host.take = false;
    Kestor::CManualTimers timers;
    CInvalidate batch(&host, timers.Factory());
    Kestor::CManualTimer& timer = *timers.timers.at(0);
    batch.AddPartition(4);
    // The host refuses, so the entry stays pending and the timer is started again with the longer
    // delay. The second Fire below offers the same entry once more, which makes two offers.
    timer.Fire();
    EXPECT_EQ(timer.milliseconds, 500);
    EXPECT_TRUE(timer.running);
    timer.Fire();
    EXPECT_EQ(host.offers.size(), 2u);
    // Flush returns true only when the host took the entries. False can mean that it refused, as
    // here, or that nothing was pending, as at the end of the test.
    EXPECT_FALSE(batch.Flush());
    host.take = true;
    EXPECT_TRUE(batch.Flush());
    batch.Reset();
    EXPECT_FALSE(timer.running);
    EXPECT_FALSE(batch.Flush()); // nothing left
}

// A listener of the fan-out.
class CListener : public Kestor::FileManager::CNullCallback {
public:
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override
    {
        // Only partition and kind are kept, so "3:0" reads as partition 3, kind 0. Message texts
        // are checked at the sink instead.
        lines.push_back(std::to_string(partition) + ":" + std::to_string(kind));
    }
    bool QueryCancel(std::int32_t, std::uint32_t, const Kestor::FileManager::Queue::SProgressInfo&) override
    {
        // Counted before answering, so a test can tell that a listener was asked even when it did
        // not want to cancel.
        ++asked;
        return cancel;
    }
    std::vector<std::string> lines;
    int asked = 0;
    bool cancel = false;
};

TEST(Notifyer, TheSinkShowsErrorsAndTakesPartInCancelQuestions)
{
    CProgressLog progress;
    CNotifyer notifyer(&progress);
    CListener a, b;
    EXPECT_EQ(notifyer.Register(0, &a), 0u);
    // The same listener may be registered for several partitions, and one partition may have
    // several listeners. Partition 32 and a null listener are refused with an argument error.
    EXPECT_EQ(notifyer.Register(3, &a), 0u);
    EXPECT_EQ(notifyer.Register(3, &b), 0u);
    EXPECT_EQ(notifyer.Register(32, &b), ICommand::ARGUMENT_ERROR);
    EXPECT_EQ(notifyer.Register(1, nullptr), ICommand::ARGUMENT_ERROR);
    // The partition -2 reaches the listener of partition 0 and is told as 0. The listener a is
    // also registered for partition 3 but hears the message just once.
    notifyer.OnMessage(-2, 1, "Busy");
    EXPECT_EQ(a.lines, (std::vector<std::string>{"0:1"}));
    // The call carries two kinds: 0 goes to the listeners of partition 3, and 5 goes to partition
    // 0. So b ends with "3:0" and a with "0:5".
    notifyer.OnPartitionMessage(3, 0, 5, "x");
    EXPECT_EQ(a.lines.back(), "0:5");
    EXPECT_EQ(b.lines.back(), "3:0");
    // Kind 5 shows its text at the sink and is remembered. The kind 6 message that follows is
    // shown as an error with that text appended, so the order of the two calls matters. Only the
    // latest text is appended: the earlier "x" does not appear.
    notifyer.OnMessage(-2, 5, "Bad thing");
    EXPECT_EQ(progress.texts.back(), "Bad thing");
    notifyer.OnMessage(-2, 6, "Re-connect");
    EXPECT_EQ(progress.errors.back(), "[Error] Re-connect\n\nError: Bad thing");
    b.cancel = true;
    Kestor::FileManager::Queue::SProgressInfo info;
    info.percent = 40;
    // One listener that wants to cancel is enough. Both listeners of partition 3 are asked, and
    // the percentage still reaches the sink although the answer is to cancel.
    EXPECT_TRUE(notifyer.QueryCancel(3, 2, info));
    EXPECT_EQ(a.asked + b.asked, 2);
    EXPECT_EQ(progress.percents.back(), 40.0);
    b.cancel = false;
    // Now no listener wants to cancel and the sink alone does, which is enough too.
    progress.cancel = true;
    EXPECT_TRUE(notifyer.QueryCancel(3, 2, info));
}

// Only starts, the ready call and texts are recorded. A test that compares the whole list thereby
// also checks that no feature text was set.
class CFeatureHost : public IFeatureHandler {
public:
    void OnFeatureStarting(const SFeatureValues& v) override { lines.push_back("starting " + std::to_string(v.first)); }
    bool OnFeatureReady() override
    {
        lines.push_back("ready");
        return true;
    }
    void SetFeatureText(const wxString& t) override { lines.push_back("text " + Str(t)); }
    void ShowFeatureError(const wxString&, const wxString&) override {}
    void EnableFeatureCancel(bool) override {}
    void ReportFeatureFiles(const std::vector<SFileLocation>&) override {}
    bool SetFeaturePercent(double) override { return false; }
    std::vector<std::string> lines;
};

class CTestFeature : public Kestor::FileManager::Feature::CFeatureBase {
public:
    using CFeatureBase::CFeatureBase;
    // A static function can be registered as a maker. It notes the archive name it is offered,
    // because the handler creates the feature and the test never sees the context.
    static std::unique_ptr<CFeatureBase> Make(const Kestor::FileManager::Feature::SFeatureContext& c)
    {
        lastArchive = Str(c.backup.defaultName);
        return std::make_unique<CTestFeature>(c.command, c.host);
    }
    void OnMessage(std::int32_t, std::uint32_t, const wxString&) override {}
    void OnProgress(std::int32_t, std::uint32_t, const wxString&) override {}
    bool QueryCancel(std::int32_t, std::uint32_t, const Kestor::FileManager::Queue::SProgressInfo&) override
    {
        return false;
    }
    void OnCommandCompleted(const Kestor::FileManager::SCommandResult&) override {}
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const Kestor::FileManager::SPartitionInfo&,
                           const Kestor::FileManager::CFileMap&, const wxString&, bool) override
    {
    }
    void OnFile(std::int32_t, Kestor::FileManager::CFile&) override {}
    void OnProtocolManagerReady() override {}
    void OnProtocolManagerBusy() override {}
    void OnProductDisconnected() override {}
    void OnProtocolManagerError(const Kestor::FileManager::Feature::SErrorRecord&) override { ++errors; }
    // Start and Finish report to the feature's host as a real feature would, which lets a test
    // decide when a feature counts as active.
    void Start() { GetHost().OnStarted(this); }
    void Finish() { GetHost().OnFinished(this); }
    int errors = 0;
    // Shared by all instances, so it holds the name given to the feature that was made last.
    static inline std::string lastArchive;
};

TEST(FeatureHandler, TheEmptyMaskCreatesNothingAndEveryNotificationGoesToTheListeners)
{
    CFeatureHost host;
    CFeatureHandler handler(0, &host);
    CFileManager fm(nullptr, {});
    handler.CreateAll(fm);
    EXPECT_FALSE(handler.IsAnyActive());
    // No active notifier means that no feature claims the notifications. OnDisconnected at the end
    // must also cope with a handler that has no features.
    EXPECT_EQ(handler.GetActiveNotifier(), nullptr);
    EXPECT_EQ(handler.GetFeature(2), nullptr);
    EXPECT_FALSE(handler.IsEnabled(2));
    handler.OnDisconnected();
}

TEST(FeatureHandler, FeaturesOfTheMaskStartEndAndHearQueueErrors)
{
    // The makers have to be registered before CreateAll, which builds the features for the bits of
    // the mask. The mask here is 2 | 8, that is 10.
    Kestor::FileManager::Feature::RegisterFeatureMaker(2, &CTestFeature::Make);
    Kestor::FileManager::Feature::RegisterFeatureMaker(8, &CTestFeature::Make);
    CFeatureHost host;
    CFeatureHandler handler(2 | 8, &host);
    CFileManager fm(nullptr, {});
    handler.CreateAll(fm);
    // The cast is valid because CTestFeature::Make is the maker registered for both bits. A
    // missing feature stays null through the cast and is caught by the assertion.
    auto* backup = static_cast<CTestFeature*>(handler.GetFeature(2));
    auto* replace = static_cast<CTestFeature*>(handler.GetFeature(8));
    ASSERT_TRUE(backup && replace);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the name begins with "Backup ".
    EXPECT_EQ(CTestFeature::lastArchive.rfind("Backup ", 0), 0u);
    // The higher bit starts first on purpose. That backup is the active one afterwards shows that
    // the bit decides and not the order of starting.
    replace->Start();
    backup->Start();
    EXPECT_EQ(handler.GetActiveNotifier(), backup); // the lower bit
    // A queue error goes to both features, not just to the active notifier: one error each gives
    // 2.
    handler.OnQueueError("m", "c", "d");
    EXPECT_EQ(backup->errors + replace->errors, 2);
    backup->Finish();
    EXPECT_EQ(handler.GetActiveNotifier(), replace);
    // Starts are listed in the order in which they happened. There is one "ready" after backup has
    // finished, although replace is still active.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"starting 8", "starting 2", "ready"}));
    // Disconnecting removes the features from the handler, so the pointers backup and replace must
    // not be used after this call.
    handler.OnDisconnected();
    EXPECT_EQ(handler.GetFeature(2), nullptr);
    // Makers are registered through a free function and not with the handler, so they would
    // outlast this test. Setting them to null keeps them away from other tests.
    Kestor::FileManager::Feature::RegisterFeatureMaker(2, nullptr);
    Kestor::FileManager::Feature::RegisterFeatureMaker(8, nullptr);
}

} // namespace
} // namespace PmTest
