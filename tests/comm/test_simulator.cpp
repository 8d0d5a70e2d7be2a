// The controller simulator, driven over its pseudo-terminal by a bare
// workstation written here: frames are built with the simulator's own
// encoder and the replies read as raw bytes.
#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <numeric>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn() below hands it to the child as its
// environment.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The workstation's end of the line, set up as the controller's line is:
// raw, 19200 baud, 8 data bits, even parity checked, 1 stop bit.
class Line {
public:
    // A failed open leaves fd_ at -1, which ok() reports. The descriptor does not block, so send()
    // and the read methods do their waiting in poll().
    explicit Line(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0) {
            termios tio{};
            ::tcgetattr(fd_, &tio);
            ::cfmakeraw(&tio);
            // cfmakeraw() switches parity off, so the parity flags must be set after it. Clearing
            // CSTOPB means one stop bit, clearing PARODD means even parity.
            tio.c_cflag &= ~(CSTOPB | PARODD);
            tio.c_cflag |= PARENB;
            tio.c_iflag |= INPCK;
            ::cfsetispeed(&tio, B19200);
            ::cfsetospeed(&tio, B19200);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Line() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // A write may take part of the bytes, so the loop goes on from done. When the line takes
    // nothing it waits up to 100 ms for room and tries again, with no overall time limit.
    void send(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += size_t(n);
            else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }

    // Every byte that arrives until the line has been quiet for quietMs
    // (waiting at most firstMs for the first byte).
    Bytes readAll(int quietMs = 300, int firstMs = 1000) {
        Bytes out;
        // The first byte may take firstMs; after each arrival the allowance is quietMs. A late
        // reply thus needs a large firstMs, while quietMs decides how long a gap inside the answer
        // may be.
        int wait = firstMs;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0)
                return out;
            uint8_t buffer[1024];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                out.insert(out.end(), buffer, buffer + n);
            wait = quietMs;
        }
    }

    // One frame by its length field, bytes before the start byte skipped;
    // empty when it does not arrive whole within timeoutMs.
    Bytes readFrame(int timeoutMs = 1000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        Bytes frame;
        for (;;) {
            // The whole size is known once the seven bytes up to the end of the header are there:
            // length bytes 00 02 mean 512 data bytes, so the frame is complete at 521. Checksum
            // and end byte are not looked at here; decodeFrame() judges them.
            if (frame.size() >= 7 && frame.size() == size_t(frame[2] | frame[3] << 8) + 9)
                return frame;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            // The time left shrinks with each byte, so timeoutMs covers the whole frame. A partial
            // frame is thrown away at the deadline.
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                return {};
            uint8_t b;
            // Reading single bytes leaves whatever follows this frame on the line for the next
            // call.
            if (::read(fd_, &b, 1) != 1)
                continue;
            if (frame.empty() && b != 0x0A)
                continue;
            frame.push_back(b);
        }
    }

private:
    int fd_ = -1;
};

// Builds a block that the simulator accepts: a fixed pattern with the header fields written over
// it. It needs at least 20 bytes, as byte 19 is written. Byte 5 keeps the pattern value 5 * 7 + 3
// = 0x26, whose bit 0 is clear, so a fail-safe simulator files the block by its type byte unless a
// test changes the flags.
Bytes blockImage(uint8_t type, uint8_t number, size_t bytes) {
    Bytes image(bytes);
    for (size_t i = 0; i < bytes; ++i)
        image[i] = uint8_t(i * 7 + 3);
    image[0] = image[1] = 0x5A;
    image[6] = type;
    image[7] = number;
    // The length is counted in units of four bytes, high byte first: 1100 bytes are 275 units,
    // stored as 01 13. A size that is not a multiple of four is rounded down and no longer matches
    // the image.
    image[18] = uint8_t((bytes / 4) >> 8);
    image[19] = uint8_t((bytes / 4) & 0xFF);
    return image;
}

// A request code of -1 makes the fault apply to whatever request comes next.
sim::Fault faultOf(sim::Fault::Type type, int requestCode = -1) {
    sim::Fault f;
    f.type = type;
    f.requestCode = requestCode;
    return f;
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override { open(sim::Config{}); }

    // Replaces the simulator and the line, so a test can call it again for another configuration
    // or for a clean start in each round of a loop. A failed ASSERT in here leaves this method but
    // not the calling test.
    void open(const sim::Config& config) {
        if (sim_)
            sim_->stop();
        // The line is open on the old simulator's device, so it is closed before that simulator is
        // destroyed.
        line_.reset();
        sim_ = std::make_unique<sim::Simulator>(config);
        ASSERT_TRUE(sim_->start());
        line_ = std::make_unique<Line>(sim_->devicePath());
        ASSERT_TRUE(line_->ok());
    }

    sim::Simulator& sim() { return *sim_; }
    Line& line() { return *line_; }

    // Sends the connect telegram and returns its reply frame.
    Bytes connect(uint8_t station = 1) {
        // A connect carries sequence number 0 and starts the numbering anew, so the next telegram
        // gets number 1.
        sequence_ = 0;
        line().send(sim::buildFrame(station, 0, 83, 0xFF, 0));
        return line().readFrame();
    }

    uint8_t nextSequence() {
        // Numbers run 0, 1, 2, 1, 2 and so on. Leaving out 0 keeps it for the connect, and two
        // fresh telegrams in a row differ, so the second is not taken for a repeat.
        sequence_ = sequence_ == 1 ? 2 : 1;
        return sequence_;
    }

    // One telegram with a fresh sequence number (or, repeated, with the
    // last one); the reply decoded.
    sim::Frame exchange(uint8_t code, const Bytes& data = {}, uint8_t kind = 0xFF, uint8_t number = 0,
                        bool repeated = false) {
        // A repeat must carry the number of the telegram before it, since that number is how the
        // simulator tells a repeat from a new request.
        uint8_t seq = repeated ? uint8_t(sequence_) : nextSequence();
        line().send(sim::buildFrame(1, seq, code, kind, number, data));
        Bytes reply = line().readFrame();
        auto frame = sim::decodeFrame(reply);
        // A missing or damaged reply fails the test but does not stop it; the caller goes on with
        // a default frame.
        EXPECT_TRUE(frame.has_value()) << "no whole reply to request " << int(code);
        return frame.value_or(sim::Frame{});
    }

    // A whole request: fragments when over 512 bytes; the replies to every
    // fragment are returned in order.
    std::vector<sim::Frame> requestInFragments(uint8_t code, const Bytes& data) {
        // Rounds up: 512 bytes give 1 fragment, 513 give 2 and 1536 give 3. Empty data would give
        // 0, hence the minimum of one telegram.
        size_t n = std::max<size_t>(1, (data.size() + 511) / 512);
        std::vector<sim::Frame> replies;
        for (size_t i = 0; i < n; ++i) {
            Bytes part(data.begin() + long(i * 512), data.begin() + long(std::min(data.size(), i * 512 + 512)));
            // Kind 0xFF is a request in one piece; otherwise 0 marks the first fragment, 1 a
            // middle one and 2 the last.
            uint8_t kind = n == 1 ? 0xFF : i == 0 ? 0 : i == n - 1 ? 2 : 1;
            // The first fragment tells how many follow, a middle one gives its own index and the
            // last one 0. Three fragments go out as kind and number (0, 2), (1, 1), (2, 0).
            uint8_t number = n == 1 ? 0 : i == 0 ? uint8_t(n - 1) : i == n - 1 ? 0 : uint8_t(i);
            // Each fragment is a telegram of its own with a fresh sequence number, sent after the
            // reply to the one before.
            replies.push_back(exchange(code, part, kind, number));
        }
        return replies;
    }

    // The rules broken since the last call, which the test thereby expects.
    std::vector<sim::Verdict::Rule> takeRules() {
        std::vector<sim::Verdict::Rule> rules;
        for (const sim::Verdict& v : sim().takeVerdicts())
            rules.push_back(v.rule);
        return rules;
    }

    // The state data a simulator with default settings sends: 32 bytes, all zero but the first,
    // which is 1 for a fail-safe controller and 0 for a standard one.
    Bytes stateData() const {
        Bytes d(32, 0);
        d[0] = 1;
        return d;
    }

    // The number of the last telegram sent through exchange(); 0 right after a connect. Tests that
    // build frames themselves do not advance it.
    int sequence_ = 0;
    std::unique_ptr<sim::Simulator> sim_;
    // Declared after sim_ and so destroyed before it: the line is closed while the simulator still
    // exists.
    std::unique_ptr<Line> line_;
};

