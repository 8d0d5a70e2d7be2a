// Block lists and the block selection window on the in-memory console: the
// block files that count, number and name order, the system data block
// filter, the number entry of Tab, marks and cursor positions kept from one
// selection to the next and in the project settings file, and the results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "online/online.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "settingsfiles.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using testing_support::blockFile;
using testing_support::keyEvent;
using testing_support::kSt;
using testing_support::programImage;
using testing_support::ProgramKind;
using testing_support::screenRow;
using namespace testing_support::keys;

const plat::InputEvent kPlus = keyEvent('+', 13);

constexpr uint16_t kOB = 0x80;
constexpr uint16_t kFB = 0x40;
constexpr uint16_t kDB = 0x08;

// The window: its frame's top left corner on the screen, the width of the
// number and the name layouts.
constexpr int kLeft = 11;
constexpr int kTop = 2;
constexpr int kNumberWidth = 23;
constexpr int kNameWidth = 17;

// The text of a screen row from a column on.
std::string at(const std::string& screen, int column, int row, size_t length) {
    return screenRow(screen, row).substr(static_cast<size_t>(column), length);
}

std::vector<uint16_t> entriesOf(const uint16_t* list) {
    std::vector<uint16_t> entries;
    for (int i = 0; i < kBlockListSlots && list[i] != kBlockListEnd; ++i) entries.push_back(list[i]);
    return entries;
}

class BlockSelection : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        std::memcpy(savedMemory_, g_blockSelectionMemory, sizeof savedMemory_);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        savedProjectState_ = g_projectState;
        g_onlineListFlag = 0;
        nameBlock("PB007");
    }
    void TearDown() override {
        // A message of the last selection goes with the test's screen.
        clearMessageLines();
        std::memcpy(g_blockSelectionMemory, savedMemory_, sizeof savedMemory_);
        g_projectState = savedProjectState_;
        g_onlineListFlag = 0;
        BlockFileFixture::TearDown();
    }

    static std::string fileName(char letter, unsigned number) {
        char name[16];
        std::snprintf(name, sizeof name, "%cB%03u.BIN", letter, number);
        return name;
    }
    static uint16_t identity(char letter, unsigned number) {
        const uint16_t bit = letter == 'O' ? kBlockOB : letter == 'F' ? kBlockFB : kBlockDB;
        return static_cast<uint16_t>(bit | number);
    }
    // An empty block file of the standard kind with its 8-character name.
    void writeBlock(char letter, unsigned number, const char* name = "") {
        writeProjectFile(fileName(letter, number),
                         blockFile(kSt, programImage(identity(letter, number), {}, {}, 0, name)));
    }
    // A file of the block that ends before its name.
    void writeShortBlock(char letter, unsigned number) {
        writeProjectFile(fileName(letter, number), blockFile(kSt, {}).substr(0, 40));
    }

    struct Selection {
        uint16_t result = 0;
        uint16_t number = 0;
        std::vector<uint16_t> list;
    };
    Selection select(uint16_t flags, std::vector<plat::InputEvent> keys) {
        waitAttributes.clear();
        feedKeys(std::move(keys), [this](int) {
            std::vector<uint8_t> row;
            for (int16_t x = 0; x < console.cols(); ++x) row.push_back(console.cellAt(x, kTop + 1).attr);
            waitAttributes.push_back(row);
        });
        uint16_t list[kBlockListSlots];
        Selection s;
        s.number = 0xEEEE;
        s.result = selectBlocks(session(), flags, list, s.number);
        s.list = entriesOf(list);
        EXPECT_TRUE(allKeysTaken());
        return s;
    }

    // At every wait of the last selection, the attributes of the window's
    // first list row.
    std::vector<std::vector<uint8_t>> waitAttributes;

    ProgramKind kind_{kSt};

private:
    uint16_t savedMemory_[kBlockSelectionTypes][kBlockSelectionWords] = {};
    uint16_t savedProjectState_ = 0;
};

// ---------------------------------------------------------------------------
// The block files of a type and their order
// ---------------------------------------------------------------------------

