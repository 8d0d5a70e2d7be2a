// A serial line in memory, for tests.
//
// MemorySerialLine stands for the device and the far end at once: it hands
// out ports (through setSerialOpener), logs every call made on them with the
// time of its clock, delivers scripted input, and can be told never to empty
// its transmitter.  It is also a System whose clock only moves when someone
// sleeps on it, so that installed with setSystem it makes every wait of the
// code under test visible and instant: a read that finds too few bytes and
// a transmitter that never empties use up their whole time-out on it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/system.h"

namespace plat {

struct SerialCall {
    uint64_t timeMs = 0;        // the line's clock when the call was made
    std::string name;           // open, close, setup, rts, dtr, discard,
                                // write, waitSent, read, sleep
    std::string args;           // the arguments as text ("1", "6 1000", ...)
    std::vector<uint8_t> bytes; // the bytes written, or the bytes read
};

class MemorySerialLine : public System, public std::enable_shared_from_this<MemorySerialLine> {
public:
    // The opener to install with setSerialOpener: every COM number opens a
    // port on this line (one at a time; a second open gives 32).
    SerialOpener opener();

    // Bytes the far end has sent already (discarded by discardInput).
    void addInput(const std::vector<uint8_t>& bytes);
    // Bytes the far end sends once the next write has been made: the reply
    // to the next telegram.  Several calls queue one reply per write.
    void replyAfterWrite(const std::vector<uint8_t>& bytes);
    // The transmitter never reports empty: waitSent uses up its time-out.
    void setNeverDrain(bool on) { neverDrain_ = on; }
    // The next call of the named operation fails with the error.
    void failNext(const std::string& name, int error);

    const std::vector<SerialCall>& calls() const { return calls_; }
    // The names of the calls in order, "rts 1" style with their arguments
    // except for writes and reads, whose byte counts are given.
    std::vector<std::string> callNames() const;
    // Every byte written, in order.
    std::vector<uint8_t> written() const;
    void clearCalls() { calls_.clear(); }
    bool portOpen() const { return open_; }

    // --- the clock ---
    uint64_t clockMs() override { return now_; }
    void sleepMs(uint32_t ms) override;

private:
    friend class MemorySerialPort;
    int record(const std::string& name, const std::string& args,
               const std::vector<uint8_t>& bytes = {});

    bool open_ = false;
    bool neverDrain_ = false;
    uint64_t now_ = 0;
    std::deque<uint8_t> input_;
    std::deque<std::vector<uint8_t>> replies_;
    std::vector<SerialCall> calls_;
    std::string failName_;
    int failError_ = 0;
};

}  // namespace plat
