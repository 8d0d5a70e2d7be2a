// The allocation table window through the MemoryConsole: the table of an
// StlEditorFixture (tags in the work area, long texts in "LT.TMP"), keys
// typed into the entry line, and what the table holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloclistfile.h"
#include "print/print.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "lang/alloctablewindow.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "printcapture.h"
#include "printout.h"
#include "platform/files.h"
#include "programkind.h"
#include "shell/alloclist.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "shell/sharedstate.h"
#include "stlblock.h"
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
    // The project's list file, named after the project.
    std::string listName() const {
        std::string project = const_cast<AllocationWindow*>(this)->session().projectPath;
        while (!project.empty() && project.back() == '/') project.pop_back();
        return project.substr(project.rfind('/') + 1) + ".ZWL";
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

// The window shows and edits the tags of the work area: when the comments
// there cannot be saved to their swap file first, neither the editor nor
// the printout opens; message 325 says why and the comments stay as they
// were.
TEST_F(AllocationWindow, CommentsThatCannotBeSwappedOutKeepTheWindowClosed) {
    for (uint16_t mode : {uint16_t{36}, uint16_t{0}, uint16_t{170}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(swapToComments(context()), 1);
        std::memcpy(context().workArea[0], "Belt speed set p", 16);
        markCommentsChanged();
        const std::vector<char> before(context().workArea[0], context().workArea[0] + kWorkAreaBytes);
        plat::failReplaceFileAt(plat::ReplaceStep::Create);
        feedKeys({});
        EXPECT_EQ(browseAllocationTable(tables(), context(), session(), 0, mode == 170 ? 5 : 0, mode), 1);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_EQ(lastMessageNumber(), msg::kWorkFileFailed);
        EXPECT_EQ(getWorkAreaContent(), kWorkAreaComments);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), context().workArea[0]));
        EXPECT_EQ(console.rowText(2).find("Belt speed"), std::string::npos);
        clearMessageLines();
        clearCommentsChanged();
    }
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

