// The ladder editor as a new user meets it in a real terminal, on a copy
// of the demo project: LAD chosen as the presentation, PB002 opened with
// its rungs, the cursor moved, tags shown, an operand and a line found,
// the block saved, the switch to STL and back; FB010, which cannot be
// drawn, opening in STL; and PB002 printed in LAD into a file of the
// project.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


// The editor's status line: the top row of the screen.
std::string statusLine(e2e::Tmux& terminal) { return e2e::row(terminal.screen(), 0); }

// Presses the keys and waits until the status line is another than before.
bool statusChangesWith(e2e::Tmux& terminal, const std::vector<std::string>& keys) {
    const std::string before = statusLine(terminal);
    terminal.keys(keys);
    return e2e::waitUntil([&] { return statusLine(terminal) != before; });
}

TEST(LadderEditor, NewUserOpensMovesSavesSwitchesAndPrintsALadderBlock) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    // "Default settings" > "LAD" as the presentation language.
    ASSERT_TRUE(e2e::chooseLadderPresentation(terminal)) << terminal.screen();

    // PB002 opens in the ladder editor: its rungs with their contacts and
    // coils, the operands above the elements.
    ASSERT_TRUE(e2e::loadBlockOffline(terminal, "p", "P-BLOCKs", {"Right"})) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Command")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("PB002")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("┤/├")) << terminal.screen();
    for (const char* text : {"├───┤ ├───┬───┤ ├", "(=)──┤", "│E  1.00   E  1.01   E  1.02", "│A  4.00  │"})
        EXPECT_TRUE(e2e::contains(terminal.screen(), text)) << text << "\n" << terminal.screen();

    // The cursor keys move the cursor: the status line names what is under
    // it: the rung head (nothing), the first contact's link row, Tab to
    // the coil, a page down, the segment row at the top, the end row.
    for (const char* key : {"Down", "Down", "Tab", "PageDown", "Home", "End"})
        EXPECT_TRUE(statusChangesWith(terminal, {key})) << key << "\n" << terminal.screen();

    // "1 Display operands/tags" at the top: the tags above the first
    // rung's contacts, then the operands again.
    terminal.keys({"Home", "F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"1"});
    ASSERT_TRUE(terminal.waitForScreen("│.START    .STOP     .GUARD")) << terminal.screen();
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"1"});
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();

    // "Locate operand" A 4.1, the lamp of the second rung: the cursor on
    // it, its operand on the status line.
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Locate operand")) << terminal.screen();
    terminal.text("A4.1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Search direction")) << terminal.screen();
    terminal.text("d");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("found")) << terminal.screen();
    terminal.text("n");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("found")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("PB002", "A  4.01")) << terminal.screen();

    // "Position on line no." 12: U E 1.1 of the first rung.
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"P"});
    ASSERT_TRUE(terminal.waitForScreen("Line ")) << terminal.screen();
    terminal.text("12");
    terminal.keys({"Enter"});
    EXPECT_TRUE(terminal.waitForRowWith("PB002", "E  1.01")) << terminal.screen();

    // "Save block".
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"S"});
    ASSERT_TRUE(terminal.waitForScreen("Overwrite it?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();

    // "2 Display instruct. in STL", and back with the statement-list
    // editor's "3 Display instruct. in LAD"; Esc.
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"2"});
    ASSERT_TRUE(terminal.waitForScreen(":CAL  FB 010")) << terminal.screen();
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.keys({"3"});
    ASSERT_TRUE(terminal.waitUntilGone(":CAL  FB 010")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("┤ ├")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();

    // The saved block is the demo's, its stamp masked.
    EXPECT_TRUE(testing_support::maskedBlockFile(testing_support::readFile(project + "/PB002.BIN"),
                                                 testing_support::kFs) ==
                testing_support::maskedBlockFile(
                    testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/demo/PB002.BIN"),
                    testing_support::kFs));

    // FB010 cannot be drawn: message 49, and it opens in STL.
    ASSERT_TRUE(e2e::loadBlockOffline(terminal, "f", "F-BLOCKs", {})) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("cannot be shown in LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":U     = STRT")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();

    // "Print block in LAD" > "Select PB" > PB002, "All", into the project's
    // file.
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print block in LAD")) << terminal.screen();
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("Select PB")) << terminal.screen();
    terminal.keys({"P"});
    ASSERT_TRUE(terminal.waitForScreen("P-BLOCKs")) << terminal.screen();
    terminal.keys({"Right", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Partially")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(e2e::acceptDefaultPageTemplates(terminal)) << terminal.screen();
    std::string printed;
    ASSERT_TRUE(e2e::waitUntil([&] {
        printed = testing_support::readFile(project + "/druck_PJ.tmp");
        return contains(printed, "Block End");
    })) << terminal.screen();
    // The contacts as code page 850 bytes, the operands above them.
    EXPECT_TRUE(contains(printed, "\xB4 \xC3")) << printed;
    EXPECT_TRUE(contains(printed, "E  1.00   E  1.01   E  1.02")) << printed;

    // The printout comes back to the LAD print menu: Esc closes it and then
    // the Documentation pull-down, and "e" on the bar ends the program.
    ASSERT_TRUE(terminal.waitUntilGone("Printing")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Print all PBs")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Print all PBs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Page header editor")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Page header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
