#include "platform/system.h"

#include "platform/files.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace plat {

namespace {
const auto g_processStart = std::chrono::steady_clock::now();
System g_linuxSystem;
System* g_system = &g_linuxSystem;

// The longest tick of the coarse clock taken for the tick clock: a key
// typed during a long operation is seen within it.
constexpr long kLongestTickNs = 10'000'000;

// Whether the coarse clock serves as the tick clock, asked once.
bool coarseClockUsable() {
    timespec resolution{};
    return ::clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) == 0 && resolution.tv_sec == 0 &&
           resolution.tv_nsec <= kLongestTickNs;
}
}  // namespace

// Linux is reported as the system family with the platform number 2 and
// version 5.0, a version that the program accepts.
bool System::getVersion(VersionInfo& info, bool extended) {
    (void)extended;
    info.platformId = 2;
    info.major = 5;
    info.minor = 0;
    info.build = 0;
    return true;
}

uint64_t System::clockMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - g_processStart)
                                     .count());
}

uint64_t System::tickClock() {
    static const bool coarse = coarseClockUsable();
    timespec now{};
    if (coarse && ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
    return clockMs();
}

LocalTime System::localTime() {
    time_t now = ::time(nullptr);
    struct tm tm {};
    LocalTime t;
    if (::localtime_r(&now, &tm) == nullptr) return t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

void System::sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string System::executablePath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // The program's paths are code page 850, like those the file layer
    // hands back.
    return programPath(std::string_view(buf, static_cast<size_t>(n)));
}

System& system() { return *g_system; }

void setSystem(System* s) { g_system = s ? s : &g_linuxSystem; }

}  // namespace plat
