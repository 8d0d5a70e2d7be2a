// The process: its end, the break signal (Ctrl+C) and the other signals.
//
// Every end of the process goes through endProcess(), which first puts the
// terminal back as it was.  Fatal and ending signals do the same as far as
// a signal handler can.
#pragma once

#include <cstdint>

namespace plat {

// Events handed to a break handler.
enum BreakEvent : uint32_t {
    kCtrlCEvent = 0,       // SIGINT
    kCtrlBreakEvent = 1,   // no terminal key sends it
    kCloseEvent = 2,       // SIGHUP: the terminal went away
    kLogoffEvent = 5,
    kShutdownEvent = 6,    // SIGTERM
};

// A break handler answers nonzero when it handled the event; the process
// then goes on.  Otherwise the signal's default action follows, after the
// terminal has been restored.  It runs in signal context: it may only store
// into lock-free atomics.
using BreakHandler = int (*)(uint32_t event);

// Registers (add) or unregisters a break handler; false on failure.
bool setBreakHandler(BreakHandler handler, bool add);

// Installs the handlers that restore the terminal before the process dies
// of a signal.  Called once at program start.
void installSignalHandlers();

// An async-signal-safe function that puts the terminal back; the terminal
// console registers it while its screen is open.  nullptr removes it.
using EmergencyRestore = void (*)();
void setEmergencyRestore(EmergencyRestore restore);

// Ends the process with the code after restoring the terminal.
[[noreturn]] void endProcess(int code);

// Tests replace the end of the process; the hook must not return
// (it throws, for example).  nullptr restores the real end.
using ProcessEndHook = void (*)(int code);
void setProcessEndHook(ProcessEndHook hook);

}  // namespace plat
