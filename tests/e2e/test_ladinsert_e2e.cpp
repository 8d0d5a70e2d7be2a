// A new user draws logic into the demo's PB002 in the ladder editor, in a
// real terminal: a new rung of two contacts and an output above the block
// end, a branch under its first contact, and a second rung that calls
// FB010 with its four parameters.  The block is saved, shown in STL,
// loaded again in LAD, and its file holds exactly the statements drawn.
// And a branch from the rail closed behind an OR group of a block typed
// in STL: kept as drawn, saved, and read again as its statements.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


std::string statusLine(e2e::Tmux& terminal) { return e2e::row(terminal.screen(), 0); }

// From anywhere in the block to the head row of the block-end box's rung:
// End to the grid's end below the box, Up over the box's bottom edge onto
// the box, Up once more to its head.
bool toBlockEndRungHead(e2e::Tmux& terminal) {
    terminal.keys({"End", "Up", "Up"});
    if (!e2e::waitUntil([&] { return contains(statusLine(terminal), "     BE "); })) return false;
    terminal.keys({"Up"});
    return e2e::waitUntil([&] { return !contains(statusLine(terminal), "     BE "); });
}

// The operand dialog is open below or beside an element.
bool dialogOpen(e2e::Tmux& terminal) { return terminal.waitForScreen("│▒▒▒▒▒▒▒▒▒▒."); }

// Types an operand into the open dialog and takes it; a tag offered for
// it is taken too.
void enterOperand(e2e::Tmux& terminal, const std::string& operand) {
    terminal.text(operand);
    terminal.keys({"Enter"});
}

// Presses the key, one press at a time, until the screen shows the text
// (at most `presses` times); each press is waited for by the cursor or the
// screen changing.
bool pressUntilShown(e2e::Tmux& terminal, const std::string& key, const std::string& text, int presses) {
    for (int i = 0; i < presses; ++i) {
        const std::string screen = terminal.screen();
        if (contains(screen, text)) return true;
        const std::string before = terminal.cursor() + screen;
        terminal.keys({key});
        if (!e2e::waitUntil([&] { return terminal.cursor() + terminal.screen() != before; })) return false;
    }
    return terminal.waitForScreen(text);
}

