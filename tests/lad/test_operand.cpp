// The ladder editor's operand entry: the statement and mnemonic of a new
// or existing element, the dialog window below it, the dialog's agreement
// of operand, tag and long text with the allocation table, jump labels,
// calls reading their parameter lines, and the operand lists under the
// rungs kept in step with the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lad/editor.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "lang/segments.h"
#include "lang/stlentry.h"
#include "programkind.h"
#include "screenfixture.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/message.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kDel = nav(83);
const plat::InputEvent kAltP = keyEvent('p', 25, true);
Keys times(int n, const plat::InputEvent& key) { return Keys(static_cast<size_t>(n), key); }

// One rung: L E 1.0 on = A 1.0 (statements 0, 1); a second rung L E 1.2 on
// = A 1.1 (2, 3); BE as a box (4).  Rows: 0 head, 1 links, 3 elements;
// 4 head, 5 links, 7 elements.
std::vector<Statement> twoRungs() { return stlBody({"L E 1.0", "= A 1.0", "L E 1.2", "= A 1.1", "BE"}); }

class LadderOperand : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        addEntry("U E 2.0", "STOP", "Stop button");
        addEntry("L MW 10.0", "COUNT");
        clearAllocationTableModified();
        clearBlockModified();
    }
    std::vector<Statement> bodyNow() { return body(); }
    // The screen row of the last wait that holds the text, -1 for none.
    int waitRowWith(const std::string& text) const {
        for (const std::string& s : waitScreens)
            for (int r = 0; r < 50; ++r)
                if (screenRow(s, r).find(text) != std::string::npos) return r;
        return -1;
    }
    ProgramKind kind_{kFs};
};

// Every class of an element in a rung, in both program kinds: the mnemonic
// of the class is stored with an operand of its group and the link two
// rows above written.  What counts is the code word the mnemonic stands
// for, as the decoder reads it: LN (0x0401) is the permitted normally
// closed contact that starts a rung, although the statement-list editor
// does not take it typed.  An element whose code word the decoder does
// not permit (SI, SV, SS, SA, >=, <=, <>, BEB, BEBN, LF) is refused before
// any window opens, with a message that names it and says the drawing is
// undone, and nothing is stored.
TEST_F(LadderOperand, EveryElementClassGetsItsMnemonic) {
    checkGrid = false;
    const struct {
        uint16_t cls;
        const char* mnemonic;
        Keys fs, st;  // an operand of the group in each program kind; none when refused
    } cases[] = {
        {1, "L", typed("E1.1"), typed("E1.1")},
        {3, "LN", typed("E1.1"), typed("E1.1")},
        {4, "U", typed("E1.1"), typed("E1.1")},
        {5, "UN", typed("E1.1"), typed("E1.1")},
        {6, "O", typed("E1.1"), typed("E1.1")},
        {7, "ON", typed("E1.1"), typed("E1.1")},
        {10, "=", typed("A1.1"), typed("A1.1")},
        {12, "S", typed("A1.1"), typed("A1.1")},
        {13, "SI", {}, {}},
        {14, "SV", {}, {}},
        {15, "SE", typed("T70.2"), typed("T5.2")},
        {16, "SS", {}, {}},
        {17, "SA", {}, {}},
        {18, "ZV", typed("Z70"), typed("Z5")},
        {19, "ZR", typed("Z70"), typed("Z5")},
        {20, "R", typed("A1.1"), typed("A1.1")},
        {21, "=N", typed("A1.1"), typed("A1.1")},
        {40, ">", typed("MW114.0"), typed("MW114.0")},
        {41, ">=", {}, {}},
        {42, "!=", typed("MW114.0"), typed("MW114.0")},
        {43, "<", typed("MW114.0"), typed("MW114.0")},
        {44, "<=", {}, {}},
        {45, "<>", {}, {}},
        {63, "SLV", typed("5"), typed("5")},
        {64, "SRV", typed("5"), typed("5")},
        {75, "BEB", {}, {}},
        {76, "BEBN", {}, {}},
        {81, "SPB", typed("=NEXT"), typed("=NEXT")},
        {101, "LF", {}, {}},
    };
    for (const uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(programKind == kSt ? "ST " : "FS ") + c.mnemonic);
            const Keys& keys = programKind == kSt ? c.st : c.fs;
            put(twoRungs());
            openLadder();
            placeNewElement(at(1), c.cls, ladgrid::kContactOpen, 3, 3);
            const uint16_t r = runEntry(keys.empty() ? Keys{} : keys + Keys{kEnter});
            EXPECT_EQ(tables().lineTable[1][ladgrid::kFirstLinkWord + 1], at(1));
            EXPECT_EQ(view.operandPending, 0);
            if (!keys.empty()) {
                EXPECT_EQ(r, 1);
                char mnemonic[kMnemonicTextSize] = {};
                char area[kAreaTextSize] = {};
                int16_t indirect = 0;
                decodeInstruction(context().image[at(1)], mnemonic, area, indirect, 0);
                EXPECT_STREQ(mnemonic, c.mnemonic);
            } else {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(lastMessageNumber(), msg::kLadOpNewElementNotPermitted);
                EXPECT_TRUE(seen("Instruction " + std::string(c.mnemonic) +
                                 " is not permitted in this program kind: the drawing is undone."));
                EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({Statement{kEmptyStatementCode, 0}}));
                // No dialog window: no frame with its arrow below the element.
                for (const std::string& shownScreen : waitScreens)
                    EXPECT_EQ(screenRow(shownScreen, 5).find('\x18'), std::string::npos);
            }
            win_close(ladderWindow);
            ladderWindow = -1;
        }
    }
}

