// The cursor of the statement-list display: lines, pages, the ends of the
// block and segments, the two columns of a call box, the parameter line
// window, the view sync of Locate, and the insertion of an empty statement
// that the cursor makes at the end of the block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "programkind.h"
#include "stlblock.h"
#include "stldisplayfixture.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::parameterDeclaration;
using testing_support::ProgramKind;
using testing_support::stl;

// Drives moveStlCursor with the windows, context and tables of the display fixture and reads the
// outcome from the console and the context. A test first draws the block and then moves with
// kPlace, which sets the cursor on currentStatement; the later moves start from there.
class StlCursor : public testing_support::StlDisplayFixture {
protected:
    // up is the direction: 0 goes down or towards the end, 1 goes up or towards the start; kPlace
    // gets 0 here.
    void move(uint16_t operation, uint16_t up) {
        moveStlCursor(displayWindow, parameterWindow, context(), session(), tables(), operation, up, 0);
    }
    int current() const { return frame.startBlock.blockContext.currentStatement; }
    // The row counts from the top line of the display, while the column below stays the one of the
    // whole screen.
    int16_t cursorRow() const { return static_cast<int16_t>(console.cursorY() - kDisplayTop); }
    int16_t cursorColumn() const { return console.cursorX(); }
    // The standing prompt row shows the text of the message.
    bool prompted(uint16_t number) const {
        char text[90] = {};
        messageText(number, text);
        std::string t = text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return console.rowText(22).find(t) != std::string::npos;
    }
    void clearPrompt() { showMessage(kMsgRemoveByFlags, 0); }
    // A block with a call of FB012 (inputs IN1 and IN2, output OUT) between
    // two statements; the cursor on the first.
    void boxBlock() {
        // The called block's file has to exist before readCall, which takes the parameters from it
        // and puts a header and one line per parameter behind the CAL. The BE thereby moves from
        // start() + 2 to start() + 6.
        writeCalledBlock("FB012", 0x400C, false,
                         {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 1, "IN2"),
                          parameterDeclaration(4, 2, "OUT")});
        putBlock({stl("U E 1.0"), stl("CAL FB 12"), stl("BE")});
        readCall(start() + 1, "FB012");
        context().currentStatement = static_cast<int16_t>(start());
        draw();
        move(stlcursor::kPlace, 0);
    }
};

TEST_F(StlCursor, DownAndUpThroughTheTwoColumnsOfABox) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    boxBlock();
    const int call = start() + 1;
    // The parameter lines follow the header in declaration order.
    const int in1 = call + 2, in2 = call + 3, out = call + 4, behind = call + 5;
    struct Step {
        uint16_t up;
        int statement;
        int16_t column;
    };
    // The header at call + 1 is passed over in both directions. Inputs stand in the left column at
    // 0, the output in the right one at 42 and ordinary statements at 6. Moving down takes the
    // inputs first and then the output.
    const std::vector<Step> steps = {
        {0, call, 6},  {0, in1, 0},  {0, in2, 0},     {0, out, 42}, {0, behind, 6},
        {1, out, 42},  {1, in2, 0},  {1, in1, 0},     {1, call, 6}, {1, start(), 6},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        move(stlcursor::kLine, steps[i].up);
        EXPECT_EQ(current(), steps[i].statement);
        EXPECT_EQ(cursorColumn(), steps[i].column);
        // The map gives the display line of a statement and firstLine the line at the top of the
        // window; the difference is the row on the screen, so both must agree with the cursor
        // after each move.
        EXPECT_EQ(cursorRow(), static_cast<int16_t>(tables().statementMap[current()][1] - tables().firstLine));
    }
}

TEST_F(StlCursor, EndsOfTheBlock) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("U E 1.0"), stl("BE")});
    draw();
    move(stlcursor::kPlace, 0);
    // PgUp and Up on the first statement: 257, no move.
    move(stlcursor::kPage, 1);
    EXPECT_TRUE(prompted(msg::kStartOfBlock));
    EXPECT_EQ(current(), start());
    clearPrompt();
    move(stlcursor::kLine, 1);
    EXPECT_TRUE(prompted(msg::kStartOfBlock));
    clearPrompt();
    // Down on the last statement appends an empty one; Down again gives 221.
    move(stlcursor::kLine, 0);
    move(stlcursor::kLine, 0);
    // The first Down reaches BE at start() + 1; the second finds nothing behind it and appends,
    // which raises the count from start() + 2 to start() + 3.
    EXPECT_EQ(current(), start() + 2);
    EXPECT_EQ(context().statementCount, start() + 3);
    EXPECT_EQ(context().image[start() + 2].code, kEmptyStatementCode);
    EXPECT_EQ(testing_support::screenRow(screen(), kDisplayTop + 2).substr(0, 7), "     : ");
    EXPECT_FALSE(prompted(msg::kEndOfBlock));
    // The last statement is now an empty one, so no second is appended: the message appears and
    // the count stays.
    move(stlcursor::kLine, 0);
    EXPECT_TRUE(prompted(msg::kEndOfBlock));
    EXPECT_EQ(current(), start() + 2);
    EXPECT_EQ(context().statementCount, start() + 3);
    clearPrompt();
    // Home and End.
    move(stlcursor::kFirstOrLast, 1);
    EXPECT_EQ(current(), start());
    move(stlcursor::kFirstOrLast, 0);
    EXPECT_EQ(current(), start() + 2);
}

