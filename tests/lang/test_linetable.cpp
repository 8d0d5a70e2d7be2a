// The editor tables and the STL line table: the rows of statements,
// segments and call boxes, the statement map with its bracket depths and
// parameter columns, the limit of 1249 rows, and the calls the layout
// refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/memory.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::callHeader;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::parameterLine;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlImage;

// Stands in the statement map for "not shown on a row", so a test can tell it apart from row 0,
// which is a real position.
constexpr uint16_t kNone = stlline::kNoEntry;

// One row as the test expects it: the line code and words 16 and 17.
struct Row {
    // Words 16 and 17 hold statement numbers, for the left and right halves in a parameter row.
    // They default to 0, so a frame row such as the box top can be written with its code alone,
    // and a stray number in it still fails the comparison.
    uint16_t code;
    uint16_t first = 0;
    uint16_t second = 0;
    bool operator==(const Row&) const = default;
};

// Lets gtest print a mismatching row as its three numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.code << ", " << row.first << ", " << row.second << "}";
}

// Gives each test a block context and freshly allocated tables. A test places its statements with
// put(), runs buildStlLineTable() and reads the result back through rows(), column() and line().
class LineTable : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test works on missing tables.
        ASSERT_EQ(allocEditorTables(tables, 0), 1);
    }
    void TearDown() override {
        // The tables go before the base fixture, in reverse order of SetUp. The 0 matches the mode
        // they were allocated with, so a test that frees or reallocates them has to leave them in
        // that mode.
        freeEditorTables(tables, 0);
        BlockFileFixture::TearDown();
    }
    // The block with the statement kinds given from the code start on (the
    // ones not given are instructions).
    void put(const std::vector<Statement>& body, const std::vector<uint8_t>& kinds = {}) {
        testing_support::putImage(context(), stlImage(body));
        // Kinds are indexed from the code start, not from the start of the image, so kinds[0]
        // belongs to the first statement behind the block header.
        for (size_t i = 0; i < kinds.size(); ++i) context().statementKinds[start() + static_cast<int>(i)][0] = kinds[i];
    }
    int start() { return blockCodeStart(context()); }
    // The rows up to and including the end row (at most 1250).
    std::vector<Row> rows() const {
        std::vector<Row> out;
        // The loop is bounded by the table size, so a layout that forgets its end row yields an
        // overlong list and a failed comparison instead of a read past the table.
        for (int r = 0; r < kLineTableRows; ++r) {
            const uint16_t* words = tables.lineTable[r];
            out.push_back({words[0], words[16], words[17]});
            if (words[0] == stlline::kEnd) break;
        }
        return out;
    }
    uint16_t column(int s) const { return tables.statementMap[s][0]; }
    uint16_t line(int s) const { return tables.statementMap[s][1]; }

    EditorTables tables;
};

// A block without statements still lays out successfully: row 0 becomes the end row and no map
// entry points to a row.
TEST_F(LineTable, EmptyBlockHasTheEndRowOnly) {
    ProgramKind kind(kSt);
    put({});
    EXPECT_EQ(buildStlLineTable(context(), tables), 1);
    EXPECT_EQ(rows(), std::vector<Row>{Row{stlline::kEnd}});
    for (int s = 0; s < kStatementMapEntries; ++s) EXPECT_EQ(line(s), kNone) << s;
}

// Kind 3 marks the call header, 1 a left and 2 a right parameter line. A right line shares the row
// of the left line in front of it, so the kinds 1, 2, 1, 1 need three parameter rows, not four.
TEST_F(LineTable, CallBoxPairsLeftAndRightParameterLines) {
    ProgramKind kind(kFs);
    // A call with 3 left and 1 right parameter lines, between a segment and
    // "BE".
    put({stl("*** 1"), stl("CAL FB 2"), callHeader(4), parameterLine(), parameterLine(), parameterLine(),
         parameterLine(), stl("BE")},
        {0, 0, 3, 1, 2, 1, 1, 0});
    ASSERT_EQ(buildStlLineTable(context(), tables), 1);
    const auto s = static_cast<uint16_t>(start());
    const uint16_t call = s + 1;
    const uint16_t header = s + 2;
    const std::vector<Row> expected = {
        {stlline::kSegment, s},
        {stlline::kStatement, call},
        {stlline::kBoxTop},
        {stlline::kBoxCall, call},
        {stlline::kBoxCallHeader, call, header},
        {stlline::kBoxLine1, header},
        {stlline::kBoxLine2, header},
        {stlline::kBoxLine3, header},
        {stlline::kBoxAboveParameters},
        {stlline::kBoxParameters, uint16_t(header + 1), uint16_t(header + 2)},
        {stlline::kBoxParameters, uint16_t(header + 3)},
        {stlline::kBoxParameters, uint16_t(header + 4)},
        {stlline::kBoxBottom},
        {stlline::kStatement, uint16_t(header + 5)},
        {stlline::kEnd},
    };
    EXPECT_EQ(rows(), expected);
    // Where each statement is shown, and its column.
    const struct {
        int s;
        uint16_t column, line;
    } map[] = {
        {s, 0, 0},
        {call, 0, 1},
        {header, kNone, kNone},
        {header + 1, 0, 9},
        {header + 2, 42, 9},
        {header + 3, 0, 10},
        {header + 4, 0, 11},
        {header + 5, 0, 13},
        {header + 6, kNone, kNone},
    };
    for (const auto& m : map) {
        SCOPED_TRACE(m.s);
        EXPECT_EQ(column(m.s), m.column);
        EXPECT_EQ(line(m.s), m.line);
    }
}