TEST(LadderInsertion, NewUserDrawsRungsABranchAndACallIntoTheDemoBlock) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");

    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::openDemoLadderBlock(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();

    // On the block end's rung head F7 starts a new rung above it with a
    // contact, F8 adds a break contact, F10 "=" its output.
    ASSERT_TRUE(toBlockEndRungHead(terminal)) << terminal.screen();
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen("└───┤ ├────")) << terminal.screen();
    terminal.keys({"F8"});
    ASSERT_TRUE(terminal.waitForScreen("└───┤ ├───────┤/├────")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("Operations")) << terminal.screen();
    terminal.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Operations")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("(=)──┤")) << terminal.screen();

    // Three operand dialogs, one per element, left to right.
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "E 1.0");
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "│E  1.00")) << terminal.screen();
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "E 1.1");
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "│E  1.00   E  1.01")) << terminal.screen();
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "A 2.0");
    ASSERT_TRUE(terminal.waitForRowWith("│E  1.00   E  1.01", "A  2.00")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "=    A  2.00")) << terminal.screen();
    // The rung's operand list names the demo's tags.
    EXPECT_TRUE(terminal.waitForScreen("*  E  1.01   .STOP")) << terminal.screen();

    // Left along the rung to its rail (it stops there), F2 opens a branch
    // under the first contact, F7 draws a contact in it, F3 closes it.
    terminal.keys(std::vector<std::string>(20, "Left"));
    terminal.keys({"F2", "F7", "F3"});
    ASSERT_TRUE(terminal.waitForScreen("├───┤ ├───┬───┤/├")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("└───┤ ├───┘")) << terminal.screen();
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "E 1.2");
    ASSERT_TRUE(terminal.waitForScreen("│E  1.02  │")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "O    E  1.02")) << terminal.screen();

    // A second new rung: F7 and F10 "CALC" (the menu opens on "=" now),
    // its contact, the block called and the four parameters.
    ASSERT_TRUE(toBlockEndRungHead(terminal)) << terminal.screen();
    terminal.keys({"F7"});
    ASSERT_TRUE(terminal.waitForScreen("└───┤ ├────")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("Operations")) << terminal.screen();
    terminal.keys({"Right", "Right", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Operations")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("(CAL)")) << terminal.screen();
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "E 1.3");
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "│E  1.03")) << terminal.screen();
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "FB 10");
    ASSERT_TRUE(terminal.waitForScreen("Parameter:")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│ CONVEY    │")) << terminal.screen();
    enterOperand(terminal, "E 1.4");
    ASSERT_TRUE(terminal.waitForScreen("E  1.04                   ─X┤STRT")) << terminal.screen();
    enterOperand(terminal, "E 1.5");
    ASSERT_TRUE(terminal.waitForScreen("E  1.05                   ─X┤STOP")) << terminal.screen();
    enterOperand(terminal, "E 1.6");
    ASSERT_TRUE(terminal.waitForScreen("E  1.06                   ─X┤GRD")) << terminal.screen();
    enterOperand(terminal, "A 2.1");
    ASSERT_TRUE(terminal.waitForScreen("MOTR├X─ A  2.01")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Parameter:")) << terminal.screen();

    // "Save block".
    ASSERT_TRUE(e2e::editorCommand(terminal, "S")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Block PB002 exists already. Overwrite it?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();

    // "2 Display instruct. in STL": the statements drawn, in front of BE.
    ASSERT_TRUE(e2e::editorCommand(terminal, "2")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "STL")) << terminal.screen();
    terminal.keys({"NPage"});
    ASSERT_TRUE(terminal.waitForScreen(":CALC FB 010")) << terminal.screen();
    const std::vector<std::string> drawn = {
        ":L    E  1.00   .START", ":O    E  1.02   .GUARD", ":UN   E  1.01   .STOP", ":=    A  2.00",
        ":L    E  1.03",         ":CALC FB 010",           "E  1.04",                "E  1.05",
        "E  1.06",               ":BE"};
    EXPECT_EQ(e2e::rowsWithAny(terminal.screen(), drawn), drawn) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("E  1.04", "├X─A  2.01")) << terminal.screen();

    // "3 Display instruct. in LAD" back to the ladder, out of the editor,
    // and PB002 loaded again: it draws as it was left.
    ASSERT_TRUE(e2e::editorCommand(terminal, "3")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "LAD")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("P-BLOCKs")) << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();
    terminal.keys({"End"});
    ASSERT_TRUE(terminal.waitForScreen("E  1.04                   ─X┤STRT   MOTR├X─ A  2.01")) << terminal.screen();
    ASSERT_TRUE(pressUntilShown(terminal, "Up", "│E  1.00   E  1.01  ", 30)) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "│E  1.02  │")) << screen;
    EXPECT_TRUE(contains(e2e::rowWith(screen, "│E  1.00   E  1.01"), "A  2.00")) << screen;
    EXPECT_TRUE(contains(e2e::rowWith(screen, "├───┤ ├───┬───┤/├"), "(=)──┤")) << screen;

    // Exit.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"Escape", "e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The block file: the demo's PB002 with the eleven statements drawn in
    // front of its BE (statement units of a code and an operand word: the
    // code's opcode with the operand area, E 0x20, A 0x30, FB 0x40 for a
    // call; an input or output bit as 32 x byte + bit), its length word
    // (header word 9, in units) eleven more, and eleven more empty
    // statement texts of 16 bytes behind the code.  The stamp and check
    // word (words 5 to 7) are masked; the check word as saved is checked
    // against the bytes as saved.
    using testing_support::Unit;
    const std::vector<Unit> added = {
        {0x0420, 0x20},  // L E 1.0
        {0x1420, 0x22},  // O E 1.2
        {0x1021, 0x21},  // UN E 1.1
        {0x0830, 0x40},  // = A 2.0
        {0x0420, 0x23},  // L E 1.3
        {0xEC42, 0x0A},  // CALC FB 10
        {0x7D6A, 0x04},  // its parameter header: four lines
        {0xC120, 0x24},  // E 1.4
        {0xC120, 0x25},  // E 1.5
        {0xC120, 0x26},  // E 1.6
        {0xC230, 0x41},  // A 2.1
    };
    std::string expected = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/demo/PB002.BIN");
    constexpr size_t kFileHeader = 32;
    constexpr size_t kBlockEnd = 0x94;  // the BE statement of the demo's PB002
    ASSERT_EQ(testing_support::wordAt(expected, kBlockEnd), 0xF400);
    const uint16_t length = testing_support::wordAt(expected, kFileHeader + 18);
    ASSERT_EQ(kFileHeader + 4u * length, 0x9Cu);  // the code ends behind BE and its end mark
    std::string units;
    for (const Unit& u : added) {
        testing_support::appendWord(units, u.code);
        testing_support::appendWord(units, u.operand);
    }
    expected.insert(kBlockEnd, units);
    const uint16_t newLength = static_cast<uint16_t>(length + added.size());
    expected[kFileHeader + 18] = static_cast<char>(newLength & 0xFF);
    expected[kFileHeader + 19] = static_cast<char>(newLength >> 8);
    expected.append(16 * added.size(), '\0');

    std::string saved = testing_support::readFile(project + "/PB002.BIN");
    saved = testing_support::maskedBlockFile(saved, testing_support::kFs);
    ASSERT_EQ(saved.size(), expected.size());
    for (size_t at = kFileHeader + 10; at < kFileHeader + 16; ++at) saved[at] = expected[at] = 0;
    EXPECT_TRUE(saved == expected);
}

