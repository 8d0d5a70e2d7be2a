// The ladder view of the dynamic display without a controller: the online
// status table computed from status records the test writes into the
// tables, over grids of the scan or of the golden dumps; the statements a
// recording covers; the header line; the block made ready for the view.
// The expected tables are worked out by hand from the flow rules: a value
// flows right through wires to cell 14, up and then down the vertical
// lines it meets, and the rail always carries 1 (value 2).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/statusview.h"
#include "ladderrender.h"
#include "lang/editortables.h"
#include "lang/lang.h"
#include "lang/statementarrays.h"
#include "online/online.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::stl;
using testing_support::stlBody;

class LadderStatusMap : public testing_support::LadderRenderFixture {
protected:
    void SetUp() override {
        LadderRenderFixture::SetUp();
        freeEditorTables(tables(), 0);
        ASSERT_EQ(allocEditorTables(tables(), 1), 1);
    }
    void TearDown() override {
        freeEditorTables(tables(), 1);
        ASSERT_EQ(allocEditorTables(tables(), 0), 1);
        LadderRenderFixture::TearDown();
    }

    // The block of the statements, made ready for the view.
    void ready(const std::vector<const char*>& texts) {
        put(stlBody(texts));
        int16_t codeStart = 0;
        prepareStatusBlock(context(), tables(), codeStart);
    }
    // The same, scanned.
    void block(const std::vector<const char*>& texts) {
        ready(texts);
        ASSERT_EQ(scan(), 1) << dump();
    }
    // Records from body statement `from` on: {RLO bit, status bit} each.
    void recorded(int from, const std::vector<std::pair<int, int>>& bits) {
        tables().statusFirstStatement = static_cast<uint16_t>(at(from));
        tables().statusCounter = static_cast<uint16_t>(bits.size());
        for (size_t i = 0; i < bits.size() && i < 70; ++i) {
            std::memset(tables().statusEntries[i], 0, 10);
            tables().statusEntries[i][0] = static_cast<uint8_t>(bits[i].first);
            tables().statusEntries[i][5] = static_cast<uint8_t>(bits[i].second);
        }
    }
    void compute(int16_t rows = 40) {
        tables().firstLine = 0;
        computeStatusMap(rows, context(), tables());
    }
    uint8_t cell(int row, int index) {
        const int record = row - tables().statusFirstLine;
        return (&tables().statusTable[0][0])[record * ladstatus::kRowBytes + index];
    }
    // Cells 0-15 of a row as digits.
    std::string cells(int row) {
        std::string text;
        for (int c = 0; c < 16; ++c) text += static_cast<char>('0' + cell(row, c));
        return text;
    }
    uint8_t value(int bodyIndex) {
        uint8_t v = 0;
        statementStatusValue(context(), tables(), at(bodyIndex), v);
        return v;
    }

    testing_support::ProgramKind kind_{testing_support::kFs};
};

// L E 1.0, UN E 1.1, = A 1.0, BE: rows 1-3 the rung (links in row 1,
// elements in row 3: L in cell 1, UN in 3, wires to 14, the coil in 15),
// rows 5-7 the box of BE.
TEST_F(LadderStatusMap, ASeriesRungTheNegatedContactTheRailAndTheBox) {
    block({"L E 1.0", "UN E 1.1", "= A 1.0", "BE"});
    {
        SCOPED_TRACE("every statement recorded");
        // L sees 0 (open), UN sees 0 and so passes, the coil is set, BE 0.
        recorded(0, {{0, 0}, {1, 0}, {1, 1}, {1, 0}});
        compute();
        EXPECT_EQ(cells(1), "2000000000000000");
        EXPECT_EQ(cells(2), "2000000000000000");
        // Cell 2 takes the larger value: 1 from the L contact, 2 as the
        // junction left of the UN contact.
        EXPECT_EQ(cells(3), "2122222222222222");
        EXPECT_EQ(cells(4), std::string(16, '0'));
        EXPECT_EQ(cell(5, 1), 1);
        EXPECT_EQ(cell(6, 1), 1);
        EXPECT_EQ(cell(7, 1), 1);
    }
    {
        SCOPED_TRACE("the first statement outside the recorded range");
        recorded(1, {{1, 1}, {1, 0}, {1, 0}});
        compute();
        // UN sees 1: open, and so is everything it feeds; L has no value.
        EXPECT_EQ(cells(3), "2011111111111111");
    }
}

// L E 1.0, O E 1.1, = A 1.0: the O contact four rows below, the line in
// cell 2 joining it to the first row.  The O contact's value goes up the
// line to the first row, along the wires, and then down the line.
TEST_F(LadderStatusMap, AParallelBranchFeedsTheFirstRowAndItsLine) {
    block({"L E 1.0", "O E 1.1", "= A 1.0"});
    recorded(0, {{0, 0}, {1, 1}, {1, 1}});
    compute();
    EXPECT_EQ(cells(3), "2122222222222222");
    for (int r = 4; r <= 6; ++r) EXPECT_EQ(cells(r), "2020000000000000") << r;
    EXPECT_EQ(cells(7), "2220000000000000");

    // Both open: the first row's line carries 1 to the O contact's row.
    recorded(0, {{0, 0}, {0, 0}, {0, 0}});
    compute();
    EXPECT_EQ(cells(3), "2111111111111111");
    EXPECT_EQ(cells(7), "2110000000000000");
}

