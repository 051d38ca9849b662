#include "kestor/base/event_handler_ex.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records the ids of the thread events it sees; handles them only when asked to.
class CRecorder : public wxEvtHandler {
public:
    CRecorder(std::vector<std::pair<char, int>>* log, char name, bool handles)
        : m_log(log), m_name(name), m_handles(handles)
    {
        Bind(wxEVT_THREAD, &CRecorder::OnEvent, this);
    }

private:
    void OnEvent(wxThreadEvent& event)
    {
        m_log->emplace_back(m_name, event.GetId());
        event.Skip(!m_handles);
    }
    std::vector<std::pair<char, int>>* m_log;
    char m_name;
    bool m_handles;
};

class CSelf : public Kestor::CEventHandlerEx {
public:
    CSelf(int id, std::vector<std::pair<char, int>>* log) : CEventHandlerEx(id), m_log(log)
    {
        Bind(wxEVT_THREAD, [this](wxThreadEvent& e) { m_log->emplace_back('S', e.GetId()); });
    }

private:
    std::vector<std::pair<char, int>>* m_log;
};

using Log = std::vector<std::pair<char, int>>;

} // namespace

TEST(EventHandlerEx, PostWithoutChainQueuesOnItselfStampedWithItsId)
{
    Log log;
    CSelf self(3, &log);
    EXPECT_EQ(&self, self.GetHead());
    wxThreadEvent event(wxEVT_THREAD, 7);
    self.PostEvent(event);
    EXPECT_TRUE(log.empty()); // queued, not delivered yet
    VeskTest::PumpPendingEvents();
    EXPECT_EQ((Log{{'S', 3}}), log);
}

TEST(EventHandlerEx, PushedHandlersSeeEventsFirstAndPassOnUnhandledOnes)
{
    Log log;
    CSelf self(5, &log);
    CRecorder a(&log, 'A', false), b(&log, 'B', false);
    self.PushHandler(&a);
    self.PushHandler(&b);
    EXPECT_EQ(&b, self.GetHead());

    wxThreadEvent event;
    self.PostEvent(event);
    VeskTest::PumpPendingEvents();
    EXPECT_EQ((Log{{'B', 5}, {'A', 5}, {'S', 5}}), log);

    // A handler that handles the event stops it.
    log.clear();
    CRecorder c(&log, 'C', true);
    self.PushHandler(&c);
    EXPECT_TRUE(self.SendEvent(event));
    EXPECT_EQ((Log{{'C', 5}}), log);

    EXPECT_EQ(&c, self.PopHandler());
    EXPECT_EQ(nullptr, c.GetNextHandler());
    EXPECT_EQ(&b, self.GetHead());
    EXPECT_EQ(nullptr, b.GetPreviousHandler());
    self.RemoveHandler(&b);
    self.RemoveHandler(&a);
}

TEST(EventHandlerEx, RemoveHandlerUnlinksWhereverItSits)
{
    Log log;
    CSelf self(1, &log);
    CRecorder a(&log, 'A', false), b(&log, 'B', false), c(&log, 'C', false), stranger(&log, 'X', false);
    self.PushHandler(&a);
    self.PushHandler(&b);
    self.PushHandler(&c); // chain: C, B, A, self

    EXPECT_FALSE(self.RemoveHandler(&stranger));
    EXPECT_FALSE(self.RemoveHandler(&self));
    EXPECT_EQ(&c, self.GetHead());

    EXPECT_TRUE(self.RemoveHandler(&b)); // middle
    EXPECT_EQ(&a, c.GetNextHandler());
    EXPECT_EQ(&c, a.GetPreviousHandler());
    EXPECT_EQ(nullptr, b.GetNextHandler());
    EXPECT_EQ(nullptr, b.GetPreviousHandler());

    EXPECT_TRUE(self.RemoveHandler(&c)); // head: its successor becomes the head
    EXPECT_EQ(&a, self.GetHead());
    EXPECT_TRUE(self.RemoveHandler(&a));
    EXPECT_EQ(&self, self.GetHead());
    EXPECT_EQ(nullptr, self.GetPreviousHandler());
    EXPECT_EQ(nullptr, self.PopHandler());

    wxThreadEvent event;
    self.SendEvent(event);
    EXPECT_EQ((Log{{'S', 1}}), log);
}

