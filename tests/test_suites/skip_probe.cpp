// A probe for the registration of GoogleTest suites as CTest tests: suites
// that skip, pass beside a skip, and fail beside a skip, on purpose. Only
// check_skips.cmake runs it, under a ctest of its own; it is no test itself.
#include <gtest/gtest.h>

TEST(SkipOnly, NoStick)
{
    GTEST_SKIP() << "no stick to mount here: /dev/fuse is missing";
}

TEST(PassAndSkip, Passes)
{
    EXPECT_EQ(2 + 2, 4);
}

TEST(PassAndSkip, NeedsPython)
{
    GTEST_SKIP() << "python3 is not installed";
}

TEST(SkipAndFail, Skips)
{
    GTEST_SKIP() << "skipped beside a failure";
}

TEST(SkipAndFail, Fails)
{
    ADD_FAILURE() << "a failure beside a skip";
}

// A parameterised suite: its CTest test's name holds a slash.
class Placed : public ::testing::TestWithParam<int> {};

TEST_P(Placed, NoImage)
{
    GTEST_SKIP() << "no image of this disk here";
}

INSTANTIATE_TEST_SUITE_P(Stick, Placed, ::testing::Values(1));
