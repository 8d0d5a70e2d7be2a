// The program structure tree as the block and trigger chooser of the online
// displays, against the controller simulator: the two menus, a block picked
// from the controller's directory, the tree built from the controller's
// blocks with one read per block, the saved tree of the project, and the
// failures of the directory and of a block read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "controllerline.h"
#include "crossrefproject.h"
#include "online_fixture.h"
#include "print/print.h"
#include "print/programtree.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/blocklist.h"
#include "shell/byteorder.h"
#include "treeproject.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

// The menu items by their hotkeys: the menus keep the item chosen last.
const plat::InputEvent kScanChange = keyEvent('c');
const plat::InputEvent kFbItem = keyEvent('f');
const plat::InputEvent kControllerTree = keyEvent('g');
const plat::InputEvent kProjectTree = keyEvent('j');

class TreeChooser : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        plat::setSystem(&recording);
        std::memcpy(savedSelection_, g_blockSelectionMemory, sizeof savedSelection_);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        ASSERT_TRUE(line.open(session()));
        session().lastBlockName[0] = '\0';
        uint16_t handle = kWinOnTop;
        ASSERT_EQ(setwindow(&handle, 0x07, 0, 0x07, 0, 1, 80, 23), 1);
        window = static_cast<int16_t>(handle);
        std::memset(selection, 0, sizeof selection);
    }
    void TearDown() override {
        win_close(window);
        line.close();
        std::memcpy(g_blockSelectionMemory, savedSelection_, sizeof savedSelection_);
        plat::setSystem(&system);
        clearMessageLines();
        BlockFileFixture::TearDown();
    }
    // The blocks in the controller, in its byte order.
    void putBlocks(const std::vector<TreeBlock>& blocks) {
        for (const TreeBlock& block : blocks) {
            std::vector<uint16_t> words = treeBlockImage(block);
            ASSERT_NE(swapBlockToController(words.data(), words.size()), 0u);
            std::vector<uint8_t> bytes(words.size() * 2);
            std::memcpy(bytes.data(), words.data(), bytes.size());
            const uint16_t identity = identityOf(block.name);
            line.sim.putBlock(static_cast<uint8_t>(identity >> 8), static_cast<uint8_t>(identity), bytes);
        }
    }
    uint16_t choose(uint16_t mode, std::vector<plat::InputEvent> keys, char* nameBuffer) {
        feedKeys(std::move(keys));
        const uint16_t result = showProgramStructure(mode, selection, nameBuffer, static_cast<uint16_t>(window),
                                                     frame.startBlock.editorTables, context(), line.context);
        return result;
    }
    int requests(int code) const {
        const auto codes = line.requestCodes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    bool onScreen(const std::string& text) const { return screen().find(text) != std::string::npos; }
    static std::vector<uint8_t> table(std::vector<uint8_t> start) {
        start.resize(64, 0xFF);
        return start;
    }
    std::vector<uint8_t> selected() const { return {selection, selection + 64}; }

    ProgramKind kind{kFs};
    online_test::SleepRecordingSystem recording;
    ControllerLine line;
    int16_t window = -1;
    uint8_t selection[64];
    char name[kLastBlockNameSize] = {};
    uint16_t savedSelection_[sizeof g_blockSelectionMemory / sizeof g_blockSelectionMemory[0]] = {};
};

TEST_F(TreeChooser, TheMenusAndScanChange) {
    // Menu 18 at (columns - 28, rows - 10): "Scan change/stop" first.
    EXPECT_EQ(choose(0, {kScanChange}, name), 1);
    EXPECT_EQ(selected(), table({}));
    const std::string menu = screenRow(waitScreens.at(0), 15);
    EXPECT_NE(menu.find("Trigger point"), std::string::npos) << menu;
    EXPECT_GE(menu.find("Trigger point"), 52u);
    EXPECT_NE(screenRow(waitScreens.at(0), 16).find("Scan change/stop"), std::string::npos);
    // The initial name of a fail-safe program.
    EXPECT_STREQ(name, "OB101");

    // Menu 19 at (columns - 28, rows - 11), without "Scan change/stop";
    // Esc chooses nothing and leaves the table.
    std::memset(selection, 0x11, sizeof selection);
    EXPECT_EQ(choose(1, {kEsc}, name), 0);
    EXPECT_NE(screenRow(waitScreens.at(0), 14).find("Block selection"), std::string::npos);
    EXPECT_EQ(screen().find("Scan change/stop"), std::string::npos);
    EXPECT_EQ(selected(), std::vector<uint8_t>(64, 0x11));
    EXPECT_EQ(requests(85), 0);
}

