// A far end of a serial line for the library's tests: the master of a
// pseudo-terminal whose slave COM1 is pointed at (ZLKVG_COM1).  A thread
// reads what the library sends, cuts it into frames and answers each frame
// with the next scripted reply, after a scripted delay.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyPeer {
public:
    // Opens the pair and points ZLKVG_COM<port> at the slave.
    explicit PtyPeer(int port = 1);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    // The reply to the next frame not yet answered, sent delayMs after the
    // frame has come in.
    void answer(const std::vector<uint8_t>& bytes, int delayMs = 0);
    // Sends bytes at once, without waiting for a frame.
    void send(const std::vector<uint8_t>& bytes);
    // Waits until count frames have come in (false after timeoutMs).
    bool waitFrames(size_t count, int timeoutMs);
    // Waits until count scripted replies have been sent.
    bool waitReplies(size_t count, int timeoutMs);
    std::vector<std::vector<uint8_t>> frames();
    // Every byte received, frames or not.
    std::vector<uint8_t> received();
    // Waits until count bytes have come in (false after timeoutMs).
    bool waitReceived(size_t count, int timeoutMs);
    // Waits until count bytes sent to the library wait on its side of the
    // line, unread (false after timeoutMs).
    bool waitDelivered(size_t count, int timeoutMs);

private:
    void run();

    int port_;
    int master_ = -1;
    int slaveHold_ = -1;
    std::string slavePath_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::vector<uint8_t>, int>> answers_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> received_;
    std::vector<uint8_t> pending_;
    size_t repliesSent_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A whole frame: start byte, header, data, checksum, end byte.
std::vector<uint8_t> makeFrame(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data);