// ---- frames ----

TEST(SimulatorFrame, EncodesChecksumAndEndByte) {
    // Station 1 with sequence 0 makes the first header byte 0x08, and request 83 is 0x53. The
    // header adds up to 0x15A, so the checksum is 0x100 - 0x5A = 0xA6.
    EXPECT_EQ(sim::buildFrame(1, 0, 83, 0xFF, 0), (Bytes{0x0A, 0x08, 0x00, 0x00, 0x53, 0xFF, 0x00, 0xA6, 0x0D}));

    Bytes data(512);
    std::iota(data.begin(), data.end(), uint8_t(0x31));
    Bytes frame = sim::buildFrame(3, 2, 10, 0xFF, 0, data);
    ASSERT_EQ(frame.size(), 521u);
    EXPECT_EQ(frame[2], 0x00);
    EXPECT_EQ(frame[3], 0x02);
    // The sum leaves out the start and end bytes but takes in the checksum, which must bring it to
    // a multiple of 256.
    unsigned sum = std::accumulate(frame.begin() + 1, frame.end() - 1, 0u);
    EXPECT_EQ(sum & 0xFF, 0u);

    auto decoded = sim::decodeFrame(frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->station(), 3);
    EXPECT_EQ(decoded->sequence(), 2);
    EXPECT_EQ(decoded->code(), 10);
    EXPECT_EQ(decoded->data, data);

    struct Damage {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // With 512 data bytes the checksum sits at index 519 and the end byte at 520. The changed
    // length byte announces 513 data bytes, which a frame of 521 bytes cannot hold.
    for (const Damage& d : {Damage{"start byte", 0, 0x0B}, Damage{"checksum", 519, 0x00},
                            Damage{"end byte", 520, 0x0E}, Damage{"length", 2, 0x01}}) {
        Bytes bad = frame;
        bad[d.at] = d.value;
        EXPECT_FALSE(sim::decodeFrame(bad)) << d.name;
    }
}

TEST(SimulatorFrame, ProgramCrcOfTheCheckTextAndInPieces) {
    const char* check = "123456789";
    EXPECT_EQ(sim::programCrc(0xFFFF, reinterpret_cast<const uint8_t*>(check), 9), 0xAEE7);
    // Chained over two pieces it is the same as over the whole.
    uint16_t part = sim::programCrc(0xFFFF, reinterpret_cast<const uint8_t*>(check), 4);
    // The result of the first piece is the start value of the second. The program transfer tests
    // rely on this when they carry one CRC from block to block.
    EXPECT_EQ(sim::programCrc(part, reinterpret_cast<const uint8_t*>(check) + 4, 5), 0xAEE7);
}

// ---- connection and transport ----

TEST_F(SimulatorTest, ConnectAcceptedOrRefused) {
    // The accepting reply sums to 0x08 + 0xC5 + 0xFF = 0x1CC, hence the checksum 0x34.
    EXPECT_EQ(connect(), (Bytes{0x0A, 0x08, 0x00, 0x00, 0xC5, 0xFF, 0x00, 0x34, 0x0D}));

    // A refusal waits for the next connect telegram; other telegrams pass it.
    sim().inject(faultOf(sim::Fault::Type::RefuseConnect));
    // The same request code 83 with a sequence number other than 0 asks for the state. It is
    // answered normally and leaves the refusal pending.
    EXPECT_EQ(exchange(83).code(), 0x8A);
    auto refused = sim::decodeFrame(connect());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), 0xC3);
    EXPECT_EQ(refused->sequence(), 0);
    EXPECT_EQ(refused->station(), 1);
    EXPECT_EQ(sim::decodeFrame(connect())->code(), 0xC5);
    // Three connects and one state request went out; connects do not count as handled requests.
    EXPECT_EQ(sim().handledCount(83), 1);
}

TEST_F(SimulatorTest, AnswersOnlyItsOwnStation) {
    struct Case {
        uint8_t simStation;
        uint8_t telegramStation;
        bool answered;
    };
    // A telegram for station 0 is no broadcast: station 1 stays silent on it.
    for (const Case& c : {Case{1, 1, true}, Case{1, 2, false}, Case{1, 0, false}, Case{5, 5, true}, Case{5, 1, false}}) {
        sim::Config config;
        config.station = c.simStation;
        open(config);
        line().send(sim::buildFrame(c.telegramStation, 0, 83, 0xFF, 0));
        // The silent cases have to be waited out, so the first wait is shortened to 400 ms.
        Bytes reply = line().readAll(200, 400);
        if (c.answered) {
            auto frame = sim::decodeFrame(reply);
            ASSERT_TRUE(frame) << int(c.simStation);
            EXPECT_EQ(frame->station(), c.simStation);
            EXPECT_EQ(frame->code(), 0xC5);
        } else {
            EXPECT_TRUE(reply.empty()) << int(c.simStation) << " answered " << int(c.telegramStation);
            // A telegram for another station is still recorded as received. It is the only one in
            // the list because open() started a new simulator.
            ASSERT_EQ(sim().receivedFrames().size(), 1u);
            EXPECT_EQ(sim().receivedFrames()[0].station(), c.telegramStation);
        }
    }
}

