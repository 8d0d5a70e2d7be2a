// The block structure check: the first error of each phase with its
// statement, the blocks that pass, the order of statements against a table
// written out by hand, the counting mode, the linker's mode without the
// operand check, and checkBlock's question and messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "keyfeeder.h"
#include "lang/lang.h"
#include "lang/messages.h"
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

std::vector<Statement> statements(std::initializer_list<const char*> texts) {
    std::vector<Statement> out;
    for (const char* text : texts) out.push_back(stl(text));
    return out;
}

// n brackets "U(" around one "U", closed again, and an assignment behind.
std::vector<Statement> nested(int n) {
    std::vector<Statement> out(static_cast<size_t>(n), stl("U("));
    out.push_back(stl("U E 1.0"));
    out.insert(out.end(), static_cast<size_t>(n), stl(")"));
    for (const char* text : {"= A 1.0", "BE"}) out.push_back(stl(text));
    return out;
}

int codeStart(const std::vector<Statement>& image) { return g_headerUnits + 2 * (image[1].code >> 8); }

struct CheckCase {
    std::string what;
    std::vector<Statement> body;
    uint16_t message;  // 0: the block passes
    int at;            // the error's statement, counted from the code start
    std::vector<uint16_t> parameters = {};
};

// One case of each error in the order of the phases, and the blocks that
// pass, in the program kind in force.
std::vector<CheckCase> checkCases(uint16_t kind) {
    const int depth = kind == kSt ? 7 : 3;
    return {
        {"no BE at the end", statements({"U E 1.0", "= A 1.0"}), msg::kLastStatementNotBe, 1},
        {"no statement at all", {}, msg::kLastStatementNotBe, 0},
        {"BE before the end", statements({"U E 1.0", "BE", "= A 1.0", "BE"}), msg::kBlockEndBeforeEnd, 1},
        {"one bracket too deep", nested(depth + 1), msg::kBracketsTooDeep, depth},
        {"closed without opening", statements({"U E 1.0", ")", "= A 1.0", "BE"}), msg::kBracketNotOpened, 1},
        {"assignment inside brackets", statements({"U(", "U E 1.0", "= A 1.0", ")", "BE"}),
         msg::kNotPermittedInBrackets, 2},
        {"jump inside brackets", statements({"*** 1", "U(", "SPA 1", ")", "BE"}), msg::kNotPermittedInBrackets, 2},
        {"jump without labels", statements({"SPA 0", "BE"}), msg::kJumpLabelMissing, 0},
        {"jump past label 3", statements({"*** 3", "SPA 4", "BE"}), msg::kJumpLabelMissing, 1},
        {"empty parameter line",
         {stl("CAL FB 1"), callHeader(2), parameterLine(), Statement{0, 0}, stl("BE")},
         msg::kEmptyParameterLine, 3},
        {"load of a word after U", statements({"U E 1.0", "L KF 5", "BE"}), msg::kStatementOrder, 1},
        {"input unit 100", statements({"U E 100.0", "= A 1.0", "BE"}),
         kind == kFs ? msg::kUnitOutOfRangeFs : msg::kUnitOutOfRangeSt, 0},
        {"undefined opcode 7", {Statement{0x1C00, 0}, stl("BE")}, msg::kOperandNotPermitted, 0},
        {"parameter of a word type read as a bit", {Statement{0x1000, 1}, stl("= A 1.0"), stl("BE")},
         msg::kOperandNotPermitted, 0, {4}},
        {"parameter number beyond the declarations", {Statement{0x1000, 2}, stl("= A 1.0"), stl("BE")},
         msg::kOperandNotPermitted, 0, {1}},

        {"empty statements behind BE", statements({"U E 1.0", "= A 1.0", "BE", "", ""}), 0, 0},
        {"brackets as deep as allowed", nested(depth), 0, 0},
        {"jumps to labels 0 and 3 behind label 3", statements({"*** 3", "SPA 0", "SPA 3", "BE"}), 0, 0},
        {"call with two parameter lines", {stl("CAL FB 1"), callHeader(2), parameterLine(), parameterLine(), stl("BE")},
         0, 0},
        {"assignment right after a bracket", statements({"U(", "U E 1.0", ")", "= A 1.0", "BE"}), 0, 0},
        // "L(" begins a new chain after an assignment as a load does: the
        // order table lets group 9 be followed by group 2 as by group 1.
        {"L( right after an assignment",
         statements({"U E 1.0", "= A 1.0", "L(", "U E 1.1", ")", "= A 1.1", "BE"}), 0, 0},
        {"U( right after an assignment", statements({"U E 1.0", "= A 1.0", "U(", "U E 1.1", ")", "= A 1.1", "BE"}),
         msg::kStatementOrder, 2},
        {"NOP 0 and NOP 1", {Statement{0, 0}, Statement{0xFFFF, 0}, stl("U E 1.0"), stl("= A 1.0"), stl("BE")}, 0, 0},
        {"parameter of the bit type", {Statement{0x1000, 1}, stl("= A 1.0"), stl("BE")}, 0, 0, {1}},
    };
}

