// The block header editor on the in-memory console: new blocks named on
// page 1 in both program kinds, the refusals of the name field, the type
// changes of a block with parameters, the parameter declarations of page 3
// with the statements that use them, blocks that may not be edited, the
// read-only attribute of a data block, the length of a data block when the
// editor is left, and the block symbol as other windows show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blockfiles.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "lang/messages.h"
#include "platform/calltrace.h"
#include "printout.h"
#include "programkind.h"
#include "projectblocks.h"
#include "shell/blockfile.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "terminalkeys.h"
#include "ui/ui.h"

namespace {

using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::screenRow;
using namespace testing_support::keys;

const plat::InputEvent kF2 = keyEvent(0, 60);
const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF4 = keyEvent(0, 62);
const plat::InputEvent kF5 = keyEvent(0, 63);
const plat::InputEvent kF6 = keyEvent(0, 64);
const plat::InputEvent kF7 = keyEvent(0, 65);

// The editor window's frame begins at screen column 10, row 1; the access
// text of a data block stands at its column 41 of row 2, the block name of
// the symbol at its column 26 of row 3.
constexpr int kWindowColumn = 10;
constexpr int kWindowRow = 1;
constexpr int kAccessColumn = kWindowColumn + 41;
constexpr int kAccessRow = kWindowRow + 2;
constexpr int kBlockNameColumn = kWindowColumn + 23 + 3;
constexpr int kBlockNameRow = kWindowRow + 3;

// An input position of a field that holds no character.
constexpr char kEmptyPosition = '\xB1';

// Declarations as stlImage takes them: the side in the high byte, the data
// type in the low byte.
constexpr uint16_t kLeftX = 0x0101;
constexpr uint16_t kRightB = 0x0202;

// Statements whose operand is a parameter of the block ("U =P", "= =P",
// "L =P" of a word); a bit parameter carries the bit number in the high
// byte.
Statement usesBit(uint16_t parameter) { return Statement{0x1000, parameter}; }
Statement assignsBit(uint16_t parameter) { return Statement{0x0800, parameter}; }
Statement loadsWord(uint16_t parameter) { return Statement{0x0408, parameter}; }

std::string text(const std::string& screen, int column, int row, size_t length) {
    return screenRow(screen, row).substr(static_cast<size_t>(column), length);
}

// The image followed by empty units.
std::vector<Statement> padded(std::vector<Statement> image, size_t empty) {
    image.resize(image.size() + empty);
    return image;
}

// Units as code and operand pairs, to be compared and printed.
using Units = std::vector<std::pair<uint16_t, uint16_t>>;
Units pairs(const std::vector<Statement>& units) {
    Units out;
    for (const Statement& s : units) out.emplace_back(s.code, s.operand);
    return out;
}

class HeaderEditor : public testing_support::BlockFileFixture {
protected:
    void TearDown() override {
        clearMessageLines();
        BlockFileFixture::TearDown();
    }

    // Runs the editor with the keys; at every wait the number of the
    // message on the message line is kept in `messages`.
    uint16_t run(std::vector<plat::InputEvent> keys) {
        messages.clear();
        helps.clear();
        feedKeys(std::move(keys), [this](int) {
            messages.push_back(lastMessageNumber());
            helps.push_back(g_currentHelpNumber);
        });
        const uint16_t result = editBlockHeader(0, context(), session());
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    bool shown(uint16_t number) const {
        return std::find(messages.begin(), messages.end(), number) != messages.end();
    }

    // The block of the name as the editors leave it: the image in the
    // context, unchanged since it was saved.
    void putBlock(const char* name, const std::vector<Statement>& image) {
        testing_support::putImage(context(), image);
        nameBlock(name);
        clearBlockModified();
    }
    // The block file of the name, written to the project and read.
    void loadBlock(const char* name, const std::string& file) {
        writeProjectFile(std::string(name) + ".BIN", file);
        nameBlock(name);
        ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), name), 1);
        clearBlockModified();
    }
    // A new, empty block, as the editor finds it after F5.
    void newBlock() {
        initBlockHeader(context(), session());
        clearBlockModified();
    }

    uint16_t word(int n) const {
        const Statement& unit = const_cast<HeaderEditor*>(this)->context().image[n / 2];
        return n % 2 ? unit.operand : unit.code;
    }
    Units units(int from, int to) {
        return pairs(std::vector<Statement>(context().image + from, context().image + to));
    }
    uint8_t typeByte(int n) { return static_cast<uint8_t>(context().statementTexts[0][n]); }

    std::vector<uint16_t> messages;
    std::vector<uint16_t> helps;  // the help number at every wait
};


// ---------------------------------------------------------------------------
// Page 1: new blocks and the block name
// ---------------------------------------------------------------------------

