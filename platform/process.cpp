// The end of the process and its signals.
//
// Everything here that a signal handler touches is a lock-free atomic or
// is written once before the handlers are installed: the handlers run on
// whatever the program was doing and may not take a lock or allocate.
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

namespace plat {

namespace {

constexpr int kMaxBreakHandlers = 8;
std::atomic<BreakHandler> g_breakHandlers[kMaxBreakHandlers];
std::atomic<EmergencyRestore> g_emergencyRestore{nullptr};
std::atomic<ProcessEndHook> g_endHook{nullptr};

static_assert(std::atomic<BreakHandler>::is_always_lock_free);
static_assert(std::atomic<EmergencyRestore>::is_always_lock_free);

// The signals that end the process after the terminal is put back.  The
// first four come from outside; the others are faults of the program, for
// which a handler installed earlier (a sanitizer's report, for example)
// still gets its turn afterwards.
struct CaughtSignal {
    int number;
    bool fault;
};
constexpr CaughtSignal kCaught[] = {
    {SIGINT, false},  {SIGHUP, false},  {SIGTERM, false}, {SIGQUIT, false}, {SIGSEGV, true},
    {SIGBUS, true},   {SIGFPE, true},   {SIGILL, true},   {SIGABRT, true},
};
constexpr int kCaughtCount = sizeof kCaught / sizeof kCaught[0];

// The actions in place before installSignalHandlers(); written before the
// handlers are installed and only read afterwards.
struct sigaction g_previous[kCaughtCount];

// Asks the registered handlers, the last registered first, until one
// answers that it handled the event.
bool callBreakHandlers(uint32_t event) {
    for (int i = kMaxBreakHandlers - 1; i >= 0; --i) {
        BreakHandler h = g_breakHandlers[i].load();
        if (h != nullptr && h(event) != 0) return true;
    }
    return false;
}

void runEmergencyRestore() {
    EmergencyRestore restore = g_emergencyRestore.load();
    if (restore != nullptr) restore();
}

// Lets the signal take its course under the given action.  The handler
// runs with the signal blocked, so it is unblocked for raise() to take
// effect at once.
void reraise(int sig, const struct sigaction& action) {
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void onSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (sig == SIGINT && callBreakHandlers(kCtrlCEvent)) {
        errno = savedErrno;
        return;
    }
    // The terminal going away and a request to shut down are announced;
    // the process ends in either case.
    if (sig == SIGHUP) callBreakHandlers(kCloseEvent);
    if (sig == SIGTERM) callBreakHandlers(kShutdownEvent);

    runEmergencyRestore();

    // A handler that was there before (a sanitizer's or a debugger's)
    // reports a fault first, with the fault's own details; should it
    // return, the default action below still ends the process.
    for (int i = 0; i < kCaughtCount; ++i) {
        if (kCaught[i].number != sig || !kCaught[i].fault) continue;
        const struct sigaction& prev = g_previous[i];
        if (prev.sa_flags & SA_SIGINFO) {
            if (prev.sa_sigaction != nullptr) prev.sa_sigaction(sig, info, context);
        } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
            prev.sa_handler(sig);
        }
        break;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    reraise(sig, dfl);
    errno = savedErrno;
}

}  // namespace

bool setBreakHandler(BreakHandler handler, bool add) {
    if (handler == nullptr) return false;
    if (add) {
        for (auto& slot : g_breakHandlers) {
            BreakHandler expected = nullptr;
            if (slot.compare_exchange_strong(expected, handler)) return true;
        }
        return false;  // every slot is taken
    }
    // The last registration goes first, as handlers are asked in that order.
    for (int i = kMaxBreakHandlers - 1; i >= 0; --i) {
        BreakHandler expected = handler;
        if (g_breakHandlers[i].compare_exchange_strong(expected, nullptr)) return true;
    }
    return false;
}

void installSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int i = 0; i < kCaughtCount; ++i) {
        const int sig = kCaught[i].number;
        if (sigaction(sig, nullptr, &g_previous[i]) != 0) continue;
        // A signal ignored by whoever started the program (nohup, a job
        // started in the background) stays ignored.
        if (!kCaught[i].fault && !(g_previous[i].sa_flags & SA_SIGINFO) &&
            g_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        sigemptyset(&action.sa_mask);
        // While one of them is handled the others wait, so the terminal is
        // put back once and the break handlers never run twice at once.
        for (const auto& other : kCaught) {
            if (!other.fault) sigaddset(&action.sa_mask, other.number);
        }
        // A handled Ctrl+C lets interrupted reads and writes go on.
        action.sa_flags = SA_SIGINFO | (sig == SIGINT ? SA_RESTART : 0);
        sigaction(sig, &action, nullptr);
    }
}

void setEmergencyRestore(EmergencyRestore restore) { g_emergencyRestore.store(restore); }

void setProcessEndHook(ProcessEndHook hook) { g_endHook.store(hook); }

void endProcess(int code) {
    if (ProcessEndHook hook = g_endHook.load()) {
        hook(code);
        std::abort();  // the hook must not return
    }
    if (hasConsole()) console().restoreTerminal();
    // Also when the console in use is not the terminal's: whatever still
    // holds the terminal puts it back (a no-op once it is restored).
    runEmergencyRestore();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

}  // namespace plat
