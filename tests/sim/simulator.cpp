// The controller simulator: reads frames from the master side of a
// pseudo-terminal, judges them by the rules of the protocol, answers them as
// a controller of the ZLK family does and applies the faults and the line
// damage that a test asks for.  One thread reads and answers; every piece of
// state is guarded by one mutex, which is never held while the thread sleeps
// or writes.
//
// Frame on the line:  0x0A | header (6) | data (L) | checksum | 0x0D
// Header:             station << 3 | sequence, L low, L high, code, kind, number
#include "sim/simulator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kStart = 0x0A;
constexpr uint8_t kEnd = 0x0D;
constexpr size_t kMaxFragment = 512;
// A request may come in at most 256 fragments (the first's number is a byte).
constexpr size_t kMaxRequest = 256 * kMaxFragment;
// A reply goes out in at most 256 fragments for the same reason.
constexpr size_t kMaxReply = 256 * kMaxFragment;
// A frame whose bytes stop for longer than this is dropped.
constexpr int kByteGapMs = 200;
// The directory reply holds at most this many bytes (free percent, a spare
// byte and 512 entries).
constexpr size_t kMaxDirectory = 1026;
// The error stack of request 84: 128 entries of 8 bytes.
constexpr size_t kMaxErrorStack = 1024;
// The program memory that the free percentage of the directory refers to.
constexpr size_t kProgramMemory = 65536;

constexpr uint8_t kKindSingle = 0xFF;
constexpr uint8_t kKindFirst = 0;
constexpr uint8_t kKindMiddle = 1;
constexpr uint8_t kKindLast = 2;
constexpr uint8_t kKindEnd = 3;
constexpr uint8_t kKindFetch = 4;

// Reply codes.
constexpr uint8_t kAccepted = 0x8A;
constexpr uint8_t kMissing = 0x8B;
constexpr uint8_t kDone = 0xC0;
constexpr uint8_t kRepeat = 0xC1;
constexpr uint8_t kJobPending = 0xC2;
constexpr uint8_t kRefused = 0xC3;
constexpr uint8_t kConnected = 0xC5;
constexpr uint8_t kUnknown = 0xC9;
// The dynamic display's replies: accepted, values, no values yet.
constexpr uint8_t kStatusAccepted = 0x98;
constexpr uint8_t kValues = 0x97;
constexpr uint8_t kNoValues = 0x99;
constexpr uint8_t kBusy = 0xCA;
constexpr uint8_t kStored = 0xCB;
constexpr uint8_t kError = 0xCC;

constexpr uint8_t kConnectCode = 83;

using BlockKey = std::pair<uint8_t, uint8_t>;

struct Reply {
    uint8_t code = kUnknown;
    std::vector<uint8_t> data;
};

Reply errorReply(uint8_t errorClass, uint16_t detail) {
    return {kError, {errorClass, uint8_t(detail & 0xFF), uint8_t(detail >> 8)}};
}

uint16_t bigEndianWord(const std::vector<uint8_t>& bytes, size_t word) {
    return uint16_t(bytes[2 * word] << 8 | bytes[2 * word + 1]);
}

// The identity of a block image in the controller's byte order, as the
// workstation derives it from the header: the block kind and the number
// (byte 7).  A data block of a fail-safe program carries no type bit, only
// its data-block flag, bit 0 of the flag byte (byte 5); every other block
// is known by the type bits of byte 6 (0x80 OB, 0x40 FB, 0x20 PB, 0x10 SB,
// 0x08 DB).  The image holds at least 8 bytes.
BlockKey blockKey(const std::vector<uint8_t>& image, bool failSafe) {
    uint8_t kind = image[6] & 0xF8;
    if (failSafe && (image[5] & 0x01))
        kind = 0x08;
    return {kind, image[7]};
}

const char* ruleName(Verdict::Rule rule) {
    switch (rule) {
    case Verdict::Rule::Sequence:
        return "sequence";
    case Verdict::Rule::Fragments:
        return "fragments";
    case Verdict::Rule::Fetch:
        return "fetch";
    case Verdict::Rule::EndTelegram:
        return "end telegram";
    case Verdict::Rule::Line:
        return "line";
    }
    return "?";
}

// The handler of verdicts that no test took; see setUncheckedVerdictHandler.
std::function<void(const std::vector<Verdict>&)>& uncheckedVerdictHandler() {
    static std::function<void(const std::vector<Verdict>&)> handler;
    return handler;
}
std::mutex g_handlerMutex;

}  // namespace

std::string describe(const Verdict& verdict) {
    std::string text = std::string(ruleName(verdict.rule)) + ": " + verdict.text;
    if (!verdict.frame.empty()) {
        static const char digits[] = "0123456789ABCDEF";
        text += " (";
        const size_t shown = std::min<size_t>(verdict.frame.size(), 12);
        for (size_t i = 0; i < shown; ++i) {
            if (i)
                text += ' ';
            text += digits[verdict.frame[i] >> 4];
            text += digits[verdict.frame[i] & 15];
        }
        if (shown < verdict.frame.size())
            text += " ...";
        text += ")";
    }
    return text;
}

uint8_t frameChecksum(const uint8_t header[6], const std::vector<uint8_t>& data) {
    unsigned sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += header[i];
    for (uint8_t b : data)
        sum += b;
    return uint8_t(-sum & 0xFF);
}

std::vector<uint8_t> encodeFrame(const uint8_t header[6], const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + 9);
    out.push_back(kStart);
    out.insert(out.end(), header, header + 6);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(frameChecksum(header, data));
    out.push_back(kEnd);
    return out;
}

std::vector<uint8_t> buildFrame(uint8_t station, uint8_t sequence, uint8_t code, uint8_t kind,
                                uint8_t number, const std::vector<uint8_t>& data) {
    const uint8_t header[6] = {uint8_t(station << 3 | (sequence & 3)), uint8_t(data.size() & 0xFF),
                               uint8_t(data.size() >> 8), code, kind, number};
    return encodeFrame(header, data);
}

std::optional<Frame> decodeFrame(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 9 || bytes[0] != kStart)
        return std::nullopt;
    Frame frame;
    std::copy(bytes.begin() + 1, bytes.begin() + 7, frame.header);
    if (bytes.size() != size_t(frame.length()) + 9 || bytes.back() != kEnd)
        return std::nullopt;
    frame.data.assign(bytes.begin() + 7, bytes.end() - 2);
    if (bytes[bytes.size() - 2] != frameChecksum(frame.header, frame.data))
        return std::nullopt;
    return frame;
}

uint16_t programCrc(uint16_t start, const uint8_t* bytes, size_t count) {
    uint16_t crc = start;
    for (size_t i = 0; i < count; ++i) {
        crc ^= uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x8005) : uint16_t(crc << 1);
    }
    return crc;
}

struct Simulator::Impl {
    explicit Impl(const Config& c) : config(c), damageRandom(c.damageSeed) {}

    // --- fixed while running ---
    Config config;
    int master = -1;
    int slave = -1;  // held open so that the master never sees a hang-up
    int wake[2] = {-1, -1};
    std::string path;
    std::thread thread;
    std::atomic<bool> stopping{false};
    Clock::time_point started = Clock::now();

    // --- guarded by mu ---
    mutable std::mutex mu;
    std::condition_variable activity;
    Clock::time_point lastActivity = Clock::now();
    bool answering = false;  // a reply is being delayed or written
    std::vector<Event> events;
    std::vector<Fault> faults;

    // Duplicate memory: the last telegram handled, as it came, and its reply
    // frame.
    bool haveLast = false;
    uint8_t lastSequence = 0;
    std::vector<uint8_t> lastTelegram;
    std::vector<uint8_t> lastReply;

    // A request arriving in fragments.
    bool partialActive = false;
    std::vector<uint8_t> partial;

    // A reply going out in fragments: the whole data, its code and the
    // number of further fragments.
    bool pendingActive = false;
    std::vector<uint8_t> pendingData;
    uint8_t pendingCode = 0;
    int pendingFurther = 0;

    // Busy on demand, and the job it creates.
    struct BusyPlan {
        bool armed = false;
        int polls = 0;
        int requestCode = -1;
        bool confirm = true;
    } busyPlan;
    enum class JobState { None, Announced, Running } jobState = JobState::None;
    uint8_t jobCode = 0;
    std::vector<uint8_t> jobData;
    int jobPollsLeft = 0;
    bool jobConfirm = true;

    // Controller memory and state.
    std::map<BlockKey, std::vector<uint8_t>> blocks;
    // The blocks in the order they came into the memory: the directory's
    // order, so that a linked program is listed as it was sent (its CRC
    // runs over the blocks in that order).
    std::vector<BlockKey> blockOrder;