TEST(StructureCheck, FindsTheFirstErrorOfEachPhaseAtItsStatement) {
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind programKind(kind);
        for (const CheckCase& c : checkCases(kind)) {
            SCOPED_TRACE((kind == kFs ? "FS: " : "ST: ") + c.what);
            const std::vector<Statement> image = stlImage(c.body, c.parameters);
            g_sequenceErrorStatement = 0;
            EXPECT_EQ(checkBlockStructure(image), c.message == 0 ? 1 : 0);
            EXPECT_EQ(g_blockCheckError, c.message);
            if (c.message != 0) {
                EXPECT_EQ(g_blockCheckStatement, codeStart(image) + c.at);
            }
            EXPECT_EQ(g_sequenceErrorStatement, c.message == msg::kStatementOrder ? codeStart(image) + c.at : 0);
            EXPECT_EQ(countBlockErrors(image) == 0, c.message == 0);
        }
    }
}

TEST(StructureCheck, DataBlocksAndLockedFailSafeBlocksAreNotChecked) {
    {
        ProgramKind kind(kFs);
        const uint8_t locked = static_cast<uint8_t>(testing_support::programBlockFlags(kFs) | 0x02);
        EXPECT_EQ(checkBlockStructure(stlImage(statements({"U E 1.0"}), {}, locked)), 1);
        const uint8_t data = testing_support::dataBlockFlags(kFs);
        EXPECT_EQ(checkBlockStructure(stlImage({Statement{0x1234, 0x5678}}, {}, data, 0x0005)), 1);
    }
    ProgramKind kind(kSt);
    const uint8_t data = testing_support::dataBlockFlags(kSt);
    EXPECT_EQ(checkBlockStructure(stlImage({Statement{0x1234, 0x5678}}, {}, data, 0x0805)), 1);
    // The fail-safe lock flag means nothing to a standard block.
    const uint8_t flagged = static_cast<uint8_t>(testing_support::programBlockFlags(kSt) | 0x02);
    EXPECT_EQ(checkBlockStructure(stlImage(statements({"U E 1.0"}), {}, flagged)), 0);
    EXPECT_EQ(g_blockCheckError, msg::kLastStatementNotBe);
}