TEST_F(BlockSelection, EveryBlockFileOfTheTypeIsListedOnceAndNoOtherFile) {
    for (unsigned n = 0; n < 256; ++n) writeBlock('D', n);
    writeProjectFile("DB300.BIN", "not a block");
    writeProjectFile("db001.bin", "the same block in another case");
    writeProjectFile("DB1X2.BIN", "no block number");
    writeBlock('F', 3);

    uint16_t list[kBlockListSlots];
    ASSERT_EQ(collectBlockList(session(), list, kDB), 1);
    const std::vector<uint16_t> entries = entriesOf(list);
    ASSERT_EQ(entries.size(), 256u);
    for (unsigned n = 0; n < 256; ++n) EXPECT_EQ(entries[n], n);
    EXPECT_EQ(list[256], kBlockListEnd);

    // The window lists them all: End reaches DB 255.
    const Selection s = select(kDB, {kEnd, kEnter});
    EXPECT_EQ(s.result, kSelectionOne);
    EXPECT_EQ(s.number, 255);
    EXPECT_STREQ(session().lastBlockName, "DB255");
    EXPECT_EQ(s.list.size(), 256u);

    ASSERT_EQ(collectBlockList(session(), list, kFB), 1);
    EXPECT_EQ(entriesOf(list), std::vector<uint16_t>{3});
    EXPECT_EQ(collectBlockList(session(), list, kOB), 0);
    EXPECT_EQ(list[0], kBlockListEnd);
}

TEST_F(BlockSelection, NumberAndNameOrderFollowTheOptionsOfTheListInUse) {
    writeBlock('O', 1, "ZULU");
    writeBlock('O', 10, "ALPHA");
    writeShortBlock('O', 4);
    writeShortBlock('O', 2);
    const std::vector<uint16_t> byNumber{1, 2, 4, 10};
    // Blocks whose name cannot be read follow the named ones, by number.
    const std::vector<uint16_t> byName{10, 1, 2, 4};
    const struct {
        uint16_t options;
        uint16_t online;
        std::vector<uint16_t> order;
        bool names;
    } cases[] = {
        {0x00, 0, byNumber, false}, {0x08, 0, byNumber, false}, {0x02, 0, byNumber, true},
        {0x0A, 0, byName, true},    {0x0A, 1, byNumber, false}, {0xA0, 1, byName, true},
        {0xA0, 0, byNumber, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " online " << c.online);
        session().directoryOptions = c.options;
        g_onlineListFlag = c.online;
        uint16_t list[kBlockListSlots];
        ASSERT_EQ(collectBlockList(session(), list, kOB), 1);
        EXPECT_EQ(entriesOf(list), c.order);
        // kListByNumber keeps the number order whatever the options say.
        ASSERT_EQ(collectBlockList(session(), list, kOB | kListByNumber), 1);
        EXPECT_EQ(entriesOf(list), byNumber);

        const Selection s = select(kOB, {kEsc});
        EXPECT_EQ(s.result, kSelectionLeft);
        EXPECT_EQ(s.list, c.order);
        const std::string& shown = waitScreens.at(0);
        if (c.names) {
            EXPECT_EQ(at(shown, kLeft + 4, kTop, 8), "O-BLOCKs");
            for (size_t i = 0; i < c.order.size(); ++i) {
                const uint16_t n = c.order[i];
                const std::string line = n == 1 ? "001  ZULU    " : n == 10 ? "010  ALPHA   "
                                         : n == 2 ? "002          " : "004          ";
                EXPECT_EQ(at(shown, kLeft + 2, kTop + 1 + static_cast<int>(i), 13), line);
            }
            // The frame's bottom line below the last name.
            EXPECT_EQ(at(shown, kLeft, kTop + 6, 1), "\xC8");
        } else {
            EXPECT_EQ(at(shown, kLeft + 7, kTop, 8), "O-BLOCKs");
            EXPECT_EQ(at(shown, kLeft + 1, kTop + 1, kNumberWidth - 2), " 001 002 004 010     ");
            EXPECT_EQ(at(shown, kLeft, kTop + 3, 1), "\xC8");
        }
    }
}