TEST_F(HeaderEditor, ANewBlockTakesTypeNumberAndFlagsFromItsName) {
    struct Case {
        uint16_t kind;
        const char* typed;
        const char* name;
        uint16_t word2, word3, word9;
    } cases[] = {
        // A data block: one type-table unit whose first type byte is 0xC0,
        // one data unit.
        {kFs, "d7", "DB007", 0x0187, 0x0007, 9 + 2},
        {kSt, "d12", "DB012", 0x0144, 0x080C, 7 + 2},
        // A program block: the header alone.
        {kFs, "o7", "OB007", 0x0094, 0x8007, 9},
        {kSt, "p255", "PB255", 0x0050, 0x20FF, 7},
        {kFs, "F1", "FB001", 0x0094, 0x4001, 9},
        {kSt, "s20", "SB020", 0x0050, 0x1014, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ProgramKind kind(c.kind);
        newBlock();
        EXPECT_EQ(run(typed(c.typed) + std::vector{kEnter, kEsc}), 1);
        // The "B" came by itself behind the letter.
        EXPECT_EQ(text(waitScreens.at(1), kBlockNameColumn, kBlockNameRow, 2),
                  std::string(1, c.name[0]) + "B");
        EXPECT_STREQ(session().lastBlockName, c.name);
        EXPECT_EQ(word(0), 0x5A5A);
        EXPECT_EQ(word(1), 0xA5A5);
        EXPECT_EQ(word(2), c.word2);
        EXPECT_EQ(word(3), c.word3);
        EXPECT_EQ(word(9), c.word9);
        EXPECT_EQ(context().statementCount, c.word9);
        EXPECT_EQ(isBlockModified(), 77);
        if (c.name[0] == 'D') {
            EXPECT_EQ(typeByte(0), 0xC0);
            EXPECT_EQ(typeByte(1), 0);
            // The padded name is what the symbol shows from now on.
            EXPECT_EQ(text(waitScreens.back(), kBlockNameColumn, kBlockNameRow, 5), c.name);
            EXPECT_EQ(text(waitScreens.back(), kAccessColumn, kAccessRow, 10), "READ/WRITE");
        }
    }
}

TEST_F(HeaderEditor, ANameThatIsNotABlockNameKeepsTheFieldOpen) {
    ProgramKind kind(kFs);
    struct Case {
        std::vector<plat::InputEvent> keys;
        uint16_t message;
    } cases[] = {
        {typed("x"), msg::kWrongBlockType},
        {typed("d256") + std::vector{kEnter}, msg::kNumberOutOfRange},
        {typed("db") + std::vector{kEnter}, msg::kNumberOutOfRange},
        {typed("o0") + std::vector{kEnter}, msg::kBlockNumberOutOfRange},
        {typed("f256") + std::vector{kEnter}, msg::kBlockNumberOutOfRange},
        {typed("p1x"), msg::kNumberOutOfRange},
    };
    for (const Case& c : cases) {
        newBlock();
        // Esc abandons the name; without a block name the field is left
        // for page 1, and Esc there leaves the editor.
        EXPECT_EQ(run(c.keys + std::vector{kEsc, kEsc}), 1);
        EXPECT_TRUE(shown(c.message)) << c.message;
        EXPECT_STREQ(session().lastBlockName, "");
        EXPECT_EQ(word(3), 0);
        EXPECT_EQ(word(9), g_headerUnits);
    }
}

TEST_F(HeaderEditor, AnExistingBlockFileIsReplacedOnlyAfterYes) {
    ProgramKind kind(kFs);
    writeProjectFile("OB003.BIN", testing_support::validBlockFile("OB003"));
    newBlock();
    // No: the field stays open with the name; Enter asks again, yes takes it.
    EXPECT_EQ(run(typed("o3") + std::vector{kEnter, kNo, kEnter, kEnter, kYes, kEnter, kEsc}), 1);
    EXPECT_TRUE(shown(msg::kReplaceBlockQuestion));
    EXPECT_EQ(messages.at(5), 0);
    EXPECT_EQ(text(waitScreens.at(5), kBlockNameColumn, kBlockNameRow, 3), "OB3");
    EXPECT_STREQ(session().lastBlockName, "OB003");
    EXPECT_EQ(word(3), 0x8003);

    newBlock();
    EXPECT_EQ(run(typed("o3") + std::vector{kEnter, kNo, kEnter, kEsc, kEsc}), 1);
    EXPECT_STREQ(session().lastBlockName, "");
    EXPECT_EQ(testing_support::readFile(projectFile("OB003.BIN")),
              testing_support::validBlockFile("OB003"));
}

TEST_F(HeaderEditor, ARenamedDataBlockKeepsItsTypeTableAndData) {
    for (uint16_t programKind : {kFs, kSt}) {
        SCOPED_TRACE(programKind);
        ProgramKind kind(programKind);
        loadBlock("DB007", testing_support::validBlockFile("DB007"));
        const uint16_t length = word(9);
        // Another letter is refused with 305; another number is taken.
        EXPECT_EQ(run(typed("p") + std::vector{kEsc}), 1);
        EXPECT_TRUE(shown(msg::kDataBlockTypeFixed));
        // Typed over the old name, as the field keeps it.
        EXPECT_EQ(run(typed("d008") + std::vector{kEnter, kEsc}), 1);
        EXPECT_STREQ(session().lastBlockName, "DB008");
        EXPECT_EQ(word(3), programKind == kFs ? 0x0008 : 0x0808);
        EXPECT_EQ(word(2) >> 8, 1);
        EXPECT_EQ(word(9), length);
        EXPECT_EQ(typeByte(0), 0xC0);
        EXPECT_EQ(word(2 * g_headerUnits), 0x1234);
    }
}

TEST_F(HeaderEditor, AFunctionBlockWithParametersBecomesAStandardFunctionBlockOnly) {
    ProgramKind kind(kFs);
    const std::vector<Statement> image = testing_support::stlImage(
        {usesBit(1), loadsWord(2), testing_support::stl("BE")}, {kLeftX, kRightB}, 0, 0x4005);
    putBlock("FB005", image);
    // P and O are refused with 309 and leave the name as it was (Esc
    // abandons the name typed and leaves); S is taken.
    EXPECT_EQ(run(typed("p") + std::vector{kEsc}), 1);
    EXPECT_TRUE(shown(msg::kParametersNeedFbOrSb));
    EXPECT_STREQ(session().lastBlockName, "FB005");
    EXPECT_EQ(units(0, static_cast<int>(image.size())), pairs(image));

    EXPECT_EQ(run(typed("o") + std::vector{kEsc}), 1);
    EXPECT_TRUE(shown(msg::kParametersNeedFbOrSb));
    EXPECT_STREQ(session().lastBlockName, "FB005");

    // A data block it can never become.
    EXPECT_EQ(run(typed("d") + std::vector{kEsc}), 1);
    EXPECT_TRUE(shown(msg::kDataBlockTypeFixed));

    EXPECT_EQ(run(typed("s") + std::vector{kEnter, kEsc}), 1);
    EXPECT_STREQ(session().lastBlockName, "SB005");
    EXPECT_EQ(word(3), 0x1005);
    EXPECT_EQ(word(2), 0x0294);
    // The declarations and statements are the FB's.
    const int end = static_cast<int>(image.size());
    EXPECT_EQ(units(g_headerUnits, end),
              pairs(std::vector<Statement>(image.begin() + g_headerUnits, image.end())));
    EXPECT_EQ(word(9), end);
}

// ---------------------------------------------------------------------------
// Page 2 and the ways out
// ---------------------------------------------------------------------------

TEST_F(HeaderEditor, Page2EditsTheEightCharacterNameInInsertMode) {
    ProgramKind kind(kSt);
    auto title = [this] {
        std::string text;
        for (int w = 10; w < 14; ++w) {
            text += static_cast<char>(word(w) >> 8);
            text += static_cast<char>(word(w) & 0xFF);
        }
        return text;
    };
    putBlock("PB009", testing_support::stlImage({testing_support::stl("BE")}, {}, 0, 0x2009));
    // Leaving upwards stores the name and goes to page 1.
    EXPECT_EQ(run(std::vector{kEnter} + typed("PUMP") + std::vector{kUp, kEsc}), 1);
    EXPECT_EQ(title(), "PUMP    ");
    EXPECT_EQ(isBlockModified(), 77);
    // Typed in front of it; Down on a block without parameters stays on
    // page 2.
    clearBlockModified();
    EXPECT_EQ(run(std::vector{kDown} + typed("2") + std::vector{kDown, kEsc}), 1);
    EXPECT_EQ(title(), "2PUMP   ");
    EXPECT_EQ(helps, (std::vector<uint16_t>{help::kHeaderProgramBlock, help::kHeaderTitle,
                                            help::kHeaderTitle, help::kHeaderTitle}));
    // Esc leaves without it.
    clearBlockModified();
    EXPECT_EQ(run(std::vector{kEnter} + typed("X") + std::vector{kEsc}), 1);
    EXPECT_EQ(title(), "2PUMP   ");
    // A name typed longer than the field keeps its beginning: the field stays
    // open on its last position, and the last character typed ends up there.
    putBlock("PB009", testing_support::stlImage({testing_support::stl("BE")}, {}, 0, 0x2009));
    EXPECT_EQ(run(std::vector{kEnter} + typed("VERYLONGNAME") + std::vector{kUp, kEsc}), 1);
    EXPECT_EQ(title(), "VERYLONE");
}

TEST_F(HeaderEditor, EveryWayOutClosesTheEditor) {
    ProgramKind kind(kFs);
    const uint16_t altP = kHotkeyCommandBase + 'P';
    const uint16_t altD = kHotkeyCommandBase + 'D';
    struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
        std::vector<uint16_t> helps;
    } cases[] = {
        {"Esc on page 1", {kEsc}, 1, {help::kHeaderProgramBlock}},
        {"a hotkey on page 1", {kAltP}, altP, {help::kHeaderProgramBlock}},
        {"a hotkey in the name", {keyEvent('s'), kAltD}, altD, {help::kHeaderProgramBlock, help::kHeaderProgramBlock}},
        {"a hotkey on page 2", {kEnter, kAltD}, altD, {help::kHeaderProgramBlock, help::kHeaderTitle}},
        {"Esc on page 3", {kEnter, kEnter, kEsc}, 1,
         {help::kHeaderProgramBlock, help::kHeaderTitle, help::kHeaderParameters}},
        {"a hotkey on page 3", {kEnter, kEnter, kAltP}, altP,
         {help::kHeaderProgramBlock, help::kHeaderTitle, help::kHeaderParameters}},
        {"a hotkey in a declaration", {kEnter, kEnter, keyEvent('B'), kAltP}, altP,
         {help::kHeaderProgramBlock, help::kHeaderTitle, help::kHeaderParameters,
          help::kHeaderParameters}},
    };
    const std::string before = screen();
    const std::vector<Statement> image = testing_support::stlImage(
        {usesBit(1), testing_support::stl("BE")}, {kLeftX}, 0, 0x4005);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock("FB005", image);
        g_currentHelpNumber = 77;
        EXPECT_EQ(run(c.keys), c.result);
        EXPECT_EQ(helps, c.helps);
        EXPECT_EQ(screen(), before);
        EXPECT_EQ(g_currentHelpNumber, 77);
        EXPECT_EQ(isInsertMode(), 0);
        EXPECT_EQ(units(0, static_cast<int>(image.size())), pairs(image));
        EXPECT_EQ(context().statementCount, word(9));
    }
}

