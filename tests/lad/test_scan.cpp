// The ladder scan: the grids of the placement rules against dumps written
// by hand from the layout rules, the blocks it refuses, and what it keeps
// of the current statement and the statement map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lad/grid.h"
#include "lang/lang.h"
#include "laddergen.h"
#include "laddergrid.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::callHeader;
using testing_support::kFs;
using testing_support::parameterDeclaration;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlBody;

class LadderScan : public testing_support::LadderScanFixture {
protected:
    ProgramKind kind_{kFs};
};

// One golden grid: the statements (kinds not given are instructions) and
// the file of its dump under tests/lad/golden/.
struct GoldenCase {
    const char* file;
    std::vector<Statement> statements;
    // The call at the first statement reads its parameter lines from this
    // block of the project.
    const char* calledBlock = nullptr;
    bool operandLists = false;
};

// Statements that may hold NOP 0 and NOP 1.
std::vector<Statement> withNop(const std::vector<const char*>& texts) {
    std::vector<Statement> out;
    for (const char* t : texts) out.push_back(testing_support::ladderStatement(t));
    return out;
}

TEST_F(LadderScan, GridsAreTheHandWrittenDumps) {
    // FB002: two left bit parameters, three right ones (the last a word).
    writeCalledBlock("FB002", 0x4002, false,
                     {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 1, "IN2"),
                      parameterDeclaration(1, 2, "OT1"), parameterDeclaration(1, 2, "OT2"),
                      parameterDeclaration(4, 2, "OT3")});
    const Statement spz{0xD800, 1};  // SPZ 1, which the typing table does not offer
    const GoldenCase cases[] = {
        {"series_output_box.txt", stlBody({"L E 1.0", "U E 1.1", "= A 1.0", "BE"})},
        {"parallel_or.txt", stlBody({"L E 1.0", "O E 1.1", "= A 1.0"})},
        {"bracket_or_branch.txt", stlBody({"L E 1.0", "O(", "L E 1.1", "U E 1.2", ")", "= A 1.0"})},
        {"or_groups.txt", stlBody({"L E 1.0", "U E 1.1", "O", "U E 1.2", "U E 1.3", "= A 1.0"})},
        {"or_in_term_behind_or_alone.txt", stlBody({"L E 1.0", "O", "U E 1.1", "O E 1.2", "= A 1.0"})},
        {"or_in_second_term.txt", stlBody({"L E 1.0", "U E 1.1", "O", "U E 1.2", "O E 1.3", "= A 1.0"})},
        {"or_alone_inside_or_bracket.txt", stlBody({"L E 1.0", "O(", "U E 1.1", "O", "U E 1.2", ")", "= A 1.0"})},
        {"and_behind_bracket_in_or_term.txt", stlBody({"L E 1.0", "O", "U(", "L E 1.1", ")", "U E 1.2", "= A 1.0"})},
        {"and_behind_or_bracket_in_or_term.txt",
         stlBody({"L E 1.0", "O", "U(", "U E 1.1", "O E 1.2", ")", "U E 1.3", "= A 1.0"})},
        {"or_bracket_behind_on_and_o.txt", stlBody({"L E 1.0", "ON E 1.1", "O E 1.2", "O(", "U E 1.3", ")", "= A 1.0"})},
        // A NOP inside an OR: drawn where the rules draw the statements'
        // logic around its empty slot, branch or wire.
        {"or_alone_terms_around_a_nop_branch.txt",
         withNop({"L E 1.0", "O", "NOP 0", "ON E 1.1", "O", "U E 1.2", "= A 1.0"})},
        {"or_bracket_behind_a_nop_slot_in_and_bracket.txt",
         withNop({"L E 1.0", "U(", "O E 1.1", "NOP 0", "O(", "U E 1.2", ")", ")", "= A 1.0"})},
        {"and_bracket_term_behind_a_nop_branch.txt",
         withNop({"L E 1.0", "O", "NOP 1", "U(", "ON E 1.1", ")", "O", "U E 1.2", "= A 1.0"})},
        {"or_behind_an_or_bracket_ending_in_a_nop.txt",
         withNop({"L E 1.0", "O", "U E 1.1", "O(", "U E 1.2", "NOP 0", ")", "O E 1.3", "= A 1.0"})},
        // An O( on an empty branch or slot beside the rail is joined up the
        // rail no further than its rung's first line: not into the rung's
        // head, a segment row or the rung above (seed 748 of the random
        // deletions).
        {"empty_branch_in_or_bracket_joined_within_its_rung.txt",
         withNop({"L E 1.0", "= A 1.4", "*** 1", "L(", ">", "NOP 1", ")", "O(", "NOP 0", "O(", "ON E 1.0", ")", ")",
                  "O E 1.7", "S A 1.2"})},
        // A NOP behind a ")" whose term's row ends on a junction is the
        // wire in the slot behind it (seed 283 of the generated ORs).
        {"wire_behind_a_bracket_on_a_joined_line.txt",
         withNop({"LN E 1.0", "U E 1.1", "O(", "L E 1.2", "U E 1.3", "O E 1.4", "O E 1.5", "NOP 0", "O(", "L E 1.6",
                  "UN E 1.7", ")", "NOP 0", ")", "S A 1.1"})},
        {"stacked_outputs.txt", stlBody({"L E 1.0", "= A 1.0", "= A 1.1"})},
        {"box_then_output.txt", stlBody({"L MW 10.0", "+", "T AW 4.0", "= A 1.0"})},
        {"jump.txt", stlBody({"L E 1.0", "= A 1.0", "SPA 1"})},
        {"segments.txt", stlBody({"*** 1", "L E 1.0", "= A 1.0", "*** 2", "L E 1.1", "= A 1.1"})},
        {"jump_box_exit.txt", {stl("L MW 10.0"), spz}},
        {"call_box.txt", stlBody({"CAL FB 2", "BE"}), "FB002"},
        {"call_box_conditional.txt", stlBody({"CALC FB 2", "BE"}), "FB002"},
        {"load_bracket.txt", stlBody({"L(", "L E 1.0", "O E 1.1", ")", "U E 1.2", "= A 1.0"})},
        {"and_bracket_in_or_bracket.txt",
         stlBody({"L E 1.0", "U(", "L E 1.1", "O(", "L E 1.2", "U(", "L E 1.3", ")", ")", ")", "= A 1.0"})},
        {"or_after_or.txt", stlBody({"L E 1.0", "O E 1.1", "O E 1.2", "O E 1.3", "= A 1.0"})},
        {"compare_output.txt", {Statement{0xA800, 0}, stl("= A 1.0")}},
        {"shift_coil_and_box.txt", stlBody({"L E 1.0", "SLV", "L MW 10.0", "SLV"})},
        {"call_after_logic.txt", stlBody({"L E 1.0", "CALC FB 2", "BE"}), "FB002"},
        {"call_after_call.txt", stlBody({"CALC FB 2", "CALC FB 2"}), "FB002"},
        {"output_after_call.txt", stlBody({"CALC FB 2", "= A 1.0"}), "FB002"},
        {"empty_or_branch.txt", stlBody({"L E 1.0", "O(", "", ")", "= A 1.0"})},
        {"operand_lists.txt", stlBody({"L A 1.0", "U E 1.0", "ON E 1.0", "= A 1.0", "L E 1.0", "= A 1.1"}), nullptr,
         true},
    };
    addEntry("U E 1.0", "START");
    addEntry("= A 1.0", "MOTOR");
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        put(c.statements);
        session().longTextDisplay = c.operandLists ? 1 : 0;
        // Every call reads its parameter lines from the called block.
        for (int s = at(0); c.calledBlock != nullptr && s < context().statementCount; ++s) {
            const int cls = rgetlsym(context(), static_cast<int16_t>(s));
            if (cls == 72 || cls == 73) readCall(s, c.calledBlock);
        }
        EXPECT_EQ(scan(), 1);
        EXPECT_EQ(dump(), testing_support::ladderGolden(c.file));
    }
}

