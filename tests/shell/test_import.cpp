// The import from another project on real project files: replaced blocks
// kept as backups until the end question, the replace-all question, the
// conversion between the program kinds byte by byte, damaged and refused
// source blocks, the stop question, the list of imported blocks, the page
// header and footer files, the open project refused under any spelling,
// the source's file times and the counters window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lang/dispatcher.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "programkind.h"
#include "projectpair.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::dataBlockOfKind;
using testing_support::keyEvent;
using testing_support::kFs;
using testing_support::kSt;
using testing_support::programBlockOfKind;
using testing_support::readFile;
using testing_support::ProgramKind;
using testing_support::screenRow;
using testing_support::stl;
using testing_support::Unit;
using namespace testing_support::keys;

const plat::InputEvent kF7 = keyEvent(0, 65);
// The chooser starts on the source project: Enter takes it.
const plat::InputEvent kChooseSource = kEnter;

using Names = std::vector<std::string>;

class Import : public testing_support::ProjectPair {
protected:
    void TearDown() override {
        clearMessageLines();
        clearBlockModified();
        g_editorStandIns = savedStandIns_;
        ProjectPair::TearDown();
    }
    Names deletedFiles() const { return projectFiles("?B???._??"); }
    // The block file of the kind with its comment files, in the target or
    // in the source.
    void writeTargetBlock(const std::string& name, uint16_t kind, const std::vector<Unit>& statements = {}) {
        writeProjectFile(name + ".BIN", programBlockOfKind(kind, name, statements));
        writeProjectFile(name + ".KOM", "target comments");
        writeProjectFile(name + ".IND", "target index");
    }
    void writeSourceBlock(const std::string& name, uint16_t kind, const std::vector<Unit>& statements = {}) {
        writeSourceFile(name + ".BIN", programBlockOfKind(kind, name, statements));
        writeSourceFile(name + ".KOM", "source comments");
        writeSourceFile(name + ".IND", "source index");
    }
    int screensWith(const std::string& text) const {
        return static_cast<int>(std::count_if(waitScreens.begin(), waitScreens.end(), [&](const std::string& s) {
            return s.find(text) != std::string::npos;
        }));
    }
    std::string afterFileHeader(const std::string& bytes) const { return bytes.substr(std::min<size_t>(32, bytes.size())); }

    EditorStandIns savedStandIns_ = g_editorStandIns;
};

TEST_F(Import, AReplacedBlockKeepsItsBackupUntilTheEndQuestion) {
    const ProgramKind kind(kSt);
    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo);
        writeTargetBlock("OB001", kSt);
        writeSourceBlock("OB001", kSt, {{0, 0}});
        const std::string original = readProjectFile("OB001.BIN");
        Names atQuestion;
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        // The source, OB001 chosen, yes to replacing it; the end question.
        feedKeys({kChooseSource, kEnter, kEnter, undo ? kYes : kNo, kEnter},
                 [&](int) { atQuestion = deletedFiles(); });
        CommandWords words;
        words.word[0] = 251;
        EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(atQuestion, (Names{"OB001._BI", "OB001._IN", "OB001._KO"}));
        EXPECT_TRUE(deletedFiles().empty());
        if (undo) {
            EXPECT_EQ(readProjectFile("OB001.BIN"), original);
            EXPECT_EQ(readProjectFile("OB001.KOM"), "target comments");
        } else {
            EXPECT_EQ(afterFileHeader(readProjectFile("OB001.BIN")),
                      afterFileHeader(readFile(sourceFile("OB001.BIN"))));
            EXPECT_EQ(readProjectFile("OB001.IND"), "source index");
        }
        // A single chosen block never asks to replace all further ones.
        EXPECT_EQ(screensWith("Replace all further"), 0);
        EXPECT_EQ(screensWith("exists already"), 1);
        EXPECT_STREQ(session().projectPath, projectFile("").substr(0, projectFile("").size() - 1).c_str());
    }
}

