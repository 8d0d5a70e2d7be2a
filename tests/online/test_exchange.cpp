// The telegram exchange against the controller simulator on a
// pseudo-terminal: the bytes on the wire, fragments, sequence numbers,
// fetches and end telegrams, repeats, resynchronisation, the error limits
// and Ctrl+C.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "online_fixture.h"
#include "platform/process.h"

namespace {

using online_test::LineFixture;
using online_test::blockImage;
using online_test::fault;
using sim::Fault;

std::vector<uint8_t> pattern(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i % 251);
    return data;
}

// Kind and number of a frame.
std::pair<int, int> kindNumber(const sim::Frame& f) { return {f.kind(), f.number()}; }

class Exchange : public LineFixture {};

TEST_F(Exchange, ConnectTelegramOfStationOneIsExactlyItsNineBytes) {
    connect();
    const auto log = sim.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].kind, sim::Event::Kind::Received);
    const std::vector<uint8_t> expected{0x0A, 0x08, 0x00, 0x00, 0x53, 0xFF, 0x00, 0xA6, 0x0D};
    EXPECT_EQ(log[0].bytes, expected);
    EXPECT_EQ(g_telegramSequence, 0);
}

TEST_F(Exchange, RequestsAreFramedAndCutIntoFragments) {
    connect();
    struct Case {
        size_t bytes;
        std::vector<std::pair<int, int>> kinds;  // kind and number of each request telegram
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {0, {{0xFF, 0}}, {0}},
        {512, {{0xFF, 0}}, {512}},
        {513, {{0, 1}, {2, 0}}, {512, 1}},
        {1536, {{0, 2}, {1, 1}, {2, 0}}, {512, 512, 512}},
        {1537, {{0, 3}, {1, 1}, {1, 2}, {2, 0}}, {512, 512, 512, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto data = pattern(c.bytes);
        markFrames();
        // An unknown request: the simulator takes every fragment and
        // answers the whole request with 0xC9.
        ASSERT_EQ(exchange(200, data, 512), 0);
        EXPECT_EQ(record.replyCode, 0xC9);
        const auto frames = framesSinceMark();
        ASSERT_EQ(frames.size(), c.kinds.size());
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(kindNumber(frames[i]), c.kinds[i]) << i;
            EXPECT_EQ(frames[i].length(), c.lengths[i]) << i;
            EXPECT_EQ(frames[i].code(), 200);
            EXPECT_EQ(frames[i].station(), 1);
            joined.insert(joined.end(), frames[i].data.begin(), frames[i].data.end());
        }
        EXPECT_EQ(joined, data);
    }

    // The raw frames of the empty and the 512-byte request.
    std::vector<std::vector<uint8_t>> received;
    for (const auto& e : sim.log())
        if (e.kind == sim::Event::Kind::Received) received.push_back(e.bytes);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[1].size(), 9u);
    const auto& full = received[2];
    ASSERT_EQ(full.size(), 521u);
    EXPECT_EQ(full.front(), 0x0A);
    EXPECT_EQ(full.back(), 0x0D);
    // Header, data and checksum sum to 0.
    EXPECT_EQ(std::accumulate(full.begin() + 1, full.end() - 1, 0u) & 0xFF, 0u);
}

TEST_F(Exchange, SequenceNumbersRunOneTwoAndARepeatKeepsItsNumber) {
    connect();
    ASSERT_EQ(exchange(83, {}, 32), 0);
    ASSERT_EQ(exchange(83, {}, 32), 0);
    ASSERT_EQ(exchange(83, {}, 32), 0);
    // 0xC1: the same telegram again, with its number.
    sim.inject(fault(Fault::Type::RepeatRequest));
    ASSERT_EQ(exchange(83, {}, 32), 0);
    // A reply that fails its checks: repeated the same way.
    sim.inject(fault(Fault::Type::WrongStation));
    ASSERT_EQ(exchange(83, {}, 32), 0);
    std::vector<int> sequences;
    for (const auto& f : sim.receivedFrames()) sequences.push_back(f.sequence());
    EXPECT_EQ(sequences, (std::vector<int>{0, 1, 2, 1, 2, 2, 1, 1}));
    EXPECT_EQ(record.replyCode, 0x8A);
    EXPECT_EQ(record.replyLength, 32);
}

