// The program structure tree built from the project's block files: the
// grid of the calls level by level, the recursion mark, the limits, the
// call cache and its reads, the stop question, and the caller's block and
// session left as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "fileopens.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "online/records.h"
#include "print/messages.h"
#include "print/programtree.h"
#include "programkind.h"
#include "shell/messages.h"
#include "shell/ownedcontext.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "treeproject.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace programtree;

uint16_t code(const char* text) { return stl(text).code; }

class ProgramTreeBuild : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        request.session = &session();
    }
    void write(const std::vector<TreeBlock>& blocks) { writeTreeProject(session().projectPath, blocks); }
    uint16_t build(ProgramTree& tree, int cache = kCacheEntries) {
        OwnedBlockContext own;
        return buildProgramTree(TreeSource::Project, tree, own.context, request, cache);
    }
    // The node text of a row.
    static std::string node(const ProgramTree& tree, int row) {
        const auto& n = tree.nodes[static_cast<size_t>(row)];
        std::string text(n.data(), strnlen(n.data(), n.size()));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // The entries of a column: {head row, code, operand, position}.
    struct Entry {
        int row;
        uint16_t code;
        uint16_t operand;
        uint16_t position;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> column(const ProgramTree& tree, int c) {
        std::vector<Entry> out;
        for (int r = 0; r + 2 < tree.rows; ++r)
            if (tree.word(r, c) != 0) {
                out.push_back({r, tree.word(r, c), tree.word(r + 1, c), tree.word(r + 2, c)});
                r += 2;
            }
        return out;
    }
    ProgramKind kind{kFs};
    RequestContext request;
};

TEST_F(ProgramTreeBuild, GridsOfTheFixtures) {
    // A single OB: one root of three rows.
    write({{"OB001", {}}});
    ProgramTree single;
    ASSERT_EQ(build(single), 1);
    EXPECT_EQ(single.rows, 3);
    EXPECT_EQ(column(single, 0), (std::vector<Entry>{{0, kRootCode, 1, 0}}));
    EXPECT_EQ(node(single, 0), "TOB001");

    // OB1 calls FB10 with parameter lines and SB5 conditionally; FB10 calls
    // FB11.  The parameter lines are no calls.
    write(treeCallsProject());
    ProgramTree calls;
    ASSERT_EQ(build(calls), 1);
    // OB1's two calls add 4 rows, FB10's one call 1 row.
    EXPECT_EQ(calls.rows, 3 + 4 + 1);
    EXPECT_EQ(column(calls, 1), (std::vector<Entry>{{1, code("CAL FB 10"), 10, 1}, {5, code("CALC SB 5"), 5, 2}}));
    EXPECT_EQ(column(calls, 2), (std::vector<Entry>{{2, code("CAL FB 11"), 11, 1}}));
    EXPECT_EQ(node(calls, 0), "TOB001");
    EXPECT_EQ(node(calls, 1), "TFB010");
    EXPECT_EQ(node(calls, 2), "TFB011");
    EXPECT_EQ(node(calls, 5), "TSB005");
    EXPECT_EQ(calls.flags, 0);
}

TEST_F(ProgramTreeBuild, RecursionIsMarkedAndNotExpanded) {
    struct Case {
        const char* what;
        std::vector<TreeBlock> blocks;
        // The columns' entries that must be there, by column, and the
        // column whose last entry carries the mark.
        std::vector<std::pair<int, uint16_t>> path;  // column, operand of each level
        int markedColumn;
    };
    const Case cases[] = {
        {"FB10 -> FB11 -> FB10",
         {{"OB001", {"CAL FB 10"}}, {"FB010", {"CAL FB 11"}}, {"FB011", {"CAL FB 10"}}},
         {{0, 1}, {1, 10}, {2, 11}, {3, 10}},
         3},
        // The OB under FB10 is not compared with its root: it is expanded
        // once more, and FB10 below it is the recursive call.
        {"FB10 -> OB1",
         {{"OB001", {"CAL FB 10"}}, {"FB010", {"CAL OB 1"}}},
         {{0, 1}, {1, 10}, {2, 1}, {3, 10}},
         3},
        {"FB10 calls itself", {{"OB001", {"CAL FB 10"}}, {"FB010", {"CAL FB 10"}}}, {{0, 1}, {1, 10}, {2, 10}}, 2},
    };
    // The parent of a later call is found past the rows of the calls below
    // the call before it: FB12 calls FB10 after FB11, which calls SB1.
    write({{"OB001", {"CAL FB 10"}}, {"FB010", {"CAL FB 11", "CAL FB 12"}}, {"FB011", {"CAL SB 1"}},
           {"FB012", {"CAL FB 10"}}, {"SB001", {}}});
    ProgramTree siblings;
    ASSERT_EQ(build(siblings), 1);
    const auto third = column(siblings, 3);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].operand, 1);
    EXPECT_EQ(third[1].operand, 10);
    EXPECT_EQ(siblings.word(third[0].row, kRecursionWord), 0);
    EXPECT_EQ(siblings.word(third[1].row, kRecursionWord), 1);
    EXPECT_TRUE(column(siblings, 4).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& b : c.blocks) std::filesystem::remove(projectFile(b.name + ".BIN"));
        write(c.blocks);
        ProgramTree tree;
        ASSERT_EQ(build(tree), 1);
        for (const auto& [col, operand] : c.path) {
            const auto entries = column(tree, col);
            ASSERT_EQ(entries.size(), 1u) << col;
            EXPECT_EQ(entries[0].operand, operand) << col;
            EXPECT_EQ(tree.word(entries[0].row, kRecursionWord), col == c.markedColumn ? 1 : 0) << col;
        }
        // Nothing below the marked call.
        if (c.markedColumn + 1 < kLevels) {
            EXPECT_TRUE(column(tree, c.markedColumn + 1).empty());
        }
    }
}