TEST_F(BlockSelection, TheNameOfABlockIsReadFromItsFileOrLeftAlone) {
    writeBlock('O', 1, "MAINLOOP");
    writeShortBlock('O', 2);
    transferProjectRecord(&session());
    char text[9] = "KEPT";
    EXPECT_STREQ(readBlockTitle(kOB, 1, text), "MAINLOOP");
    std::strcpy(text, "KEPT");
    EXPECT_STREQ(readBlockTitle(kOB, 2, text), "KEPT");
    EXPECT_STREQ(readBlockTitle(kOB, 3, text), "KEPT");

    EXPECT_EQ(projectBlockFileExists(session(), "OB001"), 1);
    EXPECT_EQ(projectBlockFileExists(session(), "OB003"), 0);
    writeProjectFile("ob003.bin", "in small letters");
    EXPECT_EQ(projectBlockFileExists(session(), "OB003"), 1);
}

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

TEST_F(BlockSelection, SystemDataBlocksAreLeftOutWhenAsked) {
    for (unsigned n : {2, 4, 5, 7, 12}) writeBlock('D', n);
    Selection s = select(kDB | kSelectNoSystemBlocks, {kEnd, kEnter});
    EXPECT_EQ(s.result, kSelectionOne);
    EXPECT_EQ(s.number, 12);
    EXPECT_EQ(s.list, (std::vector<uint16_t>{4, 5, 12}));
    EXPECT_EQ(at(waitScreens.at(0), kLeft + 1, kTop + 1, 12), " 004 005 012");
    EXPECT_EQ(at(waitScreens.at(0), kLeft + 7, kTop, 8), "D-BLOCKs");

    // Without the flag, and for another type, they stay.
    s = select(kDB, {kEsc});
    EXPECT_EQ(s.list, (std::vector<uint16_t>{2, 4, 5, 7, 12}));
}

TEST_F(BlockSelection, EnterOnAListThatFilteringEmptiedLeavesAsEsc) {
    for (unsigned n : {0, 3, 6, 9}) writeBlock('D', n);
    for (const uint16_t flags : {uint16_t(kDB | kSelectNoSystemBlocks),
                                 uint16_t(kDB | kSelectNoSystemBlocks | kSelectMultiple)}) {
        SCOPED_TRACE(flags);
        const Selection s = select(flags, {kPlus, kEnter});
        EXPECT_EQ(s.result, kSelectionLeft);
        EXPECT_EQ(s.number, 0xEEEE);
        EXPECT_TRUE(s.list.empty());
        EXPECT_STREQ(session().lastBlockName, "PB007");
        // The window was open with its title and no entry.
        EXPECT_EQ(at(waitScreens.at(0), kLeft + 7, kTop, 8), "D-BLOCKs");
        EXPECT_EQ(at(waitScreens.at(0), kLeft + 1, kTop + 1, kNumberWidth - 2), std::string(21, ' '));
    }
}

TEST_F(BlockSelection, TabMovesTheCursorToTheFirstNumberNotBelowTheTypedOne) {
    for (unsigned n : {2, 5, 9}) writeBlock('O', n);
    const struct {
        std::vector<plat::InputEvent> entry;
        uint16_t chosen;
    } cases[] = {
        {entered("7"), 9},            // between two numbers: the next one
        {entered("5"), 5},            // a number of the list
        {entered("012"), 9},          // all below: the last
        {entered(""), 2},             // nothing typed counts as 0
        {typed("9") + std::vector{kEsc}, 2},   // abandoned: the cursor stays
        {typed("9") + std::vector{kAltP}, 2},  // so does a hotkey
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        const Selection s = select(kOB, std::vector{kTab} + c.entry + std::vector{kEnter});
        EXPECT_EQ(s.result, kSelectionOne);
        EXPECT_EQ(s.number, c.chosen);
    }
    // The entry window with its text, over the list.
    select(kOB, std::vector{kTab} + typed("7") + std::vector{kEsc, kEsc});
    EXPECT_EQ(at(waitScreens.at(2), 43, 9, 12), "Block no.  7");
}

