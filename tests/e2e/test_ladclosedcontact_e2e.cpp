// A new user starts a rung with a normally closed contact in the ladder
// editor, in a real terminal on the demo project: a new PB010 in LAD, F8,
// F10 "=" and the operands E 1.0 and A 4.0.  The statement list shows the
// LN and its output; with BE typed there the block is saved, its file
// holds exactly these statements, and loaded again in LAD the contact is
// still normally closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

TEST(LadderClosedContact, NewUserStartsARungWithANormallyClosedContactSavesAndReopensIt) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");

    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startDemoInLadder(terminal, e2e::kPassword)) << terminal.screen();

    // "Header editor": a new PB010 named CLOSED; "Block editor" opens it
    // in LAD on its empty rung.
    ASSERT_TRUE(e2e::openHeaderEditor(terminal)) << terminal.screen();
    terminal.text("PB010");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("block's name")) << terminal.screen();
    terminal.text("CLOSED");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("CLOSED")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Edit Block Header")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Last block : PB010")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("PB010", "LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("8 ─┤/├─")) << terminal.screen();

    // F8 draws the normally closed contact from the rail; F10 "=" (third
    // in the first column of the operations menu) ends the rung.
    terminal.keys({"F8"});
    ASSERT_TRUE(terminal.waitForScreen("└───┤/├────")) << terminal.screen();
    terminal.keys({"F10"});
    ASSERT_TRUE(terminal.waitForScreen("Operations")) << terminal.screen();
    terminal.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("Operations")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("└───┤/├─────")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("(=)──┤")) << terminal.screen();

    // The contact's dialog opens below it, then the output's.
    ASSERT_TRUE(terminal.waitForScreen("│▒▒▒▒▒▒▒▒▒▒.")) << terminal.screen();
    terminal.text("E1.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "│E  1.00")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("│▒▒▒▒▒▒▒▒▒▒.")) << terminal.screen();
    terminal.text("A4.0");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("│E  1.00", "A  4.00")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("└───┤/├────", "(=)──┤")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "not permitted")) << terminal.screen();

    // "2 Display instruct. in STL": LN E 1.0 and its output.
    ASSERT_TRUE(e2e::editorCommand(terminal, "2")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB010", "STL")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":LN   E  1.00")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":=    A  4.00")) << terminal.screen();

    // BE on the empty line behind the output (the cursor comes from the
    // output, which the status line names until it has left it), and
    // "Save block".
    ASSERT_TRUE(terminal.waitForRowWith("PB010", "A  4.00")) << terminal.screen();
    terminal.keys({"Down"});
    ASSERT_TRUE(e2e::waitUntil([&] { return !contains(e2e::row(terminal.screen(), 0), "A  4.00"); }))
        << terminal.screen();
    terminal.text("BE");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(":BE")) << terminal.screen();
    const std::vector<std::string> statements = {":LN   E  1.00", ":=    A  4.00", ":BE"};
    EXPECT_EQ(e2e::rowsWithAny(terminal.screen(), statements), statements) << terminal.screen();
    ASSERT_TRUE(e2e::editorCommand(terminal, "S")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("build/demo/PB010.BIN"));

    // Back to LAD ("3"), out of the editor, and PB010 loaded again from
    // its file: the contact is still normally closed.
    ASSERT_TRUE(e2e::editorCommand(terminal, "3")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("PB010", "LAD")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("P-BLOCKs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(" 001 002 010 ")) << terminal.screen();
    terminal.keys({"Right", "Right", "Enter"});
    ASSERT_TRUE(terminal.waitForRowWith("PB010", "LAD")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("└───┤/├────", "(=)──┤")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("│E  1.00", "A  4.00")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("Block End")) << terminal.screen();

    // Exit.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();
    terminal.keys({"Escape", "e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The block file: the header of PB010 "CLOSED" and its statements, LN
    // E 1.0 (L's opcode with the negation bit and the input area 0x20, the
    // bit as 32 x byte + bit), = A 4.0 (the output area 0x30), BE and the
    // empty statement (0xF820) the editor keeps behind it, then their empty
    // statement texts.  The stamp and check
    // word are masked; the check word as saved is checked against the
    // bytes as saved.
    testing_support::ProgramKind kind(testing_support::kFs);
    const std::vector<testing_support::Unit> units = {{0x0421, 0x0020}, {0x0830, 0x0080}, {0xF400, 0x0000}, {0xF820, 0x0000}};
    const std::vector<uint16_t> image = testing_support::programImage(0x200A, {}, units, 0, "CLOSED");
    const size_t count = image.size() / 2;
    const std::string expected =
        testing_support::blockFile(testing_support::kFs, image, testing_support::statementTexts(count, count - 1, {}));
    const std::string saved =
        testing_support::maskedBlockFile(testing_support::readFile(project + "/PB010.BIN"), testing_support::kFs);
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected);
}

}  // namespace
