// The real program started in a terminal, as a person starts it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// Starts the command line, waits for the main menu bar and its status line,
// leaves the program with Exit ("e") and waits until the shell has run the
// rest of the line; the line's end is marked with the text `marker`.  With a
// project name the program is new to the folder: the project selection comes
// first, and the project is made there as a user makes it, in the folder's
// "projects" directory.
bool startAndExit(e2e::Tmux& terminal, const std::string& commandLine, const std::string& marker,
                  const e2e::ProgramFolder& folder, const char* newProject = nullptr) {
    // The marker is typed split, so that only its echo by the shell matches.
    const std::string typed = marker.substr(0, 1) + "''" + marker.substr(1);
    // Clearing first keeps text from an earlier run in the same terminal from satisfying the waits
    // below. A marker such as SECOND-RUN is typed as S''ECOND-RUN, which the shell joins again
    // when it echoes it.
    terminal.start("clear; " + commandLine + "; echo " + typed);
    if (newProject != nullptr &&
        !e2e::createProject(terminal, folder.path(), folder.file("projects/") + newProject))
        return false;
    if (!terminal.waitForScreen("ST-Project") || !terminal.waitForScreen("Project: /")) return false;
    terminal.keys({"e"});
    // The shell runs the parts of the line in order, so once the marker shows, files written by
    // the command line, such as after.txt, are ready to be read.
    return terminal.waitForScreen(marker);
}

TEST(EndToEnd, StartAndExitRemoveTheWorkFilesAndRestoreTheTerminal) {
    e2e::ProgramFolder folder;
    // The work files are planted before the start, so their absence at the end shows that the run
    // removed them and not merely that it made none.
    for (const char* name : e2e::kWorkFiles) folder.write(name, "work");
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(startAndExit(terminal,
                             "stty -g > before.txt; echo LINE-BEFORE-START; ./zlkvg ST; "
                             "echo STATUS=$?; stty -g > after.txt",
                             "FINISHED", folder, "oven"))
        << terminal.screen();
    const std::string screen = terminal.screen();
    // This line was printed after the clear and before the program started, so seeing it now means
    // the earlier screen contents came back.
    EXPECT_TRUE(contains(screen, "LINE-BEFORE-START")) << screen;
    // An ordinary Exit ends with status 1, not 0; the tests here expect the same value from
    // refused starts, so the status alone does not tell the two apart.
    EXPECT_TRUE(contains(screen, "STATUS=1")) << screen;
    for (const char* name : e2e::kWorkFiles) EXPECT_FALSE(folder.exists(name)) << name;
    // stty -g prints all the terminal's settings as one line, so comparing the two files as text
    // compares every setting at once.
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

TEST(EndToEnd, StartScreenLeavesTheTerminalAsItWas) {
    // Without a program kind the program opens its screen for the start
    // screen; leaving it ends the program and the terminal shows again what
    // it showed before.
    e2e::ProgramFolder folder;
    e2e::Tmux terminal(80, 25, folder.path());
    // startAndExit does not fit here, since the main menu bar is never reached; the marker is
    // therefore split by hand.
    terminal.start("stty -g > before.txt; echo LINE-BEFORE-START; ./zlkvg; "
                   "echo STATUS=$?; stty -g > after.txt; echo FIN''ISHED");
    ASSERT_TRUE(terminal.waitForScreen("ST programming")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "LINE-BEFORE-START")) << screen;
    EXPECT_TRUE(contains(screen, "STATUS=1")) << screen;
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

TEST(EndToEnd, TerminalOfAnotherSizeIsRefused) {
    // Each case breaks one dimension and keeps the other at the 80 by 25 used elsewhere: 60
    // columns with 25 rows, then 80 columns with 20 rows.
    const struct {
        int columns, rows;
        const char* text;
    } cases[] = {
        {60, 25, "WINDOW::_win__videohard(): Window width not supported"},
        {80, 20, "WINDOW::_win__videohard(): Window height not supported"},
    };
    for (const auto& c : cases) {
        e2e::ProgramFolder folder;
        e2e::Tmux terminal(c.columns, c.rows, folder.path());
        ASSERT_TRUE(terminal.run("stty -g > before.txt; ./zlkvg; echo STATUS=$?; "
                                 "stty -g > after.txt"))
            << terminal.screen();
        const std::string screen = terminal.screen();
        EXPECT_TRUE(contains(screen, c.text)) << screen;
        EXPECT_TRUE(contains(screen, "STATUS=1")) << screen;
        EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
                  testing_support::readFile(folder.file("after.txt")));
    }
}

