// The ladder editor through the block editor dispatcher on a MemoryConsole:
// opening and leaving (the statements untouched, an empty block given its
// empty statement, an undrawable block handed to the statement-list
// editor), every way out with its leaving steps, the buffers and windows
// it cannot get, the COMMANDS menu's items, the line dialog, Locate, Del
// and key 127 with the block's backup copy, and the editing functions not
// built yet reached once each without their key read again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/lad.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "lang/lang.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "programkind.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "terminalkeys.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

plat::InputEvent fKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
const plat::InputEvent kF2 = fKey(2);
const plat::InputEvent kF5 = fKey(5);
const plat::InputEvent kF6 = fKey(6);
const plat::InputEvent kF9 = fKey(9);
const plat::InputEvent kF10 = fKey(10);
const plat::InputEvent kDel = nav(83);
const plat::InputEvent kCtrlBackspace = keyEvent(127, 14, false, true);
const uint16_t kAltPCommand = kHotkeyCommandBase + 'P';

// Two rungs: L E 1.0 in series with U E 1.1 on = A 1.0 (statements 0-2),
// L E 1.2 on = A 1.1 (3, 4); BE as a box (5).
std::vector<Statement> twoRungs() {
    return stlBody({"L E 1.0", "U E 1.1", "= A 1.0", "L E 1.2", "= A 1.1", "BE"});
}

class LadderEditor : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
    }
    // The header word that holds the block length.
    uint16_t word9() { return context().image[4].operand; }
    // The cell the statement stands on, from the grid the editor built.
    std::pair<int, int> mapOf(int s) { return {tables().statementMap[s][0], tables().statementMap[s][1]}; }

    ProgramKind kind_{kFs};
};

TEST_F(LadderEditor, OpenAndEscLeaveTheStatementsAsTheyWere) {
    put(twoRungs());
    const std::string before = statementBytes();
    std::vector<uint16_t> helps;
    EXPECT_EQ(runEdit({kEsc}, [&] { helps.push_back(g_currentHelpNumber); }), 1);
    EXPECT_TRUE(statementBytes() == before);
    EXPECT_EQ(word9(), context().statementCount);
    EXPECT_EQ(helps, std::vector<uint16_t>{help::kLadderEditorLoop});
    EXPECT_EQ(callCount("kedit 0 0"), 1);
    EXPECT_EQ(g_insertMode, 0);
    // The editor's windows are gone with it.
    EXPECT_EQ(screen().find("Command"), std::string::npos);

    // A block of nothing but its head gets one empty statement.
    put({});
    EXPECT_EQ(runEdit({kEsc}), 1);
    EXPECT_EQ(context().statementCount, start() + 1);
    EXPECT_EQ(context().image[start()].code, kEmptyStatementCode);
    EXPECT_EQ(word9(), start() + 1);
}

TEST_F(LadderEditor, AnUndrawableBlockOpensInTheStatementListEditor) {
    // U cannot begin a rung.
    put(stlBody({"U E 1.0", "= A 1.0"}));
    EXPECT_EQ(runEdit({kEsc}), 1);
    EXPECT_TRUE(shown(msg::kLadNotDrawable));
    EXPECT_EQ(session().presentation, 1);
    EXPECT_EQ(session().chosenPresentation, 1);
    // The statement-list editor took the Esc.
    EXPECT_EQ(callCount("kedit 0 0"), 1);
    EXPECT_EQ(g_insertMode, 0);
}

