// The simulator's verdicts: telegrams that break a rule of the protocol,
// sent on purpose through the library's exports, each judged with the
// rule it breaks, and the line set up otherwise than the controller's.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "comm/vgcomm.h"
#include "sim/simulator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rule = sim::Verdict::Rule;

constexpr uint8_t kSingle = 0xFF, kFirst = 0, kMiddle = 1, kLast = 2, kEnd = 3, kFetch = 4;

// One telegram of station 1 as the header names it; the data is `length`
// bytes of a pattern.
struct Telegram {
    uint8_t sequence;
    uint8_t code;
    uint8_t kind = kSingle;
    uint8_t number = 0;
    uint16_t length = 0;
    Bytes data = {};  // in place of the pattern when given
};

const Telegram kConnect{0, 83};

Bytes longBlock() {
    Bytes image(1200);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 5 + 1);
    image[0] = image[1] = 0x5A;
    image[5] = 0x94;  // a fail-safe program block
    image[6] = 0x40;
    image[7] = 9;
    image[18] = static_cast<uint8_t>((image.size() / 4) >> 8);
    image[19] = static_cast<uint8_t>(image.size() / 4);
    return image;
}

class Verdicts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
        ASSERT_EQ(ifuOpenCommDevice(1), 0);
        ASSERT_EQ(ifuInitCommDevice(1), 0);
        sim.putBlock(0x40, 9, longBlock());  // its reply is fetched in two more fragments
    }
    void TearDown() override {
        ifuCloseCommDevice();
        sim.stop();
        ::unsetenv("ZLKVG_COM1");
    }

    // Sends the telegram and reads the reply; the frame as sent.
    Bytes send(const Telegram& t) {
        Bytes data = t.data;
        if (data.empty()) {
            data.resize(t.length);
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + 7);
        }
        std::array<uint8_t, 6> header{static_cast<uint8_t>(1 << 3 | t.sequence),
                                      static_cast<uint8_t>(data.size()),
                                      static_cast<uint8_t>(data.size() >> 8),
                                      t.code, t.kind, t.number};
        const Bytes frame = sim::encodeFrame(header.data(), data);
        EXPECT_EQ(ifuTelegSendEmpf(header.data(), data.empty() ? nullptr : data.data(), header.data(),
                                   dataIn.data()),
                  0);
        return frame;
    }

    // The descriptor of the open port, from CommInfo bytes 0-3.
    int portDescriptor() const {
        return CommInfo[0] | CommInfo[1] << 8 | CommInfo[2] << 16 | CommInfo[3] << 24;
    }

    sim::Simulator sim;
    std::array<uint8_t, 600> dataIn{};
};

