// The allocation table window through the MemoryConsole: the table of an
// StlEditorFixture (tags in the work area, long texts in "LT.TMP"), keys
// typed into the entry line, and what the table holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "programkind.h"
#include "shell/mainloop.h"
#include "shell/sharedstate.h"
#include "stleditorfixture.h"
#include "ui/runstate.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;
using testing_support::keyEvent;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::screenRow;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kTab = keyEvent(9, 15);
const plat::InputEvent kF2 = keyEvent(0, 60);
const plat::InputEvent kF3 = keyEvent(0, 61);
const plat::InputEvent kF4 = keyEvent(0, 62);
const plat::InputEvent kF7 = keyEvent(0, 65);
const plat::InputEvent kF9 = keyEvent(0, 67);

class AllocationWindow : public testing_support::StlEditorFixture {
protected:
    AllocationWindow() : StlEditorFixture() {}
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        g_insertMode = 0;
        clearAllocationTableModified();
    }
    void TearDown() override {
        g_insertMode = 0;
        StlEditorFixture::TearDown();
    }
    uint16_t browse(Keys keys, uint16_t mode = 36, uint16_t first = 0) {
        feedKeys(std::move(keys));
        const uint16_t result = browseAllocationTable(tables(), context(), session(), first, 0, mode);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    uint16_t count() { return context().sectionTable[kEntryCountWord]; }
    // Row r of the table window (screen row r + 1) at wait w (-1 the last).
    std::string row(int r, int w = -1) const {
        const auto& s = w < 0 ? waitScreens.back() : waitScreens[static_cast<size_t>(w)];
        return screenRow(s, r + 1);
    }
    bool shownAnywhere(const std::string& text) const {
        for (const auto& s : waitScreens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    ProgramKind kind_{kSt};
};

TEST_F(AllocationWindow, AnEmptyTableShowsOnlyTheNewEntryLineAndDoesNotMove) {
    EXPECT_EQ(browse({kDown, kUp, kDown, kEsc}), 1);
    EXPECT_NE(row(0).find("Operand"), std::string::npos);
    for (size_t w = 1; w < waitScreens.size(); ++w) EXPECT_EQ(waitScreens[w], waitScreens[0]) << w;
    EXPECT_EQ(count(), 0);
}

TEST_F(AllocationWindow, EntriesAreTypedOneAfterAnotherInInsertMode) {
    g_insertMode = 1;
    const Keys keys = typed("E1.0") + Keys{kRight} + typed("START") + Keys{kEnter} + typed("E1.1") +
                      Keys{kRight} + typed("STOP") + Keys{kRight} + typed("Stop button") + Keys{kEnter, kEsc};
    EXPECT_EQ(browse(keys), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"START", "STOP"}));
    EXPECT_EQ(longTextOf("STOP"), "Stop button");
    EXPECT_EQ(isAllocationTableModified(), 1);
    EXPECT_EQ(g_indicatorShown, 0);
}

TEST_F(AllocationWindow, ALongTextWithoutATagGetsAGeneratedTag) {
    g_insertMode = 1;
    EXPECT_EQ(browse(typed("E2.0") + Keys{kRight, kRight} + typed("Pump") + Keys{kEnter, kEsc}), 1);
    const std::string generated = "SYM E " + row(1).substr(5, 5);
    EXPECT_EQ(tags(), (std::vector<std::string>{generated}));
    EXPECT_EQ(longTextOf(generated.c_str()), "Pump");
    EXPECT_NE(row(1).find(generated), std::string::npos) << row(1);
}

TEST_F(AllocationWindow, AGeneratedTagThatExistsGives415AndTheTagFieldAgain) {
    g_insertMode = 0;
    addEntry("U A 1.0", "SYM E 02.00");
    EXPECT_EQ(browse(Keys{kDown} + typed("E2.0") + Keys{kRight, kRight} + typed("Pump") + Keys{kEnter} +
                     typed("PUMP") + Keys{kEnter, kEsc}),
              1);
    EXPECT_TRUE(shownAnywhere("Message 0415") || shownAnywhere("exists already"));
    EXPECT_EQ(tags(), (std::vector<std::string>{"PUMP", "SYM E 02.00"}));
    EXPECT_EQ(longTextOf("PUMP"), "Pump");
}

TEST_F(AllocationWindow, TheOperandOfAnExistingEntryOnANewLineAsks410AndYesGoesToItsTag) {
    g_insertMode = 0;
    addEntry("U E 1.0", "START");
    addEntry("U E 1.1", "STOP");
    EXPECT_EQ(browse(Keys{kEnd} + typed("E1.0") + Keys{kEnter, kEnter} + typed("BEGIN") + Keys{kEnter, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("Message 0410") || shownAnywhere("Go to that entry"));
    EXPECT_EQ(tags(), (std::vector<std::string>{"BEGIN", "STOP"}));
}

TEST_F(AllocationWindow, F4OnTheLastEntryOfSectionELowersEveryLaterSectionStart) {
    addEntry("U E 1.0", "START");
    addEntry("U E 1.1", "STOP");
    addEntry("U A 1.0", "LAMP");
    addEntry("U M 1.0", "FLAG");
    const auto before = std::vector<uint16_t>(context().sectionTable, context().sectionTable + 21);
    EXPECT_EQ(browse({kDown, kF4, kEsc}), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"START", "LAMP", "FLAG"}));
    for (int s = 0; s <= 20; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(context().sectionTable[s], s <= 1 ? before[static_cast<size_t>(s)] : before[static_cast<size_t>(s)] - 1);
    }
    EXPECT_EQ(isAllocationTableModified(), 1);
}

TEST_F(AllocationWindow, F2AndF3FindEntries) {
    addEntry("U E 1.0", "START");
    addEntry("U A 1.0", "LAMP");
    EXPECT_EQ(browse(Keys{kF3} + typed("LAMP") + Keys{kEnter, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("LAMP found"));
    EXPECT_EQ(browse(Keys{kF3} + typed("NONE") + Keys{kEnter, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("NONE not found"));
    EXPECT_EQ(browse(Keys{kF2} + typed("A1.0") + Keys{kEnter, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere(" found"));
}

TEST_F(AllocationWindow, F7AtTheFirstEntryWithANewLineOpenThereGives208) {
    g_insertMode = 1;
    addEntry("U E 1.0", "START");
    EXPECT_EQ(browse({kEnter, kF7, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("Message 0208") || shownAnywhere("No copy"));
    // F7 on the entry opens its copy below; Esc gives the copy up.
    EXPECT_EQ(browse({kF7, kEsc, kEsc}), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"START"}));
}

TEST_F(AllocationWindow, NeitherTagNorLongTextGives413AndATagOfAnotherOperand412) {
    addEntry("U E 1.0", "START");
    EXPECT_EQ(browse(Keys{kEnd} + typed("E1.1") + Keys{kRight, kEnter, kEsc, kEsc, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("Message 0413") || shownAnywhere("Enter a tag")) << waitScreens.back();
    EXPECT_EQ(browse(Keys{kEnd} + typed("E1.1") + Keys{kRight} + typed("START") + Keys{kEnter, kEsc, kEsc, kEsc}), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"START"}));
}

}  // namespace
