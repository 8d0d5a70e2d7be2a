// The test pulse page on the configurator's page fixture: the pulse masks
// loaded from DB002 and stored back unchanged (and the compact type's
// word), a damaged pulse number, the conflicts of an assignment and their
// messages, deleting, the next pulse module, undo, and the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::ConfigDb;

// The DI 32 P of slot 2: points 64-95; the TP 8 of slot 0: pulse outputs
// at points 0-7.
constexpr uint16_t kPoint = 64;

class PulsePage : public testing_support::ConfigSessionFixture {
protected:
    void project(ConfigDb db) {
        prepare(db);
        // No output pairs, every point in group 0.
        std::fill(std::begin(area_.outputPairTable), std::end(area_.outputPairTable), 0xFF);
        std::fill(std::begin(area_.signalGroupTable), std::end(area_.signalGroupTable), 0);
        emptyUndoJournal();
        g_configPageMode = 0x0001;  // on the inputs
    }
    uint8_t at(int i) const { return area_.pulseTable[i]; }
    // Enter on the point with the pulse current, a question answered with
    // the answer ('y' or 'n'; 0 none asked): the message shown (0 none).
    uint16_t enter(uint16_t point, uint16_t pulse, char answer = 0) {
        g_configMaskSel = pulse;
        g_configSlot = point;
        clearMessageLines();
        uint16_t asked = 0;
        if (answer != 0)
            feedKeys({answer == 'y' ? kYes : kNo, kEnter}, [&](int) { asked = lastMessageNumber(); });
        pulsePageKey(kKeyEnter);
        EXPECT_TRUE(allKeysTaken());
        return asked != 0 ? asked : lastMessageNumber();
    }
};

TEST_F(PulsePage, MasksLoadAndStoreUnchanged) {
    ConfigDb db = testing_support::modularConfigDb();
    testing_support::setPulseMask(db, 4, 0, 0x0003);
    testing_support::setPulseMask(db, 5, 2, 0x8001);
    db.setWords.push_back({550, 0x0002});
    project(db);
    EXPECT_EQ(at(64), 0);
    EXPECT_EQ(at(80), 2);
    EXPECT_EQ(at(0), 0x10) << "pulse output 0 feeds the first class";
    EXPECT_EQ(at(1), ' ');
    EXPECT_EQ(g_configMaskSel, 2) << "the pulse of the last assignment";
    EXPECT_EQ(g_configPageValue, 80);
    const std::vector<uint16_t> image(area_.ioPointTable + 550, area_.ioPointTable + 839);
    storePulseTable();
    EXPECT_EQ(std::vector<uint16_t>(area_.ioPointTable + 550, area_.ioPointTable + 839), image);
}

TEST_F(PulsePage, ACompactTypeFeedsItsSixInputsFromT0AndT1) {
    ConfigDb db = testing_support::compactConfigDb();
    db.setWords.push_back({544, 0x0201});
    project(db);
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(1), 1);
    EXPECT_EQ(at(2), ' ');
    EXPECT_EQ(at(288), 0x10);
    EXPECT_EQ(at(289), 0x11);
    g_configMaskSel = 0;
    g_configSlot = 2;
    pulsePageKey(kKeyEnter);
    storePulseTable();
    EXPECT_EQ(area_.ioPointTable[544], 0x0205);
    EXPECT_EQ(area_.ioPointTable[550], 0xFFFF);
    for (int w = 551; w < 839; ++w) ASSERT_EQ(area_.ioPointTable[w], 0) << w;
}