TEST_F(SimulatorTest, DamagedFrameGetsRepeatAndIsNotRemembered) {
    struct Case {
        const char* name;
        size_t fromEnd;  // 2: checksum, 1: end byte
        uint8_t flip;
    };
    for (const Case& c : {Case{"checksum", 2, 0x01}, Case{"end byte", 1, 0x02}}) {
        open(sim::Config{});
        connect();
        Bytes telegram = sim::buildFrame(1, 1, 83, 0xFF, 0);
        Bytes damaged = telegram;
        // Counting from the end, 2 is the checksum and 1 the end byte. Flipping bits guarantees a
        // value different from the right one.
        damaged[damaged.size() - c.fromEnd] ^= c.flip;
        line().send(damaged);
        auto repeat = sim::decodeFrame(line().readFrame());
        ASSERT_TRUE(repeat) << c.name;
        // 0xC1 asks for the telegram again and carries the number of the damaged one, without
        // having run the request.
        EXPECT_EQ(repeat->code(), 0xC1) << c.name;
        EXPECT_EQ(repeat->sequence(), 1) << c.name;
        EXPECT_EQ(repeat->length(), 0) << c.name;
        EXPECT_EQ(sim().handledCount(83), 0) << c.name;

        // The repeat with the same number is carried out, not answered 0xC1.
        line().send(telegram);
        auto reply = sim::decodeFrame(line().readFrame());
        ASSERT_TRUE(reply) << c.name;
        // Had the damaged telegram been remembered, this one would count as its repeat and get
        // 0xC1 again.
        EXPECT_EQ(reply->code(), 0x8A) << c.name;
        EXPECT_EQ(sim().handledCount(83), 1) << c.name;
    }
}

TEST_F(SimulatorTest, IncompleteFrameGetsSilenceAndNoiseIsSkipped) {
    connect();
    Bytes telegram = sim::buildFrame(1, 1, 83, 0xFF, 0);
    // Five of the nine bytes: the header is not even complete, so the simulator has no length to
    // go by and gives the piece up after a silence.
    line().send(Bytes(telegram.begin(), telegram.begin() + 5));
    EXPECT_TRUE(line().readAll(200, 500).empty());
    auto log = sim().log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const sim::Event& e) {
        return e.kind == sim::Event::Kind::Dropped && e.bytes.size() == 5;
    }));

    // None of these bytes is 0x0A, so the frame behind them can be found by its start byte.
    Bytes noisy = {0x00, 0xFF, 0x55};
    noisy.insert(noisy.end(), telegram.begin(), telegram.end());
    line().send(noisy);
    auto reply = sim::decodeFrame(line().readFrame());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code(), 0x8A);
    EXPECT_EQ(reply->data, stateData());
}

TEST_F(SimulatorTest, SameSequenceGetsLastReplyWithoutRunningAgain) {
    connect();
    Bytes image = blockImage(0x20, 3, 40);
    Bytes telegram = sim::buildFrame(1, 1, 10, 0xFF, 0, image);
    line().send(telegram);
    Bytes first = line().readFrame();
    ASSERT_EQ(sim::decodeFrame(first)->code(), 0xCB);
    // Emptying the stored block leaves a mark: if the repeat ran the request again, the image
    // would be back.
    sim().putBlock(0x20, 3, {});  // would be overwritten by a second store
    line().send(telegram);
    EXPECT_EQ(line().readFrame(), first);
    EXPECT_EQ(sim().handledCount(10), 1);
    EXPECT_EQ(sim().block(0x20, 3), Bytes{});

    // A lost reply: carried out once, the repeat gets the reply.
    sim().inject(faultOf(sim::Fault::Type::LoseReply, 10));
    // Number 2 makes this a new request although its data is the same as before, so it does run
    // and stores the image again.
    Bytes second = sim::buildFrame(1, 2, 10, 0xFF, 0, image);
    line().send(second);
    EXPECT_TRUE(line().readAll(200, 400).empty());
    line().send(second);
    EXPECT_EQ(sim::decodeFrame(line().readFrame())->code(), 0xCB);
    // The lost reply and its repeat together add one run, not two: the simulator remembers the
    // reply even when the line loses it.
    EXPECT_EQ(sim().handledCount(10), 2);
    EXPECT_EQ(sim().block(0x20, 3), image);

    // A connect forgets the last reply: the same number runs again.
    connect();
    line().send(telegram);
    EXPECT_EQ(line().readFrame(), first);
    // The connect in between has cleared the remembered reply, so number 1 is carried out although
    // an identical telegram was answered earlier.
    EXPECT_EQ(sim().handledCount(10), 3);
}

// ---- fragments ----

TEST_F(SimulatorTest, RequestFragmentsAreEchoedAndJoined) {
    struct Case {
        size_t bytes;
        std::vector<std::pair<uint8_t, uint8_t>> shapes;  // kind, number of each reply
    };
    // The replies to all but the last fragment echo its kind and number. The last one gets the
    // reply to the whole request, which fits in one piece and so has kind 0xFF.
    for (const Case& c : {Case{513, {{0, 1}, {0xFF, 0}}}, Case{1536, {{0, 2}, {1, 1}, {0xFF, 0}}}}) {
        open(sim::Config{});
        connect();
        // For 513 bytes this builds 512, whose length field says 128 units. The extra byte added
        // below makes the joined request longer than that, and it must be refused.
        Bytes image = blockImage(0x80, 5, c.bytes / 4 * 4);
        image.resize(c.bytes, 0);  // 513 bytes: the length word cannot fit
        auto replies = requestInFragments(10, image);
        ASSERT_EQ(replies.size(), c.shapes.size());
        for (size_t i = 0; i + 1 < replies.size(); ++i) {
            EXPECT_EQ(replies[i].code(), 0x8A);
            EXPECT_EQ(replies[i].length(), 0);
        }
        for (size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].kind(), c.shapes[i].first) << c.bytes << " " << i;
            EXPECT_EQ(replies[i].number(), c.shapes[i].second) << c.bytes << " " << i;
        }
        auto& last = replies.back();
        if (c.bytes % 4 == 0) {
            EXPECT_EQ(last.code(), 0xCB);
            EXPECT_EQ(sim().block(0x80, 5), image);
        } else {
            EXPECT_EQ(last.code(), 0xCC);
            // The refusal names the request, 10, and then 2, the same data that a wrong length
            // field gets in BlockRequests.
            EXPECT_EQ(last.data, (Bytes{10, 2, 0}));
        }
    }
    // A middle or last fragment without a first.
    EXPECT_TRUE(takeRules().empty());
    // Each stray fragment is answered with 0xC9 and noted as a broken rule, so the two verdicts
    // are taken below.
    EXPECT_EQ(exchange(10, Bytes(512), 1, 1).code(), 0xC9);
    EXPECT_EQ(exchange(10, Bytes(4), 2, 0).code(), 0xC9);
    using R = sim::Verdict::Rule;
    EXPECT_EQ(takeRules(), (std::vector<R>{R::Fragments, R::Fragments}));
}

