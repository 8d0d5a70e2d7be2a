// Tests of the terminal console on a pseudo-terminal: each runs the console
// in a child process whose terminal the test holds the other side of, types
// into it and reads what it draws and reports.

#include "platform/terminal_console.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "inputdescribe.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/system.h"
#include "test_terminal_pty.h"
#include "testsupport.h"

namespace {

using plat::Cell;
using plat::InputEvent;
using plat::TerminalConsole;
using ptytest::report;
using ptytest::runOnPty;
using testing_support::describe;

constexpr const char* kAltScreenOn = "\033[?1049h";
constexpr const char* kAltScreenOff = "\033[?1049l";

// What follows the last switch to the alternate screen.
std::string afterLast(const std::string& output, const std::string& marker) {
    const size_t at = output.rfind(marker);
    return at == std::string::npos ? std::string() : output.substr(at);
}

// Text as cells of one attribute.
std::vector<Cell> cellsOf(std::string_view text, uint8_t attr) {
    std::vector<Cell> cells;
    for (char c : text) cells.push_back(Cell{static_cast<uint8_t>(c), attr});
    return cells;
}

// Writes a mark straight onto the terminal: whatever the console sent
// before it comes before it in the output.
void mark(const std::string& name) {
    const std::string text = "{" + name + "}";
    // A Ctrl+C typed meanwhile interrupts the write; it goes on.
    while (::write(STDOUT_FILENO, text.data(), text.size()) < 0)
        if (errno != EINTR) std::abort();
}

// What the console sent between two marks.
std::string between(const std::string& output, const std::string& from, const std::string& to) {
    const size_t start = output.find("{" + from + "}");
    const size_t end = output.find("{" + to + "}");
    if (start == std::string::npos || end == std::string::npos || end < start) return "<marks missing>";
    const size_t first = start + from.size() + 2;
    return output.substr(first, end - first);
}

struct SizeCase {
    int termCols, termRows;
    int cols, rows;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.termCols << "x" << c.termRows; }

class TerminalConsoleSize : public testing::TestWithParam<SizeCase> {};

// The screen is 80 columns and 50, 43 or 25 lines at the top left of a
// larger terminal; a terminal too small is reported as it is.
TEST_P(TerminalConsoleSize, ScreenSizeFollowsTheTerminal) {
    const SizeCase c = GetParam();
    const ptytest::Run run = runOnPty(c.termCols, c.termRows, "xterm-256color", [](int reportFd) {
        TerminalConsole console;
        if (!console.createScreen()) return 2;
        plat::ScreenBufferInfo info;
        if (!console.getScreenInfo(info)) return 3;
        int16_t largestCols = 0, largestRows = 0;
        console.largestWindowSize(largestCols, largestRows);
        report(reportFd, std::to_string(info.cols) + "x" + std::to_string(info.rows) + " window " +
                             std::to_string(info.windowRight) + "," + std::to_string(info.windowBottom) +
                             " largest " + std::to_string(largestCols) + "x" + std::to_string(largestRows));
        console.closeScreen();
        return 0;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    const std::string expected = std::to_string(c.cols) + "x" + std::to_string(c.rows) + " window " +
                                 std::to_string(c.cols - 1) + "," + std::to_string(c.rows - 1) + " largest " +
                                 std::to_string(c.termCols) + "x" + std::to_string(c.termRows) + "\n";
    EXPECT_EQ(run.report, expected);
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalConsoleSize,
                         testing::Values(SizeCase{80, 25, 80, 25}, SizeCase{120, 60, 80, 50},
                                         SizeCase{80, 49, 80, 43}, SizeCase{100, 42, 80, 25},
                                         SizeCase{79, 30, 79, 30}, SizeCase{90, 24, 90, 24}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return "Terminal" + std::to_string(info.param.termCols) + "x" +
                                    std::to_string(info.param.termRows);
                         });

// Draws a frame, fills, moves the cursor, sets the title and closes: the
// terminal shows the glyphs in the mapped colours on its alternate screen
// and is back as it was afterwards.
TEST(TerminalConsole, DrawsOnTheAlternateScreenAndCloses) {
    const ptytest::Run run = runOnPty(80, 50, "xterm-256color", [](int reportFd) {
        TerminalConsole console;
        if (!console.createScreen()) return 2;
        const uint8_t attr = 0x1F;  // bright white on blue
        std::vector<Cell> frame = {{0xC9, attr}, {0xCD, attr}, {0xBB, attr}, {0xBA, attr}, {0x81, attr},
                                   {0xBA, attr}, {0xC8, attr}, {0xCD, attr}, {0xBC, attr}};
        bool ok = console.writeRect(10, 5, 3, 3, frame.data());
        ok = ok && console.fillCharacter('x', 85, 75, 7);  // wraps into the next row
        ok = ok && console.fillAttribute(0x4E, 10, 76, 49);  // stops at the end of the buffer
        ok = ok && console.setCursorPosition(79, 49);
        ok = ok && console.setTitle("Titel \x84");
        ok = ok && !console.setCursorPosition(80, 0) && console.lastError() == plat::kErrInvalidParameter;
        ok = ok && !console.fillCharacter(' ', 1, 0, 50);
        Cell corner{'@', 0x70};
        ok = ok && console.writeRect(79, 49, 1, 1, &corner);  // the terminal's last cell
        report(reportFd, ok ? "drawn" : "failed");
        console.closeScreen();
        console.restoreTerminal();
        console.restoreTerminal();  // a second time changes nothing
        return console.isScreenOpen() ? 4 : 0;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report, "drawn\n");
    const size_t on = run.output.find(kAltScreenOn);
    const size_t off = run.output.rfind(kAltScreenOff);
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    const std::string screen = run.output.substr(on, off - on);
    EXPECT_NE(screen.find('@'), std::string::npos);
    for (const char* glyph : {"\u2554", "\u2550", "\u2557", "\u2551", "\u00FC", "\u255A", "\u255D"})
        EXPECT_NE(screen.find(glyph), std::string::npos) << glyph;
    // Blue and red of the console are exchanged for the terminal.
    EXPECT_NE(screen.find("\033[97m"), std::string::npos);
    EXPECT_NE(screen.find("44m"), std::string::npos);
    EXPECT_NE(run.output.find("\033]0;Titel \u00E4\007"), std::string::npos);
    EXPECT_NE(run.output.find("\033[?2004h"), std::string::npos);
    EXPECT_NE(afterLast(run.output, "\033[?2004h").find("\033[?2004l"), std::string::npos);
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

// Keys arrive decoded, characters as code page 850 (those it lacks are
// dropped), pasted text as one event, and a change of the terminal's size
// as a Resize event with the new size.
TEST(TerminalConsole, ReadsKeysPasteAndResize) {
    const std::vector<ptytest::Step> steps = {
        {"ready",
         [](int m) {
             ptytest::type(m, "a\xC3\xA9\x03\r"                               // a é Ctrl+C Enter
                              "\033[200~x\r\ny\xE2\x94\x80\033[201~"         // pasted "x", CR LF, "y─"
                              "\xE2\x82\xAC\033");                            // euro sign, Escape
         }},
        {"27/1", [](int m) { ptytest::setWindowSize(m, 90, 30); }},
        {"resize", [](int m) { ptytest::type(m, "q"); }},
    };
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int reportFd) {
            TerminalConsole console;
            if (!console.createScreen() || !console.setInputMode(0)) return 2;
            InputEvent e;
            if (console.readInput(e, 0) != 0) return 3;  // nothing typed yet
            report(reportFd, "ready");
            for (;;) {
                const int got = console.readInput(e, 5000);
                if (got <= 0) return 4;
                report(reportFd, describe(e));
                if (e.kind == InputEvent::Kind::Key && e.key.ch == 'q') break;
            }
            console.restoreTerminal();
            return 0;
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report,
              "ready\n"
              "97/30\n"
              "130/0\n"    // é
              "3/46 C\n"   // Ctrl+C as a byte: no processed input
              "13/28\n"    // Enter as CR
              "paste:x\r\ny\xC4\n"
              "27/1\n"     // the euro sign before it is not in the code page
              "resize 90x30\n"
              "113/16\n");
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

// The read calls the process has made so far, from the kernel's counters.
long readCalls() {
    std::FILE* io = std::fopen("/proc/self/io", "r");
    if (io == nullptr) return -1;
    char name[32];
    long value = 0, calls = -1;
    while (std::fscanf(io, "%31s %ld", name, &value) == 2)
        if (std::strcmp(name, "syscr:") == 0) calls = value;
    std::fclose(io);
    return calls;
}

// A look at the input (no time given) with nothing there reads nothing:
// a printout looks before each of its lines.  A change of the terminal's
// size and a key typed are still seen by looks alone, in the order they
// came.
TEST(TerminalConsole, ALookWithNothingThereReadsNothingAndStillSeesResizeAndKeys) {
    const std::vector<ptytest::Step> steps = {
        {"looked", [](int m) { ptytest::setWindowSize(m, 90, 30); }},
        {"resize 90x30", [](int m) { ptytest::type(m, "q"); }},
    };
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int reportFd) {
            TerminalConsole console;
            if (!console.createScreen() || !console.setInputMode(0)) return 2;
            InputEvent e;
            // Reading the counters takes reads of its own: counted once.
            const long first = readCalls();
            const long before = readCalls();
            for (int i = 0; i < 1000; ++i)
                if (console.readInput(e, 0) != 0) return 3;
            const long after = readCalls();
            if (first < 0 || before < 0 || after < 0) return 4;
            report(reportFd, "looked with " + std::to_string(after - before - (before - first)) + " reads");
            // Looks only, until the resize and then the key come.
            for (int events = 0; events < 2;) {
                const int got = console.readInput(e, 0);
                if (got < 0) return 5;
                if (got == 0) {
                    ::usleep(1000);
                    continue;
                }
                report(reportFd, describe(e));
                ++events;
            }
            console.restoreTerminal();
            return 0;
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report,
              "looked with 0 reads\n"
              "resize 90x30\n"
              "113/16\n");
}

// The test's system with a tick clock that stands until the test moves it.
class TickSystem : public testing_support::TestSystem {
public:
    uint64_t tick = 1;
    uint64_t tickClock() override { return tick; }
};

// In the child: waits until bytes typed on its terminal are there to be
// read, without reading them (the run's time limit ends a wait in vain).
bool waitForTypedBytes() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&input, 1, -1)) < 0 && errno == EINTR) {
    }
    return ready == 1 && (input.revents & POLLIN) != 0;
}