TEST_F(AllocationWindow, AChangedOperandMakesACopyLineBelowTheEntry) {
    g_insertMode = 0;
    addEntry("U E 1.0", "START", "Start button");
    // The operand becomes E 11.0 (typed over "E  01.00"): 411, and the line
    // below the entry holds the new operand with the entry's tag and long
    // text, while the entry itself stays as it was.
    const Keys changed = typed("E1") + Keys{kEnter};
    EXPECT_EQ(browse(changed + Keys{kEsc, kEsc, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("A changed operand makes a new entry"));
    bool copyShown = false;
    for (size_t w = 0; w < waitScreens.size() && !copyShown; ++w) {
        const std::string copy = row(2, static_cast<int>(w));
        copyShown = copy.find("E  11.00") != std::string::npos && copy.find("START") != std::string::npos &&
                    copy.find("Start button") != std::string::npos &&
                    row(1, static_cast<int>(w)).find("E  01.00") != std::string::npos;
    }
    EXPECT_TRUE(copyShown);
    // Esc in the tag goes back to the operand, Esc there gives the copy up:
    // nothing stored, an empty new line below the entry.
    EXPECT_EQ(tags(), (std::vector<std::string>{"START"}));
    EXPECT_EQ(longTextOf("START"), "Start button");
    EXPECT_EQ(row(2).find("E  11.00"), std::string::npos) << waitScreens.back();
    EXPECT_NE(row(1).find("START"), std::string::npos) << waitScreens.back();

    // The entry's own tag on the copy: 412 at the tag's end and on Enter,
    // the table unchanged; a new tag stores a second entry with the long
    // text, the first keeps its own.
    waitScreens.clear();
    EXPECT_EQ(browse(changed + Keys{kEnd, kRight, kEnter} + typed("BEGIN") + Keys{kEnter, kEsc}), 1);
    EXPECT_TRUE(shownAnywhere("The tag START is used by Allocation Table already."));
    EXPECT_TRUE(shownAnywhere("The tag START is used by E  01.00 already."));
    EXPECT_EQ(tags(), (std::vector<std::string>{"START", "BEGIN"}));
    EXPECT_EQ(longTextOf("START"), "Start button");
    EXPECT_EQ(longTextOf("BEGIN"), "Start button");
}

TEST_F(AllocationWindow, AnOperandOutOfRangeShowsItsMessageInTheErrorColour) {
    // Lists whose second entry lies beyond what a standard program has,
    // loaded by the list loader: the input unit 30 (24 to 31 are no
    // units) and the marker unit 105 (in no marker range).  The check
    // message stands at the right of the entry's row, behind three blanks
    // and cut at 40 characters.
    const struct {
        const char* what;
        int firstSection;  // the section both entries are in
        uint16_t valid, outOfRange;
        const char* operand;
        const char* message;
    } cases[] = {
        {"input", 1, 0x0020, 0x03C0, "E  30.00", "   Unit number out of range: 0 to 23, or"},
        {"marker", 7, 0x0020, 0x0D20, "M  105.00", "   This marker unit lies in no marker ra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint16_t, 21> sections{};
        sections.fill(2);
        for (int s = 0; s <= c.firstSection; ++s) sections[static_cast<size_t>(s)] = 0;
        writeProjectFile(listName(), testing_support::allocationListFile(
                                         kSt, sections, {{c.valid, kNoLongText, "START"}, {c.outOfRange, 0, "FAR"}},
                                         {"Far away"})
                                         .bytes());
        ASSERT_EQ(loadAllocationList(projectFile(listName()).c_str(), context(), session()), 1);
        ASSERT_EQ(count(), 2);
        std::vector<uint8_t> attributes;
        std::string text;
        feedKeys({kEsc}, [&](int) {
            for (int16_t x = 0; x < 80; ++x) attributes.push_back(console.cellAt(x, 3).attr);
            text = console.rowText(3);
        });
        EXPECT_EQ(browseAllocationTable(tables(), context(), session(), 0, 0, 36), 1);
        ASSERT_EQ(attributes.size(), 80u);
        ASSERT_EQ(std::strlen(c.message), 40u);
        EXPECT_EQ(text.substr(32, 40), c.message) << text;
        EXPECT_EQ(text.substr(2, std::strlen(c.operand)), c.operand) << text;
        EXPECT_EQ(text.substr(14, 3), "FAR") << text;
        ASSERT_NE(g_colorErrorMessage, g_colorEditorPassive);
        for (int x = 0; x < 80; ++x) {
            SCOPED_TRACE(x);
            if (x >= 32 && x < 72) EXPECT_EQ(attributes[static_cast<size_t>(x)], g_colorErrorMessage);
            else EXPECT_NE(attributes[static_cast<size_t>(x)], g_colorErrorMessage);
        }
    }
}

TEST_F(AllocationWindow, TabDoesNotReachTheLongTextWithoutOpenLongTexts) {
    g_insertMode = 0;
    addEntry("U E 1.0", "START", "Start button");
    session().allocationTableOpen = 0;
    std::vector<int> columns;
    // Tab to the tag; neither Tab nor Right at its end leaves it; the tag
    // typed over and stored; the long text stays in the long-text file.
    feedKeys(Keys{kTab, kTab} + typed("GO") + Keys{kEnd, kRight, kTab, kEnter, kEsc},
             [&](int) { columns.push_back(console.cursorX()); });
    EXPECT_EQ(browseAllocationTable(tables(), context(), session(), 0, 0, 36), 1);
    EXPECT_TRUE(allKeysTaken());
    for (size_t w = 0; w < columns.size(); ++w) {
        SCOPED_TRACE(w);
        EXPECT_LT(columns[w], 31);
        EXPECT_EQ(waitScreens[w].find("Start button"), std::string::npos);
    }
    EXPECT_EQ(columns[1], 14);
    EXPECT_EQ(tags(), (std::vector<std::string>{"GOART"}));
    EXPECT_EQ(longTextOf("GOART"), "Start button");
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

TEST_F(AllocationWindow, EscStepsBackThroughTheEntryLine) {
    g_insertMode = 1;
    // Operand, tag typed, Esc back to the operand field with the tag as it
    // was there (empty), Esc again gives the line up: nothing stored.
    EXPECT_EQ(browse(typed("E1.0") + Keys{kRight} + typed("START") + Keys{kEsc, kEsc, kEsc}), 1);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(shownAnywhere("START  "));
}

TEST_F(AllocationWindow, F9SavesTheTableAsTheProjectsList) {
    addEntry("U E 1.0", "START", "Start button");
    addEntry("U A 2.1", "LAMP");
    addEntry("U M 4.0", "BUSY", "Cycle running");
    markAllocationTableModified();
    EXPECT_EQ(browse({kF9, kEnter, kEsc}), 1);
    const std::string name = listName();
    ASSERT_TRUE(projectFileExists(name)) << name << waitScreens.back();
    EXPECT_EQ(isAllocationTableModified(), 0);
    const std::string saved = readProjectFile(name);
    const std::string masked = testing_support::withoutListStamp(saved);
    EXPECT_NE(masked, saved) << "the save stamps the list";
    testing_support::expectGolden("alloc_f9_ST.ZWL", masked);
}

// The screen's rows while the table is edited from the main menu: the bar
// gives way to the insert-mode indicator, which would cover its "Exit", the
// table ends above the prompt row, where "Saved." stands after F9, and the
// message line; afterwards the bar is back.
TEST_F(AllocationWindow, TheTableLeavesTheTopRowToTheIndicatorAndTheBottomRowsToTheMessages) {
    addEntry("U E 1.0", "START");
    feedKeys({kEsc});
    ASSERT_EQ(mainMenu(kMenuRun), -1);  // the bar drawn, as the main loop leaves it
    ASSERT_NE(screenRow(screen(), 0).find("Exit"), std::string::npos);
    EXPECT_EQ(browse({kF9, kEnter, kEsc}), 1);
    ASSERT_GE(waitScreens.size(), 3u);
    const std::string bottom = "\xC0" + std::string(11, '\xC4') + "\xC1" + std::string(16, '\xC4') + "\xC1" +
                               std::string(42, '\xC4') + "\xD9";
    for (size_t w = 0; w < waitScreens.size(); ++w) {
        SCOPED_TRACE(w);
        const std::string& s = waitScreens[w];
        EXPECT_EQ(screenRow(s, 0), std::string(71, ' ') + "MODIF.   ");
        if (w == 1) continue;  // the COMMANDS menu stands over the table's end
        EXPECT_EQ(screenRow(s, 21).substr(0, 73), bottom);
        EXPECT_EQ(screenRow(s, 23), std::string(80, ' '));
    }
    // After the save: "Saved." on the prompt row, the frame above it whole.
    EXPECT_EQ(screenRow(waitScreens[2], 22), "Saved." + std::string(74, ' '));
    EXPECT_EQ(screenRow(screen(), 0).substr(0, 10), "FS-Project");
    EXPECT_NE(screenRow(screen(), 0).find("Exit"), std::string::npos);
    mainMenu(kMenuCloseInnermost);
}

TEST_F(AllocationWindow, TheOneEntryModeEditsItsEntryAndEndsOnEnter) {
    addEntry("U E 1.0", "START");
    addEntry("U E 1.1", "STOP", "Stop button");
    EXPECT_EQ(browse({kEnter}, 0, 1), 1);
    EXPECT_NE(screenRow(waitScreens.back(), 6).find("STOP"), std::string::npos) << waitScreens.back();

    // Tab goes to the tag, Tab at its end to the long text; Enter stores
    // and the window stays on its entry, in insert mode too, until Enter.
    const struct {
        int16_t insertMode;
        const char* typedTag;
        const char* tag;
        const char* longText;
    } cases[] = {{0, "HALT", "HALT", "Stop button!"}, {1, "X", "XHALT", "Stop button!!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insertMode);
        g_insertMode = c.insertMode;
        waitScreens.clear();
        std::vector<int> columns;
        const Keys keys = Keys{kTab} + typed(c.typedTag) + Keys{kTab, kEnd} + typed("!") + Keys{kEnter, kEnter};
        feedKeys(keys, [&](int) { columns.push_back(console.cursorX()); });
        EXPECT_EQ(browseAllocationTable(tables(), context(), session(), 1, 0, 0), 1);
        EXPECT_TRUE(allKeysTaken());
        ASSERT_EQ(columns.size(), keys.size());
        EXPECT_EQ(columns[1], 14);
        EXPECT_EQ(columns[columns.size() - 4], 31);
        EXPECT_EQ(tags(), (std::vector<std::string>{"START", c.tag}));
        EXPECT_EQ(longTextOf(c.tag), c.longText);
        const std::string shown = screenRow(waitScreens.back(), 6);
        EXPECT_NE(shown.find(std::string("E  01.01  \xB3 ") + c.tag), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.longText), std::string::npos) << shown;
    }
}

TEST_F(AllocationWindow, AFullTableIsBrowsedToItsEnd) {
    for (uint16_t i = 0; i < kAllocationSlots - 1; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "M%04u", static_cast<unsigned>(i));
        std::string st = "U M " + std::to_string(i / 8) + "." + std::to_string(i % 8);
        uint16_t position = 0;
        ASSERT_EQ(insertAllocationEntry(testing_support::stl(st.c_str()), tag, context(), position, 0), 1) << st;
    }
    EXPECT_EQ(browse({kEnd, kDown, kPgDn, kPgUp, kEnd, kEsc}), 1);
    EXPECT_NE(waitScreens.back().find("M4092"), std::string::npos);
}

// The printout: the channel's output caught, a page of 80 x 20 without
// page header and footer unless a test sets them.
class AllocationPrintout : public AllocationWindow {
protected:
    void SetUp() override {
        AllocationWindow::SetUp();
        session().pageWidth = 80;
        session().pageLength = 20;
        session().hardcopyHeader = session().hardcopyFooter = 0;
        capture_ = std::make_unique<testing_support::PrintCapture>(session());
        ASSERT_TRUE(capture_->started());
    }
    void TearDown() override {
        capture_.reset();
        AllocationWindow::TearDown();
    }
    std::vector<std::string> print(uint16_t selector, uint16_t expected = 1) {
        EXPECT_EQ(browseAllocationTable(tables(), context(), session(), 0, 9999, selector), expected);
        return capture_->finish();
    }
    std::unique_ptr<testing_support::PrintCapture> capture_;
};

TEST_F(AllocationPrintout, Selector172PrintsOnlyTheOutputsWithABlankRowWhereASectionBegins) {
    addEntry("U E 1.0", "START");
    addEntry("U A 1.0", "LAMP", "Lamp on");
    addEntry("U A 1.1", "HORN");
    addEntry("T AB 2.0", "OUTBYTE");
    addEntry("T AW 4.0", "OUTWORD");
    addEntry("U M 1.0", "FLAG");
    const auto lines = print(172);
    std::string text;
    for (const auto& l : lines) text += l + "|";
    EXPECT_EQ(text.find("START"), std::string::npos) << text;
    EXPECT_EQ(text.find("FLAG"), std::string::npos) << text;
    // Row 0 of the page stays empty; the rows follow from row 1.
    ASSERT_GE(lines.size(), 7u) << text;
    EXPECT_NE(lines[1].find("LAMP"), std::string::npos) << text;
    EXPECT_NE(lines[1].find("Lamp on"), std::string::npos) << text;
    EXPECT_NE(lines[2].find("HORN"), std::string::npos) << text;
    EXPECT_EQ(lines[3], "") << text;
    EXPECT_NE(lines[4].find("OUTBYTE"), std::string::npos) << text;
    EXPECT_EQ(lines[5], "") << text;
    EXPECT_NE(lines[6].find("OUTWORD"), std::string::npos) << text;
}

TEST_F(AllocationPrintout, APageTooShortGives387) {
    addEntry("U E 1.0", "START");
    session().pageLength = 4;
    g_pageLength = 4;
    print(170);
    EXPECT_EQ(lastMessageNumber(), msg::kPageTooShortForTable);
}

TEST_F(AllocationPrintout, TheBlockKeepsItsNameAndStampOnEveryWayOut) {
    for (int i = 0; i < 40; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "T%02d", i);
        addEntry(("U E " + std::to_string(i / 8) + "." + std::to_string(i % 8)).c_str(), tag);
    }
    session().hardcopyHeader = 1;
    context().allocationListHeader[6] = 0x1111;
    context().allocationListHeader[7] = 0x2222;
    context().image[3] = Statement{0x3333, 0x4444};
    context().image[5] = Statement{0x5042, 0x3030};
    context().image[6] = Statement{0x3520, 0x2020};
    const std::string name = session().lastBlockName;
    enum class Way { Done, FailedWrite, Esc };
    for (Way way : {Way::Done, Way::FailedWrite, Way::Esc}) {
        SCOPED_TRACE(static_cast<int>(way));
        if (g_printHandle == -1) {
            ASSERT_TRUE(capture_->restart());
        }
        capture_->record->failWrites = way == Way::FailedWrite;
        // Esc pressed before the printout looks for a key; Enter answers
        // question 81 with its default, yes.
        if (way == Way::Esc) {
            feedKeys({kEnter});
            pushKey(kKeyEsc);
        }
        browseAllocationTable(tables(), context(), session(), 0, 9999, 170);
        EXPECT_TRUE(allKeysTaken());
        capture_->record->failWrites = false;
        openPrintOutput(5, session());
        EXPECT_EQ(session().lastBlockName, name);
        EXPECT_EQ(context().image[3].code, 0x3333);
        EXPECT_EQ(context().image[3].operand, 0x4444);
        EXPECT_EQ(context().image[5].code, 0x5042);
        EXPECT_EQ(context().image[5].operand, 0x3030);
        EXPECT_EQ(context().image[6].code, 0x3520);
        EXPECT_EQ(context().image[6].operand, 0x2020);
    }
}

// The printout as the documentation prints it: page templates of the
// project, the job started, the table printed with a selector, the job
// ended and the output (a file of the project) closed; the page header
// shows the list's name, the name and date of the block and the page.
class AllocationPrintFile : public AllocationWindow {
protected:
    void SetUp() override {
        AllocationWindow::SetUp();
        pages_.begin(session(), 80, 16);
        writeProjectFile("PROJ.KPF", testing_support::pageTemplateBytes(
                                         session(), {"List #1 [#2] of #3     page #5", std::string(60, '=')}));
        writeProjectFile("PROJ.FUS", testing_support::pageTemplateBytes(session(), {"-- end of page #5 --"}));
        // The block in the editor: its name, time stamp and header name;
        // the list's own time stamp 14.12.2026 09:30.
        std::strcpy(session().lastBlockName, "PB005");
        context().image[3] = Statement{0x3F21, 0x4A8C};
        context().image[5] = Statement{0x434F, 0x4E56};  // "CONV"
        context().image[6] = Statement{0x4559, 0x4F52};  // "EYOR"
        context().allocationListHeader[6] = 2026 << 5 | 12;
        context().allocationListHeader[7] = 14 << 11 | 9 << 6 | 30;
    }
    void TearDown() override {
        pages_.end(session());
        AllocationWindow::TearDown();
    }
    // The printed file; keys are typed when the printout waits.
    std::string print(uint16_t selector, Keys keys = {}, uint16_t expected = 1) {
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "ATB.PRN");
        std::filesystem::remove(projectFile("ATB.PRN"));
        EXPECT_EQ(startPrintJob(session()), 1);
        feedKeys(std::move(keys));
        EXPECT_EQ(browseAllocationTable(tables(), context(), session(), 0, 9999, selector), expected);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(printEndOfJob(), 1);
        EXPECT_EQ(openPrintOutput(kClosePrintOutput, session()), 1);
        return readProjectFile("ATB.PRN");
    }
    // The block's own name and header words 6, 7 and 10 to 13 are back.
    void expectTheBlocksOwnHeader() {
        EXPECT_STREQ(session().lastBlockName, "PB005");
        EXPECT_EQ(context().image[3].code, 0x3F21);
        EXPECT_EQ(context().image[3].operand, 0x4A8C);
        EXPECT_EQ(context().image[5].code, 0x434F);
        EXPECT_EQ(context().image[5].operand, 0x4E56);
        EXPECT_EQ(context().image[6].code, 0x4559);
        EXPECT_EQ(context().image[6].operand, 0x4F52);
    }

private:
    testing_support::ProjectFilePages pages_;
};

// The lines of the printed file, page by page (pages end in a form feed).
std::vector<std::vector<std::string>> printedPages(const std::string& printed) {
    std::vector<std::vector<std::string>> pages(1);
    for (size_t at = 0; at < printed.size();) {
        size_t end = printed.find("\r\n", at);
        if (end == std::string::npos) end = printed.size();
        std::string line = printed.substr(at, end - at);
        const size_t feed = line.find('\f');
        if (feed != std::string::npos) {
            pages.back().push_back(line.substr(0, feed));
            pages.emplace_back();
            line = line.substr(feed + 1);
            if (line.empty()) {
                at = end + 2;
                continue;
            }
        }
        pages.back().push_back(line);
        at = end + 2;
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

TEST_F(AllocationPrintFile, Selector172PrintsTheOutputsUnderTheListsPageHeader) {
    addEntry("U E 1.0", "START");
    addEntry("U A 1.0", "LAMP", "Lamp on");
    addEntry("U A 1.1", "HORN");
    addEntry("U A 30.0", "FAR", "Beyond the units");
    addEntry("T AB 2.0", "OUTBYTE");
    addEntry("T AW 4.0", "OUTWORD", "Analogue output");
    addEntry("U M 1.0", "FLAG");
    const std::string printed = print(172);
    testing_support::expectGolden("alloc_print_172.PRN", printed);
    EXPECT_EQ(printed.find("START"), std::string::npos);
    EXPECT_EQ(printed.find("FLAG"), std::string::npos);
    // "ATB" for the block, the list's time stamp, and no block name.
    EXPECT_NE(printed.find("List ATB   [        ] of 14.12.2026 09:30     page   1"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("PB005"), std::string::npos);
    EXPECT_EQ(printed.find("EYOR"), std::string::npos);
    // The operand out of range has its message behind five asterisks.
    EXPECT_NE(printed.find("*****Unit number out of range"), std::string::npos);
    expectTheBlocksOwnHeader();
}

TEST_F(AllocationPrintFile, EveryPageHoldsThePageLinesOfEntries) {
    for (int i = 0; i < 20; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "IN%02d", i);
        addEntry(("U E " + std::to_string(i / 8) + "." + std::to_string(i % 8)).c_str(), tag);
    }
    addEntry("U A 1.0", "LAMP", "Lamp on");
    // 16 lines: 2 header lines, 1 footer line and 1 more leave 12 page
    // lines, of which row 0 stays empty; without header and footer 15.
    const struct {
        uint16_t frames;
        size_t rowsPerPage;
        const char* golden;
    } cases[] = {{1, 11, "alloc_print_pages.PRN"}, {0, 14, "alloc_print_plain.PRN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        session().hardcopyHeader = session().hardcopyFooter = c.frames;
        const std::string printed = print(170);
        testing_support::expectGolden(c.golden, printed);
        const auto pages = printedPages(printed);
        // 20 inputs, a blank row and the output: 22 rows.
        ASSERT_EQ(pages.size(), (22 + c.rowsPerPage - 1) / c.rowsPerPage);
        size_t rows = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            const size_t frameLines = c.frames ? 3 : 0;
            ASSERT_GT(pages[p].size(), frameLines + 1);
            size_t pageRows = 0;
            for (const std::string& line : pages[p])
                if (line.find("E  0") != std::string::npos || line.find("A  0") != std::string::npos) ++pageRows;
            if (p + 1 < pages.size()) {
                EXPECT_EQ(pageRows, c.rowsPerPage);
            }
            rows += pageRows;
        }
        EXPECT_EQ(rows, 21u);
        expectTheBlocksOwnHeader();
    }
}

TEST_F(AllocationPrintFile, EscAnsweredYesEndsThePrintoutAndTheBlockKeepsItsHeader) {
    for (int i = 0; i < 40; ++i) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "IN%02d", i);
        addEntry(("U E " + std::to_string(i / 8) + "." + std::to_string(i % 8)).c_str(), tag);
    }
    const std::string whole = print(170);
    expectTheBlocksOwnHeader();
    // Esc before the first row: question 81, No prints on, Yes stops.
    pushKey(kKeyEsc);
    EXPECT_EQ(print(170, {kNo, kEnter}), whole);
    expectTheBlocksOwnHeader();
    pushKey(kKeyEsc);
    const std::string stopped = print(170, {kEnter});
    EXPECT_LT(stopped.size(), whole.size());
    EXPECT_EQ(stopped.find("IN00"), std::string::npos);
    expectTheBlocksOwnHeader();
}

}  // namespace