TEST_F(StlCursor, PagesKeepTheCursorsScreenRow) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    std::vector<Statement> body;
    for (int i = 0; i < 60; ++i) body.push_back(stl("L KF " + std::to_string(i)));
    putBlock(body);
    draw();
    context().currentStatement = static_cast<int16_t>(start() + 5);
    move(stlcursor::kPlace, 0);
    ASSERT_EQ(cursorRow(), 5);
    move(stlcursor::kPage, 0);
    // A page is 18 lines here: 5 + 18 = 23, and firstLine moves by the same 18 from 0, which
    // leaves the cursor on row 5. Each statement takes one line, and its constant equals its
    // offset from the start, so the row's text proves the right page.
    EXPECT_EQ(current(), start() + 23);
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_EQ(tables().firstLine, 18);
    EXPECT_EQ(testing_support::screenRow(screen(), kDisplayTop + 5).substr(0, 20), "     :L    KF 000023");
    move(stlcursor::kPage, 1);
    EXPECT_EQ(current(), start() + 5);
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_EQ(tables().firstLine, 0);
}

TEST_F(StlCursor, SegmentJumpsAndTheirEnds) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("U E 1.0"), stl("*** 1"), stl("U E 2.0"), stl("*** 2"), stl("U E 3.0"), stl("BE")});
    draw();
    move(stlcursor::kPlace, 0);
    move(stlcursor::kSegment, 0);
    EXPECT_EQ(current(), start() + 1);
    EXPECT_EQ(cursorColumn(), 16);
    move(stlcursor::kSegment, 0);
    EXPECT_EQ(current(), start() + 3);
    EXPECT_EQ(context().workStatement, start() + 3);
    move(stlcursor::kSegment, 0);
    EXPECT_EQ(current(), start() + 5);  // no further segment: the last statement
    EXPECT_FALSE(prompted(msg::kNoFurtherSegmentDown));
    // Arriving at the last statement is silent; the message comes only when the jump starts there
    // and cannot move. Upward it differs: the jump from the first segment gives the message and
    // still moves to the code start.
    move(stlcursor::kSegment, 0);
    EXPECT_TRUE(prompted(msg::kNoFurtherSegmentDown));
    EXPECT_EQ(current(), start() + 5);
    clearPrompt();
    move(stlcursor::kSegment, 1);
    EXPECT_EQ(current(), start() + 3);
    move(stlcursor::kSegment, 1);
    EXPECT_EQ(current(), start() + 1);
    EXPECT_FALSE(prompted(msg::kNoFurtherSegmentUp));
    // Only the code start lies before the first segment: 226 and the start.
    move(stlcursor::kSegment, 1);
    EXPECT_TRUE(prompted(msg::kNoFurtherSegmentUp));
    EXPECT_EQ(current(), start());
}

TEST_F(StlCursor, ParameterLineWindowFollowsTheLongTextSetting) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    boxBlock();
    setParameter(start() + 3, "E", "E  1.0");
    // On first, then off. With the cursor on the parameter line the window must appear only while
    // the setting is on, and moving to an ordinary statement hides it in either case.
    for (uint16_t longTexts : {1, 0}) {
        SCOPED_TRACE(longTexts);
        session().longTextDisplay = longTexts;
        context().currentStatement = static_cast<int16_t>(start() + 3);
        move(stlcursor::kPlace, 0);
        WindowInfo info{};
        ASSERT_EQ(win_getInfo(parameterWindow, &info), 1);
        EXPECT_EQ(info.visible != 0, longTexts != 0);
        if (longTexts != 0) {
            EXPECT_EQ(console.rowText(1).substr(0, 20), "Parameter: E  01.00 ");
        }
        context().currentStatement = static_cast<int16_t>(start());
        move(stlcursor::kPlace, 0);
        ASSERT_EQ(win_getInfo(parameterWindow, &info), 1);
        EXPECT_EQ(info.visible, 0);
    }
    // Without a parameter window (-1) there is no parameter line.
    session().longTextDisplay = 1;
    context().currentStatement = static_cast<int16_t>(start() + 3);
    // The setting is on and the cursor stands on a parameter line, so -1 is the only thing that
    // keeps the line away; the cursor is still placed.
    moveStlCursor(displayWindow, -1, context(), session(), tables(), stlcursor::kPlace, 0, 0);
    EXPECT_EQ(current(), start() + 3);
    EXPECT_EQ(console.rowText(1).find("Parameter:"), std::string::npos);
}