TEST_F(TreeChooser, ABlockFromTheDirectory) {
    putBlocks({{"FB010"}, {"FB011"}, {"FB012"}, {"OB001"}});
    // "FB", then FB012 in the list; into the 6-byte name of the variable
    // status.
    char shortName[6] = {};
    EXPECT_EQ(choose(0, {kFbItem, kRight, kRight, kEnter}, shortName), 1);
    EXPECT_STREQ(shortName, "FB012");
    EXPECT_EQ(selected(), table({0x40, 12}));
    EXPECT_EQ(requests(85), 1);

    // Esc in the list: nothing chosen, the table as it was.
    const auto before = selected();
    EXPECT_EQ(choose(0, {kFbItem, kEsc}, shortName), 0);
    EXPECT_EQ(selected(), before);
    EXPECT_STREQ(session().lastBlockName, "");
}

TEST_F(TreeChooser, ACallPickedInTheControllersTree) {
    putBlocks(treeCallsProject());
    // "ZLK program structure" of menu 19, the cursor to FB011, the first
    // call of FB10 under OB1, and Enter.
    console.clearLogs();
    EXPECT_EQ(choose(1, {kControllerTree, kDown, kDown, kEnter}, name), 1);
    EXPECT_STREQ(name, "FB011");
    EXPECT_EQ(selected(), table({0x80, 1, 0, 0, 0x40, 10, 1, 0, 0x40, 11, 1, 0}));
    // One directory, one read of each block.
    EXPECT_EQ(requests(85), 1);
    EXPECT_EQ(line.sim.handledCount(11), 4);
    const std::string drawn = drawnLines(console);
    for (const char* block : {"OB001", "FB010", "FB011", "SB005"})
        EXPECT_NE(drawn.find(std::string("Reading ") + block), std::string::npos) << block;
    EXPECT_STREQ(session().lastBlockName, "");

    // The tree was saved in the project: "Project program structure" shows
    // it without asking the controller.
    const int reads = line.sim.handledCount(11);
    EXPECT_EQ(choose(1, {kProjectTree, kEnd, kEnter}, name), 1);
    EXPECT_EQ(selected(), table({0x80, 1, 0, 0, 0x10, 5, 2, 0}));
    EXPECT_EQ(line.sim.handledCount(11), reads);
    EXPECT_EQ(requests(85), 1);
}

// The tree is drawn into the caller's window (the online work window) only
// while it is shown: whether a call was picked or the tree was left with
// Esc, the window is empty afterwards, so that the next screen drawn
// there (the variable status) stands on its own.
TEST_F(TreeChooser, TheTreeLeavesTheCallersWindowEmpty) {
    putBlocks(treeCallsProject());
    const std::string blankRow(80, ' ');
    const struct {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t result;
    } cases[] = {
        {"a call picked", {kControllerTree, kDown, kEnter}, 1},
        {"left with Esc", {kProjectTree, kEsc}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose(1, c.keys, name), c.result);
        // The tree was shown: its heading and the root at the key waits.
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(waitScreens.back().find("E 0     E 1"), std::string::npos) << waitScreens.back();
        const std::string shown = screen();
        for (int row = 1; row <= 23; ++row)
            EXPECT_EQ(screenRow(shown, row), blankRow) << "row " << row << "\n" << shown;
    }
}

TEST_F(TreeChooser, FailuresOfTheDirectoryAndOfABlockRead) {
    // A block that the controller does not hold (0x8B): no tree, 0.
    auto blocks = treeCallsProject();
    blocks.erase(blocks.begin() + 2);  // FB011
    putBlocks(blocks);
    std::memset(selection, 0x11, sizeof selection);
    EXPECT_EQ(choose(1, {kControllerTree, kEnter}, name), 0);
    EXPECT_EQ(selected(), std::vector<uint8_t>(64, 0x11));
    EXPECT_FALSE(onScreen("TOB001"));
    EXPECT_FALSE(projectFileExists("ZLBAUM.KT"));
    clearMessageLines();

    // No saved tree: message 358.
    EXPECT_EQ(choose(1, {kProjectTree, kEnter}, name), 0);
    EXPECT_TRUE(onScreen("(ZLBAUM.KT) cannot be opened"));
    showMessage(kMsgRemoveByFlags, 0);

    // The directory refused: message 363, 0.
    sim::Fault refuse = online_test::fault(sim::Fault::Type::Refuse, 1, 85);
    refuse.errorClass = 2;
    line.sim.inject(refuse);
    EXPECT_EQ(choose(1, {kControllerTree, kEnter, kEnter}, name), 0);
    bool told = false;
    for (const std::string& s : waitScreens) told = told || s.find("block directory cannot be read") != std::string::npos;
    told = told || onScreen("block directory cannot be read");
    EXPECT_TRUE(told);
}

}  // namespace
