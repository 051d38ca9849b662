// The window's busy state: counted by the holds of the jobs that run, told
// to its listeners once at each turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "project/manager/busy_state.h"

namespace {

// Two jobs, one inside the other, ending in either order; a hold moved,
// assigned over and released twice; a listener that starts a job as the
// state turns free. Each turn is told once, busy then free.
TEST(BusyState, EachTurnIsToldOnceWhateverOrderTheJobsEndIn)
{
    CBusyState state;
    std::string turns;
    state.Listen([&](bool busy) { turns += busy ? 'B' : 'F'; });

    for (const bool innerEndsFirst : {true, false}) {
        SCOPED_TRACE(innerEndsFirst ? "the inner job ends first" : "the outer job ends first");
        turns.clear();
        CBusyState::CHold outer = state.Hold();
        CBusyState::CHold inner = state.Hold();
        EXPECT_TRUE(state.IsBusy());
        (innerEndsFirst ? inner : outer).Release();
        EXPECT_TRUE(state.IsBusy());
        (innerEndsFirst ? outer : inner).Release();
        EXPECT_FALSE(state.IsBusy());
        EXPECT_EQ(turns, "BF");
    }

    turns.clear();
    {
        CBusyState::CHold first = state.Hold();
        CBusyState::CHold moved = std::move(first);
        EXPECT_FALSE(first.IsHeld());
        first.Release(); // holds nothing: nothing happens
        EXPECT_TRUE(state.IsBusy());
        CBusyState::CHold other = state.Hold();
        other = std::move(moved); // other's own hold is given back, moved's taken over
        EXPECT_TRUE(state.IsBusy());
        other.Release();
        other.Release();
        EXPECT_FALSE(state.IsBusy());
    }
    EXPECT_EQ(turns, "BF");

    // A listener that starts a job at the turn to free: the state is busy
    // again, and the listeners hear that turn too.
    turns.clear();
    CBusyState::CHold again;
    bool startedAgain = false;
    state.Listen([&](bool busy) {
        if (!busy && !startedAgain) {
            startedAgain = true;
            again = state.Hold();
        }
    });
    state.Hold().Release();
    EXPECT_TRUE(state.IsBusy());
    EXPECT_EQ(turns, "BFB");
    again.Release();
    EXPECT_FALSE(state.IsBusy());
    EXPECT_EQ(turns, "BFBF");
}

// A hold that outlives the state gives back nothing anyone hears.
TEST(BusyState, AHoldThatOutlivesTheStateTellsNoOne)
{
    int told = 0;
    CBusyState::CHold left;
    {
        auto state = std::make_unique<CBusyState>();
        state->Listen([&](bool) { ++told; });
        left = state->Hold();
        EXPECT_EQ(told, 1);
    }
    left.Release();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(left.IsHeld());
}

} // namespace