TEST_F(ProgramTreeBuild, HighBlockNumbersAreLeftOutAndDeepChainsEndAtColumn15) {
    TreeBlock ob1{"OB001", {"CAL PB 1"}};
    // A call of FB 300: its number word is no block of the tree.
    Statement high = stl("CAL PB 2");
    high.operand = 300;
    ob1.extra = {high, callHeader(0)};
    write({ob1, {"PB001", {}}});
    ProgramTree tree;
    ASSERT_EQ(build(tree), 1);
    EXPECT_EQ(column(tree, 1), (std::vector<Entry>{{1, code("CAL PB 1"), 1, 1}}));

    std::filesystem::remove(projectFile("OB001.BIN"));
    std::filesystem::remove(projectFile("PB001.BIN"));
    write(treeChainProject(18));
    FileOpenCounter opens(session().projectPath);
    ProgramTree chain;
    ASSERT_EQ(build(chain), 1);
    const auto deepest = column(chain, 15);
    ASSERT_EQ(deepest.size(), 1u);
    EXPECT_EQ(deepest[0].operand, 15);
    // PB015 was read and named, PB016 was never placed or read.
    EXPECT_EQ(node(chain, deepest[0].row), "TPB015");
    const auto counted = opens.take();
    EXPECT_EQ(counted.count("PB016.BIN"), 0u);
    EXPECT_EQ(counted.count("PB015.BIN"), 1u);
}

TEST_F(ProgramTreeBuild, EachBlockIsReadOnceWhileItsCallsStayCached) {
    // FB10 is called three times, SB5 twice: each file is read once.
    write({{"OB001", {"CAL FB 10", "CAL FB 10", "CAL PB 2"}},
           {"FB010", {"CAL SB 5"}},
           {"PB002", {"CAL FB 10", "CAL SB 5"}},
           {"SB005", {}}});
    // What one read of a block file opens.
    OwnedBlockContext probe;
    FileOpenCounter opens(session().projectPath);
    std::strcpy(session().lastBlockName, "SB005");
    ASSERT_EQ(transferBlockFile(kTransferBlock | kTransferFileAlone, probe.context, session(), "SB005"), 1)
        << lastMessageNumber();
    const int perRead = opens.take()["SB005.BIN"];
    ASSERT_GT(perRead, 0);
    ProgramTree tree;
    ASSERT_EQ(build(tree), 1);
    const auto counted = opens.take();
    for (const char* file : {"OB001.BIN", "FB010.BIN", "PB002.BIN", "SB005.BIN"})
        EXPECT_EQ(counted.at(file), perRead) << file;
    EXPECT_EQ(column(tree, 1).size(), 3u);
    EXPECT_EQ(column(tree, 2).size(), 1u + 1u + 2u);
}

TEST_F(ProgramTreeBuild, ACacheThatMustDropGivesTheSameTree) {
    // 60 PBs called from OB1, each calling SB1 and SB2: 3 + 60 entries for
    // OB1 and 5 for each PB pass a cache of 100.
    TreeBlock ob1{"OB001", {}};
    std::vector<TreeBlock> blocks;
    for (int n = 1; n <= 60; ++n) {
        ob1.calls.push_back("CAL PB " + std::to_string(n));
        char name[16];
        std::snprintf(name, sizeof name, "PB%03d", n % 1000);
        blocks.push_back({name, {"CAL PB 61", "CAL PB 62"}});
    }
    blocks.push_back(ob1);
    blocks.push_back({"PB061", {}});
    blocks.push_back({"PB062", {}});
    write(blocks);
    ProgramTree large;
    ASSERT_EQ(build(large), 1) << lastMessageNumber() << " " << session().lastBlockName;
    ProgramTree small;
    ASSERT_EQ(build(small, 100), 1);
    EXPECT_EQ(small.rows, large.rows);
    EXPECT_EQ(small.grid, large.grid);
    EXPECT_EQ(small.nodes, large.nodes);

    // A record that does not fit into the whole cache: message 362.
    ProgramTree tiny;
    EXPECT_EQ(build(tiny, 62), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kTreeTooLarge);
}