    void putStored(const BlockKey& key, std::vector<uint8_t> image) {
        if (blocks.find(key) == blocks.end())
            blockOrder.push_back(key);
        blocks[key] = std::move(image);
    }
    bool eraseStored(const BlockKey& key) {
        if (blocks.erase(key) == 0)
            return false;
        blockOrder.erase(std::find(blockOrder.begin(), blockOrder.end(), key));
        return true;
    }
    void clearStored() {
        blocks.clear();
        blockOrder.clear();
    }
    uint8_t stateBits = 0;
    uint16_t faultWord1 = 0;
    uint16_t faultWord2 = 0;
    uint8_t stateEntries = 0;
    uint8_t stateWords = 0;
    size_t stateReplyLength = 0;  // 0: not cut
    uint16_t optionBits = 0;
    uint8_t memoryType = 1;
    // Request 10: the reply code of a stored block, and the blocks refused
    // with {error class, detail}.
    uint8_t storeAnswer = kStored;
    std::map<BlockKey, std::pair<uint8_t, uint16_t>> refusedBlocks;
    std::array<uint16_t, 64> moduleRegistry{};
    std::array<std::array<uint16_t, 2>, 64> moduleIdentifications{};
    std::array<uint16_t, 64> standardModules{};
    std::array<uint16_t, 4> systemValues{};
    std::optional<uint8_t> standardMemoryCode;  // byte 1 of 92 when not the memory type
    uint8_t versions[2] = {0, 0};
    std::vector<std::array<uint16_t, 4>> errorStack;
    uint8_t identification[3] = {1, 2, 1};
    std::map<uint8_t, std::vector<uint8_t>> busBitmaps;
    std::vector<uint8_t> busStatus = std::vector<uint8_t>(4, 0);
    std::vector<Simulator::BusDevice> devices;
    bool devicesGiven = false;
    std::vector<uint8_t> deviceIdentification = std::vector<uint8_t>(32, 0);
    std::vector<uint8_t> busDiagnostics = std::vector<uint8_t>(32, 0);
    Simulator::AddressJob addressJobPlan;
    std::optional<uint8_t> addressJobAt;
    int addressJobPolls = 0;
    std::vector<uint8_t> statusInformation = std::vector<uint8_t>(16, 0);
    std::optional<std::vector<std::pair<uint8_t, uint8_t>>> directoryEntries;

    // Dynamic display: the trigger (27 returns it whole, 26 replaces it),
    // the recording that 28 starts and 29 ends, and what 30 answers.
    std::vector<uint8_t> trigger = std::vector<uint8_t>(64, 0xFF);
    uint8_t triggerAnswer = 0x95;
    struct Recording {
        bool active = false;
        uint16_t offset = 0;   // first statement - code start
        uint16_t scans = 1;    // 0xFFFF: every poll a new scan
        uint8_t statements = 0;
        int polls = 0;         // polls since 28
    } recording;
    std::optional<uint8_t> recordCountByte;  // byte 0 of 30 in place of the true count
    // Preset bits of statements (index from the code start): RLO, status.
    std::map<int, std::pair<uint8_t, uint8_t>> presetBits;

    // Variable status and forcing: the trigger and variable list as 37
    // stored it (numbers high byte first, as on the line), the status
    // started by 39 and ended by 40, the scans counted by 42, the control
    // list of 48, the packed nominal values of 50, the control activated
    // by 52, and replies of 42 and 51 cut short on demand.
    struct Variables {
        std::vector<uint8_t> list = std::vector<uint8_t>(64, 0xFF);
        bool running = false;
        int scan = 0;
        std::vector<uint8_t> controlList;
        std::vector<uint8_t> nominal;
        bool controlActive = false;
        std::optional<size_t> valueReplyLength;
        std::optional<size_t> nominalReplyLength;
    } variables;

    // Linked program.
    uint8_t linkHeaderAnswer = 0x8F;
    uint8_t announceAnswer = 0x91;
    bool readBackFails = false;
    Simulator::ReadBack readBack = Simulator::ReadBack::Same;
    std::vector<uint8_t> linkHeader;  // empty: none
    struct Transfer {
        uint16_t crc = 0xFFFF;
        std::vector<uint8_t> lastBlock;
        std::map<BlockKey, std::vector<uint8_t>> received;
        std::vector<BlockKey> kept;
        // Every block of the program, kept or received, in the order sent.
        std::vector<BlockKey> sequence;
        void sent(const BlockKey& key) {
            if (std::find(sequence.begin(), sequence.end(), key) == sequence.end())
                sequence.push_back(key);
        }
    } transfer;

    // The workstation's telegrams as the rules of the protocol have them,
    // judged as they arrive (judge()); a broken rule is a verdict.  It
    // follows what the workstation sent, also the telegrams that a fault
    // then hides from the controller.
    struct Watch {
        bool connected = false;      // a connect telegram has come
        bool inStep = false;         // `last` is the telegram before the next one
        std::vector<uint8_t> last;   // the last telegram that came whole, as it came
        int exchangeCode = -1;       // request code of the exchange running; -1 unknown
        // A request arriving in fragments: the number m of the first, and
        // the index of the fragment due next (middles 1..m-1, then the last).
        bool fragmentsOpen = false;
        // A frame did not come whole since the last request: the fragments
        // that follow are not judged until a request comes again.
        bool lost = false;
        int fragmentCount = 0;
        int fragmentNext = 0;
        // A reply that went out as a first fragment with m further ones:
        // the fetch due next (1..m); 0 when there is nothing to fetch.
        int fetchCount = 0;
        int fetchNext = 0;
    } watch;
    std::vector<Verdict> verdicts;  // not yet taken by a test

    // --- the reading thread's own ---
    enum class Parse { Idle, Header, Body } parse = Parse::Idle;
    std::vector<uint8_t> frameBytes;
    std::vector<uint8_t> noise;
    size_t frameSize = 0;
    Clock::time_point lastByte = Clock::now();
    // Line damage: the random source, and whether the frame coming in has
    // had its one hit.
    std::mt19937 damageRandom;
    bool incomingHit = false;

    uint64_t nowUs() const {
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
    }

    void logLocked(Event::Kind kind, std::vector<uint8_t> bytes, std::string note, uint8_t code = 0) {
        Event e;
        e.kind = kind;
        e.bytes = std::move(bytes);
        e.note = std::move(note);
        e.requestCode = code;
        e.timeUs = nowUs();
        events.push_back(std::move(e));
    }

    void touch() {
        std::lock_guard<std::mutex> lock(mu);
        lastActivity = Clock::now();
        activity.notify_all();
    }