TEST_F(SimulatorTest, LongReplyIsFetchedAndEndTelegramDiscardsIt) {
    connect();
    // 1100 bytes go out as 512 + 512 + 76, so the first reply announces two more fragments.
    Bytes image = blockImage(0x40, 9, 1100);
    sim().putBlock(0x40, 9, image);
    auto first = exchange(11, {0x40, 9});
    EXPECT_EQ(first.code(), 0x8A);
    EXPECT_EQ(first.kind(), 0);
    EXPECT_EQ(first.number(), 2);
    // A telegram of kind 4 fetches the fragment whose index is in the number field: first 1, then
    // 2. The reply marks itself as middle (1) or last (2).
    auto middle = exchange(11, {}, 4, 1);
    EXPECT_EQ(middle.kind(), 1);
    EXPECT_EQ(middle.number(), 1);
    auto last = exchange(11, {}, 4, 2);
    EXPECT_EQ(last.kind(), 2);
    EXPECT_EQ(last.number(), 0);
    EXPECT_EQ(last.code(), 0x8A);
    Bytes joined = first.data;
    joined.insert(joined.end(), middle.data.begin(), middle.data.end());
    joined.insert(joined.end(), last.data.begin(), last.data.end());
    EXPECT_EQ(joined, image);
    EXPECT_TRUE(takeRules().empty());
    // Delivering the last fragment ends the long reply, so a further fetch breaks a rule.
    EXPECT_EQ(exchange(11, {}, 4, 1).code(), 0xC9);  // nothing left to fetch

    EXPECT_EQ(exchange(11, {0x40, 9}).number(), 2);
    // Kind 3 ends the exchange early: the simulator answers 0xC0 and drops the fragments not yet
    // fetched, which the refused fetch after it proves.
    auto end = exchange(11, {}, 3, 0);
    EXPECT_EQ(end.code(), 0xC0);
    EXPECT_EQ(end.length(), 0);
    EXPECT_EQ(exchange(11, {}, 4, 1).code(), 0xC9);
    using R = sim::Verdict::Rule;
    EXPECT_EQ(takeRules(), (std::vector<R>{R::Fetch, R::Fetch}));
}

TEST_F(SimulatorTest, EndTelegramDiscardsPartialRequest) {
    connect();
    Bytes image = blockImage(0x80, 1, 1024);
    // First fragment of two, so its number says that one more follows.
    exchange(10, Bytes(image.begin(), image.begin() + 512), 0, 1);
    EXPECT_EQ(exchange(10, {}, 3, 0).code(), 0xC0);
    // The end telegram has thrown the first half away. The second half now stands alone, is
    // refused and stores nothing.
    EXPECT_EQ(exchange(10, Bytes(image.begin() + 512, image.end()), 2, 0).code(), 0xC9);
    EXPECT_EQ(sim().blockCount(), 0u);
    EXPECT_EQ(takeRules(), std::vector<sim::Verdict::Rule>{sim::Verdict::Rule::Fragments});
}

// ---- busy ----

TEST_F(SimulatorTest, BusyJobIsPolledToItsReply) {
    connect();
    // The 2 is the number of polls answered with "still busy" before the result comes; 83 limits
    // the busy answer to that request.
    sim().setBusy(2, 83);
    EXPECT_EQ(exchange(85).code(), 0x8A);  // another request is not busy
    // 0xCA says that the request has become a job. It has not run yet, so the handled count is
    // still 0.
    EXPECT_EQ(exchange(83).code(), 0xCA);
    EXPECT_EQ(sim().handledCount(83), 0);
    // The first 91 after 0xCA confirms the job. After that two polls with 81 get 0xC2, and the
    // third gets the reply of the original request.
    EXPECT_EQ(exchange(91).code(), 0xC2);
    EXPECT_EQ(exchange(81).code(), 0xC2);
    EXPECT_EQ(exchange(81).code(), 0xC2);
    auto done = exchange(81);
    EXPECT_EQ(done.code(), 0x8A);
    EXPECT_EQ(done.data, stateData());
    EXPECT_EQ(sim().handledCount(83), 1);
    EXPECT_EQ(exchange(81).code(), 0xC9);  // no job any more
}

TEST_F(SimulatorTest, BusyJobEndings) {
    struct Case {
        const char* name;
        bool confirm;
        std::vector<std::pair<uint8_t, uint8_t>> steps;  // request, reply code
    };
    // Request 91 means different things by state: it confirms a waiting job, cancels a confirmed
    // one, and gets 0xC0 when there is none. In the first case the simulator is told to refuse the
    // confirmation, so the job is gone too.
    const std::vector<Case> cases = {
        {"not confirmed", false, {{12, 0xCA}, {91, 0xC9}, {81, 0xC9}}},
        {"cancelled", true, {{12, 0xCA}, {91, 0xC2}, {91, 0xC0}, {81, 0xC9}}},
        {"no job", true, {{91, 0xC0}, {81, 0xC9}}},
    };
    for (const Case& c : cases) {
        open(sim::Config{});
        connect();
        sim().putBlock(0x80, 1, blockImage(0x80, 1, 40));
        if (c.steps.front().first != 91)
            sim().setBusy(0, -1, c.confirm);
        for (auto [request, code] : c.steps) {
            // Request 12 deletes the block named by its type and number; 91 and 81 carry no data.
            Bytes data = request == 12 ? Bytes{0x80, 1} : Bytes{};
            EXPECT_EQ(exchange(request, data).code(), code) << c.name << " request " << int(request);
        }
        // In none of the cases may the delete have run, so the block is still there.
        EXPECT_EQ(sim().blockCount(), 1u) << c.name;
    }
}

// ---- faults ----