// The demo project's OB101 as it is shipped, read as the editors read it.
TEST_F(LadderScan, DemoOB101DrawsAsShipped) {
    const std::string project = programFile("demo");
    std::filesystem::copy(std::string(ZLKVG_SOURCE_DIR) + "/data/demo", project);
    std::snprintf(session().projectPath, kPathSize, "%s", project.c_str());
    nameBlock("OB101");
    ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "OB101"), 1);
    context().currentStatement = static_cast<int16_t>(start());
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(dump(), testing_support::ladderGolden("demo_ob101.txt"));
}

// A refused block: its statements, the kinds of those that are not
// instructions, and the statement (from the code start) the scan stops on.
struct Refusal {
    const char* what;
    std::vector<Statement> statements;
    std::vector<uint8_t> kinds;
    int refused;
    bool preFilter = false;  // refused before anything was drawn for it
    bool atEnd = false;      // refused at the block end
};

std::vector<Statement> repeated(const std::vector<Statement>& front, const char* text, int n,
                                const std::vector<const char*>& back = {}) {
    std::vector<Statement> out = front;
    for (int i = 0; i < n; ++i) out.push_back(stl(text));
    for (const char* t : back) out.push_back(stl(t));
    return out;
}

std::vector<Statement> callWithLines(const char* call, uint16_t header, int lines) {
    std::vector<Statement> out = {stl(call), callHeader(header)};
    for (int i = 0; i < lines; ++i) out.push_back(testing_support::parameterLine());
    return out;
}

