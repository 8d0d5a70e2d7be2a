// The logic of the ladder grid: the two oracles on shapes whose truth
// tables are written here by hand, and the property that every rung the
// scan draws gives each of its outputs the logic of its statements, on
// random rungs of every family.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/runglogic.h"
#include "laddergen.h"
#include "laddergrid.h"
#include "ladderedits.h"
#include "ladderinvariants.h"
#include "ladderlogic.h"
#include "lang/lang.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"

namespace {

using testing_support::kFs;
using testing_support::LadderAssignment;
using testing_support::ProgramKind;

class LadderLogic : public testing_support::LadderScanFixture {
protected:
    void putTexts(const std::vector<std::string>& texts) {
        std::vector<Statement> body;
        for (const std::string& t : texts) body.push_back(testing_support::ladderStatement(t));
        put(body);
    }
    int end() { return context().statementCount; }
    // The texts scanned: "" when the scan refuses them, else the first
    // assignment under which grid and statements differ ("" when none).
    std::string mismatch(const std::vector<std::string>& texts) {
        putTexts(texts);
        if (scan() != 1) return "";
        return gridMismatch();
    }
    // The grid as it stands against the statements: the first assignment
    // under which they differ ("" when none).
    std::string gridMismatch() {
        const auto variables = testing_support::ladderVariables(context(), start(), end());
        if (variables.size() > 12) return "";
        for (uint32_t v = 0; v < (1u << variables.size()); ++v) {
            const LadderAssignment values{variables, v};
            if (testing_support::gridOutputs(tables(), context(), values) !=
                testing_support::stlOutputs(context(), start(), end(), values))
                return "assignment " + std::to_string(v);
        }
        return "";
    }
    // Every contact, compare and output drawn where the statement map
    // names it: an element in an element cell (a coil in cell 15), the
    // statement in the link two rows above.  A drawing that lost one shows another rung,
    // whatever its logic.
    bool elementsInPlace() {
        for (int s = start(); s < end(); ++s) {
            const int cls = rgetlsym(context(), static_cast<int16_t>(s));
            testing_support::LadderVariable variable = 0;
            const bool output = cls == 10 || (cls >= 12 && cls <= 21);
            if (!output && !testing_support::ladderVariableOf(context().image[s], static_cast<int16_t>(cls), variable))
                continue;
            const int column = tables().statementMap[s][0];
            const int row = tables().statementMap[s][1];
            if (row < 2 || row >= ladgrid::kRows) return false;
            if (output ? column != 15 : column % 2 != 1 || column > 13) return false;
            const uint16_t code = tables().lineTable[row][column];
            // A contact or compare 152-159, a coil 160-175.
            if (output ? code < 160 || code > 175 : code < 152 || code > 159) return false;
            if (tables().lineTable[row - 2][output ? ladgrid::kOutputLinkWord : 16 + column / 2] != s) return false;
        }
        return true;
    }
    // Statements whose logic both oracles define: no empty bracket, no
    // output without logic in front of it.
    static bool meaningful(const std::vector<std::string>& texts) {
        auto opener = [](const std::string& t) { return t == "L(" || t == "U(" || t == "O("; };
        auto output = [](const std::string& t) {
            return t.rfind("= ", 0) == 0 || t.rfind("=N ", 0) == 0 || t.rfind("S ", 0) == 0 || t.rfind("R ", 0) == 0;
        };
        for (size_t i = 0; i < texts.size(); ++i) {
            if (opener(texts[i]) && i + 1 < texts.size() && texts[i + 1] == ")") return false;
            if (output(texts[i]) && (i == 0 || texts[i - 1].rfind("***", 0) == 0)) return false;
        }
        return true;
    }
    // A failing case cut down statement by statement while it still fails.
    std::vector<std::string> shrink(std::vector<std::string> texts) {
        for (bool cut = true; cut;) {
            cut = false;
            // Runs of statements first, so that a bracket goes with its
            // ")" and its contents.
            for (size_t n = texts.size() - 1; n >= 1 && !cut; --n) {
                for (size_t i = 0; i + n <= texts.size() && !cut; ++i) {
                    std::vector<std::string> shorter = texts;
                    shorter.erase(shorter.begin() + static_cast<long>(i), shorter.begin() + static_cast<long>(i + n));
                    if (meaningful(shorter) && !mismatch(shorter).empty()) {
                        texts = shorter;
                        cut = true;
                    }
                }
            }
        }
        return texts;
    }

