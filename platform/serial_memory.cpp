// The serial line in memory: see serial_memory.h.
#include "platform/serial_memory.h"

#include <algorithm>

namespace plat {

// One open port on a MemorySerialLine.  It keeps the line alive while the
// code under test holds it.
class MemorySerialPort final : public SerialPort {
public:
    explicit MemorySerialPort(std::shared_ptr<MemorySerialLine> line) : line_(std::move(line)) {}
    ~MemorySerialPort() override {
        // Clearing the flag lets the opener hand out the next port; until then a second open gets
        // 32. The result of record is dropped, so an error scripted for "close" is used up without
        // effect.
        line_->open_ = false;
        line_->record("close", "");
    }

    int descriptor() const override { return 100; }

    int setup() override { return line_->record("setup", ""); }
    int setRts(bool on) override { return line_->record("rts", on ? "1" : "0"); }
    int setDtr(bool on) override { return line_->record("dtr", on ? "1" : "0"); }

    int discardInput() override {
        int rc = line_->record("discard", "");
        // A scripted failure leaves the input in place. Replies still queued for later writes stay
        // queued either way.
        if (rc == 0) line_->input_.clear();
        return rc;
    }

    int write(const uint8_t* data, size_t count, uint32_t timeoutMs) override {
        std::vector<uint8_t> bytes(data, data + count);
        // The bytes go into the log before the result is known, so written() also includes those
        // of a write that was made to fail.
        int rc = line_->record("write", std::to_string(count) + " " + std::to_string(timeoutMs), bytes);
        if (rc != 0) return rc;
        // One successful write releases one queued reply, whatever its length; a failed write
        // returned above and leaves the reply for the next one. The reply is a reference into the
        // queue, so it must be copied before pop_front.
        if (!line_->replies_.empty()) {
            const auto& reply = line_->replies_.front();
            line_->input_.insert(line_->input_.end(), reply.begin(), reply.end());
            line_->replies_.pop_front();
        }
        return 0;
    }

    int waitSent(uint32_t timeoutMs) override {
        int rc = line_->record("waitSent", std::to_string(timeoutMs));
        if (rc != 0) return rc;
        if (line_->neverDrain_) {
            line_->now_ += timeoutMs;
            return kSerialTimeout;
        }
        return 0;
    }

    int read(uint8_t* data, size_t count, uint32_t timeoutMs, size_t& received) override {
        received = 0;
        size_t n = std::min(count, line_->input_.size());
        // Copied without removing, so a read that is made to fail logs these bytes but leaves them
        // in the input, with received at 0.
        std::vector<uint8_t> bytes(line_->input_.begin(),
                                   line_->input_.begin() + static_cast<std::ptrdiff_t>(n));
        int rc = line_->record("read", std::to_string(count) + " " + std::to_string(timeoutMs), bytes);
        if (rc != 0) return rc;
        std::copy(bytes.begin(), bytes.end(), data);
        line_->input_.erase(line_->input_.begin(), line_->input_.begin() + static_cast<std::ptrdiff_t>(n));
        // A short read still returns 0: asking for 6 bytes with 4 waiting and a time-out of 1000
        // gives received 4 and moves the clock on by 1000.
        received = n;
        // Too few bytes: the whole time-out passes waiting for the rest.
        if (n < count) line_->now_ += timeoutMs;
        return 0;
    }

private:
    std::shared_ptr<MemorySerialLine> line_;
};

SerialOpener MemorySerialLine::opener() {
    // The opener holds the line only weakly, so leaving it installed does not keep the line alive.
    // The line must be owned by a shared_ptr; otherwise lock() yields nothing and every open
    // returns 2.
    std::weak_ptr<MemorySerialLine> weak = weak_from_this();
    return [weak](int port, std::unique_ptr<SerialPort>& opened) -> int {
        auto line = weak.lock();
        if (!line) return kSerialNoDevice;
        // Logged before the in-use check, so a refused second open shows up in the calls too.
        int rc = line->record("open", std::to_string(port));
        if (rc != 0) return rc;
        if (line->open_) return kSerialInUse;
        line->open_ = true;
        opened = std::make_unique<MemorySerialPort>(line);
        return 0;
    };
}

void MemorySerialLine::addInput(const std::vector<uint8_t>& bytes) {
    input_.insert(input_.end(), bytes.begin(), bytes.end());
}

void MemorySerialLine::replyAfterWrite(const std::vector<uint8_t>& bytes) { replies_.push_back(bytes); }

void MemorySerialLine::failNext(const std::string& name, int error) {
    // There is a single slot: a second call replaces a failure still pending. The name must be
    // spelled as record receives it, such as "waitSent".
    failName_ = name;
    failError_ = error;
}

void MemorySerialLine::sleepMs(uint32_t ms) {
    // Recorded first, so the entry carries the time at which the sleep began.
    record("sleep", std::to_string(ms));
    now_ += ms;
}

int MemorySerialLine::record(const std::string& name, const std::string& args,
                             const std::vector<uint8_t>& bytes) {
    calls_.push_back(SerialCall{now_, name, args, bytes});
    // Calls with other names pass and leave the failure pending; the first match clears it, so it
    // strikes once.
    if (!failName_.empty() && failName_ == name) {
        failName_.clear();
        return failError_;
    }
    return 0;
}

std::vector<std::string> MemorySerialLine::callNames() const {
    std::vector<std::string> names;
    for (const auto& c : calls_) {
        // The arguments are count and time-out, and the cut at the space drops the latter: "6
        // 1000" becomes "write 6".
        if (c.name == "write" || c.name == "read")
            names.push_back(c.name + " " + c.args.substr(0, c.args.find(' ')));
        else if (c.args.empty())
            names.push_back(c.name);
        else
            names.push_back(c.name + " " + c.args);
    }
    return names;
}

std::vector<uint8_t> MemorySerialLine::written() const {
    std::vector<uint8_t> all;
    for (const auto& c : calls_)
        if (c.name == "write") all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

}  // namespace plat