    // Sleeps, waking early only when the simulator stops.  False on stop.
    bool pause(uint32_t ms) {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (stopping)
                return false;
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return true;
            pollfd p{wake[0], POLLIN, 0};
            ::poll(&p, 1, int(left));
        }
    }

    // Writes all bytes to the master; gives up when the other side does not
    // take them within two seconds, or on stop.
    size_t writeAll(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (done < bytes.size() && !stopping) {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (Clock::now() >= deadline)
                break;
            pollfd p[2] = {{master, POLLOUT, 0}, {wake[0], POLLIN, 0}};
            ::poll(p, 2, 20);
        }
        return done;
    }

    // ---- building replies ----

    std::vector<uint8_t> replyFrame(uint8_t sequence, uint8_t code, uint8_t kind, uint8_t number,
                                    const std::vector<uint8_t>& data = {}) const {
        return buildFrame(config.station, sequence, code, kind, number, data);
    }

    // The kind and number a reply to this telegram carries: a non-last
    // request fragment is echoed, a fetched fragment is middle or last, every
    // other telegram gets a single reply.
    std::pair<uint8_t, uint8_t> replyShape(const Frame& f) const {
        switch (f.kind()) {
        case kKindFirst:
        case kKindMiddle:
            return {f.kind(), f.number()};
        case kKindFetch:
            if (pendingActive && f.number() == pendingFurther)
                return {kKindLast, 0};
            return {kKindMiddle, f.number()};
        default:
            return {kKindSingle, 0};
        }
    }

    // The reply to a whole request, as a frame; a reply over 512 bytes goes
    // out as its first fragment and the rest waits for the fetches.
    std::vector<uint8_t> packageReply(uint8_t sequence, Reply reply) {
        if (reply.data.size() > kMaxReply)
            reply.data.resize(kMaxReply);
        if (reply.data.size() <= kMaxFragment)
            return replyFrame(sequence, reply.code, kKindSingle, 0, reply.data);
        pendingActive = true;
        pendingCode = reply.code;
        pendingFurther = int((reply.data.size() + kMaxFragment - 1) / kMaxFragment) - 1;
        pendingData = std::move(reply.data);
        std::vector<uint8_t> first(pendingData.begin(), pendingData.begin() + kMaxFragment);
        return replyFrame(sequence, pendingCode, kKindFirst, uint8_t(pendingFurther), first);
    }

    // ---- requests ----

    void handled(uint8_t code, const std::string& note) { logLocked(Event::Kind::Handled, {}, note, code); }

    // The state reply: byte 0 the controller kind, byte 2 the state bits,
    // byte 5 the number n of 6-byte entries at bytes 6 .. 5 + 6n, byte
    // 6 + 6n the number m of 2-byte entries behind them, then the fault
    // words, low byte first; at least 32 bytes, at most 179.
    Reply stateReply() const {
        const size_t faultAt = 7 + 6 * size_t(stateEntries) + 2 * size_t(stateWords);
        std::vector<uint8_t> d(std::min<size_t>(std::max<size_t>(32, faultAt + 4), 179), 0);
        d[0] = config.failSafe ? 1 : 0;
        d[2] = stateBits;
        d[3] = versions[0];
        d[4] = versions[1];
        d[5] = stateEntries;
        for (size_t i = 6; i < 6 + 6 * size_t(stateEntries) && i < d.size(); ++i)
            d[i] = uint8_t(0xA0 + i % 16);
        const size_t wordsAt = 6 + 6 * size_t(stateEntries);
        if (wordsAt < d.size())
            d[wordsAt] = stateWords;
        for (size_t i = wordsAt + 1; i < faultAt && i < d.size(); ++i)
            d[i] = uint8_t(0xB0 + i % 16);
        const uint8_t words[4] = {uint8_t(faultWord1 & 0xFF), uint8_t(faultWord1 >> 8),
                                  uint8_t(faultWord2 & 0xFF), uint8_t(faultWord2 >> 8)};
        for (size_t i = 0; i < 4 && faultAt + i < d.size(); ++i)
            d[faultAt + i] = words[i];
        if (stateReplyLength != 0 && stateReplyLength < d.size())
            d.resize(stateReplyLength);
        return {kAccepted, d};
    }

    std::vector<uint8_t> busBitmap(uint8_t request) const {
        auto it = busBitmaps.find(request);
        if (it != busBitmaps.end())
            return it->second;
        std::vector<uint8_t> bits(8, 0);
        if (!devicesGiven)
            return bits;
        for (const Simulator::BusDevice& device : devices) {
            if (device.address < 32 || device.address > 95)
                continue;
            const bool listed = (request == 101 && device.present) || (request == 103 && device.present && device.active);
            if (listed)
                bits[(device.address - 32) / 8] |= uint8_t(1u << ((device.address - 32) % 8));
        }
        if (request != 103)
            for (uint8_t& b : bits)
                b = uint8_t(~b);
        return bits;
    }

    Simulator::BusDevice* busDevice(uint8_t address) {
        for (Simulator::BusDevice& device : devices)
            if (device.address == address)
                return &device;
        return nullptr;
    }

    // The bus requests of the configurator.
    Reply busRequest(uint8_t code, const std::vector<uint8_t>& data) {
        const uint8_t datum = data.empty() ? 0 : data[0];
        switch (code) {
        case 96: {
            const Simulator::BusDevice* device = busDevice(datum);
            if (data.size() != 1 || addressJobAt || datum < 32 || datum > 95 || (device && device->present))
                return errorReply(96, 1);
            addressJobAt = datum;
            addressJobPolls = 0;
            handled(code, "address job started");
            return {0xE2, {}};
        }
        case 98: {
            if (!addressJobAt)
                return errorReply(98, 1);
            const Simulator::AddressJob& plan = addressJobPlan;
            const int poll = ++addressJobPolls;
            std::vector<uint8_t> d(8, 0);
            if (plan.neverEnds || poll <= plan.waitingPolls) {
                d[0] = 1;
            } else if (poll <= plan.waitingPolls + plan.foundPolls) {
                d[0] = plan.strayState.value_or(2);
            } else {
                d[0] = 3;
                d[2] = uint8_t(plan.status >> 8);
                d[3] = uint8_t(plan.status);
                d[4] = plan.value != 0 ? plan.value : *addressJobAt;
                if (plan.status == 0) {
                    if (Simulator::BusDevice* device = busDevice(*addressJobAt))
                        device->present = true;
                    else
                        devices.push_back({*addressJobAt, true, true, 0, 0xE4, {}});
                }
                addressJobAt.reset();
            }
            handled(code, "address job polled");
            return {0xE2, d};
        }
        case 99:
        case 100: {
            const Simulator::BusDevice* device = busDevice(datum);
            if (data.size() != 1 || device == nullptr)
                return errorReply(code, 1);
            if (code == 99) {
                handled(code, "device identification");
                return {0xE3, deviceIdentification};
            }
            if (device->stackReply != 0xE4)
                return {device->stackReply, {}};
            handled(code, "device error stack");
            return {0xE4, device->stack};
        }
        case 105:
            handled(code, "bus diagnostics");
            return {0xE9, busDiagnostics};
        case 106:
        case 107: {
            if (data.size() != 1)
                return errorReply(code, 1);
            for (Simulator::BusDevice& device : devices)
                if (datum < 32 && device.group == datum)
                    device.active = code == 106;
            // The status of 108 holds one bit per running group.
            if (datum < 32) {
                const uint8_t bit = uint8_t(1u << (datum % 8));
                if (code == 106)
                    busStatus[datum / 8] |= bit;
                else
                    busStatus[datum / 8] &= uint8_t(~bit);
            }
            handled(code, code == 106 ? "group started" : "group stopped");
            return {uint8_t(code == 106 ? 0xEA : 0xEB), {}};
        }
        default:
            return {kUnknown, {}};
        }
    }

    Reply directoryReply() const {
        size_t used = 0;
        for (const auto& [key, image] : blocks)
            used += image.size();
        std::vector<uint8_t> d;
        d.push_back(uint8_t(used >= kProgramMemory ? 0 : 100 - used * 100 / kProgramMemory));
        d.push_back(0);
        std::vector<BlockKey> keys;
        if (directoryEntries)
            keys = *directoryEntries;
        else
            keys = blockOrder;
        for (const BlockKey& key : keys) {
            if (d.size() + 2 > kMaxDirectory)
                break;
            d.push_back(key.first);
            d.push_back(key.second);
        }
        return {kAccepted, d};
    }

    // The values of a recording: nothing (0x99) without a recording and at
    // the first poll after its start; then one record per statement and
    // 512 bytes, all made from the statement's index and the scan number,
    // which grows with every poll up to the scan count (every poll for
    // "last loop").
    // The data words of data block `number` in the block store: the
    // big-endian words behind its 20-byte header; none when it is missing.
    std::optional<std::vector<uint16_t>> dataBlockWords(uint16_t number) const {
        if (number > 0xFF) return std::nullopt;
        auto it = blocks.find({0x08, uint8_t(number)});
        if (it == blocks.end()) return std::nullopt;
        std::vector<uint16_t> words;
        for (size_t at = 20; at + 1 < it->second.size(); at += 2)
            words.push_back(uint16_t(it->second[at] << 8 | it->second[at + 1]));
        return words;
    }

    // The forced value of an entry under the data block selected before
    // it, when the active control list holds it.
    std::optional<uint16_t> forcedValue(const uint8_t* entry, int block) const {
        if (!controlActive())
            return std::nullopt;
        int controlBlock = -1;
        size_t at = 0;
        for (size_t i = 0; i + 4 <= variables.controlList.size(); i += 4) {
            const uint8_t* c = &variables.controlList[i];
            if (c[0] != 0xC0)
                break;
            const int bytes = variableValueBytes(c[1]);
            if (c[1] == 0xF0)
                controlBlock = c[2] << 8 | c[3];
            const bool same = c[1] == entry[1] && c[2] == entry[2] && c[3] == entry[3] &&
                              (!isDataArea(c[1]) || controlBlock == block);
            if (same && c[1] != 0xF0 && at + size_t(bytes) <= variables.nominal.size()) {
                uint16_t v = variables.nominal[at];
                if (bytes == 2)
                    v = uint16_t(v | variables.nominal[at + 1] << 8);
                return v;
            }
            at += size_t(bytes);
        }
        return std::nullopt;
    }
    bool controlActive() const { return variables.controlActive; }
    static bool isDataArea(uint8_t b1) { return (b1 & 0xF0) == 0x50 || (b1 & 0xF0) == 0x90; }
    static int variableValueBytes(uint8_t b1) {
        if (b1 == 0xF0)
            return 0;
        const int size = b1 & 0x0F;
        return size == 8 ? 2 : (size == 0 || size == 4) ? 1 : 0;
    }

    // Request 42: the values of the stored list in its order (see
    // README.md), one scan further on each request.
    Reply variableValues() {
        ++variables.scan;
        const int scan = variables.scan;
        std::vector<uint8_t> d;
        auto word = [&](uint16_t v) {
            d.push_back(uint8_t(v));
            d.push_back(uint8_t(v >> 8));
        };
        int block = -1;
        std::optional<std::vector<uint16_t>> words;
        for (size_t i = 64; i + 4 <= variables.list.size() && i < 192; i += 4) {
            const uint8_t* e = &variables.list[i];
            if (e[0] != 0xC0)
                break;
            const uint16_t number = uint16_t(e[2] << 8 | e[3]);
            const std::optional<uint16_t> forced = forcedValue(e, block);
            if (e[1] == 0xF0) {
                block = number;
                words = dataBlockWords(number);
                word(words ? uint16_t(words->size()) : 0);
            } else if (isDataArea(e[1])) {
                if (!words || int16_t(number) < 0 || number >= words->size())
                    continue;
                const uint16_t w = forced ? *forced : (*words)[number];
                if (e[1] == 0x94)
                    d.push_back(forced ? uint8_t(w) : uint8_t(w >> 8));
                else if (e[1] == 0x54)
                    d.push_back(uint8_t(w));
                else
                    word(w);
            } else if (e[1] == 0x78) {
                word(uint16_t(number % 8));
                word(forced ? *forced : operandValue(e[1], number, scan));
            } else if ((e[1] & 0x0F) == 8) {
                word(forced ? *forced : operandValue(e[1], number, scan));
            } else if ((e[1] & 0x0F) == 0 || (e[1] & 0x0F) == 4) {
                d.push_back(uint8_t(forced ? *forced : operandValue(e[1], number, scan)));
            }
        }
        if (variables.valueReplyLength && d.size() > *variables.valueReplyLength)
            d.resize(*variables.valueReplyLength);
        return {0xA2, d};
    }

    // Request 50 must carry exactly the value bytes of the control list.
    size_t controlValueBytes() const {
        size_t bytes = 0;
        for (size_t i = 0; i + 4 <= variables.controlList.size(); i += 4) {
            if (variables.controlList[i] != 0xC0)
                break;
            bytes += size_t(variableValueBytes(variables.controlList[i + 1]));
        }
        return bytes;
    }

    Reply recordedValues() {
        if (!recording.active)
            return {kNoValues, {}};
        const int poll = recording.polls++;
        if (poll == 0)
            return {kNoValues, {}};
        const int scan = recording.scans == 0xFFFF ? poll : std::min<int>(poll, recording.scans);
        const int n = std::min<int>(recording.statements, 70);
        std::vector<uint8_t> d;
        d.push_back(recordCountByte.value_or(uint8_t(n)));
        for (int i = 0; i < n; ++i) {
            std::array<uint8_t, 10> r = statusRecord(recording.offset + i, scan);
            const auto preset = presetBits.find(recording.offset + i);
            if (preset != presetBits.end()) {
                r[0] = uint8_t((r[0] & ~1) | (preset->second.first & 1));
                r[5] = uint8_t((r[5] & ~1) | (preset->second.second & 1));
            }
            d.insert(d.end(), r.begin(), r.end());
        }
        for (int k = 0; k < 512; ++k)
            d.push_back(uint8_t(k + scan));
        return {kValues, d};
    }

    Reply storeBlock(const std::vector<uint8_t>& image) {
        if (image.size() < 2 || image[0] != 0x5A || image[1] != 0x5A)
            return errorReply(10, 1);
        if (image.size() < 20 || size_t(bigEndianWord(image, 9)) * 4 != image.size())
            return errorReply(10, 2);
        const BlockKey key = blockKey(image, config.failSafe);
        auto refused = refusedBlocks.find(key);
        if (refused != refusedBlocks.end())
            return errorReply(refused->second.first, refused->second.second);
        putStored(key, image);
        handled(10, "block stored");
        return {storeAnswer, {}};
    }

    // Whether the value of a start request (4) is the one the controller
    // holds: word 15 of its DB002, data bytes 30-31 low byte first, behind
    // the header of 9 units (36 bytes) and the type table of T units (T the
    // high byte of header word 2, byte 4 as the block is stored; 0 is 256
    // units in a block longer than the header and 20 units).  Without a
    // DB002 the configured startPassword; a DB002 too short to hold the word
    // matches no value.
    bool startPasswordMatches(uint16_t value) const {
        auto it = blocks.find({0x08, 2});
        if (it == blocks.end())
            return value == config.startPassword;
        const std::vector<uint8_t>& image = it->second;
        constexpr size_t kHeaderBytes = 36;
        constexpr size_t kHeaderUnits = 9;
        if (image.size() < kHeaderBytes)
            return false;
        size_t typeUnits = image[4];
        if (typeUnits == 0 && bigEndianWord(image, 9) > kHeaderUnits + 20)
            typeUnits = 256;
        constexpr size_t kPasswordByte = 30;
        const size_t at = kHeaderBytes + 4 * typeUnits + kPasswordByte;
        if (at + 2 > image.size())
            return false;
        return value == uint16_t(image[at] | image[at + 1] << 8);
    }

    // Carries out one whole request.
    Reply execute(uint8_t code, const std::vector<uint8_t>& data) {
        switch (code) {
        case 83:
            handled(code, "state");
            return stateReply();
        case 92: {
            // Byte 0 the standard program's state (1 runs), byte 1 the
            // memory type, the system values at bytes 2, 4, 6 and 8 high
            // byte first, the option bits in bytes 10 and 11.
            std::vector<uint8_t> d(18, 0);
            d[0] = (stateBits & 0x80) ? 1 : 0;
            d[1] = standardMemoryCode.value_or(memoryType);
            for (size_t i = 0; i < systemValues.size(); ++i) {
                d[2 + 2 * i] = uint8_t(systemValues[i] >> 8);
                d[3 + 2 * i] = uint8_t(systemValues[i] & 0xFF);
            }
            d[10] = uint8_t(optionBits >> 8);
            d[11] = uint8_t(optionBits & 0xFF);
            handled(code, "options");
            return {kAccepted, d};
        }
        case 82: {
            // Byte 1 the memory type, from byte 4 the 64 positions of the
            // module registry: a module word, low byte first, on a standard
            // controller; an identification pair {id1, id2} of two words,
            // each high byte first, on a fail-safe one.
            if (config.failSafe) {
                std::vector<uint8_t> d(4 + 4 * moduleIdentifications.size(), 0);
                d[1] = memoryType;
                for (size_t i = 0; i < moduleIdentifications.size(); ++i)
                    for (size_t w = 0; w < 2; ++w) {
                        d[4 + 4 * i + 2 * w] = uint8_t(moduleIdentifications[i][w] >> 8);
                        d[5 + 4 * i + 2 * w] = uint8_t(moduleIdentifications[i][w] & 0xFF);
                    }
                handled(code, "hardware registry");
                return {kAccepted, d};
            }
            std::vector<uint8_t> d(4 + 2 * moduleRegistry.size(), 0);
            d[1] = memoryType;
            for (size_t i = 0; i < moduleRegistry.size(); ++i) {
                d[4 + 2 * i] = uint8_t(moduleRegistry[i] & 0xFF);
                d[5 + 2 * i] = uint8_t(moduleRegistry[i] >> 8);
            }
            handled(code, "hardware registry");
            return {kAccepted, d};
        }
        case 93: {
            // The standard modules of a fail-safe controller: byte 0 zero,
            // from byte 1 the 64 module words, low byte first.
            std::vector<uint8_t> d(1 + 2 * standardModules.size(), 0);
            for (size_t i = 0; i < standardModules.size(); ++i) {
                d[1 + 2 * i] = uint8_t(standardModules[i] & 0xFF);
                d[2 + 2 * i] = uint8_t(standardModules[i] >> 8);
            }
            handled(code, "standard module registry");
            return {kAccepted, d};
        }
        case 84: {
            // The error stack: 8 bytes an entry, four words high byte
            // first, at most 128 entries.
            std::vector<uint8_t> d;
            for (const auto& entry : errorStack) {
                if (d.size() + 8 > kMaxErrorStack)
                    break;
                for (uint16_t word : entry) {
                    d.push_back(uint8_t(word >> 8));
                    d.push_back(uint8_t(word & 0xFF));
                }
            }
            handled(code, "error stack");
            return {kAccepted, d};
        }
        case 1:
            stateBits |= 0x80;
            handled(code, "standard program started");
            return {kAccepted, {}};
        case 2:
            stateBits &= uint8_t(~0x80);
            handled(code, "standard program stopped");
            return {kAccepted, {}};
        case 4:
            if (data.size() == 2 && startPasswordMatches(uint16_t(data[0] << 8 | data[1]))) {
                stateBits = uint8_t((stateBits & ~0x06) | 0x02);
                handled(code, "fail-safe program started");
                return {kAccepted, {}};
            }
            return errorReply(1, 1);
        case 5:
            stateBits &= uint8_t(~0x06);
            handled(code, "fail-safe program stopped");
            return {kAccepted, {}};
        case 85:
            handled(code, "directory");
            return directoryReply();
        case 53:
            handled(code, "status information");
            return {kAccepted, statusInformation};
        case 109: {
            std::vector<uint8_t> d(32, 0);
            d[0] = identification[0];
            d[2] = identification[1];
            d[4] = identification[2];
            handled(code, "identification");
            return {0xED, d};
        }
        case 101:
        case 102:
        case 103:
        case 104:
            handled(code, "bus device bitmap");
            return {uint8_t(0xE4 + code - 100), busBitmap(code)};
        case 96:
        case 98:
        case 99:
        case 100:
        case 105:
        case 106:
        case 107:
            return busRequest(code, data);
        case 108:
            handled(code, "bus status");
            return {0xEC, busStatus};
        case 110: {
            // In the order of the workstation's record: 104, 103, 101, 102,
            // then the status of 108.
            std::vector<uint8_t> d;
            for (uint8_t request : {104, 103, 101, 102}) {
                std::vector<uint8_t> bitmap = busBitmap(request);
                d.insert(d.end(), bitmap.begin(), bitmap.end());
            }
            d.insert(d.end(), busStatus.begin(), busStatus.end());
            handled(code, "all bus device bitmaps");
            return {0xEE, d};
        }
        case 10:
            return storeBlock(data);
        case 11: {
            if (data.size() < 2)
                return {kMissing, {}};
            auto it = blocks.find({data[0], data[1]});
            if (it == blocks.end())
                return {kMissing, {}};
            handled(code, "block read");
            return {kAccepted, it->second};
        }
        case 12: {
            if (data.size() < 2 || !eraseStored({data[0], data[1]}))
                return {kMissing, {}};
            handled(code, "block deleted");
            return {kAccepted, {}};
        }
        case 14:
            clearStored();
            handled(code, "all blocks deleted");
            return {kAccepted, {}};
        case 19:
            linkHeader = data;
            transfer = Transfer{};
            handled(code, "link header stored");
            return {linkHeaderAnswer, {}};
        case 21: {
            if (announceAnswer != 0x91 && data.size() >= 8) {
                // Skipped: the controller keeps its own copy, which then
                // belongs to the program and to its CRC.
                BlockKey key = blockKey(data, config.failSafe);
                auto it = blocks.find(key);
                if (it != blocks.end()) {
                    transfer.crc = programCrc(transfer.crc, it->second.data(), it->second.size());
                    transfer.kept.push_back(key);
                    transfer.sent(key);
                }
            }
            handled(code, "block announced");
            return {announceAnswer, {}};
        }
        case 20:
            transfer.crc = programCrc(transfer.crc, data.data(), data.size());
            transfer.lastBlock = data;
            if (data.size() >= 8) {
                transfer.received[blockKey(data, config.failSafe)] = data;
                transfer.sent(blockKey(data, config.failSafe));
            }
            handled(code, "program block received");
            return {uint8_t(readBackFails ? kDone : kAccepted), {}};
        case 22:
            handled(code, "program block read back");
            if (transfer.lastBlock.empty())
                return {kMissing, {}};
            if (readBack == Simulator::ReadBack::Changed) {
                std::vector<uint8_t> changed = transfer.lastBlock;
                changed.back() ^= 0xFF;
                return {kAccepted, changed};
            }
            if (readBack == Simulator::ReadBack::Short && transfer.lastBlock.size() > 4)
                return {kAccepted, std::vector<uint8_t>(transfer.lastBlock.begin(), transfer.lastBlock.end() - 4)};
            return {kAccepted, transfer.lastBlock};
        case 23: {
            Transfer done = std::move(transfer);
            transfer = Transfer{};
            if (data.size() != 2 || uint16_t(data[0] << 8 | data[1]) != done.crc)
                return errorReply(28, 1);
            std::map<BlockKey, std::vector<uint8_t>> program;
            for (const BlockKey& key : done.kept) {
                auto it = blocks.find(key);
                if (it != blocks.end())
                    program[key] = it->second;
            }
            for (auto& [key, image] : done.received)
                program[key] = std::move(image);
            clearStored();
            for (const BlockKey& key : done.sequence) {
                auto it = program.find(key);
                if (it != program.end())
                    putStored(key, std::move(it->second));
            }
            handled(code, "program transfer ended");
            return {kAccepted, {}};
        }
        case 24:
            linkHeader.clear();
            clearStored();
            transfer = Transfer{};
            handled(code, "program deleted");
            return {kAccepted, {}};
        case 27:
            handled(code, "trigger read");
            return {triggerAnswer, triggerAnswer == 0x95 ? trigger : std::vector<uint8_t>{}};
        case 26:
            trigger = data;
            handled(code, "trigger stored");
            return {kStatusAccepted, {}};
        case 28:
            if (data.size() < 4)
                return errorReply(28, 2);
            recording = Recording{};
            recording.active = true;
            recording.offset = uint16_t(data[0] | data[1] << 8);
            recording.scans = uint16_t(data[2] | data[3] << 8);
            recording.statements = data.size() >= 5 ? data[4] : 0;
            handled(code, "recording started");
            return {kStatusAccepted, {}};
        case 29:
            recording.active = false;
            handled(code, "recording stopped");
            return {kStatusAccepted, {}};
        case 30: {
            Reply reply = recordedValues();
            handled(code, reply.code == kValues ? "recorded values" : "no values yet");
            return reply;
        }
        case 37:
            if (data.size() < 64 || data.size() > 200 || data.size() % 4 != 0)
                return errorReply(37, 2);
            variables.list = data;
            handled(code, "variable list stored");
            return {0xA0, {}};
        case 38:
            handled(code, "variable list read");
            return {0xA1, variables.list};
        case 39:
            variables.running = true;
            handled(code, "variable status started");
            return {0xA0, {}};
        case 40:
            variables.running = false;
            handled(code, "variable status ended");
            return {0xA0, {}};
        case 42: {
            Reply reply = variableValues();
            handled(code, "variable values");
            return reply;
        }
        case 48:
            if (data.size() > 128 || data.size() % 4 != 0)
                return errorReply(48, 2);
            variables.controlList = data;
            variables.controlActive = false;
            handled(code, "control list stored");
            return {0xA0, {}};
        case 49:
            handled(code, "control list read");
            return {0xA3, variables.controlList};
        case 50:
            if (data.size() != controlValueBytes())
                return errorReply(50, 2);
            variables.nominal = data;
            variables.controlActive = false;
            handled(code, "nominal values stored");
            return {0xA0, {}};
        case 51: {
            std::vector<uint8_t> d = variables.nominal;
            if (variables.nominalReplyLength && d.size() > *variables.nominalReplyLength)
                d.resize(*variables.nominalReplyLength);
            handled(code, "nominal values read");
            return {0xA4, d};
        }
        case 52:
            variables.controlActive = true;
            handled(code, "control activated");
            return {0xA0, {}};
        case 25:
            handled(code, "link header read");
            if (linkHeader.empty())
                return {0x8F, {}};
            return {kAccepted, linkHeader};
        default:
            return {kUnknown, {}};
        }
    }

    // A whole request with the busy job around it.
    Reply request(uint8_t code, const std::vector<uint8_t>& data) {
        if (code == 91) {
            switch (jobState) {
            case JobState::Announced:
                if (!jobConfirm) {
                    jobState = JobState::None;
                    return {kUnknown, {}};
                }
                jobState = JobState::Running;
                handled(code, "job confirmed");
                return {kJobPending, {}};
            case JobState::Running:
                jobState = JobState::None;
                handled(code, "job cancelled");
                return {kDone, {}};
            case JobState::None:
                if (addressJobAt) {
                    addressJobAt.reset();
                    handled(code, "address job ended");
                }
                transfer = Transfer{};
                handled(code, "partial program transfer discarded");
                return {kDone, {}};
            }
        }
        if (code == 81) {
            if (jobState != JobState::Running)
                return {kUnknown, {}};
            if (jobPollsLeft > 0) {
                --jobPollsLeft;
                return {kJobPending, {}};
            }
            jobState = JobState::None;
            return execute(jobCode, jobData);
        }
        if (busyPlan.armed && (busyPlan.requestCode < 0 || busyPlan.requestCode == code)) {
            busyPlan.armed = false;
            jobState = JobState::Announced;
            jobCode = code;
            jobData = data;
            jobPollsLeft = busyPlan.polls;
            jobConfirm = busyPlan.confirm;
            return {kBusy, {}};
        }
        return execute(code, data);
    }

    // The reply frame to a telegram of this station with a new sequence
    // number.
    std::vector<uint8_t> answer(const Frame& f) {
        const uint8_t seq = f.sequence();
        switch (f.kind()) {
        case kKindEnd:
            partialActive = false;
            partial.clear();
            pendingActive = false;
            pendingData.clear();
            return replyFrame(seq, kDone, kKindSingle, 0);
        case kKindFetch: {
            int k = f.number();
            if (!pendingActive || k < 1 || k > pendingFurther)
                return replyFrame(seq, kUnknown, kKindSingle, 0);
            size_t from = size_t(k) * kMaxFragment;
            size_t to = std::min(pendingData.size(), from + kMaxFragment);
            std::vector<uint8_t> part(pendingData.begin() + long(from), pendingData.begin() + long(to));
            uint8_t code = pendingCode;
            if (k == pendingFurther) {
                pendingActive = false;
                pendingData.clear();
                return replyFrame(seq, code, kKindLast, 0, part);
            }
            return replyFrame(seq, code, kKindMiddle, uint8_t(k), part);
        }
        case kKindFirst:
            pendingActive = false;
            partialActive = true;
            partial = f.data;
            return replyFrame(seq, kAccepted, kKindFirst, f.number());
        case kKindMiddle:
            if (!partialActive || partial.size() + f.data.size() > kMaxRequest) {
                partialActive = false;
                return replyFrame(seq, kUnknown, kKindSingle, 0);
            }
            partial.insert(partial.end(), f.data.begin(), f.data.end());
            return replyFrame(seq, kAccepted, kKindMiddle, f.number());
        case kKindLast: {
            if (!partialActive || partial.size() + f.data.size() > kMaxRequest) {
                partialActive = false;
                return replyFrame(seq, kUnknown, kKindSingle, 0);
            }
            partialActive = false;
            std::vector<uint8_t> whole = std::move(partial);
            partial.clear();
            whole.insert(whole.end(), f.data.begin(), f.data.end());
            return packageReply(seq, request(f.code(), whole));
        }
        case kKindSingle:
            pendingActive = false;
            partialActive = false;
            return packageReply(seq, request(f.code(), f.data));
        default:
            return replyFrame(seq, kUnknown, kKindSingle, 0);
        }
    }

    // ---- verdicts ----

    void verdict(Verdict::Rule rule, std::string text, const std::vector<uint8_t>& raw) {
        logLocked(Event::Kind::Verdict, raw, std::string(ruleName(rule)) + ": " + text);
        verdicts.push_back({rule, std::move(text), raw});
    }

    // Something came that was no whole telegram: a damaged or cut frame, or
    // bytes outside a frame.  Whatever it was, the workstation may repeat it
    // or go on from it, so the next telegram is not judged against the one
    // before, nor an end telegram against the exchange, nor a fragment
    // against the request it continues, until a request comes again.
    void watchLost() {
        watch.inStep = false;
        watch.exchangeCode = -1;
        watch.fragmentsOpen = false;
        watch.lost = true;
    }

    // The line as the workstation set it up: 19200 baud, 8 data bits, even
    // parity, 1 stop bit.  A pseudo-terminal keeps every setting of its
    // slave but the parity enable bit, which it clears itself; parity shows
    // as parity checking on and odd parity off.
    void checkLine(const std::vector<uint8_t>& raw) {
        using R = Verdict::Rule;
        termios tio{};
        if (::tcgetattr(master, &tio) != 0) {
            verdict(R::Line, "the line settings cannot be read", raw);
            return;
        }
        if (::cfgetispeed(&tio) != B19200 || ::cfgetospeed(&tio) != B19200)
            verdict(R::Line, "not set up for 19200 baud", raw);
        if ((tio.c_cflag & CSIZE) != CS8)
            verdict(R::Line, "not set up for 8 data bits", raw);
        if (tio.c_cflag & CSTOPB)
            verdict(R::Line, "set up for 2 stop bits", raw);
        if (tio.c_cflag & PARODD)
            verdict(R::Line, "set up for odd parity", raw);
        if (!(tio.c_iflag & INPCK))
            verdict(R::Line, "set up without parity", raw);
    }

    // Judges a whole telegram of this station as it arrives.
    void judge(const Frame& f, const std::vector<uint8_t>& raw, bool connect) {
        using R = Verdict::Rule;
        Watch& w = watch;
        const uint8_t seq = f.sequence();
        const uint8_t lastSeq = w.last.size() > 1 ? uint8_t(w.last[1] & 3) : 0;
        const bool repeat = w.inStep && seq != 0 && seq == lastSeq && raw == w.last;

        // Sequence numbers: 0 in the connect telegram alone, 1 in the next
        // telegram, then 2, 1, 2 ...; a repeat keeps number and contents.
        if (connect) {
            checkLine(raw);
            if (f.kind() != kKindSingle || f.number() != 0 || f.length() != 0)
                verdict(R::Sequence, "connect telegram that is not single, number 0, without data", raw);
        } else if (!w.connected) {
            verdict(R::Sequence, "telegram before the first connect telegram", raw);
        } else if (seq == 0) {
            verdict(R::Sequence, "sequence number 0 outside the connect telegram", raw);
        } else if (seq == 3) {
            verdict(R::Sequence, "sequence number 3", raw);
        } else if (w.inStep && lastSeq == 0 && seq != 1) {
            verdict(R::Sequence, "the first telegram after the connect telegram carries 2", raw);
        } else if (w.inStep && seq == lastSeq && !repeat) {
            verdict(R::Sequence, "a new telegram keeps the number of the one before", raw);
        }
        w.last = raw;
        w.inStep = true;
        if (repeat)
            return;  // judged when it came the first time
        if (connect) {
            w.connected = true;
            w.exchangeCode = -1;
            w.fragmentsOpen = false;
            w.lost = false;
            w.fetchCount = w.fetchNext = 0;
            return;
        }

        const uint8_t code = f.code();
        const size_t length = f.length();
        const std::string codes = " with request code " + std::to_string(code) + " in an exchange of code " +
                                  std::to_string(w.exchangeCode);
        auto newRequest = [&] {
            if (w.fragmentsOpen)
                verdict(R::Fragments, "a new request before the last fragment of the one before", raw);
            w.fragmentsOpen = false;
            w.lost = false;
            w.fetchCount = w.fetchNext = 0;
            w.exchangeCode = code;
        };
        switch (f.kind()) {
        case kKindSingle:
            newRequest();
            break;
        case kKindFirst:
            newRequest();
            if (f.number() == 0)
                verdict(R::Fragments, "first fragment with number 0", raw);
            if (length != kMaxFragment)
                verdict(R::Fragments, "first fragment with " + std::to_string(length) + " bytes, not 512", raw);
            w.fragmentsOpen = f.number() > 0;
            w.fragmentCount = f.number();
            w.fragmentNext = 1;
            break;
        case kKindMiddle:
        case kKindLast: {
            const bool last = f.kind() == kKindLast;
            const std::string name = last ? "last fragment" : "middle fragment";
            if (!w.fragmentsOpen) {
                // After a frame that did not come whole it may continue a
                // request whose fragments were lost from view.
                if (!w.lost) verdict(R::Fragments, name + " without a first fragment", raw);
                break;
            }
            if (code != w.exchangeCode)
                verdict(R::Fragments, name + codes, raw);
            if (last) {
                if (f.number() != 0)
                    verdict(R::Fragments, "last fragment with number " + std::to_string(f.number()), raw);
                if (w.fragmentNext != w.fragmentCount)
                    verdict(R::Fragments, "last fragment in place of fragment " + std::to_string(w.fragmentNext) +
                                              " of " + std::to_string(w.fragmentCount + 1), raw);
                if (length == 0)
                    verdict(R::Fragments, "last fragment without data", raw);
                w.fragmentsOpen = false;
            } else {
                if (w.fragmentNext >= w.fragmentCount)
                    verdict(R::Fragments, "middle fragment in place of the last", raw);
                else if (f.number() != w.fragmentNext)
                    verdict(R::Fragments, "middle fragment " + std::to_string(f.number()) + " in place of " +
                                              std::to_string(w.fragmentNext), raw);
                if (length != kMaxFragment)
                    verdict(R::Fragments, "middle fragment with " + std::to_string(length) + " bytes, not 512", raw);
                ++w.fragmentNext;
            }
            break;
        }
        case kKindEnd:
            if (f.number() != 0)
                verdict(R::EndTelegram, "end telegram with number " + std::to_string(f.number()), raw);
            if (length != 0)
                verdict(R::EndTelegram, "end telegram with " + std::to_string(length) + " bytes of data", raw);
            if (w.exchangeCode >= 0 && code != w.exchangeCode)
                verdict(R::EndTelegram, "end telegram" + codes, raw);
            w.fragmentsOpen = false;
            w.fetchCount = w.fetchNext = 0;
            break;
        case kKindFetch:
            if (length != 0)
                verdict(R::Fetch, "fetch with " + std::to_string(length) + " bytes of data", raw);
            if (w.fetchCount == 0) {
                verdict(R::Fetch, "fetch with no reply fragment to fetch", raw);
                break;
            }
            if (f.number() != w.fetchNext)
                verdict(R::Fetch, "fetch of fragment " + std::to_string(f.number()) + " in place of " +
                                      std::to_string(w.fetchNext), raw);
            if (w.exchangeCode >= 0 && code != w.exchangeCode)
                verdict(R::Fetch, "fetch" + codes, raw);
            if (++w.fetchNext > w.fetchCount)
                w.fetchCount = w.fetchNext = 0;
            break;
        default:
            verdict(R::Fragments, "unknown fragment kind " + std::to_string(f.kind()), raw);
            break;
        }
    }

    // A whole request (single or last fragment) has its reply: a reply sent
    // as a first fragment with m > 0 further ones is to be fetched, any
    // other leaves nothing to fetch.
    void watchReply(const Frame& request, const std::vector<uint8_t>& reply) {
        if (request.kind() != kKindSingle && request.kind() != kKindLast)
            return;
        if (reply.size() >= 7 && reply[5] == kKindFirst && reply[6] > 0) {
            watch.fetchCount = reply[6];
            watch.fetchNext = 1;
        } else {
            watch.fetchCount = watch.fetchNext = 0;
        }
    }

    std::optional<Fault> takeFault(const Frame& f, bool connect) {
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->count <= 0)
                continue;
            if (it->type == Fault::Type::RefuseConnect && !connect)
                continue;
            if (it->type == Fault::Type::Refuse && connect)
                continue;
            if (it->requestCode >= 0 && it->requestCode != f.code())
                continue;
            if (it->kind >= 0 && it->kind != f.kind())
                continue;
            if (it->after > 0) {
                --it->after;
                continue;
            }
            Fault taken = *it;
            if (--it->count <= 0)
                faults.erase(it);
            return taken;
        }
        return std::nullopt;
    }

    // What goes on the line for one received frame, and after how long.
    struct Outgoing {
        std::vector<uint8_t> bytes;
        uint32_t delayMs = 0;
        std::string note;
    };

    std::optional<Outgoing> respond(const std::vector<uint8_t>& raw) {
        std::lock_guard<std::mutex> lock(mu);
        Frame f;
        std::copy(raw.begin() + 1, raw.begin() + 7, f.header);
        f.data.assign(raw.begin() + 7, raw.end() - 2);
        logLocked(Event::Kind::Received, raw, "");

        // A damaged frame may be one of this station's whose station bits
        // were hit.
        const bool whole = raw.back() == kEnd && raw[raw.size() - 2] == frameChecksum(f.header, f.data);
        if (!whole)
            watchLost();
        if (f.station() != config.station) {
            logLocked(Event::Kind::Dropped, {}, "other station");
            return std::nullopt;
        }
        if (!whole) {
            auto [kind, number] = replyShape(f);
            return Outgoing{replyFrame(f.sequence(), kRepeat, kind, number), 0, "repeat (bad frame)"};
        }

        const bool connect = f.code() == kConnectCode && f.sequence() == 0;
        judge(f, raw, connect);
        std::optional<Fault> fault = takeFault(f, connect);
        if (fault && fault->type == Fault::Type::Silence) {
            logLocked(Event::Kind::Dropped, {}, "silence");
            return std::nullopt;
        }
        if (fault && fault->type == Fault::Type::RepeatRequest) {
            auto [kind, number] = replyShape(f);
            return Outgoing{replyFrame(f.sequence(), kRepeat, kind, number), 0, "repeat (on demand)"};
        }

        std::vector<uint8_t> reply;
        std::string note;
        if (connect) {
            haveLast = false;
            lastTelegram.clear();
            lastReply.clear();
            partialActive = false;
            partial.clear();
            pendingActive = false;
            pendingData.clear();
            const bool refuse = fault && fault->type == Fault::Type::RefuseConnect;
            reply = replyFrame(0, refuse ? kRefused : kConnected, kKindSingle, 0);
            note = refuse ? "connect refused" : "connect";
        } else if (haveLast && f.sequence() == lastSequence &&
                   (config.repeatBy == RepeatBy::SequenceNumber || raw == lastTelegram)) {
            reply = lastReply;
            note = "last reply again";
        } else if (fault && fault->type == Fault::Type::Refuse) {
            // Not carried out; the refusal is the reply to this telegram.
            auto [kind, number] = replyShape(f);
            const Reply refusal = errorReply(fault->errorClass, fault->detail);
            reply = replyFrame(f.sequence(), refusal.code, kind, number, refusal.data);
            note = "refused (on demand)";
            haveLast = true;
            lastSequence = f.sequence();
            lastTelegram = raw;
            lastReply = reply;
        } else {
            reply = answer(f);
            haveLast = true;
            lastSequence = f.sequence();
            lastTelegram = raw;
            lastReply = reply;
        }
        if (!connect)
            watchReply(f, reply);

        Outgoing out{reply, 0, note};
        if (fault) {
            auto refit = [&](std::vector<uint8_t>& b) {
                Frame r;
                std::copy(b.begin() + 1, b.begin() + 7, r.header);
                r.data.assign(b.begin() + 7, b.end() - 2);
                b[b.size() - 2] = frameChecksum(r.header, r.data);
            };
            switch (fault->type) {
            case Fault::Type::LoseReply:
                logLocked(Event::Kind::Dropped, reply, "reply lost");
                return std::nullopt;
            case Fault::Type::CorruptReply:
                out.bytes[out.bytes.size() - 2] ^= 0x5A;
                out.note += " corrupted";
                break;
            case Fault::Type::BadEndByte:
                out.bytes[out.bytes.size() - 2] ^= 0x5A;
                out.bytes.back() = 0x0E;
                out.note += " bad end byte";
                break;
            case Fault::Type::CutAfterHeader:
                out.bytes.resize(7);
                out.note += " cut after header";
                break;
            case Fault::Type::LateReply:
                out.delayMs = fault->delayMs;
                out.note += " late";
                break;
            case Fault::Type::Noise:
                out.bytes.insert(out.bytes.begin(), size_t(std::max(0, fault->noise)), uint8_t(0x55));
                out.note += " after noise";
                break;
            case Fault::Type::WrongStation:
                out.bytes[1] = uint8_t((((config.station + 1) & 31) << 3) | (out.bytes[1] & 7));
                refit(out.bytes);
                out.note += " wrong station";
                break;
            case Fault::Type::WrongSequence: {
                uint8_t seq = out.bytes[1] & 3;
                uint8_t other = seq == 1 ? 2 : 1;
                out.bytes[1] = uint8_t((out.bytes[1] & ~3) | other);
                refit(out.bytes);
                out.note += " wrong sequence";
                break;
            }
            case Fault::Type::Raw:
                out.bytes = fault->raw;
                out.note = "raw";
                break;
            default:
                break;
            }
        }
        return out;
    }

    // ---- line damage ----

    // One hit in this many loses its byte; the others change it.
    static constexpr int kLostOneIn = 5;

    bool hit() { return std::bernoulli_distribution(config.damagePerByte)(damageRandom); }
    bool hitLoses() { return std::uniform_int_distribution<int>(1, kLostOneIn)(damageRandom) == 1; }
    uint8_t changed(uint8_t b) { return uint8_t(b ^ std::uniform_int_distribution<int>(1, 255)(damageRandom)); }

    // The reply as the line delivers it: at most one byte lost or changed.
    void damageOutgoing(std::vector<uint8_t>& bytes, std::string& note) {
        if (config.damagePerByte <= 0)
            return;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!hit())
                continue;
            if (hitLoses()) {
                bytes.erase(bytes.begin() + long(i));
                note += " (byte " + std::to_string(i) + " lost on the line)";
            } else {
                bytes[i] = changed(bytes[i]);
                note += " (byte " + std::to_string(i) + " damaged on the line)";
            }
            return;
        }
    }

    // ---- reading ----

    // Bytes that made no whole frame: logged, and the watch loses its step.
    void dropped(std::vector<uint8_t> bytes, std::string note) {
        std::lock_guard<std::mutex> lock(mu);
        logLocked(Event::Kind::Dropped, std::move(bytes), std::move(note));
        watchLost();
    }

    void frameComplete() {
        std::vector<uint8_t> raw = std::move(frameBytes);
        frameBytes.clear();
        parse = Parse::Idle;
        std::optional<Outgoing> out = respond(raw);
        if (!out)
            return;
        damageOutgoing(out->bytes, out->note);
        uint32_t delay = out->delayMs + config.turnaroundMs;
        if (config.modelLineTime)
            delay += uint32_t(((raw.size() + out->bytes.size()) * 11 * 1000 + 19199) / 19200);
        {
            std::lock_guard<std::mutex> lock(mu);
            answering = true;
        }
        bool go = delay == 0 || pause(delay);
        size_t written = go ? writeAll(out->bytes) : 0;
        // The gap that ends an incomplete frame counts from here: bytes that
        // came while the reply was delayed are still waiting to be read.
        lastByte = Clock::now();
        std::lock_guard<std::mutex> lock(mu);
        answering = false;
        lastActivity = Clock::now();
        if (written == out->bytes.size())
            logLocked(Event::Kind::Sent, out->bytes, out->note);
        else
            logLocked(Event::Kind::Dropped, out->bytes, out->note + " (not taken by the line)");
        activity.notify_all();
    }

    void flushNoise() {
        if (!noise.empty()) {
            dropped(std::move(noise), "bytes outside a frame");
            noise.clear();
        }
    }

    // One byte from the line as the controller receives it: on a damaged
    // line it may be lost or changed, at most one byte of each frame (a
    // frame begins with a start byte that comes between frames).
    void receive(uint8_t b) {
        if (config.damagePerByte > 0) {
            if (parse == Parse::Idle && b == kStart)
                incomingHit = false;
            if (!incomingHit && hit()) {
                incomingHit = true;
                if (hitLoses())
                    return;
                b = changed(b);
            }
        }
        feed(b);
    }

    void feed(uint8_t b) {
        switch (parse) {
        case Parse::Idle:
            if (b != kStart) {
                noise.push_back(b);
                return;
            }
            flushNoise();
            frameBytes.assign(1, b);
            parse = Parse::Header;
            return;
        case Parse::Header:
            frameBytes.push_back(b);
            if (frameBytes.size() == 7) {
                size_t length = size_t(frameBytes[2] | frameBytes[3] << 8);
                if (length > kMaxFragment) {
                    dropped(std::move(frameBytes), "length over 512");
                    frameBytes.clear();
                    parse = Parse::Idle;
                    return;
                }
                frameSize = length + 9;
                parse = Parse::Body;
            }
            return;
        case Parse::Body:
            frameBytes.push_back(b);
            if (frameBytes.size() == frameSize)
                frameComplete();
            return;
        }
    }

    void run() {
        uint8_t buffer[1024];
        while (!stopping) {
            int timeout = -1;
            if (parse != Parse::Idle || !noise.empty()) {
                auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte).count();
                timeout = int(std::max<long long>(0, kByteGapMs - since));
            }
            pollfd p[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
            int r = ::poll(p, 2, timeout);
            if (stopping)
                break;
            if (r < 0) {
                if (errno != EINTR)
                    pause(10);
                continue;
            }
            if (r == 0) {
                if (parse != Parse::Idle) {
                    dropped(std::move(frameBytes), "incomplete frame");
                    frameBytes.clear();
                    parse = Parse::Idle;
                }
                flushNoise();
                continue;
            }
            if (p[0].revents & POLLIN) {
                ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    lastByte = Clock::now();
                    touch();
                    for (ssize_t i = 0; i < n && !stopping; ++i)
                        receive(buffer[i]);
                    continue;
                }
                if (n < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
            }
            // A hang-up (no slave open) or a failed read: keep going, but do
            // not spin while the other side is away.
            if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN))
                pause(10);
        }
    }
};

