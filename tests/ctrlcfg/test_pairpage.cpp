// The output pairs page on the configurator's page fixture: the pairing
// rules of the output kinds, pair numbers, partners and dissolving, the
// pair list's load and store (damaged words, the limit of the list), and
// the page driven by keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::pointIndex;
using testing_support::pointWord;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF8 = keyEvent(0, 66);
const plat::InputEvent kF9 = keyEvent(0, 67);

constexpr int kPairWord = 789;

class PairPage : public testing_support::OutputModulesFixture {
protected:
    void pairs(testing_support::SelectiveShutdownDb& db, const std::vector<std::pair<uint16_t, uint16_t>>& list) {
        int w = kPairWord;
        for (const auto& [a, b] : list) {
            db.setWords.push_back({static_cast<uint16_t>(w++), a});
            db.setWords.push_back({static_cast<uint16_t>(w++), b});
        }
    }
    uint8_t pairByte(int position, int point) const { return area_.outputPairTable[pointIndex(position, point)]; }
    // Runs the page with the keys from the point; the messages shown at
    // the waits.
    std::vector<uint16_t> run(uint16_t point, Keys keys) {
        std::vector<uint16_t> shown;
        g_configSlot = point;
        g_configSession.keyWord = 0;
        clearMessageLines();
        feedKeys(std::move(keys), [&](int) {
            if (lastMessageNumber() != 0 && (shown.empty() || shown.back() != lastMessageNumber()))
                shown.push_back(lastMessageNumber());
        });
        outputPairsLoop();
        EXPECT_TRUE(allKeysTaken());
        return shown;
    }
};

TEST_F(PairPage, TheOutputKindsDecideWhichOutputsPair) {
    load({});
    // Position 2 kind 2 (halves), 4 kind 3 (neighbours), 6 kind 4 (not
    // neighbours); position 0 has outputs but no kind; position 8 inputs.
    const struct {
        uint16_t a, b, bits;
    } cases[] = {
        {pointWord(2, 0), pointWord(2, 8), 0},
        {pointWord(2, 1), pointWord(2, 2), 0x0808},
        {pointWord(2, 9), pointWord(2, 15), 0x0808},
        {pointWord(4, 3), pointWord(4, 4), 0},
        {pointWord(4, 3), pointWord(4, 5), 0x1010},
        {pointWord(6, 1), pointWord(6, 3), 0},
        {pointWord(6, 1), pointWord(6, 2), 0x2020},
        {pointWord(2, 3), pointWord(4, 7), 0},    // different positions: no rule
        {pointWord(6, 0), pointWord(6, 9), 0x0300},  // DO 8 has no point 9
        {pointWord(0, 0), pointWord(2, 0), 0x0007},  // kind 0: not pairable
        {pointWord(8, 0), pointWord(2, 0), 0x0007},  // an input
        {0x3005, pointWord(2, 0), 0x0003},           // no such position
    };
    for (const auto& c : cases)
        EXPECT_EQ(ctrlcfg::checkOutputPair(c.a, c.b), c.bits) << std::hex << c.a << " " << c.b;
}

TEST_F(PairPage, PairNumbersWrapAfter250PastTheNumbersInUse) {
    load({});
    area_.outputPairTable[pointIndex(2, 0)] = 0;
    area_.outputPairTable[pointIndex(2, 8)] = 0;
    area_.outputPairTable[pointIndex(2, 1)] = 250;
    area_.outputPairTable[pointIndex(2, 9)] = 250;
    g_lastPairNumber = 248;
    EXPECT_EQ(newPairNumber(), 249);
    EXPECT_EQ(newPairNumber(), 1);  // 250 and 0 are used
    g_lastPairNumber = 0xFFFF;
    EXPECT_EQ(newPairNumber(), 1);
}