std::vector<uint8_t> callKinds(int lines, int before = 0) {
    std::vector<uint8_t> kinds(static_cast<size_t>(before), 0);
    kinds.push_back(0);
    kinds.push_back(3);
    for (int i = 0; i < lines; ++i) kinds.push_back(i % 2 == 0 ? 1 : 2);
    return kinds;
}

TEST_F(LadderScan, RefusedBlocksEndTheGridAtTheRowReachedAndNameTheStatement) {
    std::vector<Statement> bracketAtEnd = stlBody({"L E 1.0", "U(", "U E 1.1"});
    std::vector<Statement> ninthBracket = stlBody({"L("});
    for (int i = 0; i < 8; ++i) ninthBracket.push_back(stl("U("));
    std::vector<Statement> callsTwice = callWithLines("CAL FB 1", 0, 0);
    for (const Statement& st : callWithLines("CALC FB 1", 0, 0)) callsTwice.push_back(st);
    std::vector<uint8_t> callsTwiceKinds = {0, 3, 0, 3};
    std::vector<Statement> pastEnd = callWithLines("CAL FB 1", 5, 2);
    const Refusal cases[] = {
        {"an eighth series contact", repeated(stlBody({"L E 1.0"}), "U E 1.1", 7, {"= A 1.0"}), {}, 7},
        {"a ninth open bracket", ninthBracket, {}, 8},
        {"a call with 65 parameter lines", callWithLines("CAL FB 1", 65, 65), callKinds(65), 0},
        {"parameter lines past the block end", pastEnd, callKinds(2), 0},
        {"a parameter line outside a call box", stlBody({"L E 1.0", "= A 1.0", "L E 1.1"}), {0, 0, 1}, 2},
        {"a compare directly behind L", {stl("L E 1.0"), Statement{0xA000, 0}, stl("= A 1.0")}, {}, 1},
        {"O( behind two O", stlBody({"L E 1.0", "O E 1.1", "O E 1.2", "O(", "L E 1.3", ")", "= A 1.0"}), {}, 3, true},
        {"CALC directly behind CAL", callsTwice, callsTwiceKinds, 2},
        {"a bracket open at an output", stlBody({"L E 1.0", "U(", "U E 1.1", "= A 1.0"}), {}, 3},
        {"a bracket open at the block end", bracketAtEnd, {}, 1, false, true},
        {"a contact behind BE", stlBody({"L E 1.0", "= A 1.0", "BE", "L E 1.1"}), {}, 3},
        {"U as the first statement", stlBody({"U E 1.0", "= A 1.0"}), {}, 0},
        {"L( behind O alone", stlBody({"L E 1.0", "O", "L(", "L E 1.1", ")", "= A 1.0"}), {}, 2},
        // Rungs that the rules draw with another logic than their
        // statements': refused, once the rung is complete, at the output
        // (or the CALC) whose drawing gives another value, or at an element
        // the drawing lost.
        {"L( as the first element of U( leaves the output unpowered",
         stlBody({"L E 1.0", "U(", "L(", "L E 1.1", ")", ")", "= A 1.0"}), {}, 6},
        {"L( as the first element of U( leaves a CALC's enable unpowered",
         {stl("L E 1.0"), stl("U("), stl("L("), stl("L E 1.1"), stl(")"), stl(")"), stl("CALC FB 1"), callHeader(0)},
         {0, 0, 0, 0, 0, 0, 0, 3}, 6},
        {"a wrong drawing refused when the next rung opens",
         stlBody({"L E 1.0", "U(", "L(", "L E 1.1", ")", ")", "= A 1.0", "= A 1.1", "L E 1.2", "= A 1.2"}), {}, 6},
        // A drawing that loses an element is refused at it, though an
        // operand used twice gives it the statements' logic: ON E 1.7
        // becomes a wire (seed 76 of the random drawing).
        {"an element the rules draw over",
         stlBody({"L E 1.6", "U E 1.1", "U E 1.2", "O", "U E 1.7", "U(", "L E 1.5", "O E 1.5", ")", "U(", "L E 1.5",
                  "ON E 1.7", ")", "S A 1.0"}),
         {}, 11},
        {"U behind an O inside the term behind O alone",
         stlBody({"L E 1.0", "O", "U E 1.1", "O E 1.2", "U E 1.3", "= A 1.0"}), {}, 5},
        {"O behind an O( of the term behind O alone whose line reaches past the term's",
         stlBody({"L E 1.0", "O", "U E 1.1", "O(", "L E 1.2", "U E 1.3", ")", "O E 1.4", "= A 1.0"}), {}, 8},
        {"U( behind a bracket of the term behind O alone",
         stlBody({"L E 1.0", "O", "U(", "U E 1.1", "O E 1.2", ")", "U(", "L E 1.3", ")", "= A 1.0"}), {}, 9},
        // A NOP inside an OR whose empty slot or branch the rules join to
        // nothing, or hang what follows below.
        {"O behind a NOP behind O alone", withNop({"L E 1.0", "O", "NOP 0", "O E 1.2", "= A 1.0"}), {}, 4},
        {"ON behind a NOP behind O alone", withNop({"L E 1.0", "O", "NOP 1", "ON E 1.2", "= A 1.0"}), {}, 4},
        {"the ) of an O( behind a NOP behind O", withNop({"L E 1.0", "O(", "O E 1.1", "NOP 0", ")", "= A 1.0"}), {}, 5},
        {"O( behind a NOP that opens L(", withNop({"L(", "NOP 0", "O(", "U E 1.1", ")", ")", "= A 1.0"}), {}, 6},
        {"an AND term that would start on a NOP behind O(",
         withNop({"L E 1.0", "O(", "NOP 1", "O E 1.1", "U E 1.2", ")", "= A 1.0"}), {}, 4},
        {"a box below row 1246", repeated(stlBody({"L E 1.0"}), "= A 1.0", 312, {"L MW 10.0"}), {}, 313},
        {"no row left for the end mark", repeated(stlBody({"L E 1.0"}), "= A 1.0", 311, {"L MW 10.0", "T AW 4.0", "T AW 6.0"}),
         {}, 314},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.statements, c.kinds);
        context().currentStatement = static_cast<int16_t>(at(0));
        EXPECT_EQ(scan(), 0);
        EXPECT_EQ(context().currentStatement, at(c.refused));
        int endRow = -1;
        for (int r = 0; r < ladgrid::kRows && endRow < 0; ++r)
            if (tables().lineTable[r][0] == ladgrid::kEnd) endRow = r;
        if (c.preFilter) {
            EXPECT_EQ(endRow, -1);
        } else {
            EXPECT_GE(endRow, 0);
            // The grid ends where the scan stood, or behind the last rung.
            EXPECT_TRUE(endRow == view.scan.row || endRow == ladgrid::kLastRow || c.atEnd) << endRow;
        }
        // Nothing behind the refused statement was placed (the bracket
        // left open is found at the end).
        for (int s = at(c.refused) + 1; s < context().statementCount && !c.atEnd; ++s)
            EXPECT_EQ(tables().statementMap[s][1], ladgrid::kNoEntry) << s;
    }
}