// A new PB005 typed in STL: L E 1.0, U(, LN E 1.1, O E 1.2, ), = A 4.0,
// BE.  In LAD, Home and Down to the rail of the rung's line, F2 twice
// opens a branch below the O contact's row, F7 and F8 draw a normally open
// and a normally closed contact, F3 closes the branch behind the OR group.
// The branch stays as drawn; the block is saved, its file holds the branch
// as an O( term behind the group's bracket, and loaded again it draws the
// same and reads so in STL.
TEST(LadderInsertion, ABranchClosedBehindAnOrGroupIsKeptSavedAndReadAgain) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");

    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startDemo(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::makeBlockInHeaderEditor(terminal, "P", "5", "BRANCH", "PB005")) << terminal.screen();
    ASSERT_TRUE(e2e::openBlockEditorOnLastBlock(terminal)) << terminal.screen();

    // The statements, each line typed and taken with Enter.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"LE1.0", ":L    E  1.00"}, {"U(", ":U("}, {"LNE1.1", ":LN   E  1.01"}, {"OE1.2", ":O    E  1.02"},
        {")", ":)"},               {"=A4.0", ":=    A  4.00"}, {"BE", ":BE"}};
    for (const auto& [typed, shown] : lines) {
        terminal.text(typed);
        terminal.keys({"Enter"});
        ASSERT_TRUE(terminal.waitForScreen(shown)) << typed << "\n" << terminal.screen();
    }

    // "3 Display instruct. in LAD"; the branch drawn and its two operands.
    ASSERT_TRUE(e2e::editorCommand(terminal, "3")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB005", "LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│         └───┤ ├───┘")) << terminal.screen();
    terminal.keys({"Home", "Down", "F2", "F2", "F7", "F8", "F3"});
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "E 1.3");
    ASSERT_TRUE(terminal.waitForScreen("│E  1.03 ")) << terminal.screen();
    ASSERT_TRUE(dialogOpen(terminal)) << terminal.screen();
    enterOperand(terminal, "E 1.4");
    ASSERT_TRUE(terminal.waitForScreen("│E  1.03   E  1.04  │")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("▒▒▒▒▒▒▒▒▒▒.")) << terminal.screen();
    // Below the OR group, joined where the group joins its line.
    const std::vector<std::string> drawing = {"├───┤ ├───┬───┤/├───┬──", "│         └───┤ ├───┤",
                                              "│E  1.03   E  1.04  │", "└───┤ ├───────┤/├───┘"};
    EXPECT_EQ(e2e::rowsWithAny(terminal.screen(), drawing), drawing) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "Nothing can be inserted")) << terminal.screen();

    // "Save block".
    ASSERT_TRUE(e2e::editorCommand(terminal, "S")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    // Its statement units (code and operand word, low byte first; an input
    // or output bit as 32 x byte + bit) in this order.
    using testing_support::Unit;
    const std::vector<Unit> statements = {
        {0x0420, 0x20},  // L E 1.0
        {0x1200, 0x00},  // U(
        {0x0421, 0x21},  // LN E 1.1
        {0x1420, 0x22},  // O E 1.2
        {0x4C00, 0x00},  // )
        {0x1600, 0x00},  // O(
        {0x0420, 0x23},  // L E 1.3
        {0x1021, 0x24},  // UN E 1.4
        {0x4C00, 0x00},  // )
        {0x0830, 0x80},  // = A 4.0
        {0xF400, 0x00},  // BE
    };
    std::string units;
    for (const Unit& u : statements) {
        testing_support::appendWord(units, u.code);
        testing_support::appendWord(units, u.operand);
    }
    EXPECT_NE(testing_support::readFile(project + "/PB005.BIN").find(units), std::string::npos);

    // Out of the editor and PB005 loaded again: the branch as it was
    // drawn, and in STL the statements.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen(" 001 002 005 ")) << terminal.screen();
    terminal.keys({"Right", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("P-BLOCKs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB005", "LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("└───┤ ├───────┤/├───┘")) << terminal.screen();
    EXPECT_EQ(e2e::rowsWithAny(terminal.screen(), drawing), drawing) << terminal.screen();
    ASSERT_TRUE(e2e::editorCommand(terminal, "2")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB005", "STL")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":BE")) << terminal.screen();
    const std::vector<std::string> read = {":L    E  1.00", ":U(", ":LN   E  1.01", ":O    E  1.02", ":)", ":O(",
                                           ":L    E  1.03", ":UN   E  1.04", ":)", ":=    A  4.00", ":BE"};
    EXPECT_EQ(e2e::rowsWithAny(terminal.screen(), read), read) << terminal.screen();

    // Exit.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"Escape", "e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