TEST_F(BlockSelection, ResultsOfEnterEscAndHotkeysAndNothingToList) {
    for (unsigned n : {1, 3, 5}) writeBlock('O', n);
    Selection s = select(kOB, {kRight, kEnter});
    EXPECT_EQ(s.result, kSelectionOne);
    EXPECT_EQ(s.number, 3);
    EXPECT_STREQ(session().lastBlockName, "OB003");
    EXPECT_TRUE(console.cursorVisible());

    nameBlock("PB007");
    s = select(kOB, {kEsc});
    EXPECT_EQ(s.result, kSelectionLeft);
    s = select(kOB, {kAltP});
    EXPECT_EQ(s.result, 1360);
    EXPECT_EQ(s.number, 0xEEEE);
    EXPECT_STREQ(session().lastBlockName, "PB007");

    // Enter in a multiple selection without marks chooses the block under
    // the cursor and leaves the list whole.
    s = select(kOB | kSelectMultiple, {kRight, kRight, kEnter});
    EXPECT_EQ(s.result, kSelectionOne);
    EXPECT_EQ(s.number, 5);
    EXPECT_EQ(s.list, (std::vector<uint16_t>{1, 3, 5}));

    // No block of the type: message 702 and no window.
    s = select(kFB, {});
    EXPECT_EQ(s.result, kSelectionNone);
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockFound);
    EXPECT_TRUE(waitScreens.empty());
}

TEST_F(BlockSelection, AControllerDirectoryTakesTheListFromTheOnlineFunctions) {
    writeBlock('O', 1);
    const uint16_t directory[4] = {};
    const uint16_t index[6] = {};
    feedKeys({});
    uint16_t list[kBlockListSlots];
    uint16_t number = 0;
    plat::clearCallTrace();
    EXPECT_EQ(selectBlocks(session(), kOB, list, number, directory, index), kSelectionNone);
    EXPECT_EQ(plat::callTrace(), std::vector<std::string>{"controllerBlockNumbers 128"});
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockFound);

    // The request context of the caller is kept for the selection and given
    // back.
    clearMessageLines();
    RequestContext context;
    context.codeWord = 0x1234;
    context.savedCode = 7;
    EXPECT_EQ(selectBlocksWithState(&context, session(), kOB, list, number, directory, index),
              kSelectionNone);
    EXPECT_EQ(blockStateRecord(nullptr).codeWord, 0x1234);
    EXPECT_EQ(context.savedCode, 7);
}

// ---------------------------------------------------------------------------
// Marks and positions
// ---------------------------------------------------------------------------

TEST_F(BlockSelection, MarksStayForTheNextSelectionUntilTheirFilesGo) {
    for (unsigned n : {1, 3, 5, 7, 9}) writeBlock('O', n);
    constexpr uint16_t kMultiple = kOB | kSelectMultiple;
    // Marks on 3 and 7, left with Esc.
    Selection s = select(kMultiple, {kRight, kPlus, kRight, kRight, kPlus, kEsc});
    EXPECT_EQ(s.result, kSelectionLeft);

    // They show the next time, the cursor where it was left (on 7).
    s = select(kMultiple, {kEnter});
    auto attribute = [this](int index) {
        return waitAttributes.at(0).at(static_cast<size_t>(kLeft + 2 + 4 * index));
    };
    EXPECT_EQ(at(waitScreens.at(0), kLeft + 1, kTop + 1, 20), " 001 003 005 007 009");
    EXPECT_EQ(attribute(1), g_colorEditorPassive);
    EXPECT_EQ(attribute(3), g_colorEditorActive);
    EXPECT_EQ(attribute(2), g_colorPulldownPassive);
    EXPECT_EQ(s.result, kSelectionSeveral);
    EXPECT_EQ(s.number, 3);
    EXPECT_EQ(s.list, (std::vector<uint16_t>{3, 7}));
    EXPECT_STREQ(session().lastBlockName, "OB003");

    // A single selection shows no marks, but '+' there flips them too.
    s = select(kOB, {kPlus, kEsc});
    EXPECT_EQ(attribute(1), g_colorPulldownPassive);
    s = select(kMultiple, {kEnter});
    EXPECT_EQ(s.list, (std::vector<uint16_t>{1, 3, 7}));

    // The file of block 7 goes: its mark goes with it.
    std::filesystem::remove(projectFile("OB007.BIN"));
    s = select(kMultiple, {kEnter});
    EXPECT_EQ(s.result, kSelectionSeveral);
    EXPECT_EQ(s.list, (std::vector<uint16_t>{1, 3}));
    writeBlock('O', 7);
    s = select(kMultiple, {kPlus, kEnter});  // the cursor stays on index 3, now 7 again
    EXPECT_EQ(s.list, (std::vector<uint16_t>{1, 3, 7}));

    // Only one mark left: result 1 with that block.
    s = select(kMultiple, {kHome, kPlus, kRight, kPlus, kEnter});
    EXPECT_EQ(s.result, kSelectionOne);
    EXPECT_EQ(s.number, 7);
    EXPECT_EQ(s.list, std::vector<uint16_t>{7});
}