TEST_F(LadderScan, SuccessKeepsTheCurrentStatementAndLeavesUnreachedOnesWithoutPlace) {
    // An empty block: the end mark alone.
    put({});
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(tables().lineTable[0][0], ladgrid::kEnd);

    // Empty statements are passed over and keep no place; the current
    // statement comes back.
    put({stl("L E 1.0"), stl(""), stl("U E 1.1"), stl("= A 1.0")});
    context().currentStatement = static_cast<int16_t>(at(2));
    EXPECT_EQ(scan(), 1);
    EXPECT_EQ(context().currentStatement, at(2));
    EXPECT_EQ(tables().statementMap[at(1)][0], ladgrid::kNoEntry);
    EXPECT_EQ(tables().statementMap[at(1)][1], ladgrid::kNoEntry);
    EXPECT_EQ(tables().statementMap[at(2)][0], 3);
    for (int s = context().statementCount; s < kStatementMapEntries; ++s) EXPECT_EQ(tables().statementMap[s][1], ladgrid::kNoEntry);
}

// A block of 521 units: the slot behind it is never classified, whatever
// it holds.  An O( there would be refused behind the block's last two O.
TEST_F(LadderScan, SlotBehindAFullBlockIsNeverRead) {
    std::vector<Statement> body;
    while (start() + static_cast<int>(body.size()) + 3 < kMaxStatements) {
        body.push_back(stl("L E 1.0"));
        body.push_back(stl("= A 1.0"));
    }
    while (start() + static_cast<int>(body.size()) + 3 > kMaxStatements) body.pop_back();
    for (const char* t : {"L E 1.0", "O E 1.1", "O E 1.2"}) body.push_back(stl(t));
    put(body);
    ASSERT_EQ(context().statementCount, kMaxStatements);
    ASSERT_EQ(scan(), 1);
    const std::string empty = dump();
    for (uint8_t kind : {uint8_t{0}, uint8_t{7}}) {
        SCOPED_TRACE(int(kind));
        context().image[kMaxStatements] = stl("O(");
        context().statementKinds[kMaxStatements][0] = kind;
        EXPECT_EQ(scan(), 1);
        EXPECT_EQ(dump(), empty);
        EXPECT_EQ(lastMessageNumber(), 0);
    }
}

}  // namespace
