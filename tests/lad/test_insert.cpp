// Changing the contact or compare under the cursor through the real
// ladder editor: negation flipped without a window, a contact made a
// compare in its own AND bracket, a compare changed into another keeping
// its place, a bracketed compare made a contact that asks for its operand
// and stays ANDed with the rung's first statement; the grid agrees with
// the block at every wait and the result scans again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lad/grid.h"
#include "laddereditor.h"
#include "ladderedits.h"
#include "ladderinvariants.h"
#include "lang/lang.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

plat::InputEvent insFKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
const plat::InputEvent kInsF7 = insFKey(7);
const plat::InputEvent kInsF8 = insFKey(8);
const plat::InputEvent kInsF10 = insFKey(10);

// The operations menu opened on a contact, moved down n items, chosen.
Keys operationsItem(int downs) {
    Keys k{kInsF10};
    for (int i = 0; i < downs; ++i) k.push_back(kDown);
    k.push_back(kEnter);
    return k;
}

class LadderReplace : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        g_insertMode = 0;
    }
    ProgramKind kind_{kFs};
};

TEST_F(LadderReplace, ChangesTheElementUnderTheCursor) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;  // the cursor starts on its element
        Keys keys;
        std::vector<const char*> after;
    } cases[] = {
        {"F7 on a closed contact opens it", {"L E 1.0", "UN E 1.1", "= A 1.0", "BE"}, 1, {kInsF7},
         {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}},
        {"F8 on the first contact closes it", {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}, 0, {kInsF8},
         {"LN E 1.0", "U E 1.1", "= A 1.0", "BE"}},
        {"F8 on an O contact closes it", {"L E 1.0", "O E 1.1", "= A 1.0", "BE"}, 1, {kInsF8},
         {"L E 1.0", "ON E 1.1", "= A 1.0", "BE"}},
        {"> made < keeps its place and operand", {"L E 1.0", "U(", ">", ")", "= A 1.0", "BE"}, 2,
         operationsItem(9), {"L E 1.0", "U(", "<", ")", "= A 1.0", "BE"}},
        {"> made != keeps its place and operand", {"L E 1.0", "U(", ">", ")", "= A 1.0", "BE"}, 2,
         operationsItem(8), {"L E 1.0", "U(", "!=", ")", "= A 1.0", "BE"}},
        {"an O contact made a compare stays ORed in O( )", {"L E 1.0", "O E 1.1", "= A 1.0", "BE"}, 1,
         operationsItem(7) + entered("MW114.0"), {"L E 1.0", "O(", "> MW 114.0", ")", "= A 1.0", "BE"}},
        {"a bracketed compare made a contact is ANDed behind the first statement",
         {"L E 1.0", "U(", ">", ")", "= A 1.0", "BE"}, 2, Keys{kInsF7} + entered("E1.2"),
         {"L E 1.0", "U E 1.2", "= A 1.0", "BE"}},
        {"a compare in an O bracket made a closed contact is ORed",
         {"L E 1.0", "O(", ">", ")", "= A 1.0", "BE"}, 2, Keys{kInsF8} + entered("E1.2"),
         {"L E 1.0", "ON E 1.2", "= A 1.0", "BE"}},
        {"a compare first in the rung's opening bracket made a closed contact loads negated",
         {"L(", ">", "O E 1.1", ")", "= A 1.0", "BE"}, 1, Keys{kInsF8} + entered("E1.2"),
         {"L(", "LN E 1.2", "O E 1.1", ")", "= A 1.0", "BE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.before));
        // The operand dialog of a new statement holds it empty while the
        // grid already shows the element it is to become.
        checkGrid = c.keys.size() == 1;
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        restorePopupMenus();
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.after)));
        EXPECT_EQ(scan(), 1) << dump();
    }
}