TEST_F(Import, OneClashAsksOnceAndThenReplacesAll) {
    const ProgramKind kind(kSt);
    for (const char* name : {"OB001", "OB002", "OB003"}) writeSourceBlock(name, kSt, {{0, 0}});
    writeTargetBlock("OB002", kSt);
    writeTargetBlock("OB003", kSt);
    // Yes to 458 for OB002, yes to 465: OB003 without a question; no undo.
    EXPECT_EQ(runImport(256, {kChooseSource, kEnter, kEnter, kEnter}), 0);
    EXPECT_EQ(screensWith("exists already"), 1);
    EXPECT_EQ(screensWith("Replace all further"), 1);
    for (const char* name : {"OB001", "OB002", "OB003"})
        EXPECT_EQ(afterFileHeader(readProjectFile(std::string(name) + ".BIN")),
                  afterFileHeader(readFile(sourceFile(std::string(name) + ".BIN"))))
            << name;
    // The error-free import asked kind 9 (default no), and no purged the
    // backups.
    EXPECT_EQ(screensWith("Undo the import? (Y/N) [N]"), 1);
    EXPECT_TRUE(deletedFiles().empty());
}

TEST_F(Import, BlocksAreConvertedToTheProgramKindByteForByte) {
    {
        // A standard data block into a fail-safe program: the 36-byte header.
        const ProgramKind kind(kFs);
        writeSourceFile("DB001.BIN", dataBlockOfKind(kSt, "DB001"));
        EXPECT_EQ(runImport(260, {kChooseSource, kEnter}), 0);
        const std::string written = readProjectFile("DB001.BIN");
        EXPECT_EQ(written.size(), readFile(sourceFile("DB001.BIN")).size() + 8);
        EXPECT_EQ(afterFileHeader(written), afterFileHeader(dataBlockOfKind(kFs, "DB001")));
        EXPECT_EQ(written.substr(8, 3), "FS ");
    }
    {
        // A fail-safe block into a standard program loses the 8 bytes.
        const ProgramKind kind(kSt);
        writeSourceBlock("OB001", kFs);
        EXPECT_EQ(runImport(256, {kChooseSource, kEnter}), 0);
        const std::string written = readProjectFile("OB001.BIN");
        EXPECT_EQ(written.size(), readFile(sourceFile("OB001.BIN")).size() - 8);
        EXPECT_EQ(afterFileHeader(written), afterFileHeader(programBlockOfKind(kSt, "OB001")));
        EXPECT_EQ(readProjectFile("OB001.KOM"), "source comments");
    }
}

TEST_F(Import, ABlockOfAWrongLengthIsDamaged) {
    const struct {
        uint16_t sourceKind;
        uint16_t word9;
    } cases[] = {{kSt, 2056}, {kSt, 6}, {kFs, 8}};
    const ProgramKind kind(kSt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word9);
        std::string bytes = programBlockOfKind(c.sourceKind, "OB001");
        bytes[32 + 18] = static_cast<char>(c.word9 & 0xFF);
        bytes[32 + 19] = static_cast<char>(c.word9 >> 8);
        writeSourceFile("OB001.BIN", bytes);
        EXPECT_EQ(runImport(256, {kChooseSource}), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kFileDamaged);
        EXPECT_NE(screen().find("OB001"), std::string::npos);
        EXPECT_FALSE(projectFileExists("OB001.BIN"));
        clearMessageLines();
    }
}

TEST_F(Import, ADamagedSourceOfTheOtherKindIsSkipped) {
    const ProgramKind kind(kSt);
    // The check word and the magic word spoiled.
    const struct {
        size_t offset;
        const char* shown;
    } cases[] = {{32 + 10, "The check word of OB001 is wrong."}, {32 + 0, "OB001 is not a valid block."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::string bytes = programBlockOfKind(kFs, "OB001");
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x01);
        writeSourceFile("OB001.BIN", bytes);
        writeSourceBlock("OB002", kFs);
        // The source; the message acknowledged before the end question.
        feedKeys({kChooseSource, kEnter, kEnter});
        CommandWords words;
        words.word[0] = 256;
        EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_FALSE(projectFileExists("OB001.BIN"));
        EXPECT_TRUE(projectFileExists("OB002.BIN"));
        EXPECT_EQ(screensWith(c.shown), 1);
        plat::fileDelete(projectFile("OB002.BIN"));
    }
}

