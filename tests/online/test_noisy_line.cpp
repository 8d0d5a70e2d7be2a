// A long run of mixed requests over a line that loses or damages about one
// byte in a hundred in both directions, against a controller that knows
// repeats by the whole telegram and one that knows them by number alone.
// Every request either fails, and says so, or gives exactly what the
// controller holds.  The damage follows a fixed seed.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "online_fixture.h"

namespace {

using online_test::blockImage;
using online_test::LineFixture;

constexpr int kRequests = 100;
constexpr uint8_t kType = 0x20;  // program blocks 1 to 6
constexpr int kBlocks = 6;
constexpr uint32_t kSeed = 61101;

sim::Config noisy(sim::RepeatBy mode) {
    sim::Config config;
    config.repeatBy = mode;
    config.damagePerByte = 0.01;
    config.damageSeed = kSeed;
    return config;
}

class NoisyLine : public LineFixture, public ::testing::WithParamInterface<sim::RepeatBy> {
protected:
    NoisyLine() : LineFixture(noisy(GetParam())) {}

    // One request outside interactive mode, quiet, with the exchange result.
    uint16_t request(uint8_t code, const std::vector<uint8_t>& data) {
        std::fill(reply.begin(), reply.end(), 0xEE);
        return onlineRequest(code | kOptionRawResult | kOptionNoEvaluation, static_cast<int16_t>(data.size()),
                             4096, data.empty() ? nullptr : data.data(), reply.data(), context);
    }
    std::vector<uint8_t> received() const {
        return {reply.begin(), reply.begin() + std::max<int16_t>(record.replyLength, 0)};
    }

    // A directory with its entries in the order of their numbers (the
    // controller lists its blocks in the order they came).
    static std::vector<uint8_t> byNumber(std::vector<uint8_t> d) {
        std::vector<std::pair<uint8_t, uint8_t>> entries;
        for (size_t at = 2; at + 1 < d.size(); at += 2) entries.emplace_back(d[at], d[at + 1]);
        std::sort(entries.begin(), entries.end());
        for (size_t i = 0; i < entries.size(); ++i) {
            d[2 + 2 * i] = entries[i].first;
            d[3 + 2 * i] = entries[i].second;
        }
        return d;
    }