TEST_F(Exchange, LostReplyToABlockWriteIsRepeatedAndStoredOnce) {
    connect();
    const auto image = blockImage(0x80, 5, 1200);
    sim.inject(fault(Fault::Type::LoseReply, 1, 10, 2));  // the reply to the last fragment
    markFrames();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(exchange(10, image, 1028), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(record.replyCode, 0xCB);

    // first, middle, last, and the last once more with its number
    const auto frames = framesSinceMark();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(kindNumber(frames[2]), std::make_pair(2, 0));
    EXPECT_EQ(frames[3].header[0], frames[2].header[0]);
    EXPECT_EQ(frames[3].data, frames[2].data);
    EXPECT_EQ(sim.handledCount(10), 1);
    EXPECT_EQ(sim.block(0x80, 5), image);
    // The simulator notes a reply once it is written, which may be after the
    // exchange has read it.
    ASSERT_TRUE(sim.waitQuiet(50, 10000));
    int replies = 0;
    for (const auto& e : sim.log()) {
        if (e.kind == sim::Event::Kind::Dropped && e.note.find("reply lost") != std::string::npos) ++replies;
        if (e.kind == sim::Event::Kind::Sent && e.note.find("last reply again") != std::string::npos) ++replies;
    }
    EXPECT_EQ(replies, 2);
}

TEST_F(Exchange, LongReplyIsFetchedAndJoinedInOrder) {
    connect();
    const auto image = blockImage(0x20, 7, 1200);
    sim.putBlock(0x20, 7, image);
    markFrames();
    ASSERT_EQ(exchange(11, {0x20, 7}, 4096), 0);
    EXPECT_EQ(record.replyCode, 0x8A);
    ASSERT_EQ(record.replyLength, 1200);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), reply.begin()));
    EXPECT_EQ(reply[1200], 0xEE);

    const auto frames = framesSinceMark();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(kindNumber(frames[0]), std::make_pair(0xFF, 0));
    EXPECT_EQ(kindNumber(frames[1]), std::make_pair(4, 1));
    EXPECT_EQ(kindNumber(frames[2]), std::make_pair(4, 2));
    EXPECT_EQ(frames[1].length(), 0);
    EXPECT_EQ(frames[1].code(), 11);
}

TEST_F(Exchange, FetchErrorsRepeatTheFetchOrRestartTheRequest) {
    connect();
    const auto image = blockImage(0x20, 7, 1200);
    sim.putBlock(0x20, 7, image);
    struct Case {
        const char* name;
        Fault fault;
        std::vector<std::pair<int, int>> kinds;
    };
    const Case cases[] = {
        // 0xC1: the same fetch again, with its number
        {"repeat", fault(Fault::Type::RepeatRequest, 1, -1, 4), {{0xFF, 0}, {4, 1}, {4, 1}, {4, 2}}},
        // any other fault: an end telegram, and the request from the start
        {"wrong sequence", fault(Fault::Type::WrongSequence, 1, -1, 4),
         {{0xFF, 0}, {4, 1}, {3, 0}, {0xFF, 0}, {4, 1}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.inject(c.fault);
        std::fill(reply.begin(), reply.end(), 0xEE);
        markFrames();
        ASSERT_EQ(exchange(11, {0x20, 7}, 4096), 0);
        ASSERT_EQ(record.replyLength, 1200);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), reply.begin()));
        std::vector<std::pair<int, int>> kinds;
        for (const auto& f : framesSinceMark()) kinds.push_back(kindNumber(f));
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST_F(Exchange, FirstFragmentOnlyEndsTheReplyWithAnEndTelegram) {
    connect();
    sim.putBlock(0x20, 7, blockImage(0x20, 7, 1200));
    markFrames();
    ASSERT_EQ(exchange(11, {0x20, 7}, 4096, 0x400B), 0);
    EXPECT_EQ(record.replyCode, 0x8A);
    EXPECT_EQ(record.replyLength, 512);
    EXPECT_EQ(reply[512], 0xEE);
    const auto frames = framesSinceMark();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(kindNumber(frames[1]), std::make_pair(3, 0));
    EXPECT_EQ(frames[1].length(), 0);
}

TEST_F(Exchange, ReplyLongerThanTheCapacityLeavesTheRestOfTheBufferAlone) {
    connect();
    sim.putBlock(0x20, 7, blockImage(0x20, 7, 1200));
    // A multi-fragment reply: the controller is told with an end telegram.
    markFrames();
    EXPECT_EQ(exchange(11, {0x20, 7}, 1000), kExchangeReplyTooLong);
    EXPECT_TRUE(std::all_of(reply.begin() + 1000, reply.end(), [](uint8_t b) { return b == 0xEE; }));
    auto frames = framesSinceMark();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().kind(), 3);

    // A single reply: nothing more is sent.  (The failure above leaves the
    // connection out of step; the connect telegram comes first here.)
    connect();
    std::fill(reply.begin(), reply.end(), 0xEE);
    markFrames();
    EXPECT_EQ(exchange(83, {}, 10), kExchangeReplyTooLong);
    EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](uint8_t b) { return b == 0xEE; }));
    EXPECT_EQ(framesSinceMark().size(), 1u);
}

