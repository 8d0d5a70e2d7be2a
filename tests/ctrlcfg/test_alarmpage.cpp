// The alarm page on the configurator's page fixture: alarms loaded from
// DB002 onto distinct inputs and stored back unchanged, a damaged
// position loaded as free, deletion of the alarms behind one, the move to
// the next alarm module, the cursor that never stands below the first free
// alarm, and the cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ui/ui.h"

namespace {

using testing_support::ConfigDb;

constexpr testing_support::ModuleIdent kModuleDi32Alarm = {0x0122, 0x0001};  // 18 "DI 32 A", I:FFFF
constexpr int kAlarmWords = 840;

class AlarmPage : public testing_support::ConfigSessionFixture {
protected:
    // The modular fixture with a DI 32 A in slot 4 (position 8) beside the
    // DI 16 A of slot 1 (position 2), and the alarms given as {position,
    // reaction}.
    void project(const std::vector<std::pair<uint8_t, uint8_t>>& alarms) {
        ConfigDb db = testing_support::modularConfigDb();
        db.identPairs[4] = kModuleDi32Alarm;
        for (size_t a = 0; a < alarms.size(); ++a)
            testing_support::setAlarm(db, static_cast<int>(a), alarms[a].first, alarms[a].second);
        ASSERT_EQ(prepare(db) & 0xFF00, 0);
        emptyUndoJournal();
    }
    uint8_t at(int byte) const { return area_.alarmTable[byte]; }
    uint16_t word(int alarm) const { return area_.ioPointTable[kAlarmWords + alarm]; }
    // The alarms as "position:bit" of each assigned one, in number order.
    std::string alarms() const {
        std::string out;
        for (int a = 0; a < 32 && at(a) < 18; ++a)
            out += std::to_string(at(a)) + ":" + std::to_string(at(32 + a) >> 3) + " ";
        return out;
    }
    void onAlarm(int a) { g_configSlot = static_cast<uint16_t>(32 + a); }
};

TEST_F(AlarmPage, LoadGivesEachAlarmItsOwnInputAndStoresTheWordsUnchanged) {
    project({{2, 1}, {2, 2}, {2, 3}, {8, 0}, {8, 2}});
    // Each alarm of a position takes the next free alarm input of it, and
    // the input knows its alarm.
    EXPECT_EQ(alarms(), "2:0 2:1 2:2 8:0 8:1 ");
    for (int a = 0; a < 5; ++a) EXPECT_EQ(at(64 + 16 * at(a) + (at(32 + a) >> 3)), a);
    std::vector<uint16_t> before(area_.ioPointTable + kAlarmWords, area_.ioPointTable + kAlarmWords + 32);
    storeAlarmTable();
    EXPECT_EQ(std::vector<uint16_t>(area_.ioPointTable + kAlarmWords, area_.ioPointTable + kAlarmWords + 32), before);
    EXPECT_EQ(word(5), 0xFFFF);
}

TEST_F(AlarmPage, APositionBeyondTheSlotsLoadsTheAlarmAsFree) {
    // Alarm 1 names position 40 in a damaged DB002.  The table is loaded
    // again into a buffer of its own size, so that the sanitizer sees any
    // index beyond it.
    project({{2, 1}, {40, 2}});
    std::vector<uint8_t> own(sizeof area_.alarmTable);
    uint8_t* const kept = g_alarmTable;
    g_alarmTable = own.data();
    loadAlarmTable();
    g_alarmTable = kept;
    std::copy(own.begin(), own.end(), area_.alarmTable);
    EXPECT_EQ(alarms(), "2:0 ");
    EXPECT_EQ(at(1), ' ');
    storeAlarmTable();
    EXPECT_EQ(word(1), 0xFFFF);
}

TEST_F(AlarmPage, DeletingAnAlarmClearsItAndEveryAlarmBehindIt) {
    project({});
    for (int a = 0; a < 10; ++a) {
        onAlarm(a);
        alarmPageKey(kKeyEnter);
    }
    // Ten alarms: eight on the DI 16 A, then none left there.
    EXPECT_EQ(alarms(), "2:0 2:1 2:2 2:3 2:4 2:5 2:6 2:7 ");
    emptyUndoJournal();
    onAlarm(5);
    alarmPageKey(kKeyF8);
    EXPECT_EQ(alarms(), "2:0 2:1 2:2 2:3 2:4 ");
    for (int b = 5; b < 8; ++b) EXPECT_EQ(at(64 + 32 + b), ' ') << b;
    undoAllChanges(0);
    EXPECT_EQ(alarms(), "2:0 2:1 2:2 2:3 2:4 2:5 2:6 2:7 ");
}

TEST_F(AlarmPage, F6MovesTheAlarmsFromTheCursorToTheNextModuleFromBitZero) {
    project({{2, 1}, {2, 2}, {2, 3}, {2, 0}});
    onAlarm(2);
    alarmPageKey(kKeyF6);
    EXPECT_EQ(alarms(), "2:0 2:1 8:0 8:1 ");
    EXPECT_EQ(at(32 + 2) & 7, 3) << "the reaction is kept";
    // On the last alarm module only alarm 0 wraps to an earlier one.
    onAlarm(3);
    alarmPageKey(kKeyF6);
    EXPECT_EQ(alarms(), "2:0 2:1 8:0 8:1 ");
    onAlarm(0);
    alarmPageKey(kKeyF6);
    EXPECT_EQ(alarms(), "8:0 8:1 8:2 8:3 ");
    // The alarm position follows alarm 0, and the next load gives them the
    // module's inputs in mask order.
    EXPECT_EQ(pageWord(pagestate::kAlarmPosition), 8);
    storeAlarmTable();
    loadAlarmTable();
    EXPECT_EQ(alarms(), "8:0 8:1 8:2 8:3 ");
}

TEST_F(AlarmPage, LettersSetTheReactionAndStepOnEnterCyclesIt) {
    project({});
    onAlarm(0);
    EXPECT_EQ(alarmPageKey('r'), 0);
    EXPECT_EQ(g_configSlot, 33) << "one row on";
    EXPECT_EQ(alarmPageKey('A'), 0);
    EXPECT_EQ(alarmPageKey('x'), 'x');
    EXPECT_EQ(alarms(), "2:0 2:1 ");
    EXPECT_EQ(at(32) & 7, 1);
    EXPECT_EQ(at(33) & 7, 3);
    onAlarm(1);
    alarmPageKey(kKeyEnter);
    EXPECT_EQ(at(33) & 7, 0) << "A steps to N";
    // Cells: the slot digit, the reaction letter, the input's letter, '.'
    // for free ones, blank where there is no alarm input.
    const struct {
        uint16_t cell;
        char glyph;
    } cells[] = {{0, '1'}, {32, 'R'}, {33, 'N'}, {2, '.'}, {34, '.'}, {64 + 32, 'R'}, {64 + 32 + 1, 'N'},
                 {64 + 32 + 2, '.'}, {64 + 32 + 8, ' '}, {64, ' '}};
    for (const auto& c : cells) EXPECT_EQ(alarmCellGlyph(c.cell), c.glyph) << c.cell;
}

TEST_F(AlarmPage, TheCursorNeverStandsBelowTheFirstFreeAlarm) {
    project({{2, 1}, {2, 2}});
    const struct {
        uint16_t from;
        uint16_t key;
        uint16_t to;
    } moves[] = {{32, kKeyHome, 34}, {34, kKeyRight, 34}, {33, kKeyRight, 34}, {32, kKeyLeft, 34}, {34, kKeyLeft, 33}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " " << m.key);
        g_configSlot = m.from;
        moveAlarmCursor(m.key);
        EXPECT_EQ(g_configSlot, m.to);
    }
}