TEST_F(LadderEditor, AHotkeyLeavesFromTheLoopItsMenusAndItsDialogs) {
    const struct {
        const char* where;
        Keys keys;
    } cases[] = {
        {"the key loop", {kAltP}},
        {"the command menu", {kF9, kAltP}},
        {"the operations menu", {kF10, kAltP}},
        {"the line dialog", {kF9, keyEvent('P'), kAltP}},
        {"the Locate dialog", {kF9, keyEvent('o'), kAltP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        put(twoRungs());
        context().image[4].operand = 0;  // header word 9, written on the way out
        session().presentation = session().chosenPresentation = 3;
        EXPECT_EQ(runEdit(c.keys), kAltPCommand);
        EXPECT_EQ(word9(), context().statementCount);
        EXPECT_EQ(g_insertMode, 0);
        EXPECT_EQ(screen().find("Command"), std::string::npos);
    }
}

TEST_F(LadderEditor, EachBufferThatCannotBeHadEndsTheStartWith900) {
    put(twoRungs());
    // The six undo buffers are the editor's first allocations; those
    // before the failing one are freed (the leak check sees them).
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        clearMessageLines();
        plat::failAllocationAt(n);
        EXPECT_EQ(kedit(tables(), context(), session(), 0, 0), 0);
        plat::failAllocationAt(0);
        EXPECT_EQ(lastMessageNumber(), msg::kLadNoMemory);
    }
}

TEST_F(LadderEditor, EachWindowThatCannotBeOpenedEndsTheStartWith902) {
    put(twoRungs());
    // All window slots but `free` taken: the editor's windows open in the
    // order soft keys, ladder, status line, info line.
    for (int free = 0; free < 4; ++free) {
        SCOPED_TRACE(free);
        std::vector<int16_t> taken;
        for (;;) {
            uint16_t handle = kWinOnTop;
            if (setwindow(&handle, 0x07, 0, 0x07, 0, 0, 1, 1) != 1) break;
            taken.push_back(static_cast<int16_t>(handle));
        }
        for (int i = 0; i < free; ++i) {
            win_close(taken.back());
            taken.pop_back();
        }
        clearMessageLines();
        EXPECT_EQ(kedit(tables(), context(), session(), 0, 0), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kLadNoMoreWindows);
        EXPECT_EQ(g_insertMode, 0);
        clearMessageLines();
        for (int16_t w : taken) win_close(w);
        // Every window the editor opened is closed again.
        uint16_t handle = kWinOnTop;
        int opened = 0;
        std::vector<int16_t> probe;
        while (setwindow(&handle, 0x07, 0, 0x07, 0, 0, 1, 1) == 1) {
            probe.push_back(static_cast<int16_t>(handle));
            handle = kWinOnTop;
            ++opened;
        }
        for (int16_t w : probe) win_close(w);
        EXPECT_EQ(opened, static_cast<int>(taken.size()) + free) << "windows left open";
    }
}

// The editing functions not built yet are reached once from their key or
// menu item, with the cursor on the statement's element; a key pushed for
// them is not read again by the loop, which reads the next key (Esc).
TEST_F(LadderEditor, EachEditingActionReachesItsFunctionOnce) {
    const struct {
        const char* what;
        int statement;  // the cursor starts on its element
        Keys keys;
        const char* call;
    } cases[] = {
        {"F2 opens a branch", 0, {kF2}, "ladOpenBranch"},
        {"F5 opens four rows", 0, {kF5}, "ladOpenRows 4"},
        {"F6 shifts right", 0, {kF6}, "ladShiftRight"},
        // F7, F8 and the compares of the operations menu on a contact or a
        // compare change it: test_insert.cpp.
        {"F10, S on a coil, its operand dialog left", 2, {kF10, kEnter, kEsc, kEsc}, "ladPlaceOutput"},
        // The box asks for its operand: Esc twice leaves the entry.
        {"F10, L on a box", 5, {kF10, kRight, kEnter, kEsc, kEsc}, "ladInsertBox 86"},
        {"I on a box", 5, {keyEvent('I')}, "ladInsertBoxRow"},
        {"Del", 0, {kDel}, "ladDeleteElement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(twoRungs());
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        restorePopupMenus();
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}), 1);
        EXPECT_EQ(callCount(c.call), 1);
    }
}

TEST_F(LadderEditor, SaveBlockWritesTheBlockFile) {
    // The block the fixture puts is PB001 (its identity), under that name.
    put(twoRungs());
    nameBlock("PB001");
    markBlockModified();
    EXPECT_EQ(runEdit({kF9, keyEvent('S'), kEsc}), 1);
    // The block file by its layout: the header of the block, the
    // statements, empty texts.
    std::vector<Unit> units;
    for (const Statement& st : twoRungs()) units.push_back({st.code, st.operand});
    const std::vector<uint16_t> image = programImage(0x2001, {}, units);
    const size_t count = image.size() / 2;
    EXPECT_TRUE(maskedBlockFile(readProjectFile("PB001.BIN"), kFs) ==
                blockFile(kFs, image, statementTexts(count, count - 1, {})));
}

