// The program online and idle: zlkvg runs on a pseudo-terminal with COM1
// pointed at the controller simulator (a thread of this program), goes
// "On-line" in a new standard project and waits ten seconds in the online
// menu while its key reader refreshes the controller's state line in the
// background.  Reported: the CPU time that zlkvg used in those ten seconds
// (user and system), its share of the wall time, and the state requests
// the simulator answered in them.
//
//     online_idle [seconds]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "programrun.h"
#include "sim/simulator.h"

namespace {

using benchprogram::Clock;
using benchprogram::cpuSeconds;
using benchprogram::startProgramOnSimulator;
using benchprogram::Terminal;
namespace fs = std::filesystem;

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    config.modelLineTime = true;
    sim::Simulator controller(config);
    char pattern[] = "/tmp/zlkvg-idleXXXXXX";
    fs::path folder;
    int master = -1;
    const pid_t child = startProgramOnSimulator("online_idle", controller, pattern, folder, master);
    if (child < 0) return 1;

    Terminal terminal(master);
    int status = 1;
    // The bar's texts come with their hotkey letters in another colour.
    if (!terminal.waitFor("ocumentation", 30)) {
        std::fprintf(stderr, "online_idle: the main menu did not come; the terminal got:\n%s\n",
                     terminal.output().c_str());
    } else {
        terminal.mark();
        terminal.type("o");
        if (!terminal.waitFor("Options", 30)) {
            std::fprintf(stderr, "online_idle: the online menu did not come; the terminal got:\n%s\n",
                         terminal.output().c_str());
        } else {
            terminal.drain(500);  // the first state line is drawn
            const double cpuBefore = cpuSeconds(child);
            const int requestsBefore = controller.handledCount(83);
            const auto start = Clock::now();
            terminal.drain(seconds * 1000);
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = cpuSeconds(child) - cpuBefore;
            const int requests = controller.handledCount(83) - requestsBefore;
            std::printf("online idle in menu 8 for %.1f s:\n", wall);
            std::printf("  CPU time of zlkvg      %.3f s (%.1f %% of the wall time)\n", cpu,
                        100.0 * cpu / wall);
            std::printf("  state requests         %d (%.1f per second)\n", requests, requests / wall);
            status = 0;
        }
        terminal.type("\x1b");
        terminal.drain(500);
        terminal.type("e");
    }
    for (int i = 0; i < 50 && ::waitpid(child, nullptr, WNOHANG) == 0; ++i) terminal.drain(100);
    if (::waitpid(child, nullptr, WNOHANG) == 0) {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }
    ::close(master);
    controller.stop();
    std::error_code error;
    fs::remove_all(folder, error);
    return status;
}