// Library failures: the line's faults as the exchange sees them.
TEST_F(Exchange, LibraryFailuresAreRepeatedOrEndTheExchange) {
    connect();
    struct Case {
        const char* name;
        Fault fault;
        uint16_t result;
        size_t telegrams;
    };
    Fault late = fault(Fault::Type::LateReply);
    late.delayMs = 1500;  // past the time-out of 1 s: the repeat takes the late reply
    Fault noise = fault(Fault::Type::Noise);
    noise.noise = 5;
    const Case cases[] = {
        {"checksum", fault(Fault::Type::CorruptReply), 23, 1},
        {"end byte", fault(Fault::Type::BadEndByte), 24, 1},
        {"noise", noise, 0, 1},
        {"cut after header", fault(Fault::Type::CutAfterHeader), 0, 2},
        {"silence", fault(Fault::Type::Silence), 0, 2},
        {"late", late, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect();  // a failure leaves the connection out of step
        sim.inject(c.fault);
        markFrames();
        EXPECT_EQ(exchange(83, {}, 32), c.result);
        if (c.result == 0) {
            EXPECT_EQ(record.replyCode, 0x8A);
            EXPECT_EQ(record.replyLength, 32);
        }
        // The simulator takes a telegram that came while it held back a late
        // reply only after sending that reply: the line goes quiet first.
        ASSERT_TRUE(sim.waitQuiet(100, 3000));
        const auto frames = framesSinceMark();
        ASSERT_EQ(frames.size(), c.telegrams);
        if (c.telegrams == 2) {
            EXPECT_EQ(frames[0].header[0], frames[1].header[0]);  // same number
        }
    }
    // The late reply of the last case came after its repeat was answered:
    // the next exchange skips it.
    markFrames();
    EXPECT_EQ(exchange(83, {}, 32), 0);
    EXPECT_EQ(record.replyCode, 0x8A);
    EXPECT_EQ(framesSinceMark().size(), 1u);
}

class Resync : public LineFixture {
protected:
    void wrongSequences(int count, int kind = -1, int requestCode = -1) {
        sim.inject(fault(Fault::Type::WrongSequence, count, requestCode, kind));
    }
};

TEST_F(Resync, FiveWrongRepliesReconnectASingleRequestInInteractiveMode) {
    connect();
    setInteractive(true);
    wrongSequences(5);
    markFrames();
    ASSERT_EQ(exchange(83, {}, 32), 0);
    EXPECT_EQ(record.replyCode, 0x8A);
    const auto frames = framesSinceMark();
    ASSERT_EQ(frames.size(), 7u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frames[i].sequence(), frames[0].sequence());
    EXPECT_EQ(frames[5].sequence(), 0);  // the connect telegram
    EXPECT_EQ(kindNumber(frames[5]), std::make_pair(0xFF, 0));
    EXPECT_EQ(frames[6].sequence(), 1);
}

TEST_F(Resync, FiveWrongRepliesEndAMultiFragmentRequestAndReconnect) {
    connect();
    setInteractive(true);
    wrongSequences(5, 0);  // replies to the first fragment
    markFrames();
    ASSERT_EQ(exchange(200, pattern(513), 32), 0);
    EXPECT_EQ(record.replyCode, 0xC9);
    std::vector<std::pair<int, int>> kinds;
    std::vector<int> codes;
    for (const auto& f : framesSinceMark()) kinds.push_back(kindNumber(f)), codes.push_back(f.code());
    // four times: first fragment, end telegram; then the fifth, the end
    // telegram, the connect telegram and the request once more
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {{0, 1}, {3, 0}});
    expected.insert(expected.end(), {{0xFF, 0}, {0, 1}, {2, 0}});
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(codes[10], 83);
}