TEST_F(ProgramTreeBuild, TheCacheDropsTheBlockReadFirst) {
    CallCache cache(12);
    OwnedBlockContext a;
    putImage(a.context,
             stlImage({stl("CAL PB 1"), callHeader(0), stl("CAL PB 2"), callHeader(0), stl("BE")}, {}, 0, 0x2001));
    ASSERT_TRUE(cacheBlockCalls(cache, kBlockPB | 1, a.context));
    ASSERT_TRUE(cacheBlockCalls(cache, kBlockPB | 2, a.context));
    EXPECT_EQ(cache.filled, 10);
    EXPECT_EQ(findCachedBlock(cache, kBlockPB | 2), 5);
    // A third record of five entries drops the first, exactly its size.
    ASSERT_TRUE(cacheBlockCalls(cache, kBlockPB | 3, a.context));
    EXPECT_EQ(cache.filled, 10);
    EXPECT_EQ(findCachedBlock(cache, kBlockPB | 1), -1);
    EXPECT_EQ(findCachedBlock(cache, kBlockPB | 2), 0);
    EXPECT_EQ(findCachedBlock(cache, kBlockPB | 3), 5);
    EXPECT_EQ(cachedRecordSize(cache, 5), 5);
}

TEST_F(ProgramTreeBuild, LimitsAndFailures) {
    // More than 1250 rows: OB1 calls five PBs, each calling PB10 a hundred
    // times: 3 + 13 + 5 x 298 rows.
    std::vector<TreeBlock> wide{{"OB001", {"CAL PB 1", "CAL PB 2", "CAL PB 3", "CAL PB 4", "CAL PB 5"}},
                                {"PB010", {}}};
    for (const char* name : {"PB001", "PB002", "PB003", "PB004", "PB005"})
        wide.push_back({name, std::vector<std::string>(100, "CAL PB 10")});
    write(wide);
    ProgramTree tree;
    EXPECT_EQ(build(tree), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kTreeTooLarge);

    // No OB at all.
    clearMessageLines();
    std::filesystem::remove(projectFile("OB001.BIN"));
    EXPECT_EQ(build(tree), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoOrganisationBlock);

    // A called block whose file is damaged: the loader's message, 0.
    write({{"OB001", {"CAL PB 1"}}});
    writeProjectFile("PB001.BIN", "not a block");
    clearMessageLines();
    EXPECT_EQ(build(tree), 0);
    EXPECT_NE(lastMessageNumber(), 0);
    EXPECT_NE(lastMessageNumber(), msg::kTreeTooLarge);
}

TEST_F(ProgramTreeBuild, EscDuringTheBuildAsksWhetherToStop) {
    write(treeCallsProject());
    ProgramTree tree;
    feedKeys({keys::kYes, keys::kEnter});
    pushKey(kKeyEsc);
    EXPECT_EQ(build(tree), 0);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens[0].find("Stop printing or building?"), std::string::npos);

    feedKeys({keys::kNo, keys::kEnter});
    pushKey(kKeyEsc);
    EXPECT_EQ(build(tree), 1);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(tree.rows, 8);
}

TEST_F(ProgramTreeBuild, AssemblerModulesAndProgramFlags) {
    struct Case {
        const char* what;
        uint8_t flags;
        uint16_t word1;
        uint16_t programFlags;
        bool callsShown;
    };
    // Fail-safe header flags: 0x96 a locked program block (an assembler
    // module's internal block), 0x9C approved; a mark word of level 2.
    const Case cases[] = {
        {"assembler module", 0x96, 0xA5A5, 0x02, false},
        {"approved", 0x9C, 0xA5A5, 0x04, true},
        {"marked", 0, 0x02A6, 0x2C, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeBlock fb{"FB010", {"CAL PB 1"}};
        fb.flags = c.flags;
        fb.word1 = c.word1;
        write({{"OB001", {"CAL FB 10"}}, fb, {"PB001", {}}});
        ProgramTree tree;
        ASSERT_EQ(build(tree), 1) << lastMessageNumber() << " " << session().lastBlockName;
        EXPECT_EQ(tree.flags, c.programFlags);
        EXPECT_EQ(column(tree, 2).size(), c.callsShown ? 1u : 0u);
    }
}

}  // namespace
