// The window library on the terminal console, whose terminal is the slave
// side of a new pseudo-terminal put in place of standard input and output
// (they come back at the end), and the process's write counters: what the
// terminal benchmarks measure with.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/terminal_console.h"
#include "ui/ui.h"

// What the process has written so far: bytes and write calls, from the
// kernel's I/O counters of the process; nothing when there are none.
struct WriteCount {
    uint64_t bytes = 0;
    uint64_t calls = 0;
};

inline std::optional<WriteCount> processWrites() {
    std::ifstream io("/proc/self/io");
    WriteCount count;
    bool haveBytes = false, haveCalls = false;
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:") count.bytes = value, haveBytes = true;
        if (name == "syscw:") count.calls = value, haveCalls = true;
    }
    if (!haveBytes || !haveCalls) return std::nullopt;
    return count;
}

// The started library on a console of type Console made by `make` (given
// the master side, where keys are typed); a thread takes in what the
// console draws.
template <typename Console = plat::TerminalConsole>
class PtyScreen {
public:
    using MakeConsole = std::function<std::unique_ptr<Console>(int master)>;

    PtyScreen(uint16_t columns, uint16_t rows,
              MakeConsole make = [](int) { return std::make_unique<Console>(); }) {
        winsize ws{};
        ws.ws_col = columns;
        ws.ws_row = rows;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0 || ::pipe(stop_) != 0) return;
        std::cout.flush();
        std::fflush(stdout);
        savedIn_ = ::dup(STDIN_FILENO);
        savedOut_ = ::dup(STDOUT_FILENO);
        ::dup2(slave_, STDIN_FILENO);
        ::dup2(slave_, STDOUT_FILENO);
        if (const char* term = std::getenv("TERM")) savedTerm_ = term;
        ::setenv("TERM", "xterm-256color", 1);
        reader_ = std::thread([this] { takeOutput(); });
        console_ = make(master_);
        plat::setConsole(console_.get());
        console_->setInputMode(0);
        g_osPlatformId = 2;
        win_resetTables();
        ScreenInfo info{};
        win_getScreenInfo(&info);
        ready_ = console_->isScreenOpen();
    }
    ~PtyScreen() {
        win_resetTables();
        plat::setConsole(nullptr);
        console_.reset();  // puts the terminal back
        std::fflush(stdout);
        if (reader_.joinable()) {
            const char c = 0;
            if (::write(stop_[1], &c, 1) < 0) std::perror("stop");
            reader_.join();
        }
        if (savedIn_ >= 0) ::dup2(savedIn_, STDIN_FILENO), ::close(savedIn_);
        if (savedOut_ >= 0) ::dup2(savedOut_, STDOUT_FILENO), ::close(savedOut_);
        if (savedTerm_)
            ::setenv("TERM", savedTerm_->c_str(), 1);
        else
            ::unsetenv("TERM");
        for (int fd : {master_, slave_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    PtyScreen(const PtyScreen&) = delete;
    PtyScreen& operator=(const PtyScreen&) = delete;

    bool ready() const { return ready_; }
    int master() const { return master_; }
    Console& console() { return *console_; }

private:
    void takeOutput() {
        char buf[16384];
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[0].revents & POLLIN) {
                if (::read(master_, buf, sizeof buf) <= 0) return;
                continue;
            }
            if (fds[1].revents & POLLIN) return;
            if (fds[0].revents & (POLLHUP | POLLERR)) return;
        }
    }

    int master_ = -1, slave_ = -1;
    int stop_[2] = {-1, -1};
    int savedIn_ = -1, savedOut_ = -1;
    std::optional<std::string> savedTerm_;
    std::thread reader_;
    std::unique_ptr<Console> console_;
    bool ready_ = false;
};
