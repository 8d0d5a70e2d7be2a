/*
 * Runs the whole program start through ProgramFixture and examines the session and block records
 * that it leaves in frame.startBlock. The start is scripted beforehand: the list template is
 * copied and the keys for the project and for Exit are queued, because runProgram comes back only
 * when the program has ended. The records outlive that run, so a test can check them, fill them
 * with other values and clear them again. Before a further start the break handler, the directory
 * lock and the records must be given back. A separate test covers fillLargeBuffer on plain memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "buscfg/buscfg.h"
#include "online/online.h"
#include "platform/memory.h"
#include "programfixture.h"
#include "projectchoice.h"
#include "shell/shell.h"
#include "shell/shell_private.h"
#include "ui/ui.h"

namespace {

class RunTimeRecords : public testing_support::ProgramFixture {};

TEST_F(RunTimeRecords, StartValuesWithoutSettings) {
    // A fresh program directory: the project is chosen in the project
    // selection (a new directory), then Exit in the main menu bar.
    testing_support::copyListTemplate(dir.path());
    testing_support::scriptTypedProject(console, dir.file("PROJ"), true);
    console.scriptKey('e');
    EXPECT_EQ(runProgram({"ST"}), 1);
    const SessionRecord& sr = frame.startBlock.sessionRecord;
    EXPECT_EQ(sr.presentation, 1);
    EXPECT_EQ(sr.chosenPresentation, 1);
    EXPECT_EQ(sr.hardcopyComments, 0);
    EXPECT_EQ(sr.hardcopyFooter, 1);
    EXPECT_EQ(sr.hardcopyHeader, 1);
    EXPECT_EQ(sr.comPort, 0);
    EXPECT_EQ(sr.stationAddress, 0);
    EXPECT_EQ(sr.pageLength, 70);
    EXPECT_EQ(sr.pageWidth, 132);
    // A colour is held twice, in the session record and in the variable that colorRoleTable points
    // to. Both must equal the default, or the screen and the saved settings would disagree.
    for (int slot = 0; slot < kColourRoles; ++slot) {
        EXPECT_EQ(sr.colourSlots[slot], colorDefaultTable[slot]) << slot;
        EXPECT_EQ(*colorRoleTable[slot], colorDefaultTable[slot]) << slot;
    }
    // The slots behind the last role belong to no variable and hold 7.
    for (int slot = kColourRoles; slot < kColourSlots; ++slot) EXPECT_EQ(sr.colourSlots[slot], 7);
    EXPECT_EQ(g_colorMainMenuActive, 0x4F);
    EXPECT_EQ(g_colorSlot20, 0x0A);
    EXPECT_EQ(sr.allocationTableOpen, 1);
    EXPECT_EQ(sr.longTextDisplay, 1);
    EXPECT_EQ(sr.directoryOptions, 0);
    EXPECT_EQ(sr.printTags, 0);
    EXPECT_EQ(sr.versionWord, 0x04A0);
    EXPECT_EQ(sr.settingsFlags, 0x30);
    EXPECT_EQ(sr.onlineTimeout, 3);
    EXPECT_EQ(sr.busSummary, &g_busSummary);
    EXPECT_EQ(std::string(sr.projectPath), dir.file("PROJ"));
    EXPECT_STREQ(sr.lastBlockName, "");
    // The print texts lie one behind another at a fixed distance, so ten pointers span nine text
    // sizes.
    EXPECT_EQ(sr.printTexts[9] - sr.printTexts[0], 9 * kPrintTextSize);

    const BlockContext& bc = frame.startBlock.blockContext;
    EXPECT_EQ(bc.statementCount, 0);
    EXPECT_EQ(bc.markedSegment, -1);
    EXPECT_EQ(bc.longTextFile, -1);
    EXPECT_EQ(bc.labelNumbers[0], kLabelEndMark);
    EXPECT_EQ(g_linkedProgramState, 2);
    EXPECT_EQ(g_stationAddress, 0xFFF);
    EXPECT_EQ(g_waitBarState, 0x7776);
    EXPECT_EQ(g_waitBarWindow, 0x7777);
}

TEST_F(RunTimeRecords, ClearingTheBlockAndTheAllocationTable) {
    // A fresh program directory: the project is chosen in the project
    // selection (a new directory), then Exit in the main menu bar.
    testing_support::copyListTemplate(dir.path());
    testing_support::scriptTypedProject(console, dir.file("PROJ"), true);
    console.scriptKey('e');
    EXPECT_EQ(runProgram({"ST"}), 1);
    BlockContext& bc = frame.startBlock.blockContext;
    // Fields at the start of the record and far inside its arrays are filled, so that a clear that
    // stops early is noticed.
    bc.statementCount = 40;
    bc.currentStatement = 12;
    bc.image[520].code = 0x1234;
    bc.labelNumbers[0] = 7;
    bc.labelNumbers[1] = 9;
    std::strcpy(bc.labelNames[99], "LABEL");
    clearBlockContext(bc);
    EXPECT_EQ(bc.statementCount, 0);
    EXPECT_EQ(bc.currentStatement, 0);
    EXPECT_EQ(bc.image[520].code, 0);
    // The first label gets the end mark, not zero: an empty list is one that ends at once.
    EXPECT_EQ(bc.labelNumbers[0], kLabelEndMark);
    EXPECT_EQ(bc.labelNumbers[1], 0);
    EXPECT_STREQ(bc.labelNames[99], "");

    bc.longTextFile = 42;
    bc.longTextCount = 5;
    bc.longTextIndex[4093] = 3;
    bc.operandWords[0] = 0x55;
    bc.workArea[4093][15] = 'x';
    bc.sectionTable[20] = 9;
    clearAllocationTable(bc);
    // The cast makes the comparison independent of the sign of the index field; -1 and 0xFFFF
    // count as the same empty slot.
    for (int i = 0; i < kAllocationSlots; ++i) ASSERT_EQ(static_cast<uint16_t>(bc.longTextIndex[i]), 0xFFFF) << i;
    EXPECT_EQ(bc.longTextCount, 0);
    // The open file's handle survives, while the count and the tables beside it are cleared.
    EXPECT_EQ(bc.longTextFile, 42);
    EXPECT_EQ(bc.operandWords[0], 0);
    EXPECT_EQ(bc.workArea[4093][15], 0);
    EXPECT_EQ(bc.sectionTable[20], 0);
}

TEST_F(RunTimeRecords, EachFailedAllocationEndsTheStart) {
    constexpr int kAllocations = 15;
    // A first start builds the text indexes, so that no later start needs
    // memory beyond the run-time records.
    // A fresh program directory: the project is chosen in the project
    // selection (a new directory), then Exit in the main menu bar.
    testing_support::copyListTemplate(dir.path());
    testing_support::scriptTypedProject(console, dir.file("PROJ"), true);
    console.scriptKey('e');
    EXPECT_EQ(runProgram({"ST"}), 1);
    // What a finished start still holds is given back by hand, here and after each round, so that
    // the next start begins afresh.
    removeBreakHandler();
    programDirectoryLock().release();
    testing_support::freeRunTimeRecords(frame.startBlock);
    for (int n = 1; n <= kAllocations; ++n) {
        console.clearLogs();
        // The error text waits for one key, which must be queued before the start.
        console.scriptKey('x');
        plat::failAllocationAt(n);
        EXPECT_EQ(runProgram({"ST"}), 1) << n;
        EXPECT_EQ(console.terminalOutput(), "\nINITIALIZATION ERROR: NOT ENOUGH MEMORY!") << n;
        EXPECT_EQ(console.pendingEvents(), 0u) << n;  // the one key was read
        removeBreakHandler();
        programDirectoryLock().release();
        testing_support::freeRunTimeRecords(frame.startBlock);
        plat::failAllocationAt(0);
    }
}

TEST(FillLargeBuffer, FillsEveryByteOfLargeCounts) {
    // One byte more than the largest count, so that the byte behind the filled part can be checked
    // for 65535 too.
    std::vector<uint8_t> buffer(65535 + 1, 0xAA);
    for (uint16_t count : {uint16_t(0), uint16_t(1), uint16_t(16384), uint16_t(65504), uint16_t(65535)}) {
        std::fill(buffer.begin(), buffer.end(), 0xAA);
        fillLargeBuffer(buffer.data(), 0x11, count);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x11), count);
        EXPECT_EQ(buffer[count], 0xAA);
    }
}

}  // namespace