// A save that fails: its prompt and its message stand over the last
// ladder rows until the next key, which brings those rows back.
TEST_F(LadderEditor, AFailedSaveLeavesTheLadderRowsAsTheyWereOnceItsMessageGoes) {
    put(stlBody({"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1", "L E 1.2", "= A 1.2", "L E 1.3", "= A 1.3",
                 "L E 1.4", "= A 1.4", "L E 1.5", "= A 1.5", "L E 1.6", "= A 1.6", "BE"}));
    nameBlock("PB001");
    markBlockModified();
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    // The rows of the prompt and of the message line.
    const int16_t promptRow = static_cast<int16_t>(console.rows() - 3);
    const int16_t messageRow = static_cast<int16_t>(console.rows() - 2);
    std::vector<std::pair<std::string, std::string>> waits;
    EXPECT_EQ(runEdit({kF9, keyEvent('S'), keyEvent('f'), kEsc},
                      [&] { waits.emplace_back(console.rowText(promptRow), console.rowText(messageRow)); }),
              1);
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_TRUE(shown(msg::kFileNotWritten));
    EXPECT_NE(waits[2], waits[0]) << "the prompt and the message stand";
    EXPECT_EQ(waits[3], waits[0]) << "the ladder rows come back";
}

TEST_F(LadderEditor, SavingTheAllocationTableNeedsItOpen) {
    put(twoRungs());
    session().allocationTableOpen = 0;
    EXPECT_EQ(runEdit({kF9, keyEvent('a'), kEsc}), 1);
    EXPECT_TRUE(shown(msg::kLadAllocationTableClosed));
}

TEST_F(LadderEditor, TagDisplayToggledTwiceIsAsBefore) {
    put(twoRungs());
    session().printTags = 0;
    markOptionItems(session());
    // "Print tags" is item 13 of the LAD print pull-down, "Print operands"
    // item 14; option state 2 marks the chosen one.
    auto marks = [] { return std::pair{mainMenuTable[13]->items[13].optionState, mainMenuTable[13]->items[14].optionState}; };
    const auto before = marks();
    std::vector<uint16_t> tags;
    EXPECT_EQ(runEdit({kF9, keyEvent('1'), kF9, keyEvent('1'), kEsc}, [&] { tags.push_back(session().printTags); }),
              1);
    EXPECT_EQ(tags, (std::vector<uint16_t>{0, 0, 1, 1, 0}));
    EXPECT_EQ(session().printTags, 0);
    EXPECT_EQ(marks(), before);
}

TEST_F(LadderEditor, DisplayInStlHandsTheBlockToTheStatementListEditor) {
    put(twoRungs());
    EXPECT_EQ(runEdit({kF9, keyEvent('2'), kEsc}), 1);
    EXPECT_EQ(session().presentation, 1);
    EXPECT_EQ(session().chosenPresentation, 1);
    EXPECT_EQ(callCount("kedit 0 0"), 1);
}