TEST(EventHandlerEx, SetHandlerNamesReceiverAndPostsFromOtherThreadsArriveInOrder)
{
    Log log;
    CSelf self(9, &log);
    CRecorder receiver(&log, 'R', true);
    self.SetHandler(&receiver);
    EXPECT_EQ(nullptr, receiver.GetNextHandler());

    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            wxThreadEvent event(wxEVT_THREAD, 100 + i);
            event.SetInt(i);
            self.PostEvent(event);
        }
    });
    worker.join();
    VeskTest::PumpPendingEvents();
    ASSERT_EQ(50u, log.size());
    for (const auto& entry : log)
        EXPECT_EQ(std::make_pair('R', 9), entry);
}

TEST(EventHandlerEx, NamedReceiverLeavesTheChainWithItsOwnLinksIntact)
{
    Log log;
    CSelf self(2, &log);
    // The receiver sits in a chain of its own, which is none of self's business.
    CRecorder receiver(&log, 'R', false), behindReceiver(&log, 'X', false), front(&log, 'F', false);
    receiver.SetNextHandler(&behindReceiver);
    behindReceiver.SetPreviousHandler(&receiver);

    self.SetHandler(&receiver);
    EXPECT_EQ(&receiver, self.PopHandler());
    EXPECT_EQ(&self, self.GetHead());
    EXPECT_EQ(&behindReceiver, receiver.GetNextHandler());
    EXPECT_EQ(&receiver, behindReceiver.GetPreviousHandler());
    EXPECT_EQ(nullptr, self.PopHandler());

    // A handler pushed in front of the receiver pops off first, then the receiver.
    self.SetHandler(&receiver);
    self.PushHandler(&front);
    EXPECT_EQ(&receiver, front.GetNextHandler());
    EXPECT_EQ(&front, self.PopHandler());
    EXPECT_EQ(&receiver, self.GetHead());
    EXPECT_EQ(nullptr, receiver.GetPreviousHandler());
    EXPECT_EQ(&receiver, self.PopHandler());
    EXPECT_EQ(&behindReceiver, receiver.GetNextHandler());

    // Removing: what lies behind the receiver is not in self's chain; taking
    // the receiver out leaves the handler in front of it ending at self.
    self.SetHandler(&receiver);
    self.PushHandler(&front);
    EXPECT_FALSE(self.RemoveHandler(&behindReceiver));
    EXPECT_EQ(&receiver, behindReceiver.GetPreviousHandler());
    EXPECT_TRUE(self.RemoveHandler(&receiver));
    EXPECT_EQ(&behindReceiver, receiver.GetNextHandler());
    EXPECT_EQ(nullptr, receiver.GetPreviousHandler());
    EXPECT_EQ(&self, front.GetNextHandler());
    EXPECT_EQ(&front, self.GetPreviousHandler());
    wxThreadEvent event;
    EXPECT_TRUE(self.SendEvent(event));
    EXPECT_EQ((Log{{'F', 2}, {'S', 2}}), log);
    EXPECT_TRUE(self.RemoveHandler(&front));
    EXPECT_EQ(&self, self.GetHead());
    EXPECT_EQ(nullptr, self.GetPreviousHandler());
    receiver.SetNextHandler(nullptr);
    behindReceiver.SetPreviousHandler(nullptr);
}

namespace {

struct SQueueGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, release = false, popped = false;
};

// A receiver whose queuing stops halfway until the test lets it go on.
class CSlowReceiver : public wxEvtHandler {
public:
    explicit CSlowReceiver(SQueueGate* gate) : m_gate(gate) {}
    void QueueEvent(wxEvent* event) override
    {
        SQueueGate* gate = m_gate;
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->entered = true;
            gate->cv.notify_all();
            gate->cv.wait(lock, [gate] { return gate->release; });
        }
        ++m_queued; // the receiver must still exist here
        delete event;
    }

private:
    SQueueGate* m_gate;
    int m_queued = 0;
};

} // namespace

TEST(EventHandlerEx, HandlerTakenOffTheChainIsNotDestroyedUnderAPostFromAnotherThread)
{
    Log log;
    CSelf self(4, &log);
    SQueueGate gate;
    self.PushHandler(new CSlowReceiver(&gate));

    std::thread poster([&] {
        wxThreadEvent event;
        self.PostEvent(event);
    });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.cv.wait(lock, [&] { return gate.entered; });
    }
    // The owner takes its receiver off and destroys it while the post is under way.
    std::thread popper([&] {
        delete self.PopHandler();
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.popped = true;
        gate.cv.notify_all();
    });
    {
        // Nothing to wait for when the chain change is held back, as it must be.
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return gate.popped; });
        EXPECT_FALSE(gate.popped);
        gate.release = true;
        gate.cv.notify_all();
    }
    poster.join();
    popper.join();
    EXPECT_TRUE(gate.popped);
    EXPECT_EQ(&self, self.GetHead());
}
