// A block's first life as a new user meets it in a real terminal: made in
// the header editor, saved past the structure question, chosen again in the
// block selection and loaded, and remembered after Exit; and the commonest
// block of the demo, a call and BE typed in a row.
#include <gtest/gtest.h>

#include <string>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

TEST(StandardBlock, NewUserMakesSavesAndLoadsAProgramBlock) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/mixer");

    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();

    // "Header editor": P gives "PB" by itself, 7 becomes 007, then the name.
    ASSERT_TRUE(e2e::makeBlockInHeaderEditor(terminal, "P", "7", "MIXER", "PB007")) << terminal.screen();

    // "Save block": the block holds no statement, so the structure check
    // asks; yes writes it.
    terminal.keys({"Down", "Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("structure error")) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/mixer/PB007.BIN"));
    const std::string file = testing_support::readFile(folder.file("projects/mixer/PB007.BIN"));
    // Byte for byte with its stamp masked; the check word as saved is the
    // word sum of the block.
    testing_support::expectGolden("e2e_PB007_ST.BIN",
                                  testing_support::maskedBlockFile(file, testing_support::kSt));

    // "Load block" > "Select PB": the selection window lists 007; Enter
    // loads it and the statement list editor opens on it, in front of
    // everything else; Esc leaves it.
    terminal.keys({"Up", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Select PB")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("P-BLOCKs")) << terminal.screen();
    EXPECT_TRUE(contains(e2e::rowWith(terminal.screen(), "007"), "007")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitUntilGone("P-BLOCKs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Proj.:mixer")) << terminal.screen();
    EXPECT_TRUE(e2e::waitUntil([&] { return contains(e2e::row(terminal.screen(), 0), "PB007"); }))
        << terminal.screen();
    EXPECT_TRUE(terminal.waitUntilGone("Settings")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("Last block : PB007")) << terminal.screen();

    // Exit ends cleanly and the settings remember the block.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    for (const char* name : e2e::kWorkFiles) EXPECT_FALSE(folder.exists(name)) << name;
    const std::string settings = testing_support::readFile(folder.file("PV_KST.SET"));
    EXPECT_TRUE(contains(settings, project)) << settings;
    EXPECT_TRUE(contains(settings, "PB007")) << settings;
}

// A new OB002 in the demo as `make run` gives it: "CAL PB 1" Enter draws
// the call's box and puts the cursor on the empty line behind it, so "BE"
// Enter goes there; the block is saved and shows both statements when it
// is opened again.
TEST(DemoBlock, ACallAndBeTypedInARowGiveBothStatements) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(e2e::startDemo(terminal)) << terminal.screen();

    ASSERT_TRUE(e2e::makeBlockInHeaderEditor(terminal, "O", "2", "CALLS", "OB002")) << terminal.screen();
    ASSERT_TRUE(e2e::openBlockEditorOnLastBlock(terminal)) << terminal.screen();

    // The call of PB001 "LAMP": its box takes rows 2 to 9, the empty line
    // behind it row 10, where the cursor stands in the mnemonic column.
    terminal.text("CALPB1");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("LAMP")) << terminal.screen();
    EXPECT_TRUE(e2e::waitUntil([&] { return terminal.cursor() == "6,10"; }))
        << terminal.cursor() << "\n" << terminal.screen();
    terminal.text("BE");
    terminal.keys({"Enter"});
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "     :BE")) << terminal.screen();
    std::string screen = terminal.screen();
    EXPECT_EQ(e2e::rowsWithAny(screen, {":CAL  PB 001", "LAMP", ":BE"}),
              (std::vector<std::string>{":CAL  PB 001", "LAMP", ":BE"}))
        << screen;
    EXPECT_FALSE(contains(screen, "BEL")) << screen;
    EXPECT_TRUE(contains(e2e::row(screen, 10), ":BE")) << screen;

    // "Save block" takes it as it stands; opened again it shows both.
    ASSERT_TRUE(e2e::editorCommand(terminal, "S")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("build/demo/OB002.BIN"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();
    terminal.keys({"b"});
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    ASSERT_TRUE(e2e::waitForWholeRow(terminal, "     :BE")) << terminal.screen();
    screen = terminal.screen();
    EXPECT_TRUE(contains(e2e::row(screen, 1), ":CAL  PB 001")) << screen;
    EXPECT_TRUE(contains(e2e::row(screen, 10), ":BE")) << screen;

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

}  // namespace
