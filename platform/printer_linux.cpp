// Print outputs on Linux: devices and files written through descriptors
// that never block (poll waits for room), and the queue client `lp`
// started by posix_spawnp with its standard input on a socket, so that a
// client that dies early gives a failed write instead of SIGPIPE.
#include "platform/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folderlisting.h"
#include "platform/serial.h"

extern char** environ;

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kDefaultStallMs = 30000;
std::atomic<uint32_t> g_stallMs{kDefaultStallMs};

std::chrono::milliseconds stallTime() { return std::chrono::milliseconds(g_stallMs.load()); }

// Waits for events on fd until the deadline: > 0 ready, 0 deadline passed,
// < 0 failure.  Interrupted waits resume with the time left.
int pollUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::clamp<int64_t>(left + 1, 0, 1 << 30)));
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0 && Clock::now() < deadline) continue;
        if (rc > 0 && (p.revents & POLLNVAL)) return -1;
        return rc;
    }
}

// Writes all count bytes to a descriptor that does not block; a socket is
// written without SIGPIPE.  The stall time starts again with every byte
// that goes out.
int writeAll(int fd, bool socket, const uint8_t* data, std::size_t count) {
    if (fd < 0) return kPrintFailed;
    std::size_t done = 0;
    auto deadline = Clock::now() + stallTime();
    while (done < count) {
        const ssize_t n = socket ? ::send(fd, data + done, count - done, MSG_NOSIGNAL)
                                 : ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = Clock::now() + stallTime();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kPrintFailed;
        const int rc = pollUntil(fd, POLLOUT, deadline);
        if (rc < 0) return kPrintFailed;
        if (rc == 0) return kPrintStalled;
    }
    return kPrintOk;
}

// A device or file: the descriptor is the sink's own.  A serial port keeps
// its exclusive claim as long as the sink holds it.
class DescriptorSink final : public PrintSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    explicit DescriptorSink(std::unique_ptr<SerialPort> port)
        : fd_(port->descriptor()), port_(std::move(port)) {}
    ~DescriptorSink() override { finish(); }

    int write(const uint8_t* data, std::size_t count) override {
        return writeAll(fd_, false, data, count);
    }
    int finish() override {
        if (fd_ < 0) return kPrintOk;
        int result = kPrintOk;
        if (port_) {
            port_.reset();  // closes the device
        } else if (::close(fd_) != 0 && errno != EINTR) {
            result = kPrintFailed;
        }
        fd_ = -1;
        return result;
    }
    int descriptor() const override { return fd_; }

private:
    int fd_;
    std::unique_ptr<SerialPort> port_;
};

