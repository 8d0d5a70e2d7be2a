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

TEST(MakeRun, CtrlCInTheProgramLeavesMakeUninterrupted) {
    testing_support::TempDir build("zlkvg-makerun");
    // The build folder as `make run` leaves it: bin/ the program folder,
    // tools/demosettings the tool that prepares it.
    e2e::ProgramFolder program(build.file("bin"));
    std::filesystem::create_directories(build.file("tools"));
    std::filesystem::create_symlink(DEMOSETTINGS_PATH, build.file("tools/demosettings"));

    // make as a user starts it, not as a sub-make of the make that may run
    // this test.
    e2e::Tmux terminal(80, 25, build.path());
    terminal.start(std::string("clear; env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C ") +
                   ZLKVG_SOURCE_DIR + " -o build run BUILD_DIR=" + build.path() +
                   "; echo MAKE-STATUS=$?; echo FIN''ISHED");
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

}  // namespace
