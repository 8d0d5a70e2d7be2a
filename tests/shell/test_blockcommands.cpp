// The block commands of the main menu on the in-memory console: saving a
// block (the overwrite question, the structure check, the attribute
// refusals), saving the allocation table under the project's name, loading
// a block left with Esc, and the block files of new blocks made in the
// header editor, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "keyfeeder.h"
#include "lang/lang.h"
#include "platform/calltrace.h"
#include "programkind.h"
#include "projectblocks.h"
#include "shell/blockcommands.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;
using testing_support::stlImage;
using namespace testing_support::keys;

using Trace = std::vector<std::string>;

constexpr uint16_t kSaveBlock = 11;
constexpr uint16_t kSaveAllocationTable = 12;
constexpr uint16_t kLoadOB = 13;

const plat::InputEvent kF2 = testing_support::keyEvent(0, 60);
const plat::InputEvent kF3 = testing_support::keyEvent(0, 61);

class BlockCommands : public testing_support::BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        plat::clearCallTrace();
    }
    void TearDown() override {
        clearMessageLines();
        BlockFileFixture::TearDown();
    }

    // A changed program block "PB005" of the kind in force in the editor.
    void changedBlock(const std::vector<Statement>& statements, uint8_t flags = 0,
                      uint16_t word1 = 0xA5A5) {
        putProgramBlock("PB005", 0x2005, statements, flags, word1);
        markBlockModified();
    }
    void goodBlock(uint8_t flags = 0) {
        changedBlock({stl("U E 1.0"), stl("= A 1.0"), stl("BE")}, flags);
    }
    void brokenBlock() { changedBlock({stl("U E 1.0"), stl("= A 1.0")}); }

    // Runs a block command with the keys given at its waits; every key
    // must be taken, and a wait beyond them fails the test.
    uint16_t command(uint16_t code, std::vector<plat::InputEvent> keys = {}) {
        feedKeys(std::move(keys));
        const uint16_t result = dispatchBlockCommand(tables, context(), session(), code);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    uint16_t save(uint16_t options, std::vector<plat::InputEvent> keys = {}) {
        feedKeys(std::move(keys));
        const uint16_t result = saveEditorBlock(tables, context(), session(), options);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }

    EditorTables tables;
};

// ---------------------------------------------------------------------------
// Save block
// ---------------------------------------------------------------------------

TEST_F(BlockCommands, NewBlockIsWrittenWithoutQuestion) {
    ProgramKind kind(kSt);
    goodBlock();
    // No key is given: a question would fail the test.
    EXPECT_EQ(command(kSaveBlock), 1);
    EXPECT_TRUE(projectFileExists("PB005.BIN"));
    EXPECT_EQ(isBlockModified(), 0);
    EXPECT_EQ(plat::callTrace(), Trace{});
}