// The order of statements as written out by hand: row = the group of the
// previous statement, column = that of the next, "1" permitted.
const char* const kSequenceRows[kSequenceGroups] = {
    "1111111.111111.111.1...11",  //  0
    "1..1111.11...1..11......1",  //  1 load of a bit
    "1111111.1..1.............",  //  2 L(
    "1..1111.11...1..11......1",  //  3 U, UN
    "1111111.1..1............1",  //  4 U(
    "1..1111.11...1..11......1",  //  5 O, ON
    "1111111.1..1............1",  //  6 O(
    ".........................",  //  7
    "11.1111....1............1",  //  8 O without operand
    "111......11111.11..1.1111",  //  9 assignments, set, reset ...
    "111.......111..1...1...11",  // 10 word operations
    "1..1111.11...1..11......1",  // 11 comparisons
    "111.......111..1...1...1.",  // 12 SPA
    "111......11111.11..1...11",  // 13 SPB
    ".........................",  // 14
    "111.......111..1...1.1111",  // 15 CAL
    "111.......111..1...1.1111",  // 16 CALC
    "1..1111.11...1..11.....11",  // 17 )
    ".........................",  // 18
    ".........................",  // 19 BE
    ".........................",  // 20
    "......................1..",  // 21
    "111......11111.11..1..111",  // 22 parts of a call
    "111......1111..11..1...11",  // 23 segment or label
    "111......11111.11..1...11",  // 24 SLV, SRV
};

TEST(StructureCheck, SequenceTableMatchesTheOrderWrittenOutByHand) {
    for (int row = 0; row < kSequenceGroups; ++row) {
        for (int column = 0; column < kSequenceGroups; ++column) {
            SCOPED_TRACE("previous " + std::to_string(row) + ", next " + std::to_string(column));
            EXPECT_EQ(statementSequenceTable[static_cast<size_t>(row)][static_cast<size_t>(column)],
                      kSequenceRows[row][column] == '1' ? 1 : 0);
        }
    }
}

TEST(StructureCheck, OrderCheckRaisesCalcAndPassesOverTheCallsParameters) {
    ProgramKind kind(kSt);
    // "SPA" may be followed by "CAL" (group 15) but not by "CALC" (16).
    EXPECT_EQ(checkBlockStructure(stlImage({stl("*** 1"), stl("SPA 1"), stl("CAL FB 1"), callHeader(0), stl("BE")})), 1);
    const std::vector<Statement> image = stlImage({stl("*** 1"), stl("SPA 1"), stl("CALC FB 1"), callHeader(0), stl("BE")});
    EXPECT_EQ(checkBlockStructure(image), 0);
    EXPECT_EQ(g_blockCheckError, msg::kStatementOrder);
    EXPECT_EQ(g_sequenceErrorStatement, codeStart(image) + 2);
    // The header and the lines stand between "=" and "BE" without a check.
    EXPECT_EQ(checkBlockStructure(stlImage({stl("U E 1.0"), stl("= A 1.0"), stl("CAL FB 1"), callHeader(1),
                                            parameterLine(), stl("BE")})),
              1);
}

TEST(StructureCheck, CountingModeCountsTheErrorsOfEveryPhase) {
    ProgramKind kind(kFs);
    // 282 at "BE"; 271 at "SPA 0", 277 at ")"; 284 behind "BE" and in
    // front of "L KF 5"; 231 at "U E 100.0".
    const std::vector<Statement> image =
        stlImage(statements({"SPA 0", "BE", "U E 100.0", ")", "L KF 5", "BE"}));
    EXPECT_EQ(countBlockErrors(image), 6);
    EXPECT_EQ(checkBlockStructure(image), 0);
    EXPECT_EQ(g_blockCheckError, msg::kBlockEndBeforeEnd);
    // Without "BE" at the end nothing else is looked at.
    EXPECT_EQ(countBlockErrors(stlImage(statements({"SPA 0", "BE", ")", "L KF 5"}))), 1);
}

TEST(StructureCheck, BlockLongerThanTheWorkArrayFailsAndNeverPasses) {
    ProgramKind kind(kSt);
    std::vector<Statement> image = stlImage(statements({"U E 1.0", "= A 1.0", "BE"}));
    image[4].operand = kMaxStatements + 1;
    image.resize(kImageUnits);
    EXPECT_EQ(checkBlockStructure(image), 2);
    EXPECT_EQ(g_blockCheckError, msg::kNoMemory);
    EXPECT_EQ(countBlockErrors(image), 1);
    // Longer than the image handed over.
    image[4].operand = 40;
    EXPECT_EQ(checkBlockStructure(std::span<const Statement>(image.data(), 39)), 2);
    EXPECT_EQ(checkBlockStructure(std::span<const Statement>(image.data(), 3)), 2);
}