TEST_F(HeaderEditor, AChangedBlockIsOfferedForSavingFirst) {
    ProgramKind kind(kFs);
    const std::vector<Statement> image =
        testing_support::stlImage({testing_support::stl("BE")}, {}, 0, 0x2009);
    putBlock("PB009", image);
    markBlockModified();
    const std::string before = screen();
    // Esc in the question: the editor does not open.
    EXPECT_EQ(run({kEsc}), 0);
    EXPECT_TRUE(shown(msg::kSaveBlockQuestion));
    EXPECT_EQ(waitScreens.at(0).find("Edit Block Header"), std::string::npos);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(isBlockModified(), 77);
    // No: the editor opens on the block, which counts as unchanged.
    EXPECT_EQ(run({kNo, kEnter, kEsc}), 1);
    EXPECT_NE(waitScreens.at(2).find("Edit Block Header"), std::string::npos);
    EXPECT_EQ(isBlockModified(), 0);
    EXPECT_EQ(units(0, static_cast<int>(image.size())), pairs(image));
}

// ---------------------------------------------------------------------------
// Page 3: parameter declarations and the statements that use them
// ---------------------------------------------------------------------------

// FB005 of the fail-safe kind: P1 and P2 on the left, P3 on the right, and
// statements that use P1, P2 (a bit of it too) and P3, beside statements
// whose operand 2 is no parameter: a constant, a jump and a block call.
class Parameters : public HeaderEditor {
protected:
    void SetUp() override {
        HeaderEditor::SetUp();
        image = testing_support::stlImage(
            {usesBit(2), assignsBit(2), usesBit(0x0302), usesBit(1), loadsWord(3),
             testing_support::stl("L KF 2"), testing_support::stl("SPA 2"),
             testing_support::stl("CAL FB 2"), testing_support::stl("BE")},
            {kLeftX, kLeftX, kRightB}, 0, 0x4005);
        putBlock("FB005", image);
    }
    // Keys from page 1 to the declaration at the index on page 3.
    static std::vector<plat::InputEvent> toDeclaration(int index) {
        std::vector<plat::InputEvent> keys{kEnter, kEnter};
        keys.insert(keys.end(), static_cast<size_t>(index), kDown);
        return keys;
    }
    // The operand words of the statements.
    std::vector<uint16_t> operands() {
        std::vector<uint16_t> out;
        for (int u = blockCodeStart(context()); u < word(9); ++u) out.push_back(context().image[u].operand);
        return out;
    }

