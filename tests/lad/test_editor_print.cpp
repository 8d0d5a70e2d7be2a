// The ladder editor's print mode, reached as the documentation menu
// reaches it: the demo's PB002 printed in ladder diagram from the editor's
// item and in the list of all program blocks, where PB001, which cannot be
// drawn, prints in statement list; the printouts against golden files
// written from the layout rules.  Print mode takes no undo buffer and
// opens no editor window.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/messages.h"
#include "laddereditor.h"
#include "lang/lang.h"
#include "platform/memory.h"
#include "print/pageframe.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "printcapture.h"
#include "printout.h"
#include "programkind.h"
#include "projectchoice.h"
#include "shell/alloclist.h"
#include "shell/blockfile.h"
#include "shell/shell.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr const char* kPrintFile = "LAD.PRN";

class LadderPrintMode : public LadderEditorFixture {
protected:
    void SetUp() override {
        LadderEditorFixture::SetUp();
        applyOperandTables(kFs);
        system.localNow = plat::LocalTime{2026, 12, 1, 8, 0, 0};
        for (const fs::directory_entry& entry : fs::directory_iterator(std::string(ZLKVG_SOURCE_DIR) + "/data/demo"))
            writeProjectFile(entry.path().filename().string(), readFile(entry.path().string()));
        ASSERT_EQ(loadAllocationList(projectFile("DEMO.ZWL").c_str(), context(), session()), 1);
        copyListTemplate(dir.path());
        ASSERT_EQ(readJezkxFile(kJezkxPageHeader | kJezkxPageFooter, session()), 1);
        session().pageWidth = 80;
        session().pageLength = 60;
        session().hardcopyHeader = session().hardcopyFooter = 1;
        session().hardcopyComments = 1;
        session().longTextDisplay = 1;
        session().printTags = 0;
        setSessionControlString(session(), kStartOfNewPage, "\f");
        session().headerCells = header_.data();
        session().footerCells = footer_.data();
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, kPrintFile);
    }
    void TearDown() override {
        openPrintOutput(kClosePrintOutput, session());
        g_printOutputKind = kPrintToNothing;
        g_printDeviceName[0] = '\0';
        g_printJobOpen = 0;
        session().headerCells = session().footerCells = nullptr;
        LadderEditorFixture::TearDown();
    }
    void load(const char* name) {
        nameBlock(name);
        ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), name), 1) << name;
        clearBlockModified();
    }
    // The documentation item, as the main loop runs it: its result.
    int16_t print(uint16_t code, std::vector<plat::InputEvent> keys = {}) {
        fs::remove(projectFile(kPrintFile));
        restorePopupMenus();
        freeEditorTables(tables(), 0);
        feedKeys(std::move(keys));
        uint16_t from = 0;
        uint16_t to = 0;
        const int16_t result = printDocumentation(tables(), context(), session(), &from, &to, code);
        EXPECT_TRUE(allKeysTaken());
        openPrintOutput(kClosePrintOutput, session());
        EXPECT_EQ(allocEditorTables(tables(), 0), 1);
        return result;
    }
    std::string printed() const { return projectFileExists(kPrintFile) ? readProjectFile(kPrintFile) : ""; }

    ProgramKind kind_{kFs};

private:
    std::array<uint16_t, kTemplateCells> header_{};
    std::array<uint16_t, kTemplateCells> footer_{};
};

TEST_F(LadderPrintMode, TheBlockInTheEditorPrintsInLadderDiagram) {
    load("PB002");
    session().presentation = 1;
    EXPECT_EQ(print(203, {keys::kEnter}), 1);
    expectPrintGolden("ladedit_PB002.PRN", printed());
}

TEST_F(LadderPrintMode, AListPrintsEachBlockAndOneThatCannotBeDrawnInStatementList) {
    load("PB002");
    EXPECT_EQ(print(196), 1);
    expectPrintGolden("ladedit_all_pbs.PRN", printed());
}

TEST_F(LadderPrintMode, PrintModeTakesNoUndoBufferAndOpensNoEditorWindow) {
    load("PB002");
    PrintCapture capture(session());
    ASSERT_TRUE(capture.started());
    // No undo buffer is taken: with the next allocation failing, the
    // printout still runs to its end.
    plat::failAllocationAt(1);
    EXPECT_EQ(kedit(tables(), context(), session(), 0, 9999), 1);
    plat::failAllocationAt(0);
    // With a single window slot left, the printout has all it needs.
    std::vector<int16_t> taken;
    for (;;) {
        uint16_t handle = kWinOnTop;
        if (setwindow(&handle, 0x07, 0, 0x07, 0, 0, 1, 1) != 1) break;
        taken.push_back(static_cast<int16_t>(handle));
    }
    ASSERT_FALSE(taken.empty());
    win_close(taken.back());
    taken.pop_back();
    EXPECT_EQ(kedit(tables(), context(), session(), 0, 9999), 1);
    for (int16_t w : taken) win_close(w);
    EXPECT_FALSE(capture.finish().empty());
}

}  // namespace
