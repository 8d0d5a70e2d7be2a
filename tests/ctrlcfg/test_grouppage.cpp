// The signal groups page on the configurator's page fixture: the group
// bytes and reactions loaded and stored, the results of assigning a point
// (with its pair partner), and the page driven by keys: the two views, the
// reaction list, releasing a group.
#include <gtest/gtest.h>

#include <array>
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

const plat::InputEvent kF7 = keyEvent(0, 65);
const plat::InputEvent kF8 = keyEvent(0, 66);

constexpr int kReactionByte = 10;
constexpr int kGroupByte = 42;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class GroupPage : public testing_support::OutputModulesFixture {
protected:
    void TearDown() override {
        g_currentSignalGroup = 0xFFFF;
        g_signalGroupPoint = 0;
        OutputModulesFixture::TearDown();
    }
    static void group(testing_support::SelectiveShutdownDb& db, int position, int point, uint8_t g) {
        db.setBytes.push_back({static_cast<uint16_t>(kGroupByte + 16 * position + point), g});
    }
    static void reaction(testing_support::SelectiveShutdownDb& db, int g, uint8_t r) {
        db.setBytes.push_back({static_cast<uint16_t>(kReactionByte + g), r});
    }
    uint8_t groupOf(int position, int point) const { return area_.signalGroupTable[pointIndex(position, point)]; }
    uint16_t reactionOf(int g) const { return pageWord(9 + g); }

    // Calls f with the keys fed; the messages shown at the waits.
    template <typename F>
    std::vector<uint16_t> withKeys(Keys keys, F f) {
        std::vector<uint16_t> shown;
        clearMessageLines();
        feedKeys(std::move(keys), [&](int) {
            if (lastMessageNumber() != 0 && (shown.empty() || shown.back() != lastMessageNumber()))
                shown.push_back(lastMessageNumber());
        });
        f();
        EXPECT_TRUE(allKeysTaken());
        return shown;
    }
    std::vector<uint16_t> run(Keys keys) {
        g_configSession.keyWord = 0;
        return withKeys(std::move(keys), [] { signalGroupsLoop(); });
    }
};

// DB data with group 1 (reaction 2) and group 2 (reaction 1) in use on the
// DO 16 (whose upper half repeats the lower), the DO 16 R, the DO 8 and the
// DI 16, and group 5 given a reaction but no point.
testing_support::SelectiveShutdownDb groupsDb() {
    testing_support::SelectiveShutdownDb db;
    auto set = [&](int k, uint8_t v) { db.setBytes.push_back({static_cast<uint16_t>(k), v}); };
    set(kReactionByte, 0);
    set(kReactionByte + 1, 2);
    set(kReactionByte + 2, 1);
    set(kReactionByte + 5, 3);
    auto point = [&](int position, int p, uint8_t g) { set(kGroupByte + 16 * position + p, g); };
    for (int p = 8; p < 16; ++p) point(0, p, 0xFE);  // TP 8: outputs 0-7
    for (int half = 0; half < 16; half += 8) {
        point(2, half + 0, 1);
        point(2, half + 1, 1);
        point(2, half + 2, 2);
    }
    point(4, 0, 2);
    point(6, 1, 1);
    for (int p = 8; p < 16; ++p) point(6, p, 0xFE);  // DO 8: outputs 0-7
    point(8, 15, 2);
    return db;
}

TEST_F(GroupPage, GroupsAndReactionsComeBackAsTheyWereAndUnusedGroupsLoseTheirReaction) {
    const testing_support::SelectiveShutdownDb db = groupsDb();
    load(db);
    EXPECT_EQ(groupOf(2, 2), 2);
    EXPECT_EQ(groupOf(0, 9), 0xFE);
    EXPECT_EQ(groupOf(1, 0), kGroupNotAssignable);  // slot 0's upper half has no points
    EXPECT_EQ(reactionOf(1), 2);
    EXPECT_EQ(reactionOf(5), 255);
    store();
    std::array<uint8_t, 330> expected{};
    for (int k = kReactionByte; k < kGroupByte; ++k) expected[k] = 0xFF;
    for (const auto& [k, v] : db.setBytes) expected[k] = v;
    expected[kReactionByte + 5] = 0xFF;
    for (int k = kReactionByte; k < 330; ++k) EXPECT_EQ(shutdownByte(k), expected[k]) << k;
}