TEST_F(SimulatorTest, EachFaultDoesWhatItSays) {
    // The undamaged reply to telegram 1: the 32 bytes of state. The checks compare damaged replies
    // with it byte by byte, and it is also what the repeat must bring.
    const Bytes good = sim::buildFrame(1, 1, 0x8A, 0xFF, 0, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    using T = sim::Fault::Type;
    struct Case {
        const char* name;
        sim::Fault fault;
        // 1 when the fault strikes the reply after the request has run, 0 when the request is not
        // carried out at all, as with silence and the call for a repeat.
        int handled;  // after the first telegram
        std::function<void(const Bytes&)> check;
    };
    auto fault = [](T type) { return faultOf(type); };
    sim::Fault late = fault(T::LateReply);
    late.delayMs = 300;
    sim::Fault noise = fault(T::Noise);
    noise.noise = 4;
    sim::Fault raw = fault(T::Raw);
    raw.raw = {0x0A, 0x01, 0x02};
    const std::vector<Case> cases = {
        {"lose", fault(T::LoseReply), 1, [](const Bytes& b) { EXPECT_TRUE(b.empty()); }},
        {"silence", fault(T::Silence), 0, [](const Bytes& b) { EXPECT_TRUE(b.empty()); }},
        {"corrupt", fault(T::CorruptReply), 1,
         [&](const Bytes& b) {
             // Nothing but the checksum may differ here, which the comparison up to the last two
             // bytes confirms.
             ASSERT_EQ(b.size(), good.size());
             EXPECT_NE(b[b.size() - 2], good[good.size() - 2]);
             EXPECT_EQ(b.back(), 0x0D);
             EXPECT_TRUE(std::equal(b.begin(), b.end() - 2, good.begin()));
         }},
        {"end byte", fault(T::BadEndByte), 1,
         [&](const Bytes& b) {
             // This fault spoils both the end byte and the checksum.
             ASSERT_EQ(b.size(), good.size());
             EXPECT_NE(b.back(), 0x0D);
             EXPECT_NE(b[b.size() - 2], good[good.size() - 2]);
         }},
        {"cut", fault(T::CutAfterHeader), 1, [&](const Bytes& b) { EXPECT_EQ(b, Bytes(good.begin(), good.begin() + 7)); }},
        {"late", late, 1, [&](const Bytes& b) { EXPECT_EQ(b, good); }},
        {"noise", noise, 1,
         [&](const Bytes& b) {
             ASSERT_EQ(b.size(), good.size() + 4);
             // The noise must not hold a start byte, or a receiver could take it for the beginning
             // of the frame.
             EXPECT_EQ(std::count(b.begin(), b.begin() + 4, 0x0A), 0);
             EXPECT_EQ(Bytes(b.begin() + 4, b.end()), good);
         }},
        {"station", fault(T::WrongStation), 1,
         [&](const Bytes& b) {
             auto f = sim::decodeFrame(b);
             ASSERT_TRUE(f);
             EXPECT_EQ(f->station(), 2);
             EXPECT_EQ(f->sequence(), 1);
         }},
        {"sequence", fault(T::WrongSequence), 1,
         [&](const Bytes& b) {
             auto f = sim::decodeFrame(b);
             ASSERT_TRUE(f);
             EXPECT_EQ(f->station(), 1);
             EXPECT_NE(f->sequence(), 1);
         }},
        {"repeat", fault(T::RepeatRequest), 0,
         [&](const Bytes& b) {
             auto f = sim::decodeFrame(b);
             ASSERT_TRUE(f);
             EXPECT_EQ(f->code(), 0xC1);
             EXPECT_EQ(f->sequence(), 1);
         }},
        {"raw", raw, 1, [&](const Bytes& b) { EXPECT_EQ(b, raw.raw); }},
    };
    const Bytes telegram = sim::buildFrame(1, 1, 83, 0xFF, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(sim::Config{});
        connect();
        sim().inject(c.fault);
        auto sent = Clock::now();
        line().send(telegram);
        // Read as raw bytes, since some of these replies are not whole frames. The first wait of
        // 600 ms leaves room for the reply delayed by 300 ms.
        Bytes got = line().readAll(200, 600);
        if (c.fault.type == T::LateReply) {
            EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(300));
        }
        c.check(got);
        EXPECT_EQ(sim().handledCount(83), c.handled);
        // The fault is used up: the repeat gets the right reply, and the
        // request has run exactly once.
        line().send(telegram);
        // Where the request had run, this is the remembered reply; where it had not, it runs now.
        // Either way the count ends at 1.
        EXPECT_EQ(line().readFrame(), good);
        EXPECT_EQ(sim().handledCount(83), 1);
    }
}

TEST_F(SimulatorTest, FaultsMatchCodeKindAndCount) {
    connect();
    // Two faults are set from the same variable: one for request 85 that strikes twice, and one
    // for telegrams of kind 4 with any request code that strikes once.
    sim::Fault f;
    f.type = sim::Fault::Type::RepeatRequest;
    f.count = 2;
    f.requestCode = 85;
    sim().inject(f);
    f.requestCode = -1;
    f.kind = 4;
    f.count = 1;
    sim().inject(f);
    EXPECT_EQ(exchange(83).code(), 0x8A);
    EXPECT_EQ(exchange(85).code(), 0xC1);
    // A repeat with the same sequence number uses up a strike as well. The third try finds the
    // fault spent, and the request runs for the first time.
    EXPECT_EQ(exchange(85, {}, 0xFF, 0, true).code(), 0xC1);
    EXPECT_EQ(exchange(85, {}, 0xFF, 0, true).code(), 0x8A);
    EXPECT_EQ(sim().handledCount(85), 1);
    EXPECT_EQ(exchange(11, {}, 4, 1).code(), 0xC1);
    // With the fault gone the fetch is judged on its merits: there is no long reply, so it gets
    // 0xC9.
    EXPECT_EQ(exchange(11, {}, 4, 1, true).code(), 0xC9);

    sim().inject(f);
    sim().clearFaults();
    EXPECT_EQ(exchange(11, {}, 4, 1).code(), 0xC9);
    // Both fetches come with nothing to fetch.
    using R = sim::Verdict::Rule;
    // The fetch answered with 0xC1 was not carried out and leaves no verdict. The two that got
    // 0xC9 leave one each.
    EXPECT_EQ(takeRules(), (std::vector<R>{R::Fetch, R::Fetch}));
}

TEST_F(SimulatorTest, FaultsApplyToRepeatsToo) {
    // Five wrong-sequence replies in a row, to one telegram and its repeats.
    connect();
    sim::Fault f;
    f.type = sim::Fault::Type::WrongSequence;
    f.count = 5;
    sim().inject(f);
    Bytes telegram = sim::buildFrame(1, 1, 83, 0xFF, 0);
    for (int i = 0; i < 5; ++i) {
        line().send(telegram);
        auto reply = sim::decodeFrame(line().readFrame());
        ASSERT_TRUE(reply);
        // The telegram has number 1 and each of the five replies carries 2.
        EXPECT_EQ(reply->sequence(), 2) << i;
    }
    line().send(telegram);
    EXPECT_EQ(sim::decodeFrame(line().readFrame())->sequence(), 1);
    // The request ran at the first telegram. The later replies are the remembered one with the
    // fault applied afresh, and the sixth shows that the remembered copy itself kept the right
    // number.
    EXPECT_EQ(sim().handledCount(83), 1);
}

// ---- requests ----