// checkBlock on the block of the BlockContext, with the shipped messages.
class CheckBlock : public testing_support::BlockFileFixture {
protected:
    void put(const std::vector<Statement>& image) { testing_support::putImage(context(), image); }
    int start() const { return g_headerUnits + 2 * (frame.startBlock.blockContext.image[1].code >> 8); }
};

TEST_F(CheckBlock, FailureShowsTheErrorAndPutsTheCurrentStatementOnIt) {
    using namespace testing_support::keys;
    ProgramKind kind(kSt);
    put(stlImage(statements({"U E 1.0", "L KF 5", "BE"})));
    context().statementCount = 0;
    EXPECT_EQ(checkBlock(context(), blockcheck::kQuiet), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kStatementOrder);
    EXPECT_EQ(context().currentStatement, start() + 1);
    EXPECT_EQ(context().statementCount, start() + 3);
    EXPECT_EQ(g_sequenceErrorStatement, start() + 1);

    // Asked first; no keeps the block as it is.
    clearMessageLines();
    context().currentStatement = 0;
    feedKeys({kEnter});
    EXPECT_EQ(checkBlock(context(), blockcheck::kAsk), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(lastMessageNumber(), msg::kStatementOrder);
    EXPECT_EQ(context().currentStatement, start() + 1);
    EXPECT_EQ(isBlockModified(), 0);
}

TEST_F(CheckBlock, AcceptedEmptyBlockGetsTheLengthOfOneStatement) {
    using namespace testing_support::keys;
    struct Case {
        const char* what;
        uint16_t kind;
        uint8_t flags;
        uint16_t units;
    };
    // A fail-safe header with the data bit alone is a data block that the
    // check does not pass over.
    const Case cases[] = {
        {"FS program block", kFs, 0, 1},
        {"ST program block", kSt, 0, 1},
        {"FS data block", kFs, 0x81, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(c.kind);
        put(stlImage({}, {}, c.flags));
        clearBlockModified();
        feedKeys({kYes, kEnter});
        EXPECT_EQ(checkBlock(context(), blockcheck::kAsk), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(context().image[4].operand, g_headerUnits + c.units);
        EXPECT_EQ(context().statementCount, g_headerUnits + c.units);
        EXPECT_NE(isBlockModified(), 0);
    }
}

TEST_F(CheckBlock, LinkerModeSkipsOperandsButRefusesUnknownCodeWords) {
    ProgramKind kind(kFs);
    put(stlImage(statements({"U E 100.0", "= A 1.0", "BE"})));
    EXPECT_EQ(checkBlock(context(), blockcheck::kQuiet), 0);
    EXPECT_EQ(g_blockCheckError, msg::kUnitOutOfRangeFs);
    clearMessageLines();
    EXPECT_EQ(checkBlock(context(), blockcheck::kWithoutOperands), 1);

    // NOP 0 and NOP 1 stay valid; opcode 7 is no instruction.
    put(stlImage({Statement{0, 0}, Statement{0xFFFF, 0}, stl("U E 1.0"), stl("= A 1.0"), Statement{0x1C00, 0},
                  stl("BE")}));
    EXPECT_EQ(checkBlock(context(), blockcheck::kWithoutOperands), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kOperandNotPermitted);
    EXPECT_EQ(context().currentStatement, start() + 4);
}

TEST_F(CheckBlock, BlockTooLongFailsWithoutQuestion) {
    ProgramKind kind(kSt);
    put(stlImage(statements({"U E 1.0", "= A 1.0", "BE"})));
    context().image[4].operand = 600;
    // No key is fed: a question would fail the test.
    EXPECT_EQ(checkBlock(context(), blockcheck::kAsk), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_EQ(g_blockCheckError, msg::kNoMemory);
}

}  // namespace
