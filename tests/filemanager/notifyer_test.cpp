// The fan-out of notifications to the listeners of each partition, and the
// file manager's single-listener holder.
#include "fm_fixture.h"

namespace FmTest {
namespace {

// The lines read "message", partition, kind, text. Partition -2 addresses all lists: the first
// listener is in lists 0 and 3 but is told once, as partition 0, while a message for partition 3
// reaches both as partition 3.
TEST(Notifyer, MessagesForAllReachEveryListenerOnceWithTheFirstListItIsIn)
{
    CNotifyer notifier;
    CLog a, b;
    ASSERT_EQ(notifier.Register(0, &a), 0u);
    ASSERT_EQ(notifier.Register(3, &a), 0u);
    ASSERT_EQ(notifier.Register(3, &b), 0u);
    notifier.OnMessage(-2, MSG_READY, "Ready");
    EXPECT_EQ(a.lines, (std::vector<std::string>{"message 0 0 Ready"}));
    EXPECT_EQ(b.lines, (std::vector<std::string>{"message 3 0 Ready"}));
    a.lines.clear();
    b.lines.clear();
    notifier.OnMessage(3, MSG_BUSY, "Busy");
    EXPECT_EQ(a.lines, (std::vector<std::string>{"message 3 1 Busy"}));
    EXPECT_EQ(b.lines, (std::vector<std::string>{"message 3 1 Busy"}));
}

TEST(Notifyer, APartitionMessageGivesItsOwnKindToTheListenersMetInItsList)
{
    CNotifyer notifier;
    CLog first, own;
    notifier.Register(0, &first);
    notifier.Register(3, &first);
    notifier.Register(3, &own);
    // Kind 0 is for partition 3's own listeners, 5 for the others. The lists are walked from 0, so
    // the listener in both is met in list 0, gets 5, and is not told again in list 3.
    notifier.OnPartitionMessage(3, 0, 5, "text");
    EXPECT_EQ(first.lines, (std::vector<std::string>{"message 0 5 text"}));
    EXPECT_EQ(own.lines, (std::vector<std::string>{"message 3 0 text"}));
}

TEST(Notifyer, PartitionCallsGoToThatPartitionsListenersInOrder)
{
    CNotifyer notifier;
    CLog a, b, other;
    notifier.Register(2, &a);
    notifier.Register(2, &b);
    notifier.Register(2, &a);
    notifier.Register(5, &other);
    notifier.OnProgress(2, CMD_DELETE, "Deleting...");
    SCommandResult result;
    result.kind = CMD_DELETE;
    // The location's partition, 2, decides which listeners hear of the completed command.
    result.location = SFileLocation(2, 0, 1);
    result.text = "Delete completed successfully.";
    notifier.OnCommandCompleted(result);
    CFileMap none;
    notifier.OnPartitionUpdate(2, 0, SPartitionInfo(), none, "", false);
    // Three calls, each delivered twice, make six lines.
    EXPECT_EQ(a.lines.size(), 6u); // registered twice: no de-duplication here
    EXPECT_EQ(b.lines.size(), 3u);
    EXPECT_TRUE(other.lines.empty());
    EXPECT_EQ(notifier.GetListenerCount(2), 3u);
}

TEST(Notifyer, CancelAsksEveryListenerAndAnyYesCancels)
{
    CNotifyer notifier;
    CLog no, yes;
    yes.cancelAt = 1;
    notifier.Register(1, &yes);
    notifier.Register(1, &no);
    // The listener that says yes is asked first, yet the other must still get its question: a yes
    // does not end the round.
    EXPECT_TRUE(notifier.QueryCancel(1, CMD_DOWNLOAD, Queue::SProgressInfo()));
    EXPECT_EQ(no.questions, 1);
    // Partition 4 has no listeners, and nobody asked means no cancel.
    EXPECT_FALSE(notifier.QueryCancel(4, CMD_DOWNLOAD, Queue::SProgressInfo()));
}

TEST(Notifyer, BadIndexesAndNoListenerAreRefused)
{
    CNotifyer notifier;
    CLog a;
    EXPECT_EQ(notifier.Register(32, &a), 5u);
    EXPECT_EQ(notifier.Register(-1, &a), 5u);
    EXPECT_EQ(notifier.Register(0, nullptr), 5u);
    // Calls naming partitions outside the lists reach nobody.
    notifier.OnProgress(40, CMD_DELETE, "x");
    notifier.OnMessage(99, MSG_BUSY, "x");
    // Counting for an index outside the lists answers 0 rather than an error.
    EXPECT_EQ(notifier.GetListenerCount(77), 0u);
}

TEST(ListenerHolder, KeepsOneListenerAndMarksThePartitionActive)
{
    CListenerHolder holder;
    CLog a, b;
    CPartition p0, p1;
    EXPECT_FALSE(holder.QueryCancel(0, 12, Queue::SProgressInfo())); // nobody: no
    holder.NotifyMessage(MSG_READY, "Ready");                        // nobody: nothing
    EXPECT_EQ(holder.Attach(p0, &a), 0u);
    EXPECT_TRUE(p0.IsActive());
    // A second listener is refused while the first is held, and its partition must not become
    // active. The same listener may be attached to further partitions.
    EXPECT_EQ(holder.Attach(p1, &b), 5u);
    EXPECT_FALSE(p1.IsActive());
    EXPECT_EQ(holder.Attach(p1, &a), 0u);
    holder.NotifyMessage(MSG_BUSY, "Busy");
    holder.NotifyCommandCompleted(CMD_CLEAN, OUTCOME_SUCCESS, 4, "Clean completed successfully.", "");
    // Attached to two partitions, the listener still hears each call once. Messages carry -2, for
    // all partitions.
    EXPECT_EQ(a.lines,
              (std::vector<std::string>{"message -2 1 Busy", "completed 9 0 Clean completed successfully."}));
    ASSERT_EQ(a.completed.size(), 1u);
    // A command on a whole partition has no bank or slot, so both are -1.
    EXPECT_EQ(a.completed[0].location, SFileLocation(4, -1, -1));
    EXPECT_TRUE(b.lines.empty());
}

} // namespace
} // namespace FmTest
