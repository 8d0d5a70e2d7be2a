// The order of the steps of a telegram, against the in-memory line whose
// clock shows every wait.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comm/transport.h"
#include "comm/vgcomm.h"
#include "platform/serial_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// Telegrams go out through the library's exports to a scripted in-memory line, which records each
// call with its arguments and time. The tests queue reply bytes or a failure first, send, then
// compare the return code, the recorded calls, the written bytes and the elapsed clock. frame()
// builds the replies and the expected output alike: 0x0A, header, data, checksum over header and
// data, 0x0D, so nine bytes without data.
Bytes frame(const Bytes& header, const Bytes& data) {
    Bytes f{0x0A};
    f.insert(f.end(), header.begin(), header.end());
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(vgcomm::telegramChecksum(header.data(), data.data(), data.size()));
    f.push_back(0x0D);
    return f;
}

const Bytes kEmptyReply = frame({0x08, 0, 0, 0x8A, 0, 0}, {});

class Steps : public ::testing::Test {
protected:
    // The line must be in place as system and opener before the port is opened, so that pauses run
    // on its clock. Clearing the calls last leaves a test only its own steps, with the
    // first-telegram pause still due.
    void SetUp() override {
        plat::setSystem(line.get());
        plat::setSerialOpener(line->opener());
        ASSERT_EQ(ifuOpenCommDevice(1), 0);
        ASSERT_EQ(ifuInitCommDevice(3), 0);
        line->clearCalls();
    }
    // The port is closed while the line is still installed. setSystem holds a raw pointer, so it
    // is reset before the fixture releases the line.
    void TearDown() override {
        ifuCloseCommDevice();
        plat::setSerialOpener({});
        plat::setSystem(nullptr);
    }

    // One array is passed as outgoing and reply header, so it is filled anew for every telegram.
    // The length goes low byte first: 300 is 0x012C, sent as 0x2C, 0x01.
    int telegram(const Bytes& data = {}) {
        header = {0x08, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8),
                  0x53, 0xFF, 0};
        return ifuTelegSendEmpf(header.data(), data.empty() ? nullptr : data.data(), header.data(),
                                dataIn.data());
    }

    // The time of the first call of that name (with its arguments) after
    // the given index.
    uint64_t timeOf(const std::string& name, size_t from = 0) {
        const auto names = line->callNames();
        for (size_t i = from; i < names.size(); ++i)
            if (names[i] == name) return line->calls()[i].timeMs;
        // A missing call fails the test without stopping it; the 0 only lets the caller's
        // arithmetic go on.
        ADD_FAILURE() << "no call " << name;
        return 0;
    }

    std::shared_ptr<plat::MemorySerialLine> line = std::make_shared<plat::MemorySerialLine>();
    std::array<uint8_t, 6> header{};
    std::array<uint8_t, 600> dataIn{};
};

// Start byte, six header bytes, checksum, end byte. An empty reply has no read for data in
// between.
const Names kReads{"read 1", "read 6", "read 1", "read 1"};