// In the child: waits until its terminal is `cols` columns wide.
bool waitForColumns(int cols) {
    for (;;) {
        winsize ws{};
        if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) return false;
        if (ws.ws_col == cols) return true;
        ::usleep(1000);
    }
}

// In the child: runs body(console, clock) on a terminal console of its
// terminal, with the tick clock as the system's; body's exit code, 2 when
// the console cannot start.
template <class Body>
int withTickConsole(Body body) {
    TickSystem clock;
    plat::setSystem(&clock);
    int code = 2;
    {
        TerminalConsole console;
        if (console.createScreen() && console.setInputMode(0)) {
            code = body(console, clock);
            console.restoreTerminal();
        }
    }
    plat::setSystem(nullptr);
    return code;
}

// What a look at the input answers, for a report.
std::string lookResult(TerminalConsole& console) {
    InputEvent e;
    const int got = console.readInput(e, 0);
    return got == 1 ? describe(e) : std::to_string(got);
}

// A look that found nothing is not repeated within the same tick of the
// tick clock: the looks before a printout's lines cost no system call.  A
// key typed meanwhile is there at the first look of the next tick.
TEST(TerminalConsole, ALookPollsOnceATickAndAKeyTypedMeanwhileComesWithTheNextTick) {
    const std::vector<ptytest::Step> steps = {
        {"looked", [](int m) { ptytest::type(m, "q"); }},
    };
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int reportFd) {
            return withTickConsole([&](TerminalConsole& console, TickSystem& clock) {
                int code = 0;
                report(reportFd, "looked " + lookResult(console));
                if (!waitForTypedBytes()) code = 3;
                report(reportFd, "same tick " + lookResult(console));
                clock.tick = 2;
                report(reportFd, "next tick " + lookResult(console));
                report(reportFd, "then " + lookResult(console));
                return code;
            });
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report,
              "looked 0\n"
              "same tick 0\n"
              "next tick 113/16\n"
              "then 0\n");
}