TEST_F(PairPage, DissolvingFreesBothAndCanSelectThePartner) {
    testing_support::SelectiveShutdownDb db;
    pairs(db, {{pointWord(2, 0), pointWord(2, 8)}});
    load(db);
    const uint16_t a = pointIndex(2, 0), b = pointIndex(2, 8);
    EXPECT_EQ(findPairPartner(0, a), b);
    EXPECT_EQ(findPairPartner(0, b), a);
    EXPECT_EQ(findPairPartner(a + 1, b), kNoPartner);  // the search starts at `start`
    EXPECT_EQ(findPairPartner(0, pointIndex(2, 1)), kNoPartner);

    unpairPoint(static_cast<uint16_t>(a | kUnpairCancelSelection | kUnpairSelectPartner));
    EXPECT_EQ(pairByte(2, 0), kPairFree);
    EXPECT_EQ(pairByte(2, 8), kPairFree);
    EXPECT_TRUE(g_configPageMode & 0x0004);
    EXPECT_EQ(g_outputPairSelection, b);
    // Again: only the selection goes.
    unpairPoint(static_cast<uint16_t>(a | kUnpairCancelSelection | kUnpairSelectPartner));
    EXPECT_FALSE(g_configPageMode & 0x0004);
    EXPECT_EQ(g_outputPairSelection, kPairFree);
}

TEST_F(PairPage, LoadingDropsBrokenAndDamagedPairsAndStoringWritesEachPairOnceLowerFirst) {
    testing_support::SelectiveShutdownDb db;
    pairs(db, {{pointWord(2, 8), pointWord(2, 0)},   // stored the other way round
               {pointWord(2, 1), pointWord(2, 2)},   // same half: dropped
               {0x3005, pointWord(2, 3)},            // no such point: dropped
               {pointWord(4, 3), pointWord(4, 4)},
               {pointWord(4, 4), pointWord(4, 5)},   // 4.4 is taken already: dropped
               {pointWord(4, 6), pointWord(4, 6)},   // a point with itself: dropped
               {pointWord(6, 0), pointWord(6, 7)}});
    load(db);
    EXPECT_EQ(pairByte(2, 1), kPairFree);
    EXPECT_EQ(pairByte(2, 3), kPairFree);
    EXPECT_EQ(pairByte(4, 5), kPairFree);
    EXPECT_EQ(pairByte(4, 6), kPairFree);
    EXPECT_EQ(pairByte(0, 0), kPairNone);
    store();
    const uint16_t expected[] = {pointWord(2, 0), pointWord(2, 8), pointWord(4, 3), pointWord(4, 4),
                                 pointWord(6, 0), pointWord(6, 7), 0xFFFF};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(area_.ioTableB[kPairWord + i], expected[i]) << i;
    for (int w = kPairWord + 6; w < 1023; ++w) EXPECT_EQ(area_.ioTableB[w], 0xFFFF) << w;
}

TEST_F(PairPage, TheDbHoldsEveryPairThePageAccepts) {
    load({});
    // 117 pairs fill the list (words 789-1022): the table is given them
    // straight on every point but those of the DO 16 (position 2), as no
    // shipped module set has that many outputs.
    std::vector<uint16_t> points;
    for (uint16_t i = 0; i < 288 && points.size() < 234; ++i)
        if (i / 16 != 2) points.push_back(i);
    for (size_t k = 0; k < points.size(); ++k) area_.outputPairTable[points[k]] = static_cast<uint8_t>(k / 2);
    std::vector<uint16_t> shown = run(pointIndex(2, 0), {kEnter, kRight, kRight, kRight, kRight, kRight, kRight,
                                                         kRight, kRight, kEnter, kEsc});
    EXPECT_EQ(shown, std::vector<uint16_t>{msg::kNoMoreRoom});
    EXPECT_EQ(pairByte(2, 8), kPairFree);
    store();
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_EQ(area_.ioTableB[kPairWord + k], static_cast<uint16_t>(points[k] / 16 << 8 | points[k] % 16)) << k;
    // One pair fewer, and the chosen output pairs.
    area_.outputPairTable[points[0]] = area_.outputPairTable[points[1]] = kPairFree;
    EXPECT_EQ(run(pointIndex(2, 8), {kEnter, kEsc}), std::vector<uint16_t>{});
    EXPECT_EQ(pairByte(2, 0), pairByte(2, 8));
}