TEST(EndToEnd, SecondProgramInTheFolderIsRefused) {
    e2e::ProgramFolder folder;
    folder.write("K31KOM.TMP", "comments of the running program");
    // The test itself holds the folder's lock in place of a first running program. It has to stay
    // held until the second program has ended, so it lives as long as the test.
    plat::DirectoryLock running;
    std::string reason;
    ASSERT_TRUE(running.acquire(folder.path(), reason));
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(terminal.run("./zlkvg ST; echo STATUS=$?"));
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "ZLKVG: cannot start in")) << screen;
    EXPECT_TRUE(contains(screen, "STATUS=1")) << screen;
    // The refused start must leave the work file of the program that holds the folder.
    EXPECT_TRUE(folder.exists("K31KOM.TMP"));
}

TEST(EndToEnd, ProgramFolderPathOf118CharactersIsRefused) {
    testing_support::TempDir base("zlkvg-deep");
    // Fills the path to exactly 118 characters: a base of 30 gets a slash and 87 letters, 30 + 1 +
    // 87. The base must be shorter than 118, because the subtraction is unsigned and would wrap.
    const std::string deep =
        base.path() + "/" + std::string(118 - base.path().size() - 1, 'f');
    e2e::ProgramFolder folder(deep);
    // The case depends on the exact length, one more than the 117 looked for on the screen.
    ASSERT_EQ(folder.path().size(), 118u);
    folder.write("K31KOM.TMP", "comments");
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(terminal.run("./zlkvg ST; echo STATUS=$?"));
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "117")) << screen;
    EXPECT_TRUE(contains(screen, "STATUS=1")) << screen;
    EXPECT_TRUE(folder.exists("K31KOM.TMP"));
}

}  // namespace

namespace {

// The write time cannot reveal a rebuilt index, because an index carries the time of its text; the
// inode shows whether the file was replaced by a new one.
struct IndexState {
    int64_t writeTime = 0;
    uint64_t inode = 0;
};

// A file that cannot be read by stat gives zeros, so inode 0 stands for a missing file.
IndexState stateOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<int64_t>(st.st_mtime), static_cast<uint64_t>(st.st_ino)};
}

TEST(EndToEnd, StartBuildsTheTextIndexesOnce) {
    e2e::ProgramFolder folder;
    const std::pair<const char*, const char*> files[] = {
        {"JEMKX.TXT", "JEMKX.IND"}, {"JEHKX.TXT", "JEHKX.IND"}, {"JEVKF.TXT", "JEVKF.IND"},
        {"JEBKF.TXT", "JEBKF.IND"}, {"JEBKS.TXT", "JEBKS.IND"},
    };
    e2e::Tmux terminal(80, 25, folder.path());
    ASSERT_TRUE(startAndExit(terminal, "./zlkvg ST; echo STATUS=$?", "FIRST-RUN", folder, "kiln"))
        << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "STATUS=1")) << terminal.screen();
    std::vector<IndexState> first;
    for (const auto& [text, index] : files) {
        const IndexState built = stateOf(folder.file(index));
        // Checked before the times, since a missing index and a missing text would both have time
        // 0 and compare equal.
        EXPECT_NE(built.inode, 0u) << index;
        EXPECT_EQ(built.writeTime, stateOf(folder.file(text)).writeTime) << index;
        first.push_back(built);
    }
    // The second run opens the project that the first one made.
    ASSERT_TRUE(startAndExit(terminal, "./zlkvg ST; echo STATUS=$?", "SECOND-RUN", folder))
        << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "STATUS=1")) << terminal.screen();
    // The states were stored in the order of the table, so the same position picks the same index
    // file.
    for (size_t i = 0; i < first.size(); ++i) {
        const IndexState again = stateOf(folder.file(files[i].second));
        EXPECT_EQ(again.inode, first[i].inode) << files[i].second;
        EXPECT_EQ(again.writeTime, first[i].writeTime) << files[i].second;
    }
}

TEST(EndToEnd, MissingHelpFileStopsTheStart) {
    e2e::ProgramFolder folder;
    // A result of 0 proves that the help file was there and is now gone; otherwise the test would
    // not show what its absence does.
    ASSERT_EQ(std::remove(folder.file("JEHKX.TXT").c_str()), 0);
    e2e::Tmux terminal(80, 25, folder.path());
    // The status goes to a file, so it can be compared exactly, including the newline that echo
    // adds.
    terminal.start("stty -g > before.txt; ./zlkvg ST; echo $? > status.txt; "
                   "stty -g > after.txt; echo FIN''ISHED");
    ASSERT_TRUE(terminal.waitForScreen("ERROR: JEHKX.TXT NOT FOUND!")) << terminal.screen();
    // The error message is answered with Enter before the shell goes on to the marker.
    terminal.keys({"Enter"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    EXPECT_EQ(testing_support::readFile(folder.file("status.txt")), "1\n");
    EXPECT_EQ(testing_support::readFile(folder.file("before.txt")),
              testing_support::readFile(folder.file("after.txt")));
}

}  // namespace
