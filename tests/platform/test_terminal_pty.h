// Runs a piece of a test in a child process whose controlling terminal is a
// new pseudo-terminal, types into it on cue, collects what it draws and
// reports, and reads the terminal's settings before and after.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ptytest {

// One step of what the parent does: once `waitFor` has appeared in the
// child's report (or, with onOutput, in what it wrote on the terminal),
// behind the first `after` when one is given, the action runs with the
// terminal's master side.
struct Step {
    std::string waitFor;
    std::function<void(int master)> action;
    bool onOutput = false;
    std::string after{};
};

struct Run {
    bool finished = false;  // the child ended in time
    int status = 0;         // its wait status
    std::string output;     // what it wrote on the terminal
    std::string report;     // what it wrote on its report pipe
    termios before{};
    termios after{};
    size_t stepsDone = 0;

    bool exitedWith(int code) const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int sig) const { return finished && WIFSIGNALED(status) && WTERMSIG(status) == sig; }
    std::string describe() const {
        std::ostringstream s;
        if (!finished)
            s << "did not finish";
        else if (WIFEXITED(status))
            s << "exit " << WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            s << "signal " << WTERMSIG(status);
        s << "; report: [" << report << "]";
        return s.str();
    }
};

// Writes a line to the report pipe.
inline void report(int fd, const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Every setting that the program may change, compared one by one, so a
// failure says which.
inline std::string termiosDifference(const termios& a, const termios& b) {
    std::ostringstream s;
    if (a.c_iflag != b.c_iflag) s << "iflag " << std::hex << a.c_iflag << "/" << b.c_iflag << " ";
    if (a.c_oflag != b.c_oflag) s << "oflag " << std::hex << a.c_oflag << "/" << b.c_oflag << " ";
    if (a.c_cflag != b.c_cflag) s << "cflag " << std::hex << a.c_cflag << "/" << b.c_cflag << " ";
    if (a.c_lflag != b.c_lflag) s << "lflag " << std::hex << a.c_lflag << "/" << b.c_lflag << " ";
    for (size_t i = 0; i < NCCS; ++i)
        if (a.c_cc[i] != b.c_cc[i])
            s << "cc[" << std::dec << i << "] " << int(a.c_cc[i]) << "/" << int(b.c_cc[i]) << " ";
    return s.str();
}

inline void setWindowSize(int master, int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master, TIOCSWINSZ, &ws);
}

inline void type(int master, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Runs body(reportFd) in the child, with TERM set and the terminal cols x
// rows large; the child ends with body's answer.  The whole run is given
// timeLimitMs; a child still running then is killed.
inline Run runOnPty(int cols, int rows, const char* term, const std::function<int(int)>& body,
                    const std::vector<Step>& steps = {}, int timeLimitMs = 10000) {
    Run run;
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return run;
    ::tcgetattr(slave, &run.before);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::close(pipeFds[0]);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        if (slave > 2) ::close(slave);
        ::setenv("TERM", term, 1);
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        // A child that dies of a signal leaves no core file behind.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const int code = body(pipeFds[1]);
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    // A descriptor that becomes readable when the child ends, for poll().
    // (glibc's <sys/pidfd.h> of this release lacks C linkage for C++.)
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    bool reportOpen = true;
    auto drain = [&](int fd, std::string& into) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                into.append(buf, static_cast<size_t>(n));
                continue;
            }
            return n;
        }
    };
    for (;;) {
        while (run.stepsDone < steps.size()) {
            const Step& step = steps[run.stepsDone];
            const std::string& seen = step.onOutput ? run.output : run.report;
            const size_t from = step.after.empty() ? 0 : seen.find(step.after);
            if (from == std::string::npos || seen.find(step.waitFor, from) == std::string::npos) break;
            step.action(master);
            ++run.stepsDone;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &run.status, 0);
            break;
        }
        pollfd fds[3] = {{pidfd, POLLIN, 0},
                         {master, POLLIN, 0},
                         {pipeFds[0], static_cast<short>(reportOpen ? POLLIN : 0), 0}};
        ::poll(fds, 3, static_cast<int>(left));
        if (fds[1].revents & POLLIN) drain(master, run.output);
        if (fds[2].revents & (POLLIN | POLLHUP)) {
            if (drain(pipeFds[0], run.report) == 0) reportOpen = false;
        }
        if (fds[0].revents & POLLIN) {
            ::waitpid(pid, &run.status, 0);
            run.finished = true;
            break;
        }
    }
    // The kernel hands what the child wrote last to the master side a
    // little later, the later the busier the machine.  A mark written into
    // the terminal behind it arrives behind it: read until the mark has
    // come (within the run's time limit again), and take it away.
    const std::string endMark = "\x1d(end of run)\x1d";
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    size_t markWritten = 0;
    const auto tailDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    for (;;) {
        if (markWritten < endMark.size()) {
            const ssize_t n = ::write(slave, endMark.data() + markWritten, endMark.size() - markWritten);
            if (n > 0) markWritten += static_cast<size_t>(n);
        }
        drain(master, run.output);
        const size_t mark = run.output.find(endMark);
        if (mark != std::string::npos) {
            run.output.erase(mark, endMark.size());
            break;
        }
        if (std::chrono::steady_clock::now() >= tailDeadline) break;
        pollfd tail{master, POLLIN, 0};
        ::poll(&tail, 1, 50);
    }
    if (reportOpen) drain(pipeFds[0], run.report);
    ::tcgetattr(slave, &run.after);
    ::close(pidfd);
    ::close(pipeFds[0]);
    ::close(master);
    ::close(slave);
    return run;
}

}  // namespace ptytest