TEST_F(SimulatorTest, StateAndControl) {
    sim::Config config;
    config.startPassword = 0x1234;
    open(config);
    connect();
    // The three values land in data byte 2 and in bytes 7 to 10, the two words low byte first:
    // 0x0105 becomes 05 01 and 0xBEEF becomes EF BE.
    sim().setState(0x40, 0x0105, 0xBEEF);
    sim().setOptionBits(0x0302);
    auto state = exchange(83);
    EXPECT_EQ(state.code(), 0x8A);
    ASSERT_EQ(state.data.size(), 32u);
    EXPECT_EQ(state.data[0], 1);
    EXPECT_EQ(state.data[2], 0x40);
    EXPECT_EQ(state.data[5], 0);
    EXPECT_EQ(state.data[6], 0);
    EXPECT_EQ((Bytes{state.data[7], state.data[8], state.data[9], state.data[10]}), (Bytes{0x05, 0x01, 0xEF, 0xBE}));

    auto options = exchange(92);
    EXPECT_EQ(options.code(), 0x8A);
    ASSERT_EQ(options.data.size(), 18u);
    // Unlike the words of the state reply, the option bits come high byte first: 0x0302 is sent as
    // 03 02.
    EXPECT_EQ(options.data[10], 0x03);
    EXPECT_EQ(options.data[11], 0x02);

    struct Step {
        uint8_t request;
        Bytes data;
        uint8_t code;
        Bytes replyData;
        uint8_t stateAfter;
    };
    // The steps build on each other, starting from state 0x40. Request 1 sets bit 0x80 and 2
    // clears it; 4 sets bit 0x02 if the password comes high byte first, and 5 clears it. A refused
    // password leaves the state as it was.
    const std::vector<Step> steps = {
        {1, {}, 0x8A, {}, 0xC0},
        {2, {}, 0x8A, {}, 0x40},
        {4, {0x34, 0x12}, 0xCC, {1, 1, 0}, 0x40},  // not swapped
        {4, {0x12}, 0xCC, {1, 1, 0}, 0x40},
        {4, {0x12, 0x34}, 0x8A, {}, 0x42},
        {5, {}, 0x8A, {}, 0x40},
    };
    for (const Step& s : steps) {
        auto reply = exchange(s.request, s.data);
        EXPECT_EQ(reply.code(), s.code) << int(s.request);
        EXPECT_EQ(reply.data, s.replyData) << int(s.request);
        EXPECT_EQ(sim().stateBits(), s.stateAfter) << int(s.request);
    }

    config.failSafe = false;
    open(config);
    connect();
    EXPECT_EQ(exchange(83).data[0], 0);
}

TEST_F(SimulatorTest, HardwareRegistryAndMemoryType) {
    // 82 and 92 carry the memory type in byte 1; 82 carries the registry
    // from byte 4, module words low byte first on a standard controller and
    // identification pairs {id1, id2}, each high byte first, on a fail-safe
    // one.
    std::array<uint16_t, 64> registry{};
    // The first and the last entry are filled, so both the offset of 4 and the far end of the
    // table are checked.
    registry[0] = 0x1234;
    registry[63] = 0xA0B1;
    std::array<std::array<uint16_t, 2>, 64> pairs{};
    pairs[0] = {0x1234, 0x5678};
    pairs[63] = {0xA0B1, 0xC2D3};
    for (bool failSafe : {true, false}) {
        SCOPED_TRACE(failSafe ? "fail-safe" : "standard");
        sim::Config config;
        config.failSafe = failSafe;
        open(config);
        connect();
        EXPECT_EQ(exchange(92).data[1], 1);
        sim().setMemoryType(4);
        sim().setModuleRegistry(registry);
        sim().setModuleIdentifications(pairs);
        auto reply = exchange(82);
        EXPECT_EQ(reply.code(), 0x8A);
        // Four bytes lead the table of 64 entries: 4 + 64 * 4 = 260 with identification pairs and
        // 4 + 64 * 2 = 132 with single words.
        ASSERT_EQ(reply.data.size(), failSafe ? 260u : 132u);
        EXPECT_EQ(reply.data[1], 4);
        EXPECT_EQ(exchange(92).data[1], 4);
        const size_t end = reply.data.size();
        const Bytes first = failSafe ? Bytes{0x12, 0x34, 0x56, 0x78} : Bytes{0x34, 0x12, 0, 0};
        // The last four bytes hold one pair on a fail-safe controller but two words on a standard
        // one, so there the empty entry 62 comes before entry 63.
        const Bytes last = failSafe ? Bytes{0xA0, 0xB1, 0xC2, 0xD3} : Bytes{0x00, 0x00, 0xB1, 0xA0};
        EXPECT_EQ(Bytes(reply.data.begin() + 4, reply.data.begin() + 8), first);
        EXPECT_EQ(Bytes(reply.data.begin() + static_cast<long>(end) - 4, reply.data.end()), last);
    }
}

TEST_F(SimulatorTest, BlockRequests) {
    connect();
    Bytes ob = blockImage(0x80, 1, 40);
    Bytes badMagic = ob;
    badMagic[1] = 0x5B;
    Bytes badLength = ob;
    // The image has 40 bytes, which is 10 units; 11 would mean 44 bytes.
    badLength[19] = 11;
    struct Step {
        const char* name;
        uint8_t request;
        Bytes data;
        uint8_t code;
        Bytes replyData;
        size_t blocksAfter;
    };
    // Each step starts from the blocks the one before left behind, so the order matters. The
    // "short" image ends before the length field at bytes 18 and 19 and gets the same refusal as a
    // wrong length.
    const std::vector<Step> steps = {
        {"magic", 10, badMagic, 0xCC, {10, 1, 0}, 0},
        {"length", 10, badLength, 0xCC, {10, 2, 0}, 0},
        {"short", 10, Bytes(ob.begin(), ob.begin() + 12), 0xCC, {10, 2, 0}, 0},
        {"store", 10, ob, 0xCB, {}, 1},
        {"read", 11, {0x80, 1}, 0x8A, ob, 1},
        {"read missing", 11, {0x80, 2}, 0x8B, {}, 1},
        {"directory", 85, {}, 0x8A, {100, 0, 0x80, 1}, 1},
        {"delete", 12, {0x80, 1}, 0x8A, {}, 0},
        {"delete missing", 12, {0x80, 1}, 0x8B, {}, 0},
        {"store again", 10, ob, 0xCB, {}, 1},
        {"delete all", 14, {}, 0x8A, {}, 0},
        {"unknown", 97, {}, 0xC9, {}, 0},
    };
    for (const Step& s : steps) {
        auto reply = exchange(s.request, s.data);
        EXPECT_EQ(reply.code(), s.code) << s.name;
        EXPECT_EQ(reply.data, s.replyData) << s.name;
        EXPECT_EQ(sim().blockCount(), s.blocksAfter) << s.name;
    }
}