TEST_F(PulsePage, ADamagedPulseWordLoadsOnlyWhatTheModuleHas) {
    ConfigDb db = testing_support::modularConfigDb();
    // Word 550 names position 40 and pulse 20; the TP 8 has pulses 0-7, so
    // a mask of pulse 12 feeds nothing.
    testing_support::setPulseMask(db, 4, 12, 0x0001);
    testing_support::setPulseMask(db, 4, 3, 0x0004);
    db.setWords.push_back({550, 0x2814});
    project(db);
    EXPECT_EQ(pageWord(pagestate::kPulsePosition) & 0xFF, 0) << "the module's own position";
    EXPECT_EQ(at(64), '"');
    EXPECT_EQ(at(66), 3);
    storePulseTable();
    EXPECT_EQ(area_.ioPointTable[550], 0x0003);
    EXPECT_EQ(area_.ioPointTable[551 + 64 + 12], 0);
}

TEST_F(PulsePage, TheConflictsOfAnAssignmentGiveTheirMessages) {
    project(testing_support::modularConfigDb());
    const struct {
        const char* what;
        uint16_t point;
        uint16_t pulse;
        char answer;
        uint16_t message;
        uint8_t fed;  // the point's byte afterwards
    } steps[] = {
        {"a free input", kPoint, 0, 0, 0, 0},
        {"again", kPoint, 0, 0, 37, 0},
        {"its neighbour", kPoint + 1, 0, 0, 582, 0},
        {"fed by another pulse", kPoint, 1, 'y', 36, 1},
        {"declined", kPoint, 2, 'n', 36, 1},
        {"a free input in another group", kPoint + 4, 1, 0, 0, 1},
        {"in another group only", kPoint + 4, 1, 'n', 31, 1},
        {"another pulse and group", kPoint + 4, 2, 'n', 30, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.message == 31) area_.signalGroupTable[kPoint + 4] = 3;
        EXPECT_EQ(enter(s.point, s.pulse, s.answer), s.message);
        EXPECT_EQ(at(s.point), s.fed);
    }
    EXPECT_EQ(at(1), 0x11);
    // An output pair in the pulse's group of eight: 33, and the pair goes.
    area_.outputPairTable[3] = 7;
    area_.outputPairTable[5] = 7;
    std::string whileAsked;
    g_configMaskSel = 2;
    g_configSlot = kPoint + 8;
    clearMessageLines();
    feedKeys({kYes, kEnter}, [&](int) {
        if (whileAsked.empty()) whileAsked = console.screenText();
    });
    pulsePageKey(kKeyEnter);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_NE(whileAsked.find("Test pulses conflict :"), std::string::npos) << whileAsked;
    EXPECT_NE(whileAsked.find("Output pair part of the same group-of-eight"), std::string::npos) << whileAsked;
    EXPECT_EQ(console.screenText().find("Test pulses conflict :"), std::string::npos) << "the list goes with the answer";
    EXPECT_EQ(at(kPoint + 8), 2);
    // The output-pair page dissolves the pair; here it is gone by hand.
    area_.outputPairTable[3] = 0xFF;
    area_.outputPairTable[5] = 0xFF;
    // A second-class input on an output of the first class: 583.
    area_.pulseTable[kPoint + 10] = '#';
    EXPECT_EQ(enter(kPoint + 10, 2), 583);
    EXPECT_EQ(at(kPoint + 10), '#');
    EXPECT_EQ(enter(kPoint + 20 + 128, 2), 157) << "not a pulsed input";
}

// Yes to 31 or 30 moves the input into its pulse output's signal group at
// once: the question is asked once.
TEST_F(PulsePage, YesToAGroupQuestionMovesTheInputWithoutAskingAgain) {
    project(testing_support::modularConfigDb());
    area_.pageState.word[9] = 0;  // group 0, the outputs' group, has reaction 0
    const uint16_t input = kPoint + 4;
    EXPECT_EQ(enter(input, 1), 0);
    const struct {
        const char* what;
        uint16_t pulse;
        uint16_t message;
    } steps[] = {
        {"the same pulse, another group", 1, msg::kPulseOtherGroupOnlyQuestion},
        {"another pulse and group", 2, msg::kPulseOtherPulseAndGroupQuestion},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        area_.signalGroupTable[input] = 3;
        EXPECT_EQ(enter(input, s.pulse, 'y'), s.message);
        EXPECT_EQ(at(input), s.pulse);
        EXPECT_EQ(area_.signalGroupTable[input], 0);
    }
}