TEST_F(BlockSelection, RememberedPositionIsLimitedToTheList) {
    for (unsigned n : {1, 3, 5, 7, 9}) writeBlock('O', n);
    Selection s = select(kOB, {kEnd, kEsc});
    EXPECT_EQ(g_blockSelectionMemory[0][0], 4);
    // The multiple selection keeps a position of its own.
    s = select(kOB | kSelectMultiple, {kEnter});
    EXPECT_EQ(s.number, 1);
    std::filesystem::remove(projectFile("OB009.BIN"));
    std::filesystem::remove(projectFile("OB007.BIN"));
    s = select(kOB, {kEnter});
    EXPECT_EQ(s.number, 5);
}

TEST_F(BlockSelection, SelectionMemoryGoesThroughTheProjectSettingsFile) {
    for (unsigned n : {1, 3, 5, 7, 9}) writeBlock('O', n);
    for (unsigned n : {2, 250, 255}) writeBlock('D', n);
    // OB: marks on 3 and 7, the multiple selection's cursor on 7; DB: the
    // single selection's cursor on 255 and a hidden mark on it.
    select(kOB | kSelectMultiple, {kRight, kPlus, kRight, kRight, kPlus, kEsc});
    select(kDB, {kEnd, kPlus, kEsc});

    g_projectState = 1;
    ASSERT_EQ(writeProjectSettings(session()), 1);
    const std::string file = readProjectFile(kProjectSettingsFile);
    namespace pj = testing_support::project_settings;
    const std::string memory =
        file.substr(kFileHeaderSize + pj::kSelectionMemory, kBlockSelectionBytes);
    // The golden bytes: the OB record's word 0 = 0x0300 (multiple
    // selection's position 3) and word 1 = 0x0088 (marks 3 and 7); the DB
    // record's word 0 = 0x0002 and word 16 = 0x8000 (mark 255); all else 0.
    testing_support::expectGolden("SELECTION_MEMORY.BIN", memory);

    std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
    ASSERT_EQ(readProjectSettings(0x06, session(), context(), nullptr), 1);
    Selection s = select(kOB | kSelectMultiple, {kEnter});
    EXPECT_EQ(s.result, kSelectionSeveral);
    EXPECT_EQ(s.list, (std::vector<uint16_t>{3, 7}));
    s = select(kDB | kSelectMultiple, {kEnter});
    EXPECT_EQ(s.result, kSelectionOne);
    EXPECT_EQ(s.number, 255);
    s = select(kDB, {kEnter});
    EXPECT_EQ(s.number, 255);
}

TEST(SelectionMemorySlot, OtherTypeCodesShareTheDbOrTheFbRecord) {
    const struct {
        uint16_t flags;
        int record;
    } cases[] = {{0x80, 0}, {0x40, 1}, {0x20, 2}, {0x10, 3}, {0x08, 4}, {0x1080, 0},
                 {0x00, 4}, {0x1F, 4}, {0x20 | 0x01, 1}, {0xFF, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(selectionMemorySlot(c.flags), g_blockSelectionMemory[c.record]);
    }
}

}  // namespace