// The printer name without a trailing ':' in upper case.
std::string deviceName(std::string_view name) {
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// "<prefix>n" with n in first..last: n, else 0.
int numberedName(const std::string& name, const char* prefix, int first, int last) {
    const std::string p = prefix;
    if (name.size() != p.size() + 1 || name.compare(0, p.size(), p) != 0) return 0;
    const int n = name.back() - '0';
    return n >= first && n <= last ? n : 0;
}

constexpr int kDeviceFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// Opens an existing character device; -1 for anything else.
int openCharacterDevice(const std::string& path) {
    const int fd = ::open(path.c_str(), kDeviceFlags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The path that ZLKVG_LPTn names: a character device as a device; a regular
// file truncated, a missing one created.  -1 for anything else.
int openMappedPort(const std::string& path) {
    int fd = ::open(path.c_str(), kDeviceFlags);
    if (fd < 0 && errno == ENOENT)
        return ::open(path.c_str(), kDeviceFlags | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) ||
                                  (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0)))
        return fd;
    ::close(fd);
    return -1;
}

// ---------------------------------------------------------------------------
// The queue
// ---------------------------------------------------------------------------

// True when path names an executable regular file.
bool isExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

constexpr const char* kQueueClient = "lp";
// What is kept of the client's complaint about a job it refused.
constexpr std::size_t kComplaintMax = 200;

std::string g_queueComplaint;

// The last line of what the client wrote on its error output (the file
// behind fd, read from its start), trimmed and at most kComplaintMax bytes,
// in code page 850.
std::string readComplaint(int fd) {
    std::string text;
    char buffer[512];
    if (::lseek(fd, 0, SEEK_SET) != 0) return {};
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A client that writes without end is not read without end: the
        // tail holds the last line.
        if (text.size() > 8 * kComplaintMax) text.erase(0, text.size() - 4 * kComplaintMax);
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    const std::size_t lineStart = text.find_last_of('\n');
    if (lineStart != std::string::npos) text.erase(0, lineStart + 1);
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    text.erase(0, first);
    if (text.size() > kComplaintMax) text.resize(kComplaintMax);
    std::string shown = utf8ToCp850(text);
    // Control characters would garble the message line.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return shown;
}

// Waits for the child to end, at most until the deadline: its wait status,
// or -1 when it did not end in time (it is then killed and reaped).
int waitForChild(pid_t pid, Clock::time_point deadline) {
    bool killed = false;
    int status = 0;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        if (pollUntil(pidfd, POLLIN, deadline) == 0) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        ::close(pidfd);
    } else {
        // A kernel without process descriptors: a thread blocks in waitpid()
        // while this one waits for it or the deadline.
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        pid_t reaped = -1;
        std::thread waiter([&] {
            int childStatus = 0;
            pid_t got;
            do {
                got = ::waitpid(pid, &childStatus, 0);
            } while (got < 0 && errno == EINTR);
            const std::lock_guard<std::mutex> lock(mutex);
            reaped = got;
            status = childStatus;
            done = true;
            ended.notify_one();
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!ended.wait_until(lock, deadline, [&] { return done; })) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }
        waiter.join();  // a killed child ends, and the thread reaps it
        if (reaped != pid || killed) return -1;
        return status;
    }
    pid_t got;
    do {
        got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != pid || killed) return -1;
    return status;
}

class QueueJobSink final : public PrintSink {
public:
    explicit QueueJobSink(PrintQueueJob job) : job_(std::move(job)) {}
    ~QueueJobSink() override { finish(); }

    int write(const uint8_t* data, std::size_t count) override {
        if (failed_) return kPrintFailed;
        if (!started_ && !start()) {
            failed_ = true;
            return kPrintFailed;
        }
        const int result = writeAll(fd_, pid_ > 0, data, count);
        if (result != kPrintOk) {
            // A client that stopped reading has refused the job: its verdict
            // and its complaint are taken now, while the failure is reported.
            failed_ = true;
            finish();
        }
        return result;
    }

    int finish() override {
        if (!started_ || finished_) return failed_ ? kPrintFailed : kPrintOk;
        finished_ = true;
        bool ok = !failed_;
        if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) ok = false;
        fd_ = -1;
        if (pid_ > 0) {
            // The end of its input starts the client's work; its exit status
            // tells whether the queue took the job, its error output why not.
            const int status = waitForChild(pid_, Clock::now() + stallTime());
            pid_ = -1;
            if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ok = false;
                if (complaint_ >= 0) g_queueComplaint = readComplaint(complaint_);
            }
        }
        if (complaint_ >= 0) ::close(complaint_);
        complaint_ = -1;
        failed_ = !ok;
        return ok ? kPrintOk : kPrintFailed;
    }

    int descriptor() const override { return fd_; }

