// A new user gives a contact of the demo's PB002 a new operand, tag and
// long text in the ladder editor's operand dialog, in a real terminal: the
// dialog below the contact, the rung's operand list and the tags shown
// above the contacts follow; a changed operand given up with Esc stays as
// it was; the block is saved and shown in STL; the allocation list is
// saved at exit.
#include <gtest/gtest.h>

#include <string>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;


TEST(LadderOperandEntry, NewUserGivesAContactANewOperandTagAndLongText) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");

    e2e::Tmux terminal(80, 25, folder.path());
    // LAD as the presentation language, then PB002.
    ASSERT_TRUE(e2e::openDemoLadderBlock(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.01   E  1.02")) << terminal.screen();

    // Down from the segment row to the operands of the first rung: the
    // cursor on U E 1.1 (STOP).
    terminal.keys({"Down", "Down"});
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "U    E  1.01")) << terminal.screen();

    // "E" typed there opens the dialog below the contact, its arrow on the
    // top frame, with the operand, its tag and long text; "01.05" follows.
    terminal.keys({"E"});
    ASSERT_TRUE(terminal.waitForScreen("Stop button, opens to stop▒")) << terminal.screen();
    EXPECT_TRUE(contains(e2e::row(terminal.screen(), 7), "┌────↑")) << terminal.screen();
    terminal.text("01.05");
    ASSERT_TRUE(terminal.waitForScreen("│E  01.05▒▒.STOP")) << terminal.screen();

    // Tab to the tag, a new tag over STOP, Tab to the long text, a new one
    // over the old, Enter.
    terminal.keys({"Tab"});
    terminal.text("BELTSTOP");
    terminal.keys({"Tab"});
    terminal.text("Belt stop switch");
    for (int i = 0; i < 30; ++i) terminal.keys({"DC"});
    ASSERT_TRUE(terminal.waitForScreen(".BELTSTOP▒▒▒▒▒▒   Belt stop switch▒")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.05   E  1.02")) << terminal.screen();
    // The rung's operand list: E 1.05 with its tag in its place, STOP gone.
    EXPECT_TRUE(terminal.waitForScreen("*  E  1.05   .BELTSTOP         Belt stop switch")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), ".STOP ")) << terminal.screen();

    // "1 Display operands/tags": the new tag above the contact; and back.
    ASSERT_TRUE(e2e::editorCommand(terminal, "1")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│.START    .BELTSTOP .GUARD")) << terminal.screen();
    ASSERT_TRUE(e2e::editorCommand(terminal, "1")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│E  1.00   E  1.05   E  1.02")) << terminal.screen();

    // The next contact, U E 1.2: a changed operand, then Esc twice leaves
    // it as it was.
    terminal.keys({"Right"});
    ASSERT_TRUE(terminal.waitForRowWith("PB002", "U    E  1.02")) << terminal.screen();
    terminal.keys({"E"});
    ASSERT_TRUE(terminal.waitForScreen("Guard door closed▒")) << terminal.screen();
    terminal.text("01.07");
    ASSERT_TRUE(terminal.waitForScreen("│E  01.07▒▒.GUARD")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("│E  01.02▒▒.GUARD")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Guard door closed▒")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "│E  1.00   E  1.05   E  1.02")) << terminal.screen();

    // "Save block".
    ASSERT_TRUE(e2e::editorCommand(terminal, "S")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Overwrite it?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();

    // "2 Display instruct. in STL": the changed statement with its tag.
    ASSERT_TRUE(e2e::editorCommand(terminal, "2")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":U    E  1.05   .BELTSTOP         Belt stop switch")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone(":U    E  1.05")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();

    // Exit: the changed allocation table is saved.
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("The allocation table has been changed. Save it?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The block: byte for byte the demo's PB002 but for its check word and
    // stamp (block words 5 to 7, file bytes 42 to 47, which the saved file
    // must carry right) and the operand word of U E 1.1 (file bytes 82 and
    // 83), now E 1.5.
    std::string saved = testing_support::readFile(project + "/PB002.BIN");
    testing_support::maskedBlockFile(saved, testing_support::kFs);
    std::string expected = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/demo/PB002.BIN");
    ASSERT_EQ(saved.size(), expected.size());
    ASSERT_EQ(expected.substr(82, 2), std::string("\x21\x00", 2));
    expected.replace(82, 2, std::string("\x25\x00", 2));
    for (size_t at = 42; at < 48; ++at) saved[at] = expected[at] = 0;
    EXPECT_TRUE(saved == expected);
    const std::string list = testing_support::readFile(project + "/DEMO.ZWL");
    EXPECT_TRUE(contains(list, "BELTSTOP")) << list;
    EXPECT_TRUE(contains(list, "Belt stop switch")) << list;
}

}  // namespace
