// What follows a failed exchange: against a controller that knows a
// repeated telegram by its sequence number alone, the next request must
// get its own reply (or fail), never the reply to an earlier telegram.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "online_fixture.h"

namespace {

using online_test::blockImage;
using online_test::fault;
using online_test::LineFixture;
using sim::Fault;

sim::Config repeatBy(sim::RepeatBy mode) {
    sim::Config config;
    config.repeatBy = mode;
    return config;
}

// A simulator that answers a telegram with the number of the last one from
// its memory, whatever the telegram holds.
class AfterFailure : public LineFixture {
protected:
    AfterFailure() : LineFixture(repeatBy(sim::RepeatBy::SequenceNumber)) {}

    // One request with the exchange result returned as it is.
    uint16_t request(uint8_t code, const std::vector<uint8_t>& data, int16_t capacity) {
        std::fill(reply.begin(), reply.end(), 0xEE);
        return onlineRequest(code | kOptionRawResult, static_cast<int16_t>(data.size()), capacity,
                             data.empty() ? nullptr : data.data(), reply.data(), context);
    }
    bool replyIs(const std::vector<uint8_t>& expected) const {
        return record.replyLength == static_cast<int16_t>(expected.size()) &&
               std::equal(expected.begin(), expected.end(), reply.begin());
    }
};

TEST_F(AfterFailure, NextRequestConnectsAndGetsItsOwnReply) {
    const auto written = blockImage(0x20, 1, 40);
    const auto longBlock = blockImage(0x40, 9, 1200);
    struct Case {
        const char* name;
        Fault fault;
        uint8_t code;  // the request that fails
        std::vector<uint8_t> data;
        uint16_t result;
    };
    const Case cases[] = {
        // Every try of the write is lost on the way: nothing is stored.
        {"write lost", fault(Fault::Type::Silence, 5, 10), 10, blockImage(0x20, 2, 40), 30},
        // The write is carried out, its reply damaged; the first damaged
        // reply ends the exchange.
        {"write reply damaged", fault(Fault::Type::CorruptReply, 5, 10), 10, blockImage(0x20, 3, 40), 23},
        // The fetch of the second fragment of a long reply is lost.
        {"fetch lost", fault(Fault::Type::Silence, 5, 11, 4), 11, {0x40, 9}, 30},
    };
    connect();
    sim.putBlock(0x40, 9, longBlock);
    ASSERT_EQ(request(10, written, 1028), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state request before the failure: its reply is what the
        // controller would give again for its number.
        ASSERT_EQ(request(83, {}, 1026), 0);
        sim.inject(c.fault);
        EXPECT_EQ(request(c.code, c.data, 4096), c.result);
        sim.clearFaults();

        markFrames();
        EXPECT_EQ(request(11, {0x20, 1}, 4096), 0);
        EXPECT_EQ(record.replyCode, 0x8A);
        EXPECT_TRUE(replyIs(written)) << "received " << record.replyLength << " bytes";
        const auto frames = framesSinceMark();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].code(), 83);
        EXPECT_EQ(frames[0].sequence(), 0);
        EXPECT_EQ(frames[1].code(), 11);
        EXPECT_EQ(frames[1].sequence(), 1);
    }
}

// Every way a telegram can fail, on each kind of telegram of a request,
// in both modes.  Whatever the failed request gives, the request after it
// gets its own reply or fails; the simulator finds no broken rule.
enum class Failure { LostRequest, LostReply, DamagedReply, LateReply, WrongStation, WrongSequence, Repeat, Break };
enum class Shape { Single, Fragments, Fetched };

const char* nameOf(Failure f) {
    switch (f) {
    case Failure::LostRequest: return "lost request";
    case Failure::LostReply: return "lost reply";
    case Failure::DamagedReply: return "damaged reply";
    case Failure::LateReply: return "late reply";
    case Failure::WrongStation: return "wrong station";
    case Failure::WrongSequence: return "wrong sequence";
    case Failure::Repeat: return "0xC1";
    case Failure::Break: return "break";
    }
    return "?";
}

const char* nameOf(Shape s) {
    switch (s) {
    case Shape::Single: return "single telegram";
    case Shape::Fragments: return "fragments";
    case Shape::Fetched: return "fetched reply";
    }
    return "?";
}

void PrintTo(Failure f, std::ostream* out) { *out << nameOf(f); }
void PrintTo(Shape s, std::ostream* out) { *out << nameOf(s); }

