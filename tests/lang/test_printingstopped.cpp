// The key looked at before each line of a printout, on a real terminal: a
// pseudo-terminal whose other side the test holds.  Esc or an Alt hotkey
// typed during the printout asks whether to stop it, and yes stops it; a
// change of the terminal's size during the printout is seen, and the whole
// screen is drawn again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/editorwindows.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/terminal_console.h"
#include "platform/test_terminal_pty.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using ptytest::report;

constexpr const char* kQuestion = "Stop printing or building? (Y/N)";
constexpr const char* kClearScreen = "\033[H\033[2J";

// Writes a mark straight onto the terminal: whatever the console sent
// before it comes before it in the output.
void mark(const std::string& name) {
    const std::string text = "{" + name + "}";
    while (::write(STDOUT_FILENO, text.data(), text.size()) < 0)
        if (errno != EINTR) std::abort();
}

// The child's printout: the window library on the terminal, the message
// file of the directory open, and lines "printed" (nothing but the look
// before each) until printingStopped says stop, for ten seconds at most.
// Reports "printing" once the lines run, then how the printout ended.
int printUntilStopped(int reportFd, const std::string& directory) {
    plat::TerminalConsole console;
    plat::setConsole(&console);
    if (!console.setInputMode(0)) return 2;
    g_osPlatformId = 2;
    win_resetTables();
    ScreenInfo info{};
    win_getScreenInfo(&info);
    if (!console.isScreenOpen()) return 3;
    g_messageTextFile = plat::fileOpen(directory + "/JEMKX.TXT", plat::kOpenRead);
    g_messageIndexFile = plat::fileOpen(directory + "/JEMKX.IND", plat::kOpenRead);
    if (g_messageTextFile <= 0 || g_messageIndexFile <= 0) return 4;

    mark("printing");
    report(reportFd, "printing");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    uint16_t hotkey = 0xFFFF;
    long line = 0;
    bool stopped = false;
    while (!stopped && std::chrono::steady_clock::now() < until) {
        stopped = printingStopped(hotkey);
        ++line;
    }
    mark("ended");
    report(reportFd, stopped ? "stopped, hotkey " + std::to_string(hotkey) : "not stopped");
    closeMessageFiles();
    win_resetTables();
    plat::setConsole(nullptr);
    console.restoreTerminal();
    return 0;
}

class PrintingStopped : public ::testing::Test {
protected:
    void SetUp() override { testing_support::writeMessageFiles(dir, {{81, "Stop printing or building? (Y/N) [ ]"}}); }

    ptytest::Run print(const std::vector<ptytest::Step>& steps) {
        const std::string directory = dir.path();
        return ptytest::runOnPty(
            80, 25, "xterm", [directory](int reportFd) { return printUntilStopped(reportFd, directory); }, steps,
            20000);
    }

    testing_support::TempDir dir;
};

// The terminal grows during the printout: the looks between the lines see
// it and the whole screen is sent again.  A plain key goes by; Esc then
// asks, and yes stops the printout with no hotkey.
TEST_F(PrintingStopped, ResizeIsSeenAndEscWithYesStops) {
    const std::vector<ptytest::Step> steps = {
        {"printing", [](int m) { ptytest::setWindowSize(m, 100, 40); }},
        {kClearScreen, [](int m) { ptytest::type(m, "x\033"); }, true, "{printing}"},
        {kQuestion, [](int m) { ptytest::type(m, "y\r"); }, true, "{printing}"},
    };
    const ptytest::Run run = print(steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.stepsDone, steps.size());
    EXPECT_EQ(run.report, "printing\nstopped, hotkey 0\n");
}

// An Alt hotkey asks as well; Enter takes the default yes, and the
// printout stops with the hotkey's main-menu command (1280 + 'P').
TEST_F(PrintingStopped, AltHotkeyWithTheDefaultYesStopsWithItsCommand) {
    const std::vector<ptytest::Step> steps = {
        {"printing", [](int m) { ptytest::type(m, "\033p"); }},
        {kQuestion, [](int m) { ptytest::type(m, "\r"); }, true, "{printing}"},
    };
    const ptytest::Run run = print(steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.stepsDone, steps.size());
    EXPECT_EQ(run.report, "printing\nstopped, hotkey 1360\n");
}

}  // namespace