// The DO 16 (position 2) repeats its points: its bytes 8-15 are written as
// a copy of bytes 0-7.  Stored bytes 8-15 that differ (group 1 named only
// there, point 9 in group 2) are read as the store will write them, so
// that the first save already writes what every later one does.
TEST_F(GroupPage, ARepeatedHalfThatDiffersIsReadAsItWillBeWritten) {
    testing_support::SelectiveShutdownDb db;
    reaction(db, 0, 0);
    reaction(db, 1, 1);
    reaction(db, 2, 2);
    for (int p = 8; p < 16; ++p) {
        group(db, 0, p, 0xFE);  // TP 8: outputs 0-7
        group(db, 6, p, 0xFE);  // DO 8: outputs 0-7
    }
    group(db, 2, 0, 2);
    group(db, 2, 8, 1);
    group(db, 2, 9, 2);
    load(db);
    EXPECT_EQ(groupOf(2, 8), 2);
    EXPECT_EQ(groupOf(2, 9), 0);
    EXPECT_EQ(reactionOf(1), 255);
    store();
    // Group 1 is named by no point: data word 5 holds group 0's reaction 0
    // and group 1's 0xFF.
    EXPECT_EQ(area_.ioTableB[5], 0xFF00);
    std::array<uint8_t, 330> expected{};
    for (int k = kReactionByte; k < kGroupByte; ++k) expected[k] = 0xFF;
    for (const auto& [k, v] : db.setBytes) expected[k] = v;
    expected[kReactionByte + 1] = 0xFF;
    expected[kGroupByte + 16 * 2 + 8] = 2;
    expected[kGroupByte + 16 * 2 + 9] = 0;
    for (int k = kReactionByte; k < 330; ++k) EXPECT_EQ(shutdownByte(k), expected[k]) << k;

    // Opened and saved again: the same bytes.
    testing_support::SelectiveShutdownDb saved;
    for (uint16_t w = 0; w < testing_support::kShutdownDbWords; ++w) saved.setWords.push_back({w, area_.ioTableB[w]});
    const std::vector<uint16_t> first(area_.ioTableB, area_.ioTableB + testing_support::kShutdownDbWords);
    load(saved);
    store();
    EXPECT_EQ(std::vector<uint16_t>(area_.ioTableB, area_.ioTableB + testing_support::kShutdownDbWords), first);
}

TEST_F(GroupPage, DamagedGroupBytesLoadAsNoGroup) {
    testing_support::SelectiveShutdownDb db = groupsDb();
    group(db, 2, 3, 37);    // above 31
    group(db, 2, 4, 0x3F);  // a test-pulse output's mark on an output that is none
    group(db, 8, 0, 0x85);
    load(db);
    EXPECT_EQ(groupOf(2, 3), 0);
    EXPECT_EQ(groupOf(2, 4), 0);
    EXPECT_EQ(groupOf(8, 0), 5);  // the byte's low six bits
}