private:
    bool start() {
        started_ = true;
        g_queueComplaint.clear();
        const char* folder = std::getenv("ZLKVG_PRINT_DIR");
        if (folder != nullptr && *folder != '\0') return startInFolder(folder);
        return startClient();
    }

    // The next free job-NNNN file of the folder.
    bool startInFolder(const std::string& folder) {
        const char* extension = job_.kind == PrintQueueJob::Kind::Pdf ? "pdf" : "prn";
        for (int n = 1; n <= 9999; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/job-%04d.%s", n, extension);
            fd_ = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ >= 0) return true;
            if (errno != EEXIST) return false;
        }
        return false;
    }

    bool startClient() {
        std::vector<std::string> args{kQueueClient};
        if (!job_.destination.empty()) args.insert(args.end(), {"-d", cp850ToUtf8(job_.destination)});
        if (!job_.title.empty()) args.insert(args.end(), {"-t", cp850ToUtf8(job_.title)});
        if (job_.kind == PrintQueueJob::Kind::Raw) args.insert(args.end(), {"-o", "raw"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // Standard input from the socket; the client's reports must not
        // reach the program's screen: its request id goes nowhere, its
        // error output into an anonymous file, read when the job is refused.
        posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        complaint_ = ::memfd_create("zlkvg-lp-errors", MFD_CLOEXEC);
        if (complaint_ >= 0)
            posix_spawn_file_actions_adddup2(&actions, complaint_, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Default signals, none blocked, and a process group of its own, so
        // that the terminal's signals stay the program's.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETPGROUP);
        pid_t pid = -1;
        const int rc = ::posix_spawnp(&pid, kQueueClient, &actions, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(sv[1]);
        if (rc != 0) {
            ::close(sv[0]);
            if (complaint_ >= 0) ::close(complaint_);
            complaint_ = -1;
            return false;
        }
        pid_ = pid;
        fd_ = sv[0];
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    PrintQueueJob job_;
    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
    int fd_ = -1;
    pid_t pid_ = -1;
    int complaint_ = -1;
};

}  // namespace

std::string printerPortPath(int port) {
    if (port < kFirstPrinterPort || port > kLastPrinterPort) return {};
    const std::string variable = "ZLKVG_LPT" + std::to_string(port);
    const char* env = std::getenv(variable.c_str());
    if (env != nullptr && *env != '\0') return env;
    return "/dev/lp" + std::to_string(port - 1);
}

void setPrintStallTimeout(uint32_t milliseconds) {
    g_stallMs = milliseconds != 0 ? milliseconds : kDefaultStallMs;
}

bool openPrinterDevice(std::string_view name, std::unique_ptr<PrintSink>& sink) {
    const std::string device = deviceName(name);
    int lpt = numberedName(device, "LPT", kFirstPrinterPort, kLastPrinterPort);
    if (device == "PRN") lpt = 1;
    if (lpt != 0) {
        const std::string variable = "ZLKVG_LPT" + std::to_string(lpt);
        const char* env = std::getenv(variable.c_str());
        const std::string path = printerPortPath(lpt);
        const int fd = env != nullptr && *env != '\0' ? openMappedPort(path)
                                                      : openCharacterDevice(path);
        if (fd < 0) return false;
        sink = std::make_unique<DescriptorSink>(fd);
        return true;
    }
    if (const int com = numberedName(device, "COM", 1, 4); com != 0) {
        std::unique_ptr<SerialPort> port;
        if (openSerialDevice(serialDevicePath(com), port) != kSerialOk) return false;
        sink = std::make_unique<DescriptorSink>(std::move(port));
        return true;
    }
    const int fd = openCharacterDevice(systemPath(name));
    if (fd < 0) return false;
    sink = std::make_unique<DescriptorSink>(fd);
    return true;
}

bool openPrintFile(const std::string& path, bool replace, std::unique_ptr<PrintSink>& sink) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : 0);
    int fd;
    do {
        fd = ::open(systemPath(path).c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    noteFileMade(systemPath(path));
    if (!replace && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return false;
    }
    sink = std::make_unique<DescriptorSink>(fd);
    return true;
}

bool printQueueAvailable() {
    const char* folder = std::getenv("ZLKVG_PRINT_DIR");
    if (folder != nullptr && *folder != '\0') return true;
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = ".";
        if (isExecutable(dir + "/" + kQueueClient)) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

const std::string& lastQueueComplaint() { return g_queueComplaint; }

std::unique_ptr<PrintSink> openPrintQueueJob(const PrintQueueJob& job) {
    return std::make_unique<QueueJobSink>(job);
}

}  // namespace plat