Simulator::Simulator() : Simulator(Config{}) {}

Simulator::Simulator(const Config& config) : impl_(std::make_unique<Impl>(config)) {}

Simulator::~Simulator() { stop(); }

bool Simulator::start() {
    Impl& s = *impl_;
    if (s.thread.joinable())
        return true;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
        ::close(master);
        return false;
    }
    std::string path = name;
    int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    int wake[2];
    if (::pipe(wake) != 0) {
        ::close(slave);
        ::close(master);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(wake[0], F_SETFL, ::fcntl(wake[0], F_GETFL) | O_NONBLOCK);
    s.master = master;
    s.slave = slave;
    s.wake[0] = wake[0];
    s.wake[1] = wake[1];
    s.path = path;
    s.stopping = false;
    s.started = Clock::now();
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.lastActivity = s.started;
    }
    s.lastByte = s.started;
    s.thread = std::thread([&s] { s.run(); });
    return true;
}

void Simulator::stop() {
    Impl& s = *impl_;
    if (!s.thread.joinable())
        return;
    s.stopping = true;
    uint8_t b = 1;
    [[maybe_unused]] ssize_t n = ::write(s.wake[1], &b, 1);
    s.thread.join();
    ::close(s.wake[0]);
    ::close(s.wake[1]);
    ::close(s.slave);
    ::close(s.master);
    s.wake[0] = s.wake[1] = s.slave = s.master = -1;

    std::vector<Verdict> unchecked = takeVerdicts();
    if (unchecked.empty())
        return;
    std::function<void(const std::vector<Verdict>&)> handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = uncheckedVerdictHandler();
    }
    if (handler)
        handler(unchecked);
}