TEST_F(PairPage, NineModulesOf32OutputsHoldNoMoreThan117PairsAndStoreEveryOne) {
    // DO 32 in every slot: 288 outputs, kind 2 in every position.  The DB
    // holds 117 pairs (words 789-1022) of outputs i and i + 8 of positions
    // 0-13 and of points 0-4 of position 14.
    testing_support::ConfigDb config = testing_support::outputModulesConfigDb();
    config.identPairs.fill(testing_support::kModuleDo32);
    std::vector<std::pair<uint16_t, uint16_t>> list;
    for (int position = 0; position <= 14; ++position)
        for (int i = 0; i < (position < 14 ? 8 : 5); ++i) list.push_back({pointWord(position, i), pointWord(position, i + 8)});
    ASSERT_EQ(list.size(), 117u);
    testing_support::SelectiveShutdownDb db;
    pairs(db, list);
    load(config, db);
    ASSERT_EQ(g_configSession.prepResult, 0);
    // The 118th pair, 14.5 with 14.13, is refused.
    EXPECT_EQ(run(pointIndex(14, 5), {kEnter, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kEnter,
                                      kEsc}),
              std::vector<uint16_t>{msg::kNoMoreRoom});
    EXPECT_EQ(pairByte(14, 5), kPairFree);
    EXPECT_EQ(pairByte(14, 13), kPairFree);
    store();
    for (size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(area_.ioTableB[kPairWord + 2 * k], list[k].first) << k;
        EXPECT_EQ(area_.ioTableB[kPairWord + 2 * k + 1], list[k].second) << k;
    }
    EXPECT_EQ(area_.ioTableB[1023], 0xFFFF);
}

TEST_F(PairPage, EnterTwicePairsAndTheRulesRefuseWithTheirMessages) {
    load({});
    // DO 16 R (slot 2, kind 3): 64 + 3 and 64 + 5 are no neighbours.
    EXPECT_EQ(run(pointIndex(4, 3), {kEnter, kRight, kRight, kEnter, kEsc}),
              std::vector<uint16_t>{msg::kPairNotNeighbours});
    EXPECT_EQ(pairByte(4, 3), kPairFree);
    EXPECT_TRUE(g_configPageMode & 0x0004);  // still chosen
    EXPECT_NE(waitScreens.back().find("must be neighbours."), std::string::npos) << waitScreens.back();
    EXPECT_EQ(waitScreens.back().find('%'), std::string::npos) << waitScreens.back();
    EXPECT_EQ(run(pointIndex(4, 3), {kEnter, kEsc}), std::vector<uint16_t>{msg::kAlreadyFirstOfPair});
    EXPECT_EQ(run(pointIndex(4, 4), {kEnter, kEsc}), std::vector<uint16_t>{});
    EXPECT_LT(pairByte(4, 3), 251);
    EXPECT_EQ(pairByte(4, 3), pairByte(4, 4));
    EXPECT_FALSE(g_configPageMode & 0x0004);
    // An input, and Enter on a paired output answered N to 34.
    EXPECT_EQ(run(pointIndex(8, 0), {kEnter, kEsc}), std::vector<uint16_t>{157});
    EXPECT_EQ(run(pointIndex(4, 4), {kEnter, kNo, kEnter, kEsc}), std::vector<uint16_t>{msg::kDissolvePairQuestion});
    EXPECT_EQ(pairByte(4, 3), pairByte(4, 4));
    // Y to 34: the pair goes and the output is chosen as the first of a
    // new one, which its right neighbour completes.
    EXPECT_EQ(run(pointIndex(4, 4), {kEnter, kYes, kEnter, kEsc}), std::vector<uint16_t>{msg::kDissolvePairQuestion});
    EXPECT_EQ(pairByte(4, 3), kPairFree);
    EXPECT_TRUE(g_configPageMode & 0x0004);
    EXPECT_EQ(g_outputPairSelection, pointIndex(4, 4));
    EXPECT_EQ(run(pointIndex(4, 5), {kEnter, kEsc}), std::vector<uint16_t>{});
    EXPECT_LT(pairByte(4, 4), 251);
    EXPECT_EQ(pairByte(4, 4), pairByte(4, 5));
}

TEST_F(PairPage, F8FreesThePairAndChoosesThePartnerThenCancelsTheChoice) {
    testing_support::SelectiveShutdownDb db;
    pairs(db, {{pointWord(6, 1), pointWord(6, 5)}});
    load(db);
    run(pointIndex(6, 1), {kF8, kEsc});
    EXPECT_EQ(pairByte(6, 1), kPairFree);
    EXPECT_EQ(pairByte(6, 5), kPairFree);
    EXPECT_TRUE(g_configPageMode & 0x0004);
    EXPECT_EQ(g_outputPairSelection, pointIndex(6, 5));
    run(pointIndex(6, 1), {kF8, kEsc});
    EXPECT_FALSE(g_configPageMode & 0x0004);
}