// The dialog refuses an element's mnemonic only when the program kind does
// not permit the code word it stands for (the decoder's mask of its
// opcode, and its own rules for the words of AF, AS, BAF and ZYK), not
// when the statement-list editor would refuse it typed: LN, 0x0401, is an
// L with negation and runs in both kinds.  A refused mnemonic leaves the
// statement as it was, with 216; a text that is no mnemonic at all is
// refused too.
TEST_F(LadderOperand, DialogRefusesOnlyWhatTheDecoderDoesNotPermit) {
    const struct {
        const char* mnemonic;
        bool fs, st;
    } cases[] = {
        {"LN", true, true},    {"L", true, true},     {"UN", true, true},    {"=N", true, true},
        {"SE", true, true},    {"SPB", true, true},   {"SLV", true, true},   {"!=", true, true},
        {"SI", false, false},  {"SV", false, false},  {"SS", false, false},  {"SA", false, false},
        {"LF", false, false},  {">=", false, false},  {"<=", false, false},  {"<>", false, false},
        {"BEB", false, false}, {"BEBN", false, false}, {"SPZ", false, false}, {"CBW", false, false},
        {"BEA", false, false}, {"ZYK", false, false}, {"BAF", false, false}, {"DEF", false, true},
        {"DUF", false, true},  {"AF", true, false},   {"AS", true, false},   {"XY", false, false},
    };
    put(twoRungs());
    openLadder();
    for (const uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        for (const auto& c : cases) {
            const bool permitted = programKind == kSt ? c.st : c.fs;
            SCOPED_TRACE(std::string(programKind == kSt ? "ST " : "FS ") + c.mnemonic);
            EXPECT_EQ(dialogMnemonicPermitted(c.mnemonic), permitted);
            if (permitted) continue;
            context().currentStatement = static_cast<int16_t>(at(0));
            const Statement before = context().image[at(0)];
            char mnemonic[kMnemonicTextSize] = {};
            std::strcpy(mnemonic, c.mnemonic);
            char operand[kOperandTextSize] = {};
            char tag[kTagTextSize] = {};
            char longText[kLongTextBufferSize] = {};
            clearMessageLines();
            win_setCursor(ladderWindow, 1, 1);
            EXPECT_EQ(runOperandDialog(ladderWindow, mnemonic, operand, tag, longText, context().image[at(0)],
                                       context(), session()),
                      0);
            EXPECT_EQ(lastMessageNumber(), msg::kLadOpNotPermitted);
            EXPECT_EQ(hexWords({context().image[at(0)]}), hexWords({before}));
        }
    }
}