    ProgramKind kind_{kFs};
    std::vector<Statement> image;
};

TEST_F(Parameters, InsertingInFrontOfAParameterRenumbersItsUsersAndDeletingTurnsThemBack) {
    const std::vector<uint16_t> before = {2, 2, 0x0302, 1, 3, 2, 2, 2, 0};
    ASSERT_EQ(operands(), before);

    // F2 on P2: a left-side declaration in its place, typed "X" and named.
    EXPECT_EQ(run(toDeclaration(1) + std::vector{kF2} + typed("XNEW") + std::vector{kEnter, kEsc}), 1);
    EXPECT_EQ(word(2) >> 8, 4);
    EXPECT_EQ(word(9), image[4].operand + 2);
    EXPECT_EQ(context().statementCount, word(9));
    EXPECT_EQ(context().image[g_headerUnits + 2].code, kLeftX);
    EXPECT_EQ(context().image[g_headerUnits + 3].code, 'N' << 8 | 'E');
    EXPECT_EQ(context().image[g_headerUnits + 3].operand, 'W' << 8);
    EXPECT_EQ(operands(), (std::vector<uint16_t>{3, 3, 0x0303, 1, 4, 2, 2, 2, 0}));
    EXPECT_EQ(isBlockModified(), 77);

    // F4 on it: the block is as it was.
    clearBlockModified();
    EXPECT_EQ(run(toDeclaration(1) + std::vector{kF4, kEsc}), 1);
    EXPECT_EQ(units(0, static_cast<int>(image.size()) + 2),
              pairs(padded(image, 2)));
    EXPECT_EQ(context().statementCount, image[4].operand);
}