void Simulator::setUncheckedVerdictHandler(std::function<void(const std::vector<Verdict>&)> handler) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    uncheckedVerdictHandler() = std::move(handler);
}

std::vector<Verdict> Simulator::verdicts() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->verdicts;
}

std::vector<Verdict> Simulator::takeVerdicts() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return std::exchange(impl_->verdicts, {});
}

std::string Simulator::devicePath() const { return impl_->path; }

void Simulator::inject(const Fault& fault) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->faults.push_back(fault);
}

void Simulator::clearFaults() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->faults.clear();
}

void Simulator::setBusy(int polls, int requestCode, bool confirmJob) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->busyPlan = {true, std::max(0, polls), requestCode, confirmJob};
}

void Simulator::setLinkHeaderAnswer(uint8_t replyCode) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->linkHeaderAnswer = replyCode;
}

void Simulator::setAnnounceAnswer(uint8_t replyCode) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->announceAnswer = replyCode;
}

void Simulator::setReadBackFails(bool on) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->readBackFails = on;
}

void Simulator::setReadBack(ReadBack readBack) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->readBack = readBack;
}

void Simulator::setLinkHeader(const std::vector<uint8_t>& header) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->linkHeader = header;
}

std::vector<uint8_t> Simulator::linkHeader() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->linkHeader;
}

