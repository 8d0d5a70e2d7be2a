// `make run` as a user starts it, in a real terminal: the project's own
// Makefile runs its `run` recipe on a build folder that holds the built
// program and the demo's settings tool (the build itself is taken as done).
// Ctrl+C in the program is its break key, not an interrupt of make: after
// it, the program goes on, and when it ends make ends quietly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal.h"
#include "testsupport.h"

namespace {

using e2e::contains;

// The build folder as `make run` leaves it: bin/ the program folder,
// tools/demosettings the tool that prepares it.
struct MakeRunBuild {
    testing_support::TempDir build{"zlkvg-makerun"};
    e2e::ProgramFolder program{build.file("bin")};
    MakeRunBuild() {
        std::filesystem::create_directories(build.file("tools"));
        std::filesystem::create_symlink(DEMOSETTINGS_PATH, build.file("tools/demosettings"));
    }
    // make as a user starts it, not as a sub-make of the make that may run
    // this test.
    std::string makeRunLine() const {
        return std::string("clear; env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C ") +
               ZLKVG_SOURCE_DIR + " -o build run BUILD_DIR=" + build.path() +
               "; echo MAKE-STATUS=$?; echo FIN''ISHED";
    }
};

TEST(MakeRun, CtrlCInTheProgramLeavesMakeUninterrupted) {
    MakeRunBuild build;
    e2e::Tmux terminal(80, 25, build.build.path());
    terminal.start(build.makeRunLine());
    ASSERT_TRUE(e2e::choosePassword(terminal, "SECRET")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("FS-Project")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /")) << terminal.screen();

    // Ctrl+C twice; the program is still there and takes the next key.
    terminal.keys({"C-c"});
    terminal.keys({"C-c"});
    terminal.keys({"M-p"});
    ASSERT_TRUE(terminal.waitForScreen("Project directory")) << terminal.screen();
    terminal.keys({"Escape"});
    ASSERT_TRUE(terminal.waitUntilGone("Project directory")) << terminal.screen();

    // Alt+E ends the program, and make with it, without a word.
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_FALSE(contains(screen, "Interrupt")) << screen;
    EXPECT_TRUE(contains(screen, "MAKE-STATUS=0")) << screen;
}

// In a terminal of another size the program ends at once with its own
// one-line refusal; the launcher has said before it which sizes the program
// takes and how to get one, and the shell's prompt gets a line of its own.
TEST(MakeRun, ATerminalOfAnotherSizeIsToldTheSizesTheProgramTakes) {
    MakeRunBuild build;
    e2e::Tmux terminal(80, 24, build.build.path());
    terminal.start(build.makeRunLine());
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_TRUE(contains(screen, "This terminal has 80 columns and 24 lines")) << screen;
    EXPECT_TRUE(contains(screen, "needs at least\n80 columns and 25 lines")) << screen;
    EXPECT_TRUE(contains(screen, "resize -s 25 80")) << screen;
    EXPECT_TRUE(contains(screen, "tmux new-session -x 80 -y 25")) << screen;
    // The program's text as it stands, and the status on the next line.
    EXPECT_TRUE(contains(screen, "WINDOW::_win__videohard(): Window height not supported\nMAKE-STATUS=0")) << screen;
}

// A larger terminal gets the program's screen of 80 columns and the most of
// 50, 43 and 25 lines that fit, in its top left corner, and no note.
TEST(MakeRun, ALargerTerminalRunsTheProgramWithoutANote) {
    MakeRunBuild build;
    e2e::Tmux terminal(100, 40, build.build.path());
    terminal.start(build.makeRunLine());
    ASSERT_TRUE(e2e::choosePassword(terminal, "SECRET")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForScreen("Project: /")) << terminal.screen();
    const std::string screen = terminal.screen();
    EXPECT_FALSE(contains(screen, "This terminal has")) << screen;
    terminal.keys({"M-e"});
    ASSERT_TRUE(terminal.waitForScreen("FINISHED")) << terminal.screen();
    EXPECT_FALSE(contains(terminal.screen(), "This terminal has")) << terminal.screen();
    EXPECT_TRUE(contains(terminal.screen(), "MAKE-STATUS=0")) << terminal.screen();
}

}  // namespace