// Parameter lines by size code: the size code is the group ("T" for 24
// takes a timer), the operand goes into a left declaration, no link is
// written.
TEST_F(LadderOperand, ParameterLinesTakeTheirSizeAsGroup) {
    checkGrid = false;
    const struct {
        uint8_t size;
        Keys keys;
        Statement stored;
    } cases[] = {
        {21, typed("E1.1"), {0xC120, 33}}, {22, typed("EB1.0"), {0xC124, 32}}, {23, typed("EW2.0"), {0xC128, 64}},
        {24, typed("T70"), {0xC170, 70}},   {25, typed("DB5"), {0xC1F0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        put(twoRungs());
        openLadder();
        placeNewElement(at(1), 130, ladgrid::kContactOpen, 3, 3);
        context().statementKinds[at(1)][0] = 1;
        context().statementKinds[at(1)][1] = c.size;
        const uint16_t link = tables().lineTable[1][ladgrid::kFirstLinkWord + 1];
        EXPECT_EQ(runEntry(c.keys + Keys{kEnter}), 1);
        EXPECT_EQ(tables().lineTable[1][ladgrid::kFirstLinkWord + 1], link);
        EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({c.stored}));
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

// A new element on the first rung: its class decides the mnemonic; the
// typed operand is stored with it, the link two rows above written, the
// statement map entry set.
TEST_F(LadderOperand, NewElementTakesTheMnemonicOfItsClass) {
    const struct {
        uint16_t cls;
        uint16_t element;
        Keys keys;
        const char* stored;
    } cases[] = {
        {1, ladgrid::kContactOpen, typed("E1.1"), "L E 1.1"},
        {4, ladgrid::kContactOpen, typed("E1.1"), "U E 1.1"},
        {5, ladgrid::kContactClosed, typed("E1.1"), "UN E 1.1"},
        {6, ladgrid::kContactOpen, typed("E1.1"), "O E 1.1"},
        {7, ladgrid::kContactClosed, typed("E1.1"), "ON E 1.1"},
        {10, ladgrid::kCoil, typed("A1.1"), "= A 1.1"},
        {12, ladgrid::kCoilSet, typed("A1.1"), "S A 1.1"},
        {20, ladgrid::kCoilReset, typed("A1.1"), "R A 1.1"},
    };
    checkGrid = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        put(twoRungs());
        openLadder();
        placeNewElement(at(1), c.cls, c.element, 3, 3);
        const bool withOperand = !c.keys.empty();
        EXPECT_EQ(runEntry(withOperand ? c.keys + Keys{kEnter} : Keys{}), 1);
        EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({stl(c.stored)}));
        EXPECT_EQ(tables().lineTable[1][ladgrid::kFirstLinkWord + 1], at(1));
        EXPECT_EQ(tables().statementMap[at(1)][0], 3);
        EXPECT_EQ(tables().statementMap[at(1)][1], 3);
        EXPECT_EQ(view.operandPending, 0);
        EXPECT_NE(isBlockModified(), 0);
        EXPECT_EQ(context().statementTexts[at(1)][0], 0);
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

// The series contact of a real insertion: the grid agrees with the block
// afterwards, the window stood below the element with its arrow.
TEST_F(LadderOperand, NewContactInARungIsConsistentAndItsDialogStandsBelowIt) {
    put(twoRungs());
    openLadder();
    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    EXPECT_EQ(runEntry(typed("E1.1") + Keys{kEnter}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L E 1.0", "U E 1.1", "= A 1.0", "L E 1.2", "= A 1.1", "BE"})));
    // The window: left edge three columns left of the element (5 * 3 - 3),
    // its top frame on the row below the element (screen row 1 + 3 + 1),
    // the arrow on it over the element.
    ASSERT_FALSE(waitScreens.empty());
    const std::string frame = screenRow(waitScreens.front(), 5);
    EXPECT_EQ(frame.find('\x18'), 15u) << frame;
    EXPECT_NE(screenRow(waitScreens.front(), 6).find("E"), std::string::npos);
}

// The window is moved inside the ladder window at its right and bottom
// edges; without a window left, 902 and 0.
TEST_F(LadderOperand, DialogWindowStaysInsideTheLadderWindow) {
    put(twoRungs());
    openLadder();
    const struct {
        int16_t column, row, offset, placement;
        int left, top;  // screen position of the dialog's frame
        int arrow;      // screen column of the arrow, -1 none
    } cases[] = {
        // 5 * 3 - 3 + 70 passes column 80: moved left to 10.
        {3, 3, 2, 0, 10, 5, 15},
        {14, 3, 2, 0, 10, 5, 70},
        {1, 1, 0, 0, 2, 5, 5},      // an existing element: its link row, offset 0
        {1, 8, 0, 1, 10, 10, -1},   // beside a box row: no arrow
        {1, 20, 2, 0, 2, 20, 5},    // the bottom: screen rows 1 to 22 hold the ladder window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        view.scan.column = c.column;
        view.scan.row = c.row;
        const uint16_t saved = tables().lineTable[c.row][0];
        if (c.arrow >= 0) tables().lineTable[c.row][0] = ladgrid::kJunction;
        if (c.arrow < 0) tables().lineTable[c.row][0] = ladgrid::kBoxSide;
        int16_t handle = -1;
        ASSERT_EQ(openOperandWindow(ladderWindow, tables(), view, handle, c.offset, c.placement), 1);
        tables().lineTable[c.row][0] = saved;
        WindowInfo info{};
        win_getInfo(handle, &info);
        EXPECT_EQ(info.x, c.left);
        EXPECT_EQ(info.y, c.top);
        EXPECT_EQ(info.width, 70);
        EXPECT_EQ(info.height, 3);
        const std::string frame = screenRow(screen(), c.top);
        EXPECT_EQ(static_cast<int>(frame.find('\x18')), c.arrow == -1 ? static_cast<int>(std::string::npos) : c.arrow)
            << frame;
        int16_t column = 0;
        int16_t row = 0;
        win_getCursor(handle, &column, &row);
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, 1);
        win_close(handle);
    }
    // Every window taken: 902.
    std::vector<int16_t> taken;
    for (uint16_t h = kWinOnTop; setwindow(&h, 0x07, 0, 0x07, 0, 0, 1, 1) == 1; h = kWinOnTop)
        taken.push_back(static_cast<int16_t>(h));
    clearMessageLines();
    int16_t handle = -1;
    view.scan.column = 3;
    view.scan.row = 3;
    EXPECT_EQ(openOperandWindow(ladderWindow, tables(), view, handle, 2, 0), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kLadNoMoreWindows);
    for (int16_t w : taken) win_close(w);
}

// An existing element: the cursor on its link row, the dialog starts with
// its operand, tag and long text; the refusals leave without a message.
TEST_F(LadderOperand, ExistingElementStartsWithItsOperandAndEntry) {
    session().longTextDisplay = 1;
    put(stlBody({"L E 2.0", "= A 1.0", "BE"}));
    openLadder();
    cursorAt(1, 1, at(0));
    EXPECT_EQ(runEntry({kEnter}), 1);
    EXPECT_GE(waitRowWith("STOP"), 0);
    EXPECT_EQ(waitRowWith("Stop button"), waitRowWith("STOP"));
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L E 2.0", "= A 1.0", "BE"})));

    const struct {
        const char* what;
        int16_t column, row;
    } refusals[] = {
        {"no link", 3, 1},
        {"a head row", 1, 0},
        {"the element row", 1, 3},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        cursorAt(c.column, c.row, at(0));
        pushKey('x');
        EXPECT_EQ(runEntry({}), 0);
        EXPECT_EQ(lastMessageNumber(), 0);
        // The key pushed for the entry is gone: the next read takes the user's.
        feedKeys({keyEvent('z')});
        EXPECT_EQ(rkeyin(), 'z');
    }
}

// A box text row at column 1 opens its dialog beside the row; a call
// box's parameter is edited in place in the ladder window.
TEST_F(LadderOperand, BoxRowAndCallParameterOfExistingElements) {
    put(stlBody({"L MW 10.0", "+", "T AW 4.0", "BE"}));
    openLadder();
    cursorAt(1, 4, at(2));
    EXPECT_EQ(runEntry({kEnter}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L MW 10.0", "+", "T AW 4.0", "BE"})));
    // Beside the row: column 20, moved left to 10 to end at column 80; its
    // top frame on the screen row below the cursor row (1 + 4 + 1).
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_EQ(screenRow(waitScreens.front(), 6).find("\xDA"), 10u) << screenRow(waitScreens.front(), 6);
    // Not at column 1: refused.
    cursorAt(3, 4, at(2));
    EXPECT_EQ(runEntry({}), 0);

    writeFb010();
    put(stlBody({"CAL FB 10", "BE"}));
    readCall(at(0), "FB010");
    openLadder();
    int row = 0;
    while (row < ladgrid::kRows && !(tables().lineTable[row][0] == ladgrid::kCallRow &&
                                     tables().lineTable[row][1] == ladgrid::kCallParameter))
        ++row;
    ASSERT_LT(row, ladgrid::kRows);
    const int parameter = tables().lineTable[row][17];
    cursorAt(1, static_cast<int16_t>(row), parameter);
    const std::string before = statementBytes();
    // The parameter's (empty) operand field in the ladder window; Esc twice
    // gives it up.
    EXPECT_EQ(runEntry({kEsc, kEsc}), 0);
    EXPECT_TRUE(statementBytes() == before);
    // A new operand typed over it is stored on the parameter line.
    cursorAt(1, static_cast<int16_t>(row), parameter);
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E1.1") + Keys{kEnter}), 1);
    EXPECT_EQ(context().statementKinds[parameter][0], 1);
    EXPECT_EQ(hexWords({context().image[parameter]}), hexWords({Statement{0xC120, 33}}));
    // The name row of the box is no parameter: refused.
    cursorAt(1, static_cast<int16_t>(row - 4), parameter);
    EXPECT_EQ(runEntry({}), 0);
}

// Through the editor: Up from the contact to its link row, a typed
// character starts the entry with it; an Alt hotkey in the dialog leaves
// the editor with its command, the statement as it was.
TEST_F(LadderOperand, TypingOnTheLinkRowEntersTheOperandThroughTheEditor) {
    // "A" typed over the operand field's "E  01.00": L A 1.0.
    put(twoRungs());
    context().currentStatement = static_cast<int16_t>(at(0));
    EXPECT_EQ(runEdit(Keys{kUp, keyEvent('A'), kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L A 1.0", "= A 1.0", "L E 1.2", "= A 1.1", "BE"})));
    EXPECT_NE(isBlockModified(), 0);

    put(twoRungs());
    context().currentStatement = static_cast<int16_t>(at(0));
    EXPECT_EQ(runEdit(Keys{kUp, keyEvent('A'), kAltP}), kHotkeyCommandBase + 'P');
    EXPECT_EQ(hexWords(body()), hexWords(twoRungs()));

    // Up stores and runs the dialog again on the same texts; Enter ends it.
    put(twoRungs());
    context().currentStatement = static_cast<int16_t>(at(0));
    EXPECT_EQ(runEdit(Keys{kUp, keyEvent('A'), kUp, kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L A 1.0", "= A 1.0", "L E 1.2", "= A 1.1", "BE"})));
}

// Boxes and word instructions: the mnemonic of the class; a byte load
// starts from L EB 0, the conditional jumps put their exit arrow on the
// row; a class without a mnemonic changes nothing.
TEST_F(LadderOperand, BoxOperandsByClass) {
    checkGrid = false;
    const struct {
        uint16_t cls;
        Keys keys;
        const char* stored;
        uint16_t word2;
    } cases[] = {
        {86, typed("E1.1"), "L E 1.1", 0},
        {80, typed("=NEXT"), "SPA =NEXT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        put(twoRungs());
        openLadder();
        placeNewElement(at(4), c.cls, ladgrid::kBoxText, 1, 8);
        EXPECT_EQ(runEntry(c.keys + Keys{kEnter}, true), 1);
        const Statement st = context().image[at(4)];
        if (std::strchr(c.stored, '=') == nullptr) {
            EXPECT_EQ(hexWords({st}), hexWords({stl(c.stored)}));
        }
        EXPECT_EQ(tables().lineTable[8][2], c.word2);
        EXPECT_EQ(tables().lineTable[8][ladgrid::kFirstLinkWord], at(4));
        EXPECT_EQ(tables().statementMap[at(4)][0], 1);
        win_close(ladderWindow);
        ladderWindow = -1;
    }
    // A conditional jump puts its exit arrow on the row; no program kind
    // permits SPZ: 216, nothing stored.
    put(twoRungs());
    openLadder();
    placeNewElement(at(4), 82, ladgrid::kBoxText, 1, 8);
    EXPECT_EQ(runEntry({}, true), 0);
    EXPECT_EQ(tables().lineTable[8][2], ladgrid::kExitArrow);
    EXPECT_EQ(lastMessageNumber(), msg::kLadOpNotPermitted);
    EXPECT_EQ(hexWords({context().image[at(4)]}), hexWords({Statement{kEmptyStatementCode, 0}}));
    win_close(ladderWindow);
    ladderWindow = -1;

    put(twoRungs());
    openLadder();
    placeNewElement(at(4), 99, ladgrid::kBoxText, 1, 8);
    const std::string before = statementBytes();
    EXPECT_EQ(runEntry({}, true), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kLadInternalError);
    EXPECT_TRUE(statementBytes() == before);
}

// A call: the called block's parameter lines follow it; a missing block
// is reported by the block file reader.
TEST_F(LadderOperand, CallReadsTheParameterLinesOfTheCalledBlock) {
    checkGrid = false;
    writeCalledBlock("FB012", 0x400C, false, {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(4, 2, "OUT")});
    put(twoRungs());
    openLadder();
    placeNewElement(at(2), 73, ladgrid::kCallConditionalElement, 1, 5);
    EXPECT_EQ(runEntry(typed("FB12") + Keys{kEnter}), 1);
    EXPECT_EQ(hexWords({context().image[at(2)]}), hexWords({stl("CALC FB 12")}));
    EXPECT_EQ(context().statementKinds[at(3)][0], 3);  // the parameter header
    EXPECT_EQ(context().statementKinds[at(4)][0], 1);
    EXPECT_EQ(context().statementKinds[at(5)][0], 2);

    put(twoRungs());
    placeNewElement(at(2), 72, ladgrid::kCallConditionalElement, 1, 5);
    const int count = context().statementCount;
    EXPECT_EQ(runEntry(typed("FB13") + Keys{kEnter}), 0);
    EXPECT_EQ(context().statementCount, count);
    EXPECT_NE(lastMessageNumber(), 0);
}

// The called block's name comes from the stored call's block type and
// number; anything else names no block file.
TEST_F(LadderOperand, CalledBlockNameOnlyFromABlockOperand) {
    const Statement fb12 = stl("CALC FB 12");
    const struct {
        Statement call;
        uint16_t result;
        const char* name;
    } cases[] = {
        {fb12, 1, "FB012"},
        {stl("CAL SB 255"), 1, "SB255"},
        {stl("CAL PB 5"), 1, "PB005"},
        {Statement{fb12.code, 300}, 0, ""},                 // no block number
        {Statement{0xEC00, 0x0100 | 12}, 0, ""},            // an operand word beyond the number
        {stl("U E 1.0"), 0, ""},                            // no block at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexWords({c.call}));
        char name[8] = {};
        EXPECT_EQ(calledBlockName(c.call, name), c.result);
        EXPECT_STREQ(name, c.name);
    }
}

// Esc steps back field by field: the first restores the field as it was
// entered, the next the field before, the last leaves with nothing stored.
TEST_F(LadderOperand, EscStepsBackThroughTheFieldsAndRestoresTheStatement) {
    put(twoRungs());
    openLadder();
    checkGrid = false;
    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    const Statement placed = context().image[at(1)];
    EXPECT_EQ(runEntry(typed("E1.1") + Keys{kRight} + typed("XY") + Keys{kEsc, kEsc, kEsc}), 0);
    EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({placed}));
    EXPECT_EQ(tags(), (std::vector<std::string>{"STOP", "COUNT"}));

    // One Esc in the tag field: the tag goes, the operand stays and is stored.
    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    EXPECT_EQ(runEntry(typed("E1.1") + Keys{kRight} + typed("XY") + Keys{kEsc, kEnter}), 1);
    EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({stl("U E 1.1")}));
    EXPECT_EQ(tags(), (std::vector<std::string>{"STOP", "COUNT"}));

    // An operand reconciled with the table and then given up: the
    // statement keeps the words it had.
    put(stlBody({"L E 2.0", "= A 1.0", "BE"}));
    openLadder();
    cursorAt(1, 1, at(0));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E2.1") + Keys{kRight, kEsc, kEsc, kEsc}), 0);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L E 2.0", "= A 1.0", "BE"})));
}

// "." in the empty operand field goes to the tag field; a known tag there
// and Left back at its start bring its operand into the operand field.
TEST_F(LadderOperand, DotGivesTheOperandByItsTag) {
    put(twoRungs());
    openLadder();
    checkGrid = false;
    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    EXPECT_EQ(runEntry(typed(".STOP") + times(5, kLeft) + Keys{kEnter}), 1);
    EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({stl("U E 2.0")}));
    EXPECT_EQ(tags(), (std::vector<std::string>{"STOP", "COUNT"}));
}

// An open indirect operand is completed from a marker-word tag with the
// marker word's address; a complete one against the tag of another kind of
// operand asks 522 (yes takes the tag's operand).  A timer start given by
// its timer's tag lacks the time base: the dialog goes back to the operand
// field behind its text, where the base is typed.
TEST_F(LadderOperand, IndirectOperandAndTimerStartFromTheirTags) {
    checkGrid = false;
    addEntry("L MW 114.0", "PTR");
    addEntry("U T 70", "TIME");
    Statement indirect = stl("U E 1.0");
    indirect.code |= 0x0100;
    indirect.operand = 114 * 32;
    const Keys yes{kYes, kEnter};
    const struct {
        const char* what;
        uint16_t cls;
        Keys keys;
        Statement stored;
    } cases[] = {
        {"open indirect", 4, typed("E (.PTR") + Keys{kEnter}, indirect},
        {"back to the operand", 4, typed("E (.PTR") + times(4, kLeft) + Keys{kEnter}, indirect},
        {"another entry, 522 yes", 4,
         typed("E (114.16") + Keys{kRight} + typed("STOP") + Keys{kEnter} + yes + yes, stl("U E 2.0")},
        {"timer start", 15, typed(".TIME") + Keys{kEnter} + typed("2") + Keys{kEnter}, Statement{0x2C72, 0x0246}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(twoRungs());
        openLadder();
        placeNewElement(at(1), c.cls, ladgrid::kContactOpen, 3, 3);
        EXPECT_EQ(runEntry(c.keys), 1);
        EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({c.stored}));
        win_close(ladderWindow);
        ladderWindow = -1;
    }
}

// A long text without tag gets "TAG " and the operand as its tag; a
// made-up tag that is taken already goes back to the tag field (557).
TEST_F(LadderOperand, LongTextWithoutTagMakesUpATag) {
    session().longTextDisplay = 1;
    checkGrid = false;
    put(twoRungs());
    openLadder();
    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    EXPECT_EQ(runEntry(typed("E3.0") + Keys{kRight, kRight} + typed("Pump on") + Keys{kEnter}), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"STOP", "TAG E  3.00", "COUNT"}));
    EXPECT_EQ(longTextOf("TAG E  3.00"), "Pump on");

    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    addEntry("U A 3.0", "TAG E  3.01");
    EXPECT_EQ(runEntry(typed("E3.1") + Keys{kRight, kRight} + typed("Fan on") + Keys{kEnter} + times(14, kDel) +
                       typed("FAN") + Keys{kEnter}),
              1);
    EXPECT_TRUE(shown(msg::kLadOpMadeUpTagUsed));
    EXPECT_EQ(longTextOf("FAN"), "Fan on");
    EXPECT_EQ(hexWords({context().image[at(1)]}), hexWords({stl("U E 3.1")}));

    // With long texts off there is no long-text field: Right stays in the
    // tag, and nothing is written but the tag.
    session().longTextDisplay = 0;
    placeNewElement(at(1), 4, ladgrid::kContactOpen, 3, 3);
    EXPECT_EQ(runEntry(typed("E3.2") + Keys{kRight} + typed("LAMP") + Keys{kEnter}), 1);
    EXPECT_EQ(longTextOf("LAMP"), "");
}

// The labels of jumps: a new label is appended with -1 - index; a jump
// moved to another label gives up its old one, the labels and jumps behind
// it renumbered; a full table is purged of unused labels first and, still
// full, refused with 273 and nothing stored.
TEST_F(LadderOperand, JumpLabels) {
    checkGrid = false;
    auto labels = [this] {
        std::vector<std::string> result;
        for (int i = 0; i < countLabelEntries(context()); ++i)
            result.push_back(std::string(context().labelNames[i]) + "=" +
                             std::to_string(static_cast<int16_t>(context().labelNumbers[i])));
        return result;
    };
    // SPA names label 0 (FIRST, -1); the new SPB takes NEW (-2).
    put({stl("L E 1.0"), stl("= A 1.0"), Statement{stl("SPA 0").code, 0xFFFF}, stl("BE")});
    std::strcpy(context().labelNames[0], "FIRST");
    context().labelNumbers[0] = 0xFFFF;
    context().labelNumbers[1] = kLabelEndMark;
    openLadder();
    placeNewElement(at(1), 81, ladgrid::kJumpConditional, 3, 3);
    EXPECT_EQ(runEntry(typed("=NEW") + Keys{kEnter}), 1);
    EXPECT_EQ(context().image[at(1)].operand, 0xFFFE);
    EXPECT_EQ(labels(), (std::vector<std::string>{"FIRST=-1", "NEW=-2"}));
    // The SPA (now at 3) moves to LAST: FIRST goes, NEW becomes -1 with its jump.
    context().currentStatement = static_cast<int16_t>(at(3));
    char operand[kOperandTextSize] = " = LAST";
    char tag[kTagTextSize] = {};
    char longText[kLongTextBufferSize] = {};
    char mnemonic[8] = "SPA";
    win_setCursor(ladderWindow, 0, 0);
    feedKeys({kEnter});
    EXPECT_EQ(runOperandDialog(ladderWindow, mnemonic, operand, tag, longText, context().image[at(3)], context(),
                               session()),
              1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"NEW=-1", "LAST=-2"}));
    EXPECT_EQ(context().image[at(1)].operand, 0xFFFF);
    EXPECT_EQ(context().image[at(3)].operand, 0xFFFE);

    // 100 labels, none named by a jump: purged, the new one appended.
    put(twoRungs());
    for (int i = 0; i < kLabelEntries; ++i) {
        std::snprintf(context().labelNames[i], 16, "L%d", i);
        context().labelNumbers[i] = static_cast<uint16_t>(-(i + 1));
    }
    context().labelNumbers[kLabelEntries] = kLabelEndMark;
    openLadder();
    placeNewElement(at(1), 81, ladgrid::kJumpConditional, 3, 3);
    EXPECT_EQ(runEntry(typed("=NEW") + Keys{kEnter}), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"NEW=-1"}));

    // 100 labels, each named by a jump: 273, the dialog stays in the
    // operand field; nothing is stored.
    std::vector<Statement> statements;
    for (int i = 0; i < kLabelEntries; ++i) {
        std::snprintf(context().labelNames[i], 16, "L%d", i);
        context().labelNumbers[i] = static_cast<uint16_t>(-(i + 1));
        statements.push_back(Statement{stl("SPA 0").code, static_cast<uint16_t>(-(i + 1))});
    }
    context().labelNumbers[kLabelEntries] = kLabelEndMark;
    statements.push_back(stl("BE"));
    put(statements);
    openLadder();
    placeNewElement(at(kLabelEntries), 81, ladgrid::kJumpConditional, 3, 3);
    const std::string before = statementBytes();
    EXPECT_EQ(runEntry(typed("=NEW") + Keys{kEnter, kEsc, kEsc}), 0);
    EXPECT_TRUE(shown(msg::kLadOpNoFreeLabel));
    EXPECT_TRUE(statementBytes() == before);
    EXPECT_EQ(countLabelEntries(context()), kLabelEntries);
}