Names join(std::initializer_list<Names> parts) {
    Names all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(Steps, PauseOnlyBeforeTheFirstTelegramAfterSetUp) {
    // One reply is queued for each of the two writes.
    line->replyAfterWrite(kEmptyReply);
    line->replyAfterWrite(kEmptyReply);
    ASSERT_EQ(telegram(), 0);
    // Nine characters of 11 bits take 5.16 ms at 19200 baud, counted as 6, plus 500 ms: 506.
    EXPECT_EQ(line->callNames(),
              join({{"rts 1", "dtr 0", "rts 0", "dtr 1", "sleep 500", "rts 1", "dtr 0", "discard",
                     "write 9", "waitSent 506", "rts 0", "dtr 1"},
                    kReads}));
    // The pause is spent in receive direction.
    EXPECT_EQ(timeOf("rts 1", 2) - timeOf("rts 0"), 500u);

    line->clearCalls();
    ASSERT_EQ(telegram(), 0);
    EXPECT_EQ(line->callNames(),
              join({{"rts 1", "dtr 0", "rts 1", "dtr 0", "discard", "write 9", "waitSent 506",
                     "rts 0", "dtr 1"},
                    kReads}));

    // A new set-up brings the pause back.
    ASSERT_EQ(ifuInitCommDevice(3), 0);
    line->replyAfterWrite(kEmptyReply);
    line->clearCalls();
    ASSERT_EQ(telegram(), 0);
    EXPECT_EQ(line->callNames()[4], "sleep 500");
}

TEST_F(Steps, SetUpEndsInReceiveDirection) {
    ASSERT_EQ(ifuInitCommDevice(5), 0);
    EXPECT_EQ(line->callNames(), (Names{"setup", "rts 0", "dtr 1"}));
}

TEST_F(Steps, WholeFrameInOneWrite) {
    Bytes data(300);
    // The factor 7 is odd, so the first 256 bytes take every value, 0x0A and 0x0D included.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    line->replyAfterWrite(frame({0x08, 2, 0, 0x8A, 0, 0}, {5, 6}));
    ASSERT_EQ(telegram(data), 0);
    ASSERT_EQ(line->written(), frame({0x08, 0x2C, 0x01, 0x53, 0xFF, 0}, data));
    const auto names = line->callNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "write 309"), 1);
    // 309 characters of 11 bits at 19200 baud, plus 500 ms.
    EXPECT_NE(std::find(names.begin(), names.end(), "waitSent 678"), names.end());
    EXPECT_EQ(names.back(), "read 1");
    EXPECT_EQ(dataIn[0], 5);
    EXPECT_EQ(dataIn[1], 6);
}

TEST_F(Steps, TransmitterThatNeverEmptiesGives1460WithinTheDeadline) {
    line->setNeverDrain(true);
    line->replyAfterWrite(kEmptyReply);
    const uint64_t start = line->clockMs();
    EXPECT_EQ(telegram(), 1460);
    // The first-telegram pause, then the frame's line time plus 500 ms.
    EXPECT_EQ(line->clockMs() - start, 500u + 506u);
    const auto names = line->callNames();
    // The wait is the last call: after the time-out the line is neither switched to receive nor
    // read.
    EXPECT_EQ(names.back(), "waitSent 506");
}

TEST_F(Steps, EachReadStepWaitsTheWholeTimeOutFromItsOwnStart) {
    // Noise, then a header announcing 4 bytes of which only 2 come.
    Bytes reply{0x33, 0x44, 0x0A, 0x08, 4, 0, 0x8A, 0, 0, 1, 2};
    line->replyAfterWrite(reply);
    EXPECT_EQ(telegram(), 30);
    const auto& calls = line->calls();
    ASSERT_EQ(calls.back().name, "read");
    // The arguments are the byte count and the time-out in ms. The two bytes that do arrive
    // neither extend nor shorten the 3000 ms.
    EXPECT_EQ(calls.back().args, "4 3000");
    EXPECT_EQ(line->clockMs() - calls.back().timeMs, 3000u);
}

TEST_F(Steps, NoiseWithoutStartByteEndsAtTheStepsDeadline) {
    line->replyAfterWrite({0x01, 0x02, 0x03});
    const uint64_t start = line->clockMs();
    EXPECT_EQ(telegram(), 30);
    // The pause, then one read deadline for the whole search.
    EXPECT_EQ(line->clockMs() - start, 500u + 3000u);
}

TEST_F(Steps, ReplyLongerThan512IsRefused) {
    Bytes reply{0x0A, 0x08, 0x01, 0x02, 0x8A, 0, 0};  // L = 513
    reply.insert(reply.end(), 513, 0x42);
    reply.push_back(0);
    reply.push_back(0x0D);
    line->replyAfterWrite(reply);
    // The fill marks the buffer, so a write past the 512 data bytes would show in the remaining
    // 88.
    dataIn.fill(0xEE);
    EXPECT_EQ(telegram(), 24);
    for (size_t i = 512; i < dataIn.size(); ++i) ASSERT_EQ(dataIn[i], 0xEE) << i;
}