TEST_F(Parameters, ANewDeclarationWithoutTypeGoesWithEsc) {
    // F3 puts a right-side one in front of P3; a second insertion while it
    // has no type is refused with 222; Esc removes it, a second Esc leaves.
    EXPECT_EQ(run(toDeclaration(0) + std::vector{kF3, kF2, kEsc, kEsc}), 1);
    EXPECT_TRUE(shown(msg::kInsertionNotPossible));
    EXPECT_EQ(units(0, static_cast<int>(image.size()) + 2),
              pairs(padded(image, 2)));
}

// A declaration read without a type is taken for a new one only while no
// statement uses it.
TEST_F(HeaderEditor, EscRemovesNoDeclarationThatIsInUse) {
    ProgramKind kind(kFs);
    const std::vector<Statement> image = testing_support::stlImage(
        {usesBit(1), usesBit(2), testing_support::stl("BE")}, {0x0100, kLeftX}, 0, 0x4005);
    putBlock("FB005", image);
    EXPECT_EQ(run({kEnter, kEnter, kEsc}), 1);
    EXPECT_EQ(units(0, static_cast<int>(image.size())), pairs(image));
    EXPECT_EQ(isBlockModified(), 0);
}

TEST_F(Parameters, AParameterInUseKeepsItsTypeAndCannotBeDeleted) {
    // P1: F4 gives 307; typing the type letter B gives 308, its own X is
    // taken; Esc then leaves with the entry as it was.
    EXPECT_EQ(run(toDeclaration(0) + std::vector{kF4} + typed("b") + std::vector{kEsc}), 1);
    EXPECT_TRUE(shown(msg::kUsedParameterDeleted));
    EXPECT_TRUE(shown(msg::kUsedParameterType));
    EXPECT_EQ(units(0, static_cast<int>(image.size())), pairs(image));

    EXPECT_EQ(run(toDeclaration(0) + typed("XIN") + std::vector{kEnter, kEsc}), 1);
    EXPECT_FALSE(shown(msg::kUsedParameterType));
    EXPECT_EQ(context().image[g_headerUnits].code, kLeftX);
    EXPECT_EQ(context().image[g_headerUnits + 1].code, 'I' << 8 | 'N');
}

}  // namespace

