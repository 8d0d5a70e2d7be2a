// The block deletion on real project files: the deleted form of each file,
// the undo at the end, the purge of old deleted forms, the stop question,
// the list of deleted blocks with its restore, the call-tree deletion, the
// linked program made obsolete, and the restore that renames the deleted
// form over the file in one step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/calltrace.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::programBlockOfKind;
using testing_support::ProgramKind;
using testing_support::screenRow;
using testing_support::Unit;
using namespace testing_support::keys;

const plat::InputEvent kPlus = keyEvent('+', 13);
const plat::InputEvent kF3 = keyEvent(0, 61);

using Names = std::vector<std::string>;

class BlockDeletion : public testing_support::ProjectPair {
protected:
    void TearDown() override {
        clearMessageLines();
        ProjectPair::TearDown();
    }
    // A block of the kind in force with its comment file and index.
    void writeBlock(const std::string& name, bool withComments = true) {
        writeProjectFile(name + ".BIN", programBlockOfKind(g_programKind, name));
        if (withComments) {
            writeProjectFile(name + ".KOM", "comments of " + name);
            writeProjectFile(name + ".IND", "index of " + name);
        }
    }
    Names blockFiles() const { return projectFiles("?B???.*"); }
    Names deletedFiles() const { return projectFiles("?B???._??"); }
};

TEST_F(BlockDeletion, ChosenBlocksGoToTheirDeletedFormAndComeBackOnUndo) {
    const ProgramKind kind(kSt);
    writeBlock("OB001");
    writeBlock("OB002", false);  // a block without comment files
    const std::string original = readProjectFile("OB001.BIN");
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo);
        writeBlock("OB001");
        writeBlock("OB002", false);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        Names atQuestion;
        // Both marked with '+', Enter; no list; the end question.
        feedKeys({kPlus, kRight, kPlus, kEnter, kNo, kEnter, undo ? kYes : kNo, kEnter},
                 [&](int) { atQuestion = deletedFiles(); });
        CommandWords words;
        words.word[0] = 241;
        EXPECT_EQ(deleteBlocks(frame.startBlock.editorTables, context(), session(), words), 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(atQuestion, (Names{"OB001._BI", "OB001._IN", "OB001._KO", "OB002._BI"}));
        EXPECT_TRUE(deletedFiles().empty());
        if (undo) {
            EXPECT_EQ(blockFiles(), (Names{"OB001.BIN", "OB001.IND", "OB001.KOM", "OB002.BIN"}));
            EXPECT_EQ(readProjectFile("OB001.BIN"), original);
        } else {
            EXPECT_TRUE(blockFiles().empty());
        }
        EXPECT_NE(allWaitScreens().find("Undo the deletion"), std::string::npos);
    }
}

TEST_F(BlockDeletion, AnOldDeletedFormIsPurgedFirst) {
    const ProgramKind kind(kSt);
    writeBlock("OB001");
    writeProjectFile("OB001._BI", "stale");
    writeProjectFile("PB003._KO", "stale");
    std::string atQuestion;
    feedKeys({kNo, kEnter, kNo, kEnter}, [&](int) {
        if (atQuestion.empty() && projectFileExists("OB001._BI")) atQuestion = readProjectFile("OB001._BI");
    });
    CommandWords words;
    words.word[0] = 246;  // all OB
    deleteBlocks(frame.startBlock.editorTables, context(), session(), words);
    EXPECT_EQ(atQuestion, programBlockOfKind(kSt, "OB001"));
    EXPECT_FALSE(projectFileExists("PB003._KO"));
}

TEST_F(BlockDeletion, EscBetweenBlocksKeepsTheBlocksDeletedSoFar) {
    const ProgramKind kind(kSt);
    for (const char* name : {"OB001", "OB002", "OB003"}) writeBlock(name);
    // Esc waits for the first poll; yes to 356, no to 471, no list.
    console.scriptEvent(kEsc);
    EXPECT_EQ(runDeletion(246, {kEnter, kNo, kEnter, kNo, kEnter}), 0);
    EXPECT_EQ(deletedFiles(), (Names{"OB001._BI", "OB001._IN", "OB001._KO"}));
    EXPECT_EQ(projectFiles("?B???.BIN"), (Names{"OB002.BIN", "OB003.BIN"}));
    const std::string screens = allWaitScreens();
    EXPECT_NE(screens.find("Stop the running operation?"), std::string::npos);
    EXPECT_NE(screens.find("Show the list of the blocks?"), std::string::npos);
}

