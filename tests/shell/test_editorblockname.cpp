// The session's block name after the functions of the main menu that name
// blocks they do not leave in the editor: printouts of several blocks, a
// block with the blocks it calls, deletions.  Driven through the main loop's
// dispatch with the keys a user types, on a copy of the demo project; after
// each road the name names the block in the editor (or nothing), and "Save
// block" writes that block under its own name or nothing at all.
//
// And the other half of it: a changed block in the editor is never dropped
// by a function that forgets its name or reads over it, unless the user
// gave it up at the save question that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "keyfeeder.h"
#include "platform/calltrace.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "projectblocks.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "startedprogram.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support::keys;
using testing_support::keyEvent;

const std::string kDemo = std::string(ZLKVG_SOURCE_DIR) + "/data/demo";
const plat::InputEvent kKeyN = keyEvent('n', 49);
const plat::InputEvent kKeyY = keyEvent('y', 21);

// Menu codes of the main loop.
constexpr int16_t kSaveBlock = 11;
constexpr int16_t kLoadPb = 14;
constexpr int16_t kPrintAllPbs = 156;
constexpr int16_t kPrintAllDbs = 226;
constexpr int16_t kPrintPbWithCalledBlocks = 160;
constexpr int16_t kDeleteChosenPb = 242;
constexpr int16_t kDeleteChosenDb = 245;
constexpr int16_t kDeletePbWithCalledBlocks = 282;
constexpr int16_t kLoadDb = 17;
constexpr int16_t kChangeProject = 22;
constexpr int16_t kConfiguration = 24;
constexpr int16_t kHeaderEditor = 31;
constexpr int16_t kLinkProject = 100;
constexpr int16_t kOpenAllocationTable = 300;
const plat::InputEvent kF5 = keyEvent(0, 63);

class EditorBlockName : public testing_support::StartedProgramFixture {
protected:
    void SetUp() override {
        StartedProgramFixture::SetUp();
        resetToStartUpState();
        std::memcpy(savedSelection_, g_blockSelectionMemory, sizeof savedSelection_);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        start(2);
        project_ = openProject("demo");
        for (const fs::directory_entry& entry : fs::directory_iterator(kDemo))
            fs::copy_file(entry.path(), fs::path(project_) / entry.path().filename());
        // A DB000 besides the demo's blocks: the name "Print all DBs" used
        // to leave is that of an existing data block.
        dir.write("demo/DB000.BIN", testing_support::validBlockFile("DB000"));
        db000_ = file("DB000.BIN");
        session().presentation = 1;
        session().hardcopyHeader = 0;
        session().hardcopyFooter = 0;
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "DOC.PRN");
    }
    void TearDown() override {
        g_keyPollMode = 0;
        console.onWait({});
        openPrintOutput(kClosePrintOutput, session());
        g_printOutputKind = kPrintToNothing;
        g_printDeviceName[0] = '\0';
        std::memcpy(g_blockSelectionMemory, savedSelection_, sizeof savedSelection_);
        StartedProgramFixture::TearDown();
    }

    BlockContext& context() { return frame.startBlock.blockContext; }
    std::string file(const std::string& name) const { return testing_support::readFile(project_ + "/" + name); }
    bool exists(const std::string& name) const { return fs::exists(project_ + "/" + name); }
    // The project's block files by name.
    std::vector<std::string> blockFiles() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(project_)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 9 && name.ends_with(".BIN")) names.push_back(name.substr(0, 5));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the menu code with the keys given at the program's waits; every
    // key must be taken.  The screen of each wait is kept.
    uint16_t run(int16_t code, std::vector<plat::InputEvent> keys) {
        g_keyPollMode = 1;  // key reads wait with a time-out, where the keys are given
        screens_.clear();
        feeder_.feed(std::move(keys), [this](int) { screens_.push_back(console.screenText()); });
        const uint16_t result = dispatchMenuCode(frame, code);
        EXPECT_TRUE(feeder_.allTaken()) << code;
        console.onWait({});
        return result;
    }
    // Some wait of the last run showed the text.
    bool shown(const std::string& text) const {
        return std::any_of(screens_.begin(), screens_.end(),
                           [&](const std::string& screen) { return screen.find(text) != std::string::npos; });
    }
    // The header editor changes the block's name field: the block in the
    // editor is changed, its file is not.
    void changeBlockInHeaderEditor() {
        run(kHeaderEditor, {kDown, keyEvent('X'), kEnter, kEsc});
        ASSERT_NE(isBlockModified(), 0);
    }
    // The block's title in the editor (header word 10 on) begins with the X
    // typed.
    bool holdsTheChange() { return (context().image[5].code >> 8) == 'X'; }
    // A block file holds the typed X in its title.
    bool fileHoldsTheChange(const std::string& name) const {
        const std::string bytes = file(name);
        return bytes.size() > 32 + 21 && bytes[32 + 21] == 'X';
    }
    // "Load block" > PB, the first in the list (PB001).
    void loadPb001() {
        run(kLoadPb, {kEnter, kEsc});
        ASSERT_STREQ(session().lastBlockName, "PB001");
        ASSERT_EQ(context().image[1].operand, 0x2001);
    }

    std::string project_;
    std::string db000_;
    std::vector<std::string> screens_;
    testing_support::KeyFeeder feeder_{console};

