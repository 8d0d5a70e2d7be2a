// The start screen: started without a program kind, the program asks for
// one in popup menu 20.
#include <gtest/gtest.h>

#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

// The line of the screen that holds the text, with its colour sequences.
std::string colouredLineWith(const std::string& screen, const std::string& text) {
    size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    const size_t start = screen.rfind('\n', at) + 1;
    const size_t end = screen.find('\n', at);
    return screen.substr(start, end - start);
}

TEST(StartScreen, ChoosesTheProgramKindWithHelpAndEnd) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    // A first run builds the text indexes (the help index comes after the
    // start screen at the very first start); it makes a project and leaves.
    terminal.start("./zlkvg ST; echo FIR''ST-RUN-ENDED");
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/mixer")))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../projects/mixer")) << terminal.screen();
    terminal.keys({"e"});  // Exit in the main menu bar
    ASSERT_TRUE(terminal.waitForScreen("FIRST-RUN-ENDED")) << terminal.screen();
    terminal.start(e2e::programLine("./zlkvg"));
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    for (const char* item : {"FS programming", "END", "ZLK Programmer"})
        ASSERT_TRUE(terminal.waitForScreen(item)) << item << "\n" << terminal.screen();
    const std::string screen = terminal.screen();
    // The menu's frame starts at column 26, row 14; its items follow below.
    const size_t rowStart = [&] {
        size_t pos = 0;
        for (int row = 0; row < 15; ++row) pos = screen.find('\n', pos) + 1;
        return pos;
    }();
    EXPECT_NE(screen.find("FS programming", rowStart), std::string::npos) << screen;
    EXPECT_NE(screen.find("END"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ZLK Programmer"), std::string::npos) << screen;

    const std::string before = colouredLineWith(terminal.screenWithColours(), "T programming");
    terminal.keys({"Down"});
    EXPECT_TRUE(e2e::waitUntil([&] {
        return colouredLineWith(terminal.screenWithColours(), "T programming") != before;
    })) << "the highlight did not move";

    terminal.keys({"F1"});
    ASSERT_TRUE(terminal.waitForScreen("standard kind")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("standard kind")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

}  // namespace
