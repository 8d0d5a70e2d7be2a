// The STL editor through the MemoryConsole: opening, the Enter key on
// segment statements, the insert-mode rule of a stored statement, block
// calls with their parameter lines, deleting a call box and bringing it
// back, the commands "Position on line no." and the switch to LAD, and
// statements re-entered unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/stleditor.h"
#include "printcapture.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "terminalkeys.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::callHeader;
using testing_support::hexWords;
using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::parameterLine;
using testing_support::ProgramKind;
using testing_support::screenRow;
using testing_support::stl;
using testing_support::stlBody;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF9 = keyEvent(0, 67);
const plat::InputEvent kDel = nav(83);
const plat::InputEvent kCtrlBackspace = keyEvent(127, 14, false, true);

class StlEditor : public testing_support::StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        g_insertMode = 0;
    }
    void TearDown() override {
        g_insertMode = 0;
        g_openAtLinkError = 0;
        StlEditorFixture::TearDown();
    }
    ProgramKind kind_{kSt};
};

TEST_F(StlEditor, BlockWithoutStatementsOpensOnOneEmptyStatement) {
    putBlock({});
    context().statementCount = static_cast<int16_t>(start());
    context().image[4].operand = static_cast<uint16_t>(start());  // header word 9
    EXPECT_EQ(runEditor({kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({""})));
    EXPECT_EQ(context().currentStatement, start());
    EXPECT_EQ(context().image[4].operand, start() + 1);
}

TEST_F(StlEditor, OpeningAtALinkErrorPutsTheCursorOnTheReportedStatement) {
    putBlock(stlBody({"U E 1.0", "U E 2.0", "= A 1.0", "BE"}));
    g_openAtLinkError = 1;
    g_sequenceErrorStatement = static_cast<int16_t>(start() + 2);
    EXPECT_EQ(runEditor({kEsc}), 1);
    EXPECT_EQ(context().currentStatement, start() + 2);
    EXPECT_EQ(g_openAtLinkError, 0);
    EXPECT_EQ(g_sequenceErrorStatement, 0);
}

TEST_F(StlEditor, EnterOnASegmentStatementInsertsInInsertModeAndMovesDownOtherwise) {
    for (const uint16_t insert : {1, 0}) {
        SCOPED_TRACE(insert ? "insert mode" : "overwrite mode");
        putBlock(stlBody({"U E 1.0", "*** 0", "U E 2.0", "BE"}));
        context().currentStatement = static_cast<int16_t>(start() + 2);
        g_insertMode = insert;
        // Up onto the segment row, then Enter.
        EXPECT_EQ(runEditor({kUp, kEnter, kEsc}), 1);
        if (insert) {
            EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 1.0", "", "*** 0", "U E 2.0", "BE"})));
        } else {
            EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 1.0", "*** 0", "U E 2.0", "BE"})));
            EXPECT_EQ(context().currentStatement, start() + 2);
        }
    }
}

TEST_F(StlEditor, InsertModeInsertsBehindOrInFrontByTheCursorColumn) {
    const struct {
        const char* what;
        Keys keys;
        std::vector<const char*> body;
        int current;  // behind the code start
    } cases[] = {
        // Finished in the operand field, right of column 6: a new line
        // behind the stored statement, and the cursor on it.
        {"behind", typed("UE3.0") + Keys{kEnter}, {"U E 1.0", "U E 3.0", "", "U E 2.0"}, 2},
        // Finished with the cursor on the mnemonic's first column: the new
        // line goes in front of the stored one, and the cursor on it.
        {"in front", typed("BE") + Keys{kHome, kEnter}, {"U E 1.0", "", "BE", "U E 2.0"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock(stlBody({"U E 1.0", "", "U E 2.0"}));
        context().currentStatement = static_cast<int16_t>(start() + 1);
        g_insertMode = 1;
        EXPECT_EQ(runEditor(c.keys + Keys{kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.body)));
        EXPECT_EQ(context().currentStatement, start() + c.current);
    }
}

TEST_F(StlEditor, EnteredStatementsAreClassifiedAgainstTheOneTheyReplace) {
    writeFb010();
    const struct {
        const char* what;
        std::vector<const char*> block;
        bool readCall;  // the first statement is a call read from FB010
        const char* entered;
        uint16_t outcome;
        int statementsLeft;
    } cases[] = {
        {"plain", {"U E 1.0", "BE"}, false, "U E 2.0", 1, 2},
        {"a bracket", {"U E 1.0", "BE"}, false, "U(", 2, 2},
        {"a new segment statement", {"U E 1.0", "BE"}, false, "*** 0", 3, 2},
        {"a new call", {"U E 1.0", "BE"}, false, "CAL FB 10", 4, 2},
        {"the same call", {"CAL FB 10", "BE"}, true, "CAL FB 10", 1, 5},
        {"a call replaced", {"CAL FB 10", "BE"}, true, "U E 1.0", 5, 2},
        {"a segment statement overwritten", {"*** 0", "BE"}, false, "U E 1.0", 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock(stlBody(c.block));
        if (c.readCall) readCall(start(), "FB010");
        context().currentStatement = static_cast<int16_t>(start());
        EXPECT_EQ(classifyEnteredStatement(context(), stl(c.entered)), c.outcome);
        EXPECT_EQ(context().statementCount - start(), c.statementsLeft);
    }
}

TEST_F(StlEditor, CallsGetTheirParameterLinesFromTheCalledBlock) {
    writeFb010();
    // A call of FB010: its header and two parameter lines follow it.
    putBlock(stlBody({""}));
    EXPECT_EQ(runEditor(typed("CALFB10") + Keys{kEnter, kEsc}), 1);
    const int s = start();
    ASSERT_EQ(context().statementCount, s + 5);
    EXPECT_EQ(context().image[s].code, stl("CAL FB 10").code);
    EXPECT_EQ(context().statementKinds[s + 1][0], 3);
    EXPECT_EQ(context().image[s + 1].operand, 2);
    EXPECT_EQ(context().statementKinds[s + 2][0], 1);
    EXPECT_EQ(context().statementKinds[s + 3][0], 2);
    EXPECT_EQ(hexWords({context().image[s + 4]}), hexWords(stlBody({""})));

    // A call of a block without a file leaves the empty statement.
    putBlock(stlBody({""}));
    waitScreens.clear();
    EXPECT_EQ(runEditor(typed("CALFB11") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({""})));
}

// A call entered on the last statement gets its box and an empty
// statement behind it, and the cursor goes onto that statement, so the
// next statement typed goes there: "CAL PB 1" and "BE" in a row give the
// two statements, the call with its box as it was read.
TEST_F(StlEditor, AfterACallAtTheEndOfTheBlockTheNextStatementGoesBehindItsBox) {
    writeFb010();
    writeCalledBlock("PB001", 0x2001, false, {});
    const struct {
        const char* what;
        std::string typedCall;
        const char* call;
        const char* called;
        const char* shown;  // the call's row
        int boxRows;        // display rows of the call and its box
    } cases[] = {
        {"a call without parameters", "CALPB1", "CAL PB 1", "PB001", "     :CAL  PB 001 ", 9},
        {"a call with parameters", "CALFB10", "CAL FB 10", "FB010", "     :CAL  FB 010 ", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The block as it should end: the call read with its box, then BE
        // and the empty statement appended behind it.
        putBlock(stlBody({c.call, "BE", ""}));
        readCall(start(), c.called);
        const std::string expected = hexWords(body());
        const auto lineKinds = [&] {
            std::vector<int> kinds;
            for (int s = start(); s < context().statementCount; ++s) kinds.push_back(context().statementKinds[s][0]);
            return kinds;
        };
        const std::vector<int> expectedKinds = lineKinds();

        putBlock(stlBody({""}));
        waitScreens.clear();
        std::vector<std::pair<int, int>> cursors;  // column and screen row at every wait
        feedKeys(typed(c.typedCall) + Keys{kEnter} + typed("BE") + Keys{kEnter, kEsc},
                 [&](int) { cursors.emplace_back(console.cursorX(), console.cursorY()); });
        EXPECT_EQ(aedit(tables(), context(), session(), 0, 0), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(hexWords(body()), expected);
        EXPECT_EQ(lineKinds(), expectedKinds);

        // At the first wait behind the call's Enter the cursor stands in
        // the mnemonic column of the empty line below the box; "BE" is
        // shown there.
        const size_t afterCall = c.typedCall.size() + 1;
        ASSERT_GT(waitScreens.size(), afterCall);
        const int row = kDisplayTop + c.boxRows;
        EXPECT_EQ(cursors[afterCall], std::make_pair(6, row));
        EXPECT_EQ(screenRow(waitScreens[afterCall], row).substr(0, 8), "     :  ");
        EXPECT_EQ(screenRow(waitScreens.back(), row).substr(0, 9), "     :BE ");
        EXPECT_EQ(screenRow(waitScreens.back(), kDisplayTop).substr(0, 18), c.shown);
    }
}

TEST_F(StlEditor, DelInLineModeDeletesTheWholeCallBoxAndCtrlBackspaceBringsItBack) {
    writeFb010();
    putBlock(stlBody({"CAL FB 10", "BE"}));
    readCall(start(), "FB010");
    context().currentStatement = static_cast<int16_t>(start());
    const std::string before = hexWords(body());
    // Left: line mode; Del: the call, its header and its two lines go.
    feedKeys({kLeft, kDel, kRight, kEsc});
    EXPECT_EQ(aedit(tables(), context(), session(), 0, 0), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"BE"})));
    EXPECT_NE(isBlockModified(), 0);
    // Ctrl+Backspace (127) puts them back after question 63.
    waitScreens.clear();
    EXPECT_EQ(runEditor({kCtrlBackspace, kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), before);
    EXPECT_EQ(context().statementKinds[start() + 1][0], 3);
}

// Ctrl+PgDn and Ctrl+PgUp, as the terminal sends them, go to the next and
// the previous segment statement; Ctrl+PgDn behind the last segment goes
// to the last statement, and on the last statement shows message 225.
TEST_F(StlEditor, CtrlPgDnAndCtrlPgUpGoFromSegmentToSegment) {
    putBlock(stlBody({"U E 1.0", "*** 1", "U E 2.0", "*** 2", "U E 3.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(start());
    const Keys down = testing_support::terminalKeys(testing_support::terminal::kCtrlPgDn);
    const Keys up = testing_support::terminalKeys(testing_support::terminal::kCtrlPgUp);
    char text[96] = {};
    ASSERT_EQ(messageText(msg::kNoFurtherSegmentDown, text), 1);
    // At every wait: the current statement and whether message 225 stands.
    std::vector<std::pair<int, bool>> waits;
    feedKeys(down + down + down + down + up + Keys{kEsc}, [&](int) {
        waits.emplace_back(context().currentStatement - start(), screen().find(text) != std::string::npos);
    });
    EXPECT_EQ(aedit(tables(), context(), session(), 0, 0), 1);
    const std::vector<std::pair<int, bool>> expected = {{0, false}, {1, false}, {3, false},
                                                        {5, false}, {5, true},  {3, false}};
    EXPECT_EQ(waits, expected);
}

TEST_F(StlEditor, PositionOnLineNumberBelowTheCodeStartGoesToTheFirstStatement) {
    putBlock(stlBody({"U E 1.0", "U E 2.0", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(start() + 3);
    // F9, "Position on line no.", 2, Enter.
    EXPECT_EQ(runEditor(Keys{kF9, keyEvent('P')} + typed("2") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(context().currentStatement, start());
}

TEST_F(StlEditor, TheEditorAndItsDialogsLieAboveAWindowLeftOpenBelowThem) {
    // The main menu keeps its pull-down open while the editor runs; free
    // levels below that window must not put the editor under it.
    uint16_t handle = 5;
    ASSERT_EQ(setwindow(&handle, g_colorPulldownPassive, 0, g_colorPulldownPassive, 0, 1, 80, 3), 1);
    const auto pulldown = static_cast<int16_t>(handle);
    win_writeText(pulldown, 0, 0, kAttrWindow, "PULLDOWN");
    win_show(pulldown);
    putBlock(stlBody({"U E 1.0", "U E 2.0", "= A 1.0", "BE"}));
    EXPECT_EQ(runEditor(Keys{kF9, keyEvent('P')} + typed("2") + Keys{kEnter, kEsc}), 1);
    win_close(pulldown);
    ASSERT_GE(waitScreens.size(), 3u);
    EXPECT_NE(waitScreens.front().find(":U    E  01.00"), std::string::npos) << waitScreens.front();
    bool dialogShown = false;
    for (const auto& screen : waitScreens) {
        EXPECT_EQ(screen.find("PULLDOWN"), std::string::npos) << screen;
        if (screen.find("Line no.") != std::string::npos) dialogShown = true;
    }
    EXPECT_TRUE(dialogShown);
}

TEST_F(StlEditor, AHotkeyLeavesTheEditorWithItsCommand) {
    const struct {
        const char* what;
        Keys keys;
    } cases[] = {
        {"in the key loop", {kAltP}},
        {"in the line entry", typed("UE") + Keys{kAltP}},
        {"in line mode", {kLeft, kAltP}},
        {"in the command menu", {kF9, kAltP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock(stlBody({"U E 1.0", "BE"}));
        EXPECT_EQ(runEditor(c.keys), 1360);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 1.0", "BE"})));
    }
}

TEST_F(StlEditor, PrintRangeRendersTheBlockIntoAPrinterPage) {
    putBlock(stlBody({"U E 1.0", "BE"}));
    session().pageWidth = 80;
    session().pageLength = 60;
    testing_support::PrintCapture capture(session());
    ASSERT_TRUE(capture.started());
    // The editor gives what the block printout gives: 1 printed.
    EXPECT_EQ(aedit(tables(), context(), session(), 0, 9999), 1);
    const std::vector<std::string> lines = capture.finish();
    for (const char* statement : {":U    E  01.00", ":BE"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(statement) != std::string::npos; }))
            << statement;
    EXPECT_EQ(context().workStatement, start());
}

// A paste of several statements whose second line is refused: its first
// character gives a message, the next one a second message, and the
// acknowledgement of the first drops the keys typed ahead, the rest of the
// paste with them.  That is said once, beside the refused line's message,
// and nothing of the rest is typed; the user's keys edit the line again.
TEST_F(StlEditor, PasteRefusedOnALineDropsItsRestWithOneWord) {
    const std::string note = "The rest of the pasted text was not taken.";
    const std::string refused = "Not a mnemonic";
    putBlock(stlBody({"", "", "", "BE"}));
    // Enter acknowledges the first message; Esc gives the line up, Esc
    // leaves the editor.
    EXPECT_EQ(runEditor({pasted("UE1.0\r\nX E 2.0\r\nUE3.0\r\n"), kEnter, kEsc, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 1.0", "", "", "BE"})));
    size_t withNote = 0;
    for (const std::string& screen : waitScreens) {
        if (screen.find(note) == std::string::npos) continue;
        ++withNote;
        EXPECT_NE(screen.find(refused), std::string::npos) << screen;
    }
    EXPECT_EQ(withNote, 1u);
}

// A pasted key that a field refuses ends the paste: what follows it would
// no longer be the pasted text ("U E 100.0" would be stored as "U E 10.0").
// The refusal's message and the word that the rest was not taken are shown
// together, and nothing of the rest is typed.
TEST_F(StlEditor, PastedKeyRefusedByAFieldEndsThePaste) {
    const std::string note = "The rest of the pasted text was not taken.";
    struct Case {
        const char* pasted;
        const char* refusal;
    };
    for (const Case& c : {Case{"UE100.0\r\nUE3.0\r\n", "Unit number out of range"},
                          Case{"LKF(5\r\nUE3.0\r\n", "Indirect operand not permitted"}}) {
        SCOPED_TRACE(c.pasted);
        waitScreens.clear();
        putBlock(stlBody({"", "", "", "BE"}));
        // Esc steps back over the operand, Esc over the mnemonic, Esc gives
        // the line up, Esc leaves the editor.
        EXPECT_EQ(runEditor({pasted(c.pasted), kEsc, kEsc, kEsc, kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody({"", "", "", "BE"})));
        size_t withNote = 0;
        for (const std::string& screen : waitScreens) {
            if (screen.find(note) == std::string::npos) continue;
            ++withNote;
            EXPECT_NE(screen.find(c.refusal), std::string::npos) << screen;
        }
        EXPECT_EQ(withNote, 1u);
    }
}

TEST_F(StlEditor, SwitchToLadGivesTwoWithBothPresentationWordsThree) {
    putBlock(stlBody({"U E 1.0", "BE"}));
    EXPECT_EQ(runEditor({kF9, keyEvent('3')}), 2);
    EXPECT_EQ(session().presentation, 3);
    EXPECT_EQ(session().chosenPresentation, 3);
}

TEST_F(StlEditor, StatementReEnteredUnchangedKeepsItsWords) {
    for (const uint16_t programKind : {kFs, kSt}) {
        SCOPED_TRACE(programKind == kFs ? "FS" : "ST");
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        for (const char* text : {"U E 1.0", "L KF 5", "= A 2.1", "UN A 2.1", "BE"}) {
            SCOPED_TRACE(text);
            putBlock(stlBody({text, "BE"}));
            const std::string before = hexWords(body());
            EXPECT_EQ(runEditor({kEnter, kEsc}), 1);
            EXPECT_EQ(hexWords(body()), before);
        }
    }
}

// The demo's OB101 with its call of FB010 damaged: the code word 0xEC40
// (file byte 72) become 0xEC3C, the check word made right.  The block
// loads and passes the structure check; the call reads "CAL PB 010", its
// list (the header and four lines) unmarked by the block reader, and that
// text encodes to yet another word.  Entered (F4) and left (Down or Enter) with nothing typed
// the call stays as it was, with its parameter lines; typed over with a
// call of a block that cannot be read, it becomes the empty statement and
// its header and parameter lines go with it.
TEST_F(StlEditor, ADamagedCallKeepsItsParametersUntilItIsReplaced) {
    const plat::InputEvent kF4 = keyEvent(0, 62);
    ProgramKind fs(kFs);
    applyOperandTables(kFs);
    const std::string demo = std::string(ZLKVG_SOURCE_DIR) + "/data/demo/";
    for (const char* name : {"FB010.BIN", "PB001.BIN"}) writeProjectFile(name, testing_support::readFile(demo + name));
    std::string file = testing_support::readFile(demo + "OB101.BIN");
    ASSERT_EQ(static_cast<uint8_t>(file[72]), 0x40);
    file[72] = 0x3C;
    std::vector<uint16_t> words;
    const size_t imageWords = 2u * testing_support::wordAt(file, 32 + 2 * 9);
    for (size_t w = 0; w < imageWords; ++w) words.push_back(testing_support::wordAt(file, 32 + 2 * w));
    testing_support::sealImage(words, false);
    writeProjectFile("OB101.BIN", testing_support::blockFile(kFs, words, file.substr(32 + 2 * imageWords)));
    nameBlock("OB101");
    ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "OB101"), 1);
    const int call = start() + 1;  // behind the segment statement
    ASSERT_EQ(context().image[call].code, 0xEC3C);
    const auto passesTheStructureCheck = [&] { return checkBlock(context(), blockcheck::kQuiet) != 0; };
    ASSERT_TRUE(passesTheStructureCheck());
    const std::vector<Statement> damagedBody = body();
    const std::string damaged = hexWords(damagedBody);
    // The call's list: the unit behind it and the lines its operand counts.
    const size_t listUnits = 1u + context().image[call + 1].operand;
    ASSERT_EQ(listUnits, 5u);

    for (const auto& leave : {kDown, kEnter}) {
        context().currentStatement = static_cast<int16_t>(call);
        waitScreens.clear();
        EXPECT_EQ(runEditor({kF4, leave, kEsc}), 1);
        EXPECT_EQ(hexWords(body()), damaged);
        EXPECT_TRUE(passesTheStructureCheck()) << g_blockCheckError;
    }

    // Typed over: "CAL FB 11" names a block without a file.
    context().currentStatement = static_cast<int16_t>(call);
    waitScreens.clear();
    EXPECT_EQ(runEditor(typed("CALFB11") + Keys{kEnter, kEsc}), 1);
    std::vector<Statement> expected = damagedBody;
    const auto at = expected.begin() + (call - start());
    *at = stlBody({""})[0];
    expected.erase(at + 1, at + 1 + static_cast<std::ptrdiff_t>(listUnits));
    EXPECT_EQ(hexWords(body()), hexWords(expected));
    EXPECT_TRUE(passesTheStructureCheck()) << g_blockCheckError;
}

TEST_F(StlEditor, EveryCodeWordDecodesIntoTheEntryFieldsWithinTheirBuffers) {
    // Buffers of exactly the entry's sizes on the heap, so that the
    // address sanitizer sees a write past any of them.
    std::vector<char> mnemonic(kMnemonicTextSize), operand(kOperandTextSize), tag(kTagTextSize),
        longText(kLongTextBufferSize);
    addEntry("U E 1.0", "START", "Start button");
    for (const uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        putBlock(stlBody({"", "BE"}));
        const int s = start();
        for (const uint8_t lineKind : {0, 1}) {
            context().statementKinds[s][0] = lineKind;
            for (uint32_t code = 0; code <= 0xFFFF; ++code) {
                context().statementKinds[s][1] = static_cast<uint8_t>(lineKind == 0 ? 0 : 21 + code % 5);
                context().image[s] = Statement{static_cast<uint16_t>(code), static_cast<uint16_t>(code * 40503u)};
                loadEntryFields(context(), session(), static_cast<int16_t>(s), mnemonic.data(), operand.data(),
                                tag.data(), longText.data());
                ASSERT_LE(strnlen(mnemonic.data(), mnemonic.size()), 4u) << code;
                ASSERT_LT(strnlen(operand.data(), operand.size()), operand.size()) << code;
            }
        }
    }
}

}  // namespace