    // The directory the controller holds: the free share of its 64 KiB,
    // a spare byte, the blocks in the order of their numbers.
    std::vector<uint8_t> directory() const {
        size_t used = 0;
        std::vector<uint8_t> entries;
        for (int n = 1; n <= kBlocks; ++n)
            if (auto image = sim.block(kType, static_cast<uint8_t>(n))) {
                used += image->size();
                entries.insert(entries.end(), {kType, static_cast<uint8_t>(n)});
            }
        std::vector<uint8_t> d{static_cast<uint8_t>(100 - used * 100 / 65536), 0};
        d.insert(d.end(), entries.begin(), entries.end());
        return d;
    }
};

TEST_P(NoisyLine, EveryRequestGetsWhatTheControllerHoldsOrFails) {
    std::vector<uint8_t> state(32, 0);
    state[0] = 1;  // a fail-safe controller, stopped
    std::mt19937 choose(kSeed);
    std::map<std::string, int> done, failed;
    std::vector<std::string> wrong;  // requests that reported success with another reply

    // The connect telegram may meet the damage too.
    for (int tries = 0; connectController(connection, 1, context) != kConnectDone; ++tries)
        ASSERT_LT(tries, 10);
    for (int i = 0; i < kRequests; ++i) {
        const int op = static_cast<int>(choose() % 5);
        const uint8_t number = static_cast<uint8_t>(1 + choose() % kBlocks);
        const auto before = sim.block(kType, number);
        std::string name;
        std::string fault;
        uint16_t result = 0;
        switch (op) {
        case 0:
            name = "state";
            result = request(83, {});
            if (result == 0 && (record.replyCode != 0x8A || received() != state)) fault = "not the state";
            break;
        case 1: {
            name = "write";
            auto image = blockImage(kType, number, 40 + 4 * (choose() % 20));
            image[8] = static_cast<uint8_t>(i);  // each write its own image
            result = request(10, image);
            if (result == 0 && (record.replyCode != 0xCB || sim.block(kType, number) != image))
                fault = "not stored as written";
            break;
        }
        case 2:
            name = "read";
            result = request(11, {kType, number});
            if (result == 0 && (before ? record.replyCode != 0x8A || received() != *before
                                       : record.replyCode != 0x8B || record.replyLength != 0))
                fault = "not the block held";
            break;
        case 3:
            name = "directory";
            result = request(85, {});
            if (result == 0 && (record.replyCode != 0x8A || byNumber(received()) != directory()))
                fault = "not the directory held";
            break;
        case 4:
            name = "delete";
            result = request(12, {kType, number});
            if (result == 0 && (record.replyCode != (before ? 0x8A : 0x8B) || sim.block(kType, number)))
                fault = "not deleted as told";
            break;
        }
        ++(result == 0 ? done : failed)[name];
        if (!fault.empty()) {
            std::ostringstream text;
            text << "request " << i << ", " << name << " of block " << int(number) << ": " << fault
                 << " (reply code " << std::hex << record.replyCode << std::dec << ", " << record.replyLength
                 << " bytes)";
            wrong.push_back(text.str());
        }
        ASSERT_TRUE(sim.waitQuiet(20, 5000));
    }

    for (const auto& w : wrong) ADD_FAILURE() << w;
    EXPECT_EQ(wrong.size(), 0u) << "silently wrong requests";
    std::ostringstream summary;
    int doneCount = 0;
    for (const auto& [name, n] : done) summary << name << " " << n << " done, " << failed[name] << " failed; ";
    for (const auto& [name, n] : done) doneCount += n;
    RecordProperty("requests", summary.str());
    // The line was damaged enough to make every kind of request fail at
    // least once, and clean enough to let each kind, and most requests,
    // through.
    for (const char* kind : {"state", "write", "read", "directory", "delete"}) {
        EXPECT_GT(failed[kind], 0) << kind << ": " << summary.str();
        EXPECT_GT(done[kind], 0) << kind << ": " << summary.str();
    }
    EXPECT_GT(doneCount, kRequests / 2) << summary.str();
}

// Blocks written in three fragments each (first, middle, last) over a line
// that damages about two bytes in a thousand: a damaged fragment is
// answered with a repeat and sent again whole, which the controller takes
// as the fragment it continues, with no verdict on the exchange.  Every
// write either fails, and says so, or stores the block as written.
class NoisyFragments : public LineFixture {
protected:
    static sim::Config damaged() {
        sim::Config config;
        config.damagePerByte = 0.002;
        config.damageSeed = 21;
        return config;
    }
    NoisyFragments() : LineFixture(damaged()) {}
};

TEST_F(NoisyFragments, TheRepeatOfADamagedFragmentContinuesTheRequest) {
    constexpr int kWrites = 30;
    for (int tries = 0; connectController(connection, 1, context) != kConnectDone; ++tries)
        ASSERT_LT(tries, 10);
    int stored = 0;
    for (int i = 0; i < kWrites; ++i) {
        const uint8_t number = static_cast<uint8_t>(1 + i % kBlocks);
        auto image = blockImage(kType, number, 1200);
        image[8] = static_cast<uint8_t>(i);
        std::fill(reply.begin(), reply.end(), 0xEE);
        const uint16_t result = onlineRequest(10 | kOptionRawResult | kOptionNoEvaluation,
                                              static_cast<int16_t>(image.size()), 4096, image.data(), reply.data(),
                                              context);
        if (result == 0) {
            EXPECT_EQ(record.replyCode, 0xCB) << "write " << i;
            EXPECT_EQ(sim.block(kType, number), image) << "write " << i;
            ++stored;
        }
        ASSERT_TRUE(sim.waitQuiet(20, 5000));
    }
    // The damage met middle fragments: frames of the workstation that did
    // not come whole, with the middle kind in their header.
    int damagedMiddles = 0;
    for (const sim::Event& e : sim.log()) {
        if (e.kind != sim::Event::Kind::Received || e.bytes.size() < 9) continue;
        sim::Frame f;
        std::copy(e.bytes.begin() + 1, e.bytes.begin() + 7, f.header);
        f.data.assign(e.bytes.begin() + 7, e.bytes.end() - 2);
        const bool whole = e.bytes.back() == 0x0D && e.bytes[e.bytes.size() - 2] == sim::frameChecksum(f.header, f.data);
        if (!whole && f.kind() == 1) ++damagedMiddles;
    }
    EXPECT_GT(damagedMiddles, 0);
    EXPECT_GT(stored, kWrites / 2);
    for (const sim::Verdict& v : sim.takeVerdicts()) ADD_FAILURE() << sim::describe(v);
}

INSTANTIATE_TEST_SUITE_P(Repeats, NoisyLine,
                         ::testing::Values(sim::RepeatBy::WholeTelegram, sim::RepeatBy::SequenceNumber),
                         [](const ::testing::TestParamInfo<sim::RepeatBy>& info) {
                             return info.param == sim::RepeatBy::WholeTelegram ? std::string("ByWholeTelegram")
                                                                               : std::string("ByNumber");
                         });

}  // namespace