TEST_F(Import, ARefusedConversionTouchesNothingOfTheTarget) {
    const ProgramKind kind(kFs);
    // A standard program block cannot become a fail-safe one.
    writeSourceBlock("OB001", kSt);
    writeSourceFile("DB001.BIN", dataBlockOfKind(kSt, "DB001"));
    writeTargetBlock("OB001", kFs);
    const std::string original = readProjectFile("OB001.BIN");
    // The source; yes to 458 and to 465; 439 acknowledged; no undo.
    EXPECT_EQ(runImport(250, {kChooseSource, kEnter, kEnter, kEnter, kEnter}), 0);
    EXPECT_EQ(screensWith("cannot be converted"), 1);
    EXPECT_EQ(readProjectFile("OB001.BIN"), original);
    EXPECT_EQ(readProjectFile("OB001.KOM"), "target comments");
    EXPECT_TRUE(deletedFiles().empty());
    EXPECT_TRUE(projectFileExists("DB001.BIN"));
}

TEST_F(Import, EscBetweenBlocksKeepsTheImportAndItsBackups) {
    const ProgramKind kind(kSt);
    for (const char* name : {"OB001", "OB002", "OB003"}) writeSourceBlock(name, kSt, {{0, 0}});
    writeTargetBlock("OB001", kSt);
    // The source; yes to 458, no to 465, and Esc behind that answer for
    // the poll after the block; yes to 356, no to 437.
    int waits = 0;
    feedKeys({kChooseSource, kEnter, kNo, kEsc, kEnter, kNo, kEnter}, [&](int) {
        if (waits++ == 3) console.scriptEvent(kEnter);
    });
    CommandWords words;
    words.word[0] = 256;
    EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_EQ(deletedFiles(), (Names{"OB001._BI", "OB001._IN", "OB001._KO"}));
    EXPECT_EQ(readProjectFile("OB001.KOM"), "source comments");
    EXPECT_FALSE(projectFileExists("OB002.BIN"));
}

TEST_F(Import, TheListOfImportedBlocksShowsTheirErrorsAndF7EditsOne) {
    const ProgramKind kind(kSt);
    session().presentation = 1;
    // OB001 without its block end has structure errors, OB002 none.
    writeSourceFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0, 0}}, false));
    writeSourceBlock("OB002", kSt);
    std::string listScreen;
    bool editorShown = false;
    // The source; yes to the list; F7 on OB001, Esc out of the editor, Esc;
    // no undo.
    feedKeys({kChooseSource, kEnter, kF7, kEsc, kEsc, kNo, kEnter}, [&](int) {
        if (listScreen.empty() && screen().find("Block :  error:") != std::string::npos) listScreen = screen();
        // The statement-list editor, with its soft-key bar.
        if (screenRow(screen(), 24).find("9Command") != std::string::npos) editorShown = true;
    });
    CommandWords words;
    words.word[0] = 256;
    EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 1);
    EXPECT_TRUE(allKeysTaken());
    ASSERT_FALSE(listScreen.empty());
    EXPECT_EQ(screenRow(listScreen, 2).substr(42, 17), "Block :  error:  ");
    const std::string first = screenRow(listScreen, 3).substr(42, 20);
    const std::string second = screenRow(listScreen, 4).substr(42, 20);
    EXPECT_EQ(first.substr(3, 5), "OB001");
    EXPECT_NE(first.substr(16, 4), "   0");
    EXPECT_EQ(second.substr(3, 5), "OB002");
    EXPECT_EQ(second.substr(16, 4), "   0");
    EXPECT_NE(screenRow(listScreen, 24).find("Edit"), std::string::npos);
    EXPECT_TRUE(editorShown);
    // The import with errors asked kind 8 (default yes).
    EXPECT_EQ(screensWith("Undo the import? (Y/N) [Y]"), 1);
    EXPECT_TRUE(projectFileExists("OB001.BIN"));
    EXPECT_STREQ(session().lastBlockName, "");
}

// The blocks the editor stand-in was opened on; it changes OB002 where it
// opens (g_changedAt) to U E 7.7 and marks it changed, and leaves any
// other block as it is.
Names g_edited;
int g_changedAt = 0;
uint16_t changingEditorStandIn(EditorTables&, BlockContext& context, SessionRecord& session, int16_t, int16_t) {
    g_edited.emplace_back(session.lastBlockName);
    if (g_edited.back() == "OB002") {
        g_changedAt = context.currentStatement;
        context.image[g_changedAt] = stl("U E 7.7");
        markBlockModified();
    }
    return 1;
}

