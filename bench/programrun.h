// What the benchmarks that run the real zlkvg on a pseudo-terminal against
// the controller simulator share: a program folder of their own, the
// program's output read as it comes, and the CPU time of a process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "platform/memory_console.h"
#include "shell/colors.h"
#include "shell/records.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "ui/runstate.h"

namespace benchprogram {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kFailSafeProgram = 2;
constexpr uint16_t kStandardProgram = 3;

// A program folder of its own: the program, its library and the run-time
// files, and the settings of the program kind (2 fail-safe, 3 standard)
// naming an empty project in it.
inline bool prepareFolder(const fs::path& folder, const fs::path& project, uint16_t kind = kStandardProgram) {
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
    g_programKind = kind;
    g_headerUnits = kind == kFailSafeProgram ? 9 : 7;
    g_headerBytes = static_cast<uint16_t>(4 * g_headerUnits);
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
    size_t markPosition() const { return mark_; }
    const std::string& output() const { return output_; }
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

private:
    int master_;
    std::string output_;
    size_t mark_ = 0;
};

// User and system CPU time of the process in seconds, from /proc.
inline double cpuSeconds(pid_t pid) {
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

// The program started as `zlkvg ST` (`zlkvg FS` for the fail-safe kind) in
// a fresh program folder made from `pattern` (a mkdtemp pattern), on an
// 80 x 25 pseudo-terminal whose master side comes back in `master`, with
// COM1 on the simulator's device; `project`, when given, writes the
// project's files into its folder first.  Gives the child's process id, or
// -1 after a message on the error output.
inline pid_t startProgramOnController(const char* name, char* pattern, const std::string& device,
                                      fs::path& folder, int& master, uint16_t kind = kStandardProgram,
                                      const std::function<bool(const fs::path&)>& project = {}) {
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        std::fprintf(stderr, "%s: cannot make a program folder\n", name);
        return -1;
    }
    folder = made;
    // A start that fails leaves no folder behind.
    const auto failed = [&](const char* what) {
        std::fprintf(stderr, "%s: %s %s\n", name, what, folder.c_str());
        std::error_code error;
        fs::remove_all(folder, error);
        folder.clear();
        return pid_t{-1};
    };
    if (!prepareFolder(folder, folder / "project", kind) || (project && !project(folder / "project")))
        return failed("cannot prepare");
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return failed("forkpty failed for");
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::setenv("ZLKVG_COM1", device.c_str(), 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::execl("./zlkvg", "zlkvg", kind == kFailSafeProgram ? "FS" : "ST", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// The simulator `controller` (anything with start, stop and devicePath)
// started on its pseudo-terminal, then the program on it as
// startProgramOnController starts it.  Gives the child's process id, or -1
// after a message on the error output, with the simulator stopped again.
template <class Controller>
pid_t startProgramOnSimulator(const char* name, Controller& controller, char* pattern, fs::path& folder,
                              int& master, uint16_t kind = kStandardProgram,
                              const std::function<bool(const fs::path&)>& project = {}) {
    if (!controller.start()) {
        std::fprintf(stderr, "%s: no pseudo-terminal for the simulator\n", name);
        return -1;
    }
    const pid_t child = startProgramOnController(name, pattern, controller.devicePath(), folder, master, kind, project);
    if (child < 0) controller.stop();
    return child;
}

}  // namespace benchprogram