TEST_F(BlockCommands, ExistingBlockIsOverwrittenOnlyAfterYes) {
    ProgramKind kind(kSt);
    const std::string old = testing_support::validBlockFile("PB005");
    const struct {
        const char* what;
        std::vector<plat::InputEvent> keys;
        uint16_t options;
        bool written;
    } cases[] = {
        {"no", {kNo, kEnter}, 0, false},
        {"yes", {kYes, kEnter}, 0, true},
        {"Enter: yes is the default", {kEnter}, 0, true},
        // The linker replaces the file without asking.
        {"option 2", {}, kSaveWithoutAsking, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProjectFile("PB005.BIN", old);
        goodBlock();
        EXPECT_EQ(save(c.options, c.keys), c.written ? 1 : 0);
        EXPECT_EQ(readProjectFile("PB005.BIN") != old, c.written);
        EXPECT_EQ(isBlockModified() == 0, c.written);
    }
}

TEST_F(BlockCommands, StructureErrorOpensTheEditorOnlyFromTheMainMenu) {
    ProgramKind kind(kSt);
    const struct {
        const char* what;
        uint16_t options;
        uint16_t expected;
        bool editorOpens;
    } cases[] = {
        // "Save block" of the main menu: the editor opens on the block
        // (and is left with Esc: 1), and its result is the command's.
        {"main menu", 0, 1, true},
        // The editor that saves is open on the block already.
        {"inside an editor", kSaveFromEditor, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brokenBlock();
        session().presentation = 1;
        plat::clearCallTrace();
        // Question 973 (accept the block as it is?) answered no.
        const std::vector<plat::InputEvent> no = {kNo, kEnter};
        const std::vector<plat::InputEvent> noThenLeave = {kNo, kEnter, kEsc};
        EXPECT_EQ(c.options == 0 ? command(kSaveBlock, noThenLeave) : save(c.options, no), c.expected);
        EXPECT_TRUE(plat::callTrace().empty());
        // The statement-list editor waits for the last key with its
        // soft-key bar ("9Command") on the last row.
        const std::string lastRow = testing_support::screenRow(waitScreens.back(), 24);
        EXPECT_EQ(lastRow.find("9Command") != std::string::npos, c.editorOpens) << lastRow;
        EXPECT_FALSE(projectFileExists("PB005.BIN"));
        EXPECT_NE(isBlockModified(), 0);
    }
}

TEST_F(BlockCommands, BlockThatMayNotBeSavedIsRefused) {
    const struct {
        const char* what;
        uint16_t kind;
        uint8_t flags;
        uint16_t word1;
        uint16_t message;
    } cases[] = {
        {"FS marked", kFs, 0, 0x02A6, 482},
        {"FS approved", kFs, 0x9C, 0xA5A5, 425},
        {"FS locked", kFs, 0x96, 0xA5A5, 424},
        {"ST locked", kSt, 0x54, 0xA5A5, 424},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKind kind(c.kind);
        changedBlock({stl("BE")}, c.flags, c.word1);
        EXPECT_EQ(command(kSaveBlock), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_FALSE(projectFileExists("PB005.BIN"));
        EXPECT_NE(isBlockModified(), 0);
        clearMessageLines();
    }
}

TEST_F(BlockCommands, BlockWithoutNameIsNotSaved) {
    ProgramKind kind(kSt);
    goodBlock();
    nameBlock("");
    EXPECT_EQ(command(kSaveBlock), 0);
    EXPECT_EQ(lastMessageNumber(), 703);
}

// A name left behind by some other function never takes the block in the
// editor: every save, the main menu's and the block file transfer's, refuses
// an image under a name whose type or number is not its own and writes
// nothing, before any question.
TEST_F(BlockCommands, ABlockIsNeverSavedUnderAnotherBlocksName) {
    enum Holds { Pb005, Db005, Empty };
    for (const uint16_t programKind : {kSt, kFs}) {
        ProgramKind kind(programKind);
        const std::string db000 = testing_support::validBlockFile("DB000");
        const std::string db005 = testing_support::validBlockFile("DB005");
        const struct {
            const char* name;
            // What the editor holds: PB005, DB005 read from its file, or an
            // emptied context.
            Holds holds;
            bool saved;
        } cases[] = {
            {"PB005", Pb005, true},   {"PB000", Pb005, false}, {"PB006", Pb005, false},
            {"FB005", Pb005, false},  {"DB005", Pb005, false}, {"DB000", Pb005, false},
            {"DB005", Db005, true},   {"PB005", Db005, false}, {"DB006", Db005, false},
            {"DB000", Empty, false},  {"PB000", Empty, false},
        };
        for (const auto& c : cases) {
            for (const bool throughTransfer : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (programKind == kFs ? " FS" : " ST") +
                             (throughTransfer ? " transfer" : " Save block"));
                std::filesystem::remove(projectFile("PB005.BIN"));
                std::filesystem::remove(projectFile("PB006.BIN"));
                std::filesystem::remove(projectFile("DB006.BIN"));
                writeProjectFile("DB000.BIN", db000);
                writeProjectFile("DB005.BIN", db005);
                if (c.holds == Db005) {
                    nameBlock("DB005");
                    ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), "DB005"), 1);
                } else {
                    goodBlock();
                    if (c.holds == Empty) clearBlockContext(context());
                }
                markBlockModified();
                nameBlock(c.name);
                clearMessageLines();
                // An existing file is replaced without a question, so that
                // only the guard can keep it.
                const uint16_t result =
                    throughTransfer
                        ? transferBlockFile(kTransferSave | kTransferBlock, context(), session(), c.name)
                        : save(kSaveWithoutAsking);
                EXPECT_EQ(result, c.saved ? 1 : 0);
                if (c.saved) continue;
                EXPECT_EQ(lastMessageNumber(), 835);
                EXPECT_EQ(readProjectFile("DB000.BIN"), db000);
                EXPECT_EQ(readProjectFile("DB005.BIN"), db005);
                EXPECT_FALSE(projectFileExists(std::string(c.name) + ".BIN") &&
                             std::string(c.name) != "DB000" && std::string(c.name) != "DB005");
                EXPECT_NE(isBlockModified(), 0);
            }
        }
        // The overwrite question is not asked for a name that is refused.
        clearMessageLines();
        goodBlock();
        nameBlock("DB000");
        EXPECT_EQ(command(kSaveBlock), 0);
        EXPECT_EQ(lastMessageNumber(), 835);
        EXPECT_EQ(readProjectFile("DB000.BIN"), db000);
        clearMessageLines();
    }
}