TEST_F(StlCursor, UnknownOperationIsAnInternalError) {
    ProgramKind kind(kSt);
    putBlock({stl("BE")});
    draw();
    move(9, 0);
    EXPECT_EQ(lastMessageNumber(), 901);
    EXPECT_NE(console.rowText(23).find("AC"), std::string::npos);
}

TEST_F(StlCursor, SyncDrawsTheCurrentRowHighlightedWhileTheViewAsks) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("U E 1.0"), stl("U E 2.0"), stl("BE")});
    draw();
    context().currentStatement = static_cast<int16_t>(start() + 1);
    uint16_t drawMode = 0;
    // The view points to the fixture's objects, so the call works on the currentStatement set
    // above. Its result is the screen row of that statement: the second statement gives
    // kDisplayTop + 1, highlighted or not.
    LocateView view{1, &displayWindow, &parameterWindow, &drawMode, &context(), &session(), &tables()};
    EXPECT_EQ(syncStlDisplay(view), kDisplayTop + 1);
    EXPECT_EQ(console.cellAt(12, kDisplayTop + 1).attr, g_colorEditorActive);
    view.highlight = 0;
    EXPECT_EQ(syncStlDisplay(view), kDisplayTop + 1);
    EXPECT_EQ(console.cellAt(12, kDisplayTop + 1).attr, g_colorEditorPassive);
}

TEST_F(StlCursor, InsertStatementAtMovesEverythingBehindTheIndex) {
    ProgramKind kind(kSt);
    struct Case {
        const char* what;
        int offset;        // from the code start
        uint8_t kindByte;  // of the statement there
        int16_t count;     // statementCount before (0: the block's own)
        uint16_t message;  // 0: inserted
    };
    // Offset 1 is the second of three statements and offset 3 the slot right behind BE, where an
    // insertion appends. In the last case only the count is raised to kMaxStatements; the block
    // put down still has three statements, so the count alone decides.
    const Case cases[] = {
        {"instruction", 1, 0, 0, 0},
        {"behind the last statement", 3, 0, 0, 0},
        {"input parameter line", 1, 1, 0, msg::kInsertionNotPossible},
        {"output parameter line", 1, 2, 0, msg::kInsertionNotPossible},
        {"call parameter header", 1, 3, 0, msg::kInsertionNotPossible},
        {"block full", 1, 0, kMaxStatements, msg::kBlockLimitExceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock({stl("U E 1.0"), stl("U E 2.0"), stl("BE")});
        const int s = start() + c.offset;
        context().statementKinds[s][0] = c.kindByte;
        for (int i = start(); i < start() + 3; ++i) {
            std::snprintf(context().statementTexts[i], 16, "TEXT%d", i);
            std::memcpy(context().statementFields[i], "ABCD", 4);
            context().statementKinds[i][1] = static_cast<uint8_t>(i);
        }
        if (c.count != 0) context().statementCount = c.count;
        const int16_t before = context().statementCount;
        const Statement moved = context().image[s];
        const uint16_t result = insertStatementAt(context(), static_cast<int16_t>(s));
        EXPECT_EQ(result, c.message == 0 ? 1 : 0);
        // A refused insertion must show its own message. An accepted one has none to look for, so
        // the test asks for kInsertionNotPossible and expects not to find it.
        EXPECT_EQ(prompted(c.message == 0 ? msg::kInsertionNotPossible : c.message), c.message != 0);
        clearPrompt();
        if (c.message != 0) {
            EXPECT_EQ(context().statementCount, before);
            EXPECT_EQ(context().image[s].code, moved.code);
            continue;
        }
        EXPECT_EQ(context().statementCount, before + 1);
        EXPECT_EQ(context().image[s].code, kEmptyStatementCode);
        EXPECT_EQ(context().image[s].operand, 0);
        EXPECT_EQ(context().statementTexts[s][0], '\0');
        EXPECT_EQ(context().statementFields[s][0], '\0');
        EXPECT_EQ(context().statementKinds[s][1], 0);
        // With offset 3 nothing lies behind the insertion point. With offset 1 all four arrays
        // must have moved together: text, field and kind of start() + 1 are found at start() + 2.
        if (s < start() + 3) {
            EXPECT_EQ(context().image[s + 1].code, moved.code);
            EXPECT_EQ(std::string(context().statementTexts[s + 1]), "TEXT" + std::to_string(s));
            EXPECT_EQ(std::string(context().statementFields[s + 1], 4), "ABCD");
            EXPECT_EQ(context().statementKinds[s + 1][1], s);
        }
    }
}

}  // namespace
