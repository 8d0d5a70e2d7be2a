// The program structure of the demo project as a new user meets it in a
// real terminal: shown with its calls, the cursor moved and the window
// left, offered again from its saved files the second time, and printed
// with its page frames into the project's print file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

constexpr const char* kPassword = "SECRET";

void openDocumentation(e2e::Tmux& terminal) {
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Display program structure")) << terminal.screen();
}

TEST(ProgramStructure, NewUserShowsAndPrintsTheDemosStructure) {
    e2e::ProgramFolder folder;
    ASSERT_EQ(e2e::prepareDemoFolder(folder), 0);
    const std::string project = folder.file("build/demo");
    const std::string printFile = project + "/druck_PJ.tmp";

    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    ASSERT_TRUE(e2e::choosePassword(terminal, kPassword)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();

    // "Display program structure": OB101 with its calls of FB010 (CAL) and
    // PB001 below it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"m"});
    ASSERT_TRUE(terminal.waitForScreen("E 0     E 1")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForRowWith("OB101", "\u2502")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("\u2500\u2500FB010")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForScreen("PB001")) << terminal.screen();
    // The cursor to the last call, PB001, and the window left.
    terminal.keys({"End"});
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("E 0     E 1")) << terminal.screen();
    EXPECT_TRUE(std::filesystem::exists(project + "/ZLBAUM.KT"));
    EXPECT_TRUE(std::filesystem::exists(project + "/ZLBAUM.NT"));

    // The second time the saved structure is offered: yes shows it.
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"m"});
    ASSERT_TRUE(terminal.waitForScreen("A saved program structure exists")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("\u2500\u2500FB010")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("E 0     E 1")) << terminal.screen();

    // "Print program structure" into the project's print file: the page
    // templates are made from the default first.
    ASSERT_TRUE(e2e::redirectPrintingToProject(terminal)) << terminal.screen();
    ASSERT_NO_FATAL_FAILURE(openDocumentation(terminal));
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("Create the default footer?")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("Create the default header?")) << terminal.screen();
    terminal.keys({"Enter"});
    std::string printed;
    ASSERT_TRUE(e2e::waitUntil([&] {
        std::error_code ec;
        if (!std::filesystem::exists(printFile, ec)) return false;
        printed = testing_support::readFile(printFile);
        return contains(printed, "PB001");
    })) << printed;
    EXPECT_TRUE(contains(printed, "OB101"));
    EXPECT_TRUE(contains(printed, "\xC4\xC4" "FB010"));
    EXPECT_TRUE(contains(printed, "E 0     E 1"));
}

}  // namespace
