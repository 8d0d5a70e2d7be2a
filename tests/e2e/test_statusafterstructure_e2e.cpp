// "Display variables" after the project program structure served as the
// block chooser of the dynamic program display, in a real terminal against
// the controller simulator: the demo project started fail-safe, its
// program structure shown once from the documentation (so that it is
// saved), then on-line "Dynamic program display", "Block selection",
// "Project program structure", Enter on OB101 (its statement-list status),
// Esc, and "Display variables".  The status table stands on a clean work
// window: nothing of the tree's heading, rule or roots is left beside or
// between its heads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ladderstatussteps.h"
#include "sim/simulator.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::row;

// The row without its trailing blanks.
std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(StatusAfterStructure, TheVariableStatusStandsOnACleanWindowAfterTheTreeChoseABlock) {
    sim::Simulator controller;  // fail-safe, station 1
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    // The controller holds the demo's program.
    const struct {
        const char* name;
        uint8_t type;
        uint8_t number;
    } blocks[] = {{"OB101", 0x80, 101}, {"FB010", 0x40, 10}, {"PB001", 0x20, 1},
                  {"PB002", 0x20, 2},   {"DB002", 0x08, 2},  {"DB020", 0x08, 20}};
    for (const auto& b : blocks)
        controller.putBlock(b.type, b.number, e2e::controllerBlock(testing_support::readFile(
                                                  folder.file(std::string("build/demo/") + b.name + ".BIN"))));
    ASSERT_TRUE(controller.start());

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programWithController(controller.devicePath(), "FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();

    // Documentation, "Display program structure": shown, saved, left.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Display program structure")) << terminal.screen();
    terminal.keys({"m"});
    ASSERT_TRUE(terminal.waitForScreen("E 0     E 1")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("E 0     E 1")) << terminal.screen();
    ASSERT_TRUE(folder.waitForFile("build/demo/ZLBAUM.NT"));
    // The pull-down stays open until Esc.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Display program structure")) << terminal.screen();

    // On-line, "Dynamic program display", "Block selection", "Project
    // program structure": the saved tree with OB101 as its root.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("VG-FS")) << terminal.screen();
    terminal.text("n");
    ASSERT_TRUE(terminal.waitForScreen("Block selection")) << terminal.screen();
    terminal.text("b");
    ASSERT_TRUE(terminal.waitForScreen("Project program structure")) << terminal.screen();
    terminal.text("j");
    ASSERT_TRUE(terminal.waitForScreen("E 0     E 1")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("\u2500\u2500FB010")) << terminal.screen();

    // Enter on OB101: its statement-list status; Esc leaves it.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Ind.Adr Stat RLO")) << terminal.screen();
    EXPECT_TRUE(contains(row(terminal.screen(), 2), "OB101")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Ind.Adr Stat RLO")) << terminal.screen();

    // "Display variables": the heads on their own lines, the table below.
    terminal.text("v");
    ASSERT_TRUE(terminal.waitForRowWith("Status displ.", "OFF")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Contact")) << terminal.screen();
    const std::string shown = terminal.screen();
    EXPECT_EQ(trimmed(row(shown, 2)), std::string(11, ' ') + " Status displ. OFF") << shown;
    EXPECT_EQ(trimmed(row(shown, 3)), "") << shown;
    EXPECT_EQ(trimmed(row(shown, 4)), " Contact   \u2502 High          Low\u2502Dec.  \u2502Hex \u2502AS\u2551") << shown;
    std::string rule;
    for (int i = 0; i < 10; ++i) rule += "\u2500";
    EXPECT_EQ(row(shown, 5).substr(0, 1 + rule.size()), " " + rule) << shown;
    // Nothing of the tree anywhere on the screen.
    EXPECT_FALSE(contains(shown, "E 1")) << shown;
    EXPECT_FALSE(contains(shown, "\u2500\u2500FB010")) << shown;
    EXPECT_FALSE(contains(shown, "\u253C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253C")) << shown;

    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Status displ.")) << terminal.screen();
    ASSERT_TRUE(e2e::leaveOnlineAndExit(terminal)) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
    controller.stop();
}

}  // namespace