// The depth is taken after the statement has acted: "L(" gives 1, "U(" gives 2, and the two
// closing brackets give 1 and 0.
TEST_F(LineTable, ColumnWordIsTheBracketDepthBehindTheStatement) {
    ProgramKind kind(kSt);
    put({stl("L("), stl("U("), stl(")"), stl(")")});
    ASSERT_EQ(buildStlLineTable(context(), tables), 1);
    std::vector<uint16_t> columns;
    for (int s = start(); s < start() + 4; ++s) columns.push_back(column(s));
    EXPECT_EQ(columns, (std::vector<uint16_t>{1, 2, 1, 0}));
}

// Calls without parameters take 9 rows each in a fail-safe block; n
// statements behind them one row each.
std::vector<Statement> callsAndStatements(int calls, int statements) {
    std::vector<Statement> body;
    for (int c = 0; c < calls; ++c) {
        body.push_back(stl("CAL FB 2"));
        body.push_back(callHeader(0));
    }
    body.insert(body.end(), static_cast<size_t>(statements), stl("U E 1.0"));
    return body;
}

// Covers both sides of the row limit. 138 * 9 + 7 = 1249 rows just fit; with an eighth statement
// the build returns 0 and reports the block as too long, yet the rows already filled stay and the
// end row is still written.
TEST_F(LineTable, LinesFillRowsUpTo1248AndTheEndRowTakes1249) {
    ProgramKind kind(kFs);
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        clearMessageLines();
        // 138 calls of 9 rows and 7 statements fill rows 0 to 1248.
        const std::vector<Statement> body = callsAndStatements(138, 7 + extra);
        std::vector<uint8_t> kinds(body.size(), 0);
        // Each call puts two units into the body, the instruction and its header, so the headers
        // sit at the odd indexes 1, 3, 5 and so on.
        for (int c = 0; c < 138; ++c) kinds[static_cast<size_t>(2 * c + 1)] = 3;
        put(body, kinds);
        EXPECT_EQ(buildStlLineTable(context(), tables), extra == 0 ? 1 : 0);
        EXPECT_EQ(tables.lineTable[1248][0], stlline::kStatement);
        EXPECT_EQ(tables.lineTable[stlline::kLastRow][0], stlline::kEnd);
        EXPECT_EQ(lastMessageNumber(), extra == 0 ? 0 : msg::kBlockTooLongForDisplay);
        // The statement that found no row has none in the map.
        EXPECT_EQ(line(start() + static_cast<int>(body.size()) - 1), extra == 0 ? 1248 : kNone);
    }
}