TEST_F(SimulatorTest, BlocksAreStoredByTheirKind) {
    struct Case {
        bool failSafe;
        uint8_t flags;  // header byte 5
        uint8_t type;   // header byte 6
        uint8_t kind;   // listed as
    };
    // The block is filed by its flags on a fail-safe controller and by its type byte on a standard
    // one. With flags 0x87 the type byte has no say; with 0x94 and type 0x27 the block is listed
    // as 0x20.
    const Case cases[] = {
        {true, 0x87, 0x00, 0x08},  // fail-safe DB: the data-block flag alone
        {true, 0x87, 0x20, 0x08},  // the flag wins over the type byte
        {true, 0x94, 0x20, 0x20},  // fail-safe PB
        {true, 0x94, 0x27, 0x20},  // the low bits of the type byte are not the kind
        {false, 0x44, 0x08, 0x08},  // standard DB: its type bit
        {false, 0x51, 0x80, 0x80},  // a standard program does not look at bit 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.flags) << " " << int(c.type));
        sim::Config config;
        config.failSafe = c.failSafe;
        open(config);
        connect();
        Bytes image = blockImage(c.type, 12, 40);
        image[5] = c.flags;
        EXPECT_EQ(exchange(10, image).code(), 0xCB);
        // Storage, directory and reading must agree on the derived kind, not on the raw type byte;
        // the image itself comes back unchanged.
        EXPECT_EQ(sim().block(c.kind, 12), image);
        EXPECT_EQ(exchange(85).data, (Bytes{100, 0, c.kind, 12}));
        EXPECT_EQ(exchange(11, {c.kind, 12}).data, image);
    }
}

TEST_F(SimulatorTest, DirectoryListsBlocksAndFreeMemory) {
    connect();
    // The first directory byte is the free memory in percent, so this block brings it down to 90,
    // and deleting it below brings it back to 100.
    sim().putBlock(0x08, 2, Bytes(6554));  // a tenth of the memory
    sim().putBlock(0x80, 1, Bytes(4));
    sim().putBlock(0x40, 7, Bytes(4));
    auto dir = exchange(85);
    // In the order the blocks came; a block stored again keeps its place,
    // a deleted one leaves the list.
    EXPECT_EQ(dir.data, (Bytes{90, 0, 0x08, 2, 0x80, 1, 0x40, 7}));
    sim().putBlock(0x80, 1, Bytes(4));
    EXPECT_EQ(exchange(12, {0x08, 2}).code(), 0x8A);
    EXPECT_EQ(exchange(85).data, (Bytes{100, 0, 0x80, 1, 0x40, 7}));

    // At most 512 entries (1026 bytes), fetched in three fragments.
    for (int i = 0; i < 600; ++i)
        sim().putBlock(uint8_t(0x10 << (i / 256)), uint8_t(i), Bytes(2));
    // The blocks are spread over three kinds because a number has one byte. The reply has 2 + 512
    // * 2 = 1026 bytes, cut into 512 + 512 + 2, so two fragments follow the first.
    auto first = exchange(85);
    EXPECT_EQ(first.number(), 2);
    exchange(85, {}, 4, 1);
    EXPECT_EQ(exchange(85, {}, 4, 2).length(), 2);
}

TEST_F(SimulatorTest, LinkedProgramTransfer) {
    connect();
    Bytes header(32, ' ');
    header[30] = 0x12;
    Bytes ob = blockImage(0x80, 1, 48);
    Bytes db = blockImage(0x00, 2, 40);
    db[5] = 0x87;  // data block flags: identity DB2
    sim().putBlock(0x20, 9, blockImage(0x20, 9, 40));  // replaced by the program
    // The CRC runs over the blocks in the order they are sent, with the result of one as the start
    // value of the next. Swapping the blocks would give another value.
    uint16_t crc = sim::programCrc(sim::programCrc(0xFFFF, ob.data(), ob.size()), db.data(), db.size());

    // Without a stored program, request 25 gets 0x8F; after a finished transfer it returns the
    // header sent with request 19.
    EXPECT_EQ(exchange(25).code(), 0x8F);
    EXPECT_EQ(exchange(19, header).code(), 0x8F);
    EXPECT_EQ(sim().linkHeader(), header);
    EXPECT_EQ(exchange(20, ob).code(), 0x8A);
    EXPECT_EQ(exchange(20, db).code(), 0x8A);
    // Request 22 reads back the block sent last, here db.
    auto back = exchange(22);
    EXPECT_EQ(back.code(), 0x8A);
    EXPECT_EQ(back.data, db);
    // The CRC goes out high byte first and closes the transfer. Only now do the new blocks take
    // the place of the old ones, and block 9 of kind 0x20 is gone.
    EXPECT_EQ(exchange(23, {uint8_t(crc >> 8), uint8_t(crc & 0xFF)}).code(), 0x8A);
    EXPECT_EQ(sim().blockCount(), 2u);
    EXPECT_EQ(sim().block(0x80, 1), ob);
    EXPECT_EQ(sim().block(0x08, 2), db);
    // The directory lists the program as it was sent.
    EXPECT_EQ(exchange(85).data, (Bytes{100, 0, 0x80, 1, 0x08, 2}));
    auto stored = exchange(25);
    EXPECT_EQ(stored.code(), 0x8A);
    EXPECT_EQ(stored.data, header);

    // Announced form, a skipped block, a read-back request and a wrong CRC.
    sim().setLinkHeaderAnswer(0x90);
    sim().setAnnounceAnswer(0x92);
    sim().setReadBackFails(true);
    EXPECT_EQ(exchange(19, header).code(), 0x90);
    // A block is announced by its first 36 bytes. The answer 0x92 means that it need not be sent,
    // 0x91 that it must follow with request 20.
    EXPECT_EQ(exchange(21, Bytes(ob.begin(), ob.begin() + 36)).code(), 0x92);
    sim().setAnnounceAnswer(0x91);
    EXPECT_EQ(exchange(21, Bytes(db.begin(), db.begin() + 36)).code(), 0x91);
    // With the read-back set to fail, storing the block gets 0xC0 instead of 0x8A.
    EXPECT_EQ(exchange(20, db).code(), 0xC0);
    // Adding 1 changes the low byte alone, which is enough to make the CRC wrong.
    auto wrong = exchange(23, {uint8_t(crc >> 8), uint8_t((crc + 1) & 0xFF)});
    EXPECT_EQ(wrong.code(), 0xCC);
    EXPECT_EQ(wrong.data, (Bytes{28, 1, 0}));
    EXPECT_EQ(sim().blockCount(), 2u);  // a failed transfer changes nothing

    // Request 24 deletes the program together with its header and blocks, so 25 answers as it did
    // at the start.
    EXPECT_EQ(exchange(24).code(), 0x8A);
    EXPECT_EQ(exchange(25).code(), 0x8F);
    EXPECT_EQ(sim().blockCount(), 0u);
}

