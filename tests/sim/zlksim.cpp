// zlksim: the controller simulator as a program of its own.  It opens a
// pseudo-terminal, prints the device path as the first line of its output,
// and answers there until SIGTERM or SIGINT arrives or its standard input
// ends.
//
//   zlksim [--station N] [--standard] [--line-time] [--turnaround MS]
//          [--password N] [--busy N] [--repeat-by-number]
//          [--damage PERMILLE] [--seed N]
//
// The verdicts on the workstation's telegrams go to the standard error
// output when it ends.
#include "sim/simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Carries a signal from the handler to the poll loop in main: the handler writes to end 1, the
// loop watches end 0. Both ends are -1 until main has made the pipe.
int g_signalPipe[2] = {-1, -1};

// Calls nothing but write, which is allowed inside a signal handler. errno is put back because the
// signal may arrive between a failed call and the test of its errno.
void onSignal(int) {
    int saved = errno;
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &b, 1);
    errno = saved;
}

void usage() {
    std::fprintf(stderr,
                 "usage: zlksim [--station N] [--standard] [--line-time] [--turnaround MS]\n"
                 "              [--password N] [--busy N] [--repeat-by-number]\n"
                 "              [--damage PERMILLE] [--seed N]\n");
}

// Base 0 lets strtol take 0x10 as 16 and 010 as 8. errno is cleared first because strtol sets it
// on overflow but does not reset it. An empty text fails on end != text, and "12x" on the
// character left over.
bool number(const char* text, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 0);
    return errno == 0 && end != text && *end == '\0' && value >= 0 && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Config config;
    long busyPolls = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        long value = 0;
        // Takes the argument behind the option and moves i past it, so that the loop does not read
        // the value as an option. A missing or unfit value ends the program with status 2.
        auto next = [&](long max) {
            if (i + 1 >= argc || !number(argv[i + 1], max, value)) {
                usage();
                std::exit(2);
            }
            ++i;
        };
        if (arg == "--station") {
            next(31);
            config.station = uint8_t(value);
        } else if (arg == "--standard") {
            config.failSafe = false;
        } else if (arg == "--line-time") {
            config.modelLineTime = true;
        } else if (arg == "--turnaround") {
            next(60000);
            config.turnaroundMs = uint32_t(value);
        } else if (arg == "--password") {
            next(0xFFFF);
            config.startPassword = uint16_t(value);
        } else if (arg == "--busy") {
            next(10000);
            busyPolls = value;
        } else if (arg == "--repeat-by-number") {
            config.repeatBy = sim::RepeatBy::SequenceNumber;
        } else if (arg == "--damage") {
            next(1000);
            // The option counts in thousandths: 25 becomes 0.025.
            config.damagePerByte = double(value) / 1000.0;
        } else if (arg == "--seed") {
            next(0x7FFFFFFF);
            config.damageSeed = uint32_t(value);
        } else {
            usage();
            return 2;
        }
    }

    // The pipe has to exist before the handlers are installed, since a signal may arrive directly
    // afterwards.
    if (::pipe(g_signalPipe) != 0) {
        std::perror("zlksim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    sim::Simulator simulator(config);
    if (!simulator.start()) {
        std::fprintf(stderr, "zlksim: no pseudo-terminal could be opened\n");
        return 1;
    }
    // -1 means that --busy was not given; --busy 0 is still passed on.
    if (busyPolls >= 0)
        simulator.setBusy(int(busyPolls));
    std::printf("%s\n", simulator.devicePath().c_str());
    // Output into a pipe is fully buffered, so without the flush a waiting parent would not see
    // the path.
    std::fflush(stdout);

    bool watchInput = true;
    for (;;) {
        // poll skips an entry with a negative descriptor, which is how standard input is left out.
        pollfd p[2] = {{g_signalPipe[0], POLLIN, 0}, {watchInput ? 0 : -1, POLLIN, 0}};
        int r = ::poll(p, 2, -1);
        if (r < 0) {
            // The interrupting handler has written its byte, so the next poll finds it.
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents & POLLIN)
            break;
        if (p[1].revents & POLLNVAL) {
            watchInput = false;  // no standard input: wait for a signal only
            continue;
        }
        // Input is read and thrown away; only its end counts, which read reports as 0.
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[256];
            ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                break;
        }
    }
    // The verdicts go to standard error, so standard output holds nothing but the device path.
    sim::Simulator::setUncheckedVerdictHandler([](const std::vector<sim::Verdict>& verdicts) {
        for (const sim::Verdict& verdict : verdicts)
            std::fprintf(stderr, "zlksim: verdict: %s\n", sim::describe(verdict).c_str());
    });
    simulator.stop();
    return 0;
}