// OB002 changed in the editor from the list of imported blocks is given
// up only at its save question: F7 on OB001 asks it first, and the block
// left changed keeps its name and change after the import.
TEST_F(Import, ABlockChangedFromTheListIsGivenUpOnlyAtItsQuestion) {
    const ProgramKind kind(kSt);
    g_editorStandIns.aedit = changingEditorStandIn;
    session().presentation = 1;
    // OB001 without its block end has errors: the list is offered.
    writeSourceFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0, 0}}, false));
    const Statement first = stl("U E 1.0");
    const Statement second = stl("= A 1.0");
    writeSourceFile("OB002.BIN", programBlockOfKind(kSt, "OB002", {{first.code, first.operand},
                                                                   {second.code, second.operand}}));
    const struct Case {
        const char* what;
        std::vector<plat::InputEvent> keys;  // after OB002 was edited
        Names edited;
        bool asked;  // question 98 on OB002
        bool kept;   // OB002 named, changed and marked after the import
        bool saved;
    } cases[] = {
        {"the list left", {kEsc}, {"OB002"}, false, true, false},
        {"Esc at the question", {kUp, kF7, kEsc, kEsc}, {"OB002"}, true, true, false},
        {"N at the question", {kUp, kF7, kNo, kEnter, kEsc}, {"OB002", "OB001"}, true, false, false},
        // Yes, and yes to overwriting the imported file.
        {"Y at the question", {kUp, kF7, kEnter, kEnter, kEsc}, {"OB002", "OB001"}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : projectFiles("OB00?.*")) plat::fileDelete(projectFile(name));
        session().lastBlockName[0] = '\0';
        clearBlockModified();
        g_edited.clear();
        waitScreens.clear();
        // The source; yes to the list; F7 on OB002; the case's keys; no
        // undo.
        std::vector<plat::InputEvent> keys = {kChooseSource, kEnter, kDown, kF7};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.insert(keys.end(), {kNo, kEnter});
        EXPECT_EQ(runImport(256, keys), 1);
        EXPECT_EQ(g_edited, c.edited);
        EXPECT_EQ(screensWith("Block OB002 has been changed. Save it?") != 0, c.asked);
        EXPECT_STREQ(session().lastBlockName, c.kept ? "OB002" : "");
        EXPECT_EQ(isBlockModified() != 0, c.kept);
        if (c.kept) {
            EXPECT_EQ(context().image[g_changedAt].code, stl("U E 7.7").code);
            EXPECT_EQ(context().image[g_changedAt].operand, stl("U E 7.7").operand);
        }
        // The file holds the change only when it was saved.
        nameBlock("OB002");
        ASSERT_EQ(transferBlockFile(kTransferBlock | kTransferQuiet, context(), session(), "OB002"), 1);
        const Statement onDisk = context().image[g_changedAt];
        const Statement expected = c.saved ? stl("U E 7.7") : first;
        EXPECT_EQ(onDisk.code, expected.code);
        EXPECT_EQ(onDisk.operand, expected.operand);
    }
}

TEST_F(Import, HeaderAndFooterFilesAreCopiedUnderTheProjectsName) {
    const ProgramKind kind(kSt);
    writeSourceFile("SRC.KPF", "header");
    writeSourceFile("SRC.FUS", "footer");
    EXPECT_EQ(runImport(268, {kChooseSource}), 0);
    EXPECT_EQ(runImport(269, {kChooseSource}), 0);
    EXPECT_EQ(readProjectFile("PROJ.KPF"), "header");
    EXPECT_EQ(readProjectFile("PROJ.FUS"), "footer");
    plat::fileDelete(sourceFile("SRC.KPF"));
    EXPECT_EQ(runImport(268, {kChooseSource}), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kHeaderFooterNotCopied);
}