TEST_F(PulsePage, DeletingTheLastInputFreesItsOutputAndF3TakesBackTheLastEnter) {
    project(testing_support::modularConfigDb());
    enter(kPoint, 0);
    enter(kPoint + 2, 0);
    enter(kPoint + 4, 1);
    g_configSlot = kPoint + 4;
    pulsePageKey(kKeyF8);
    EXPECT_EQ(at(kPoint + 4), '"');
    EXPECT_EQ(at(1), ' ') << "pulse 1 feeds nothing more";
    g_configSlot = kPoint;
    pulsePageKey(kKeyDel);
    EXPECT_EQ(at(0), 0x10) << "pulse 0 still feeds an input";
    // F3: the last Enter with the later deletions.
    undoAllChanges(0);
    EXPECT_EQ(at(kPoint), 0);
    EXPECT_EQ(at(kPoint + 2), 0);
    EXPECT_EQ(at(kPoint + 4), '"');
    EXPECT_EQ(at(1), ' ');
    // F8 on a pulse output frees every input it feeds.
    g_configPageMode = 0;
    g_configSlot = 0;
    pulsePageKey(kKeyF8);
    EXPECT_EQ(at(0), ' ');
    EXPECT_EQ(at(kPoint), '"');
    EXPECT_EQ(at(kPoint + 2), '"');
}

TEST_F(PulsePage, F5WithOnePulseModuleComesBackToIt) {
    ConfigDb db = testing_support::modularConfigDb();
    testing_support::setPulseMask(db, 4, 3, 0x0010);
    db.setWords.push_back({550, 0x0003});
    project(db);
    pulsePageKey(kKeyF5);
    EXPECT_EQ(pageWord(pagestate::kPulsePosition) & 0xFF, 0);
    EXPECT_EQ(at(kPoint + 4), 3);
    EXPECT_EQ(at(3), 0x13);
}

TEST_F(PulsePage, CellsShowTheCurrentPulseOthersAndTheirNumbersUnderF9) {
    project(testing_support::modularConfigDb());
    enter(kPoint, 0);
    enter(kPoint + 2, 5);
    g_configMaskSel = 0;
    const struct {
        uint16_t cell;
        char glyph;
        char withNumbers;
    } cells[] = {
        {kPoint, 'X', 'X'},   {kPoint + 2, '*', '5'}, {kPoint + 1, '.', '.'}, {32, ' ', ' '},
        {0, ' ', ' '},        {0x1000 | 0, 'X', 'X'},  {0x1000 | 5, '*', '5'}, {0x1000 | 6, '.', '.'},
        {0x1000 | 9, ' ', ' '},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.cell);
        g_configPageMode = 0x0001;
        EXPECT_EQ(pulseCellGlyph(c.cell), c.glyph);
        g_configPageMode = 0x1001;
        EXPECT_EQ(pulseCellGlyph(c.cell), c.withNumbers);
    }
    // The cursor on the pulse outputs stops at their ends.
    g_configPageMode = 0;
    g_configMaskSel = 7;
    movePulseCursor(kKeyRight);
    EXPECT_EQ(g_configSlot, 7);
    movePulseCursor(kKeyLeft);
    EXPECT_EQ(g_configMaskSel, 6);
}

TEST_F(PulsePage, EveryMessageOfThePageHasItsText) {
    // 31 and 33 are the signal-group page's questions, which it checks.
    for (uint16_t number : msg::kPulsePageMessages) {
        if (number == msg::kPulseOtherGroupOnlyQuestion || number == msg::kPulseConflictsQuestion) continue;
        char text[90];
        EXPECT_EQ(messageText(number, text), 1) << "JEMKX.TXT has no text for message " << number;
    }
}

}  // namespace
