// The line entry of the STL editor, driven through the editor on a block
// and an allocation-table fixture: the mnemonic field leaving by itself,
// operand and tag brought into agreement with the table, generated tags,
// the questions that settle contradictions, and jumps to label names.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "lang/segments.h"
#include "lang/stleditor.h"
#include "lang/stlentry.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "keyfeeder.h"
#include "stleditorfixture.h"
#include "shell/sharedstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::hexWords;
using testing_support::keyEvent;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlBody;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kDel = nav(83);
const plat::InputEvent kDot = keyEvent('.');

Keys times(int n, const plat::InputEvent& key) { return Keys(static_cast<size_t>(n), key); }

class StlEntry : public testing_support::StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        addEntry("U E 1.0", "START", "Start button");
        addEntry("U E 2.0", "STOP");
        clearAllocationTableModified();
    }
    // The messages shown at the waits.
    std::set<std::string> shownTexts(const std::vector<std::string>& texts) const {
        std::set<std::string> found;
        for (const std::string& t : texts)
            for (const std::string& s : waitScreens)
                if (s.find(t) != std::string::npos) found.insert(t);
        return found;
    }
    bool shown(const std::string& text) const { return !shownTexts({text}).empty(); }
    ProgramKind kind_{kSt};
};

TEST_F(StlEntry, MnemonicFieldLeavesWhenTheMnemonicIsCompleteAndCannotGrow) {
    const struct {
        const char* what;
        Keys keys;
        const char* stored;
    } cases[] = {
        // U E: "E" cannot follow "U" in a mnemonic, so it starts the operand.
        {"U then E", typed("UE1.0"), "U E 1.0"},
        // U alone keeps the field: UN may follow.
        {"U then N", typed("UNE1.0"), "UN E 1.0"},
        {"L then KF", typed("LKF5"), "L KF 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock({});
        EXPECT_EQ(runEditor(c.keys + Keys{kEnter, kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody({c.stored, ""})));
    }
}

TEST_F(StlEntry, TagAndOperandAgreeWithTheTable) {
    const struct {
        const char* what;
        Keys keys;
        const char* stored;
        std::vector<std::string> tags;  // the table afterwards
        bool modified;
    } cases[] = {
        // A known tag alone gives its operand.
        {"known tag alone", typed("U.STOP"), "U E 2.0", {"START", "STOP"}, false},
        // An operand alone takes the table's tag; the table is unchanged.
        {"operand alone", typed("UE1.0"), "U E 1.0", {"START", "STOP"}, false},
        // A new tag for an operand without an entry makes one entry.
        {"new tag", typed("UE3.0") + Keys{kRight} + typed("MOTOR"), "U E 3.0", {"START", "STOP", "MOTOR"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock({});
        EXPECT_EQ(runEditor(c.keys + Keys{kEnter, kEsc}), 1);
        EXPECT_EQ(hexWords(body()), hexWords(stlBody({c.stored, ""})));
        EXPECT_EQ(tags(), c.tags);
        EXPECT_EQ(isAllocationTableModified() != 0, c.modified);
    }
}

TEST_F(StlEntry, OperandAloneShowsTheTagAndLongTextOfItsEntry) {
    putBlock({});
    EXPECT_EQ(runEditor(typed("UE1.0") + Keys{kEnter, kEsc}), 1);
    const std::string row = lastDisplayRow(0);
    EXPECT_NE(row.find(".START"), std::string::npos) << row;
    EXPECT_NE(row.find("Start button"), std::string::npos) << row;
}

TEST_F(StlEntry, LongTextWithoutTagGeneratesASymTag) {
    putBlock({});
    // Operand, Right to the tag, Right to the long text.
    EXPECT_EQ(runEditor(typed("UE3.0") + Keys{kRight, kRight} + typed("Pump on") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 3.0", ""})));
    const std::vector<std::string> t = tags();
    ASSERT_EQ(t.size(), 3u);
    // "SYM " and the operand text in its standard form.
    EXPECT_EQ(t[2], "SYM E  03.00");
    EXPECT_EQ(longTextOf(t[2].c_str()), "Pump on");
    EXPECT_NE(isAllocationTableModified(), 0);
}

TEST_F(StlEntry, GeneratedTagThatIsTakenGoesBackToTheTagField) {
    // The tag that a long text on E 3.0 would generate belongs to A 1.0.
    addEntry("U A 1.0", "SYM E  03.00");
    putBlock({});
    // 557, the entry back in the tag field with the generated tag: it is
    // changed to a new one and the line stored.
    EXPECT_EQ(runEditor(typed("UE3.0") + Keys{kRight, kRight} + typed("Pump on") + Keys{kEnter} + times(14, kDel) +
                        typed("PUMP") + Keys{kEnter, kEsc}),
              1);
    EXPECT_TRUE(shown("is used for the operand"));
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 3.0", ""})));
    EXPECT_EQ(longTextOf("PUMP"), "Pump on");
}

TEST_F(StlEntry, DecliningBothQuestionsClearsOperandTagAndLongText) {
    putBlock({});
    // E 1.0 takes START; STOP typed over it; back to the operand and Enter:
    // 554 (take START?) no, 219 (take E 2.0?) no: 555, all cleared.  Then
    // E 3.0 is typed and stored without a tag.
    const Keys keys = typed("UE1.0") + Keys{kRight} + times(5, kDel) + typed("STOP") + times(5, kLeft) +
                      Keys{kEnter, kNo, kEnter, kNo, kEnter} + typed("E3.0") + Keys{kEnter, kEsc};
    EXPECT_EQ(runEditor(keys), 1);
    EXPECT_TRUE(shown("has tag START"));
    EXPECT_TRUE(shown("Tag STOP stands for"));
    EXPECT_TRUE(shown("operand, tag and long text are cleared"));
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 3.0", ""})));
    EXPECT_EQ(tags(), (std::vector<std::string>{"START", "STOP"}));
}

}  // namespace

namespace {

// The label table of the context as "name=number" texts.
std::vector<std::string> labelsOf(const BlockContext& context) {
    std::vector<std::string> result;
    for (int i = 0; i < countLabelEntries(context); ++i)
        result.push_back(std::string(context.labelNames[i]) + "=" +
                         std::to_string(static_cast<int16_t>(context.labelNumbers[i])));
    return result;
}

TEST_F(StlEntry, JumpToAnUnknownLabelMakesAnUnresolvedLabelThatAChangeRemoves) {
    // Segment 0 carries LOOP; the jump is typed on the empty line.
    putBlock({stl("*** 0"), stl("U E 1.0"), stl(""), stl("BE")});
    std::strcpy(context().labelNames[0], "LOOP");
    context().labelNumbers[0] = 0;
    context().labelNumbers[1] = kLabelEndMark;
    const int s = start();
    context().currentStatement = static_cast<int16_t>(s + 2);
    EXPECT_EQ(runEditor(typed("SPA=NEW") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(context().image[s + 2].code, stl("SPA 0").code);
    EXPECT_EQ(context().image[s + 2].operand, 0xFFFE);  // -(1 + 1): entry 1
    EXPECT_EQ(labelsOf(context()), (std::vector<std::string>{"LOOP=0", "NEW=-2"}));
    // The jump is changed to LOOP: NEW is named by no jump any more.
    context().currentStatement = static_cast<int16_t>(s + 2);
    waitScreens.clear();
    EXPECT_EQ(runEditor(times(3, kRight) + times(20, kDel) + typed("=LOOP") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(context().image[s + 2].operand, 0);
    EXPECT_EQ(labelsOf(context()), (std::vector<std::string>{"LOOP=0"}));
}

TEST_F(StlEntry, FullLabelTableRefusesANewLabelAndStoresNothing) {
    putBlock({stl(""), stl("BE")});
    // 100 unresolved labels, each named by a jump of the block.
    std::vector<Statement> statements;
    for (int i = 0; i < kLabelEntries; ++i) {
        std::snprintf(context().labelNames[i], 16, "L%d", i);
        context().labelNumbers[i] = static_cast<uint16_t>(-(i + 1));
        statements.push_back(Statement{stl("SPA 0").code, static_cast<uint16_t>(-(i + 1))});
    }
    context().labelNumbers[kLabelEntries] = kLabelEndMark;
    statements.push_back(stl(""));
    statements.push_back(stl("BE"));
    putBlock(statements);
    context().currentStatement = static_cast<int16_t>(start() + kLabelEntries);
    // 273, the entry stays in the operand field; Esc twice gives it up.
    EXPECT_EQ(runEditor(typed("SPA=NEW") + Keys{kEnter, kEsc, kEsc, kEsc, kEsc}), 1);
    EXPECT_TRUE(shown("No free label"));
    EXPECT_EQ(hexWords(body()), hexWords(statements));
    EXPECT_EQ(countLabelEntries(context()), kLabelEntries);
}

TEST_F(StlEntry, OnAParameterLineRightAtTheEndOfTheTagKeepsTheTagField) {
    writeFb010();
    putBlock({stl("CAL FB 10"), stl("BE")});
    readCall(start(), "FB010");
    context().currentStatement = static_cast<int16_t>(start() + 2);  // the left parameter line
    // Operand, Right to the tag, "IN", Right at its end stays: "X" extends it.
    EXPECT_EQ(runEditor(typed("E1.2") + Keys{kRight} + typed("IN") + Keys{kRight} + typed("X") + Keys{kEnter, kEsc}), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"START", "INX", "STOP"}));  // in operand order
    EXPECT_EQ(context().statementKinds[start() + 2][0], 1);
    uint16_t entry = 0;
    Statement operand{0x400, 0};
    int16_t kind = 0;
    ASSERT_EQ(findEntryByTag("INX", context(), entry, operand, kind), 1);
    EXPECT_EQ(operand.operand, stl("U E 1.2").operand);
}

TEST_F(StlEntry, EscStepsBackThroughTheFieldsAndGivesTheEntryUp) {
    putBlock({stl(""), stl("BE")});
    clearBlockModified();
    // Esc in the operand field restores the text it had on entry and edits
    // it again; the next Esc goes back to the mnemonic field, where Esc
    // gives the entry up: nothing is stored.  The last Esc leaves the
    // editor.
    EXPECT_EQ(runEditor(typed("UE1.0") + Keys{kEsc, kEsc, kEsc, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"", "BE"})));
    EXPECT_EQ(isBlockModified(), 0);
}

// Markers 64 to 99 are read and written in a fail-safe program, 100 to 104
// read: typed key by key into the entry and stored.
TEST_F(StlEntry, FailSafeMarkersAreTypedAndStored) {
    ProgramKind kind(testing_support::kFs);
    applyOperandTables(testing_support::kFs);
    putBlock(stlBody({"", "", "", "BE"}));
    EXPECT_EQ(runEditor(typed("UM64.0") + Keys{kEnter} + typed("=M98.7") + Keys{kEnter} + typed("UM100.0") +
                        Keys{kEnter, kEsc}),
              1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U M 64.0", "= M 98.7", "U M 100.0", "BE"})));
}

// A character typed behind a mnemonic that takes no operand (")", "U(",
// "O(") is left by the mnemonic field for the operand; the entry refuses it
// with 256 and stays in the field, which reads the user's next key.  The
// entry is then given up with Esc, and the editor answers the next key.
TEST_F(StlEntry, KeyTypedBehindAMnemonicWithoutOperandIsRefusedAndTheFieldReadsTheNextKey) {
    const plat::InputEvent kInsert = nav(82);
    const uint16_t insertMode = g_insertMode;
    for (const uint16_t programKind : {testing_support::kFs, kSt}) {
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        for (const bool insert : {true, false}) {
            for (const char* typedText : {")A", "U((", "O(("}) {
                SCOPED_TRACE(std::string(programKind == kSt ? "ST " : "FS ") + (insert ? "Ins " : "") + typedText);
                const std::vector<Statement> statements = stlBody({"U E 1.0", "= A 1.0", "BE"});
                putBlock(statements);
                g_insertMode = 0;
                clearMessageLines();
                waitScreens.clear();
                const Keys keys = (insert ? Keys{kInsert} : Keys{}) + typed(typedText) + Keys{kEsc, kEsc};
                testing_support::KeyReadGuard guard(console, keys.size());
                EXPECT_EQ(runEditor(keys), 1);
                EXPECT_FALSE(guard.tripped());
                EXPECT_TRUE(shown("takes no operand")) << (waitScreens.empty() ? "" : waitScreens.back());
                EXPECT_EQ(hexWords(body()), hexWords(statements));
            }
        }
    }
    g_insertMode = insertMode;
}

TEST_F(StlEntry, UpStoresTheLineAndMovesTheCursorUp) {
    putBlock({stl("U E 2.0"), stl(""), stl("BE")});
    context().currentStatement = static_cast<int16_t>(start() + 1);
    EXPECT_EQ(runEditor(typed("UE1.0") + Keys{kUp, kEsc}), 1);
    EXPECT_EQ(hexWords(body()), hexWords(stlBody({"U E 2.0", "U E 1.0", "BE"})));
    EXPECT_EQ(context().currentStatement, start());
}

}  // namespace

namespace {

// An open indirect operand ("E (") given by a marker-word tag is completed
// with the marker word's address ("E (114.00)"), in the tag field, on the
// way back to the operand and in the check before storing; a complete
// indirect operand against a tag of another kind asks 522 before it is
// replaced.
TEST_F(StlEntry, IndirectOperandIsCompletedFromAMarkerWordTag) {
    ProgramKind kind(testing_support::kFs);
    applyOperandTables(testing_support::kFs);
    addEntry("L MW 114.0", "PTR");
    Statement indirect = stl("U E 1.0");
    indirect.code |= 0x0100;
    indirect.operand = 114 * 32;
    const std::vector<Statement> stored = {indirect, stl("")};
    const Keys yes{kYes, kEnter};
    const struct {
        const char* what;
        Keys keys;
        std::vector<Statement> body;
        uint16_t question;
    } cases[] = {
        {"tag field", typed("UE (.PTR") + Keys{kEnter, kEsc}, stored, 0},
        {"back to the operand", typed("UE (.PTR") + times(4, kLeft) + Keys{kEnter, kEsc}, stored, 0},
        {"another address, 219 yes", typed("UE (114.16") + Keys{kRight} + typed("PTR") + times(4, kLeft) +
                                         Keys{kEnter} + yes + Keys{kEsc},
         stored, 0},
        {"another entry, 522 yes", typed("UE (114.16") + Keys{kRight} + typed("STOP") + times(5, kLeft) +
                                       Keys{kEnter} + yes + yes + Keys{kEsc},
         stlBody({"U E 2.0", ""}), msg::kTakeTagOperand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock(stlBody({"", ""}));
        waitScreens.clear();
        EXPECT_EQ(runEditor(c.keys), 1);
        EXPECT_EQ(hexWords(body()), hexWords(c.body));
        if (c.question != 0) {
            EXPECT_TRUE(shown("Take the tag's operand"));
        }
    }
}

}  // namespace