void Simulator::setOptionBits(uint16_t bits) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->optionBits = bits;
}

void Simulator::setMemoryType(uint8_t type) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->memoryType = type;
}

void Simulator::setModuleRegistry(const std::array<uint16_t, 64>& positions) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->moduleRegistry = positions;
}

void Simulator::setModuleIdentifications(const std::array<std::array<uint16_t, 2>, 64>& positions) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->moduleIdentifications = positions;
}

void Simulator::setStandardModules(const std::array<uint16_t, 64>& words) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->standardModules = words;
}

void Simulator::setSystemValues(const std::array<uint16_t, 4>& values) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->systemValues = values;
}

void Simulator::setStandardMemoryCode(std::optional<uint8_t> code) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->standardMemoryCode = code;
}

void Simulator::setVersions(uint8_t hardware, uint8_t software) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->versions[0] = hardware;
    impl_->versions[1] = software;
}

void Simulator::setErrorStack(const std::vector<std::array<uint16_t, 4>>& entries) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->errorStack = entries;
}

void Simulator::setStoreAnswer(uint8_t replyCode) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->storeAnswer = replyCode;
}

void Simulator::refuseBlock(uint8_t type, uint8_t number, uint8_t errorClass, uint16_t detail) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->refusedBlocks[{type, number}] = {errorClass, detail};
}