TEST_F(LadderEditor, TheLineDialogClampsItsNumberToTheStatements) {
    const struct {
        const char* typed;
        plat::InputEvent end;
        int statement;
    } cases[] = {{"9999", kEnter, 5}, {"0", kEnter, 0}, {"1", kEsc, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        put(twoRungs());
        context().currentStatement = static_cast<int16_t>(at(3));
        EXPECT_EQ(runEdit(Keys{kF9, keyEvent('P')} + typed(c.typed) + Keys{c.end, kEsc}), 1);
        EXPECT_EQ(context().currentStatement, at(c.statement));
    }
}

TEST_F(LadderEditor, Key127RestoresTheCopyTakenByDel) {
    // The copy Del takes comes back after question 66, and the grid is
    // built anew: the contact that stood in parallel is in series again.
    put(twoRungs());
    EXPECT_EQ(runEdit({kDel, kEsc}), 1);
    EXPECT_NE(g_backupStatementCount, 0);
    context().image[at(1)] = stl("O E 1.1");
    std::vector<std::pair<int, int>> cells;
    EXPECT_EQ(runEdit({kCtrlBackspace, kEnter, kEsc}, [&] { cells.push_back(mapOf(at(1))); }), 1);
    EXPECT_EQ(context().image[at(1)].code, stl("U E 1.1").code);
    EXPECT_EQ(g_backupStatementCount, 0);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_NE(cells[0], (std::pair{3, 3}));
    EXPECT_EQ(cells[2], (std::pair{3, 3}));

    // Another block was loaded since: nothing to restore.
    EXPECT_EQ(runEdit({kDel, kEsc}), 1);
    clearBlockContext(context());
    put(twoRungs());
    EXPECT_EQ(runEdit({kCtrlBackspace, kEsc}), 1);
    EXPECT_TRUE(seen("Nothing to undo."));
}

// A key that starts the operand entry of an element whose entry takes no
// key (a box without operand, such as the block end, is stored at once)
// is not read again and again: the editor waits for the next key, and Esc
// leaves.  The runs guard the key reads (runEdit), so a loop that hands
// itself the key for ever fails them.
TEST_F(LadderEditor, AKeyTheOperandEntryDoesNotTakeIsDroppedAndTheNextKeyIsRead) {
    // OB003: CAL FB 10 with its parameters left open, BE.  Home, Down (the
    // box), Del, Enter (Yes), Enter on the block end left behind.
    putImage(context(), stlImage(stlBody({"CAL FB 10", "BE"}), {}, 0, 0x8003));
    nameBlock("OB003");
    writeFb010();
    readCall(at(0), "FB010");
    context().currentStatement = static_cast<int16_t>(at(0));
    int loopWaits = 0;
    EXPECT_EQ(runEdit({kHome, kDown, kDel, kEnter, kEnter, kEsc},
                      [&] { loopWaits += g_currentHelpNumber == help::kLadderEditorLoop ? 1 : 0; }),
              1);
    EXPECT_TRUE(shown(msg::kLadDeleteCallBoxQuestion));
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"BE"})));
    // Each key was waited for: Home, Down, Del, the question's Enter, the
    // Enter on the block end and Esc.
    EXPECT_EQ(loopWaits, 6);

    // A box without operand above a further rung: every key the loop
    // hands to its entry, letters, digits and Enter alike.
    const std::vector<Statement> endAbove = stlBody({"L E 1.0", "= A 1.0", "STP", "L E 1.1", "= A 1.1", "BE"});
    for (const plat::InputEvent& key : {keyEvent('a'), keyEvent('7'), kEnter, keyEvent(' ')}) {
        SCOPED_TRACE(std::string("key ") + static_cast<char>(key.key.ch));
        put(endAbove);
        context().currentStatement = static_cast<int16_t>(at(2));
        EXPECT_EQ(runEdit({key, key, kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(endAbove));
    }
}

TEST_F(LadderEditor, DelWithoutItsCopyDeletesNothing) {
    put(twoRungs());
    int waits = 0;
    // The copy's first allocation fails as Del is read.
    EXPECT_EQ(runEdit({kDel, kEsc}, [&] {
                  if (waits++ == 0) plat::failAllocationAt(1);
              }),
              1);
    plat::failAllocationAt(0);
    EXPECT_TRUE(shown(msg::kLadNoUndoCopy));
    EXPECT_EQ(callCount("ladDeleteElement"), 0);
}

TEST_F(LadderEditor, ParametersAddedInTheHeaderEditorMoveEveryStatementIndex) {
    // FB005 without parameters; two left parameters take four units.
    putImage(context(), stlImage(twoRungs(), {}, 0, 0x4005));
    nameBlock("FB005");
    clearBlockModified();
    context().currentStatement = static_cast<int16_t>(at(1));
    std::vector<std::vector<uint16_t>> grids;
    std::vector<std::pair<int, int>> cursors;
    auto snapshot = [&] {
        std::vector<uint16_t> words;
        for (int r = 0; r < 13; ++r)
            for (int w = 0; w < kLineTableWords; ++w) words.push_back(tables().lineTable[r][w]);
        for (int s = 0; s < kMaxStatements; ++s) {
            words.push_back(tables().statementMap[s][0]);
            words.push_back(tables().statementMap[s][1]);
        }
        grids.push_back(words);
        cursors.emplace_back(console.cursorX(), console.cursorY());
    };
    const Keys header = Keys{kEnter, kEnter, fKey(2)} + typed("XIN1") + Keys{kEnter, fKey(2)} + typed("XIN2") +
                        Keys{kEnter, kEsc};
    EXPECT_EQ(runEdit(Keys{kF9, keyEvent('h')} + header + Keys{kEsc}, snapshot), 1);
    EXPECT_EQ(blockCodeStart(context()), g_headerUnits + 4);
    EXPECT_EQ(context().currentStatement, at(1));
    // The grid and map of the first wait, moved by four: links, and map
    // entries four places on.
    const std::vector<uint16_t>& before = grids.front();
    const std::vector<uint16_t>& after = grids.back();
    const size_t linkWords = 13 * kLineTableWords;
    for (size_t i = 0; i < linkWords; ++i) {
        const bool link = i % kLineTableWords >= 16 && i % kLineTableWords < 24;
        EXPECT_EQ(after[i], link && before[i] != 0 ? before[i] + 4 : before[i]) << "row " << i / kLineTableWords;
    }
    for (int s = at(0) - 4; s < at(6) - 4; ++s) {
        EXPECT_EQ(after[linkWords + 2 * (s + 4)], before[linkWords + 2 * s]) << s;
        EXPECT_EQ(after[linkWords + 2 * (s + 4) + 1], before[linkWords + 2 * s + 1]) << s;
    }
    // The cursor stayed on its element.
    EXPECT_EQ(cursors.back(), cursors.front());
}

TEST_F(LadderEditor, ABlockLeftWithoutANameEndsTheEditorWith103) {
    put(twoRungs());
    // F5 in the header editor begins a new header: the name is gone.
    EXPECT_EQ(runEdit({kF9, keyEvent('h'), fKey(5), kEsc}), 0);
    EXPECT_TRUE(shown(msg::kLadBlockHasNoName));
    EXPECT_EQ(g_insertMode, 0);
}

// A segment of its own: *** 0, L E 1.0 on = A 1.0, BE.
std::vector<Statement> oneSegment() { return stlBody({"*** 0", "L E 1.0", "= A 1.0", "BE"}); }

TEST_F(LadderEditor, LabelAndCommentGoToTheCurrentSegment) {
    put(oneSegment());
    context().labelNumbers[0] = kLabelEndMark;
    context().labelNames[0][0] = '\0';
    context().currentStatement = static_cast<int16_t>(at(1));
    restorePopupMenus();
    EXPECT_EQ(runEdit(Keys{kF9, keyEvent('C')} + typed("PUMP") + Keys{kEnter, kF9, keyEvent('r')} +
                      typed("Pump of the tank.") + Keys{kEsc, kEsc}),
              1);
    EXPECT_STREQ(context().labelNames[0], "PUMP");
    EXPECT_EQ(isBlockModified(), 77);
    uint32_t offset = 0;
    char* text = nullptr;
    readSegmentComment(0, static_cast<int16_t>(at(0)), offset, text, context());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Pump of the tank.");
    plat::freeMemory(text);
}

TEST_F(LadderEditor, ACopiedSegmentIsDrawnAtOnce) {
    put(oneSegment());
    context().markedSegment = -1;
    context().currentStatement = static_cast<int16_t>(at(1));
    restorePopupMenus();
    // "Mark section" is item 12 of the menu, "Copy & paste marked section"
    // the next.  The segment's rung is pasted in front of it.
    Keys keys{kF9};
    for (int i = 0; i < 12; ++i) keys.push_back(kDown);
    keys = keys + Keys{kEnter, kF9, kDown, kEnter, kEsc};
    int coils = 0;
    EXPECT_EQ(runEdit(keys, [&] {
                  coils = 0;
                  for (int r = 0; r < ladgrid::kRows; ++r) coils += tables().lineTable[r][15] == ladgrid::kCoil;
              }),
              1);
    EXPECT_EQ(context().statementCount, at(6));
    EXPECT_EQ(coils, 2);
}

TEST_F(LadderEditor, LocateHighlightsItsHitAndStartsBelowACellOfNoStatement) {
    // The hit (L E 1.2 of the second rung, its operand on screen row 6) in
    // the active colour while the question stands, then plain again.
    put(twoRungs());
    context().currentStatement = static_cast<int16_t>(at(4));
    std::vector<uint8_t> colours;
    EXPECT_EQ(runEdit(Keys{kF9, keyEvent('o')} + typed("E1.2") + Keys{kEnter} + typed("u") + Keys{kEnter, kNo, kEnter, kEsc},
                      [&] { colours.push_back(console.cellAt(1, 6).attr); }),
              1);
    EXPECT_EQ(context().currentStatement, at(3));
    ASSERT_GE(colours.size(), 2u);
    EXPECT_EQ(colours[colours.size() - 2], g_colorEditorActive & 0xFF);
    EXPECT_EQ(colours.back(), g_colorEditorPassive & 0xFF);

    // Down from the segment row puts the cursor on the rung head, a cell of
    // no statement: the search down starts at the rung's first statement,
    // L E 1.0, and finds no other.
    put(oneSegment());
    context().currentStatement = static_cast<int16_t>(at(0));
    EXPECT_EQ(runEdit(Keys{kDown, kF9, keyEvent('o')} + typed("E1.0") + Keys{kEnter} + typed("d") + Keys{kEnter, kEsc}),
              1);
    EXPECT_TRUE(seen("not found."));
}

TEST_F(LadderEditor, Key127OnACellOfNoStatementRestoresNothing) {
    put(oneSegment());
    context().currentStatement = static_cast<int16_t>(at(0));
    EXPECT_EQ(runEdit({kDown, kCtrlBackspace, kEsc}), 1);
    EXPECT_TRUE(seen("Nothing can be restored here"));
}

}  // namespace