// The operand lists under the rungs follow the table: a new tag lists the
// operand in every rung that uses it, a second one sorts by area, then
// number; a statement changed to an operand without entry leaves the list.
TEST_F(LadderOperand, OperandListsFollowTheTable) {
    session().longTextDisplay = 1;
    put(stlBody({"L E 1.1", "= A 1.0", "L E 1.1", "= A 1.1", "BE"}));
    openLadder();
    ASSERT_TRUE(operandLists().empty());
    // A new tag on E 1.1 from the second rung: the first rung's list goes
    // in above the cursor, which moves down with it.
    cursorAt(1, 5, at(2));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E1.1") + Keys{kRight} + typed("START") + Keys{kEnter}), 1);
    EXPECT_EQ(view.scan.row, 8);
    EXPECT_EQ(operandLists(), (std::vector<std::string>{"E 1.01", "E 1.01"}));
    // A 1.0 sorts behind E 1.1.
    cursorAt(15, 1, at(1));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("A1.0") + Keys{kRight} + typed("LAMP") + Keys{kEnter}), 1);
    EXPECT_EQ(operandLists(), (std::vector<std::string>{"E 1.01,A 1.00", "E 1.01"}));
    // Stored again as it is: nothing added.
    cursorAt(1, 1, at(0));
    EXPECT_EQ(runEntry({kEnter}), 1);
    EXPECT_EQ(operandLists(), (std::vector<std::string>{"E 1.01,A 1.00", "E 1.01"}));
    // The second rung's contact to E 1.3, which has no entry: its list goes.
    context().image[at(2)] = stl("L E 1.3");
    context().currentStatement = static_cast<int16_t>(at(2));
    updateOperandLists(context(), tables(), view);
    EXPECT_TRUE(ladderConsistent(context(), tables()));
    EXPECT_EQ(operandLists(), (std::vector<std::string>{"E 1.01,A 1.00"}));
    EXPECT_EQ(rescannedOperandLists(), (std::vector<std::string>{"E 1.01,A 1.00"}));

    // With long texts off nothing changes.
    session().longTextDisplay = 0;
    put(stlBody({"L E 1.4", "= A 1.0", "BE"}));
    openLadder();
    cursorAt(1, 1, at(0));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E1.4") + Keys{kRight} + typed("START2") + Keys{kEnter}), 1);
    EXPECT_EQ(tags().size(), 5u);
    EXPECT_TRUE(operandLists().empty());
}

