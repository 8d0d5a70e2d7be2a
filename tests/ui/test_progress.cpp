/*
 * Drives the wait bar and the insert-mode indicator on the in-memory console and reads the screen
 * cells back. The wait bar needs g_waitBarState set to 0x7777 before a step opens its window; from
 * the initial 0x7776 a step draws nothing. While the window is open the state is below 0x100; a
 * key wait returns it to 0x7777, a failed open leaves 0x7778 and an explicit end leaves 0x7779.
 * The insert-mode tests check that the Insert key acts while the indicator is visible, and that a
 * saved mode can be restored.
 */
#include <gtest/gtest.h>

#include <string>

#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

class Progress : public testing_support::ScreenFixture {
protected:
    // Reads back part of one screen row; from must not lie past the row's end, or substr throws.
    std::string row(int16_t y, int16_t from, int16_t count) {
        return console.rowText(y).substr(static_cast<size_t>(from), static_cast<size_t>(count));
    }
};

TEST_F(Progress, StepsShowNothingUntilEnabled) {
    showWaitProgress(0);
    EXPECT_EQ(g_waitBarState, 0x7776);
    EXPECT_EQ(g_waitBarWindow, 0x7777);
    EXPECT_EQ(row(19, 40, 35), std::string(35, ' '));
}

TEST_F(Progress, OpensFillsAndStartsTheRowAgain) {
    g_waitBarState = 0x7777;
    showWaitProgress(0);
    ASSERT_LT(g_waitBarState, 0x100);
    // Double frame at column 40, row 18, 35 x 4, in "Pulldown menu passive".
    EXPECT_EQ(console.cellAt(40, 18).ch, 201);
    EXPECT_EQ(console.cellAt(74, 21).ch, 188);
    EXPECT_EQ(console.cellAt(40, 18).attr, g_colorPulldownPassive);
    EXPECT_EQ(row(19, 41, 15), " Please wait : ");
    EXPECT_EQ(row(20, 43, 28), std::string(28, ' '));
    // The call above opened the window without a mark, so 28 more steps fill columns 43 to 70.
    for (int i = 0; i < 28; ++i) showWaitProgress(0);
    EXPECT_EQ(row(20, 43, 28), std::string(28, '\xB1'));
    EXPECT_EQ(console.cellAt(42, 20).ch, ' ');
    showWaitProgress('*');  // the 29th step: the text alone again
    EXPECT_EQ(row(20, 43, 28), std::string(28, ' '));
    EXPECT_EQ(row(19, 41, 15), " Please wait : ");
    showWaitProgress('*');
    EXPECT_EQ(console.cellAt(43, 20).ch, '*');
}

TEST_F(Progress, KeyWaitClosesItAndTheNextStepReopensIt) {
    g_waitBarState = 0x7777;
    showWaitProgress(0);
    showWaitProgress(0);
    console.scriptKey('k');
    EXPECT_EQ(rkeyin(), 'k');
    EXPECT_EQ(g_waitBarState, 0x7777);
    EXPECT_EQ(g_waitBarWindow, 0x7777);
    EXPECT_EQ(row(19, 41, 15), std::string(15, ' '));
    showWaitProgress(0);
    EXPECT_EQ(row(19, 41, 15), " Please wait : ");
    EXPECT_EQ(console.cellAt(43, 20).ch, ' ');
}

TEST_F(Progress, EndedUntilRestarted) {
    g_waitBarState = 0x7777;
    showWaitProgress(0);
    endWaitProgress();
    EXPECT_EQ(g_waitBarState, 0x7779);
    showWaitProgress(0);
    EXPECT_EQ(g_waitBarState, 0x7779);
    EXPECT_EQ(row(19, 41, 15), std::string(15, ' '));
    restartWaitProgress();
    EXPECT_EQ(row(19, 41, 15), " Please wait : ");
    EXPECT_LT(g_waitBarState, 0x100);
}

TEST_F(Progress, NoWindowLeftGivesTheFailedState) {
    // Starting at 1 opens kMaxWindows - 1 windows, which leaves none for the wait bar.
    for (int i = 1; i < kMaxWindows; ++i) {
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 1);
    }
    g_waitBarState = 0x7777;
    showWaitProgress(0);
    EXPECT_EQ(g_waitBarState, 0x7778);
    // A further step does not try again: the failed state stays.
    showWaitProgress(0);
    EXPECT_EQ(g_waitBarState, 0x7778);
}

class InsertMode : public Progress {};

TEST_F(InsertMode, InsertTogglesOnlyWhileTheIndicatorIsShown) {
    showModeIndicator(0);  // made hidden, as at start-up
    console.scriptKey(0, 82, false, false, false, true);  // Insert
    console.scriptKey('a');
    EXPECT_EQ(rkeyin(), 'a');
    EXPECT_EQ(g_insertMode, 0);
    EXPECT_EQ(row(0, 71, 6), std::string(6, ' '));

    setInsertMode(1);
    EXPECT_EQ(row(0, 71, 6), "MODIF.");
    EXPECT_EQ(console.cellAt(71, 0).attr, g_colorStatusLinePassive);
    console.scriptKey(0, 82, false, false, false, true);
    console.scriptKey('b');
    EXPECT_EQ(rkeyin(), 'b');
    EXPECT_EQ(g_insertMode, 1);
    EXPECT_EQ(row(0, 71, 6), "Insert");
    EXPECT_EQ(console.cellAt(71, 0).attr, g_colorStatusLineActive);

    setInsertMode(0x4000 | 0);  // save, hide
    EXPECT_EQ(row(0, 71, 6), std::string(6, ' '));
    setInsertMode(2);
    EXPECT_EQ(g_insertMode, 1);
    // Clearing the variable proves that the 1 below comes from the saved copy.
    g_insertMode = 0;
    setInsertMode(0x8000 | 1);  // restore, show
    EXPECT_EQ(g_insertMode, 1);
    EXPECT_EQ(row(0, 71, 6), "Insert");
}

}  // namespace
