// Cases for the check of gtestrun (runner_check.sh), one for each way a
// case can end.  The program is never a test of its own: its failing,
// crashing and hanging cases are meant.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(Sample, Passes) { EXPECT_EQ(2 + 2, 4); }

TEST(Sample, Fails) { EXPECT_EQ(2 + 2, 5) << "the sum is checked"; }

TEST(Sample, Skips) { GTEST_SKIP() << "nothing to do here"; }

// Its output has no final line feed before the case's closing mark.
TEST(Sample, PrintsWithoutLineFeed) {
    std::printf("partial line");
    std::fflush(stdout);
}

TEST(Sample, DISABLED_IsNotRun) { FAIL(); }

// Ends the process after every case has passed, as a leak found at exit
// would.
TEST(Late, EndsTheProcessBadlyAtExit) {
    std::atexit([] { std::_Exit(3); });
}

TEST(Late, PassesAlone) {}

TEST(Crash, Aborts) {
    std::fprintf(stderr, "about to abort\n");
    std::abort();
}

TEST(Crash, RunsAfterTheCrash) { SUCCEED(); }

TEST(Hang, Sleeps) {
    if (std::getenv("GTESTRUN_SAMPLE_HANG") != nullptr) ::pause();
}

TEST(Hang, RunsAfterTheHang) {}

class Numbers : public ::testing::TestWithParam<int> {};
TEST_P(Numbers, IsSmall) { EXPECT_LT(GetParam(), 2); }
INSTANTIATE_TEST_SUITE_P(Few, Numbers, ::testing::Values(0, 1, 7));

}  // namespace
