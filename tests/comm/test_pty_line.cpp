// The library over a pseudo-terminal: the bytes on the wire, the replies it
// accepts and refuses, and the life of the port.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <numeric>

#include "comm/vgcomm.h"
#include "ptypeer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr size_t kDataRoom = 512;
constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xEE;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::array<uint8_t, 64> commInfo() {
    std::array<uint8_t, 64> copy{};
    std::memcpy(copy.data(), CommInfo, copy.size());
    return copy;
}

class PtyLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ifuOpenCommDevice(1), 0);
        ASSERT_EQ(ifuInitCommDevice(1), 0);
        dataIn.fill(kGuardByte);
    }
    void TearDown() override { ifuCloseCommDevice(); }

    // Sends a request of station 1 with the data and reads the reply.
    int exchange(const Bytes& data = {}) {
        header = {0x08, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8),
                  0x53, 0xFF, 0x00};
        return ifuTelegSendEmpf(header.data(), data.empty() ? nullptr : data.data(), header.data(),
                                dataIn.data());
    }

    PtyPeer peer;
    std::array<uint8_t, 6> header{};
    std::array<uint8_t, kDataRoom + kGuard> dataIn{};
};

TEST_F(PtyLine, ConnectOfStationOneIsNineExactBytes) {
    peer.answer(makeFrame({0x08, 0, 0, 0xC5, 0, 0}, {}));
    EXPECT_EQ(exchange(), 0);
    ASSERT_TRUE(peer.waitFrames(1, 1000));
    EXPECT_EQ(peer.received(), (Bytes{0x0A, 0x08, 0x00, 0x00, 0x53, 0xFF, 0x00, 0xA6, 0x0D}));
    EXPECT_EQ(header, (std::array<uint8_t, 6>{0x08, 0, 0, 0xC5, 0, 0}));
}

TEST_F(PtyLine, LongestRequestIsOneFrameSummingToZero) {
    Bytes data(512);
    std::iota(data.begin(), data.end(), uint8_t{7});
    peer.answer(makeFrame({0x08, 2, 0, 0x8A, 0, 0}, {0x11, 0x22}));
    EXPECT_EQ(exchange(data), 0);
    ASSERT_TRUE(peer.waitFrames(1, 1000));
    const Bytes wire = peer.received();
    ASSERT_EQ(wire.size(), 521u);
    EXPECT_EQ(wire.front(), 0x0A);
    EXPECT_EQ(wire.back(), 0x0D);
    EXPECT_EQ(std::accumulate(wire.begin() + 1, wire.end() - 1, 0u) % 256, 0u);
    EXPECT_EQ(dataIn[0], 0x11);
    EXPECT_EQ(dataIn[1], 0x22);
    EXPECT_EQ(dataIn[2], kGuardByte);
}

TEST_F(PtyLine, TooLongRequestWritesNothing) {
    Bytes data(513, 1);
    EXPECT_EQ(exchange(data), 87);
    EXPECT_FALSE(peer.waitFrames(1, 200));
    EXPECT_TRUE(peer.received().empty());
}

