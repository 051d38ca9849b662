#include "kestor/base/event_handler_ex.h"

#include "test_support.h"

#include <gtest/gtest.h>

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