TEST_F(AlarmPage, WithoutAlarmModuleEveryCellIsBlankAndEveryWordFree) {
    ConfigDb db = testing_support::modularConfigDb();
    db.identPairs[1] = testing_support::kModuleDi16;
    testing_support::setAlarm(db, 0, 2, 1);
    prepare(db);
    for (uint16_t cell : {0, 32, 64 + 32}) EXPECT_EQ(alarmCellGlyph(cell), ' ');
    storeAlarmTable();
    for (int a = 0; a < 32; ++a) EXPECT_EQ(word(a), 0xFFFF);
}

TEST_F(AlarmPage, ThePageShowsTheAlarmsInTheirRowsAndTheInputGrid) {
    project({{2, 1}, {2, 3}});
    showConfigPage(kPageAlarms);
    const std::string page = screen();
    EXPECT_NE(page.find("Slot         11........"), std::string::npos) << page;
    EXPECT_NE(page.find("Reaction     RA........"), std::string::npos) << page;
    EXPECT_NE(page.find("RA......"), std::string::npos) << "the inputs of the DI 16 A";
    // The reaction cell under the cursor is drawn in its column.
    onAlarm(1);
    area_.alarmTable[33] = 1 << 3 | 2;
    drawAlarmCell(1);
    EXPECT_NE(screen().find("Reaction     RF........"), std::string::npos);
}

}  // namespace