void Simulator::putBlock(uint8_t type, uint8_t number, const std::vector<uint8_t>& image) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->putStored({type, number}, image);
}

std::optional<std::vector<uint8_t>> Simulator::block(uint8_t type, uint8_t number) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    auto it = impl_->blocks.find({type, number});
    if (it == impl_->blocks.end())
        return std::nullopt;
    return it->second;
}

size_t Simulator::blockCount() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->blocks.size();
}

void Simulator::setState(uint8_t stateBits, uint16_t faultWord1, uint16_t faultWord2) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->stateBits = stateBits;
    impl_->faultWord1 = faultWord1;
    impl_->faultWord2 = faultWord2;
}

uint8_t Simulator::stateBits() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->stateBits;
}

void Simulator::setStateLists(uint8_t entries, uint8_t words) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->stateEntries = entries;
    impl_->stateWords = words;
}

void Simulator::setStateReplyLength(size_t bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->stateReplyLength = bytes;
}

void Simulator::setIdentification(uint8_t deviceKind, uint8_t interfaceVersion, uint8_t generation) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->identification[0] = deviceKind;
    impl_->identification[1] = interfaceVersion;
    impl_->identification[2] = generation;
}

void Simulator::setBusBitmap(uint8_t request, const std::vector<uint8_t>& bitmap) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    std::vector<uint8_t> bytes(bitmap);
    bytes.resize(8, 0);
    impl_->busBitmaps[request] = bytes;
}