// Within the tick of a look that found nothing, a wait for input still
// waits on the terminal and takes the key typed during it, and a change of
// the terminal's size is still seen by a look.
TEST(TerminalConsole, WithinTheTickOfAnEmptyLookWaitsAndSizeChangesAreAsEver) {
    const std::vector<ptytest::Step> steps = {
        {"waiting", [](int m) { ptytest::type(m, "w"); }},
        {"looked again", [](int m) { ptytest::setWindowSize(m, 90, 30); }},
    };
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int reportFd) {
            return withTickConsole([&](TerminalConsole& console, TickSystem&) {
                int code = 0;
                if (lookResult(console) != "0") code = 3;
                report(reportFd, "waiting");
                InputEvent e;
                report(reportFd, console.readInput(e, 5000) == 1 ? describe(e) : "no key");
                report(reportFd, "looked again " + lookResult(console));
                if (!waitForColumns(90)) code = 4;
                report(reportFd, lookResult(console));
                return code;
            });
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report,
              "waiting\n"
              "119/17\n"
              "looked again 0\n"
              "resize 90x30\n");
}

struct KeysCase {
    const char* term;
    const char* typed;
    const char* events;  // the report lines for what was typed
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.term << " " << testing::PrintToString(c.typed); }

class TerminalConsoleKeys : public testing::TestWithParam<KeysCase> {};