// The rung wired to cell 14, the enable wire down cell 14 into the call
// box (golden call_after_logic): the value runs down the line and along
// the enable wire to cell 1; the call's value stands in cells 1 and 2 of
// every call-box row; bit parameters show their operand in cells 17, 18.
TEST_F(LadderStatusMap, AnEnableWireAndTheCallBoxWithItsBitParameters) {
    put(stlBody({"L E 1.0", "L E 1.1", "L E 1.2", "L E 1.3", "L E 1.4", "L E 1.5", "L E 1.6", "L E 1.7",
                 "BE"}));
    int16_t codeStart = 0;
    prepareStatusBlock(context(), tables(), codeStart);
    grid(testing_support::ladderGolden("call_after_logic.txt"));
    // Bit parameter lines s3, s4, s6, s7; s5 a word.
    for (int s : {3, 4, 6, 7}) context().statementKinds[at(s)][1] = 21;
    context().statementKinds[at(5)][1] = 22;
    // s6 and s7 not recorded.
    recorded(0, {{1, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 1}});
    compute();
    EXPECT_EQ(cells(3), "2222222222222220");
    EXPECT_EQ(cells(4), "2000000000000020");
    EXPECT_EQ(cells(5), "0222222222222220");
    for (int r = 6; r <= 16; ++r) EXPECT_EQ(cells(r), "0110000000000000") << r;
    EXPECT_EQ(cell(13, 17), 2);
    EXPECT_EQ(cell(13, 18), 0);  // a word parameter
    EXPECT_EQ(cell(14, 17), 1);
    EXPECT_EQ(cell(14, 18), 0);  // not recorded
    EXPECT_EQ(cell(15, 18), 0);
    EXPECT_EQ(cell(19, 1), 0);   // BE not recorded
}

// Segment and jump rows show the value of their statement in cell 0 (bit 0
// of a segment statement is part of its number, no negation); only the
// rows of the window are computed.
TEST_F(LadderStatusMap, SegmentAndJumpRowsAndTheWindowsRows) {
    block({"*** 1", "L E 1.0", "= A 1.0", "SPA 1"});
    recorded(0, {{0, 1}, {0, 0}, {0, 1}, {0, 0}});
    compute();
    EXPECT_EQ(cell(1, 0), 2);
    const int jumpRow = tables().statementMap[at(3)][1];
    EXPECT_EQ(tables().lineTable[jumpRow][0], ladgrid::kJump);
    EXPECT_EQ(cell(jumpRow, 0), 1);

    // A window of three rows from row 3 on.
    tables().firstLine = 3;
    computeStatusMap(3, context(), tables());
    EXPECT_EQ(tables().statusFirstLine, 3);
    EXPECT_EQ(cells(5), "2111111111111122");
    EXPECT_EQ(cell(6, 0), 0);
    EXPECT_EQ(cell(jumpRow, 0), 0);
}

// A compare goes by the RLO of its own record, SPB by the RLO of the
// record before it (1 for the first recorded statement), every other
// statement by its operand's status bit, negated ones inverted; a
// statement outside the records has no value, whatever the counter says.
TEST_F(LadderStatusMap, TheValueOfEachKindOfStatement) {
    ready({"L KF 1", "L KF 2", "!=", "SPB 1", "U E 1.0", "UN E 1.1", "*** 1"});
    recorded(2, {{1, 0}, {0, 1}, {0, 0}, {0, 0}});
    EXPECT_EQ(value(0), 0);
    EXPECT_EQ(value(1), 0);
    EXPECT_EQ(value(2), 2);  // RLO 1
    EXPECT_EQ(value(3), 2);  // the compare's RLO before it
    EXPECT_EQ(value(4), 1);
    EXPECT_EQ(value(5), 2);  // UN of an operand 0
    EXPECT_EQ(value(6), 0);  // behind the records
    recorded(3, {{1, 1}});
    EXPECT_EQ(value(3), 1);  // SPB first recorded

    // A counter past the 70 records a recording holds names no records.
    ready(std::vector<const char*>(100, "L E 1.0"));
    recorded(0, std::vector<std::pair<int, int>>(70, {1, 1}));
    tables().statusCounter = 200;
    EXPECT_EQ(value(69), 2);
    EXPECT_EQ(value(70), 0);
    EXPECT_EQ(value(99), 0);
}

// ---------------------------------------------------------------------------
// The recorded range
// ---------------------------------------------------------------------------

