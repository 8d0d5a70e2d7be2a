// The XW channel page on the configurator's page fixture: the channels of
// the AIO 4/2 in slot 3 loaded from DB002 and the selective-shutdown DB and
// stored back unchanged, a damaged entry, the rules that keep a channel
// group consistent, clearing, the fields that apply, and the list cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::ConfigDb;
using testing_support::keyEvent;

constexpr testing_support::ModuleIdent kModuleAi2 = {0x0411, 0x0001};  // 12 "AI 2": no alignment or tolerance
constexpr int kSlot = 3;
// Channel indexes of slot 3: inputs 48-55, outputs 56-63.
constexpr uint16_t kIn0 = 48;
constexpr uint16_t kIn2 = 50;
constexpr uint16_t kIn3 = 51;
constexpr uint16_t kOut0 = 56;
constexpr uint16_t kOut1 = 57;

class XwPage : public testing_support::ConfigSessionFixture {
protected:
    void project(ConfigDb db, const testing_support::SelectiveShutdownDb& shutdown = {}) {
        testing_support::SelectiveShutdownDb second = shutdown;
        second.number = 20;
        writeProjectFile(testing_support::dbFileName(20), testing_support::selectiveShutdownDbFile(second));
        prepare(db);
        emptyUndoJournal();
    }
    uint8_t channel(int index) const { return area_.xwChannelTable[index]; }
    uint16_t word(int index) const {
        uint16_t w = 0;
        std::memcpy(&w, area_.xwWordTable + 2 * index, 2);
        return w;
    }
    // The length letters of the slot's row as the list shows them.
    std::string row(int slot) const {
        std::string out;
        for (int c = 0; c < 16; ++c) out += static_cast<char>(xwCellGlyph(static_cast<uint16_t>(16 * slot + c)));
        return out;
    }
    void onChannel(uint16_t index) {
        g_configPageMode &= static_cast<uint16_t>(~0x0002);
        g_configSlot = index;
        g_xwChannelCursor = index;
    }
};

TEST_F(XwPage, EntriesAndOverwriteValuesLoadAndStoreUnchanged) {
    ConfigDb db = testing_support::modularConfigDb();
    testing_support::setXwInput(db, 0, kSlot, 0, 2, 2, 1, 30);
    testing_support::setXwInput(db, 1, kSlot, 2, 1, 1, 4, 7);
    testing_support::setXwInput(db, 2, kSlot, 3, 1, 1, 0, 20);
    testing_support::setXwOutput(db, 0, kSlot, 0, 2, 1);
    testing_support::SelectiveShutdownDb shutdown;
    shutdown.setWords = {{405 + 24, 0x1111}, {406 + 24, 0x2222}, {405 + 26, 0x3333}, {597 + 24, 0x4444},
                         {598 + 24, 0x5555}};
    project(db, shutdown);
    EXPECT_EQ(row(kSlot), "D WW" "    " "D   " "    ");
    EXPECT_EQ(channel(kIn0), 2 | 4 | 1 << 3);
    EXPECT_EQ(word(144 + 24), 30);
    EXPECT_EQ(word(kIn0 + 1), 0x2222);
    const std::vector<uint16_t> image(area_.ioPointTable + 100, area_.ioPointTable + 544);
    const std::vector<uint16_t> second(area_.ioTableB + 405, area_.ioTableB + 669);
    storeXwTable();
    EXPECT_EQ(std::vector<uint16_t>(area_.ioPointTable + 100, area_.ioPointTable + 544), image);
    EXPECT_EQ(std::vector<uint16_t>(area_.ioTableB + 405, area_.ioTableB + 669), second);
}

TEST_F(XwPage, AnEntryBeyondTheSlotsNamesNoChannel) {
    ConfigDb db = testing_support::modularConfigDb();
    testing_support::setXwInput(db, 0, 12, 0, 1, 1, 0, 5);
    testing_support::setXwOutput(db, 0, kSlot, 9, 1, 2);
    project(db);
    // The inputs have no entry of their slot and take their defaults; the
    // outputs have one, which names no channel, and stay unconfigured.
    EXPECT_EQ(row(kSlot), "D WW    ..      ");
}

TEST_F(XwPage, EachChangeKeepsTheChannelGroupConsistent) {
    project(testing_support::modularConfigDb());
    // The defaults: input 0 a double word with its second word.
    ASSERT_EQ(row(kSlot), "D WW    WW      ");
    const struct {
        uint16_t index;
        uint16_t key;
        const char* row;
    } steps[] = {
        {kIn3, 'D', "D WW    WW      "},  // odd: a double word becomes one word
        {kIn2, 'D', "D D     WW      "},  // its next channel becomes its second word
        {kIn2, 'w', "D WW    WW      "},  // the freed second word is a one-word channel
        {kIn0, 'W', "WWWW    WW      "},
        {kOut0, 'D', "WWWW    D       "},
        {kOut1, 'D', "WWWW    D       "},  // a second word takes no key
        {kIn2, kKeyF8, "WW.W    D       "},
        {kOut0, kKeyF8, "WW.W    ..      "},  // with its second word
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.index << " " << s.key);
        onChannel(s.index);
        xwPageKey(s.key);
        EXPECT_EQ(row(kSlot), s.row);
    }
    // A cleared channel is stored with length 0 and comes back as one word.
    storeXwTable();
    loadXwTable();
    EXPECT_EQ(row(kSlot), "WWWW    WW      ");
    // Every change is undone with F3.
    project(testing_support::modularConfigDb());
    onChannel(kIn2);
    xwPageKey('D');
    xwPageKey('C');
    xwPageKey('5');
    EXPECT_EQ(channel(kIn3), 0x40);
    undoAllChanges(0);
    EXPECT_EQ(row(kSlot), "D WW    WW      ");
    EXPECT_EQ(channel(kIn2), 1 | 2 << 3);
}