// One reply as the peer sends it and what the library makes of it.
struct ReplyCase {
    const char* name;
    Bytes reply;
    int result;
    bool waitsTimeout;  // the result may only come after the read time-out
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

Bytes withLength600() {
    Bytes reply{0x0A, 0x08, 0x58, 0x02, 0x8A, 0, 0};  // L = 0x258 = 600
    reply.insert(reply.end(), 600, 0x42);
    reply.push_back(0x00);
    reply.push_back(0x0D);
    return reply;
}

Bytes goodReply() { return makeFrame({0x08, 3, 0, 0x8A, 0, 0}, {1, 2, 3}); }

Bytes changed(Bytes frame, size_t fromEnd, uint8_t value) {
    frame[frame.size() - 1 - fromEnd] = value;
    return frame;
}

Bytes cutAfterHeader() {
    Bytes reply = goodReply();
    reply.resize(7);
    return reply;
}

Bytes afterNoise(Bytes frame) {
    Bytes reply{0xFF, 0x00, 0x55, 0x0D, 0x13};
    reply.insert(reply.end(), frame.begin(), frame.end());
    return reply;
}

class ReplyTable : public PtyLine, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTable, Result) {
    const ReplyCase& c = GetParam();
    peer.answer(c.reply);
    // The first telegram after the set-up, so its 500 ms pause comes first.
    const auto start = Clock::now();
    EXPECT_EQ(exchange({9, 9}), c.result);
    const int64_t elapsed = msSince(start);
    if (c.waitsTimeout) {
        EXPECT_GE(elapsed, 500 + 1000);
    } else {
        EXPECT_LT(elapsed, 500 + 1000);
    }
    // Nothing beyond the caller's 512 bytes is ever written.
    for (size_t i = kDataRoom; i < dataIn.size(); ++i) ASSERT_EQ(dataIn[i], kGuardByte) << i;
    if (c.result == 0) {
        EXPECT_EQ(header, (std::array<uint8_t, 6>{0x08, 3, 0, 0x8A, 0, 0}));
        EXPECT_EQ(dataIn[0], 1);
        EXPECT_EQ(dataIn[2], 3);
        EXPECT_EQ(dataIn[3], kGuardByte);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase{"WellFormed", goodReply(), 0, false},
        ReplyCase{"CutAfterHeader", cutAfterHeader(), 30, true},
        ReplyCase{"NoAnswer", {}, 30, true},
        ReplyCase{"WrongEndAndChecksum", changed(changed(goodReply(), 0, 0x0E), 1, 0x00), 24, false},
        ReplyCase{"WrongChecksumOnly", changed(goodReply(), 1, 0x00), 23, false},
        ReplyCase{"LengthAbove512", withLength600(), 24, false},
        ReplyCase{"NoiseBeforeStart", afterNoise(goodReply()), 0, false}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(PtyLine, LateReplyOfAnEarlierTelegramIsIgnored) {
    // The first reply comes after the time-out; it is on the line when the
    // next telegram goes out.
    peer.answer(makeFrame({0x08, 1, 0, 0x8A, 0, 0}, {0x01}), 1300);
    EXPECT_EQ(exchange(), 30);
    ASSERT_TRUE(peer.waitReplies(1, 3000));
    // Besides, the tail of another old reply comes in after the request.
    peer.answer(afterNoise(makeFrame({0x08, 1, 0, 0x8B, 0, 0}, {0x02})));
    EXPECT_EQ(exchange(), 0);
    EXPECT_EQ(header[3], 0x8B);
    EXPECT_EQ(dataIn[0], 0x02);
}

TEST_F(PtyLine, LongReplyLeavesNothingBehindForTheNext) {
    peer.answer(withLength600());
    EXPECT_EQ(exchange(), 24);
    peer.answer(goodReply());
    EXPECT_EQ(exchange(), 0);
    EXPECT_EQ(header[3], 0x8A);
}

TEST_F(PtyLine, SendBytePutsOneByteOnTheLine) {
    EXPECT_EQ(ifuSendByte(0x1A5), 0);
    ASSERT_TRUE(peer.waitReceived(1, 10000));
    // A second byte would follow the first at once.
    EXPECT_FALSE(peer.waitReceived(2, 200));
    EXPECT_EQ(peer.received(), Bytes{0xA5});
}

TEST_F(PtyLine, PortInUseLeavesCommInfo) {
    const auto before = commInfo();
    EXPECT_EQ(ifuOpenCommDevice(1), 32);
    EXPECT_EQ(commInfo(), before);
    // The port still works.
    peer.answer(goodReply());
    EXPECT_EQ(exchange(), 0);
}

TEST_F(PtyLine, PortNumberOutOfRangeTouchesNothing) {
    const auto before = commInfo();
    for (int port : {9, 0, -1, 100}) {
        EXPECT_EQ(ifuOpenCommDevice(port), 87) << port;
        EXPECT_EQ(commInfo(), before) << port;
    }
}

TEST_F(PtyLine, CommInfoHoldsDescriptorAndPort) {
    const auto info = commInfo();
    EXPECT_NE(info[0] | info[1] | info[2] | info[3], 0);
    EXPECT_EQ(info[4], 1);
    for (size_t i = 5; i < info.size(); ++i) EXPECT_EQ(info[i], 0) << i;
}

TEST_F(PtyLine, ReconnectOnTheSamePort) {
    peer.answer(goodReply());
    EXPECT_EQ(exchange(), 0);
    // Set up again, as every connect does: the pseudo-terminal reports
    // settings it cannot hold, and that must not matter.
    EXPECT_EQ(ifuInitCommDevice(1), 0);
    peer.answer(goodReply());
    EXPECT_EQ(exchange(), 0);
    // Closed and opened again.
    EXPECT_EQ(ifuCloseCommDevice(), 0);
    ASSERT_EQ(ifuOpenCommDevice(1), 0);
    ASSERT_EQ(ifuInitCommDevice(1), 0);
    peer.answer(goodReply());
    EXPECT_EQ(exchange(), 0);
    EXPECT_EQ(peer.frames().size(), 3u);
}

TEST(PtyPort, CloseWithoutOpenClearsCommInfo) {
    EXPECT_EQ(ifuCloseCommDevice(), 0);
    EXPECT_EQ(commInfo(), (std::array<uint8_t, 64>{}));
}

TEST(PtyPort, MissingDeviceLeavesCommInfo) {
    ::setenv("ZLKVG_COM2", "/dev/zlkvg-no-such-port", 1);
    EXPECT_EQ(ifuOpenCommDevice(2), 2);
    EXPECT_EQ(commInfo(), (std::array<uint8_t, 64>{}));
    ::unsetenv("ZLKVG_COM2");
}

TEST(PtyPort, NoPortOpen) {
    uint8_t header[6] = {0x08, 0, 0, 0x53, 0xFF, 0};
    uint8_t dataIn[512];
    EXPECT_EQ(ifuInitCommDevice(1), 31);
    EXPECT_EQ(ifuTelegSendEmpf(header, nullptr, header, dataIn), 31);
    EXPECT_EQ(ifuSendByte(1), 31);
}

}  // namespace