// ---------------------------------------------------------------------------
// Save allocation table
// ---------------------------------------------------------------------------

TEST_F(BlockCommands, AllocationTableIsSavedUnderTheProjectsName) {
    ProgramKind kind(kSt);
    const std::string project = dir.file("PLANT12345");
    std::filesystem::create_directory(project);
    std::strcpy(session().projectPath, (project + "/").c_str());
    markAllocationTableModified();

    EXPECT_EQ(command(kSaveAllocationTable), 1);
    EXPECT_STREQ(session().projectPath, project.c_str());
    EXPECT_TRUE(std::filesystem::exists(project + "/PLANT123.ZWL"));
    EXPECT_EQ(isAllocationTableModified(), 0);

    // A table that is not open is not saved.
    std::filesystem::remove(project + "/PLANT123.ZWL");
    session().allocationTableOpen = 0;
    markAllocationTableModified();
    EXPECT_EQ(command(kSaveAllocationTable), 0);
    EXPECT_EQ(lastMessageNumber(), 133);
    EXPECT_FALSE(std::filesystem::exists(project + "/PLANT123.ZWL"));
    EXPECT_NE(isAllocationTableModified(), 0);
}

// ---------------------------------------------------------------------------
// Load block
// ---------------------------------------------------------------------------

TEST_F(BlockCommands, EscInTheSaveQuestionOrTheSelectionKeepsTheBlock) {
    ProgramKind kind(kSt);
    writeProjectFile("OB001.BIN", testing_support::validBlockFile("OB001"));
    const struct {
        const char* what;
        bool changed;
        std::vector<plat::InputEvent> keys;
    } cases[] = {
        {"Esc in the save question", true, {kEsc}},
        {"no in the save question, Esc in the selection", true, {kNo, kEnter, kEsc}},
        {"Esc in the selection", false, {kEsc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        goodBlock();
        if (!c.changed) clearBlockModified();
        std::vector<Statement> before(context().image, context().image + 16);
        EXPECT_EQ(command(kLoadOB, c.keys), 0);
        EXPECT_STREQ(session().lastBlockName, "PB005");
        EXPECT_TRUE(std::equal(before.begin(), before.end(), context().image,
                               [](const Statement& a, const Statement& b) {
                                   return a.code == b.code && a.operand == b.operand;
                               }));
        EXPECT_EQ(context().statementCount, static_cast<int16_t>(before[4].operand));
    }
    // Enter in the selection loads the block.
    goodBlock();
    clearBlockModified();
    EXPECT_EQ(command(kLoadOB, {kEnter}), 1);
    EXPECT_STREQ(session().lastBlockName, "OB001");
}

// Several blocks chosen are read by the caller one by one: until then the
// editor holds its own block, and the name stays its own.
TEST_F(BlockCommands, SeveralChosenBlocksLeaveTheEditorsName) {
    ProgramKind kind(kSt);
    std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
    writeProjectFile("OB001.BIN", testing_support::validBlockFile("OB001"));
    writeProjectFile("OB002.BIN", testing_support::validBlockFile("OB002"));
    goodBlock();
    clearBlockModified();
    uint16_t list[kBlockListSlots];
    feedKeys({testing_support::keyEvent('+'), kRight, testing_support::keyEvent('+'), kEnter});
    EXPECT_EQ(selectAndLoadBlock(context(), session(), 0x1080, list), 2);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    EXPECT_STREQ(session().lastBlockName, "PB005");
    EXPECT_EQ(context().image[1].operand, 0x2005);
    std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
}

TEST_F(BlockCommands, BlockThatCannotBeReadLeavesNothing) {
    ProgramKind kind(kSt);
    // The only OB of the project ends inside its header.
    writeProjectFile("OB003.BIN", testing_support::validBlockFile("OB003").substr(0, 40));
    goodBlock();
    clearBlockModified();
    EXPECT_EQ(command(kLoadOB, {kEnter}), 0);
    EXPECT_STREQ(session().lastBlockName, "");
    EXPECT_EQ(context().image[0].code, 0);
    EXPECT_EQ(context().image[4].operand, 0);
}

// ---------------------------------------------------------------------------
// Block files of new blocks
// ---------------------------------------------------------------------------

TEST_F(BlockCommands, NewBlocksFromTheHeaderEditorAreSavedAsTheirGoldenFiles) {
    // Made in the header editor: the name (its "B" comes by itself), the
    // 8-character name, for the FB a left parameter IN1 and a right one
    // OUT1 (both bits), then left.  Saved from the main menu; the program
    // blocks are empty, so question 973 comes and is answered yes.
    const struct {
        const char* name;
        std::vector<plat::InputEvent> editorKeys;
        std::vector<plat::InputEvent> saveKeys;
    } blocks[] = {
        {"OB001",
         typed("O1") + std::vector{kEnter} + entered("MIXER") + std::vector{kEsc},
         {kYes, kEnter}},
        {"FB005",
         typed("F5") + std::vector{kEnter} + entered("VALVE") + std::vector{kF2} + entered("XIN1") +
             std::vector{kF3} + entered("OUT1X") + std::vector{kEsc},
         {kYes, kEnter}},
        {"DB007", typed("D7") + std::vector{kEnter} + entered("TANK") + std::vector{kEsc}, {}},
    };
    for (uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        for (const auto& b : blocks) {
            const std::string file = std::string("blockcommands_") + b.name +
                                     (programKind == kFs ? "_FS" : "_ST") + ".BIN";
            SCOPED_TRACE(file);
            std::filesystem::remove(projectFile(std::string(b.name) + ".BIN"));
            nameBlock("");
            clearBlockModified();
            feedKeys(b.editorKeys);
            editBlockHeader(0, context(), session());
            ASSERT_TRUE(allKeysTaken());
            ASSERT_STREQ(session().lastBlockName, b.name);
            EXPECT_EQ(command(kSaveBlock, b.saveKeys), 1);
            testing_support::expectGolden(
                file, testing_support::maskedBlockFile(readProjectFile(std::string(b.name) + ".BIN"),
                                                       programKind));
        }
    }
}

}  // namespace