// The same element again changes nothing, not even the undo set's
// statements: the block stays byte for byte.
// A contact made a compare: in series it goes into a bracket of its own,
// as the first statement of a rung it stands alone; either way the
// compare waits for its operand as an empty statement.
TEST_F(LadderReplace, AContactMadeACompareWaitsForItsOperandInItsPlace) {
    const struct {
        const char* what;
        int statement;
        std::vector<Statement> waiting;
    } cases[] = {
        {"in series", 1,
         {stlBody({"L E 1.0", "U("})[0], stlBody({"U("})[0], Statement{0xF820, 0}, stlBody({")"})[0],
          stlBody({"= A 1.0"})[0], stlBody({"BE"})[0]}},
        {"first in the rung", 0,
         {Statement{0xF820, 0}, stlBody({"U E 1.1"})[0], stlBody({"= A 1.0"})[0], stlBody({"BE"})[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody({"L E 1.0", "U E 1.1", "= A 1.0", "BE"}));
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        restorePopupMenus();
        // The operand dialog holds an empty statement, which the grid
        // shows as the compare it is to become.
        checkGrid = false;
        std::string atEntry;
        runEdit(operationsItem(7) + Keys{kEsc, kEsc, kEsc}, [&] {
            const std::string now = hexWords(body());
            if (atEntry.empty() && now.find("F820:0000") != std::string::npos) atEntry = now;
        });
        EXPECT_EQ(atEntry, hexWords(c.waiting));
    }
}

// Leaving the operand entry of a replacement takes the replacement back:
// the contact made a compare is a contact again, the compare made a
// contact a compare in its bracket, byte for byte; Alt+D as Esc, and the
// editor leaves with it.
TEST_F(LadderReplace, LeavingTheReplacementsEntryTakesItBack) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;
        Keys keys;
    } cases[] = {
        {"a contact made a compare", {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}, 1, operationsItem(7)},
        {"the first contact made a compare", {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}, 0, operationsItem(7)},
        {"a compare made a contact", {"L E 1.0", "U(", "> MW 114.0", ")", "= A 1.0", "BE"}, 2, {kInsF7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool hotkey : {false, true}) {
            put(stlBody(c.before));
            context().currentStatement = static_cast<int16_t>(at(c.statement));
            restorePopupMenus();
            checkGrid = false;
            const std::string before = statementBytes();
            std::string violation = "never checked";
            const Keys leaving = hotkey ? Keys{kAltD} : Keys{kEsc, kEsc, kEsc};
            EXPECT_EQ(runEdit(c.keys + leaving, [&] { violation = ladderViolation(context(), tables()); }),
                      hotkey ? mainMenuHotkey(kKeyAltD) : 1);
            EXPECT_EQ(statementBytes(), before);
            if (!hotkey) {
                EXPECT_EQ(violation, "");
            }
        }
    }
}

// A compare in place of the last of three parallel contacts would need an
// O( term that the diagram does not draw behind them: it is taken back
// once its operand is in, and the block still draws.
TEST_F(LadderReplace, AReplacementTheDiagramCannotShowIsTakenBack) {
    put(stlBody({"L E 1.0", "O E 1.1", "O E 1.2", "O E 1.3", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(3));
    restorePopupMenus();
    checkGrid = false;
    const std::string before = statementBytes();
    EXPECT_EQ(runEdit(operationsItem(7) + entered("MW114.0") + Keys{kEsc}), 1);
    EXPECT_TRUE(seen("Nothing can be inserted at this position."));
    EXPECT_EQ(statementBytes(), before);
    EXPECT_EQ(scan(), 1);
}

// A normally closed contact made normally open in place, in front of an
// O( behind it and another O: the O( would stand behind two O, which the
// diagram does not draw, so the change is taken back at once.  Made the
// other way round it is kept.
TEST_F(LadderReplace, AContactChangedInPlaceThatTheDiagramCannotShowIsTakenBack) {
    const std::vector<const char*> block = {"L E 1.0", "ON E 1.1", "O E 1.2", "O(", "U E 1.3", ")", "= A 1.0", "BE"};
    put(stlBody(block));
    context().currentStatement = static_cast<int16_t>(at(1));
    const std::string before = statementBytes();
    EXPECT_EQ(runEdit({kInsF7, kEsc}), 1);
    EXPECT_TRUE(seen("Nothing can be inserted at this position."));
    EXPECT_EQ(statementBytes(), before);
    EXPECT_EQ(scan(), 1);

    put(stlBody(block));
    context().currentStatement = static_cast<int16_t>(at(2));
    EXPECT_EQ(runEdit({kInsF8, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L E 1.0", "ON E 1.1", "ON E 1.2", "O(", "U E 1.3", ")", "= A 1.0", "BE"})));
    EXPECT_EQ(scan(), 1);
}

TEST_F(LadderReplace, TheSameElementChangesNothing) {
    put(stlBody({"L E 1.0", "UN E 1.1", "= A 1.0", "BE"}));
    for (const auto& [statement, key] : std::vector<std::pair<int, plat::InputEvent>>{{0, kInsF7}, {1, kInsF8}}) {
        context().currentStatement = static_cast<int16_t>(at(statement));
        const std::string before = statementBytes();
        EXPECT_EQ(runEdit({key, kEsc}), 1);
        EXPECT_EQ(statementBytes(), before);
    }
}

// A contact or compare put on a wire slot: in series behind or in front of
// its neighbour, behind a parallel group, into an O term of its own; the
// operand typed in the real dialog.
TEST_F(LadderReplace, InsertsAnElementOnAWireSlot) {
    const struct {
        const char* what;
        std::vector<const char*> before;
        int statement;  // the cursor starts on its element and moves right
        Keys keys;
        std::vector<const char*> after;
    } cases[] = {
        {"F7 between L and =", {"L E 1.0", "= A 1.0", "BE"}, 0, Keys{kRight, kInsF7} + entered("E1.1"),
         {"L E 1.0", "U E 1.1", "= A 1.0", "BE"}},
        {"F8 between L and =", {"L E 1.0", "= A 1.0", "BE"}, 0, Keys{kRight, kInsF8} + entered("E1.1"),
         {"L E 1.0", "UN E 1.1", "= A 1.0", "BE"}},
        {"right of a parallel group", {"L E 1.0", "O E 1.1", "= A 1.0", "BE"}, 0,
         Keys{kRight, kInsF7} + entered("E1.2"), {"L E 1.0", "O E 1.1", "U E 1.2", "= A 1.0", "BE"}},
        {"behind an O contact", {"L E 1.0", "U E 1.1", "O E 1.2", "= A 1.0", "BE"}, 2,
         Keys{kRight, kInsF7} + entered("E1.3"),
         {"L E 1.0", "U E 1.1", "O(", "L E 1.2", "U E 1.3", ")", "= A 1.0", "BE"}},
        {"behind a group nested in an O term", {"L E 1.1", "U E 1.2", "O E 1.3", "O E 1.7", "S A 1.1", "BE"}, 2,
         Keys{kRight, kRight, kInsF7} + entered("E1.4"),
         {"L E 1.1", "U E 1.2", "O(", "L E 1.3", "O E 1.7", "U E 1.4", ")", "S A 1.1", "BE"}},
        {"behind a compare that is an OR term of its own",
         {"L E 1.0", "U E 1.1", "O(", "> MW 114.0", ")", "= A 1.0", "BE"}, 3, Keys{kRight, kInsF7} + entered("E1.2"),
         {"L E 1.0", "U E 1.1", "O(", "> MW 114.0", "U E 1.2", ")", "= A 1.0", "BE"}},
        {"behind a group whose lower line carries a branch of its own",
         {"L E 1.6", "U E 1.7", "O E 1.3", "O E 1.4", "S A 1.0", "R A 1.6", "BE"}, 1,
         Keys{kRight, kRight, kRight, kInsF7} + entered("E1.2"),
         {"L E 1.6", "U E 1.7", "O E 1.3", "O E 1.4", "U E 1.2", "S A 1.0", "R A 1.6", "BE"}},
        {"behind a group whose lower line carries an O behind its O, the upper line behind one of its own",
         {"L E 1.0", "O E 1.1", "U E 1.2", "O E 1.3", "O E 1.4", "= A 1.0", "= A 1.1", "BE"}, 2,
         Keys{kRight, kInsF7} + entered("E1.5"),
         {"L E 1.0", "O E 1.1", "U E 1.2", "O E 1.3", "O E 1.4", "U E 1.5", "= A 1.0", "= A 1.1", "BE"}},
        {"the same behind a compare with ON contacts and a bracket on the upper line",
         {">", "ON E 1.4", "ON E 1.7", "U(", "U(", "L E 1.3", ")", ")", "O E 1.5", "O E 1.1", "= A 1.5", "= A 1.2",
          "BE"},
         0, Keys{kRight, kRight, kRight, kInsF8} + entered("E1.6"),
         {">", "ON E 1.4", "ON E 1.7", "U(", "U(", "L E 1.3", ")", ")", "O E 1.5", "O E 1.1", "UN E 1.6", "= A 1.5",
          "= A 1.2", "BE"}},
        {"behind an inner group that shares its left-hand line with the outer one",
         {"L E 1.1", "U(", "L E 1.4", "O E 1.2", "O(", "<", "UN E 1.6", "U(", ">", ")", ")", ")", "=N A 1.7",
          "=N A 1.4", "BE"},
         2, Keys{kRight, kRight, kInsF8} + entered("E1.0"),
         {"L E 1.1", "U(", "L E 1.4", "O E 1.2", "UN E 1.0", "O(", "<", "UN E 1.6", "U(", ">", ")", ")", ")",
          "=N A 1.7", "=N A 1.4", "BE"}},
        {"behind a group that opens the block with a bracket",
         {"L(", "O E 1.3", ")", "O E 1.6", "O E 1.1", "=N A 1.7", "BE"}, 1,
         Keys{kRight, kRight, kInsF7} + entered("E1.0"),
         {"L(", "O E 1.3", ")", "O E 1.6", "O E 1.1", "U E 1.0", "=N A 1.7", "BE"}},
        {"behind AND terms ORed, the first rung without a segment",
         {"L E 1.2", "U E 1.7", "O", "UN E 1.6", "U E 1.5", "= A 1.6", "BE"}, 1,
         Keys{kRight, kRight, kInsF8} + entered("E1.2"),
         {"L(", "L E 1.2", "U E 1.7", "O", "UN E 1.6", "U E 1.5", ")", "UN E 1.2", "= A 1.6", "BE"}},
        {"behind AND terms ORed, one of them with a bracket",
         {"L E 1.1", "U E 1.0", "O", "U E 1.7", "U(", "L E 1.2", "O E 1.5", ")", "R A 1.1", "BE"}, 1,
         Keys{kRight, kInsF8} + entered("E1.5"),
         {"L(", "L E 1.1", "U E 1.0", "O", "U E 1.7", "U(", "L E 1.2", "O E 1.5", ")", ")", "UN E 1.5", "R A 1.1",
          "BE"}},
        {"behind AND terms ORed inside a bracket: the wrap begins behind the bracket's opening",
         {"> MW 114.0", "U(", "> MW 114.0", "O", "U E 1.2", "O", "U E 1.3", "U E 1.4", ")", "= A 1.0", "BE"}, 2,
         Keys{kRight, kInsF7} + entered("E1.5"),
         {"> MW 114.0", "U(", "L(", "> MW 114.0", "O", "U E 1.2", ")", "U E 1.5", "O", "U E 1.3", "U E 1.4", ")",
          "= A 1.0", "BE"}},
        {"behind a group in a rung that follows ORed AND terms",
         {"L E 1.4", "U E 1.5", "O", "UN E 1.7", "R A 1.0", "!=", "UN E 1.3", "O E 1.7", "= A 1.2", "BE"}, 5,
         Keys{kRight, kRight, kRight, kInsF8} + entered("E1.6"),
         {"L E 1.4", "U E 1.5", "O", "UN E 1.7", "R A 1.0", "!=", "UN E 1.3", "O E 1.7", "UN E 1.6", "= A 1.2",
          "BE"}},
        {"behind the last AND term of ORed terms and its own parallel: the diagram cannot show it",
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "O E 1.3", "= A 1.0", "BE"}, 3, Keys{kRight, kInsF7},
         {"L E 1.0", "U E 1.1", "O", "U E 1.2", "O E 1.3", "= A 1.0", "BE"}},
        {"behind a bracket of the AND term behind O alone",
         {"L E 1.4", "U E 1.6", "U E 1.3", "O", "U E 1.2", "U(", "L E 1.4", "ON E 1.5", ")", "S A 1.5", "BE"}, 6,
         Keys{kRight, kRight, kInsF8} + entered("E1.5"),
         {"L E 1.4", "U E 1.6", "U E 1.3", "O", "U E 1.2", "U(", "L E 1.4", "ON E 1.5", ")", "UN E 1.5", "S A 1.5",
          "BE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(stlBody(c.before));
        context().currentStatement = static_cast<int16_t>(at(c.statement));
        // The dialog holds the new statement empty; the grid agrees with
        // the block again once the operand is stored.
        checkGrid = false;
        std::string violation = "never checked";
        EXPECT_EQ(runEdit(c.keys + Keys{kEsc}, [&] { violation = ladderViolation(context(), tables()); }), 1);
        EXPECT_EQ(violation, "");
        EXPECT_EQ(hexWords(body()), hexWords(stlBody(c.after)));
        EXPECT_EQ(scan(), 1) << dump();
        EXPECT_EQ(ladderLogicMismatch(context(), tables(), start(), context().statementCount), "") << dump();
    }
}

// A compare put in series goes between U( and ) and waits there for its
// operand.
TEST_F(LadderReplace, ACompareInSeriesWaitsForItsOperandInABracket) {
    put(stlBody({"L E 1.0", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(0));
    restorePopupMenus();
    checkGrid = false;
    std::string atEntry;
    runEdit(Keys{kRight} + operationsItem(7) + Keys{kEsc, kEsc, kEsc}, [&] {
        const std::string now = hexWords(body());
        if (atEntry.empty() && now.find("F820:0000") != std::string::npos) atEntry = now;
    });
    const std::vector<Statement> waiting{stlBody({"L E 1.0"})[0], stlBody({"U("})[0], Statement{0xF820, 0},
                                         stlBody({")"})[0], stlBody({"= A 1.0"})[0], stlBody({"BE"})[0]};
    EXPECT_EQ(atEntry, hexWords(waiting));
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"L E 1.0", "= A 1.0", "BE"})));
}

// Esc in the operand dialog of a new element takes the whole insertion
// back: the block is byte for byte as before the key.
TEST_F(LadderReplace, EscInTheNewElementsDialogTakesTheInsertionBack) {
    put(stlBody({"L E 1.0", "O E 1.1", "= A 1.0", "BE"}));
    context().currentStatement = static_cast<int16_t>(at(0));
    const std::string before = statementBytes();
    checkGrid = false;
    EXPECT_EQ(runEdit({kRight, kInsF7, kEsc, kEsc, kEsc}), 1);
    EXPECT_EQ(statementBytes(), before);
}

// A full block refuses the insertion with 218 and stays as it was.
TEST_F(LadderReplace, AFullBlockRefusesTheInsertion) {
    std::vector<Statement> full = stlBody({"L E 1.0", "= A 1.0", "BE"});
    put(full);
    full.resize(static_cast<size_t>(521 - start()), Statement{0xF820, 0});
    put(full);
    context().currentStatement = static_cast<int16_t>(at(0));
    const std::string before = statementBytes();
    checkGrid = false;
    EXPECT_EQ(runEdit({kRight, kInsF7, kEsc}), 1);
    // 218 stands on the prompt line.
    EXPECT_TRUE(seen("the block would exceed its limit of 521 units"));
    EXPECT_EQ(statementBytes(), before);
}

}  // namespace