    ProgramKind kind_{kFs};
};

// A shape and its output's truth function over the variables in the
// order they first appear (a = bit 0, b = bit 1, ...).
struct TruthCase {
    std::vector<std::string> statements;
    std::function<bool(bool, bool, bool, bool)> expected;
};

const std::vector<TruthCase>& truthCases() {
    static const std::vector<TruthCase> cases = {
        {{"L E 1.0", "U E 1.1", "= A 1.0"}, [](bool a, bool b, bool, bool) { return a && b; }},
        {{"L E 1.0", "O E 1.1", "= A 1.0"}, [](bool a, bool b, bool, bool) { return a || b; }},
        {{"LN E 1.0", "UN E 1.1", "=N A 1.0"}, [](bool a, bool b, bool, bool) { return !(!a && !b); }},
        {{"L E 1.0", "U E 1.1", "O", "U E 1.2", "U E 1.3", "= A 1.0"},
         [](bool a, bool b, bool c, bool d) { return (a && b) || (c && d); }},
        {{"L E 1.0", "U E 1.1", "O E 1.2", "U E 1.3", "= A 1.0"},
         [](bool a, bool b, bool c, bool d) { return ((a && b) || c) && d; }},
        {{"L E 1.0", "O(", "L E 1.1", "U E 1.2", ")", "= A 1.0"},
         [](bool a, bool b, bool c, bool) { return a || (b && c); }},
        {{"L(", "L E 1.0", "O E 1.1", ")", "U E 1.2", "= A 1.0"},
         [](bool a, bool b, bool c, bool) { return (a || b) && c; }},
        {{"L E 1.0", "U(", "L E 1.1", "O(", "L E 1.2", "U(", "L E 1.3", ")", ")", ")", "= A 1.0"},
         [](bool a, bool b, bool c, bool d) { return a && (b || (c && d)); }},
        {{"L E 1.0", "O E 1.1", "O E 1.2", "O E 1.3", "= A 1.0"},
         [](bool a, bool b, bool c, bool d) { return a || b || c || d; }},
        {{">", "U E 1.0", "= A 1.0"}, [](bool cmp, bool a, bool, bool) { return cmp && a; }},
    };
    return cases;
}

TEST_F(LadderLogic, StatementListGivesTheTruthTablesOfTheShapes) {
    for (const TruthCase& c : truthCases()) {
        SCOPED_TRACE(testing_support::joinTexts(c.statements));
        putTexts(c.statements);
        const auto variables = testing_support::ladderVariables(context(), start(), end());
        ASSERT_LE(variables.size(), 4u);
        const int output = end() - 1;
        for (uint32_t v = 0; v < 16; ++v) {
            const auto outputs = testing_support::stlOutputs(context(), start(), end(), LadderAssignment{variables, v});
            ASSERT_EQ(outputs.count(output), 1u);
            EXPECT_EQ(outputs.at(output), c.expected(v & 1, v & 2, v & 4, v & 8)) << v;
        }
    }
}

// Grids drawn by hand: "L E 1.0, O E 1.1, U E 1.2, = A 1.0" drawn right,
// with the O branch joined behind the first contact, and drawn with the
// branch joined one element too far, behind the series contact: the
// evaluator must tell them apart.
TEST_F(LadderLogic, GridGivesTheLogicOfAHandDrawnGridAndTellsAWrongJoin) {
    putTexts({"L E 1.0", "O E 1.1", "U E 1.2", "= A 1.0"});
    const std::string right =
        "1: 151 . . . . . . . . . . . . . . . | 16=s0 17=s2 23=s3\n"
        "2: 151 . . . . . . . . . . . . . . .\n"
        "3: 151 152 151 152 151 176 151 176 151 176 151 176 151 176 151 160\n"
        "4: 151 . 151 . . . . . . . . . . . . .\n"
        "5: 151 . 151 . . . . . . . . . . . . . | 16=s1\n"
        "6: 151 . 151 . . . . . . . . . . . . .\n"
        "7: 151 152 151 . . . . . . . . . . . . .\n"
        "8: 200 . . . . . . . . . . . . . . .\n";
    const std::string tooFar =
        "1: 151 . . . . . . . . . . . . . . . | 16=s0 17=s2 23=s3\n"
        "2: 151 . . . . . . . . . . . . . . .\n"
        "3: 151 152 151 152 151 176 151 176 151 176 151 176 151 176 151 160\n"
        "4: 151 . . . 151 . . . . . . . . . . .\n"
        "5: 151 . . . 151 . . . . . . . . . . . | 16=s1\n"
        "6: 151 . . . 151 . . . . . . . . . . .\n"
        "7: 151 152 151 176 151 . . . . . . . . . . .\n"
        "8: 200 . . . . . . . . . . . . . . .\n";
    const auto variables = testing_support::ladderVariables(context(), start(), end());
    const int output = at(3);
    bool differs = false;
    for (uint32_t v = 0; v < 8; ++v) {
        const bool a = v & 1, b = v & 2, c = v & 4;
        const LadderAssignment values{variables, v};
        EXPECT_EQ(testing_support::stlOutputs(context(), start(), end(), values).at(output), (a || b) && c) << v;
        testing_support::loadLadderGrid(tables(), right, start());
        EXPECT_EQ(testing_support::gridOutputs(tables(), context(), values).at(output), (a || b) && c) << v;
        testing_support::loadLadderGrid(tables(), tooFar, start());
        const bool drawn = testing_support::gridOutputs(tables(), context(), values).at(output);
        EXPECT_EQ(drawn, (a && c) || b) << v;
        differs = differs || drawn != ((a || b) && c);
    }
    EXPECT_TRUE(differs);
}

// The shapes of the truth tables, scanned: the grid gives each output the
// value of its statements.
TEST_F(LadderLogic, ScannedShapesGiveTheirTruthTables) {
    for (const TruthCase& c : truthCases()) {
        SCOPED_TRACE(testing_support::joinTexts(c.statements));
        putTexts(c.statements);
        ASSERT_EQ(scan(), 1);
        const auto variables = testing_support::ladderVariables(context(), start(), end());
        for (uint32_t v = 0; v < 16; ++v) {
            const LadderAssignment values{variables, v};
            EXPECT_EQ(testing_support::gridOutputs(tables(), context(), values),
                      testing_support::stlOutputs(context(), start(), end(), values))
                << v << "\n" << dump();
        }
    }
}

// Shapes around an O( behind two parallel contacts, after a series
// contact and with a bracket inside the O( with a contact behind it.  An
// O( directly behind two O is refused before anything is drawn; behind ON
// and O, O and ON or two ON it is drawn with its logic.
TEST_F(LadderLogic, OrBracketBehindParallelContactsIsDrawnRightOrRefused) {
    const struct {
        std::vector<std::string> statements;
        bool drawn;
    } cases[] = {
        {{"L E 1.0", "U E 1.4", "ON E 1.1", "O E 1.6", "O(", "L E 1.2", "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, true},
        {{"L E 1.0", "U E 1.4", "O E 1.1", "ON E 1.6", "O(", "L E 1.2", "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, true},
        {{"L E 1.0", "U E 1.4", "ON E 1.1", "ON E 1.6", "O(", "L E 1.2", "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, true},
        {{"L E 1.0", "U E 1.4", "O E 1.1", "O E 1.6", "O(", "L E 1.2", "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, false},
        {{"L E 1.0", "ON E 1.1", "O E 1.6", "O(", "L E 1.2", ")", "= A 1.2"}, true},
        {{"L E 1.0", "O E 1.1", "O E 1.6", "O(", "L E 1.2", ")", "= A 1.2"}, false},
        // The same with one parallel contact, or one between series contacts.
        {{"L E 1.0", "U E 1.4", "ON E 1.1", "O(", "L E 1.2", "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, true},
        {{"L E 1.0", "U E 1.4", "ON E 1.1", "U E 1.3", "O E 1.6", "O(", "L E 1.2", "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, true},
        // The shape the mixed rungs found first, from which the first is cut.
        {{"L(", "O E 1.0", ")", "O(", "!=", "O(", "O E 1.3", "U E 1.5", ")", ")", "ON E 1.1", "O E 1.6", "O(", "L E 1.2",
          "U(", "U E 1.5", ")", "U E 1.5", ")", "R A 1.2"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing_support::joinTexts(c.statements));
        EXPECT_EQ(mismatch(c.statements), "") << dump();
        putTexts(c.statements);
        EXPECT_EQ(scan(), c.drawn ? 1 : 0);
    }
}

// An O, ON or O( inside the AND term behind an O alone closes the OR of
// AND terms and is drawn parallel to all of it: the statements' logic as
// long as only further parallels follow.  What ANDs behind it, and an O
// behind a bracket whose line reaches past the term's first line, would
// be drawn with other logic and are refused.
TEST_F(LadderLogic, OrInsideTheTermBehindOAloneIsDrawnRightOrRefused) {
    const struct {
        std::vector<std::string> statements;
        bool drawn;
    } cases[] = {
        {{"L E 1.0", "O", "U E 1.1", "O E 1.2", "= A 1.0"}, true},
        {{"L E 1.0", "U E 1.1", "O", "U E 1.2", "O E 1.3", "= A 1.0"}, true},
        {{"L E 1.0", "O", "U E 1.1", "U E 1.2", "ON E 1.3", "O E 1.4", "= A 1.0"}, true},
        {{"L E 1.0", "O", "U E 1.1", "O(", "L E 1.2", "U E 1.3", ")", "= A 1.0"}, true},
        {{"L E 1.0", "O", "U E 1.1", "O E 1.2", "O", "U E 1.3", "U E 1.4", "= A 1.0"}, true},
        {{"L E 1.0", "O", "U E 1.1", "O(", "L E 1.2", ")", "O E 1.3", "= A 1.0"}, true},
        {{"L E 1.5", "U(", "L E 1.0", "O", "U E 1.1", "O E 1.2", ")", "= A 1.0"}, true},
        {{"L E 1.0", "O", "U E 1.1", "O E 1.2", "U E 1.3", "= A 1.0"}, false},
        {{"L E 1.0", "O", "U E 1.1", "O E 1.2", "U(", "L E 1.3", "O E 1.4", ")", "= A 1.0"}, false},
        {{"L E 1.0", "O", "U E 1.1", "O(", "L E 1.2", ")", "U E 1.3", "= A 1.0"}, false},
        {{"L E 1.0", "O", "U E 1.1", "O(", "L E 1.2", "U E 1.3", ")", "O E 1.4", "= A 1.0"}, false},
        {{"L E 1.0", "O", "U E 1.1", "O", "U E 1.2", "O(", "L E 1.3", "U E 1.4", ")", "ON E 1.5", "= A 1.0"}, false},
        // The shape the mixed rungs found: the O( line of U( and contacts
        // reaches past the term's first line, and the ON behind it would
        // be joined inside it.
        {{"L(", "O E 1.4", ")", "O", "U E 1.4", "U E 1.1", "O(", "L E 1.5", "U(", "!=", ")", "UN E 1.6", "U E 1.2", ")",
          "ON E 1.5", "S A 1.4"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing_support::joinTexts(c.statements));
        EXPECT_EQ(mismatch(c.statements), "") << dump();
        putTexts(c.statements);
        EXPECT_EQ(scan(), c.drawn ? 1 : 0) << dump();
    }
}

// Generated rungs of ORs, each drawn by the placement rules alone and by
// the scan: the scan draws a rung exactly when the rules' drawing shows
// every element in its place and gives every output the logic of its
// statements, and then draws it as the rules do.  Five shapes: an O alone inside O(, a U behind the ")" of a
// bracket in the AND term behind an O alone, an O( behind two parallel
// contacts of which one at least is ON, contacts and AND terms ORed in
// any order, and ORs of contacts, AND terms and brackets nested in any
// order; each without NOPs, and with one to three NOP 0 or NOP 1 put
// anywhere or behind an O alone.  The first three draw without NOPs.  ZLKVG_SEED chooses the
// seed; the counts are printed.
TEST_F(LadderLogic, OrsWithNopsAnywhereAreDrawnExactlyWhenTheRulesDrawTheirLogic) {
    const uint32_t seed = testing_support::randomTestSeed();
    std::mt19937 random(seed);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    // Eight operands at most, so that every assignment is tried; past
    // them an operand is used again.
    int bit = 0;
    auto operand = [&] {
        const int b = bit < 8 ? bit++ : pick(0, 7);
        return "E " + std::to_string(1 + b / 8) + "." + std::to_string(b % 8);
    };
    auto contact = [&](const char* op) { return std::string(op) + (chance(30) ? "N " : " ") + operand(); };
    std::vector<std::string> t;
    int nops = 0;
    auto nop = [&] {
        ++nops;
        return chance(50) ? "NOP 0" : "NOP 1";
    };
    // A contact, and another in series behind it now and then.
    auto andTerm = [&](const char* first) {
        t.push_back(contact(first));
        if (chance(40)) t.push_back(contact("U"));
    };
    // An O alone, now and then with a NOP for an empty branch behind it.
    auto orAlone = [&] {
        t.push_back("O");
        if (chance(15)) t.push_back(nop());
    };
    // ORs of contacts, AND terms (O alone) and brackets, in any order;
    // brackets hold the same, two deep at most.
    std::function<void(int)> ors = [&](int depth) {
        for (int n = pick(1, 3); n > 0; --n) {
            const int kind = pick(0, depth < 2 ? 5 : 3);
            if (kind <= 1) {
                t.push_back(contact("O"));
            } else if (kind == 2) {
                orAlone();
                andTerm(chance(70) ? "U" : "O");
            } else if (kind == 3) {
                t.push_back(contact("U"));
            } else {
                t.push_back(kind == 4 ? "O(" : "U(");
                andTerm(chance(50) ? "L" : "U");
                if (chance(60)) ors(depth + 1);
                t.push_back(")");
            }
        }
    };
    struct Counts {
        int blocks = 0;
        int drawn = 0;
        int refused = 0;
    } withNops, withoutNops;
    int otherLogic = 0;
    int refusedRight = 0;
    for (int round = 0; round < 500 && otherLogic + refusedRight < 3; ++round) {
        bit = 0;
        nops = 0;
        const int shape = round % 5;
        t.clear();
        andTerm("L");
        if (shape == 0) {
            t.push_back("O(");
            andTerm("U");
            t.push_back("O");
            andTerm("U");
            t.push_back(")");
        } else if (shape == 1) {
            t.push_back("O");
            t.push_back("U(");
            t.push_back(contact("L"));
            if (chance(40)) t.push_back(contact("O"));
            t.push_back(")");
            andTerm("U");
        } else if (shape == 2) {
            const bool firstOn = chance(50);
            t.push_back(firstOn ? "ON " + operand() : contact("O"));
            t.push_back(!firstOn || chance(50) ? "ON " + operand() : contact("O"));
            t.push_back("O(");
            andTerm("U");
            t.push_back(")");
        } else if (shape == 3) {
            for (int n = pick(2, 4); n > 0; --n) {
                if (chance(60)) {
                    t.push_back(contact("O"));
                } else {
                    orAlone();
                    t.push_back(contact(chance(70) ? "U" : "O"));
                }
            }
        } else {
            ors(0);
        }
        t.push_back(chance(50) ? "= A 1.0" : "S A 1.1");
        for (int n = chance(50) ? pick(1, 3) : 0; n > 0; --n) {
            const auto at = std::uniform_int_distribution<size_t>(0, t.size())(random);
            t.insert(t.begin() + static_cast<long>(at), nop());
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": " +
                     testing_support::joinTexts(t));
        putTexts(t);
        const bool rulesDraw = ladScanByRules(context(), tables(), view) == 1;
        const std::string rulesGrid = dump();
        const std::string rulesWrong = !rulesDraw ? "" : !elementsInPlace() ? "an element lost" : gridMismatch();
        putTexts(t);
        const bool drawn = scan() == 1;
        Counts& counts = nops > 0 ? withNops : withoutNops;
        ++counts.blocks;
        ++(drawn ? counts.drawn : counts.refused);
        if (nops == 0 && shape < 3) {
            EXPECT_TRUE(drawn) << dump();
        }
        if (drawn) {
            const std::string wrong = gridMismatch();
            if (!wrong.empty()) {
                ++otherLogic;
                ADD_FAILURE() << "drawn with another logic (" << wrong << ")\n" << dump();
            }
            EXPECT_EQ(dump(), rulesGrid);
            EXPECT_EQ(testing_support::ladderViolation(context(), tables()), "");
        } else if (rulesDraw && rulesWrong.empty()) {
            ++refusedRight;
            ADD_FAILURE() << "refused at s" << context().currentStatement - start()
                          << " although the rules draw its logic\n" << rulesGrid;
        }
    }
    std::printf("seed %u: %d blocks without NOPs (%d drawn, %d refused), %d with NOPs (%d drawn, %d refused); "
                "drawn with another logic %d, refused although the rules draw their logic %d\n",
                seed, withoutNops.blocks, withoutNops.drawn, withoutNops.refused, withNops.blocks, withNops.drawn,
                withNops.refused, otherLogic, refusedRight);
    EXPECT_EQ(otherLogic, 0);
    EXPECT_EQ(refusedRight, 0);
    EXPECT_GT(withNops.drawn, 0);
    EXPECT_GT(withNops.refused, 0);
}

// A rung of many operands, far too many for a truth table: forty AND terms
// of five contacts each, joined by O alone, 200 inputs.  Drawn right, it
// is drawn; with a U( whose first element is L( behind its last term,
// which the rules leave joined to nothing, it is refused at the output.
TEST_F(LadderLogic, ARungOfManyOperandsIsComparedWhole) {
    std::vector<std::string> rung;
    int bit = 0;
    auto contact = [&](const char* op) {
        const std::string text = std::string(op) + " E " + std::to_string(1 + bit / 8) + "." + std::to_string(bit % 8);
        ++bit;
        return text;
    };
    for (int term = 0; term < 40; ++term) {
        if (term > 0) rung.push_back("O");
        rung.push_back(contact(term == 0 ? "L" : "U"));
        for (int i = 0; i < 4; ++i) rung.push_back(contact(i % 2 == 0 ? "UN" : "U"));
    }
    std::vector<std::string> right = rung;
    right.push_back("= A 1.0");
    putTexts(right);
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(testing_support::ladderVariables(context(), start(), end()).size(), 200u);
    // The last term four rows below the one before it, the output on the
    // first line.
    EXPECT_EQ(tables().statementMap[end() - 2][1], 3 + 4 * 39);
    EXPECT_EQ(tables().lineTable[3][ladgrid::kLastCell], ladgrid::kCoil);

    std::vector<std::string> wrong = rung;
    for (const char* t : {"U(", "L(", "L E 30.0", ")", ")", "= A 1.0"}) wrong.push_back(t);
    putTexts(wrong);
    EXPECT_EQ(ladScanByRules(context(), tables(), view), 1);
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(context().currentStatement, end() - 1);
}

// Operands whose order crosses: n inputs ORed, then AND with n AND terms
// that pair each with an input of its own, into = A 1.0.  The decision
// diagrams of such a rung grow as 2^n.
std::vector<std::string> crossedRung(int pairs) {
    auto input = [](int area, int i) { return "E " + std::to_string(area + i / 8) + "." + std::to_string(i % 8); };
    std::vector<std::string> t;
    for (int i = 0; i < pairs; ++i) t.push_back((i == 0 ? "L " : "O ") + input(1, i));
    t.push_back("U(");
    for (int i = 0; i < pairs; ++i) {
        if (i > 0) t.push_back("O");
        t.push_back((i == 0 ? "L " : "U ") + input(1, i));
        t.push_back("U " + input(3, i));
    }
    t.push_back(")");
    t.push_back("= A 1.0");
    return t;
}

// The scan spends a bounded budget on each rung, so that no rung makes a
// scan slow: eight pairs are decided and drawn, sixteen are refused at the
// output although the rules draw them right.
TEST_F(LadderLogic, ARungTooLargeToDecideIsRefused) {
    putTexts(crossedRung(8));
    EXPECT_EQ(scan(), 1);
    putTexts(crossedRung(16));
    EXPECT_EQ(ladScanByRules(context(), tables(), view), 1);
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(context().currentStatement, end() - 1);
}

// Each rung has a budget of its own: a rung is decided as it is alone,
// whatever rungs stand before it in the block.  Blocks of rungs of
// crossed operands that are each drawn alone are drawn whole, and the
// grid's own check agrees; a rung too large alone is refused at its
// output, behind rungs that are drawn.
TEST_F(LadderLogic, EachRungIsDecidedAsIfItStoodAlone) {
    struct Case {
        std::vector<int> pairs;  // the rungs, in order
        int refusedRung;         // -1 when the block is drawn
    };
    const std::vector<Case> cases = {
        {{13}, -1},
        {{13, 13}, -1},
        {{13, 13, 13, 13, 13, 13, 13, 13, 13}, -1},
        {{11, 11, 11, 11, 11, 11}, -1},
        {{11, 11, 11, 11, 11, 11, 11, 11}, -1},
        {{16}, 0},
        {{13, 13, 16, 13}, 2},
        {{11, 11, 11, 11, 11, 11, 16}, 6},
    };
    for (const Case& c : cases) {
        std::string name;
        std::vector<std::string> texts;
        std::vector<int> outputs;  // body index of each rung's output
        for (int pairs : c.pairs) {
            name += std::to_string(pairs) + " ";
            for (const std::string& t : crossedRung(pairs)) texts.push_back(t);
            outputs.push_back(static_cast<int>(texts.size()) - 1);
        }
        texts.push_back("BE");
        SCOPED_TRACE("rungs of " + name + "pairs");
        ASSERT_LE(start() + static_cast<int>(texts.size()), kMaxStatements);
        putTexts(texts);
        ASSERT_EQ(ladScanByRules(context(), tables(), view), 1);
        putTexts(texts);
        if (c.refusedRung < 0) {
            EXPECT_EQ(scan(), 1);
            EXPECT_EQ(RungLogic().gridMismatch(context(), tables()), RungLogic::kDrawnRight);
        } else {
            EXPECT_EQ(scan(), 0);
            EXPECT_EQ(context().currentStatement, at(outputs[static_cast<size_t>(c.refusedRung)]));
        }
    }
}

// The rung check's decision diagrams keep their tables from one diagram
// to the next: a diagram counts the same nodes and steps, and overflows
// at the same point, whether it is the first, follows a larger one, or
// lives beside another diagram; and equal functions are the same node.
TEST(DecisionDiagrams, ADiagramCountsAloneWhateverDiagramsCameBeforeOrBeside) {
    using Ref = DecisionDiagram::Ref;
    // (x0 or ... or x(n-1)) and ((x0 and y0) or ... ), y numbered above
    // every x: 2^n nodes.
    struct Outcome {
        size_t nodes;
        size_t steps;
        bool overflowed;
        bool operator==(const Outcome& o) const {
            return nodes == o.nodes && steps == o.steps && overflowed == o.overflowed;
        }
    };
    auto crossed = [](DecisionDiagram& d, int n, size_t nodeLimit) {
        d.clear(nodeLimit, size_t{1} << 20);
        Ref any = DecisionDiagram::kFalse;
        Ref pairs = DecisionDiagram::kFalse;
        for (int i = 0; i < n; ++i) any = d.either(any, d.literal(static_cast<uint32_t>(i), false));
        for (int i = 0; i < n; ++i)
            pairs = d.either(pairs, d.both(d.literal(static_cast<uint32_t>(i), false),
                                           d.literal(static_cast<uint32_t>(n + i), false)));
        d.both(any, pairs);
        return Outcome{d.nodeCount(), d.steps(), d.overflowed()};
    };
    Outcome first{};
    Outcome tight{};
    {
        DecisionDiagram d;
        first = crossed(d, 6, 1000);
        tight = crossed(d, 6, first.nodes - 1);
    }
    EXPECT_FALSE(first.overflowed);
    EXPECT_TRUE(tight.overflowed);
    {
        DecisionDiagram large;
        EXPECT_FALSE(crossed(large, 12, size_t{1} << 15).overflowed);
        EXPECT_EQ(crossed(large, 6, 1000), first);
        EXPECT_EQ(crossed(large, 6, first.nodes - 1), tight);
        DecisionDiagram beside;
        EXPECT_EQ(crossed(beside, 6, 1000), first);
        EXPECT_FALSE(crossed(large, 12, size_t{1} << 15).overflowed);
        EXPECT_EQ(crossed(beside, 6, first.nodes - 1), tight);
        EXPECT_EQ(crossed(large, 6, 1000), first);
    }
    DecisionDiagram after;
    EXPECT_EQ(crossed(after, 6, 1000), first);
    // (a and b) or (a and c) is a and (b or c); a and not a is false.
    after.clear(100, 1000);
    const Ref a = after.literal(0, false);
    const Ref b = after.literal(1, false);
    const Ref c = after.literal(2, false);
    EXPECT_EQ(after.either(after.both(a, b), after.both(a, c)), after.both(a, after.either(b, c)));
    EXPECT_EQ(after.both(a, after.literal(0, true)), DecisionDiagram::kFalse);
    EXPECT_EQ(after.either(a, after.literal(0, true)), DecisionDiagram::kTrue);
}

// Brackets joined on the junction line of an OR group: an O( joined up
// a line that passes an element row taken by a wire goes on along that
// row to the group's end, so that the parallel lines drawn after it keep
// four rows apart and the branch joins where the group ends; an O( behind
// brackets that were joined on such a line (its position right of the
// line) reaches the group's end up the line.  All draw with their logic.
TEST_F(LadderLogic, OrBracketsJoinedOnAGroupsJunctionLineDrawWithTheirLogic) {
    const std::vector<std::string> fourApart = {
        "L(", "U(", "U(", "U E 1.6", "UN E 1.7", "O E 1.2", "O E 1.5", ")", ")", "O(", "U E 1.2", ")",
        "ON E 1.1", ")", "O", "U E 1.4", "= A 1.0"};
    const std::vector<std::string> upTheLine = {
        "L(", "U(", "UN E 1.2", ")", "O", "U(", "L E 1.3", "O(", "O E 1.1", ")", ")", ")", "O(", "!=", ")", "R A 1.2"};
    const std::vector<std::string> onToTheTop = {
        "L(", "O E 1.3", "UN E 1.7", "O E 1.6", "ON E 1.5", ")", "O(", "U(", "!=", "U(", "!=", "UN E 1.0", ")", ")",
        ")", "= A 1.6"};
    for (const auto& statements : {fourApart, upTheLine, onToTheTop}) {
        SCOPED_TRACE(testing_support::joinTexts(statements));
        EXPECT_EQ(mismatch(statements), "") << dump();
        putTexts(statements);
        ASSERT_EQ(scan(), 1);
        EXPECT_EQ(testing_support::ladderViolation(context(), tables()), "");
    }
    // The element rows of the first rung's lines: 3, 7, 11, 15, then
    // ON E 1.1 and U E 1.4 four rows apart below them.
    putTexts(fourApart);
    ASSERT_EQ(scan(), 1);
    EXPECT_EQ(tables().statementMap[at(12)][1], 19);
    EXPECT_EQ(tables().statementMap[at(15)][1], 23);
}

// An OR of AND terms whose last term holds brackets that begin with a
// load: the group is joined at that term's first element, not inside its
// brackets.
TEST_F(LadderLogic, TheLastTermOfAnOrGroupIsJoinedAtItsFirstElement) {
    const std::vector<std::vector<std::string>> cases = {
        {"L E 1.6", "U E 1.2", "UN E 1.7", "O", "U(", "U E 1.6", "O(", "L E 1.7", "U(", "L E 1.4", ")", ")", ")",
         "= A 1.7"},
    };
    for (const auto& statements : cases) {
        SCOPED_TRACE(testing_support::joinTexts(statements));
        EXPECT_EQ(mismatch(statements), "") << dump();
        putTexts(statements);
        ASSERT_EQ(scan(), 1);
        EXPECT_EQ(testing_support::ladderViolation(context(), tables()), "");
    }
}

// Random drawable rungs of every family: every output of every rung drawn
// takes, under every assignment of its variables, the value of its
// statements, and a block is refused only where the rules' drawing gives
// another value or loses an element.  ZLKVG_SEED chooses the seed.
TEST_F(LadderLogic, DrawnRungsHaveTheLogicOfTheirStatements) {
    const uint32_t seed = testing_support::randomTestSeed();
    std::mt19937 random(seed);
    std::set<testing_support::RungFamily> drawn;
    int failures = 0;
    for (int round = 0; round < 400 && failures < 3; ++round) {
        const testing_support::GeneratedBlock block = testing_support::generateLadderBlock(random, 3);
        put(block.statements);
        // A block whose drawing by the rules has its logic is drawn so.
        const bool rulesRight =
            ladScanByRules(context(), tables(), view) == 1 && elementsInPlace() && gridMismatch().empty();
        const std::string rulesGrid = dump();
        put(block.statements);
        if (scan() != 1) {
            if (rulesRight) {
                ADD_FAILURE() << "seed " << seed << ", round " << round << ": refused at s"
                              << context().currentStatement - start() << " although the rules draw its logic:\n"
                              << testing_support::joinTexts(block.texts) << "\n" << rulesGrid;
                ++failures;
            }
            continue;
        }
        EXPECT_EQ(dump(), rulesGrid);
        for (testing_support::RungFamily f : block.families) drawn.insert(f);
        const auto variables = testing_support::ladderVariables(context(), start(), end());
        ASSERT_LE(variables.size(), 10u);
        for (uint32_t v = 0; v < (1u << variables.size()); ++v) {
            const LadderAssignment values{variables, v};
            const auto expected = testing_support::stlOutputs(context(), start(), end(), values);
            const auto got = testing_support::gridOutputs(tables(), context(), values);
            if (got != expected) {
                const std::string full = dump();
                const std::vector<std::string> small = shrink(block.texts);
                const std::string why = mismatch(small);
                ADD_FAILURE() << "seed " << seed << ", round " << round << ", assignment " << v << ":\n"
                              << testing_support::joinTexts(block.texts) << "\n" << full
                              << "cut down to (" << why << "): " << testing_support::joinTexts(small) << "\n"
                              << dump();
                ++failures;
                break;
            }
        }
    }
    for (int f = 0; f < static_cast<int>(testing_support::RungFamily::Count); ++f) {
        const auto family = static_cast<testing_support::RungFamily>(f);
        EXPECT_EQ(drawn.count(family), 1u) << "never drawn: " << testing_support::rungFamilyName(family)
                                           << " (seed " << seed << ")";
    }
}

}  // namespace
