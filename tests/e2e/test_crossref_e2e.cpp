// The cross-reference list of the demo project as a new user meets it in a
// real terminal: the inputs E 1.0 to E 1.7 shown with their tags and
// blocks, F7 on a use opens its block at the statement and Esc comes back
// to the list; "3, All operands" printed into a file of the project.
#include <gtest/gtest.h>

#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

TEST(CrossReference, NewUserListsTheDemosInputsAndOpensABlockFromTheList) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string printFile = folder.file("build/demo/druck_PJ.tmp");

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, "SECRET")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();

    // Documentation > "Display cross-reference table" > "0, Select
    // operands", E 1.0 to E 1.7.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Display cross-reference table")) << terminal.screen();
    terminal.keys({"s"});
    ASSERT_TRUE(terminal.waitForScreen("0, Select operands")) << terminal.screen();
    terminal.keys({"0"});
    ASSERT_TRUE(terminal.waitForScreen("First operand")) << terminal.screen();
    terminal.text("E1.0");
    terminal.keys({"Enter"});
    terminal.text("E1.7");
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("GUARD")) << terminal.screen();
    const std::string list = terminal.screen();
    // START's and STOP's first uses are PB002's; GUARD's is PB001's, its
    // uses in PB002 and OB101 follow on lines of their own.
    for (const char* row : {"E  1.00   START", "E  1.01   STOP"})
        EXPECT_TRUE(contains(e2e::rowWith(list, row), "PB002")) << row << "\n" << list;
    EXPECT_TRUE(contains(e2e::rowWith(list, "E  1.02   GUARD"), "PB001")) << list;

    // F7 on PB001's use, the eighth line: the block at its statement; Esc,
    // the list again.
    terminal.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "F7"});
    ASSERT_TRUE(terminal.waitForScreen("PB001")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen(":UN   E  1.02")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("E  1.02   GUARD")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("E  1.02   GUARD")) << terminal.screen();

    // "Print cross-reference table" > "3, All operands": the inputs and
    // outputs of the demo in the project's print file.
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print cross-reference table")) << terminal.screen();
    terminal.keys({"c"});
    ASSERT_TRUE(terminal.waitForScreen("3, All operands")) << terminal.screen();
    terminal.keys({"3"});
    ASSERT_TRUE(e2e::acceptDefaultPageTemplates(terminal)) << terminal.screen();
    std::string printed;
    ASSERT_TRUE(e2e::waitUntil([&] {
        printed = testing_support::readFile(printFile);
        return contains(printed, "LAMP");
    })) << terminal.screen();
    for (const char* text : {"Cross-reference of operands : ", "START", "STOP", "GUARD", "MOTOR", "LAMP"})
        EXPECT_TRUE(contains(printed, text)) << text;
}

}  // namespace
