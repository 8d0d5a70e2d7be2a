// The main menu loop in a real terminal, as a new user meets it: the start
// screen, the project selection, the main menu bar with the status line, an
// option, the online item, Ctrl+C and Exit.
#include <gtest/gtest.h>

#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;
using e2e::row;

using e2e::kWorkFiles;

void expectEndedCleanly(const e2e::ProgramFolder& folder) {
    e2e::expectEndedWithTerminalRestored(folder);
    for (const char* name : kWorkFiles) EXPECT_FALSE(folder.exists(name)) << name;
}

TEST(MainMenu, NewUserChoosesAKindWorksInTheBarAndLeaves) {
    e2e::ProgramFolder folder;
    for (const char* name : kWorkFiles) folder.write(name, "work");
    e2e::Tmux terminal(80, 25, folder.path());
    // No controller is attached: COM1 names no device.
    terminal.start(e2e::programLine("ZLKVG_COM1=/nonexistent/tty ./zlkvg"));
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    terminal.keys({"s"});
    // No project yet: the project selection opens, and a new one is made.
    ASSERT_TRUE(terminal.waitForScreen("No project is open. Please choose a project."))
        << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/plant")))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../projects/plant")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Exit")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("F1 HELP")) << terminal.screen();

    std::string screen = terminal.screen();
    const std::string bar = row(screen, 0);
    size_t at = 0;
    for (const char* item : {"ST-Project", "Off-line", "Documentation", "On-line", "Exit"}) {
        const size_t found = bar.find(item, at);
        EXPECT_NE(found, std::string::npos) << item << " in " << bar;
        if (found != std::string::npos) at = found;
    }
    const std::string status = row(screen, 24);
    EXPECT_EQ(status.find("F1 HELP"), 0u) << status;
    EXPECT_EQ(status.find("Quon   ZLK SW VG  (WIN)  V"), 12u) << status;
    EXPECT_EQ(status.find("4.10"), 39u) << status;
    EXPECT_EQ(status.find("Project:"), 48u) << status;

    // Alt+P, "Default settings", "COM2": the option is switched.
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"f"});
    ASSERT_TRUE(terminal.waitForScreen("COM2")) << terminal.screen();
    terminal.keys({"2"});
    // Both pull-downs closed, then opened again: COM2 is marked.
    ASSERT_TRUE(terminal.waitForScreen(" + ")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("COM2")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"f"});
    ASSERT_TRUE(terminal.waitForScreen("COM2")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("COM2", " + ")) << terminal.screen();
    EXPECT_TRUE(terminal.waitForRowWith("COM1", " - ")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("COM2")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();

    // "On-line": the bar goes while the online functions run and comes back,
    // here after the message that the port cannot be opened is acknowledged.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("The serial port cannot be opened.")) << terminal.screen();
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    // Ctrl+C at the bar does not end the program.
    terminal.keys({"C-c"});
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print block in STL")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "FINISHED"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Print block in STL")) << terminal.screen();

    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    expectEndedCleanly(folder);
}

TEST(MainMenu, EndOnTheStartScreenEndsAtOnce) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg"));
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    e2e::expectEndedWithTerminalRestored(folder);
}

TEST(MainMenu, ProgramKindOnTheCommandLineGoesStraightToTheBar) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(e2e::programLine("./zlkvg FS"));
    // The fail-safe kind first asks for its password (here chosen, as none
    // is stored yet), then for a project: no start screen comes between.
    ASSERT_TRUE(terminal.waitForScreen("New password:")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "ST programming")) << terminal.screen();
    ASSERT_TRUE(e2e::choosePassword(terminal, "relay7")) << terminal.screen();
    ASSERT_TRUE(e2e::createProject(terminal, folder.path(), folder.file("projects/press")))
        << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /.../projects/press")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "ST programming")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    expectEndedCleanly(folder);
}

}  // namespace