TEST_F(XwPage, TheFieldsThatApplyByChannelModuleAndShutdown) {
    ConfigDb db = testing_support::modularConfigDb();
    db.identPairs[5] = kModuleAi2;
    project(db);
    // Field order Right from the length field, until it comes back.
    auto fields = [&](uint16_t index) {
        onChannel(index);
        xwPageKey(kKeyTab);
        std::string out = std::to_string(g_configSlot);
        for (int i = 0; i < 5; ++i) out += std::to_string(nextXwFormField(kKeyRight, 0xFFFF));
        xwPageKey(kKeyTab);
        return out;
    };
    EXPECT_EQ(fields(kIn2), "012340");
    EXPECT_EQ(fields(kOut0), "014014") << "outputs have no alignment or tolerance";
    EXPECT_EQ(fields(16 * 5), "014014") << "AI 2: bit 7 of byte 14";
    onChannel(16 * 5);
    xwPageKey('4');
    xwPageKey(kKeyF4);
    EXPECT_EQ(channel(16 * 5) & 0x38, 0);
    // Without the selective shutdown the overwrite value is skipped and F6
    // does nothing.
    area_.params.optionBits |= 1;
    EXPECT_EQ(fields(kIn2), "012301");
    onChannel(kIn2);
    xwPageKey(kKeyF6);
    EXPECT_EQ(g_undoCount, 0);
    EXPECT_EQ(word(kIn2), 0xFFFF);
}

TEST_F(XwPage, AnOverwriteValueEnteredWithF6IsKeptAndStored) {
    project(testing_support::modularConfigDb());
    showConfigPage(kPageXw);
    const struct {
        uint16_t index;
        std::vector<plat::InputEvent> keys;
        uint16_t first, second;  // the channel's words
    } entries[] = {
        {kOut0, {keyEvent('1'), keyEvent('2'), keyEvent('3'), keyEvent('4'), kEnter}, 0x1234, 0xFFFF},
        {kIn0,
         {keyEvent('A'), keyEvent('B'), keyEvent('C'), keyEvent('D'), keyEvent('0'), keyEvent('0'), keyEvent('4'),
          keyEvent('2'), kEnter},
         0xABCD, 0x0042},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.index);
        onChannel(e.index);
        copyXwChannelToForm();
        feedKeys(e.keys);
        xwPageKey(kKeyF6);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(word(e.index), e.first);
        EXPECT_EQ(word(e.index + 1), e.second);
    }
    storeXwTable();
    EXPECT_EQ(area_.ioTableB[597 + 24], 0x1234);
    EXPECT_EQ(area_.ioTableB[405 + 24], 0xABCD);
    EXPECT_EQ(area_.ioTableB[405 + 24 + 1], 0x0042);
}

TEST_F(XwPage, TheListCursorSkipsMissingChannelsAndSecondWords) {
    ConfigDb db = testing_support::modularConfigDb();
    db.identPairs[5] = kModuleAi2;
    project(db);
    const struct {
        uint16_t from;
        uint16_t key;
        uint16_t to;
    } moves[] = {
        {kIn0, kKeyRight, kIn2},  {kIn2, kKeyLeft, kIn0},    {kIn3, kKeyRight, kOut0},
        {kOut1, kKeyRight, 80},   {kIn0, kKeyLeft, 81},      {kIn0, kKeyDown, 80},
        {80, kKeyDown, kIn0},     {kIn2, kKeyDown, kIn2},    {0, kKeyHome, kIn0},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " " << m.key);
        onChannel(m.from);
        moveXwCursor(m.key);
        EXPECT_EQ(g_configSlot, m.to);
    }
}

TEST_F(XwPage, TheCellUnderTheCursorIsDrawnInItsColumn) {
    project(testing_support::modularConfigDb());
    showConfigPage(kPageXw);
    const uint16_t origin = g_gridOrigins[18];
    ASSERT_NE(origin, kNoGridOrigin);
    const std::string before = console.rowText(static_cast<int16_t>(origin >> 8));
    // Output 1 after the inputs' two groups and the double bar.
    onChannel(kOut1);
    area_.xwChannelTable[kOut1] = 2;
    drawXwCell();
    const std::string after = console.rowText(static_cast<int16_t>(origin >> 8));
    const size_t column = (origin & 0xFF) + 12;
    EXPECT_EQ(before.substr(column, 1), "W");
    EXPECT_EQ(after.substr(column, 1), "D");
    EXPECT_EQ(after.substr(0, column) + after.substr(column + 1), before.substr(0, column) + before.substr(column + 1));
}

}  // namespace
