// A new user deletes in the demo's PB002 in the ladder editor, in a real
// terminal: a contact of a series (the contacts behind close up, the STL
// shows the statements tidied), a whole rung from its rail after the
// question, the rung back with Ctrl+Backspace, and a call box kept by
// answering No.  Leaving without saving keeps the block file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


TEST(LadderDeletion, NewUserDeletesAContactARungAndKeepsTheCallBox) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");
    const std::string original = testing_support::readFile(project + "/PB002.BIN");

    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::openDemoLadderBlock(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();

    // Down to the operand of U E 1.1 (STOP), once more onto its contact,
    // and Del: E 1.2 closes up behind E 1.0's group.
    terminal.keys({"Down", "Down"});
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "U    E  1.01")) << terminal.screen();
    terminal.keys({"Down", "DC"});
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "│E  1.00   E  1.02                                                     A  4.00"))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("├───┤ ├───┬───┤ ├──────────────")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "*  E  1.01   .STOP")) << terminal.screen();

    // "2 Display instruct. in STL": the rung's statements without U E 1.1;
    // "3 Display instruct. in LAD" brings the ladder back.
    ASSERT_TRUE(e2e::editorCommand(terminal, "2")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "STL")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":L    E  1.00   .START")) << terminal.screen();
    const std::vector<std::string> rung = {":L    E  1.00", ":O    A  4.00", ":U    E  1.02", ":=    A  4.00",
                                           ":LN   E  1.02"};
    std::vector<std::string> shown = e2e::rowsWithAny(terminal.screen(), rung);
    shown.resize(std::min(shown.size(), rung.size()));
    EXPECT_EQ(shown, rung) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), ":U    E  1.01")) << terminal.screen();
    ASSERT_TRUE(e2e::editorCommand(terminal, "3")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.02  ")) << terminal.screen();

    // Left along the rung to its rail, Del, Y: the whole rung goes and the
    // next one (LN E 1.2 to A 4.1 and A 4.2) comes first.
    terminal.keys({"Left", "Left", "Left", "DC"});
    ASSERT_TRUE(terminal.waitForScreen("Delete the whole rung? (Y/N) [Y]")) << terminal.screen();
    terminal.keys({"y", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Delete the whole rung?")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("│E  1.00   E  1.02  ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("│E  1.02      ", "A  4.01")) << terminal.screen();
    EXPECT_TRUE(contains(e2e::row(terminal.screen(), 4), "│E  1.02")) << terminal.screen();

    // Ctrl+Backspace (^H from this terminal), Y: the rung is back.
    terminal.keys({"C-h"});
    ASSERT_TRUE(terminal.waitForScreen("Restore the block as it was before the last change? (Y/N) [Y]"))
        << terminal.screen();
    terminal.keys({"y", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.02  ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│A  4.00  │")) << terminal.screen();

    // The call of FB010: End, then up into the call box; Del, N keeps it.
    terminal.keys({"End"});
    terminal.keys(std::vector<std::string>(8, "Up"));
    terminal.keys({"DC"});
    ASSERT_TRUE(terminal.waitForScreen("Delete the call box with its parameters? (Y/N) [Y]")) << terminal.screen();
    terminal.keys({"n", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Delete the call box")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("E  1.00   .START          ─X┤STRT   MOTR├X─ A  4.00   .MOTOR"))
        << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "│ FB 010    │")) << terminal.screen();

    // Exit without saving the block: the file stays as it was.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"Escape", "e"});
    ASSERT_TRUE(terminal.waitForScreen("Block PB002 has been changed. Save it? (Y/N) [Y]")) << terminal.screen();
    terminal.keys({"n", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    EXPECT_TRUE(testing_support::readFile(project + "/PB002.BIN") == original);
}

}  // namespace