TEST_F(Resync, OutsideInteractiveModeFiveWrongRepliesGiveUp) {
    connect();
    wrongSequences(5);
    markFrames();
    EXPECT_EQ(exchange(83, {}, 32), kExchangeResyncLimit);
    EXPECT_EQ(framesSinceMark().size(), 5u);
}

TEST_F(Resync, ConsecutiveErrorLimitEndsTheExchange) {
    connect();
    setInteractive(true);
    wrongSequences(40, -1, 92);  // not the connect telegram
    markFrames();
    EXPECT_EQ(exchange(92, {}, 18), kExchangeErrorLimit);
    // 5, the reconnect, 15 more: K = 20
    EXPECT_EQ(framesSinceMark().size(), 21u);
    sim.clearFaults();
}

TEST_F(Resync, TotalErrorLimitEndsTheExchange) {
    connect();
    setInteractive(true);
    // The middle fragment's reply is always wrong: each try sends first,
    // middle and an end telegram, and the good first reply moves the error
    // into the total.
    wrongSequences(1000, 1);
    markFrames();
    EXPECT_EQ(exchange(200, pattern(1536), 32), kExchangeErrorLimit);
    const auto frames = framesSinceMark();
    int connects = 0, middles = 0;
    for (const auto& f : frames) {
        if (f.sequence() == 0) ++connects;
        if (f.kind() == 1) ++middles;
    }
    EXPECT_EQ(connects, 1);  // at the total of 15
    EXPECT_EQ(middles, 51);  // the 52nd good first reply takes the total past 50
    EXPECT_EQ(frames.back().kind(), 3);  // the controller is told with an end telegram
    sim.clearFaults();
}