void Simulator::setBusDevices(const std::vector<BusDevice>& devices) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->devices = devices;
    impl_->devicesGiven = true;
}

std::vector<Simulator::BusDevice> Simulator::busDevices() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->devices;
}

void Simulator::setDeviceIdentification(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->deviceIdentification = bytes;
    impl_->deviceIdentification.resize(32, 0);
}

void Simulator::setBusDiagnostics(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->busDiagnostics = bytes;
    impl_->busDiagnostics.resize(32, 0);
}

void Simulator::setAddressJob(const AddressJob& job) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->addressJobPlan = job;
}

std::optional<uint8_t> Simulator::addressJobAddress() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->addressJobAt;
}

int Simulator::addressJobPolls() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->addressJobPolls;
}

void Simulator::setBusStatus(const std::vector<uint8_t>& status) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->busStatus = status;
    impl_->busStatus.resize(4, 0);
}

void Simulator::setStatusInformation(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->statusInformation = bytes;
    impl_->statusInformation.resize(16, 0);
}

std::array<uint8_t, 10> statusRecord(int statement, int scan) {
    const uint16_t accu = uint16_t(statement * 100 + scan);
    const uint16_t aux = uint16_t(-(statement + scan));
    const uint16_t operand = uint16_t(statement * 3 + scan);
    return {uint8_t((statement + scan) & 1), uint8_t(accu), uint8_t(accu >> 8), uint8_t(aux), uint8_t(aux >> 8),
            uint8_t(operand), uint8_t(operand >> 8), uint8_t(statement + scan), uint8_t(scan), 0};
}

void Simulator::setTrigger(const std::vector<uint8_t>& trigger) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->trigger = trigger;
}

std::vector<uint8_t> Simulator::trigger() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->trigger;
}

void Simulator::setTriggerAnswer(uint8_t replyCode) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->triggerAnswer = replyCode;
}

void Simulator::setRecordCountByte(std::optional<uint8_t> count) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->recordCountByte = count;
}

void Simulator::presetStatusBits(int statement, uint8_t rlo, uint8_t status) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->presetBits[statement] = {rlo, status};
}

void Simulator::clearPresetStatusBits() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->presetBits.clear();
}

Simulator::RecordingWindow Simulator::recordingWindow() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return {impl_->recording.active, impl_->recording.offset, impl_->recording.scans,
            impl_->recording.statements};
}

void Simulator::setDirectoryEntries(std::optional<std::vector<std::pair<uint8_t, uint8_t>>> entries) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->directoryEntries = std::move(entries);
}

void Simulator::setVariableList(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->variables.list = bytes;
}

std::vector<uint8_t> Simulator::variableList() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->variables.list;
}

void Simulator::setControl(const std::vector<uint8_t>& controlList, const std::vector<uint8_t>& nominal, bool active) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->variables.controlList = controlList;
    impl_->variables.nominal = nominal;
    impl_->variables.controlActive = active;
}

std::vector<uint8_t> Simulator::controlList() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->variables.controlList;
}

std::vector<uint8_t> Simulator::nominalValues() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->variables.nominal;
}

bool Simulator::controlActive() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->variables.controlActive;
}

bool Simulator::variableStatusRunning() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->variables.running;
}

int Simulator::variableScan() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->variables.scan;
}

void Simulator::setValueReplyLength(std::optional<size_t> bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->variables.valueReplyLength = bytes;
}

void Simulator::setNominalReplyLength(std::optional<size_t> bytes) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->variables.nominalReplyLength = bytes;
}

uint16_t operandValue(uint8_t areaAndSize, uint16_t number, int scan) {
    switch (areaAndSize & 0x0F) {
    case 0:
        return uint16_t(((number >> 5) + (number & 0x1F) + scan) & 1);
    case 4:
        return uint16_t((number + scan) & 0xFF);
    default:
        return uint16_t(number * 3 + scan);
    }
}

std::vector<Event> Simulator::log() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->events;
}

namespace {

// The frames of a log, decoded, in order.
std::vector<Frame> framesOf(const std::vector<Event>& events) {
    std::vector<Frame> frames;
    for (const Event& e : events) {
        if (e.kind != Event::Kind::Received || e.bytes.size() < 9)
            continue;
        Frame f;
        std::copy(e.bytes.begin() + 1, e.bytes.begin() + 7, f.header);
        f.data.assign(e.bytes.begin() + 7, e.bytes.end() - 2);
        frames.push_back(std::move(f));
    }
    return frames;
}

}  // namespace

std::vector<Frame> Simulator::receivedFrames() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return framesOf(impl_->events);
}

bool Simulator::waitForFrame(size_t from, const std::function<bool(const Frame&)>& match, uint32_t timeoutMs) const {
    Impl& s = *impl_;
    std::unique_lock<std::mutex> lock(s.mu);
    // Every event logged wakes the wait.
    return s.activity.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        const std::vector<Frame> frames = framesOf(s.events);
        return frames.size() > from && std::any_of(frames.begin() + static_cast<std::ptrdiff_t>(from), frames.end(), match);
    });
}

int Simulator::handledCount(uint8_t requestCode) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return int(std::count_if(impl_->events.begin(), impl_->events.end(), [&](const Event& e) {
        return e.kind == Event::Kind::Handled && e.requestCode == requestCode;
    }));
}

bool Simulator::waitQuiet(uint32_t quietMs, uint32_t timeoutMs) {
    Impl& s = *impl_;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(s.mu);
    for (;;) {
        auto now = Clock::now();
        auto quietUntil = s.lastActivity + std::chrono::milliseconds(quietMs);
        if (!s.answering && now >= quietUntil)
            return true;
        if (now >= deadline)
            return false;
        auto until = s.answering ? deadline : std::min(deadline, quietUntil);
        s.activity.wait_until(lock, until);
    }
}

}  // namespace sim