// Function and cursor keys typed on the terminal come out of readInput()
// decoded, by the forms every terminal gets and by the terminal type's own
// terminfo entry (ESC [ L is Insert where the entry says so, else nothing).
TEST_P(TerminalConsoleKeys, ArriveDecoded) {
    const KeysCase c = GetParam();
    const std::string typed = std::string(c.typed) + "q";
    const std::vector<ptytest::Step> steps = {{"ready", [typed](int m) { ptytest::type(m, typed); }}};
    const ptytest::Run run = runOnPty(
        80, 25, c.term,
        [](int reportFd) {
            TerminalConsole console;
            if (!console.createScreen() || !console.setInputMode(0)) return 2;
            report(reportFd, "ready");
            InputEvent e;
            for (;;) {
                if (console.readInput(e, 5000) <= 0) return 4;
                if (e.kind == InputEvent::Kind::Key && e.key.ch == 'q') break;
                report(reportFd, describe(e));
            }
            console.restoreTerminal();
            return 0;
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report, std::string("ready\n") + c.events);
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalConsoleKeys,
    testing::Values(
        // F1, Up, Ctrl+Left, Alt+p
        KeysCase{"xterm", "\033OP\033[A\033[1;5D\033p", "0/59 E\n0/72 E\n0/75 CE\n112/25 A\n"},
        // F1, Down, Home, Backspace
        KeysCase{"linux", "\033[[A\033[B\033[1~\x7f", "0/59 E\n0/80 E\n0/71 E\n8/14\n"},
        // F1, Up, Shift+F5
        KeysCase{"tmux", "\033OP\033OA\033[15;2~", "0/59 E\n0/72 E\n0/63 SE\n"},
        // Insert from the entry, Home
        KeysCase{"ansi", "\033[L\033[H", "0/82 E\n0/71 E\n"},
        KeysCase{"xterm", "\033[L\033[H", "0/71 E\n"}),
    [](const testing::TestParamInfo<KeysCase>& info) {
        return std::string(info.param.term) + "_" + std::to_string(info.index);
    });

// The three mode bits map to the terminal's settings; without line input
// every byte comes as typed; the mode found at start brings back the
// original settings exactly.
TEST(TerminalConsole, InputModeMapsToTerminalSettings) {
    const ptytest::Run run = runOnPty(80, 25, "xterm", [](int reportFd) {
        termios original{};
        ::tcgetattr(0, &original);
        TerminalConsole console;
        uint32_t start = 0;
        if (!console.getInputMode(start)) return 2;
        report(reportFd, "start " + std::to_string(start));
        for (uint32_t mode : {uint32_t{plat::kProcessedInput}, uint32_t{0},
                              uint32_t{plat::kLineInput | plat::kEchoInput}}) {
            if (!console.setInputMode(mode)) return 3;
            uint32_t now = 0;
            console.getInputMode(now);
            termios t{};
            ::tcgetattr(0, &t);
            report(reportFd, "mode " + std::to_string(mode) + " reads " + std::to_string(now) +
                                 " icrnl " + std::to_string((t.c_iflag & ICRNL) != 0) +
                                 " ixon " + std::to_string((t.c_iflag & IXON) != 0) +
                                 " vmin " + std::to_string(t.c_cc[VMIN]) +
                                 " vsusp " + std::to_string(t.c_cc[VSUSP] == _POSIX_VDISABLE ? 0 : 1));
        }
        // ncurses sets its own input settings when the screen opens and its
        // saved ones when it closes; the program's mode wins both times.
        auto readMode = [&console] {
            uint32_t now = 0;
            console.getInputMode(now);
            termios t{};
            ::tcgetattr(0, &t);
            return std::to_string(now) + " onlcr " + std::to_string((t.c_oflag & ONLCR) != 0);
        };
        console.setInputMode(plat::kProcessedInput | plat::kEchoInput);
        if (!console.createScreen()) return 4;
        report(reportFd, "opened " + readMode());
        console.setInputMode(0);
        console.closeScreen();
        report(reportFd, "closed " + readMode());
        console.setInputMode(start);
        termios back{};
        ::tcgetattr(0, &back);
        report(reportFd, ptytest::termiosDifference(original, back).empty() ? "exact" : "differs");
        return 0;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report,
              "start 7\n"
              "mode 1 reads 1 icrnl 0 ixon 0 vmin 1 vsusp 0\n"
              "mode 0 reads 0 icrnl 0 ixon 0 vmin 1 vsusp 0\n"
              "mode 6 reads 6 icrnl 1 ixon 1 vmin 1 vsusp 1\n"
              "opened 5 onlcr 0\n"
              "closed 0 onlcr 1\n"
              "exact\n");
}

enum class Exit { Return, EndProcess, Terminate, CtrlC, HangUp };

struct ExitCase {
    const char* name;
    Exit how;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class TerminalConsoleExit : public testing::TestWithParam<ExitCase> {};

// However the program ends with its screen open, the terminal is back on
// its normal screen with the cursor shown and its settings as before.
// What was drawn last reaches the terminal before the screen goes, except
// when a signal ends the process: its handler may not call ncurses.
TEST_P(TerminalConsoleExit, RestoresTheTerminal) {
    const Exit how = GetParam().how;
    const ptytest::Run run = runOnPty(80, 25, "xterm", [how](int reportFd) {
        plat::installSignalHandlers();
        TerminalConsole console;
        plat::setConsole(&console);
        if (!console.setInputMode(0) || !console.createScreen() || !console.setCursorInfo(25, false)) return 2;
        InputEvent e;
        console.readInput(e, 1);  // the wait sends the hidden cursor
        const std::vector<Cell> last = cellsOf("LAST WORDS", 0x07);
        console.writeRect(0, 3, static_cast<int16_t>(last.size()), 1, last.data());
        report(reportFd, "open");
        switch (how) {
            case Exit::Return: return 0;  // the destructor puts it back
            case Exit::EndProcess: plat::endProcess(5);
            case Exit::Terminate: ::raise(SIGTERM); break;
            case Exit::CtrlC: ::raise(SIGINT); break;
            case Exit::HangUp: ::raise(SIGHUP); break;
        }
        return 9;
    });
    switch (how) {
        case Exit::Return: EXPECT_TRUE(run.exitedWith(0)) << run.describe(); break;
        case Exit::EndProcess: EXPECT_TRUE(run.exitedWith(5)) << run.describe(); break;
        case Exit::Terminate: EXPECT_TRUE(run.killedBy(SIGTERM)) << run.describe(); break;
        case Exit::CtrlC: EXPECT_TRUE(run.killedBy(SIGINT)) << run.describe(); break;
        case Exit::HangUp: EXPECT_TRUE(run.killedBy(SIGHUP)) << run.describe(); break;
    }
    EXPECT_EQ(run.report, "open\n");
    const std::string tail = afterLast(run.output, kAltScreenOn);
    ASSERT_FALSE(tail.empty());
    EXPECT_NE(tail.find(kAltScreenOff), std::string::npos);
    EXPECT_NE(afterLast(run.output, "\033[?25l").find("\033[?25h"), std::string::npos);
    EXPECT_NE(afterLast(run.output, "\033[?2004h").find("\033[?2004l"), std::string::npos);
    if (how == Exit::Return || how == Exit::EndProcess) {
        const size_t drawn = tail.find("LAST WORDS");
        EXPECT_NE(drawn, std::string::npos);
        EXPECT_LT(drawn, tail.find(kAltScreenOff));
    }
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalConsoleExit,
                         testing::Values(ExitCase{"Return", Exit::Return}, ExitCase{"EndProcess", Exit::EndProcess},
                                         ExitCase{"Terminate", Exit::Terminate}, ExitCase{"CtrlC", Exit::CtrlC},
                                         ExitCase{"HangUp", Exit::HangUp}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// When the terminal the keys come from hangs up while the program waits
// for a key, the program ends as on a hang-up signal, its terminal put
// back, instead of waiting for ever without a terminal.
TEST(TerminalConsole, AHungUpTerminalEndsTheProgram) {
    const ptytest::Run run = runOnPty(80, 25, "xterm", [](int reportFd) {
        plat::installSignalHandlers();
        // The keys come from a terminal of their own whose other side is
        // then closed, as a closed terminal window does.
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 2;
        ::dup2(slave, 0);
        ::close(slave);
        TerminalConsole console;
        plat::setConsole(&console);
        if (!console.setInputMode(0) || !console.createScreen()) return 3;
        report(reportFd, "open");
        ::close(master);
        InputEvent e;
        console.readInput(e, -1);
        report(reportFd, "went on");
        return 4;
    });
    EXPECT_TRUE(run.killedBy(SIGHUP)) << run.describe();
    EXPECT_EQ(run.report, "open\n");
}

// A question box answers the key that names a button and ignores others;
// it works with the program's screen open or closed, and the cells under
// it are drawn again afterwards.
// Set by the SIGINT handler of the Ctrl+C case's child.
volatile sig_atomic_t g_ctrlCArrived = 0;

// A Ctrl+C typed while output is still on its way to the terminal takes
// none of it away: every line the program wrote arrives, in order.
TEST(TerminalConsole, CtrlCLosesNoOutputOnItsWayToTheTerminal) {
    constexpr int kLines = 20000;
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int) {
            TerminalConsole console;
            if (!console.setInputMode(plat::kProcessedInput)) return 2;
            struct sigaction ignore {};
            ignore.sa_handler = [](int) { g_ctrlCArrived = 1; };
            ::sigaction(SIGINT, &ignore, nullptr);
            std::string text;
            for (int i = 0; i < kLines; ++i) {
                char line[16];
                std::snprintf(line, sizeof line, "L%06d\n", i);
                text += line;
            }
            console.printText(text);  // no screen: straight onto the terminal
            mark("end");
            // The program runs on in its input mode until the Ctrl+C has
            // come: a Ctrl+C after it has put the terminal's settings back
            // is the shell's.
            sigset_t interrupt;
            sigemptyset(&interrupt);
            sigaddset(&interrupt, SIGINT);
            ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);
            const timespec limit{20, 0};
            return g_ctrlCArrived != 0 || ::sigtimedwait(&interrupt, nullptr, &limit) == SIGINT ? 0 : 5;
        },
        // Ctrl+C once the terminal holds output it has not read.
        {{"L000000",
          [](int master) {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              int queued = 0;
              while ((::ioctl(master, FIONREAD, &queued) != 0 || queued < 2048) &&
                     std::chrono::steady_clock::now() < deadline)
                  ::poll(nullptr, 0, 1);
              ptytest::type(master, "\x03");
          },
          true}},
        30000);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    ASSERT_EQ(run.stepsDone, 1u);
    ASSERT_NE(run.output.find("{end}"), std::string::npos);
    size_t at = 0;
    for (int i = 0; i < kLines; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "L%06d\r\n", i);
        const size_t found = run.output.find(line, at);
        ASSERT_EQ(found, at) << "line " << i << " missing";
        at = found + std::strlen(line);
    }
}

TEST(TerminalConsole, MessageBoxAnswersItsKeys) {
    const std::vector<ptytest::Step> steps = {
        {"Overwrite", [](int m) { ptytest::type(m, "x\ry"); }, true},
        // Typed only once the box shows: keys typed before it do not count.
        {"Done.", [](int m) { ptytest::type(m, "\r"); }, true},
    };
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int reportFd) {
            TerminalConsole console;
            if (!console.createScreen()) return 2;
            const int yesNo = console.messageBox("Question", "Overwrite the block?", plat::BoxButtons::YesNo,
                                                 plat::BoxIcon::Exclamation);
            report(reportFd, "yes-no " + std::to_string(yesNo) + (console.isScreenOpen() ? " open" : " closed"));
            console.closeScreen();
            const int ok = console.messageBox("Note", "Done.", plat::BoxButtons::Ok, plat::BoxIcon::None);
            report(reportFd, "ok " + std::to_string(ok) + (console.isScreenOpen() ? " open" : " closed"));
            return 0;
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report, "yes-no 6 open\nok 1 closed\n");
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

// The buffer and the window must fit the terminal, and the window the
// buffer; cells of a smaller buffer are kept where they still fit.
TEST(TerminalConsole, BufferAndWindowSizes) {
    const ptytest::Run run = runOnPty(100, 50, "xterm", [](int reportFd) {
        TerminalConsole console;
        if (!console.createScreen()) return 2;
        auto attempt = [&](const char* what, bool ok) {
            report(reportFd, std::string(what) + (ok ? " ok" : " error " + std::to_string(console.lastError())));
        };
        attempt("buffer 101x50", console.setBufferSize(101, 50));
        attempt("buffer 80x25 under a larger window", console.setBufferSize(80, 25));
        attempt("window 79,24", console.setWindowRect(79, 24));
        attempt("window 80,24", console.setWindowRect(80, 24));
        attempt("buffer 80x25", console.setBufferSize(80, 25));
        attempt("buffer 100x50", console.setBufferSize(100, 50));
        plat::ScreenBufferInfo info;
        console.getScreenInfo(info);
        report(reportFd, std::to_string(info.cols) + "x" + std::to_string(info.rows) + " window " +
                             std::to_string(info.windowRight) + "," + std::to_string(info.windowBottom));
        return 0;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report,
              "buffer 101x50 error 87\n"
              "buffer 80x25 under a larger window error 87\n"
              "window 79,24 ok\n"
              "window 80,24 error 87\n"
              "buffer 80x25 ok\n"
              "buffer 100x50 ok\n"
              "100x50 window 79,24\n");
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

// A terminal type without a terminfo entry gets no screen; a message box
// then still shows its text, on standard error.
TEST(TerminalConsole, UnknownTerminalTypeIsRefused) {
    const ptytest::Run run = runOnPty(80, 25, "no-such-terminal-type", [](int reportFd) {
        TerminalConsole console;
        console.setInputMode(0);
        const bool created = console.createScreen();
        report(reportFd, std::string(created ? "created" : "refused ") + std::to_string(console.lastError()));
        const int answer = console.messageBox("Stop", "No screen \x84", plat::BoxButtons::Ok, plat::BoxIcon::None);
        report(reportFd, "box " + std::to_string(answer));
        console.restoreTerminal();
        return 0;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report, "refused 31\nbox 0\n");
    EXPECT_NE(run.output.find("Stop: No screen \u00E4"), std::string::npos) << run.output;
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

// Drawing calls only change the buffer: with the clock standing still,
// nothing reaches the terminal until the program waits for input, and then
// all of it does at once; a wait with nothing changed sends nothing.
TEST(TerminalConsoleUpdate, DrawingReachesTheTerminalWhenTheProgramWaits) {
    const ptytest::Run run = runOnPty(80, 25, "xterm", [](int) {
        testing_support::TestSystem clock;
        plat::setSystem(&clock);
        int code = 0;
        {
            TerminalConsole console;
            if (!console.setInputMode(0) || !console.createScreen()) return 2;
            mark("drawing");
            const std::vector<Cell> item = cellsOf("MENU ITEM ONE", 0x70);
            bool ok = console.writeRect(2, 2, static_cast<int16_t>(item.size()), 1, item.data());
            ok = ok && console.fillCharacter('Q', 1, 40, 4) && console.fillAttribute(0x1F, 1, 40, 4);
            ok = ok && console.setCursorPosition(5, 6) && console.setCursorInfo(25, false);
            console.printText("PRINTED");
            InputEvent e;
            ok = ok && console.readInput(e, 0) == 0;  // only a look
            mark("waiting");
            ok = ok && console.readInput(e, 5) == 0;
            mark("waited");
            ok = ok && console.readInput(e, 5) == 0;
            mark("again");
            if (!ok) code = 3;
        }
        plat::setSystem(nullptr);
        return code;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(between(run.output, "drawing", "waiting"), "");
    const std::string update = between(run.output, "waiting", "waited");
    for (const char* part : {"MENU ITEM ONE", "PRINTED", "Q", "44m", "\033[?25l"})
        EXPECT_NE(update.find(part), std::string::npos) << part << " in " << testing::PrintToString(update);
    EXPECT_EQ(between(run.output, "waited", "again"), "");
}

// While the program works without waiting, the terminal follows the
// changes once kScreenUpdateIntervalMs have passed since it was last up to
// date: checked at each look at the input and at each drawing call.  A
// wait for input counts as up to date when it ends, so what is drawn right
// after it waits for the next update; closing the screen sends it.
TEST(TerminalConsoleUpdate, LongOperationUpdatesAtMostEveryInterval) {
    const ptytest::Run run = runOnPty(80, 25, "xterm", [](int) {
        testing_support::TestSystem clock;
        clock.clock = 1000;
        plat::setSystem(&clock);
        int code = 0;
        {
            TerminalConsole console;
            if (!console.setInputMode(0) || !console.createScreen()) return 2;
            const uint64_t interval = plat::kScreenUpdateIntervalMs;
            InputEvent e;
            auto draw = [&](const char* text, int16_t row) {
                const std::vector<Cell> cells = cellsOf(text, 0x07);
                console.writeRect(0, row, static_cast<int16_t>(cells.size()), 1, cells.data());
            };
            mark("start");
            draw("STEP ONE", 1);
            console.readInput(e, 0);
            clock.clock = 1000 + interval - 1;
            draw("STEP TWO", 2);
            console.readInput(e, 0);
            mark("due");
            clock.clock = 1000 + interval;
            console.readInput(e, 0);
            mark("drawn");
            draw("STEP THREE", 3);
            clock.clock = 1000 + 2 * interval;
            draw("STEP FOUR", 4);
            mark("idle");
            clock.clock = 1000 + 4 * interval;
            if (console.readInput(e, 5) != 0) code = 3;
            draw("STEP FIVE", 5);
            mark("closing");
            console.closeScreen();
        }
        plat::setSystem(nullptr);
        return code;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(between(run.output, "start", "due"), "");
    const std::string first = between(run.output, "due", "drawn");
    EXPECT_NE(first.find("STEP ONE"), std::string::npos) << first;
    EXPECT_NE(first.find("STEP TWO"), std::string::npos) << first;
    const std::string second = between(run.output, "drawn", "idle");
    EXPECT_NE(second.find("STEP THREE"), std::string::npos) << second;
    EXPECT_NE(second.find("STEP FOUR"), std::string::npos) << second;
    EXPECT_EQ(between(run.output, "idle", "closing"), "");
    const std::string closing = afterLast(run.output, "{closing}");
    EXPECT_NE(closing.find("STEP FIVE"), std::string::npos);
    EXPECT_LT(closing.find("STEP FIVE"), closing.find(kAltScreenOff));
}

// What the program asks to be seen at once (a prompt before work that
// neither draws nor reads input) reaches the terminal at once the first
// time after a wait for input.  Asked again before the next wait, as a
// prompt for each block of a long operation asks, it follows at the pace
// of a long operation: once kScreenUpdateIntervalMs have passed since the
// terminal was last up to date.  A wait starts afresh.
TEST(TerminalConsoleUpdate, ShowNowIsAtOnceAfterAWaitThenAtTheIntervalsPace) {
    const ptytest::Run run = runOnPty(80, 25, "xterm", [](int) {
        testing_support::TestSystem clock;
        clock.clock = 1000;
        plat::setSystem(&clock);
        int code = 0;
        {
            TerminalConsole console;
            if (!console.setInputMode(0) || !console.createScreen()) return 2;
            const uint64_t interval = plat::kScreenUpdateIntervalMs;
            InputEvent e;
            // Each text differs from the one before it in every letter: the
            // terminal is sent only the cells that differ from what it shows.
            auto prompt = [&](const char* text) {
                const std::vector<Cell> cells = cellsOf(text, 0x07);
                console.writeRect(0, 22, static_cast<int16_t>(cells.size()), 1, cells.data());
                console.showNow();
            };
            if (console.readInput(e, 1) != 0) code = 3;
            mark("waited");
            prompt("PROMPT ONE");
            mark("first");
            prompt("PROMPT TWO");
            prompt("PROMPT SIX");
            mark("burst");
            clock.clock = 1000 + interval;
            prompt("PROMPT TEN");
            mark("paced");
            if (console.readInput(e, 1) != 0) code = 3;
            mark("waited again");
            prompt("PROMPT ACE");
            mark("end");
        }
        plat::setSystem(nullptr);
        return code;
    });
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_NE(between(run.output, "waited", "first").find("ONE"), std::string::npos);
    EXPECT_EQ(between(run.output, "first", "burst"), "");
    EXPECT_NE(between(run.output, "burst", "paced").find("TEN"), std::string::npos);
    EXPECT_NE(between(run.output, "waited again", "end").find("ACE"), std::string::npos);
}

// After a change of the terminal's size the whole screen is sent again,
// cleared first, also the cells that did not change.
TEST(TerminalConsoleUpdate, ResizeSendsTheWholeScreen) {
    const std::vector<ptytest::Step> steps = {{"drawn", [](int m) { ptytest::setWindowSize(m, 100, 40); }}};
    const ptytest::Run run = runOnPty(
        80, 25, "xterm",
        [](int reportFd) {
            TerminalConsole console;
            if (!console.setInputMode(0) || !console.createScreen()) return 2;
            const std::vector<Cell> text = cellsOf("KEPT TEXT", 0x07);
            console.writeRect(3, 1, static_cast<int16_t>(text.size()), 1, text.data());
            InputEvent e;
            console.readInput(e, 1);
            report(reportFd, "drawn");
            if (console.readInput(e, 5000) != 1) return 3;
            report(reportFd, describe(e));
            mark("resized");
            console.readInput(e, 1);
            mark("waited");
            console.closeScreen();
            return 0;
        },
        steps);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    EXPECT_EQ(run.report, "drawn\nresize 100x40\n");
    const std::string update = between(run.output, "resized", "waited");
    const size_t cleared = update.find("\033[H\033[2J");
    EXPECT_NE(cleared, std::string::npos) << testing::PrintToString(update);
    EXPECT_NE(update.find("KEPT TEXT", cleared), std::string::npos) << testing::PrintToString(update);
}

TEST(TerminalConsole, ErrorTextsAndNoClipboard) {
    TerminalConsole console;
    std::string text;
    for (int code : {plat::kErrNone, plat::kErrFileNotFound, plat::kErrAccessDenied, plat::kErrInvalidHandle,
                     plat::kErrNotEnoughMemory, plat::kErrWriteProtect, plat::kErrGenFailure,
                     plat::kErrInvalidParameter, plat::kErrNotSupported}) {
        text.clear();
        EXPECT_TRUE(console.errorText(code, text)) << code;
        EXPECT_FALSE(text.empty()) << code;
    }
    EXPECT_FALSE(console.errorText(12345, text));
    EXPECT_FALSE(console.clipboardText(text));
    EXPECT_EQ(console.lastError(), plat::kErrNotSupported);
}

}  // namespace