TEST_F(Import, TheOpenProjectIsRefusedUnderAnySpelling) {
    const ProgramKind kind(kSt);
    writeTargetBlock("OB001", kSt);
    std::filesystem::create_directory_symlink(projectFile(""), dir.file("LINK"));
    const std::string target = session().projectPath;
    for (const std::string& path : {target, target + "/", dir.file("LINK")}) {
        SCOPED_TRACE(path);
        std::strcpy(session().rememberedProjectPath, path.c_str());
        // Chosen, refused with 153, the chooser again: Esc.
        EXPECT_EQ(runImport(256, {kChooseSource, kEsc}), 0);
        EXPECT_EQ(screensWith("already open"), 1);
        EXPECT_TRUE(deletedFiles().empty());
        clearMessageLines();
    }
}

TEST_F(Import, TheSourcesTimesAreKeptAndTheCountersShown) {
    const ProgramKind kind(kSt);
    writeSourceBlock("OB001", kSt);
    ASSERT_TRUE(plat::setFileTimes(sourceFile("OB001.BIN"), 1000000000, 1000000000));
    ASSERT_TRUE(plat::setFileTimes(sourceFile("OB001.KOM"), 1000000100, 1000000100));
    feedKeys({kChooseSource, kEnter});
    CommandWords words;
    words.word[0] = 256;
    EXPECT_EQ(import(frame.startBlock.editorTables, context(), session(), words), 0);
    plat::FileEntry entry;
    ASSERT_TRUE(plat::fileStatus(projectFile("OB001.BIN"), entry));
    EXPECT_EQ(entry.writeTime, 1000000000);
    ASSERT_TRUE(plat::fileStatus(projectFile("OB001.KOM"), entry));
    EXPECT_EQ(entry.writeTime, 1000000100);
    // At the end question: the window at (45, 5), 23 x 7, with its texts;
    // every counter zero-padded, the ones no block has changed as well.
    ASSERT_EQ(waitScreens.size(), 2u);
    const std::string& s = waitScreens[1];
    auto at = [&](int column, int row, size_t length) { return screenRow(s, row).substr(column, length); };
    EXPECT_EQ(at(46, 6, 18), "Block :    OB001  ");
    EXPECT_EQ(at(46, 7, 17), "Error :     0000 ");
    EXPECT_EQ(at(46, 8, 17), "All   :    00000 ");
    EXPECT_EQ(at(46, 9, 20), "Blocks w.error: 0000");
    EXPECT_EQ(at(46, 10, 20), "B's w/o error : 0001");
    EXPECT_NE(at(45, 5, 1), " ");
    EXPECT_NE(at(67, 11, 1), " ");
    EXPECT_EQ(at(68, 8, 1), " ");
}

TEST_F(Import, AFailedCopyLeavesTheReplacedBlockAsItWas) {
    const ProgramKind kind(kSt);
    writeSourceBlock("OB001", kSt, {{0, 0}});
    writeTargetBlock("OB001", kSt);
    const std::string original = readProjectFile("OB001.BIN");
    // The new file cannot be written: 319, the backup renamed back.
    plat::failReplaceFileAt(plat::ReplaceStep::Write);
    EXPECT_EQ(runImport(256, {kChooseSource, kEnter, kEnter}), 0);
    plat::failReplaceFileAt(plat::ReplaceStep::None);
    EXPECT_EQ(lastMessageNumber(), msg::kFileNotWritten);
    EXPECT_EQ(readProjectFile("OB001.BIN"), original);
    EXPECT_EQ(readProjectFile("OB001.KOM"), "target comments");
    EXPECT_TRUE(deletedFiles().empty());
    clearMessageLines();
    // A write-protected block is not replaced.
    ASSERT_EQ(::chmod(projectFile("OB001.BIN").c_str(), 0444), 0);
    EXPECT_EQ(runImport(256, {kChooseSource, kEnter, kEnter}), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kFileNotWritten);
    EXPECT_EQ(readProjectFile("OB001.BIN"), original);
    EXPECT_TRUE(deletedFiles().empty());
}

TEST_F(Import, NoWorkBufferGivesThree) {
    const ProgramKind kind(kSt);
    plat::failAllocationAt(1);
    EXPECT_EQ(runImport(256, {}), 3);
    EXPECT_EQ(lastMessageNumber(), msg::kNoMemory);
}

}  // namespace