// A second operand of the same area with a lower number goes in front of
// the one listed.
TEST_F(LadderOperand, OperandListSortsANewOperandInFront) {
    session().longTextDisplay = 1;
    addEntry("U E 1.1", "START");
    put(stlBody({"L E 1.1", "U E 0.7", "= A 1.0", "BE"}));
    openLadder();
    ASSERT_EQ(operandLists(), (std::vector<std::string>{"E 1.01"}));
    const int16_t column = static_cast<int16_t>(tables().statementMap[at(1)][0]);
    const int16_t row = static_cast<int16_t>(tables().statementMap[at(1)][1] - 2);
    cursorAt(column, row, at(1));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E1.0") + Keys{kRight} + typed("FIRST") + Keys{kEnter}), 1);
    EXPECT_EQ(operandLists(), (std::vector<std::string>{"E 1.00,E 1.01"}));
    EXPECT_EQ(rescannedOperandLists(), (std::vector<std::string>{"E 1.00,E 1.01"}));
}

// A list row that is not what a list holds stops the list work with 901;
// a grid without room for the rows stops it with 224.  The operand stays
// stored either way.
TEST_F(LadderOperand, OperandListWorkStopsOnADamagedOrFullGrid) {
    session().longTextDisplay = 1;
    checkGrid = false;
    addEntry("U E 1.1", "START");
    put(stlBody({"L E 1.1", "= A 1.0", "L E 1.2", "= A 1.1", "BE"}));
    openLadder();
    ASSERT_EQ(tables().lineTable[4][0], ladgrid::kListRow);
    tables().lineTable[4][1] = ladgrid::kListOperand;  // no head
    cursorAt(1, 1, at(0));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E2.1") + Keys{kRight} + times(14, kDel) + Keys{kEnter}), 1);
    EXPECT_TRUE(shown(msg::kLadInternalError));
    EXPECT_NE(waitRowWith("KGETADR"), -1);
    EXPECT_EQ(hexWords({context().image[at(0)]}), hexWords({stl("L E 2.1")}));

    // The end mark on row 1248, every row above it taken.
    put(stlBody({"L E 1.2", "= A 1.0", "BE"}));
    openLadder();
    const int end = ladgrid::endRow(tables());
    for (int r = end; r < 1248; ++r) tables().lineTable[r][0] = ladgrid::kJunction;
    tables().lineTable[1248][0] = ladgrid::kEnd;
    cursorAt(1, 1, at(0));
    EXPECT_EQ(runEntry(times(20, kDel) + typed("E1.1") + Keys{kEnter}), 1);
    EXPECT_TRUE(shown(msg::kLadGridFull));
    EXPECT_EQ(hexWords({context().image[at(0)]}), hexWords({stl("L E 1.1")}));
}

