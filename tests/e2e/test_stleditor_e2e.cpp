// A new user's first statement list in a real terminal: a block made in the
// header editor, statements typed with a new tag and a long text, one
// deleted in line mode, a call of FB010 with its two parameters, block and
// allocation table saved from the command menu; after a new start the
// block is the last block again and the editor shows it as typed.  The
// deleted statement comes back with Ctrl+Backspace as the terminal sends
// it, and is deleted again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "programkind.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// FB010 "VALVE" with a left bit parameter OPEN and a right bit parameter
// DONE, as the program writes a standard function block.
std::string fb010() {
    testing_support::ProgramKind kind(testing_support::kSt);
    std::vector<uint16_t> words = testing_support::programImage(
        0x400A, {testing_support::parameterDeclaration(1, 1, "OPEN"), testing_support::parameterDeclaration(1, 2, "DONE")},
        {{0xF400, 0}}, 0, "VALVE");
    testing_support::sealImage(words, false);
    return testing_support::blockFile(testing_support::kSt, words);
}

// Types a statement line and Enter, and waits for the cursor's new line.
void typeLine(e2e::Tmux& terminal, const std::vector<std::string>& parts, const std::string& shown) {
    for (const std::string& part : parts) {
        if (part == "Right")
            terminal.keys({"Right"});
        else
            terminal.text(part);
    }
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(shown)) << terminal.screen();
}

TEST(StlEditor, NewUserTypesSavesAndReloadsAStatementList) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    const std::string project = folder.file("projects/plant");

    ASSERT_TRUE(e2e::startInNewStandardProject(terminal, folder, project)) << terminal.screen();
    folder.write("projects/plant/FB010.BIN", fb010());

    // "Header editor": OB 1 named MAIN.
    ASSERT_TRUE(e2e::makeBlockInHeaderEditor(terminal, "O", "1", "MAIN", "OB001")) << terminal.screen();

    // "Block editor" opens OB001 on its one empty statement.
    ASSERT_TRUE(e2e::openBlockEditorOnLastBlock(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("OB001")) << terminal.screen();

    // U E 1.0 with the new tag START and its long text; = A 4.0; U E 1.1.
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"UE1.0", "Right", "START", "Right", "Start button"}, "Start button"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"=A4.0"}, "A  04.00"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"UE1.1"}, "E  01.01"));
    // Up to U E 1.1; line mode (Left), Del deletes it, Right leaves.
    terminal.keys({"Up", "Left", "DC", "Right"});
    ASSERT_TRUE(terminal.waitUntilGone("E  01.01")) << terminal.screen();
    // Ctrl+Backspace, which this terminal (Backspace DEL) sends as ^H,
    // brings it back after the question; line mode and Del take it away
    // once more, so that the block goes on as before.
    terminal.keys({"C-h"});
    ASSERT_TRUE(terminal.waitForScreen("deleted statements here again")) << terminal.screen();
    terminal.text("y");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen(":U    E  01.01")) << terminal.screen();
    terminal.keys({"Left", "DC", "Right"});
    ASSERT_TRUE(terminal.waitUntilGone("E  01.01")) << terminal.screen();

    // The call of FB010 gets its box and the cursor the line behind it; Up
    // and Up go to its right and its left parameter; the two parameters;
    // BE behind the box.
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"CALFB10"}, "VALVE"));
    terminal.keys({"Up", "Up"});
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"E1.2"}, "E  01.02"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"A4.2"}, "A  04.02"));
    ASSERT_NO_FATAL_FAILURE(typeLine(terminal, {"BE"}, ":BE"));

    // F9: "Save block", then "Save allocation Table".
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.text("S");
    ASSERT_TRUE(terminal.waitForScreen("Saved.")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("projects/plant/OB001.BIN"));
    terminal.keys({"F9"});
    ASSERT_TRUE(terminal.waitForScreen("COMMANDS")) << terminal.screen();
    terminal.text("a");
    ASSERT_TRUE(terminal.waitUntilGone("COMMANDS")) << terminal.screen();

    // Esc leaves the editor; Exit.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);

    // The block file, byte for byte with its stamp masked; the check word
    // as saved is the word sum of the block.
    const std::string file = testing_support::readFile(folder.file("projects/plant/OB001.BIN"));
    testing_support::expectGolden("e2e_OB001_ST.BIN",
                                  testing_support::maskedBlockFile(file, testing_support::kSt));
    // The allocation list holds the new tag with its long text.
    const std::string list = testing_support::readFile(folder.file("projects/plant/PLANT.ZWL"));
    EXPECT_TRUE(contains(list, "START")) << list.size();
    EXPECT_TRUE(contains(list, "Start button")) << list.size();

    // A new start opens the project with OB001 as the last block, and the
    // editor shows what was typed.
    terminal.start(e2e::programLine("./zlkvg ST"));
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    ASSERT_TRUE(e2e::openOfflinePulldown(terminal)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Last block : OB001")) << terminal.screen();
    terminal.keys({"Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":BE")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(e2e::rowWith(screen, ":U    E  01.00"), ".START            Start button")) << screen;
    EXPECT_TRUE(contains(screen, ":=    A  04.00")) << screen;
    EXPECT_FALSE(contains(screen, "E  01.01")) << screen;
    EXPECT_TRUE(contains(screen, ":CAL  FB 010")) << screen;
    EXPECT_TRUE(contains(e2e::rowWith(screen, "OPEN"), "E  01.02")) << screen;
    EXPECT_TRUE(contains(e2e::rowWith(screen, "OPEN"), "A  04.02")) << screen;
    EXPECT_TRUE(contains(screen, ":BE")) << screen;
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

}  // namespace
