/*
 * Checks the console break handler through g_breakFlag: -1 with no handler installed, 0 once
 * installed, 1 after a break.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "platform/process.h"
#include "shell/shell.h"

namespace {

TEST(BreakHandler, CtrlCIsRecordedAndTheProgramGoesOn) {
    plat::installSignalHandlers();
    ASSERT_EQ(g_breakFlag, -1);
    installBreakHandler();
    ASSERT_EQ(g_breakFlag, 0);
    std::raise(SIGINT);
    EXPECT_EQ(g_breakFlag, 1);
    installBreakHandler();  // already installed: nothing changes
    EXPECT_EQ(g_breakFlag, 1);
    removeBreakHandler();
    EXPECT_EQ(g_breakFlag, -1);
}

TEST(BreakHandler, OtherEventsAreLeftToTheSystem) {
    EXPECT_EQ(breakHandler(plat::kCtrlBreakEvent), 1);
    EXPECT_EQ(g_breakFlag, 1);
    // Returning 0 passes the event on, and the 1 left by the break above is cleared.
    EXPECT_EQ(breakHandler(plat::kCloseEvent), 0);
    EXPECT_EQ(g_breakFlag, 0);
    EXPECT_EQ(breakHandler(plat::kShutdownEvent), 0);
    // No removeBreakHandler here, so -1 is restored by hand; the other test asserts it before
    // installing.
    g_breakFlag = -1;
}

}  // namespace