TEST_F(Verdicts, EachBrokenRuleIsJudgedOnTheTelegramThatBreaksIt) {
    const Telegram read{1, 11, kSingle, 0, 2, {0x40, 9}};
    struct Case {
        const char* name;
        std::vector<Telegram> telegrams;  // after a connect telegram; the last breaks the rule
        Rule rule;
    };
    const Case cases[] = {
        // sequence numbers
        {"number 0 outside the connect", {{0, 85}}, Rule::Sequence},
        {"connect with data", {{0, 83, kSingle, 0, 2}}, Rule::Sequence},
        {"2 after the connect", {{2, 83}}, Rule::Sequence},
        {"number 3", {{1, 83}, {3, 83}}, Rule::Sequence},
        {"new telegram, old number", {{1, 83}, {1, 85}}, Rule::Sequence},
        {"repeat with other data", {{1, 12, kSingle, 0, 0, {0x80, 1}}, {1, 12, kSingle, 0, 0, {0x80, 2}}},
         Rule::Sequence},
        {"end telegram with the number of the request", {{1, 83}, {1, 83, kEnd}}, Rule::Sequence},
        // request fragments
        {"middle without a first", {{1, 10, kMiddle, 1, 512}}, Rule::Fragments},
        {"middle out of order", {{1, 10, kFirst, 3, 512}, {2, 10, kMiddle, 2, 512}}, Rule::Fragments},
        {"last before the middles", {{1, 10, kFirst, 2, 512}, {2, 10, kLast, 0, 10}}, Rule::Fragments},
        {"first under 512 bytes", {{1, 10, kFirst, 1, 500}}, Rule::Fragments},
        {"middle under 512 bytes", {{1, 10, kFirst, 2, 512}, {2, 10, kMiddle, 1, 100}}, Rule::Fragments},
        {"last with a number", {{1, 10, kFirst, 1, 512}, {2, 10, kLast, 1, 10}}, Rule::Fragments},
        {"last without data", {{1, 10, kFirst, 1, 512}, {2, 10, kLast, 0, 0}}, Rule::Fragments},
        {"last of another request", {{1, 10, kFirst, 1, 512}, {2, 11, kLast, 0, 2}}, Rule::Fragments},
        {"new request before the last", {{1, 10, kFirst, 1, 512}, {2, 83}}, Rule::Fragments},
        {"unknown kind", {{1, 83, 5}}, Rule::Fragments},
        // fetches
        {"fetch after a single reply", {{1, 83}, {2, 83, kFetch, 1}}, Rule::Fetch},
        {"fetch out of order", {read, {2, 11, kFetch, 2}}, Rule::Fetch},
        {"fetch past the last", {read, {2, 11, kFetch, 1}, {1, 11, kFetch, 2}, {2, 11, kFetch, 3}},
         Rule::Fetch},
        {"fetch with data", {read, {2, 11, kFetch, 1, 2}}, Rule::Fetch},
        {"fetch of another request", {read, {2, 85, kFetch, 1}}, Rule::Fetch},
        // end telegrams
        {"end with a number", {{1, 83}, {2, 83, kEnd, 1}}, Rule::EndTelegram},
        {"end with data", {{1, 83}, {2, 83, kEnd, 0, 4}}, Rule::EndTelegram},
        {"end of another request", {read, {2, 85, kEnd}}, Rule::EndTelegram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(kConnect);
        Bytes last;
        for (const Telegram& t : c.telegrams) last = send(t);
        const auto verdicts = sim.takeVerdicts();
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0].rule, c.rule) << describe(verdicts[0]);
        EXPECT_EQ(verdicts[0].frame, last) << describe(verdicts[0]);
    }

    // The same telegrams by the rules raise nothing.
    send(kConnect);
    send({1, 10, kFirst, 2, 512});
    send({2, 10, kMiddle, 1, 512});
    send({1, 10, kLast, 0, 1});
    send({2, 10, kEnd});
    send(read);
    send({2, 11, kFetch, 1});
    send({2, 11, kFetch, 1});  // a repeat keeps number and contents
    send({1, 11, kFetch, 2});
    send({2, 11, kEnd});
    EXPECT_TRUE(sim.verdicts().empty());
}

TEST(VerdictsBeforeConnect, RequestWithoutAConnectTelegram) {
    sim::Simulator sim;
    ASSERT_TRUE(sim.start());
    ::setenv("ZLKVG_COM1", sim.devicePath().c_str(), 1);
    ASSERT_EQ(ifuOpenCommDevice(1), 0);
    ASSERT_EQ(ifuInitCommDevice(1), 0);
    std::array<uint8_t, 6> header{0x09, 0, 0, 83, kSingle, 0};
    std::array<uint8_t, 512> dataIn{};
    EXPECT_EQ(ifuTelegSendEmpf(header.data(), nullptr, header.data(), dataIn.data()), 0);
    const auto verdicts = sim.takeVerdicts();
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].rule, Rule::Sequence);
    ifuCloseCommDevice();
    sim.stop();
    ::unsetenv("ZLKVG_COM1");
}

TEST_F(Verdicts, LineOtherThanTheControllersIsJudgedAtTheConnect) {
    send(kConnect);
    ASSERT_TRUE(sim.verdicts().empty());  // as the library sets the line up
    termios right{};
    ASSERT_EQ(::tcgetattr(portDescriptor(), &right), 0);
    struct Case {
        const char* name;
        std::function<void(termios&)> change;
    };
    const Case cases[] = {
        {"9600 baud", [](termios& t) { ::cfsetispeed(&t, B9600), ::cfsetospeed(&t, B9600); }},
        {"2 stop bits", [](termios& t) { t.c_cflag |= CSTOPB; }},
        {"odd parity", [](termios& t) { t.c_cflag |= PARODD; }},
        {"no parity", [](termios& t) { t.c_cflag &= ~PARENB, t.c_iflag &= ~INPCK; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        termios wrong = right;
        c.change(wrong);
        // The plain request, as the library makes it: a pseudo-terminal
        // does not keep parity, which tcsetattr would report.
        ASSERT_EQ(::ioctl(portDescriptor(), TCSETS, &wrong), 0);
        send(kConnect);
        const auto verdicts = sim.takeVerdicts();
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0].rule, Rule::Line) << describe(verdicts[0]);
        // Set up again by the library: the next connect is judged right.
        ASSERT_EQ(ifuInitCommDevice(1), 0);
        send(kConnect);
        EXPECT_TRUE(sim.verdicts().empty());
    }
}

}  // namespace
