// The main menu loop in a real terminal, as a new user meets it: the start
// screen, the main menu bar with the status line, an option, the online
// item, Ctrl+C and Exit.
#include <gtest/gtest.h>

#include <poll.h>

#include <sstream>
#include <string>
#include <vector>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

std::vector<std::string> rows(const std::string& screen) {
    std::vector<std::string> lines;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string row(const std::string& screen, size_t index) {
    const auto lines = rows(screen);
    return index < lines.size() ? lines[index] : std::string();
}

// The screen row that shows the text, empty when none does.
std::string rowWith(const std::string& screen, const std::string& text) {
    for (const std::string& line : rows(screen))
        if (contains(line, text)) return line;
    return {};
}

// Waits (at most about 5 s) until the screen no longer shows the text.
bool waitUntilGone(e2e::Tmux& terminal, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
        if (!contains(terminal.screen(), text)) return true;
        ::poll(nullptr, 0, 50);
    }
    return false;
}

const char* const kWorkFiles[] = {"LT.TMP", "K31KOM.TMP", "K31KOM.IND", "TEMPKOMM", "TEMPZULI"};

// The shell line around the program: the terminal settings before and
// after, the exit status, and a mark that the line has ended.
std::string commandLine(const std::string& program) {
    return "stty -g > before.txt; " + program +
           "; echo $? > status.txt; stty -g > after.txt; echo FIN''ISHED";
}

void expectEndedCleanly(const e2e::ProgramFolder& folder) {
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "1\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
    for (const char* name : kWorkFiles) EXPECT_FALSE(folder.exists(name)) << name;
}

TEST(MainMenu, NewUserChoosesAKindWorksInTheBarAndLeaves) {
    e2e::ProgramFolder folder;
    for (const char* name : kWorkFiles) folder.write(name, "work");
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(commandLine("./zlkvg"));
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    terminal.keys({"s"});
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project:")) << terminal.screen();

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
    ASSERT_TRUE(waitUntilGone(terminal, "COM2")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitUntilGone(terminal, "Project directory")) << terminal.screen();
    terminal.keys({"p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"f"});
    ASSERT_TRUE(terminal.waitForScreen("COM2")) << terminal.screen();
    screen = terminal.screen();
    EXPECT_TRUE(contains(rowWith(screen, "COM2"), " + ")) << screen;
    EXPECT_TRUE(contains(rowWith(screen, "COM1"), " - ")) << screen;
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitUntilGone(terminal, "COM2")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitUntilGone(terminal, "Project directory")) << terminal.screen();

    // "On-line": the bar goes while the online functions run and comes back.
    terminal.keys({"o"});
    ASSERT_TRUE(terminal.waitForScreen("ST-Project")) << terminal.screen();
    // Ctrl+C at the bar does not end the program.
    terminal.keys({"C-c"});
    terminal.keys({"M-d"});
    ASSERT_TRUE(terminal.waitForScreen("Print block in STL")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "FINISHED"));
    terminal.keys({"Escape"});
    ASSERT_TRUE(waitUntilGone(terminal, "Print block in STL")) << terminal.screen();

    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    expectEndedCleanly(folder);
}

TEST(MainMenu, EndOnTheStartScreenEndsAtOnce) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(commandLine("./zlkvg"));
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "1\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

TEST(MainMenu, ProgramKindOnTheCommandLineGoesStraightToTheBar) {
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    terminal.start(commandLine("./zlkvg FS"));
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project:")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "ST programming"));
    terminal.keys({"e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    expectEndedCleanly(folder);
}

}  // namespace
