// What follows a failed exchange: against a controller that knows a
// repeated telegram by its sequence number alone, the next request must
// get its own reply (or fail), never the reply to an earlier telegram.
#include <gtest/gtest.h>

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

}  // namespace