class FailureTable : public AfterFailure, public ::testing::WithParamInterface<std::tuple<Failure, Shape>> {
protected:
    void TearDown() override {
        g_breakFlag = -1;
        AfterFailure::TearDown();
    }

    // The fault, five times over, on the telegrams of the request code and
    // fragment kind; a break comes as a Ctrl+C while the controller holds
    // its reply to the first of them.
    void injectOn(Failure failure, int code, int kind) {
        using T = Fault::Type;
        Fault f = fault(T::LoseReply, 5, code, kind);
        switch (failure) {
        case Failure::LostRequest: f.type = T::Silence; break;
        case Failure::LostReply: f.type = T::LoseReply; break;
        case Failure::DamagedReply: f.type = T::CorruptReply; break;
        case Failure::LateReply:
            f.type = T::LateReply;
            f.delayMs = 1200;  // past the time-out of 1 s
            break;
        case Failure::WrongStation: f.type = T::WrongStation; break;
        case Failure::WrongSequence: f.type = T::WrongSequence; break;
        case Failure::Repeat: f.type = T::RepeatRequest; break;
        case Failure::Break:
            f.type = T::LateReply;
            f.count = 1;
            f.delayMs = 300;
            breakOnFrame(code, kind);
            break;
        }
        sim.inject(f);
    }

    // Presses Ctrl+C once the simulator has the telegram.
    void breakOnFrame(int code, int kind) {
        const size_t before = sim.receivedFrames().size();
        breaker_ = std::thread([this, before, code, kind] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline) {
                const auto frames = sim.receivedFrames();
                for (size_t i = before; i < frames.size(); ++i)
                    if (frames[i].code() == code && frames[i].kind() == kind) {
                        g_breakFlag = 1;
                        return;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void joinBreaker() {
        if (breaker_.joinable()) breaker_.join();
    }

private:
    std::thread breaker_;
};

TEST_P(FailureTable, NextRequestGetsItsOwnReplyOrFails) {
    const auto [failure, shape] = GetParam();
    const auto next = blockImage(0x20, 1, 40);
    const auto shortBlock = blockImage(0x20, 3, 40);
    const auto longBlock = blockImage(0x20, 4, 1200);
    const auto fetched = blockImage(0x40, 9, 1200);
    sim.putBlock(0x20, 1, next);
    sim.putBlock(0x40, 9, fetched);

    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "interactive" : "not interactive");
        connect();
        setInteractive(interactive);
        sim.putBlock(0x20, 3, {});
        sim.putBlock(0x20, 4, {});

        // The request that meets the failure, and its own result.
        uint16_t result = 0;
        if (shape == Shape::Fetched) {
            injectOn(failure, 11, 4);
            result = request(11, {0x40, 9}, 4096);
            joinBreaker();
            if (result == 0) {
                EXPECT_TRUE(replyIs(fetched)) << "received " << record.replyLength;
            }
        } else {
            const auto& image = shape == Shape::Single ? shortBlock : longBlock;
            injectOn(failure, 10, shape == Shape::Single ? 0xFF : 2);
            result = request(10, image, 1028);
            joinBreaker();
            if (result == 0) {
                EXPECT_EQ(record.replyCode, 0xCB);
                EXPECT_EQ(sim.block(0x20, image[7]), image);
            }
        }
        sim.clearFaults();
        ASSERT_TRUE(sim.waitQuiet(100, 5000));
        // A break is the session's to clear once it has ended the
        // running function.
        connection.flagsB &= static_cast<uint8_t>(~(kConnAbortNext | kConnAbortRunning));
        g_breakFlag = -1;

        const uint16_t nextResult = request(11, {0x20, 1}, 4096);
        if (nextResult == 0) {
            EXPECT_EQ(record.replyCode, 0x8A);
            EXPECT_TRUE(replyIs(next)) << "a reply of " << record.replyLength << " bytes, code "
                                       << record.replyCode << ", after " << result;
        }
        for (const auto& v : sim.takeVerdicts()) ADD_FAILURE() << describe(v);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AfterFailure, FailureTable,
    ::testing::Combine(::testing::Values(Failure::LostRequest, Failure::LostReply, Failure::DamagedReply,
                                         Failure::LateReply, Failure::WrongStation, Failure::WrongSequence,
                                         Failure::Repeat, Failure::Break),
                       ::testing::Values(Shape::Single, Shape::Fragments, Shape::Fetched)),
    [](const ::testing::TestParamInfo<std::tuple<Failure, Shape>>& info) {
        std::string name = std::string(nameOf(std::get<0>(info.param))) + " " + nameOf(std::get<1>(info.param));
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