namespace {

using namespace testing_support;

// Shift+Tab, Ctrl+PgDn and Ctrl+PgUp as the terminal sends them: from a
// contact in the middle of a rung line Shift+Tab puts the cursor to
// column 0 of the line (Tab to the output in column 15), Ctrl+PgDn goes
// to the next segment's row and Ctrl+PgUp back to the first one.
TEST_F(LadderEditor, ShiftTabAndCtrlPageKeysFromTheTerminalMoveTheCursor) {
    put(stlBody({"*** 1", "L E 1.0", "U E 1.1", "U E 1.2", "= A 1.0", "*** 2", "L E 1.3", "= A 1.1", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(2));
    struct Wait {
        int statement, x, y;
    };
    std::vector<Wait> waits;
    const Keys keys = terminalKeys(terminal::kShiftTab) + terminalKeys(terminal::kCtrlPgDn) +
                      terminalKeys(terminal::kCtrlPgUp) + Keys{kEsc};
    EXPECT_EQ(runEdit(keys, [&] { waits.push_back({context().currentStatement, console.cursorX(), console.cursorY()}); }),
              1);
    ASSERT_EQ(waits.size(), 4u);
    // Shift+Tab: column 0 of the same line.
    EXPECT_EQ(waits[0].statement, at(2));
    EXPECT_EQ(waits[1].x, 0);
    EXPECT_EQ(waits[1].y, waits[0].y);
    // Ctrl+PgDn onto the second segment's row, Ctrl+PgUp back to the first.
    EXPECT_EQ(waits[2].statement, at(5));
    EXPECT_GT(waits[2].y, waits[1].y);
    EXPECT_EQ(waits[3].statement, at(0));
    EXPECT_LT(waits[3].y, waits[1].y);
}

}  // namespace