TEST_F(Resync, EndTelegramAfterAFailedTelegramTakesANewNumber) {
    const auto longBlock = blockImage(0x20, 7, 1200);
    sim.putBlock(0x20, 7, longBlock);
    struct Case {
        const char* name;
        Fault fault;
        bool interactive;
        uint8_t code;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        // five requests to repeat the first fragment: resynchronised
        {"fragment repeated", fault(Fault::Type::RepeatRequest, 5, -1, 0), true, 200, pattern(513)},
        // a damaged reply to a fragment ends the exchange
        {"fragment reply damaged", fault(Fault::Type::BadEndByte, 1, -1, 0), false, 200, pattern(513)},
        // a fetch that is never answered
        {"fetch lost", fault(Fault::Type::Silence, 5, -1, 4), true, 11, {0x20, 7}},
        // a damaged reply to a single request that may have a long reply
        {"single reply damaged", fault(Fault::Type::CorruptReply, 1, 11), false, 11, {0x20, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect();
        setInteractive(c.interactive);
        sim.inject(c.fault);
        markFrames();
        exchange(c.code, c.data, 4096);
        const auto frames = framesSinceMark();
        int ends = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            if (frames[i].kind() != 3) continue;
            ++ends;
            EXPECT_NE(frames[i].sequence(), frames[i - 1].sequence()) << "telegram " << i;
        }
        EXPECT_GT(ends, 0);
        sim.clearFaults();
        ASSERT_TRUE(sim.waitQuiet(100, 3000));
    }
}

TEST_F(Resync, RefusedReconnectEndsAtOnce) {
    connect();
    setInteractive(true);
    wrongSequences(5);
    sim.inject(fault(Fault::Type::RefuseConnect));
    EXPECT_EQ(exchange(83, {}, 32), 9 << 8 | kExchangeReconnectFailed);
    EXPECT_EQ(record.replyCode, 0);
}

TEST_F(Exchange, ConnectResults) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        uint16_t result;
    };
    auto raw = [](std::vector<uint8_t> header) {
        Fault f = fault(Fault::Type::Raw);
        f.raw = sim::encodeFrame(header.data(), {});
        return f;
    };
    const Case cases[] = {
        {"accepted", {}, kConnectDone},
        {"refused", {fault(Fault::Type::RefuseConnect)}, kConnectRefused},
        {"other station", {raw({0x10, 0, 0, 0xC5, 0xFF, 0})}, kConnectWrongAnswer},
        {"sequence", {raw({0x09, 0, 0, 0xC5, 0xFF, 0})}, kConnectWrongAnswer},
        {"other code", {raw({0x08, 0, 0, 0x8A, 0xFF, 0})}, kConnectOtherReply},
        {"checksum", {fault(Fault::Type::CorruptReply)}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Fault& f : c.faults) sim.inject(f);
        connection.flagsB = 0;
        EXPECT_EQ(connectController(connection, 1, context), c.result);
        EXPECT_EQ(connection.flagsB & kConnConnecting, 0);
    }
    // The connect notice is a standing prompt.
    connection.flagsB = kConnShowConnectNotice;
    EXPECT_EQ(connectController(connection, 1, context), kConnectDone);
    EXPECT_NE(screen().find("Connecting to the controller"), std::string::npos) << screen();
}

TEST_F(Exchange, StationAboveThirtyOneIsAnInternalError) {
    const size_t before = sim.receivedFrames().size();
    EXPECT_EQ(connectController(connection, 32, context), kInvalidCall);
    EXPECT_EQ(lastMessageNumber(), 901);
    clearMessageLines();
    record.station = 40;
    EXPECT_EQ(exchange(83, {}, 32), kInvalidCall);
    EXPECT_EQ(lastMessageNumber(), 901);
    EXPECT_EQ(sim.receivedFrames().size(), before);
}

// Ctrl+C through the program's own handler.
class CtrlC : public LineFixture {
protected:
    void SetUp() override {
        LineFixture::SetUp();
        plat::installSignalHandlers();
        installBreakHandler();
        ASSERT_EQ(g_breakFlag, 0);
    }
    // Sends SIGINT to the process while the exchange waits for a late reply.
    uint16_t exchangeWithCtrlC() {
        Fault late = fault(Fault::Type::LateReply);
        late.delayMs = 600;
        sim.inject(late);
        // Ctrl+C once the controller has the request and holds its reply.
        const size_t before = sim.receivedFrames().size();
        std::thread interrupt([this, before] {
            sim.waitForFrame(before, [](const sim::Frame&) { return true; }, 30000);
            ::kill(::getpid(), SIGINT);
        });
        const uint16_t result = exchange(83, {}, 32);
        interrupt.join();
        return result;
    }
};

// The abort is used up by the exchange it ends: the next one runs.
TEST_F(CtrlC, AbortsOneRunningExchangeOutsideInteractiveMode) {
    connect();
    EXPECT_EQ(exchangeWithCtrlC(), kExchangeAborted);
    EXPECT_EQ(g_breakFlag, 0);
    EXPECT_FALSE(connection.flagsB & kConnAbortRunning);
    ASSERT_TRUE(sim.waitQuiet(100, 2000));
    EXPECT_EQ(exchange(83, {}, 32), kExchangeDone);
    EXPECT_EQ(record.replyCode, 0x8A);
}

