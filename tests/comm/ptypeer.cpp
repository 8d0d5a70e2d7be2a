/*
 * Plays the far end of a serial line: the constructor opens the pseudo-terminal pair, publishes
 * the slave's path in the environment and starts a thread that stays in run() until the destructor
 * stops it. That thread reads the master, cuts the bytes into frames and sends the scripted
 * replies, while the test queues replies and waits for counts. The two threads share the lists and
 * the reply counter under mutex_, and changed_ wakes a waiting test. A reply has to be queued
 * before its frame comes in, because a frame that finds the queue empty gets none.
 */
#include "ptypeer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

// The checksum brings header and data to a sum of 0 modulo 256: 08 00 00 C5 00 00 adds up to 0xCD,
// so 0x33 follows. The length bytes in the header are taken as given; for a well-formed frame they
// must match data.size().
std::vector<uint8_t> makeFrame(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> frame{0x0A};
    uint8_t sum = 0;
    for (uint8_t b : header) sum = static_cast<uint8_t>(sum + b), frame.push_back(b);
    for (uint8_t b : data) sum = static_cast<uint8_t>(sum + b), frame.push_back(b);
    frame.push_back(static_cast<uint8_t>(0x100 - sum));
    frame.push_back(0x0D);
    return frame;
}

PtyPeer::PtyPeer(int port) : port_(port) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // ptsname() returns a static buffer that a later call may overwrite, hence the copy into a
    // string.
    slavePath_ = ::ptsname(master_);
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    // The peer holds the slave open itself (it never reads it), so that the
    // master does not hang up while the library has the port closed.
    slaveHold_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ >= 0) {
        ::tcgetattr(slaveHold_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slaveHold_, TCSANOW, &tio);
    }
    ::setenv(("ZLKVG_COM" + std::to_string(port_)).c_str(), slavePath_.c_str(), 1);
    // Started last, since run() uses master_ at once.
    thread_ = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer() {
    // An idle run() looks at stop_ about every 20 ms. Joining before the descriptors are closed
    // keeps the thread from polling a closed one.
    stop_ = true;
    thread_.join();
    ::unsetenv(("ZLKVG_COM" + std::to_string(port_)).c_str());
    if (slaveHold_ >= 0) ::close(slaveHold_);
    ::close(master_);
}

void PtyPeer::answer(const std::vector<uint8_t>& bytes, int delayMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.emplace_back(bytes, delayMs);
}

void PtyPeer::send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

bool PtyPeer::waitFrames(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping and the count runs from construction, so frames that
    // came in earlier satisfy the wait at once.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return frames_.size() >= count; });
}

bool PtyPeer::waitReceived(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return received_.size() >= count; });
}

// The bytes waiting on the slave side raise no event of their own: poll()
// reports the side readable from the first byte on, so it could not wait
// for `count` of them.  The count is looked at every millisecond until the
// time-out instead.
bool PtyPeer::waitDelivered(size_t count, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waiting = 0;
        if (slaveHold_ >= 0 && ::ioctl(slaveHold_, FIONREAD, &waiting) == 0 && waiting >= static_cast<int>(count))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PtyPeer::waitReplies(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return repliesSent_ >= count; });
}

std::vector<std::vector<uint8_t>> PtyPeer::frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<uint8_t> PtyPeer::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void PtyPeer::run() {
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
        uint8_t buf[1024];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::vector<uint8_t> reply;
        int delayMs = 0;
        bool haveReply = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // received_ keeps the whole history for the test; pending_ holds what is not yet cut
            // and carries a partial frame over to the next read.
            received_.insert(received_.end(), buf, buf + n);
            pending_.insert(pending_.end(), buf, buf + n);
            // Cut whole frames off the front; a byte that cannot start a
            // frame is dropped.
            for (;;) {
                while (!pending_.empty() && pending_[0] != 0x0A) pending_.erase(pending_.begin());
                if (pending_.size() < 7) break;
                // Bytes 2 and 3 are the data length, low byte first; start byte, six header bytes,
                // checksum and end byte add 9. So 58 02 gives 600 + 9 = 609.
                size_t size = static_cast<size_t>(pending_[2] | pending_[3] << 8) + 9;
                if (pending_.size() < size) break;
                frames_.emplace_back(pending_.begin(), pending_.begin() + static_cast<long>(size));
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(size));
                if (!answers_.empty() && !haveReply) {
                    reply = answers_.front().first;
                    delayMs = answers_.front().second;
                    answers_.pop_front();
                    haveReply = true;
                }
            }
            changed_.notify_all();
        }
        // Sleeping and writing happen without the lock, so a test can still use the lists. The
        // counter rises after the write, so waitReplies() returns once the reply has been handed
        // to the line.
        if (haveReply) {
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            send(reply);
            std::lock_guard<std::mutex> lock(mutex_);
            ++repliesSent_;
            changed_.notify_all();
        }
    }
}