// The check before storing, as a table: the texts and the answers to the
// questions decide what is stored, or the field the dialog goes on in.
TEST_F(LadderOperand, CheckReconcilesOperandTagAndLongText) {
    session().longTextDisplay = 1;
    put(twoRungs());
    context().currentStatement = static_cast<int16_t>(at(0));
    // A question is answered with its letter and Enter.
    const Keys yes{kYes, kEnter};
    const Keys no{kNo, kEnter};
    const struct {
        const char* what;
        const char* mnemonic;
        int16_t field;
        const char* operand;
        const char* tag;
        Keys answers;
        uint16_t result;
        int16_t fieldAfter;
        const char* operandAfter;
        const char* tagAfter;
        uint16_t message;
    } cases[] = {
        {"operand with entry, no tag", "U", 2, "E  02.00", "", {}, 1, 2, "E  02.00", "STOP", 0},
        {"new tag, operand without entry", "U", 2, "E  03.00", "NEW", {}, 1, 2, "E  03.00", "NEW", 0},
        {"other tag, 554 yes", "U", 2, "E  02.00", "NEW", yes, 1, 2, "E  02.00", "STOP", 0},
        {"other tag, 554 no", "U", 2, "E  02.00", "NEW", no, 0, 2, "E  02.00", "NEW", 0},
        {"foreign tag, 219 no, no entry", "U", 2, "E  03.00", "STOP", no, 0, 3, "E  03.00", "STOP", 0},
        {"foreign tag, 219 yes, 522 yes", "U", 2, "E  03.00", "STOP", yes + yes, 1, 2, "E  02.00", "STOP", 0},
        {"both declined", "U", 2, "E  02.00", "COUNT", no + no, 0, 2, "", "", msg::kLadOpAgreementRefused},
        {"known tag alone", "U", 3, "", "STOP", {}, 1, 3, "E  02.00", "STOP", 0},
        {"unknown tag alone", "U", 3, "", "NOBODY", {}, 0, 2, "", "NOBODY", 0},
        {"nothing", "U", 2, "", "", {}, 0, 2, "", "", 0},
        // The field's own check reports the fault first and waits for a key.
        {"unknown area", "U", 2, "Q  01.00", "", {kEnter}, 0, 2, "Q  01.00", "", msg::kLadOpAreaUnknown},
        {"constant with a tag", "L", 2, "KF 5", "X", {}, 1, 2, "KF 5", "", msg::kLadOpNotAllocatable},
        {"no operand allowed", "BE", 2, "E  01.00", "X", {}, 1, 2, "", "", msg::kLadOpNoOperand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char mnemonic[8] = {};
        char operand[kOperandTextSize] = {};
        char tag[kTagTextSize] = {};
        char longText[kLongTextBufferSize] = {};
        std::strcpy(mnemonic, c.mnemonic);
        std::strcpy(operand, c.operand);
        std::strcpy(tag, c.tag);
        clearMessageLines();
        feedKeys(c.answers);
        Statement st{};
        int16_t field = c.field;
        EXPECT_EQ(checkOperandDialog(context(), session(), classifyMnemonic(c.mnemonic), st, field, mnemonic, operand,
                                     tag, longText, 0),
                  c.result);
        EXPECT_TRUE(allKeysTaken());
        if (c.result == 0) {
            EXPECT_EQ(field, c.fieldAfter);
        }
        EXPECT_STREQ(operand, c.operandAfter);
        EXPECT_STREQ(tag, c.tagAfter);
        if (c.message != 0) {
            EXPECT_EQ(lastMessageNumber(), c.message);
        }
    }
}

// An area the instruction does not permit: the operand field's own check
// shows 255 (acknowledged with a key), the incomplete operand then 253,
// and the dialog stays in the operand field.
TEST_F(LadderOperand, AreaNotPermittedIsRefusedInTheOperandField) {
    put(twoRungs());
    context().currentStatement = static_cast<int16_t>(at(0));
    char mnemonic[8] = "U";
    char operand[kOperandTextSize] = "MW 114.00";
    char tag[kTagTextSize] = {};
    char longText[kLongTextBufferSize] = {};
    clearMessageLines();
    std::vector<uint16_t> atWaits;
    feedKeys({kEnter}, [&atWaits](int) { atWaits.push_back(lastMessageNumber()); });
    Statement st{};
    int16_t field = 2;
    EXPECT_EQ(checkOperandDialog(context(), session(), classifyMnemonic("U"), st, field, mnemonic, operand, tag,
                                 longText, 0),
              0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(field, 2);
    EXPECT_EQ(atWaits, (std::vector<uint16_t>{msg::kLadOpAreaNotPermitted}));
    EXPECT_EQ(lastMessageNumber(), msg::kLadOpAreaUnknown);
}

// Every message of the entry fits the message line with the longest
// arguments it is shown with: a tag of 14 characters, an operand text of
// 20, a mnemonic of 4 (the length is counted in full: the message line
// would cut the text, and with it a question's answer).
TEST_F(LadderOperand, MessagesFitTheMessageLine) {
    const std::string tag(14, 'T');
    const std::string operand(20, 'O');
    const std::string mnemonic(4, 'M');
    auto shownLength = [](uint16_t number, const std::vector<std::string>& arguments) {
        char text[400] = {};
        messageText(number, text);
        size_t length = 0;
        size_t next = 0;
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p == '%') {
                if (p[1] != '\0') ++p;
            } else if (*p == '~') {
                if (next < arguments.size()) length += arguments[next++].size();
            } else {
                ++length;
            }
        }
        return length;
    };
    const struct {
        uint16_t number;
        std::vector<std::string> arguments;
    } shownWith[] = {
        {msg::kLadOpTagHasOtherOperand, {tag, operand}},
        {msg::kLadOpOperandHasOtherTag, {operand, tag}},
        {msg::kLadOpMadeUpTagUsed, {tag, operand}},
        {msg::kLadOpTakeTagOperand, {operand, mnemonic}},
        {msg::kLadOpAreaNotPermitted, {"MW", mnemonic}},
        {msg::kLadOpNoOperand, {mnemonic}},
        {msg::kLadOpNewElementNotPermitted, {mnemonic}},
        {msg::kLadOpNotAllocatable, {operand}},
        {msg::kLadOpInvalidBlock, {operand}},
        {msg::kLadInternalError, {msg::kLadOpListLocation}},
    };
    for (const auto& c : shownWith) {
        EXPECT_LE(shownLength(c.number, c.arguments), 80u) << c.number;
    }
    for (uint16_t number : msg::kLadOperandMessages) {
        char text[200] = {};
        formatMessage(number, nullptr, text);
        EXPECT_NE(text[0], '\0') << number;
    }
}

}  // namespace