class LadderStatusRange : public LadderStatusMap {
protected:
    int16_t range(uint16_t& count, int16_t rows = 20) {
        return statusRangeFromView(context(), tables(), view, count, rows);
    }
};

TEST_F(LadderStatusRange, TheRangeEndsBeforeTheNextSegmentAndAtTheWindowsLastRow) {
    // Rows: 1 segment s0, 3-5 the rung s1 s2, 7 segment s3, 9-11 rung s4 s5.
    block({"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1"});
    uint16_t count = 0;
    view.scan.row = 5;
    EXPECT_EQ(range(count), at(1));
    EXPECT_EQ(count, 2);
    // The cursor in the second segment: from its segment row.
    view.scan.row = 11;
    EXPECT_EQ(range(count), at(4));
    EXPECT_EQ(count, 2);

    // Two rungs without segments: rows 1-3 and 5-7.  A window of four rows
    // ends with the first rung.
    block({"L E 1.0", "= A 1.0", "L E 1.1", "= A 1.1"});
    view.scan.row = 3;
    EXPECT_EQ(range(count, 4), at(0));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(range(count, 20), at(0));
    EXPECT_EQ(count, 4);
}

TEST_F(LadderStatusRange, NeverMoreThan65Statements) {
    // A box of 80 text rows, one statement each.
    std::vector<const char*> texts(80, "L KF 1");
    put(stlBody(texts));
    int16_t codeStart = 0;
    prepareStatusBlock(context(), tables(), codeStart);
    std::string rows = "0: 177\n1: 178 179\n";
    for (int i = 0; i < 80; ++i)
        rows += std::to_string(2 + i) + ": 178 181 | 16=s" + std::to_string(i) + "\n";
    rows += "82: 178 180\n83: 200\n";
    grid(rows);
    uint16_t count = 0;
    view.scan.row = 2;
    EXPECT_EQ(range(count, 100), at(0));
    EXPECT_EQ(count, 65);
    EXPECT_EQ(range(count, 10), at(0));
    EXPECT_EQ(count, 8);
}

TEST_F(LadderStatusRange, NothingBehindTheEndRowAndAnInternalErrorWithoutOne) {
    block({"L E 1.0", "= A 1.0"});
    uint16_t count = 7;
    tables().firstLine = 5;  // the end row is row 4
    EXPECT_EQ(range(count), 0);
    EXPECT_EQ(count, 0);
    tables().firstLine = 0;

    for (int r = 0; r < kLineTableRows; ++r) tables().lineTable[r][0] = 0;
    EXPECT_EQ(range(count), 0);
    EXPECT_EQ(lastMessageNumber(), 901);
    EXPECT_NE(screen().find("Internal error at C:\\VG\\KOEDIT."), std::string::npos) << screen();
}

// ---------------------------------------------------------------------------
// The header and the block made ready
// ---------------------------------------------------------------------------

TEST_F(LadderStatusMap, TheHeaderShowsBlockSegmentAndLoops) {
    block({"*** 123", "L E 1.0", "= A 1.0"});
    std::strcpy(session().lastBlockName, "PB002");
    context().workStatement = static_cast<int16_t>(at(0));
    struct Case {
        uint16_t loops;
        const char* line;
    };
    const Case cases[] = {
        {1, "PB002 SEG:23    <     1.op>"},
        {65534, "PB002 SEG:23    < 65534.op>"},
        {0xFFFF, "PB002 SEG:23    < last loop>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loops);
        drawStatusHeader(window, context(), session(), c.loops);
        EXPECT_EQ(row(0), c.line);
    }
    // Without a segment statement at the segment's start: no number.
    context().workStatement = static_cast<int16_t>(at(1));
    drawStatusHeader(window, context(), session(), 1);
    EXPECT_EQ(row(0), "PB002 SEG:      <     1.op>");
}

TEST_F(LadderStatusMap, ABlockWithoutStatementsGetsOneEmptyStatementAndIsShown) {
    put({});
    context().currentStatement = 0;
    int16_t codeStart = 0;
    prepareStatusBlock(context(), tables(), codeStart);
    EXPECT_EQ(codeStart, start());
    EXPECT_EQ(context().statementCount, start() + 1);
    EXPECT_EQ(context().image[start()].code, 0xF820);
    EXPECT_EQ(context().currentStatement, start());
    EXPECT_EQ(scan(), 1);

    // The current statement on a segment statement passes to the next; the
    // classes of the statements are kept for the view.
    put(stlBody({"L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1"}));
    context().currentStatement = static_cast<int16_t>(at(2));
    prepareStatusBlock(context(), tables(), codeStart);
    EXPECT_EQ(context().currentStatement, at(3));
    EXPECT_EQ(context().workStatement, at(2));
    EXPECT_EQ(tables().statusClasses[at(2)], 120);
    EXPECT_EQ(tables().firstLine, 0);
}

}  // namespace