// A Ctrl+C before an exchange's first telegram: nothing of the request
// goes out, no end telegram either (the controller's exchange is the
// state request before it), and the same request then runs.
TEST_F(CtrlC, ABreakBeforeTheFirstTelegramSendsNothing) {
    connect();
    ASSERT_EQ(exchange(83, {}, 32), kExchangeDone);
    for (const int16_t capacity : {32, 1028}) {
        SCOPED_TRACE(capacity);
        g_breakFlag = 1;
        markFrames();
        EXPECT_EQ(exchange(85, {}, capacity), kExchangeAborted);
        EXPECT_TRUE(framesSinceMark().empty());
        EXPECT_EQ(g_breakFlag, 0);
        EXPECT_EQ(exchange(85, {}, 1028), kExchangeDone);
        EXPECT_EQ(record.replyCode, 0x8A);
    }
}

// In interactive mode a Ctrl+C refuses the next request, whether it came
// during an exchange or before the request; the request after that runs.
TEST_F(CtrlC, InInteractiveModeAbortsTheNextRequestOnly) {
    connect();
    setInteractive(true);
    EXPECT_EQ(exchangeWithCtrlC(), 0);
    EXPECT_EQ(g_breakFlag, 0);  // taken: it aborts once
    EXPECT_TRUE(connection.flagsB & kConnAbortNext);
    ASSERT_TRUE(sim.waitQuiet(100, 2000));
    for (const bool beforeTheRequest : {false, true}) {
        SCOPED_TRACE(beforeTheRequest ? "Ctrl+C before the request" : "Ctrl+C during the exchange before it");
        if (beforeTheRequest) g_breakFlag = 1;
        markFrames();
        EXPECT_EQ(onlineRequest(85, 0, 1028, nullptr, reply.data(), context), kRequestAborted);
        EXPECT_TRUE(framesSinceMark().empty());
        EXPECT_EQ(lastMessageNumber(), 0);
        EXPECT_FALSE(connection.flagsB & kConnAbortNext);
        EXPECT_EQ(g_breakFlag, 0);
        EXPECT_EQ(onlineRequest(85, 0, 1028, nullptr, reply.data(), context), kRequestDone);
        EXPECT_EQ(sim.handledCount(85), beforeTheRequest ? 2 : 1);
    }
}

TEST(Break, OnlyAPendingCtrlCIsApplied) {
    ConnectionRecord connection;
    g_breakFlag = -1;  // no handler
    applyBreakToConnection(connection);
    EXPECT_EQ(connection.flagsB, 0);
    g_breakFlag = 1;
    EXPECT_EQ(isBreakRequested(), 1);
    applyBreakToConnection(connection);
    EXPECT_EQ(connection.flagsB, kConnAbortRunning);
    EXPECT_EQ(g_breakFlag, 1);  // taken by the exchange's step
    connection.flagsB = kConnInteractive;
    applyBreakToConnection(connection);
    EXPECT_EQ(connection.flagsB, kConnInteractive | kConnAbortNext);
    EXPECT_EQ(g_breakFlag, 0);
    g_breakFlag = -1;
}

TEST(TelegramHeader, FieldsGoToTheirBytes) {
    TelegramHeader h;
    h.station = 31;
    h.sequence = 2;
    h.length = 0x1FF;
    h.code = 0x53;
    h.kind = 0xFF;
    h.number = 7;
    uint8_t bytes[6];
    encodeTelegramHeader(h, bytes);
    const uint8_t expected[6] = {0xFA, 0xFF, 0x01, 0x53, 0xFF, 7};
    EXPECT_TRUE(std::equal(bytes, bytes + 6, expected));
    const TelegramHeader back = decodeTelegramHeader(bytes);
    EXPECT_EQ(back.station, 31);
    EXPECT_EQ(back.sequence, 2);
    EXPECT_EQ(back.length, 0x1FF);
    EXPECT_EQ(back.number, 7);
}

}  // namespace
