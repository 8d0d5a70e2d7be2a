// The serial port on a Linux device: termios for the line, the
// modem-control ioctls for RTS and DTR, poll for every wait.
#include "platform/serial.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat {

namespace {

SerialOpener g_opener;

// A failed system call as the Windows error number the callers expect.
int openError(int err) {
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return kSerialNoDevice;
    case EACCES:
    case EPERM:
        return kSerialAccessDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return kSerialInUse;
    default:
        return kSerialFailure;
    }
}

// A device that has no modem lines (a pseudo-terminal) answers the
// modem-control ioctls with one of these.
bool noSuchIoctl(int err) { return err == ENOTTY || err == EINVAL; }

// The port's own waits run on the real monotonic clock: the device works in
// real time whatever clock the program's tests install.
using Clock = std::chrono::steady_clock;

// Milliseconds to the deadline, rounded up, so that a wait for them never
// ends before it.
int64_t msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    return std::max<int64_t>(0, (left.count() + 999) / 1000);
}

// Waits for events on fd until the deadline; > 0 ready, 0 deadline passed,
// < 0 failure (errno set).  Interrupted waits resume with the time left.
int pollUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int64_t left = msLeft(deadline);
        int rc = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1 << 30)));
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0 && Clock::now() < deadline) continue;  // woken a little early
        if (rc > 0 && (p.revents & (POLLERR | POLLNVAL))) {
            errno = EIO;
            return -1;
        }
        return rc;
    }
}

class DevicePort final : public SerialPort {
public:
    explicit DevicePort(int fd) : fd_(fd) {}
    ~DevicePort() override {
        // Give up the exclusive claim before closing: a pseudo-terminal
        // keeps the flag while its master is open.
        ::ioctl(fd_, TIOCNXCL);
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }

    int descriptor() const override { return fd_; }

    int setup() override {
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) return kSerialFailure;
        // Raw bytes in both directions.  Parity is checked but a byte with a
        // parity error is still delivered as it came (no marking, not
        // ignored): the telegram checksum then refuses the frame.
        tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                         IXANY | IGNPAR | IMAXBEL);
        tio.c_iflag |= INPCK;
        tio.c_oflag &= ~OPOST;
        tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        tio.c_cflag &= ~(CSIZE | PARODD | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::cfsetispeed(&tio, B19200) != 0 || ::cfsetospeed(&tio, B19200) != 0)
            return kSerialFailure;
        // The settings go to the device with the plain TCSETS request, the
        // one tcsetattr(TCSANOW) makes.  tcsetattr itself is not used: the C
        // library reads the settings back after it and reports EINVAL when
        // parity or character size did not take, which a pseudo-terminal
        // (it keeps neither) then does on every set-up after the first.  The
        // device's answer to the request is what counts.  The C library's
        // termios begins with the kernel's layout, flags then control
        // characters, and the speed lives in c_cflag.
        if (::ioctl(fd_, TCSETS, &tio) != 0) return kSerialFailure;
        return kSerialOk;
    }

    int setRts(bool on) override { return modemLine(TIOCM_RTS, on); }
    int setDtr(bool on) override { return modemLine(TIOCM_DTR, on); }

    int discardInput() override {
        if (::tcflush(fd_, TCIFLUSH) != 0) return kSerialFailure;
        return kSerialOk;
    }

    int write(const uint8_t* data, size_t count, uint32_t timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, data + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kSerialFailure;
            // The device's buffer is full: wait until it takes more.
            int rc = pollUntil(fd_, POLLOUT, deadline);
            if (rc < 0) return kSerialFailure;
            if (rc == 0) return kSerialTimeout;
        }
        return kSerialOk;
    }

    int waitSent(uint32_t timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // First the driver's output queue.  While bytes are queued, sleep for
        // the time the line needs for them and look again.
        for (;;) {
            int queued = 0;
            if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
                // No queue count from this device: let the driver wait.
                if (::tcdrain(fd_) != 0 && errno != EINTR) return kSerialInvalidData;
                break;
            }
            if (queued <= 0) break;
            if (msLeft(deadline) == 0) return kSerialTimeout;
            auto pause = std::min<int64_t>(serialLineTimeMs(static_cast<size_t>(queued)) + 1,
                                           msLeft(deadline));
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
        // Then the shift register, where the device reports it: one character
        // takes about half a millisecond, so look again each millisecond.
        for (;;) {
            unsigned int lsr = 0;
            if (::ioctl(fd_, TIOCSERGETLSR, &lsr) != 0) {
                if (noSuchIoctl(errno)) return kSerialOk;  // not reported here
                return kSerialInvalidData;
            }
            if (lsr & TIOCSER_TEMT) return kSerialOk;
            if (msLeft(deadline) == 0) return kSerialTimeout;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int read(uint8_t* data, size_t count, uint32_t timeoutMs, size_t& received) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        received = 0;
        while (received < count) {
            ssize_t n = ::read(fd_, data + received, count - received);
            if (n > 0) {
                received += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kSerialFailure;
            // Nothing there yet (a read of 0 is the same on a raw line).
            int rc = pollUntil(fd_, POLLIN, deadline);
            if (rc < 0) return kSerialFailure;
            if (rc == 0) return kSerialOk;  // deadline passed: a short read
        }
        return kSerialOk;
    }

private:
    int modemLine(int line, bool on) {
        int bits = line;
        if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return kSerialOk;
        if (noSuchIoctl(errno)) return kSerialOk;
        return kSerialFailure;
    }

    int fd_;
};

}  // namespace

std::string serialDevicePath(int port) {
    if (port < kFirstComPort || port > kLastComPort) return {};
    std::string name = "ZLKVG_COM" + std::to_string(port);
    const char* env = std::getenv(name.c_str());
    if (env != nullptr && *env != '\0') return env;
    return "/dev/ttyS" + std::to_string(port - 1);
}

int openSerialDevice(const std::string& path, std::unique_ptr<SerialPort>& opened) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return openError(errno);
    // Exclusive use: an advisory lock that every user of the port takes,
    // plus the terminal's own exclusive mode against other openers.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        return openError(err);
    }
    if (::ioctl(fd, TIOCEXCL) != 0 && !noSuchIoctl(errno)) {
        int err = errno;
        ::close(fd);
        return openError(err);
    }
    opened = std::make_unique<DevicePort>(fd);
    return kSerialOk;
}

int openSerialPort(int port, std::unique_ptr<SerialPort>& opened) {
    if (port < kFirstComPort || port > kLastComPort) return kSerialInvalidParameter;
    if (g_opener) return g_opener(port, opened);
    return openSerialDevice(serialDevicePath(port), opened);
}

void setSerialOpener(SerialOpener opener) { g_opener = std::move(opener); }

}  // namespace plat