private:
    uint8_t savedSelection_[sizeof g_blockSelectionMemory] = {};
};

// A printout of all blocks of a type whose job does not start has read no
// block: the editor still holds PB001 under its own name, "Save block"
// writes PB001 and nothing else, and DB000 stays as it was.
TEST_F(EditorBlockName, APrintoutThatDoesNotStartLeavesTheEditorsName) {
    const std::vector<std::string> before = blockFiles();
    const struct {
        const char* what;
        int16_t code;
        // How the job start fails: N to the footer question, or Esc in the
        // printer selection.
        bool noPrinter;
        std::vector<plat::InputEvent> keys;
    } cases[] = {
        {"all PBs, N to the footer", kPrintAllPbs, false, {kKeyN, kEnter}},
        {"all DBs, N to the footer", kPrintAllDbs, false, {kKeyN, kEnter}},
        {"all PBs, no printer chosen", kPrintAllPbs, true, {kEsc}},
        {"all DBs, no printer chosen", kPrintAllDbs, true, {kEsc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadPb001();
        const std::string pb001 = file("PB001.BIN");
        session().hardcopyFooter = c.noPrinter ? 0 : 1;
        g_printOutputKind = c.noPrinter ? kPrintToNothing : kPrintToProjectFile;
        run(c.code, c.keys);
        EXPECT_FALSE(exists("DOC.PRN"));
        EXPECT_STREQ(session().lastBlockName, "PB001");
        EXPECT_EQ(context().image[1].operand, 0x2001);
        clearMessageLines();

        // "Save block": PB001 exists, Y replaces it with itself.
        run(kSaveBlock, {kKeyY, kEnter});
        EXPECT_EQ(lastMessageNumber(), 0);
        EXPECT_EQ(blockFiles(), before);
        EXPECT_EQ(file("PB001.BIN").substr(32), pb001.substr(32));
        EXPECT_EQ(file("DB000.BIN"), db000_);
        g_printOutputKind = kPrintToProjectFile;
    }
}

// A block with the blocks it calls, one of which cannot be read: the
// printout goes on without it, and that block's name does not stay behind
// over the emptied editor.
TEST_F(EditorBlockName, APrintedBlockThatCannotBeReadLeavesNoName) {
    loadPb001();
    fs::remove(project_ + "/DB020.BIN");
    const std::vector<std::string> before = blockFiles();
    run(kPrintPbWithCalledBlocks, {kEnter});
    EXPECT_NE(file("DOC.PRN").find("PB001"), std::string::npos);
    EXPECT_STREQ(session().lastBlockName, "");
    clearMessageLines();
    run(kSaveBlock, {});
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockName);
    EXPECT_EQ(blockFiles(), before);
}

// After a deletion the name is the editor's own again; a deletion that
// took the editor's block away takes its name with it.
TEST_F(EditorBlockName, ADeletionLeavesTheNameOfTheBlockInTheEditor) {
    const struct {
        const char* what;
        int16_t code;
        std::vector<plat::InputEvent> keys;
        std::vector<std::string> deleted;
        const char* name;
    } cases[] = {
        // DB020 (the second DB): N to the list, Enter to the undo question
        // (No is its default).
        {"another block", kDeleteChosenDb, {kRight, kRight, kEnter, kKeyN, kEnter, kEnter}, {"DB020"}, "PB001"},
        {"another block, undone", kDeleteChosenDb, {kRight, kRight, kEnter, kKeyN, kEnter, kKeyY, kEnter}, {}, "PB001"},
        {"the editor's block", kDeleteChosenPb, {kEnter, kKeyN, kEnter, kEnter}, {"PB001"}, ""},
        {"the editor's block with those it calls", kDeletePbWithCalledBlocks, {kEnter, kKeyN, kEnter, kEnter},
         {"DB020", "PB001"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::directory_entry& entry : fs::directory_iterator(kDemo))
            fs::copy_file(entry.path(), fs::path(project_) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        loadPb001();
        const std::vector<std::string> before = blockFiles();
        run(c.code, c.keys);
        std::vector<std::string> left = before;
        for (const std::string& name : c.deleted) std::erase(left, name);
        ASSERT_EQ(blockFiles(), left);
        EXPECT_STREQ(session().lastBlockName, c.name);
        clearMessageLines();

        // "Save block" writes the editor's block under its own name, or
        // nothing when the editor holds none.
        run(kSaveBlock, c.name[0] != '\0' ? std::vector<plat::InputEvent>{kKeyY, kEnter}
                                          : std::vector<plat::InputEvent>{});
        EXPECT_EQ(blockFiles(), left);
        if (c.name[0] == '\0') {
            EXPECT_EQ(lastMessageNumber(), msg::kNoBlockName);
        }
        clearMessageLines();
    }
}

// ---------------------------------------------------------------------------
// A changed block is kept or given up at its own question
// ---------------------------------------------------------------------------

// The controller configurator may write data blocks and forgets a data
// block's name: a changed data block in the editor is asked about first.
// Yes saves it, No gives it up, Esc leaves the configurator unopened; a
// changed program block, whose name the configurator keeps, is not asked
// about.
TEST_F(EditorBlockName, TheConfiguratorAsksForAChangedDataBlockFirst) {
    // The demo's controller parameters, as opening the project reads them.
    g_projectState = 0;
    ASSERT_EQ(readProjectSettings(0x07, session(), context(), nullptr), 1);
    const std::string db020 = file("DB020.BIN");
    const struct {
        const char* what;
        bool dataBlock;
        std::vector<plat::InputEvent> keys;
        bool opened;
        bool saved;
        const char* name;
        bool changed;
    } cases[] = {
        {"yes", true, {kKeyY, kEnter, kKeyY, kEnter, kEsc}, true, true, "", false},
        {"no", true, {kKeyN, kEnter, kEsc}, true, false, "", false},
        {"Esc", true, {kEsc}, false, false, "DB020", true},
        {"a program block", false, {kEsc}, true, false, "PB001", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::writeWholeFile(project_ + "/DB020.BIN", db020);
        if (c.dataBlock) {
            run(kLoadDb, {kRight, kRight, kEnter, kEsc});
            ASSERT_STREQ(session().lastBlockName, "DB020");
        } else {
            loadPb001();
        }
        changeBlockInHeaderEditor();
        plat::clearCallTrace();
        run(kConfiguration, c.keys);
        EXPECT_EQ(shown("Block DB020 has been changed. Save it?"), c.dataBlock);
        const std::vector<std::string> calls = trace();
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "checkBasicData 20543") != calls.end(), c.opened);
        EXPECT_EQ(fileHoldsTheChange("DB020.BIN"), c.saved);
        EXPECT_STREQ(session().lastBlockName, c.name);
        EXPECT_EQ(isBlockModified() != 0, c.changed);
        if (c.changed) {
            EXPECT_TRUE(holdsTheChange());
        }
        clearBlockModified();
        clearMessageLines();
    }
}

// After each road the editor still holds the changed PB001 under its name,
// and loading another block asks about it first.
#define EXPECT_CHANGED_PB001_KEPT()                                           \
    do {                                                                      \
        EXPECT_STREQ(session().lastBlockName, "PB001");                       \
        EXPECT_NE(isBlockModified(), 0);                                      \
        EXPECT_TRUE(holdsTheChange());                                        \
        clearMessageLines();                                                  \
        run(kLoadPb, {kEsc});                                                 \
        EXPECT_TRUE(shown("Block PB001 has been changed. Save it?"));         \
        EXPECT_NE(isBlockModified(), 0);                                      \
    } while (false)

// "Link without the changes?" means: link the saved blocks.  A link that
// stops before it reads a block into the editor keeps the change; one that
// runs gives it up, as the user said.
TEST_F(EditorBlockName, ALinkThatDoesNotRunKeepsTheBlockChanged) {
    g_projectState = 0;
    ASSERT_EQ(readProjectSettings(0x07, session(), context(), nullptr), 1);
    const std::string ob101 = file("OB101.BIN");
    const std::vector<plat::InputEvent> withoutTheChanges = {kKeyN, kEnter, kKeyY, kEnter};
    {
        SCOPED_TRACE("the linked program is current: no link");
        loadPb001();
        changeBlockInHeaderEditor();
        setLinkedProgramState(1);
        run(kLinkProject, withoutTheChanges + std::vector<plat::InputEvent>{kKeyN, kEnter});
        EXPECT_TRUE(shown("The linked program is current. Link again?"));
        EXPECT_CHANGED_PB001_KEPT();
    }
    {
        SCOPED_TRACE("OB101 missing");
        clearBlockModified();
        loadPb001();
        changeBlockInHeaderEditor();
        setLinkedProgramState(0);
        fs::remove(project_ + "/OB101.BIN");
        run(kLinkProject, withoutTheChanges);
        EXPECT_EQ(lastMessageNumber(), 601);
        EXPECT_CHANGED_PB001_KEPT();
        testing_support::writeWholeFile(project_ + "/OB101.BIN", ob101);
    }
    {
        SCOPED_TRACE("the link runs");
        clearBlockModified();
        loadPb001();
        changeBlockInHeaderEditor();
        setLinkedProgramState(0);
        run(kLinkProject, withoutTheChanges + std::vector<plat::InputEvent>{kEsc});
        EXPECT_TRUE(shown("End of link."));
        EXPECT_EQ(isBlockModified(), 0);
        EXPECT_STREQ(session().lastBlockName, "");
        EXPECT_FALSE(fileHoldsTheChange("PB001.BIN"));
    }
}

// Opening the allocation table reads only the project's kind from its
// settings file; a project without one keeps the editor's block named.
TEST_F(EditorBlockName, OpeningTheAllocationTableWithoutASettingsFileKeepsTheBlock) {
    fs::remove(project_ + "/PPROJEKT.SET");
    loadPb001();
    changeBlockInHeaderEditor();
    run(kOpenAllocationTable, {});
    EXPECT_CHANGED_PB001_KEPT();
}

// Esc at the project change's save question keeps the project, and the
// changed block is not read again from its file.
TEST_F(EditorBlockName, AProjectChangeLeftAtTheSaveQuestionKeepsTheBlock) {
    loadPb001();
    changeBlockInHeaderEditor();
    run(kChangeProject, {kEsc});
    EXPECT_TRUE(shown("Block PB001 has been changed. Save it?"));
    EXPECT_CHANGED_PB001_KEPT();
}

// F5 in the header editor makes a new block in place of one changed there:
// the save question comes first, and Esc keeps the block.
TEST_F(EditorBlockName, ANewHeaderAsksForTheBlockChangedInTheHeaderEditor) {
    loadPb001();
    run(kHeaderEditor, {kDown, keyEvent('X'), kEnter, kF5, kEsc, kEsc});
    EXPECT_TRUE(shown("Block PB001 has been changed. Save it?"));
    EXPECT_CHANGED_PB001_KEPT();
}

#undef EXPECT_CHANGED_PB001_KEPT

}  // namespace