TEST_F(SimulatorTest, SkippedBlockCountsInProgramCrc) {
    connect();
    Bytes ob = blockImage(0x80, 1, 48);
    Bytes fb = blockImage(0x40, 3, 40);
    // The controller already holds ob, so the transfer can skip it. Its bytes still enter the CRC,
    // and the block must be part of the new program.
    sim().putBlock(0x80, 1, ob);
    uint16_t crc = sim::programCrc(sim::programCrc(0xFFFF, ob.data(), ob.size()), fb.data(), fb.size());
    sim().setLinkHeaderAnswer(0x90);
    sim().setAnnounceAnswer(0x92);
    EXPECT_EQ(exchange(19, Bytes(32, ' ')).code(), 0x90);
    EXPECT_EQ(exchange(21, Bytes(ob.begin(), ob.begin() + 36)).code(), 0x92);
    sim().setAnnounceAnswer(0x91);
    EXPECT_EQ(exchange(21, Bytes(fb.begin(), fb.begin() + 36)).code(), 0x91);
    EXPECT_EQ(exchange(20, fb).code(), 0x8A);
    // The CRC was computed over ob and fb although fb alone went over the line; leaving out the
    // skipped block would make this fail.
    EXPECT_EQ(exchange(23, {uint8_t(crc >> 8), uint8_t(crc & 0xFF)}).code(), 0x8A);
    EXPECT_EQ(sim().block(0x80, 1), ob);
    EXPECT_EQ(sim().block(0x40, 3), fb);

    // 91 with no job throws away a transfer begun: its blocks are gone.
    EXPECT_EQ(exchange(19, Bytes(32, ' ')).code(), 0x90);
    EXPECT_EQ(exchange(20, fb).code(), 0x8A);
    EXPECT_EQ(exchange(91).code(), 0xC0);
    // The abandoned transfer leaves no block to read back.
    EXPECT_EQ(exchange(22).code(), 0x8B);
}

// ---- timing and the line ----

TEST_F(SimulatorTest, LineTimeDelaysTheReply) {
    sim::Config config;
    config.modelLineTime = true;
    config.turnaroundMs = 40;
    open(config);
    connect();
    auto sent = Clock::now();
    EXPECT_EQ(exchange(83).code(), 0x8A);
    // (9 + 41) bytes x 11 bits at 19200 baud is 28 ms, plus the turnaround.
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(68));
    // Waits until the line has been quiet for 50 ms, with a limit of two seconds.
    EXPECT_TRUE(sim().waitQuiet(50, 2000));
}

TEST_F(SimulatorTest, PortMayBeClosedAndOpenedAgain) {
    EXPECT_EQ(sim::decodeFrame(connect())->code(), 0xC5);
    // The old line is closed before the new one is opened, so for a moment the device has no user.
    // The simulator must survive that and answer the next connect.
    line_.reset();
    line_ = std::make_unique<Line>(sim().devicePath());
    ASSERT_TRUE(line().ok());
    EXPECT_EQ(sim::decodeFrame(connect())->code(), 0xC5);
    EXPECT_EQ(exchange(83).code(), 0x8A);
}

TEST_F(SimulatorTest, LogRecordsTheLineInOrder) {
    connect();
    exchange(83);
    // The reply can reach the test before the simulator has written its log entry, so the log is
    // read once the line is quiet.
    ASSERT_TRUE(sim().waitQuiet(50, 1000));
    auto log = sim().log();
    std::vector<sim::Event::Kind> kinds;
    for (const auto& e : log)
        kinds.push_back(e.kind);
    using K = sim::Event::Kind;
    // The connect leaves no Handled entry. For the state request that entry stands between its
    // arrival and its reply.
    EXPECT_EQ(kinds, (std::vector<K>{K::Received, K::Sent, K::Received, K::Handled, K::Sent}));
    EXPECT_EQ(log[0].bytes, sim::buildFrame(1, 0, 83, 0xFF, 0));
    EXPECT_EQ(log[3].requestCode, 83);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GE(log[i].timeUs, log[i - 1].timeUs);
    ASSERT_EQ(sim().receivedFrames().size(), 2u);
    EXPECT_EQ(sim().receivedFrames()[1].sequence(), 1);
}

// ---- the program ----

std::string zlksimPath() {
#ifdef ZLKSIM_PATH
    return ZLKSIM_PATH;
#else
    // Without a configured path the program is looked for beside the running test. readlink() does
    // not end its result with a zero byte, so the length n bounds the string.
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "zlksim";
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + "zlksim";
#endif
}

// zlksim started as a process with pipes for its input and output; killed
// when a test fails before it has ended.
class SimulatorProcess {
public:
    // args is taken by value because argv points into its strings, which must live until
    // posix_spawn() returns. The program's path goes in front as argument 0. When the pipes or the
    // start fail, pid_ stays 0 and started() is false.
    explicit SimulatorProcess(std::vector<std::string> args) {
        std::string program = zlksimPath();
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the parent's ends. If it held the writing end of its own input,
        // closing that pipe in the parent would not give it an end of input.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    // A process that has not been reaped yet is killed and waited for, so a failed test leaves
    // neither a running simulator nor a zombie.
    ~SimulatorProcess() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    std::string firstLine() {
        std::string line;
        char c;
        pollfd p{output_, POLLIN, 0};
        // Reads single bytes so that nothing behind the newline is lost. It also stops at the end
        // of the output or when no byte comes for 3 seconds, and then returns what it has.
        while (::poll(&p, 1, 3000) > 0 && ::read(output_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    void closeInput() {
        // May be called more than once: the destructor calls it again after a test has done so.
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    // The exit status once it has ended within timeoutMs, else nothing.
    std::optional<int> waitEnd(int timeoutMs) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        for (;;) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process is reaped now and its number may be given to another one. Setting
                // pid_ to 0 keeps the destructor from killing that one.
                pid_ = 0;
                return status;
            }
            if (Clock::now() >= deadline)
                return std::nullopt;
            ::usleep(20000);
        }
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
};

TEST(SimulatorProgram, PrintsItsPathAndAnswersUntilEnded) {
    ASSERT_EQ(::access(zlksimPath().c_str(), X_OK), 0) << zlksimPath();
    // The program has two ways to end, and both must lead to a normal exit with status 0. A
    // SIGTERM that simply killed it would fail the WIFEXITED check.
    for (bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "end of input");
        SimulatorProcess process({"--station", "3", "--standard"});
        ASSERT_TRUE(process.started());
        std::string path = process.firstLine();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << "path '" << path << "'";
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        {
            // The inner scope closes the line before the program is told to end.
            Line line(path);
            ASSERT_TRUE(line.ok());
            line.send(sim::buildFrame(3, 0, 83, 0xFF, 0));
            auto connected = sim::decodeFrame(line.readFrame());
            ASSERT_TRUE(connected);
            EXPECT_EQ(connected->code(), 0xC5);
            line.send(sim::buildFrame(3, 1, 83, 0xFF, 0));
            auto state = sim::decodeFrame(line.readFrame());
            ASSERT_TRUE(state);
            // The first state byte shows that the option reached the simulator, just as station 3
            // answering shows it for the other one.
            EXPECT_EQ(state->data.at(0), 0);  // --standard
        }
        if (bySignal)
            ::kill(process.pid(), SIGTERM);
        else
            process.closeInput();
        auto status = process.waitEnd(5000);
        ASSERT_TRUE(status) << "zlksim did not end";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}

}  // namespace