TEST_F(Parameters, AnEntryNeedsATypeLetterAndANameOfItsOwn) {
    struct Case {
        const char* typed;
        bool enter;
        uint16_t message;
    } cases[] = {
        {"Q", false, msg::kWrongParameterType},
        {"X", true, msg::kParameterWithoutName},
        {"XP1", true, msg::kParameterNameTwice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        putBlock("FB005", image);
        // The refused entry stays a new one without type: Esc removes it,
        // a second Esc leaves.
        std::vector<plat::InputEvent> keys = toDeclaration(0) + std::vector{kF2} + typed(c.typed);
        if (c.enter) keys.push_back(kEnter);
        EXPECT_EQ(run(keys + std::vector{kEsc, kEsc}), 1);
        EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(units(0, static_cast<int>(image.size()) + 2), pairs(padded(image, 2)));
    }
}

// F2 puts a left-side declaration at the cursor but never behind the first
// right-side one; F3 a right-side one at the cursor when that lies behind
// the first right-side one, else in front of it (at the end without one).
TEST_F(HeaderEditor, NewDeclarationsKeepTheLeftSideFirst) {
    ProgramKind kind(kFs);
    struct Case {
        std::vector<uint16_t> declarations;
        int cursor;
        bool right;
        int index;
    } cases[] = {
        {{kLeftX, kLeftX, kRightB, kRightB}, 0, false, 0},
        {{kLeftX, kLeftX, kRightB, kRightB}, 1, false, 1},
        {{kLeftX, kLeftX, kRightB, kRightB}, 3, false, 2},
        {{kLeftX, kLeftX, kRightB, kRightB}, 4, false, 2},
        {{kLeftX, kLeftX, kRightB, kRightB}, 0, true, 2},
        {{kLeftX, kLeftX, kRightB, kRightB}, 3, true, 3},
        {{kLeftX, kLeftX, kRightB, kRightB}, 4, true, 4},
        {{kLeftX, kLeftX}, 0, true, 2},
        {{kRightB}, 1, false, 0},
        {{}, 0, false, 0},
        {{}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.declarations.size() << " declarations, cursor "
                                        << c.cursor << (c.right ? " F3" : " F2"));
        putBlock("FB005", testing_support::stlImage({testing_support::stl("BE")}, c.declarations, 0, 0x4005));
        std::vector<plat::InputEvent> keys{kEnter, kEnter};
        keys.insert(keys.end(), static_cast<size_t>(c.cursor), kDown);
        keys.push_back(c.right ? kF3 : kF2);
        keys = keys + typed(c.right ? "QQQQB" : "XQQQQ") + std::vector{kEnter, kEsc};
        EXPECT_EQ(run(keys), 1);
        ASSERT_EQ(word(2) >> 8, c.declarations.size() + 1);
        const Statement* declaration = context().image + g_headerUnits + 2 * c.index;
        EXPECT_EQ(declaration[0].code, c.right ? kRightB : kLeftX);
        EXPECT_EQ(declaration[1].code, 'Q' << 8 | 'Q');
        EXPECT_EQ(declaration[1].operand, 'Q' << 8 | 'Q');
    }
}

// Ctrl+PgDn, as the terminal sends it, takes the cursor behind the last
// declaration (F3 adds a right-side one at the end there), Ctrl+PgUp to
// the first (F2 adds a left-side one in front of all).
TEST_F(HeaderEditor, CtrlPgDnAndCtrlPgUpGoToTheEndAndTheFirstDeclaration) {
    ProgramKind kind(kFs);
    using testing_support::terminalKeys;
    namespace terminal = testing_support::terminal;
    const struct {
        const char* what;
        std::vector<plat::InputEvent> keys;
        int index;
    } cases[] = {
        {"Ctrl+PgDn, F3", terminalKeys(terminal::kCtrlPgDn) + std::vector{kF3} + typed("QQQQB"), 4},
        {"Down three times, Ctrl+PgUp, F2",
         std::vector{kDown, kDown, kDown} + terminalKeys(terminal::kCtrlPgUp) + std::vector{kF2} + typed("XQQQQ"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putBlock("FB005", testing_support::stlImage({testing_support::stl("BE")}, {kLeftX, kLeftX, kRightB, kRightB}, 0,
                                                    0x4005));
        EXPECT_EQ(run(std::vector{kEnter, kEnter} + c.keys + std::vector{kEnter, kEsc}), 1);
        ASSERT_EQ(word(2) >> 8, 5);
        const Statement* declaration = context().image + g_headerUnits + 2 * c.index;
        EXPECT_EQ(declaration[1].code, 'Q' << 8 | 'Q');
        EXPECT_EQ(declaration[1].operand, 'Q' << 8 | 'Q');
    }
}

TEST_F(HeaderEditor, InsertionStopsAt64DeclarationsAndBefore521Units) {
    ProgramKind kind(kFs);
    // 64 declarations: the symbol scrolls to the last, and F2 gives 222.
    putBlock("FB005", testing_support::stlImage({testing_support::stl("BE")},
                                                std::vector<uint16_t>(64, kLeftX), 0, 0x4005));
    std::vector<plat::InputEvent> keys{kEnter, kEnter};
    keys.insert(keys.end(), 63, kDown);
    EXPECT_EQ(run(keys + std::vector{kF2, kEsc}), 1);
    EXPECT_TRUE(shown(msg::kInsertionNotPossible));
    EXPECT_NE(waitScreens.back().find("X\xB4Pp"), std::string::npos);
    EXPECT_EQ(word(2) >> 8, 64);

    // Word 9 + 2 reaching 521 gives 218; one unit less is taken.
    for (int length : {519, 518}) {
        SCOPED_TRACE(length);
        const int statements = length - g_headerUnits - 2;
        putBlock("FB005", testing_support::stlImage(
                              std::vector<Statement>(static_cast<size_t>(statements), testing_support::stl("BE")),
                              {kLeftX}, 0, 0x4005));
        ASSERT_EQ(word(9), length);
        EXPECT_EQ(run(std::vector{kEnter, kEnter, kF2} + typed("XNEW") + std::vector{kEnter, kEsc}), 1);
        EXPECT_EQ(shown(msg::kBlockLimitExceeded), length == 519);
        EXPECT_EQ(word(9), length == 519 ? 519 : 520);
        EXPECT_EQ(context().statementCount, word(9));
    }
}

// ---------------------------------------------------------------------------
// Blocks that may not be edited, and the read-only attribute
// ---------------------------------------------------------------------------

TEST_F(HeaderEditor, ABlockThatMayNotBeEditedIsLeftOrReplacedByANewOne) {
    ProgramKind kind(kFs);
    struct Case {
        const char* what;
        uint8_t flags;
        uint16_t word1;
        uint16_t message;
    } cases[] = {
        {"approved", 0x9C, 0xA5A5, msg::kApprovedNotEditable},
        {"locked", 0x96, 0xA5A5, msg::kLockedNotEditable},
        {"marked", 0x94, 0x02A6, msg::kMarkedNotEditable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Statement> image =
            testing_support::stlImage({testing_support::stl("BE")}, {}, c.flags, 0x2009);
        image[0].operand = c.word1;
        // Any key but F5 leaves the block as it is.
        putBlock("PB009", image);
        EXPECT_EQ(run({kEnter}), 1);
        EXPECT_EQ(messages, std::vector<uint16_t>{c.message});
        EXPECT_EQ(text(waitScreens.at(0), kBlockNameColumn, kBlockNameRow, 5), "PB009");
        EXPECT_STREQ(session().lastBlockName, "PB009");
        EXPECT_EQ(units(0, static_cast<int>(image.size())), pairs(image));
        EXPECT_EQ(isBlockModified(), 0);

        // F5 starts a new block, and page 1 asks for its name.
        putBlock("PB009", image);
        EXPECT_EQ(run(std::vector{kF5} + typed("p10") + std::vector{kEnter, kEsc}), 1);
        EXPECT_EQ(text(waitScreens.at(1), kBlockNameColumn, kBlockNameRow, 5),
                  std::string(5, kEmptyPosition));
        EXPECT_STREQ(session().lastBlockName, "PB010");
        EXPECT_EQ(word(1), 0xA5A5);
        EXPECT_EQ(word(2), 0x0094);
        EXPECT_EQ(word(3), 0x200A);
        EXPECT_EQ(word(9), g_headerUnits);
    }
}

TEST_F(HeaderEditor, F6AndF7MakeADataBlockReadOnlyOrReadWrite) {
    for (uint16_t programKind : {kFs, kSt}) {
        SCOPED_TRACE(programKind);
        ProgramKind kind(programKind);
        loadBlock("DB007", testing_support::validBlockFile("DB007"));
        const uint16_t flags = word(2);
        // F6, F7 and F6 on page 1, then F7 on page 2.
        EXPECT_EQ(run({kF6, kF7, kF6, kEnter, kF7, kEsc}), 1);
        EXPECT_EQ(helps.at(0), help::kHeaderDataBlock);
        ASSERT_EQ(waitScreens.size(), 6u);
        const char* shownAccess[] = {"READ/WRITE", "READ ONLY ", "READ/WRITE", "READ ONLY ",
                                     "READ ONLY ", "READ/WRITE"};
        for (size_t i = 0; i < waitScreens.size(); ++i)
            EXPECT_EQ(text(waitScreens[i], kAccessColumn, kAccessRow, 10), shownAccess[i]) << i;
        EXPECT_EQ(word(2), flags);
        EXPECT_EQ(isBlockModified(), 77);

        clearBlockModified();
        EXPECT_EQ(run({kF6, kEsc}), 1);
        EXPECT_EQ(word(2), flags | 0x10);
    }
}

TEST_F(HeaderEditor, F6AndF7LeaveAProgramBlockAlone) {
    ProgramKind kind(kSt);
    loadBlock("PB001", testing_support::validBlockFile("PB001"));
    const uint16_t flags = word(2);
    EXPECT_EQ(run({kF6, kF7, kEsc}), 1);
    for (const std::string& screen : waitScreens)
        EXPECT_EQ(text(screen, kAccessColumn, kAccessRow, 10), std::string(10, ' '));
    EXPECT_EQ(word(2), flags);
    EXPECT_EQ(isBlockModified(), 0);
}

// ---------------------------------------------------------------------------
// The length of a data block
// ---------------------------------------------------------------------------

// DB010 with a type table of `typeUnits` units whose first `used` type bytes
// are KH, and `dataUnits` units of data words 0x1111, 0x2222, ... for the
// used ones and zero behind them.
std::string dataBlockFile(uint8_t typeUnits, int used, int dataUnits) {
    const uint16_t kind = g_programKind;
    std::vector<uint16_t> words = testing_support::blockHeader(
        testing_support::dataBlockFlags(kind), typeUnits, kind == kFs ? 0x000A : 0x080A);
    std::string types(4u * typeUnits, '\0');
    for (int i = 0; i < used; ++i) types[static_cast<size_t>(i)] = '\xC0';
    for (size_t i = 0; i < types.size(); i += 2)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(types[i]) |
                                              static_cast<uint8_t>(types[i + 1]) << 8));
    for (int i = 0; i < 2 * dataUnits; ++i)
        words.push_back(i < used ? static_cast<uint16_t>(0x1111 * (i + 1)) : 0);
    testing_support::sealImage(words, true);
    return testing_support::blockFile(kind, words);
}

TEST_F(HeaderEditor, ADataBlockLeavesWithTheLengthOfItsUsedDataWords) {
    struct Case {
        const char* what;
        uint8_t typeUnits;
        int used;
        int dataUnits;
        bool changed;
        uint16_t typeUnitsAfter;  // word 2's high byte
        int dataUnitsAfter;
    } cases[] = {
        {"consistent", 2, 5, 3, false, 2, 3},
        // Too long or too short for its data words: the length follows the
        // type table, the data words stay.
        {"longer than its data", 2, 5, 5, true, 2, 3},
        {"type table larger than its data words need", 3, 5, 3, false, 3, 3},
        {"shorter than its data", 2, 5, 2, true, 2, 3},
        // No used data word: the layout of a new data block.
        {"without used data", 1, 0, 2, true, 1, 1},
        {"empty", 0, 0, 0, true, 1, 1},
    };
    for (uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (programKind == kFs ? " FS" : " ST"));
            loadBlock("DB010", dataBlockFile(c.typeUnits, c.used, c.dataUnits));
            EXPECT_EQ(run({kEsc}), 1);
            EXPECT_EQ(isBlockModified() != 0, c.changed);
            EXPECT_EQ(word(2) >> 8, c.typeUnitsAfter);
            const int length = g_headerUnits + c.typeUnitsAfter + c.dataUnitsAfter;
            EXPECT_EQ(word(9), length);
            EXPECT_EQ(context().statementCount, length);

            // Saved and read again, the block has its data words.
            ASSERT_EQ(transferBlockFile(kTransferSave | kTransferBlock, context(), session(), "DB010"), 1);
            ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB010"), 1);
            EXPECT_EQ(word(9), length);
            for (int i = 0; i < 2 * c.dataUnitsAfter; ++i) {
                const uint16_t expected =
                    i < c.used && i < 2 * c.dataUnits ? static_cast<uint16_t>(0x1111 * (i + 1)) : 0;
                EXPECT_EQ(word(2 * g_headerUnits + i), expected) << "data word " << i;
            }
            EXPECT_EQ(checkDataBlockLength(context()), 1);
            if (c.used == 0) {
                EXPECT_EQ(typeByte(0), 0xC0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The block symbol on other windows
// ---------------------------------------------------------------------------

// FB012 of the fail-safe kind with its name, a time stamp, a check word
// and declarations of both sides in mixed order, one of a type without
// letter.
std::vector<Statement> symbolBlock() {
    using testing_support::parameterDeclaration;
    const std::vector<uint16_t> words = testing_support::programImage(
        0x400C,
        {parameterDeclaration(1, 1, "EIN"), parameterDeclaration(4, 2, "WERT"),
         parameterDeclaration(2, 1, "BYTE"), parameterDeclaration(3, 1, "BAD"),
         parameterDeclaration(8, 2, "ZEIT"), parameterDeclaration(16, 2, "DBNR")},
        {{0xF400, 0}}, 0, "MOTOR 1");
    std::vector<Statement> image;
    for (size_t i = 0; i + 1 < words.size(); i += 2) image.push_back(Statement{words[i], words[i + 1]});
    image[2].operand = 0xBEEF;                                            // check word
    image[3] = Statement{2026 << 5 | 12, 15 << 11 | 9 << 6 | 41};  // 15.12.26 09:41
    return image;
}

TEST_F(HeaderEditor, TheBlockSymbolMatchesItsSnapshot) {
    ProgramKind kind(kFs);
    putBlock("FB012", symbolBlock());
    session().pageLength = 70;
    int16_t lines = 5;
    int16_t row = 2;
    uint16_t page = 1;
    // With skip nothing is drawn.
    EXPECT_EQ(showBlockHeader(0, context(), session(), 1, lines, row, page), 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(lines, 5);

    EXPECT_EQ(showBlockHeader(0, context(), session(), 0, lines, row, page), 1);
    // Six lines above the parameters, three pairs of them, the bottom line.
    EXPECT_EQ(row, 2 + 10);
    EXPECT_EQ(lines, 5 + 10);
    EXPECT_EQ(page, 1);
    std::string drawn;
    for (int r = 2; r < row; ++r) drawn += screenRow(screen(), r) + "\n";
    testing_support::expectGolden("headereditor_symbol.txt", drawn);
    EXPECT_EQ(screenRow(screen(), row), std::string(80, ' '));
}

// On printed pages the symbol breaks where the page's footer begins: the
// footer, a new page and its header come before the next line.
TEST_F(HeaderEditor, TheBlockSymbolGoesOnOverPageBreaks) {
    ProgramKind kind(kFs);
    putBlock("FB012", symbolBlock());
    SessionRecord& s = session();
    s.pageLength = 10;
    s.pageWidth = 80;
    s.hardcopyHeader = 1;
    s.headerLines = 3;
    s.hardcopyFooter = 1;
    s.footerLines = 2;

    // Without a print job no new page can begin: 0 after the footer.
    int16_t lines = 0;
    int16_t row = 5;
    uint16_t page = 1;
    EXPECT_EQ(showBlockHeader(0, context(), s, 0, lines, row, page), 0);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(page, 1);

    auto record = std::make_shared<testing_support::RecordedOutput>();
    setPrintOutputOpener([record] { return testing_support::recordingSink(record); });
    g_printOutputKind = kPrintToDevice;
    std::strcpy(g_printDeviceName, "RECORDER");
    ASSERT_EQ(openPrintOutput(kOpenPrintOutput, s), 1);
    ASSERT_EQ(startPrinterJob(s), 1);
    uint16_t handle = kWinPrinterPage;
    ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 80, 10), 1);
    const auto window = static_cast<int16_t>(handle);
    lines = 0;
    row = 5;
    page = 1;
    EXPECT_EQ(showBlockHeader(window, context(), s, 0, lines, row, page), 1);
    // Three lines on page 1, five on page 2, two on page 3.
    EXPECT_EQ(lines, 10);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(row, 3 + 2);
    openPrintOutput(kClosePrintOutput, s);
    setPrintOutputOpener({});
    g_printOutputKind = 0;
    g_printDeviceName[0] = '\0';
    win_close(window);
}
