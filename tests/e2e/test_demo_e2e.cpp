// The demo project as `make run` gives it to a new user, in a real
// terminal: the program folder prepared by demosettings, the first
// fail-safe start with its new program password on the demo's copy, its
// blocks in "Load block", a change saved; the folder prepared again (a
// rebuild and the next `make run`) keeps the change; and a folder whose
// settings name another project keeps that project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// The double frame's vertical line as the terminal shows it: a block
// number at the start of a selection list's row follows it.
const std::string kFrameSide = "\xE2\x95\x91";

// From the open Off-line pull-down: "Allocation table editor".
void openAllocationTable(e2e::Tmux& terminal) {
    terminal.keys({"a"});
    ASSERT_TRUE(terminal.waitForScreen("Long-Text")) << terminal.screen();
}

void exitProgram(e2e::Tmux& terminal) {
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Header editor")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

TEST(DemoProject, FirstRunOpensTheDemoAndAChangeSurvivesTheNextRun) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    ASSERT_TRUE(folder.exists("PV_KFS.SET"));
    ASSERT_TRUE(folder.exists("build/demo/OB101.BIN"));

    // The first start: the password is chosen, the demo is open.
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();

    // "Load block" lists the organisation block and the data blocks, the
    // configuration DB002 and DB020; OB101 opens in the statement list
    // editor with its call of FB010.
    ASSERT_TRUE(e2e::openOfflinePulldown(terminal)) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select OB")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("O-BLOCKs")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen(kFrameSide + " 101")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("9Command")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Proj.:demo     OB101")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen(":CAL  FB 010")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("CONVEY")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("9Command")) << terminal.screen();
    terminal.keys({"l"});
    ASSERT_TRUE(terminal.waitForScreen("Select DB")) << terminal.screen();
    terminal.keys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(terminal.waitForScreen("D-BLOCKs")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen(kFrameSide + " 002 020")) << terminal.screen();
    // Esc in the block list closes the "Select xB" popup with it; the
    // Off-line pull-down stays open.
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("D-BLOCKs")) << terminal.screen();
    ASSERT_TRUE(terminal.waitUntilGone("Select DB")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Header editor")) << terminal.screen();

    // The change: a new operand in the allocation table, saved.
    ASSERT_NO_FATAL_FAILURE(openAllocationTable(terminal));
    ASSERT_TRUE(terminal.waitForScreen("Guard door closed")) << terminal.screen();
    // Down past the five entries to the new-entry line.
    terminal.keys({"Down", "Down", "Down", "Down", "Down"});
    terminal.text("E1.3");
    terminal.keys({"Right"});
    terminal.text("ESTOP");
    terminal.keys({"Right"});
    terminal.text("Emergency stop healthy");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("ESTOP")) << terminal.screen();
    ASSERT_TRUE(e2e::saveAllocationTableAndLeave(terminal)) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(exitProgram(terminal));
    e2e::expectEndedWithTerminalRestored(folder);
    const std::string settings = testing_support::readFile(folder.file("PV_KFS.SET"));

    // A rebuild and the next `make run`: the folder is prepared again, which
    // leaves the settings and the copy; the password is asked, and the
    // change is there.
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    EXPECT_EQ(testing_support::readFile(folder.file("PV_KFS.SET")), settings);
    EXPECT_TRUE(contains(testing_support::readFile(folder.file("build/demo/DEMO.ZWL")), "ESTOP"));
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../build/demo")) << terminal.screen();
    ASSERT_TRUE(e2e::openOfflinePulldown(terminal)) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(openAllocationTable(terminal));
    EXPECT_TRUE(terminal.waitForScreen("Emergency stop healthy")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Long-Text")) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(exitProgram(terminal));
}

TEST(DemoProject, SettingsThatNameAnotherProjectAreKept) {
    // A folder in which the user made a project of his own at the first
    // fail-safe start.
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Select project:")) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/plant")))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("/projects/plant")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    const std::string settings = testing_support::readFile(folder.file("PV_KFS.SET"));
    ASSERT_FALSE(settings.empty());

    // `make run` leaves it: no copy of the demo, the settings as they were,
    // and the program opens the user's project.
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    EXPECT_FALSE(folder.exists("build"));
    EXPECT_EQ(testing_support::readFile(folder.file("PV_KFS.SET")), settings);
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::enterPassword(terminal, e2e::kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("/projects/plant")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
}

}  // namespace