TEST_F(BlockDeletion, NothingToDeleteSaysSo) {
    const ProgramKind kind(kSt);
    writeBlock("PB001");
    EXPECT_EQ(runDeletion(246, {}), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockFound);
    EXPECT_EQ(blockFiles(), (Names{"PB001.BIN", "PB001.IND", "PB001.KOM"}));
}

// A block whose file cannot be renamed (a directory holds its deleted
// name) stops the deletion with a message that names it; the block stays,
// the one deleted before it keeps its deleted form.
TEST_F(BlockDeletion, ABlockThatCannotBeRenamedStopsTheDeletionWithAMessage) {
    const ProgramKind kind(kSt);
    writeBlock("OB001");
    writeBlock("OB002", false);
    ASSERT_TRUE(plat::makeDirectory(projectFile("OB002._BI")));
    EXPECT_EQ(runDeletion(246, {}), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kBlockNotDeleted);
    EXPECT_NE(screen().find("Block OB002 cannot be deleted"), std::string::npos);
    EXPECT_EQ(projectFiles("?B???.BIN"), (Names{"OB002.BIN"}));
    EXPECT_TRUE(projectFileExists("OB001._BI"));
}

TEST_F(BlockDeletion, TheListShowsTheDeletedBlocksAndF3RestoresOne) {
    const ProgramKind kind(kSt);
    const struct {
        int blocks;
        int height;
    } cases[] = {{2, 5}, {15, 18}, {16, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        for (int n = 1; n <= c.blocks; ++n) {
            char name[8];
            std::snprintf(name, sizeof name, "OB%03d", n % 1000);
            writeBlock(name, n != 2);
        }
        std::string listScreen;
        feedKeys({kEnter, kDown, kF3, kEsc, kNo, kEnter}, [&](int) {
            if (listScreen.empty() && screen().find("Block :") != std::string::npos) listScreen = screen();
        });
        CommandWords words;
        words.word[0] = 246;
        EXPECT_EQ(deleteBlocks(frame.startBlock.editorTables, context(), session(), words), 0);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_FALSE(listScreen.empty());
        // The frame at column 40, row 2, 28 wide, count + 3 high (20 from
        // 16 blocks on), the title at column 2 of its top frame.
        EXPECT_EQ(screenRow(listScreen, 2).substr(42, 7), "Block :");
        const std::string firstLine = screenRow(listScreen, 3).substr(41, 26);
        EXPECT_EQ(firstLine.substr(4, 5), "OB001");
        EXPECT_EQ(firstLine.substr(16, 4), "   1");
        const std::string bottom = screenRow(listScreen, 2 + c.height - 1);
        EXPECT_NE(bottom.substr(40, 28).find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(screenRow(listScreen, 2 + c.height).substr(41, 26).find_first_not_of(' '),
                  std::string::npos);
        // The soft keys: F1 and F3, the restore.
        EXPECT_NE(screenRow(listScreen, 24).find("UNDO"), std::string::npos);
        // OB002 came back; the others are gone for good.
        EXPECT_EQ(projectFiles("?B???.BIN"), (Names{"OB002.BIN"}));
        EXPECT_TRUE(deletedFiles().empty());
        for (const std::string& name : projectFiles("*.*")) plat::fileDelete(projectFile(name));
    }
}

TEST_F(BlockDeletion, ACallTreeIsDeletedWithoutItsUnreadableBlocks) {
    const ProgramKind kind(kSt);
    // OB001 calls PB002 and FB003 and opens DB005; PB002 calls SB004,
    // which cannot be read, and OB001 again.
    writeProjectFile("OB001.BIN", programBlockOfKind(kSt, "OB001",
                                                      {{0xEC30, 2}, {0, 0}, {0xE010, 5}, {0xEC40, 3}, {0, 0}}));
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002", {{0xEC50, 4}, {0, 0}, {0xEC20, 1}, {0, 0}}));
    writeProjectFile("FB003.BIN", programBlockOfKind(kSt, "FB003"));
    writeProjectFile("SB004.BIN", "damaged");
    writeProjectFile("DB005.BIN", testing_support::dataBlockOfKind(kSt, "DB005"));
    writeProjectFile("OB009.BIN", programBlockOfKind(kSt, "OB009"));
    // OB001 chosen; SB004's message acknowledged; no list; no undo.
    EXPECT_EQ(runDeletion(281, {kEnter, kEnter, kNo, kEnter, kEnter}), 0);
    EXPECT_EQ(projectFiles("?B???.BIN"), (Names{"OB009.BIN", "SB004.BIN"}));
    EXPECT_TRUE(deletedFiles().empty());
}

TEST_F(BlockDeletion, AConfirmedDeletionMakesACurrentLinkedProgramObsoleteInFs) {
    for (uint16_t programKind : {kFs, kSt}) {
        SCOPED_TRACE(programKind);
        const ProgramKind kind(programKind);
        writeBlock("OB001");
        setLinkedProgramState(1);
        runDeletion(246, {kNo, kEnter, kEnter});
        EXPECT_EQ(getLinkedProgramState(), programKind == kFs ? 0 : 1);
        // An undone deletion leaves it as it was.
        writeBlock("OB001");
        setLinkedProgramState(1);
        runDeletion(246, {kNo, kEnter, kYes, kEnter});
        EXPECT_EQ(getLinkedProgramState(), 1);
        EXPECT_TRUE(projectFileExists("OB001.BIN"));
    }
}

TEST_F(BlockDeletion, ARestoreRenamesTheDeletedFormOverTheFileInOneStep) {
    const ProgramKind kind(kSt);
    DeleteContext dc;
    dc.session = &session();
    dc.context = &context();
    std::strcpy(dc.blockName, "OB001");
    // A file of the name exists beside its deleted form: the deleted form
    // replaces it, with the result bit of nothing removed clear.
    writeProjectFile("OB001.BIN", "new");
    writeProjectFile("OB001._BI", "old");
    EXPECT_EQ(renameBlockFiles(dc, 0), 0);
    EXPECT_EQ(readProjectFile("OB001.BIN"), "old");
    EXPECT_FALSE(projectFileExists("OB001._BI"));
    // Only the deleted form: renamed back.
    plat::fileRename(projectFile("OB001.BIN"), projectFile("OB001._BI"));
    EXPECT_EQ(renameBlockFiles(dc, 0), 0);
    EXPECT_EQ(readProjectFile("OB001.BIN"), "old");
    // No deleted form: a block whose deletion failed stays; the import's
    // undo removes a block that did not exist before.
    EXPECT_EQ(renameBlockFiles(dc, 0), 1);
    EXPECT_TRUE(projectFileExists("OB001.BIN"));
    EXPECT_EQ(renameBlockFiles(dc, kRestoreRemovesNew), 1);
    EXPECT_FALSE(projectFileExists("OB001.BIN"));
    // The deletion itself never replaces a file: the old deleted form is
    // removed first.
    writeProjectFile("OB001.BIN", "block");
    writeProjectFile("OB001._BI", "older");
    EXPECT_EQ(renameBlockFiles(dc, kRenameToDeleted), 0);
    EXPECT_EQ(readProjectFile("OB001._BI"), "block");
}

TEST_F(BlockDeletion, PathsTooShortAreInternalErrors) {
    DeleteContext dc;
    dc.session = &session();
    dc.context = &context();
    EXPECT_EQ(urename1(dc, kRenameToDeleted, "BIN"), 3);
    EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
    EXPECT_NE(screen().find("delbs: urename1"), std::string::npos);
    clearMessageLines();
    session().projectPath[0] = '\0';
    udelall(dc);
    EXPECT_NE(screen().find("delbs: udelall"), std::string::npos);
}

TEST_F(BlockDeletion, NoWorkBufferShowsMessage900) {
    const ProgramKind kind(kSt);
    writeBlock("OB001");
    plat::failAllocationAt(1);
    EXPECT_EQ(runDeletion(246, {}), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
    EXPECT_TRUE(projectFileExists("OB001.BIN"));
}

}  // namespace
