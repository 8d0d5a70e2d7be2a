// The ladder diagram as a new user meets it in a real terminal, with the
// keys that take a modifier: in the demo's PB002 Shift+Tab puts the cursor
// to column 0 of its line (Tab to the coil), Ctrl+PgDn and Ctrl+PgUp go
// from segment to segment; a block whose O contact stands inside the AND
// term behind an O alone opens in LAD with its three parallel contacts;
// Enter on the block end that a deleted call box leaves behind is read
// once, and the editor waits for the next key; and on-line, Shift+F10 turns the tags of the ladder status view on and
// off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "laddergen.h"
#include "ladderstatussteps.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


std::string statusLine(e2e::Tmux& terminal) { return e2e::row(terminal.screen(), 0); }

// The screen cursor's column.
std::string cursorColumn(e2e::Tmux& terminal) {
    const std::string at = terminal.cursor();
    return at.substr(0, at.find(','));
}

// A fail-safe program block of the statements, as the program writes one.
std::string programBlock(uint16_t identity, const std::vector<std::string>& texts) {
    testing_support::ProgramKind kind(testing_support::kFs);
    std::vector<testing_support::Unit> units;
    for (const std::string& text : texts) {
        const Statement statement = testing_support::ladderStatement(text);
        units.push_back({statement.code, statement.operand});
    }
    const std::vector<uint16_t> image = testing_support::programImage(identity, {}, units);
    const size_t count = image.size() / 2;
    return testing_support::blockFile(testing_support::kFs, image,
                                      testing_support::statementTexts(count, count - 1, {}));
}

// Esc out of the ladder editor and the Off-line menu, "Exit".
void leaveEditorAndProgram(e2e::Tmux& terminal, const e2e::ProgramFolder& folder) {
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(LadderKeysE2e, ShiftTabAndTheSegmentKeysMoveTheCursorInPb002) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::openDemoLadderBlock(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Command")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("SEG000")) << terminal.screen();

    // Down to "U E 1.01" on the first rung's element row.
    terminal.keys({"Down", "Down", "Down"});
    ASSERT_TRUE(e2e::waitUntil([&] { return contains(statusLine(terminal), "U    E  1.01"); })) << terminal.screen();
    const std::string row = terminal.cursor().substr(terminal.cursor().find(','));
    EXPECT_NE(cursorColumn(terminal), "0");

    // Shift+Tab: column 0 of the line; Tab: the coil in column 15 and its
    // operand on the status line; Shift+Tab: column 0 again.
    terminal.keys({"BTab"});
    EXPECT_TRUE(e2e::waitUntil([&] { return terminal.cursor() == "0" + row; })) << terminal.cursor();
    terminal.keys({"Tab"});
    EXPECT_TRUE(e2e::waitUntil([&] { return contains(statusLine(terminal), "=    A  4.00"); })) << terminal.screen();
    EXPECT_NE(cursorColumn(terminal), "0");
    terminal.keys({"BTab"});
    EXPECT_TRUE(e2e::waitUntil([&] { return terminal.cursor() == "0" + row; })) << terminal.cursor();

    // Ctrl+PgDn to the second segment, Ctrl+PgUp back to the first.
    terminal.keys({"C-NPage"});
    EXPECT_TRUE(e2e::waitUntil([&] { return contains(statusLine(terminal), "SEG001"); })) << terminal.screen();
    terminal.keys({"C-PPage"});
    EXPECT_TRUE(e2e::waitUntil([&] { return contains(statusLine(terminal), "SEG000"); })) << terminal.screen();

    leaveEditorAndProgram(terminal, folder);
}

// PB004: L E 1.0, O, U E 1.1, O E 1.2, = A 1.0: the O E 1.2 inside the
// AND term behind the O alone makes three contacts in parallel.
TEST(LadderKeysE2e, AnOContactInsideTheTermBehindAnOAloneOpensInLad) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    folder.write("build/demo/PB004.BIN", programBlock(0x2004, {"L E 1.0", "O", "U E 1.1", "O E 1.2", "= A 1.0", "BE"}));
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(e2e::chooseLadderPresentation(terminal)) << terminal.screen();
    ASSERT_TRUE(e2e::loadBlockOffline(terminal, "p", "P-BLOCKs", {"Right", "Right"})) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("PB004")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("└───┤ ├───┘")) << terminal.screen();
    const std::string shown = terminal.screen();
    EXPECT_TRUE(contains(statusLine(terminal), "LAD")) << shown;
    EXPECT_TRUE(contains(shown, "├───┤ ├───┬───")) << shown;
    EXPECT_TRUE(contains(shown, "├───┤ ├───┤")) << shown;
    EXPECT_TRUE(contains(shown, "(=)──┤")) << shown;
    for (const char* operand : {"│E  1.00", "│E  1.01", "│E  1.02"}) EXPECT_TRUE(contains(shown, operand)) << operand;

    leaveEditorAndProgram(terminal, folder);
}

// A new OB003 typed in STL as a call of FB010 with its parameters left
// open and BE, shown in LAD: Home, Down onto the box, Del, Enter (Yes),
// and Enter on the block end left behind.  The editor then waits for the
// next key: Esc leaves it.
TEST(LadderKeysE2e, EnterOnTheBlockEndOfADeletedCallBoxLeavesTheEditorReadingKeys) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startDemo(terminal)) << terminal.screen();

    ASSERT_TRUE(e2e::makeBlockInHeaderEditor(terminal, "O", "3", "CALLS", "OB003")) << terminal.screen();
    ASSERT_TRUE(e2e::openBlockEditorOnLastBlock(terminal)) << terminal.screen();
    terminal.text("CALFB10");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(":CAL  FB 010")) << terminal.screen();
    terminal.text("BE");
    terminal.keys({"Enter"});
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "     :BE")) << terminal.screen();

    // F9, 3: the block in LAD, the call box above the block end.
    ASSERT_TRUE(e2e::editorCommand(terminal, "3")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("OB003", "LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│ FB 010    │")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Block End")) << terminal.screen();

    terminal.keys({"Home", "Down", "DC"});
    ASSERT_TRUE(terminal.waitForScreen("Delete the call box with its parameters? (Y/N) [Y]")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("│ FB 010    │")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Block End")) << terminal.screen();
    terminal.keys({"Enter"});

    // Esc is read and leaves the editor.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"Escape", "e"});
    ASSERT_TRUE(terminal.waitForScreen("Block OB003 has been changed. Save it? (Y/N) [Y]")) << terminal.screen();
    terminal.keys({"n", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(LadderKeysE2e, ShiftF10TurnsTheTagsOfTheLadderStatusOnAndOff) {
    sim::Simulator controller;  // fail-safe, station 1
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::holdDemoPb002(controller, folder);
    ASSERT_TRUE(controller.start());

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();

    // The ladder status of PB002, the operands over its contacts.
    ASSERT_TRUE(e2e::openLastBlockInLadderStatus(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();

    // Shift+F10: the tags; Shift+F10 again: the operands.
    terminal.keys({"S-F10"});
    EXPECT_TRUE(terminal.waitForScreen("│.START    .STOP     .GUARD")) << terminal.screen();
    terminal.keys({"S-F10"});
    EXPECT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();
    EXPECT_TRUE(terminal.waitUntilGone("│.START    .STOP     .GUARD")) << terminal.screen();

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("DynInfo")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal, "ON-LINE")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
    EXPECT_TRUE(controller.takeVerdicts().empty());
}

}  // namespace