TEST_F(GroupPage, AssigningGivesItsResults) {
    testing_support::SelectiveShutdownDb db = groupsDb();
    reaction(db, 3, 4);  // allowed on the DO 16 (S 0x1F), not on the DO 16 R (S 0xF)
    group(db, 2, 5, 3);
    group(db, 2, 13, 3);
    load(db);
    const struct {
        const char* what;
        uint16_t mode, point, group;
        Keys keys;
        uint16_t result;
    } cases[] = {
        {"a free output", 0, pointIndex(2, 3), 1, {}, 0},
        {"already in the group", 0, pointIndex(2, 0), 1, {}, 1},
        {"no point there", 0, pointIndex(6, 9), 1, {}, 3},
        {"a group without reaction", 0, pointIndex(2, 3), 7, {}, 6},
        {"in another group, N to 31", 0, pointIndex(2, 0), 2, {kNo, kEnter}, 9},
        {"reaction not allowed", 0, pointIndex(4, 1), 3, {}, 10},
        {"check only: another group", kAssignCheckOnly, pointIndex(2, 0), 2, {}, 2},
        {"check only: not allowed", kAssignCheckOnly, pointIndex(4, 1), 3, {}, 4},
        {"check only: both", kAssignCheckOnly, pointIndex(4, 0), 3, {}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t result = 0;
        withKeys(c.keys, [&] { result = assignSignalGroup(c.mode, c.point, c.group); });
        EXPECT_EQ(result, c.result);
    }
    // Nothing was written by the questions answered N or by the checks.
    EXPECT_EQ(groupOf(2, 0), 1);
    EXPECT_EQ(groupOf(4, 0), 2);
}

TEST_F(GroupPage, ThePairPartnerComesAlongOrThePairIsDissolved) {
    testing_support::SelectiveShutdownDb db = groupsDb();
    reaction(db, 3, 4);
    group(db, 2, 5, 3);
    group(db, 2, 13, 3);
    db.setWords.push_back({789, pointWord(2, 3)});
    db.setWords.push_back({790, pointWord(6, 3)});
    db.setWords.push_back({791, pointWord(2, 4)});
    db.setWords.push_back({792, pointWord(4, 4)});
    load(db);
    uint16_t result = 0;
    EXPECT_EQ(withKeys({}, [&] { result = assignSignalGroup(0, pointIndex(2, 3), 1); }), std::vector<uint16_t>{});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(groupOf(6, 3), 1);
    // Group 3's reaction is not allowed at the partner on the DO 16 R:
    // N to 33 keeps everything, Y dissolves the pair.
    EXPECT_EQ(withKeys({kNo, kEnter}, [&] { result = assignSignalGroup(0, pointIndex(2, 4), 3); }),
              std::vector<uint16_t>{msg::kDissolvePairsQuestion});
    EXPECT_EQ(result, 11);
    EXPECT_NE(findPairPartner(0, pointIndex(2, 4)), kNoPartner);
    withKeys({kYes, kEnter}, [&] { result = assignSignalGroup(0, pointIndex(2, 4), 3); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(findPairPartner(0, pointIndex(2, 4)), kNoPartner);
    EXPECT_EQ(groupOf(4, 4), 0);
}

TEST_F(GroupPage, EnterOnTheRowChoosesAReactionFromTheListAndGoesToTheGrid) {
    load(groupsDb());
    g_configSlot = 0;
    // Group 4: Enter opens the list, Down twice and Enter take type 2.
    run({kRight, kRight, kRight, kRight, kEnter, kDown, kDown, kEnter, kEsc});
    EXPECT_EQ(reactionOf(4), 2);
    EXPECT_TRUE(g_configPageMode & 0x0008);
    EXPECT_TRUE(contains(waitScreens[5], " 0 Group 0")) << waitScreens[5];
    // Esc in the list changes nothing and stays on the row.
    g_configPageMode = 0;
    g_configSlot = 6;
    run({kEnter, kEsc, kEsc});
    EXPECT_EQ(reactionOf(6), 255);
    EXPECT_FALSE(g_configPageMode & 0x0008);
}

TEST_F(GroupPage, KeysOnTheGridAndTheRow) {
    testing_support::SelectiveShutdownDb db = groupsDb();
    db.setWords.push_back({789, pointWord(2, 6)});
    db.setWords.push_back({790, pointWord(2, 14)});
    reaction(db, 4, 2);
    group(db, 8, 3, 4);
    load(db);
    g_configSlot = 4;
    g_currentSignalGroup = 4;
    g_signalGroupPoint = pointIndex(2, 6);
    // Tab to the grid (on the saved point), Enter assigns the point and its
    // partner, Left and Enter again gives 159; F7 back to the row.
    EXPECT_EQ(run({kTab, kEnter, kLeft, kEnter, kF7, kEsc}), std::vector<uint16_t>{msg::kAlreadyInGroup});
    EXPECT_EQ(groupOf(2, 6), 4);
    EXPECT_EQ(groupOf(2, 14), 4);
    EXPECT_FALSE(g_configPageMode & 0x0008);
    EXPECT_EQ(g_configSlot, 4);
    // The grid shows the current group as "X", others as "*".
    EXPECT_EQ(signalGroupGlyph(pointIndex(2, 6)), 'X');
    EXPECT_EQ(signalGroupGlyph(pointIndex(2, 0)), '*');
    EXPECT_EQ(signalGroupGlyph(pointIndex(2, 7)), '.');
    EXPECT_EQ(signalGroupGlyph(pointIndex(1, 0)), ' ');
    EXPECT_EQ(signalGroupGlyph(0x4000 | 4), '2');
    EXPECT_EQ(signalGroupGlyph(0x4000 | 6), '.');
    // F8 on the row releases group 4: its points and its reaction.
    run({kF8, kEsc});
    EXPECT_EQ(groupOf(2, 6), 0);
    EXPECT_EQ(groupOf(8, 3), 0);
    EXPECT_EQ(reactionOf(4), 255);
    g_currentSignalGroup = 0;
    EXPECT_EQ(signalGroupGlyph(0x2000 | 4), '.');
    // A group without reaction sends the grid back to the row with 679.
    g_currentSignalGroup = 4;
    g_configSlot = 4;
    EXPECT_EQ(run({kTab, kEnter, kEsc}), std::vector<uint16_t>{msg::kGroupWithoutReaction});
    EXPECT_FALSE(g_configPageMode & 0x0008);
}

TEST_F(GroupPage, EveryMessageAndHelpOfThePagesHasItsText) {
    for (uint16_t number : msg::kPairGroupMessages) {
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
    const std::string help = testing_support::readFile(std::string(ZLKVG_SOURCE_DIR) + "/data/JEHKX.TXT");
    for (uint16_t number : help::kPairGroupHelp)
        EXPECT_NE(help.find("\n@" + std::to_string(number) + " "), std::string::npos)
            << "JEHKX.TXT has no help text " << number;
    for (uint16_t r = 0; r < 16; ++r) EXPECT_NE(help.find("\n@" + std::to_string(groupReactionHelp(r)) + " "), std::string::npos);
}

}  // namespace
