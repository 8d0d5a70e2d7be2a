// Tests of the process layer: break handlers, the signals that end the
// process with the terminal put back, and endProcess().

#include "platform/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "platform/memory_console.h"
#include "platform/terminal_console.h"
#include "test_terminal_pty.h"

namespace {

// What the handlers below saw; they run in signal context.
std::atomic<int> g_calls{0};
// Starts at -1 because Ctrl+C arrives as event 0, so a handler that never ran cannot pass for one
// that saw it.
std::atomic<int> g_lastEvent{-1};

// A nonzero return means handled: after a Ctrl+C the process goes on and handlers registered
// earlier are not asked.
int answeringHandler(uint32_t event) {
    g_calls.fetch_add(1);
    g_lastEvent.store(static_cast<int>(event));
    return 1;
}

// Writes "event N" on stderr, where a death test reads it, and declines.
int decliningHandler(uint32_t event) {
    char text[] = "event 0\n";
    // Index 6 is the '0' in the text; event 6 gives "event 6". The remainder keeps the number to
    // the one digit there is room for.
    text[6] = static_cast<char>('0' + event % 10);
    // write() may be called in a signal handler, where printf() may not, and nothing stays in a
    // buffer when the signal ends the process. The size less one leaves out the terminating NUL.
    ssize_t n = ::write(2, text, sizeof text - 1);
    (void)n;
    return 0;
}

// Logs through decliningHandler() but drops its 0, so the event is both visible on stderr and
// answered.
int loggingAnsweringHandler(uint32_t event) {
    decliningHandler(event);
    return 1;
}

void writeRestored() {
    static const char text[] = "restored\n";
    ssize_t n = ::write(2, text, sizeof text - 1);
    (void)n;
}

// The death tests' children die by signals on purpose. Each calls this itself, so the limit does
// not touch the test process.
void noCoreFiles() {
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

TEST(Process, HandledCtrlCLetsTheProcessGoOn) {
    plat::installSignalHandlers();
    g_calls = 0;
    ASSERT_TRUE(plat::setBreakHandler(answeringHandler, true));
    // raise() returns only after the handler has run, so the counters can be read straight away.
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(g_lastEvent.load(), static_cast<int>(plat::kCtrlCEvent));
    EXPECT_TRUE(plat::setBreakHandler(answeringHandler, false));
    // Not registered any more.
    EXPECT_FALSE(plat::setBreakHandler(answeringHandler, false));
    EXPECT_FALSE(plat::setBreakHandler(nullptr, true));
}

TEST(Process, HandlersAreAskedLastRegisteredFirst) {
    plat::installSignalHandlers();
    g_calls = 0;
    ASSERT_TRUE(plat::setBreakHandler(answeringHandler, true));
    ASSERT_TRUE(plat::setBreakHandler(loggingAnsweringHandler, true));
    testing::internal::CaptureStderr();
    ::raise(SIGINT);
    const std::string err = testing::internal::GetCapturedStderr();
    // The later handler answered, so the earlier one was not asked.
    EXPECT_EQ(err, "event 0\n");
    EXPECT_EQ(g_calls.load(), 0);
    // Handlers are registered for the whole process; one left behind would answer events in later
    // tests.
    plat::setBreakHandler(loggingAnsweringHandler, false);
    plat::setBreakHandler(answeringHandler, false);
}

enum class HandlerUse { None, RegisteredThenRemoved, Declining, Answering };

struct SignalCase {
    const char* name;
    int sig;
    HandlerUse handler;
    // A regular expression searched for anywhere in the output. "event 0\nrestored" also pins the
    // order: the handler is asked first, then the terminal is put back.
    const char* stderrPattern;  // what the child writes before it dies
    bool fault;                 // a handler installed before (a sanitizer's) may end it instead
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ProcessSignal : public testing::TestWithParam<SignalCase> {};

// Every ending signal puts the terminal back (the emergency restore runs)
// and then ends the process by the signal itself.
TEST_P(ProcessSignal, EndsTheProcessAfterRestoring) {
    const SignalCase& c = GetParam();
    // Runs in the death test's child process, so its handlers and restore function never reach the
    // other cases.
    auto child = [&c] {
        noCoreFiles();
        plat::installSignalHandlers();
        plat::setEmergencyRestore(writeRestored);
        switch (c.handler) {
            case HandlerUse::None: break;
            case HandlerUse::RegisteredThenRemoved:
                plat::setBreakHandler(answeringHandler, true);
                plat::setBreakHandler(answeringHandler, false);
                break;
            case HandlerUse::Declining: plat::setBreakHandler(decliningHandler, true); break;
            // The answer 1 would keep the process alive on Ctrl+C, but the hang-up and terminate
            // cases expect it to die all the same.
            case HandlerUse::Answering: plat::setBreakHandler(loggingAnsweringHandler, true); break;
        }
        ::raise(c.sig);
    };
    const int sig = c.sig;
    const bool fault = c.fault;
    // Death by another signal fails in every case. An exit with status 1 passes for SIGSEGV, where
    // fault is set, but fails for SIGTERM.
    auto ended = [sig, fault](int status) {
        if (WIFSIGNALED(status)) return WTERMSIG(status) == sig;
        return fault && WIFEXITED(status) && WEXITSTATUS(status) != 0;
    };
    EXPECT_EXIT(child(), ended, c.stderrPattern);
}

const SignalCase kSignalCases[] = {
    {"CtrlCWithoutHandler", SIGINT, HandlerUse::None, "restored", false},
    {"CtrlCAfterHandlerRemoved", SIGINT, HandlerUse::RegisteredThenRemoved, "restored", false},
    {"CtrlCDeclined", SIGINT, HandlerUse::Declining, "event 0\nrestored", false},
    {"HangUpAnnounced", SIGHUP, HandlerUse::Answering, "event 2\nrestored", false},
    {"TerminateAnnounced", SIGTERM, HandlerUse::Answering, "event 6\nrestored", false},
    {"Quit", SIGQUIT, HandlerUse::None, "restored", false},
    {"Abort", SIGABRT, HandlerUse::None, "restored", true},
    {"IllegalInstruction", SIGILL, HandlerUse::None, "restored", true},
    {"SegmentationFault", SIGSEGV, HandlerUse::Answering, "restored", true},
    {"ArithmeticFault", SIGFPE, HandlerUse::None, "restored", true},
    {"BusError", SIGBUS, HandlerUse::None, "restored", true},
};

INSTANTIATE_TEST_SUITE_P(Signals, ProcessSignal, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// Carries the exit code out of endProcess() by unwinding, so the test process survives the call
// and can check it.
struct EndCalled : std::runtime_error {
    explicit EndCalled(int c) : std::runtime_error("end"), code(c) {}
    int code;
};

void throwingHook(int code) { throw EndCalled(code); }
void returningHook(int) {}

TEST(Process, EndProcessGoesToTheTestHook) {
    plat::setProcessEndHook(throwingHook);
    try {
        plat::endProcess(7);
        ADD_FAILURE() << "endProcess returned";
    } catch (const EndCalled& e) {
        EXPECT_EQ(e.code, 7);
    }
    // Children of later death tests inherit this process's state; a hook left set would be called
    // there instead of the real exit.
    plat::setProcessEndHook(nullptr);
}

// Even with code 0 a returning hook must not let endProcess() return to its caller or look like
// success: the child dies of SIGABRT.
TEST(Process, EndHookThatReturnsAborts) {
    EXPECT_EXIT(
        {
            noCoreFiles();
            plat::setProcessEndHook(returningHook);
            plat::endProcess(0);
        },
        testing::KilledBySignal(SIGABRT), "");
}

// A console whose restore can be seen on stderr.
class LoudConsole : public plat::MemoryConsole {
public:
    // The text differs from writeRestored()'s, so the pattern "console restored" cannot be met by
    // the emergency restore alone.
    void restoreTerminal() override {
        static const char text[] = "console restored\n";
        ssize_t n = ::write(2, text, sizeof text - 1);
        (void)n;
    }
};

TEST(Process, EndProcessRestoresAndExitsWithTheCode) {
    EXPECT_EXIT(
        {
            plat::setEmergencyRestore(writeRestored);
            plat::endProcess(3);
        },
        testing::ExitedWithCode(3), "restored");
    // With a console set, its own restoreTerminal() has to run. The console is static because
    // setConsole() is given its address.
    EXPECT_EXIT(
        {
            static LoudConsole console;
            plat::setConsole(&console);
            plat::endProcess(4);
        },
        testing::ExitedWithCode(4), "console restored");
}

// A program that has put its terminal into raw mode and then dies of
// Ctrl+C leaves the terminal as it found it.
TEST(Process, CtrlCRestoresTheTerminalSettings) {
    // The codes 2 (no raw mode) and 3 (survived the signal) are ordinary exits, so either one
    // fails the killedBy() check.
    const ptytest::Run run = ptytest::runOnPty(80, 25, "xterm", [](int reportFd) {
        plat::installSignalHandlers();
        plat::TerminalConsole console;
        if (!console.setInputMode(plat::kProcessedInput)) return 2;
        // Proves that raw mode was reached before the signal; without it, settings that were never
        // changed would also compare equal.
        ptytest::report(reportFd, "raw");
        ::raise(SIGINT);
        return 3;
    });
    ASSERT_TRUE(run.killedBy(SIGINT)) << run.describe();
    EXPECT_NE(run.report.find("raw"), std::string::npos);
    EXPECT_EQ(ptytest::termiosDifference(run.before, run.after), "");
}

}  // namespace