TEST_F(Steps, OutgoingDataAbove512TouchesNothing) {
    Bytes data(513, 1);
    EXPECT_EQ(telegram(data), 87);
    // The length is refused before the direction lines are switched, so no call is recorded.
    EXPECT_TRUE(line->calls().empty());
}

// A failing step stops the telegram with that step's error.
struct FailCase {
    const char* call;
    int error;
    const char* lastCall;
};

// GoogleTest finds this by argument type and names the failing case by its call instead of dumping
// the struct's bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.call; }

class StepFailure : public Steps, public ::testing::WithParamInterface<FailCase> {};

TEST_P(StepFailure, EndsTheTelegram) {
    // Only the read case gets as far as this reply; the others stop earlier.
    line->replyAfterWrite(kEmptyReply);
    line->failNext(GetParam().call, GetParam().error);
    EXPECT_EQ(telegram(), GetParam().error);
    EXPECT_EQ(line->calls().back().name, GetParam().lastCall);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepFailure,
                         ::testing::Values(FailCase{"rts", 31, "rts"}, FailCase{"dtr", 31, "dtr"},
                                           FailCase{"discard", 31, "discard"},
                                           FailCase{"write", 31, "write"},
                                           FailCase{"waitSent", 1460, "waitSent"},
                                           FailCase{"read", 31, "read"}));

TEST_F(Steps, SendByteSteps) {
    // Only the low byte of the argument is sent, 0x341 as 0x41, and without the first-telegram
    // pause.
    EXPECT_EQ(ifuSendByte(0x341), 0);
    EXPECT_EQ(line->callNames(),
              (Names{"rts 1", "dtr 0", "write 1", "waitSent 501", "rts 0", "dtr 1"}));
    EXPECT_EQ(line->written(), Bytes{0x41});
}

TEST_F(Steps, SendByteThatNeverLeavesGives1460) {
    line->setNeverDrain(true);
    EXPECT_EQ(ifuSendByte(1), 1460);
}

TEST_F(Steps, CommInfoLayoutAndFailedOpen) {
    std::array<uint8_t, 64> expected{};
    expected[0] = 100;  // the in-memory port's descriptor
    expected[4] = 1;
    EXPECT_EQ(0, std::memcmp(CommInfo, expected.data(), 64));
    // The line has one port: a second open finds it in use.
    EXPECT_EQ(ifuOpenCommDevice(2), 32);
    // The refused open leaves the entry of the open port as it was; closing then zeroes all 64
    // bytes.
    EXPECT_EQ(0, std::memcmp(CommInfo, expected.data(), 64));
    EXPECT_EQ(ifuCloseCommDevice(), 0);
    EXPECT_EQ(line->callNames().back(), "close");
    expected = {};
    EXPECT_EQ(0, std::memcmp(CommInfo, expected.data(), 64));
}

TEST(Checksum, SumsToZero) {
    const uint8_t connect[6] = {0x08, 0x00, 0x00, 0x53, 0xFF, 0x00};
    // 0x08 + 0x53 + 0xFF is 346, 90 modulo 256, and 256 - 90 = 166 = 0xA6. Null data goes with
    // length 0.
    EXPECT_EQ(vgcomm::telegramChecksum(connect, nullptr, 0), 0xA6);
    const uint8_t header[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t data[3] = {0xFF, 0x01, 0x80};
    const uint8_t sum = vgcomm::telegramChecksum(header, data, 3);
    // The bytes add up to 1914, so the checksum must be 134 to reach 2048, a multiple of 256.
    EXPECT_EQ((6 * 0xFF + 0xFF + 0x01 + 0x80 + sum) % 256, 0);
}

TEST(Load, LibraryIsReadyWithItsHandle) {
    // No export is called first here: the flag and the handle must be set by loading alone.
    EXPECT_EQ(boDriverLoaded, 1);
    // Linked into this test program, the library's handle is the program's.
    void* self = ::dlopen(nullptr, RTLD_LAZY);
    EXPECT_EQ(hDll, self);
    ::dlclose(self);
}

}  // namespace