// Unlike a block that is too long, a refused call discards the rows before it: the two statements
// in front would have filled rows 0 and 1, but row 0 must hold the end code.
TEST_F(LineTable, CallThatCannotBeLaidOutEndsTheTableAtRowZero) {
    ProgramKind kind(kSt);
    struct Case {
        const char* what;
        uint16_t lines;
        int linesThere;
        uint16_t message;
    };
    const Case cases[] = {
        {"65 parameter lines", 65, 65, msg::kTooManyParameterLines},
        {"3 lines announced, 2 there", 3, 2, msg::kParameterLinesPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessageLines();
        std::vector<Statement> body = {stl("U E 1.0"), stl("= A 1.0"), stl("CAL FB 2"), callHeader(c.lines)};
        std::vector<uint8_t> kinds = {0, 0, 0, 3};
        // In the first case the 65 lines are really there, so only their number can cause the
        // refusal. In the second the block ends one line short of the 3 announced.
        body.insert(body.end(), static_cast<size_t>(c.linesThere), parameterLine());
        kinds.insert(kinds.end(), static_cast<size_t>(c.linesThere), 1);
        put(body, kinds);
        EXPECT_EQ(buildStlLineTable(context(), tables), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(tables.lineTable[0][0], stlline::kEnd);
    }
}

TEST_F(LineTable, ResetClearsTablesAndSetsTheCounters) {
    ProgramKind kind(kSt);
    put({stl("U E 1.0"), stl("BE")});
    ASSERT_EQ(buildStlLineTable(context(), tables), 1);
    // Values other than the reset state, so that the checks below show that the reset really wrote
    // these fields.
    tables.firstLine = 5;
    tables.horizontalOffset = 2;
    tables.displayCounter1 = 7;
    tables.displayCounter2 = 7;
    tables.lineMap[3] = 9;
    resetEditorTables(tables);
    EXPECT_EQ(tables.firstLine, 0);
    EXPECT_EQ(tables.horizontalOffset, 0);
    EXPECT_EQ(tables.displayCounter1, 0);
    // The two counters start out unequal, 0 and 1, not both cleared.
    EXPECT_EQ(tables.displayCounter2, 1);
    EXPECT_EQ(tables.lineTable[0][0], 0);
    EXPECT_EQ(tables.lineMap[3], 0);
    EXPECT_EQ(tables.statementMap[start()][1], 0);
}

// Fails each allocation in turn, three offline and six online. Whichever one fails, the pointers
// already obtained must be null again as well, so the caller has nothing left to free.
TEST_F(LineTable, FailedAllocationKeepsNoTable) {
    freeEditorTables(tables, 0);
    for (uint16_t online : {0, 1}) {
        for (int fail = 1; fail <= (online != 0 ? 6 : 3); ++fail) {
            SCOPED_TRACE("online " + std::to_string(online) + ", allocation " + std::to_string(fail));
            clearMessageLines();
            plat::failAllocationAt(fail);
            EXPECT_EQ(allocEditorTables(tables, online), 0);
            // Ends the injected failure before the next round.
            plat::failAllocationAt(0);
            EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
            EXPECT_EQ(tables.lineTable, nullptr);
            EXPECT_EQ(tables.lineMap, nullptr);
            EXPECT_EQ(tables.statementMap, nullptr);
            EXPECT_EQ(tables.statusTable, nullptr);
            EXPECT_EQ(tables.statusEntries, nullptr);
            EXPECT_EQ(tables.statusOperands, nullptr);
        }
    }
    ASSERT_EQ(allocEditorTables(tables, 1), 1);
    EXPECT_NE(tables.statusOperands, nullptr);
    freeEditorTables(tables, 1);
    EXPECT_EQ(tables.statusTable, nullptr);
    // TearDown frees with mode 0, so the fixture gets its tables back in that mode.
    ASSERT_EQ(allocEditorTables(tables, 0), 1);
}

// Every length from the empty block to 521 units: the structure check and
// the layout stay inside the block and its tables.  The block ends with a
// call with a parameter line in front of "BE" once there is room for it.
TEST_F(LineTable, EveryBlockLengthIsCheckedAndLaidOut) {
    for (uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        const int codeStart = g_headerUnits;
        for (int length = codeStart; length <= kMaxStatements; ++length) {
            SCOPED_TRACE((programKind == kFs ? "FS, length " : "ST, length ") + std::to_string(length));
            const int count = length - codeStart;
            std::vector<Statement> body;
            std::vector<uint8_t> kinds;
            // The tail has five units, so from a count of 6 on at least one plain statement stands
            // in front of it. Shorter blocks end in "BE" alone.
            const std::vector<Statement> tail =
                count >= 6 ? std::vector<Statement>{stl("= A 1.0"), stl("CAL FB 2"), callHeader(1), parameterLine(), stl("BE")}
                           : std::vector<Statement>{stl("BE")};
            // The cast keeps the subtraction signed. For an empty block it gives 0 - 1 = -1 and
            // the loop does not run; unsigned it would wrap to a huge bound.
            for (int i = 0; i < count - static_cast<int>(tail.size()); ++i) body.push_back(stl("= A 1.0"));
            kinds.assign(body.size(), 0);
            if (count > 0) {
                body.insert(body.end(), tail.begin(), tail.end());
                if (tail.size() > 1) kinds.insert(kinds.end(), {0, 0, 3, 1, 0});
            }
            put(body, kinds);
            // The empty block fails the structure check and counts one error, but the layout below
            // still succeeds with it.
            EXPECT_EQ(checkBlockStructure(std::span<const Statement>(context().image, kMaxStatements)),
                      count == 0 ? 0 : 1);
            EXPECT_EQ(countBlockErrors(std::span<const Statement>(context().image, kImageUnits)), count == 0 ? 1 : 0);
            EXPECT_EQ(buildStlLineTable(context(), tables), 1);
            // A call at the very end announcing lines beyond it.
            if (count >= 2) {
                context().image[length - 2] = stl("CAL FB 2");
                context().image[length - 1] = callHeader(64);
                // The kinds must follow the overwritten units: in the longer blocks these two
                // places held a parameter line and "BE", with kinds 1 and 0.
                context().statementKinds[length - 2][0] = 0;
                context().statementKinds[length - 1][0] = 3;
                EXPECT_EQ(checkBlockStructure(std::span<const Statement>(context().image, kMaxStatements)), 0);
                EXPECT_EQ(buildStlLineTable(context(), tables), 0);
                // Keeps the messages of the refused layout from carrying over into the next
                // length.
                clearMessageLines();
            }
        }
    }
}

}  // namespace
