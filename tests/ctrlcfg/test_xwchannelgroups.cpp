// The XW channels of a module and their signal groups: a channel change on
// the XW page touches the group of that channel's own point only, so that
// an output or input of the module keeps its group, and what one session
// writes after a channel change is what the next session makes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configsession.h"
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

// The selective-shutdown DB file: the 32-byte file header, the 36-byte
// block header and 1024 format bytes lie in front of its data.
constexpr size_t kShutdownDataAt = 32 + 36 + 1024;

// ---------------------------------------------------------------------------
// Two sessions on a project of the analog variant
// ---------------------------------------------------------------------------

class XwChannelSessions : public ConfigProjectFixture {};

TEST_F(XwChannelSessions, AChannelChangeIsWrittenAsTheNextSessionMakesIt) {
    // "M300 analog" (type 12) with the selective shutdown in DB010 and the
    // AIO 4/2 in slot 0: its input 0 a double word, input 1 its second word.
    prepareProject(12, 0xFFFE, 30, 10, kModuleAio);
    words.word[0] = 24;
    // "XW-Addresses": W on XW-E 00, the first channel; Esc, Esc, Esc past
    // the check's warnings (no overwrite values) and Y write DB002 and
    // DB010.
    auto asked = [&](const std::string& block) {
        for (const std::string& screen : waitScreens)
            if (screen.find("Write the configuration data block " + block) != std::string::npos) return true;
        return false;
    };
    feedKeys(typed("x") + Keys{keyEvent('w'), kEsc, kEsc, kEsc, kYes, kEnter});
    konfig(session(), words);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_TRUE(asked("DB002"));
    EXPECT_FALSE(asked("DB010")) << "the answer is taken for every block";
    ASSERT_TRUE(projectFileExists("DB010.BIN"));
    const std::string db002 = readProjectFile("DB002.BIN");
    const std::string db010 = readProjectFile("DB010.BIN");
    // Position 0 (slot 0): the outputs 0 and 1 packed from byte 0, the
    // inputs 0-3 from byte 8, all four ordinary channels now, none in a
    // group; the rest outside the module's I/O.
    const std::string expected = std::string("\x00\x00", 2) + std::string(6, '\xFE') + std::string(4, '\x00') +
                                 std::string(4, '\xFE');
    ASSERT_GE(db010.size(), kShutdownDataAt + 42 + 16);
    EXPECT_EQ(db010.substr(kShutdownDataAt + 42, 16), expected);

    // Opened again and left without a change (Esc, and Esc past the
    // warnings): no question (an N would answer one), nothing written.
    feedKeys({kEsc, kEsc, kNo, kEnter});
    konfig(session(), words);
    EXPECT_FALSE(asked("DB"));
    EXPECT_EQ(waitScreens.size(), 2u) << "the page menu and the check's warnings";
    EXPECT_EQ(readProjectFile("DB002.BIN"), db002);
    EXPECT_EQ(readProjectFile("DB010.BIN"), db010);
}

// ---------------------------------------------------------------------------
// The groups of the module's points through channel changes
// ---------------------------------------------------------------------------

// The AIO 4/2 of the page-tables blocks in slot 3, position 6: output 0
// (point 0) without group, output 1 (point 1) in group 4; input 0 (point 8)
// in group 4, input 1 (point 9) its second word, input 2 (point 10) without
// group, input 3 (point 11) in group 3.
class XwChannelGroups : public OutputModulesFixture {
protected:
    static constexpr int kPosition = 6;
    static constexpr uint16_t kIn0 = 16 * 3;
    static constexpr uint16_t kOut0 = 16 * 3 + 8;

    // The group bytes of outputs 0 and 1 and inputs 0-3.
    std::vector<int> groups() const {
        std::vector<int> out;
        for (int point : {0, 1, 8, 9, 10, 11}) out.push_back(area_.signalGroupTable[pointIndex(kPosition, point)]);
        return out;
    }
    void key(uint16_t channel, uint16_t k) {
        g_configPageMode = 0;
        g_configSlot = g_xwChannelCursor = channel;
        xwPageKey(k);
    }
    std::vector<uint8_t> groupData() const {
        std::vector<uint8_t> out;
        for (int i = 0; i < 16; ++i) out.push_back(shutdownByte(groupByteOf(kPosition, i)));
        return out;
    }
};

TEST_F(XwChannelGroups, AGroupedOutputOrInputKeepsItsGroupThroughAChannelChange) {
    load(pageTablesConfigDb(), pageTablesShutdownDb());
    const std::vector<int> loaded = {0, 4, 4, 0x49, 0, 3};
    ASSERT_EQ(groups(), loaded);

    // W on input 0: input 1 becomes a channel of its own, without group;
    // output 1 keeps group 4.
    key(kIn0, 'W');
    EXPECT_EQ(groups(), (std::vector<int>{0, 4, 4, 0, 0, 3}));
    // Input 1 can now join group 3.
    const uint16_t in1 = pointIndex(kPosition, 9);
    ASSERT_EQ(assignSignalGroup(0, in1, 3), 0);
    setConfigItem(static_cast<uint16_t>(kChangeSignalGroup | in1), 3);
    // D on output 0: output 1 becomes its second word and leaves its group;
    // input 1 keeps group 3.
    key(kOut0, 'D');
    EXPECT_EQ(groups(), (std::vector<int>{0, 0x40, 4, 3, 0, 3}));
    // W on output 0: output 1 is a channel again, without group; input 1
    // still in group 3.
    key(kOut0, 'W');
    EXPECT_EQ(groups(), (std::vector<int>{0, 0, 4, 3, 0, 3}));

    // Stored: the outputs packed from byte 0, the inputs from byte 8, each
    // with its own group.
    store();
    const std::vector<uint8_t> stored = {0, 0, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE,
                                         4, 3, 0, 3, 0xFE, 0xFE, 0xFE, 0xFE};
    EXPECT_EQ(groupData(), stored);
    // The tables taken again from what was stored come back as they were.
    prepareConfigData(0x800);
    EXPECT_EQ(groups(), (std::vector<int>{0, 0, 4, 3, 0, 3}));
    store();
    EXPECT_EQ(groupData(), stored);
}

TEST_F(XwChannelGroups, UndoGivesEveryPointItsGroupBack) {
    load(pageTablesConfigDb(), pageTablesShutdownDb());
    const std::vector<int> loaded = groups();
    key(kIn0, 'W');
    key(kOut0, 'D');
    key(kIn0, 'D');
    undoAllChanges(0);
    EXPECT_EQ(groups(), loaded);
}

}  // namespace