TEST_F(PairPage, OpenedAtALocationItsFieldNamesThePairThere) {
    testing_support::SelectiveShutdownDb db;
    pairs(db, {{pointWord(6, 0), pointWord(6, 2)}});
    load(db);
    // An earlier visit left the page's cursor elsewhere.
    run(pointIndex(4, 1), {kRight, kEsc});
    // Opened at the pair (as a check line or the link report opens it).
    g_configSlot = pointIndex(6, 0);
    g_configSession.keyWord = kKeyOpenPage;
    feedKeys({kEsc});
    outputPairsLoop();
    EXPECT_TRUE(allKeysTaken());
    EXPECT_NE(waitScreens.back().find("[A3.00,A3.02]"), std::string::npos) << waitScreens.back();
}

TEST_F(PairPage, TheGridShowsFreePairedChosenAndUnpairableOutputs) {
    testing_support::SelectiveShutdownDb db;
    pairs(db, {{pointWord(2, 0), pointWord(2, 8)}});
    load(db);
    g_outputPairSelection = pointIndex(4, 2);
    g_configPageMode = 0x0004;
    const struct {
        uint16_t point;
        uint8_t glyph;
    } cases[] = {{pointIndex(0, 0), ' '}, {pointIndex(8, 0), ' '}, {pointIndex(2, 1), '.'},
                 {pointIndex(2, 0), '*'}, {pointIndex(4, 2), 'X'}, {pointIndex(6, 9), ' '}};
    for (const auto& c : cases) EXPECT_EQ(outputPairGlyph(c.point), c.glyph) << c.point;
    g_configPageMode = 0x1000;
    const uint8_t n = pairByte(2, 0);
    EXPECT_EQ(outputPairGlyph(pointIndex(2, 0)), "0123456789abcdefghijklmnopqrstuv"[n % 32]);
}


TEST_F(PairPage, OutputsInDifferentGroupsEndInOneGroupBeforeTheyPair) {
    testing_support::SelectiveShutdownDb db;
    auto set = [&](int k, uint8_t v) { db.setBytes.push_back({static_cast<uint16_t>(k), v}); };
    set(10, 0);
    set(11, 2);  // group 1, reaction 2
    set(12, 1);  // group 2, reaction 1
    set(42 + 16 * 2 + 1, 1);
    set(42 + 16 * 2 + 9, 1);  // the DO 16 repeats its lower half
    set(42 + 16 * 6 + 3, 2);
    set(42 + 16 * 6 + 5, 2);
    load(db);
    auto group = [&](int position, int point) { return area_.signalGroupTable[pointIndex(position, point)]; };
    // First DO 16 point 1 (group 1), then DO 8 point 3 (group 2): N to 31
    // leaves both as they were, unpaired.
    g_configSlot = pointIndex(2, 1);
    EXPECT_EQ(run(pointIndex(2, 1), {kEnter, kEsc}), std::vector<uint16_t>{});
    EXPECT_EQ(run(pointIndex(6, 3), {kEnter, kNo, kEnter, kEsc}), std::vector<uint16_t>{msg::kMoveToGroupQuestion});
    EXPECT_EQ(group(2, 1), 1);
    EXPECT_EQ(pairByte(6, 3), kPairFree);
    // Y: the first output joins the second's group, and they pair.
    EXPECT_EQ(run(pointIndex(6, 3), {kEnter, kYes, kEnter, kEsc}), std::vector<uint16_t>{msg::kMoveToGroupQuestion});
    EXPECT_EQ(group(2, 1), 2);
    EXPECT_EQ(group(6, 3), 2);
    EXPECT_EQ(pairByte(2, 1), pairByte(6, 3));
    // An output without a group joins its partner's.
    run(pointIndex(2, 2), {kEnter, kEsc});
    run(pointIndex(6, 5), {kEnter, kEsc});
    EXPECT_EQ(group(2, 2), 2);
    EXPECT_EQ(pairByte(2, 2), pairByte(6, 5));
}

}  // namespace
