// The serial port of the platform layer on real devices: names, errors,
// writes that do not fit at once and reads with a deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/serial.h"
#include "ptypeer.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    // The cast cuts off fractions of a millisecond, so a lower bound checked against the result
    // has been reached in full.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SerialDevice, ComNumbersNameDevices) {
    ::unsetenv("ZLKVG_COM4");
    EXPECT_EQ(plat::serialDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(plat::serialDevicePath(8), "/dev/ttyS7");
    ::setenv("ZLKVG_COM4", "/dev/ttyUSB0", 1);
    EXPECT_EQ(plat::serialDevicePath(4), "/dev/ttyUSB0");
    ::setenv("ZLKVG_COM4", "", 1);
    // An empty variable counts like an unset one: number 4 falls back to the fourth device, ttyS3,
    // since COM numbers start at 1 and device numbers at 0.
    EXPECT_EQ(plat::serialDevicePath(4), "/dev/ttyS3");
    ::unsetenv("ZLKVG_COM4");
    // Numbers outside 1 to 8 have no device, and the empty path says so.
    EXPECT_EQ(plat::serialDevicePath(0), "");
    EXPECT_EQ(plat::serialDevicePath(9), "");
}

// What opening and setting up gives for devices of several kinds.
struct OpenCase {
    const char* name;
    const char* path;
    int openResult;
    int setupResult;  // when the open succeeds
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class SerialOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(SerialOpen, Results) {
    const OpenCase& c = GetParam();
    std::unique_ptr<plat::SerialPort> port;
    // On failure the caller's pointer must stay empty; setup() is tried on a device that did open.
    EXPECT_EQ(plat::openSerialDevice(c.path, port), c.openResult);
    if (c.openResult == 0) {
        ASSERT_TRUE(port);
        EXPECT_EQ(port->setup(), c.setupResult);
    } else {
        EXPECT_FALSE(port);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SerialOpen,
    ::testing::Values(OpenCase{"Missing", "/dev/zlkvg-no-such-port", 2, 0},
                      OpenCase{"MissingFolder", "/nonexistent-dir/ttyS0", 2, 0},
                      // Not a terminal: it opens, but no line can be set up.
                      OpenCase{"NotATerminal", "/dev/null", 0, 31}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(SerialDevice, NumbersOutOfRange) {
    std::unique_ptr<plat::SerialPort> port;
    EXPECT_EQ(plat::openSerialPort(0, port), 87);
    EXPECT_EQ(plat::openSerialPort(9, port), 87);
    EXPECT_FALSE(port);
}

TEST(SerialDevice, SecondOpenFindsThePortInUse) {
    PtyPeer peer;
    std::unique_ptr<plat::SerialPort> first, second;
    ASSERT_EQ(plat::openSerialPort(1, first), 0);
    EXPECT_EQ(plat::openSerialPort(1, second), 32);
    // Giving up the first port frees the device, and the refused attempt before must not have left
    // it marked as in use.
    first.reset();
    EXPECT_EQ(plat::openSerialPort(1, second), 0);
}

TEST(SerialDevice, WriteThatDoesNotFitAtOnceArrivesWhole) {
    PtyPeer peer;
    std::unique_ptr<plat::SerialPort> port;
    ASSERT_EQ(plat::openSerialPort(1, port), 0);
    ASSERT_EQ(port->setup(), 0);
    // 256 KiB is far more than a terminal buffers, so write() has to go on in pieces while the
    // peer's thread drains the master.
    std::vector<uint8_t> data(256 * 1024);
    // The second term shifts the pattern from one 256-byte stretch to the next: byte 0 is 0x00 and
    // byte 256 is 0x01. A stretch lost or sent twice therefore shows in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 256);
    EXPECT_EQ(port->write(data.data(), data.size(), 10000), 0);
    // A finished write() means that the system has taken the bytes, not that the peer has read
    // them, hence the separate wait.
    EXPECT_TRUE(peer.waitReceived(data.size(), 20000));
    EXPECT_TRUE(peer.received() == data);
}

TEST(SerialDevice, WriteNobodyTakesEndsAtItsDeadline) {
    // A bare master instead of a PtyPeer, whose thread would read the bytes. Here nobody does, so
    // the buffer fills up and stays full.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::unique_ptr<plat::SerialPort> port;
    ASSERT_EQ(plat::openSerialDevice(::ptsname(master), port), 0);
    ASSERT_EQ(port->setup(), 0);
    std::vector<uint8_t> data(4 * 1024 * 1024, 0x55);
    const auto start = Clock::now();
    // Even when part of the data was taken, the call reports 1460 once the 300 ms are over.
    EXPECT_EQ(port->write(data.data(), data.size(), 300), 1460);
    EXPECT_GE(msSince(start), 300);
    port.reset();
    ::close(master);
}

TEST(SerialDevice, ReadWaitsUntilItsDeadline) {
    PtyPeer peer;
    std::unique_ptr<plat::SerialPort> port;
    ASSERT_EQ(plat::openSerialPort(1, port), 0);
    ASSERT_EQ(port->setup(), 0);
    peer.send({1, 2});
    uint8_t buf[5] = {};
    size_t got = 0;
    const auto start = Clock::now();
    // Five bytes are asked for and two are there: the call waits out its 200 ms, then returns 0
    // with got = 2. Running into the deadline is not an error for a read.
    EXPECT_EQ(port->read(buf, 5, 200, got), 0);
    EXPECT_GE(msSince(start), 200);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[1], 2);
    // Bytes that come while it waits are taken.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.send({7, 8, 9});
    });
    // Here the count is reached after about 50 ms, and the call may return well before its
    // deadline.
    EXPECT_EQ(port->read(buf, 3, 2000, got), 0);
    late.join();
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buf[2], 9);
}

TEST(SerialDevice, DiscardDropsPendingInput) {
    PtyPeer peer;
    std::unique_ptr<plat::SerialPort> port;
    ASSERT_EQ(plat::openSerialPort(1, port), 0);
    ASSERT_EQ(port->setup(), 0);
    peer.send({1, 2, 3});
    // The bytes must already wait on the port's side. Otherwise they could arrive after the
    // discard and be read below.
    ASSERT_TRUE(peer.waitDelivered(3, 10000));
    EXPECT_EQ(port->discardInput(), 0);
    uint8_t buf[1];
    size_t got = 0;
    EXPECT_EQ(port->read(buf, 1, 50, got), 0);
    EXPECT_EQ(got, 0u);
}

TEST(SerialDevice, PseudoTerminalHasNoModemLinesAndNoLineStatus) {
    PtyPeer peer;
    std::unique_ptr<plat::SerialPort> port;
    ASSERT_EQ(plat::openSerialPort(1, port), 0);
    ASSERT_EQ(port->setup(), 0);
    // The port is expected to report success although a pseudo-terminal has no such lines, so
    // callers need no special case for it.
    EXPECT_EQ(port->setRts(true), 0);
    EXPECT_EQ(port->setDtr(false), 0);
    const uint8_t byte = 0x41;
    ASSERT_EQ(port->write(&byte, 1, 500), 0);
    EXPECT_EQ(port->waitSent(500), 0);
    // Set up again: the device reports settings other than those asked.
    EXPECT_EQ(port->setup(), 0);
}

}  // namespace
