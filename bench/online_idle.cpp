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

#include "platform/console.h"
#include "platform/memory_console.h"
#include "shell/colors.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/simulator.h"
#include "ui/runstate.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kStandardProgram = 3;

// A program folder of its own: the program, its library and the run-time
// files, and the standard settings naming an empty project in it.
bool prepareFolder(const fs::path& folder, const fs::path& project) {
    std::error_code error;
    for (const char* name : {"zlkvg", "libvgcomm.so"})
        fs::copy_file(fs::path(ZLKVG_BIN_DIR) / name, folder / name, error);
    if (error) return false;
    for (const auto& entry : fs::directory_iterator(fs::path(ZLKVG_SOURCE_DIR) / "data", error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.ends_with(".IND"))
            fs::copy_file(entry.path(), folder / name, error);
    }
    fs::create_directories(project, error);
    if (error) return false;

    static plat::MemoryConsole console(80, 25);
    plat::setConsole(&console);
    static char programText[kPathSize];
    std::snprintf(programText, sizeof programText, "%s", folder.c_str());
    setProgramDirectoryText(programText);
    g_programKind = kStandardProgram;
    g_headerUnits = 7;
    g_headerBytes = 4 * 7;
    static char printerFile[kPathSize];
    static char projectPath[kPathSize];
    static char rememberedPath[kPathSize];
    static char lastBlock[kLastBlockNameSize];
    SessionRecord session{};
    session.printerFile = printerFile;
    session.projectPath = projectPath;
    session.rememberedProjectPath = rememberedPath;
    session.lastBlockName = lastBlock;
    std::snprintf(projectPath, sizeof projectPath, "%s", project.c_str());
    setSessionStartValues(session);
    setDeliveryColors(session);
    const bool written = writeProgramSettings(session) == 1;
    plat::setConsole(nullptr);
    return written;
}

// The program's output as it comes, kept whole; reads what is there within
// the time given.
class Terminal {
public:
    explicit Terminal(int master) : master_(master) {}
    void drain(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            output_.append(buffer, static_cast<size_t>(n));
        }
    }
    // Waits (at most `seconds`) until the output since the mark holds the text.
    bool waitFor(const std::string& text, int seconds) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            if (output_.find(text, mark_) != std::string::npos) return true;
            drain(50);
        }
        return output_.find(text, mark_) != std::string::npos;
    }
    void mark() { mark_ = output_.size(); }
    const std::string& output() const { return output_; }
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

private:
    int master_;
    std::string output_;
    size_t mark_ = 0;
};

// User and system CPU time of the process in seconds, from /proc.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    sim::Config config;
    config.failSafe = false;
    config.station = 0;
    config.modelLineTime = true;
    sim::Simulator controller(config);
    if (!controller.start()) {
        std::fprintf(stderr, "online_idle: no pseudo-terminal for the simulator\n");
        return 1;
    }
    char pattern[] = "/tmp/zlkvg-idleXXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    if (!prepareFolder(folder, folder / "project")) {
        std::fprintf(stderr, "online_idle: cannot prepare %s\n", folder.c_str());
        return 1;
    }

    int master = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::fprintf(stderr, "online_idle: forkpty failed\n");
        return 1;
    }
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::setenv("ZLKVG_COM1", controller.devicePath().c_str(), 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::execl("./zlkvg", "zlkvg", "ST", static_cast<char*>(nullptr));
        ::_exit(127);
    }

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
