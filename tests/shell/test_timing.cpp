/*
 * Checks three timing and key routines by table and by script: the mapping of Alt key codes to
 * menu commands, the elapsed-time reading, and the online poll tick. The timed tests set the
 * fixture's clock by hand, so results depend on chosen milliseconds, not on real time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "online/online.h"
#include "platform/calltrace.h"
#include "programfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// Each letter comes in two codes with one result: 1360 is 1280 plus 'P' (80), and 793 is 768 plus
// 25, the PC scan code of P. Codes outside the five letters give 0.
TEST(MainMenuHotkey, MapsAltLettersToTheirCommands) {
    const struct {
        int16_t code;
        uint16_t command;
    } cases[] = {
        {1360, 1360}, {1353, 1353}, {1348, 1348}, {1359, 1359}, {1349, 1349},
        {793, 1360},  {791, 1353},  {800, 1348},  {792, 1359},  {786, 1349},
        {801, 0},     {31, 0},      {0, 0},       {-1, 0},      {-2, 0},
        {32, 0},      {13, 0},      {1361, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(mainMenuHotkey(c.code), c.command) << c.code;
}

class Timing : public testing_support::ProgramFixture {
protected:
    uint16_t at(TimerRecord& timer, uint64_t ms) {
        system.clock = ms;
        return elapsedTime(timer);
    }
};

TEST_F(Timing, ElapsedTime) {
    // Results are in hundredths of a second: 11200 - 10500 ms gives 70. Two minutes read 6100, not
    // 12000; the 59990 and 3599990 rows cross a minute and an hour.
    const struct {
        uint64_t start, read;
        uint16_t expected;
    } cases[] = {
        {10500, 11200, 70},   {10500, 70500, 6000}, {10500, 130500, 6100},
        {0, 990, 99},         {59990, 60010, 2},    {3599990, 3600010, 2},
        {1000, 1000, 0},
    };
    for (const auto& c : cases) {
        TimerRecord timer;
        EXPECT_EQ(at(timer, c.start), 0);  // not started: started now
        EXPECT_EQ(at(timer, c.read), c.expected) << c.start << " -> " << c.read;
    }
}

TEST_F(Timing, OnlinePollTick) {
    ConnectionRecord c;
    g_keyPollMode = 0;
    EXPECT_EQ(onlinePollTick(c), 2);
    g_keyPollMode = 1;
    g_pollTimer = TimerRecord{};
    c.flagsB = 0x04;  // connecting
    system.clock = 5000;
    EXPECT_EQ(onlinePollTick(c), 1);
    c.flagsB = 0;
    EXPECT_EQ(onlinePollTick(c), 1);  // the first tick starts the poll timer
    system.clock = 5140;
    EXPECT_EQ(onlinePollTick(c), 1);  // 14 hundredths
    c.flagsA = kConnRefreshPending | kConnRequest;
    EXPECT_EQ(onlinePollTick(c), 1);  // pending refresh, but a request runs
    EXPECT_EQ(c.flagsA & kConnRefreshPending, kConnRefreshPending);
    c.flagsA = kConnStatePoll;
    system.clock = 5200;
    EXPECT_EQ(onlinePollTick(c), 1);  // a poll runs already
    EXPECT_TRUE(plat::callTrace().empty());

    // 21 hundredths after the start at 5000, with no request or poll running, the pending refresh
    // is carried out and its flag cleared.
    c.flagsA = kConnRefreshPending;
    system.clock = 5210;
    EXPECT_EQ(onlinePollTick(c), 0);
    EXPECT_EQ(c.flagsA, 0);
    EXPECT_EQ(plat::callTrace(), std::vector<std::string>{"showControllerState"});
    EXPECT_EQ(onlinePollTick(c), 1);  // the timer was restarted
    // 15 hundredths after the restart at 5210 the tick is due again, even without a pending
    // refresh.
    system.clock = 5360;
    EXPECT_EQ(onlinePollTick(c), 0);
    g_keyPollMode = 0;
}

}  // namespace
