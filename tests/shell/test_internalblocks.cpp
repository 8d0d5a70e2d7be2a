// The collection of the blocks a block calls: the table entries of a call
// tree read from project files, blocks that cannot be read, protected
// blocks that are not followed, the system data blocks left out, and the
// stop question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "print/print.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using testing_support::dataBlockOfKind;
using testing_support::kSt;
using testing_support::programBlockOfKind;
using testing_support::ProgramKind;
using namespace testing_support::keys;

constexpr uint16_t kLocked = 0x54;  // a standard program block, locked

class InternalBlocks : public testing_support::ProjectPair {
protected:
    void TearDown() override {
        clearMessageLines();
        ProjectPair::TearDown();
    }
    // Loads the starting block and collects: the entries that are set, by
    // name ("OB001") and value.
    std::map<std::string, uint16_t> collect(const char* start, uint16_t& flags, int16_t& result) {
        nameBlock(start);
        EXPECT_EQ(transferBlockFile(0x102, context(), session(), start), 1);
        std::vector<uint16_t> table(kBlockTableEntries, kBlockTableEmpty);
        result = collectInternalBlocks(table.data(), context(), session(), flags);
        std::map<std::string, uint16_t> set;
        for (int i = 0; i < kBlockTableEntries - 1; ++i) {
            if (table[i] == kBlockTableEmpty) continue;
            char name[8];
            std::snprintf(name, sizeof name, "%cB%03d", "OFPSD"[i % 5], (i / 5) % 1000);
            set[name] = table[i];
        }
        return set;
    }
};

TEST_F(InternalBlocks, TheCallTreeIsEnteredWithItsMarks) {
    const ProgramKind kind(kSt);
    // OB001: CAL PB002, A DB005, CALC FB003; PB002: CAL SB004 (damaged),
    // CAL OB001; FB003 opens DB002 and calls a block above 255.
    writeProjectFile("OB001.BIN",
                     programBlockOfKind(kSt, "OB001", {{0xEC30, 2}, {0, 0}, {0xE010, 5}, {0xEC42, 3}, {0, 0}}));
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002", {{0xEC50, 4}, {0, 0}, {0xEC20, 1}, {0, 0}}));
    writeProjectFile("FB003.BIN", programBlockOfKind(kSt, "FB003", {{0xE010, 2}, {0xEC50, 300}, {0, 0}}));
    writeProjectFile("SB004.BIN", "damaged");
    writeProjectFile("DB005.BIN", dataBlockOfKind(kSt, "DB005"));
    feedKeys({kEnter});  // SB004's message acknowledged when it comes again
    uint16_t flags = 0x00FF;
    int16_t result = 0;
    const auto set = collect("OB001", flags, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(flags, 0);
    const std::map<std::string, uint16_t> expected = {
        {"OB001", 0x101}, {"PB002", 0x102}, {"FB003", 0x103}, {"SB004", 0x304},
        {"DB005", 0x005}, {"DB002", 0x002}};
    EXPECT_EQ(set, expected);
    // SB004, read last, could not be read: the emptied context holds no
    // block, and no block's name stays behind.
    EXPECT_STREQ(session().lastBlockName, "");
    // Without the system data blocks, DB002 goes.
    nameBlock("OB001");
    flags = kCollectNoSystemBlocks;
    const auto withoutSystem = collect("OB001", flags, result);
    EXPECT_EQ(withoutSystem.count("DB002"), 0u);
    EXPECT_EQ(withoutSystem.count("DB005"), 1u);
    EXPECT_TRUE(allKeysTaken());
}

TEST_F(InternalBlocks, AProtectedBlockIsNotFollowed) {
    const ProgramKind kind(kSt);
    writeProjectFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0xEC30, 2}, {0, 0}}));
    {
        const ProgramKind scope(kSt);
        std::vector<uint16_t> words = testing_support::programImage(
            0x2002, {}, {{0xEC40, 3}, {0, 0}, {0xF400, 0}}, 0, "", kLocked);
        writeProjectFile("PB002.BIN", testing_support::blockFile(kSt, words));
    }
    writeProjectFile("FB003.BIN", programBlockOfKind(kSt, "FB003"));
    uint16_t flags = 0;
    int16_t result = 0;
    const auto set = collect("OB001", flags, result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(flags & 0xFF, 0);
    EXPECT_EQ(set.count("PB002"), 1u);
    EXPECT_EQ(set.count("FB003"), 0u);
}

TEST_F(InternalBlocks, EscAsksWhetherToStop) {
    const ProgramKind kind(kSt);
    writeProjectFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0xEC30, 2}, {0, 0}, {0xEC30, 3}, {0, 0}}));
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002"));
    writeProjectFile("PB003.BIN", programBlockOfKind(kSt, "PB003"));
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        // Esc waits for the poll after the first read.
        console.scriptEvent(kEsc);
        if (stop)
            feedKeys({kEnter});
        else
            feedKeys({kNo, kEnter});
        uint16_t flags = 0;
        int16_t result = 0;
        const auto set = collect("OB001", flags, result);
        EXPECT_EQ(result, stop ? 0 : 1);
        EXPECT_EQ(set.count("PB003") != 0 && (set.at("PB003") & kBlockScanned) != 0, !stop);
        EXPECT_TRUE(allKeysTaken());
    }
}

TEST(BlockTypeIndex, LettersAndCalls) {
    EXPECT_EQ(blockTypeIndex('O'), 0);
    EXPECT_EQ(blockTypeIndex('F'), 1);
    EXPECT_EQ(blockTypeIndex('P'), 2);
    EXPECT_EQ(blockTypeIndex('S'), 3);
    EXPECT_EQ(blockTypeIndex('D'), 4);
    EXPECT_EQ(blockTypeIndex('X'), 4);
}

}  // namespace
