// System services: the operating system's version, clocks, sleeps and the
// program's own path.  The Linux implementation answers from the running
// system; tests replace it with a subclass that injects a version, a clock
// or a program path.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The version record of the operating system, read in an extended or a
// basic form.  Linux reports platform 2, version 5.0.
struct VersionInfo {
    uint32_t platformId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

struct LocalTime {
    int year = 0;    // four digits
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class System {
public:
    virtual ~System() = default;
    // Reads the version record; extended selects the extended form.
    virtual bool getVersion(VersionInfo& info, bool extended);
    // Milliseconds since the program started, monotonic.
    virtual uint64_t clockMs();
    // A monotonic clock that advances in ticks of a few milliseconds and is
    // read without a system call (the kernel's coarse clock): two equal
    // readings were taken within one tick.  A look at the input polls the
    // terminal at most once a tick with it.  Where the coarse clock is
    // missing or its tick is long, milliseconds of the monotonic clock.
    virtual uint64_t tickClock();
    virtual LocalTime localTime();
    // Blocks the calling thread for ms milliseconds.
    virtual void sleepMs(uint32_t ms);
    // The full path of the running executable as the system reports it,
    // in code page 850 like every path the file layer hands back ('?' for
    // a character code page 850 lacks); empty when it cannot tell.
    virtual std::string executablePath();
};

System& system();
void setSystem(System* system);

}  // namespace plat
