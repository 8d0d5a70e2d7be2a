// The comparison run on the screen: two projects side by side, the block in
// the editor with its file, and the linked program file with the project;
// the pair list, the single view and the linked-program view as they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link/compare.h"
#include "link/link.h"
#include "link/messages.h"
#include "online/records.h"
#include "ui/ui.h"
#include "platform/calltrace.h"
#include "printout.h"
#include "projectpair.h"
#include "programkind.h"
#include "lang/lang.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/popupmenu.h"

using namespace testing_support;
using namespace testing_support::keys;

namespace {

plat::InputEvent functionKey(int n) { return keyEvent(0, static_cast<uint16_t>(58 + n)); }
const plat::InputEvent kF3 = functionKey(3);
const plat::InputEvent kF4 = functionKey(4);
const plat::InputEvent kF5 = functionKey(5);
const plat::InputEvent kF6 = functionKey(6);
const plat::InputEvent kF8 = functionKey(8);

// The chooser offers the second project first; menu 16 starts on "Linked
// programs", "All blocks" is the next item.
const plat::InputEvent kChooseSecond = kEnter;
const std::vector<plat::InputEvent> kLinkedPrograms = {kEnter};
const std::vector<plat::InputEvent> kAllBlocks = {kDown, kEnter};

// The check word of a standard program block leaves out the image's last
// six words: statements that are to count are followed by three more.
std::vector<Unit> padded(std::vector<Unit> statements) {
    statements.insert(statements.end(), 3, Unit{0x0000, 0});
    return statements;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


class CompareProjects : public ProjectPair {
protected:
    void SetUp() override {
        ProjectPair::SetUp();
        plat::clearCallTrace();
        for (uint16_t menu : kMenus) kept_.push_back(*popupMenuTable[menu]);
        // Reports go to a recorded output, on pages with a header and a
        // footer of the project.
        printouts_.begin(session(), 80, 40, "CMP.PRN");
        writeProjectFile("PROJ.KPF", pageTemplateBytes(session(), {"Comparison report      page #5", std::string(40, '=')}));
        writeProjectFile("PROJ.FUS", pageTemplateBytes(session(), {"-- end of page #5 --"}));
    }
    void TearDown() override {
        // The operand tables as the program has them before any kind is
        // applied (some tests apply the standard program's).
        applyOperandTables(0);
        printouts_.end(session());
        for (size_t i = 0; i < std::size(kMenus); ++i) *popupMenuTable[kMenus[i]] = kept_[i];
        ProjectPair::TearDown();
    }
    // What the reports of the test printed.
    std::string printed() const { return printouts_.record->all(); }
    // compareBlocks of the mode with the keys given at the waits.  Every
    // menu of the comparison starts on its first item.
    uint32_t run(uint16_t mode, std::vector<plat::InputEvent> keys, std::function<void(int)> atWait = {}) {
        for (uint16_t menu : kMenus) popupMenuTable[menu]->column = popupMenuTable[menu]->row = 0;
        waitHelp.clear();
        feedKeys(std::move(keys), [this, atWait](int timeout) {
            waitHelp.push_back(g_currentHelpNumber);
            if (atWait) atWait(timeout);
        });
        RequestContext handle;
        handle.session = &session();
        const uint32_t result = compareBlocks(mode, context(), 0, handle);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    void bothSides(const std::string& name, const std::string& bytes) {
        writeProjectFile(name + ".BIN", bytes);
        writeSourceFile(name + ".BIN", bytes);
    }
    // The screen of the first wait that shows the text.
    std::string waitShowing(const std::string& text) const {
        for (const std::string& s : waitScreens)
            if (contains(s, text)) return s;
        return {};
    }

    ProgramKind kind_{kSt};
    static constexpr uint16_t kMenus[] = {12, 13, 16, 17};
    // The help number in force at each wait.
    std::vector<uint16_t> waitHelp;
    // The help number at the first wait that shows the text.
    uint16_t helpShowing(const std::string& text) const {
        for (size_t i = 0; i < waitScreens.size() && i < waitHelp.size(); ++i)
            if (contains(waitScreens[i], text)) return waitHelp[i];
        return 0;
    }
    std::vector<MenuRecord> kept_;
    RecordedPrintouts printouts_;
};

TEST_F(CompareProjects, PairListShowsOnlyTheDifferingPairs) {
    bothSides("OB001", programBlockOfKind(kSt, "OB001", {{0x1000, 1}}));
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002"));
    writeSourceFile("PB003.BIN", programBlockOfKind(kSt, "PB003"));
    writeProjectFile("FB004.BIN", programBlockOfKind(kSt, "FB004", padded({{0x1000, 1}})));
    writeSourceFile("FB004.BIN", programBlockOfKind(kSt, "FB004", padded({{0x1000, 2}})));
    bothSides("DB005", dataBlockOfKind(kSt, "DB005"));

    EXPECT_EQ(run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks + std::vector{kEsc}), 1u);

    const std::string list = waitShowing(" DIFFERENCE TABLE ");
    ASSERT_FALSE(list.empty()) << (waitScreens.empty() ? "" : waitScreens.back());
    EXPECT_TRUE(contains(list, "../PROJ")) << list;
    EXPECT_TRUE(contains(list, "../SRC")) << list;
    // The pairs in the order OB, PB, FB, SB, DB; a side without a block
    // shows "-----" and the empty stamp; "│" stands at column 25 of the
    // rows.
    const size_t pb2 = list.find("PB002  00.00.00 00:00");
    const size_t pb3 = list.find("-----  -------- -----  \xB3 PB003");
    const size_t fb4 = list.find("FB004");
    EXPECT_NE(pb2, std::string::npos) << list;
    EXPECT_NE(pb3, std::string::npos) << list;
    EXPECT_TRUE(pb2 < pb3 && pb3 < fb4) << list;
    EXPECT_FALSE(contains(list, "OB001")) << "equal pairs are not listed";
    EXPECT_FALSE(contains(list, "DB005")) << "equal pairs are not listed";
    EXPECT_TRUE(contains(list, "PB002  00.00.00 00:00  \xB3 -----  -------- -----")) << list;
    EXPECT_EQ(helpShowing(" DIFFERENCE TABLE "), help::kComparePairList);
}

TEST_F(CompareProjects, TheSecondProjectsPathCanBeTyped) {
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002"));
    // The chooser starts in the open project; Tab puts the shown path into
    // the line below the grid, where it is erased and the other project's
    // path typed as in a project change.
    std::snprintf(session().rememberedProjectPath, kPathSize, "%s", session().projectPath);
    const std::vector<plat::InputEvent> erase(std::strlen(session().projectPath) + 1, keyEvent(8, 14));
    const auto keys = std::vector<plat::InputEvent>{kTab} + erase + entered(sourceDirectory()) + kAllBlocks +
                      std::vector{kEsc};
    EXPECT_EQ(run(0, keys), 1u);
    const std::string list = waitShowing(" DIFFERENCE TABLE ");
    ASSERT_FALSE(list.empty()) << (waitScreens.empty() ? "" : waitScreens.back());
    EXPECT_TRUE(contains(list, "../SRC")) << list;
    EXPECT_TRUE(contains(list, "PB002  00.00.00 00:00  \xB3 -----")) << list;
}

TEST_F(CompareProjects, EscapeBetweenPairsAsksWhetherToStop) {
    bothSides("OB001", programBlockOfKind(kSt, "OB001"));
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002"));
    // At the menu's wait "All blocks" is chosen and Esc stays queued
    // behind it, so the walk finds it between two pairs; Enter then takes
    // the question's default, yes.
    int waits = 0;
    const uint32_t result = run(0, {kChooseSecond, kEsc, kEnter}, [&](int) {
        if (++waits == 2) {
            console.scriptEvent(kDown);
            console.scriptEvent(kEnter);
        }
    });
    EXPECT_EQ(result, 0u);
    bool asked = false;
    for (const std::string& s : waitScreens) asked = asked || contains(s, "Stop the running operation?");
    EXPECT_TRUE(asked);
    for (const std::string& s : waitScreens) EXPECT_FALSE(contains(s, " DIFFERENCE TABLE "));
}

TEST_F(CompareProjects, NothingDifferentShows596AndNoList) {
    bothSides("OB001", programBlockOfKind(kSt, "OB001", {{0x1000, 1}}));
    bothSides("DB005", dataBlockOfKind(kSt, "DB005"));
    EXPECT_EQ(run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks), 1u);
    EXPECT_EQ(lastMessageNumber(), msg::kNoDifferences);
    for (const std::string& s : waitScreens) EXPECT_FALSE(contains(s, " DIFFERENCE TABLE "));
}

TEST_F(CompareProjects, SingleViewFromTheListAndBack) {
    writeProjectFile("FB004.BIN", programBlockOfKind(kSt, "FB004", padded({{0x1000, 1}, {0xFA01, 0}, {0x1000, 2}})));
    writeSourceFile("FB004.BIN", programBlockOfKind(kSt, "FB004", padded({{0x1000, 1}, {0xFA01, 0}, {0x1000, 3}})));
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002"));

    // The list's cursor is on PB002 (one side only: no F5), then FB004.
    const uint32_t result = run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks +
                                       std::vector{kF5, kDown, kF5, kF8, kF4, kF8, kEsc});
    EXPECT_EQ(result, 1u);
    const std::string single = waitShowing(" SEG/DW difference ");
    ASSERT_FALSE(single.empty());
    EXPECT_TRUE(contains(single, " General differences   ")) << single;
    EXPECT_TRUE(contains(single, "FB004  00.00.00 00:00  \xB3 FB004  00.00.00 00:00")) << single;
    // The stretch behind segment statement 1 has the key 9: "0001".
    EXPECT_TRUE(contains(single, "\xB3 0001")) << single;
    EXPECT_EQ(helpShowing(" SEG/DW difference "), help::kCompareSingleView);
    // F8 in the single view and in the list print their reports.
    const std::string report = printed();
    const size_t singleReport = report.find("SEG/DW difference");
    EXPECT_NE(singleReport, std::string::npos) << report;
    EXPECT_NE(report.find("PB002", singleReport), std::string::npos) << report;
    int lists = 0;
    for (const std::string& screen : waitScreens)
        if (contains(screen, " DIFFERENCE TABLE ") && !contains(screen, " SEG/DW difference ")) ++lists;
    EXPECT_GE(lists, 3) << "the list before F5, after the refused F5 and after F4";
}

TEST_F(CompareProjects, DetailsFromTheSingleView) {
    writeProjectFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0x1000, 1}}));
    writeSourceFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0x1000, 2}}));
    // "1, selected OB": the block, then "Display all differences".
    const std::vector<plat::InputEvent> oneOb = {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter};
    const uint32_t result = run(0, std::vector<plat::InputEvent>{kChooseSecond} + oneOb +
                                       std::vector{kEnter, kDown, kEnter, kF6, kEsc});
    EXPECT_EQ(result, 1u);
    const std::string single = waitShowing(" SEG/DW difference ");
    EXPECT_TRUE(contains(single, "----")) << single;
    // F6 opened the two blocks side by side; Esc ended the run there.
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_TRUE(contains(waitScreens.back(), "../PROJ/OB001")) << waitScreens.back();
}

TEST_F(CompareProjects, FirstDifferenceIsALineMessage) {
    writeProjectFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0x1000, 1}}));
    writeSourceFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0x1000, 2}}));
    const std::vector<plat::InputEvent> oneOb = {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter};
    EXPECT_EQ(run(0, std::vector<plat::InputEvent>{kChooseSecond} + oneOb + std::vector{kEnter, kEnter}), 1u);
    EXPECT_EQ(lastMessageNumber(), msg::kFirstDifferenceAt);
    for (const std::string& s : waitScreens) EXPECT_FALSE(contains(s, " SEG/DW difference "));
}

TEST_F(CompareProjects, EscapeEndsTheRunBeforeAnythingIsCompared) {
    EXPECT_EQ(run(0, {kEsc}), 0u);
    bothSides("OB001", programBlockOfKind(kSt, "OB001"));
    EXPECT_EQ(run(0, {kChooseSecond, kEsc}), 0u);
    // The printed comparison left in the project chooser.
    EXPECT_EQ(run(5, {kEsc}), 0u);
    // The session's own templates and last-block text are back.
    EXPECT_NE(session().lastBlockName, nullptr);
}

TEST_F(CompareProjects, EditorBlockAgainstItsFile) {
    writeProjectFile("PB002.BIN", programBlockOfKind(kSt, "PB002", {{0x1000, 1}}));
    std::strcpy(session().lastBlockName, "PB002");
    char error[8] = {};
    ASSERT_EQ(readBlockImage(context(), session(), "PB002", error), 0);
    // Unchanged: 596.
    EXPECT_EQ(run(1, {kDown, kEnter}), 1u);
    EXPECT_EQ(lastMessageNumber(), msg::kNoDifferences);
    // One operand changed in the editor.
    context().image[g_headerUnits].operand = 7;
    EXPECT_EQ(run(1, {kDown, kEnter, kEsc}), 1u);
    const std::string single = waitShowing(" SEG/DW difference ");
    EXPECT_TRUE(contains(single, "VG")) << single;
    EXPECT_TRUE(contains(single, "----")) << single;
    // No block in the editor: 100.
    session().lastBlockName[0] = '\0';
    EXPECT_EQ(run(1, {}), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kCompareNoBlock);
}

TEST_F(CompareProjects, ProjectBlockImagesAreCheckedBeforeTheyAreRead) {
    std::vector<uint16_t> image(kCompareImageWords, 0xEEEE);
    // A length word beyond the image buffer: 901, nothing read past it.
    // The internal error waits for a key before the next message shows
    // (Enter: an Esc would stay pending for whatever reads keys next).
    feedKeys({kEnter});
    std::string tooLong = programBlockOfKind(kSt, "PB002", {{0x1000, 1}});
    tooLong[32 + 18] = static_cast<char>(0xD0);
    tooLong[32 + 19] = static_cast<char>(0x07);
    writeProjectFile("PB002.BIN", tooLong);
    EXPECT_FALSE(readProjectBlockImage(session(), image.data(), 0x2002));
    EXPECT_EQ(lastMessageNumber(), msg::kInternalErrorAt);
    EXPECT_TRUE(std::all_of(image.begin() + 2 * g_headerUnits, image.end(), [](uint16_t w) { return w == 0; }));
    // A file shorter than its length word, and one that is missing.
    writeProjectFile("PB003.BIN", programBlockOfKind(kSt, "PB003", {{0x1000, 1}}).substr(0, 40));
    EXPECT_FALSE(readProjectBlockImage(session(), image.data(), 0x2003));
    EXPECT_FALSE(readProjectBlockImage(session(), image.data(), 0x2004));
    EXPECT_EQ(lastMessageNumber(), msg::kCompareFileNotOpened);
    EXPECT_TRUE(allKeysTaken());
    // A sound file.
    writeProjectFile("PB005.BIN", programBlockOfKind(kSt, "PB005", {{0x1000, 1}}));
    ASSERT_TRUE(readProjectBlockImage(session(), image.data(), 0x2005));
    EXPECT_EQ(image[3], 0x2005);
    EXPECT_EQ(image[2 * g_headerUnits], 0x1000);
}

// ---------------------------------------------------------------------------
// The details view
// ---------------------------------------------------------------------------

// A standard program's data block of the types and words (one type byte a
// word).
std::string dataBlockWith(const std::string& name, const std::vector<uint8_t>& types,
                          const std::vector<uint16_t>& values) {
    const ProgramKind scope(kSt);
    const auto units = static_cast<uint8_t>((types.size() + 3) / 4);
    std::vector<uint16_t> words = blockHeader(dataBlockFlags(kSt), units, identityOf(name));
    for (size_t i = 0; i < 4u * units; i += 2)
        words.push_back(static_cast<uint16_t>((i < types.size() ? types[i] : 0) |
                                              (i + 1 < types.size() ? types[i + 1] : 0) << 8));
    words.insert(words.end(), values.begin(), values.end());
    if (words.size() % 2 != 0) words.push_back(0);
    sealImage(words, true);
    return blockFile(kSt, words);
}

// Two versions of FB004 that differ in the fourth statement behind segment
// statement 1; the pair list holds FB004 alone.
class CompareDetails : public CompareProjects {
protected:
    void SetUp() override {
        CompareProjects::SetUp();
        applyOperandTables(kSt);
        const auto u = [](const char* text) {
            const Statement s = stl(text);
            return Unit{s.code, s.operand};
        };
        writeProjectFile("FB004.BIN", programBlockOfKind(kSt, "FB004", padded({u("U E 0.1"), u("*** 1"), u("U E 0.2"),
                                                                               u("U E 0.3"), u("U E 0.4")})));
        writeSourceFile("FB004.BIN", programBlockOfKind(kSt, "FB004", padded({u("U E 0.1"), u("*** 1"), u("U E 0.2"),
                                                                              u("U E 0.3"), u("U E 0.5")})));
    }
    // From the pair list: F5 to the single view, F6 to the details, then
    // the keys; `atWait` sees every wait.
    uint32_t runDetails(std::vector<plat::InputEvent> keys, std::function<void(int)> atWait = {}) {
        return run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks + std::vector{kF5, kF6} + keys,
                   std::move(atWait));
    }
    // The index of the first wait that shows the details.
    size_t detailsWait() const {
        for (size_t i = 0; i < waitScreens.size(); ++i)
            if (contains(waitScreens[i], "../PROJ/FB004")) return i;
        return waitScreens.size();
    }
    // The row of the screen that holds the text, -1 when none does.
    static int rowWith(const std::string& screenText, const std::string& text) {
        for (int r = 0; r < 25; ++r)
            if (screenRow(screenText, r).find(text) != std::string::npos) return r;
        return -1;
    }
};

TEST_F(CompareDetails, BothListsStartAtTheFirstDifferingStatement) {
    EXPECT_EQ(runDetails({kEsc}), 1u);
    const size_t at = detailsWait();
    ASSERT_LT(at, waitScreens.size());
    const std::string details = waitScreens[at];
    // Windows 35 wide at columns 0 and 40 from row 2, each with its title.
    const std::string top = screenRow(details, 2);
    EXPECT_EQ(top.find("../PROJ/FB004"), 2u) << details;
    EXPECT_EQ(top.find("../SRC/.."), 42u) << details;
    EXPECT_EQ(waitHelp[at], help::kCompareDetails);
    // The listings from the code start.
    EXPECT_EQ(screenRow(details, 3).find("     :U    E  00.01"), 1u) << details;
    EXPECT_EQ(screenRow(details, 4).find(" :Segment 1  Seg. tag: 0"), 1u) << details;
    EXPECT_EQ(screenRow(details, 4).find(" :Segment 1  Seg. tag: 0", 40), 41u) << details;
    // Both cursors on the first differing statement, on one row.
    const int row = rowWith(details, "E  00.04");
    ASSERT_GT(row, 0) << details;
    EXPECT_EQ(screenRow(details, row).find("E  00.05"), 52u) << details;
    // Esc ended the run: the details were the last wait.
    EXPECT_EQ(at + 1, waitScreens.size());
}

TEST_F(CompareDetails, LeftAndRightMakeTheOtherListActive) {
    // At each wait of the details: the attribute of both cursor lines.
    std::vector<std::pair<uint8_t, uint8_t>> cursorLines;
    const uint32_t result = runDetails({kRight, kLeft, kEsc}, [&](int) {
        const std::string text = screen();
        if (!contains(text, "../PROJ/FB004")) return;
        const int row = rowWith(text, "E  00.04");
        ASSERT_GT(row, 0) << text;
        cursorLines.emplace_back(console.cellAt(10, static_cast<int16_t>(row)).attr,
                                 console.cellAt(50, static_cast<int16_t>(row)).attr);
    });
    EXPECT_EQ(result, 1u);
    ASSERT_EQ(cursorLines.size(), 3u);
    const auto active = static_cast<uint8_t>(g_colorEditorActive);
    const bool leftActive[] = {true, false, true};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cursorLines[i].first == active, leftActive[i]);
        EXPECT_EQ(cursorLines[i].second == active, !leftActive[i]);
    }
}

TEST_F(CompareDetails, KeysLeaveTheDetailsWhereTheySay) {
    const struct {
        const char* what;
        std::vector<plat::InputEvent> keys;
        const char* next;  // what the wait behind the details shows; "" the run ended
    } cases[] = {
        {"Esc ends the run", {kEsc}, ""},
        {"Enter in the left list ends the run", {kEnter}, ""},
        {"Enter in the right list: the single view", {kRight, kEnter, kEsc}, " SEG/DW difference "},
        {"F5: the single view", {kF5, kEsc}, " SEG/DW difference "},
        {"F4: the pair list", {kF4, kEsc}, " DIFFERENCE TABLE "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        waitScreens.clear();
        EXPECT_EQ(runDetails(c.keys), 1u);
        size_t at = detailsWait();
        ASSERT_LT(at, waitScreens.size());
        while (at < waitScreens.size() && contains(waitScreens[at], "../PROJ/FB004")) ++at;
        if (c.next[0] == '\0') {
            EXPECT_EQ(at, waitScreens.size()) << waitScreens.back();
            continue;
        }
        ASSERT_LT(at, waitScreens.size());
        EXPECT_TRUE(contains(waitScreens[at], c.next)) << waitScreens[at];
        // The pair list is not the single view.
        if (std::string(c.next) == " DIFFERENCE TABLE ") {
            EXPECT_FALSE(contains(waitScreens[at], " SEG/DW difference ")) << waitScreens[at];
        }
    }
}

TEST_F(CompareProjects, TheGridCursorReachesEveryDifferenceAndPicksWhereTheDetailsStart) {
    // 300 differing data words: more grid rows than the window holds.
    const std::vector<uint8_t> types(300, 0xC0);
    std::vector<uint16_t> a(300), b(300);
    for (uint16_t i = 0; i < 300; ++i) {
        a[i] = i;
        b[i] = static_cast<uint16_t>(i + 0x1000);
    }
    writeProjectFile("DB006.BIN", dataBlockWith("DB006", types, a));
    writeSourceFile("DB006.BIN", dataBlockWith("DB006", types, b));
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> keys;
        const char* gridShows;  // an entry the grid shows before F6
        const char* left;       // the details' first data row on side A
        const char* right;      // ... and on side B
    } cases[] = {
        {"no key: the first entry", {}, "0000", "0000 \xB3 H \xB3 0000", "0000 \xB3 H \xB3 1000"},
        {"End: the last entry, scrolled into sight", {kEnd}, "0299", "0299 \xB3 H \xB3 012B",
         "0299 \xB3 H \xB3 112B"},
        {"Right, Right, Down", {kRight, kRight, kDown}, "0012", "0012 \xB3 H \xB3 000C", "0012 \xB3 H \xB3 100C"},
        {"Left and Up stop at the first entry", {kLeft, kUp, kRight}, "0001", "0001 \xB3 H \xB3 0001",
         "0001 \xB3 H \xB3 1001"},
        {"PgDn, then Home", {kPgDn, kHome}, "0000", "0000 \xB3 H \xB3 0000", "0000 \xB3 H \xB3 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitScreens.clear();
        const auto keys = std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks + std::vector{kF5} + c.keys +
                          std::vector{kF6, kEsc};
        // The attribute of side A's row of the entry at the last wait.
        uint8_t entryAttribute = 0;
        EXPECT_EQ(run(0, keys,
                      [&](int) {
                          for (int16_t r = 0; r < 25; ++r)
                              if (console.rowText(r).find(c.left) == 1) entryAttribute = console.cellAt(3, r).attr;
                      }),
                  1u);
        ASSERT_GE(waitScreens.size(), 2u);
        const std::string grid = waitScreens[waitScreens.size() - 2];
        EXPECT_TRUE(contains(grid, " SEG/DW difference ")) << grid;
        EXPECT_TRUE(contains(grid, c.gridShows)) << grid;
        const std::string details = waitScreens.back();
        int row = -1;
        for (int r = 0; r < 25 && row < 0; ++r)
            if (screenRow(details, r).find(c.left) == 1) row = r;
        ASSERT_GT(row, 0) << details;
        EXPECT_EQ(screenRow(details, row).find(c.right), 41u) << details;
        // The list's cursor is on that row.
        EXPECT_EQ(entryAttribute, static_cast<uint8_t>(g_colorEditorActive));
    }
}

TEST_F(CompareProjects, DataBlockDetailsShowTheRowsFromTheDifferingWord) {
    const std::vector<uint8_t> types = {0xC0, 0xE0, 0xA0, 0xC0, 0xC0};
    writeProjectFile("DB005.BIN", dataBlockWith("DB005", types, {0x1111, 0x0005, 0x0102, 0x0AB0, 0x0001}));
    writeSourceFile("DB005.BIN", dataBlockWith("DB005", types, {0x1111, 0x0005, 0x0102, 0x0AB1, 0x0001}));
    // The attribute of the left cursor line's first column at the last
    // wait, while it shows.
    uint8_t cursorAttribute = 0;
    const auto atWait = [&](int) {
        for (int16_t r = 5; r < 24; ++r)
            if (console.rowText(r).find("0003 \xB3") == 1) cursorAttribute = console.cellAt(3, r).attr;
    };
    EXPECT_EQ(run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks + std::vector{kF5, kF6, kEsc}, atWait),
              1u);
    ASSERT_FALSE(waitScreens.empty());
    const std::string details = waitScreens.back();
    // The two heading rows in both windows, then the rows; both cursors on
    // data word 3.
    EXPECT_EQ(screenRow(details, 3).find("  DW  \xB3Type\xB3 Content"), 1u) << details;
    EXPECT_EQ(screenRow(details, 3).find("  DW  \xB3Type\xB3 Content", 40), 41u) << details;
    EXPECT_EQ(screenRow(details, 4).substr(1, 7), "\xC4\xC4\xC4\xC4\xC4\xC4\xC5") << details;
    int row = -1;
    for (int r = 5; r < 24; ++r)
        if (screenRow(details, r).find("0003 \xB3 H \xB3 0AB0") == 1) row = r;
    ASSERT_GT(row, 0) << details;
    EXPECT_EQ(screenRow(details, row).find("0003 \xB3 H \xB3 0AB1"), 41u) << details;
    EXPECT_EQ(cursorAttribute, static_cast<uint8_t>(g_colorEditorActive));
}

// ---------------------------------------------------------------------------
// The report
// ---------------------------------------------------------------------------

// A block file with its time stamp (header words 6 and 7) set.
std::string stamped(std::string file, uint16_t date, uint16_t time) {
    for (auto [offset, word] : {std::pair{32 + 12, date}, std::pair{32 + 14, time}}) {
        file[static_cast<size_t>(offset)] = static_cast<char>(word & 0xFF);
        file[static_cast<size_t>(offset) + 1] = static_cast<char>(word >> 8);
    }
    return file;
}

// The date word of day.month.20yy and the time word of hh:mm.
constexpr uint16_t dateWord(int month, int year) { return static_cast<uint16_t>(year << 5 | month); }
constexpr uint16_t timeWord(int day, int hour, int minute) {
    return static_cast<uint16_t>(day << 11 | hour << 6 | minute);
}

class CompareReport : public CompareProjects {
protected:
    void SetUp() override {
        CompareProjects::SetUp();
        applyOperandTables(kSt);
        const auto u = [](const char* text) {
            const Statement s = stl(text);
            return Unit{s.code, s.operand};
        };
        // Equal on both sides: not reported.
        bothSides("OB001", programBlockOfKind(kSt, "OB001", padded({u("U E 0.1")})));
        // Only in the project, and only in the second project.
        writeProjectFile("PB002.BIN", stamped(programBlockOfKind(kSt, "PB002"), dateWord(3, 2026), timeWord(7, 9, 5)));
        writeSourceFile("PB003.BIN", programBlockOfKind(kSt, "PB003"));
        // One statement of segment 2 differs; the second project's is newer.
        writeProjectFile("FB004.BIN",
                         stamped(programBlockOfKind(kSt, "FB004", padded({u("*** 1"), u("U E 0.1"), u("*** 2"),
                                                                          u("U E 0.2"), u("= A 1.0")})),
                                 dateWord(3, 2026), timeWord(7, 9, 5)));
        writeSourceFile("FB004.BIN",
                        stamped(programBlockOfKind(kSt, "FB004", padded({u("*** 1"), u("U E 0.1"), u("*** 2"),
                                                                         u("U E 0.3"), u("= A 1.0")})),
                                dateWord(3, 2026), timeWord(8, 10, 0)));
        // One more block parameter in the second project: its code starts
        // later, the parameters ("FPAR") differ.
        {
            const ProgramKind scope(kSt);
            const std::vector<Unit> body = {u("U E 0.1"), {0xF400, 0}};
            writeProjectFile("SB006.BIN", blockFile(kSt, programImage(identityOf("SB006"),
                                                                      {parameterDeclaration(1, 1, "IN1")}, body, 0,
                                                                      "MOTOR")));
            writeSourceFile("SB006.BIN", blockFile(kSt, programImage(identityOf("SB006"),
                                                                     {parameterDeclaration(1, 1, "IN1"),
                                                                      parameterDeclaration(4, 2, "OUT")},
                                                                     body, 0, "MOTOR")));
        }
        // Data word 2 differs, and the second project's block is longer.
        const std::vector<uint8_t> types = {0xC0, 0xE0, 0xA0};
        writeProjectFile("DB005.BIN", dataBlockWith("DB005", types, {0x1111, 0xFFFB, 0x0102}));
        writeSourceFile("DB005.BIN", dataBlockWith("DB005", {0xC0, 0xE0, 0xA0, 0xD0}, {0x1111, 0xFFFB, 0x0203, 0x00F0}));
    }
    // The bytes with the test's folder, which the project lines name,
    // written "<dir>".
    std::string withoutTempDir(std::string bytes) const {
        const std::string folder = dir.path();
        for (size_t at = bytes.find(folder); at != std::string::npos; at = bytes.find(folder, at))
            bytes.replace(at, folder.size(), "<dir>");
        return bytes;
    }
    // The printed comparison of two projects: the second project chosen.
    uint32_t printComparison(std::vector<plat::InputEvent> keys = {}) {
        return run(5, std::vector<plat::InputEvent>{kChooseSecond} + keys);
    }
};

TEST_F(CompareReport, F8PrintsThePairListAndTheSingleComparison) {
    // The list's report, then FB004's (the list's third row).
    EXPECT_EQ(run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks +
                         std::vector{kF8, kDown, kDown, kF5, kF8, kEsc}),
              1u);
    expectPrintGolden("compare_views.PRN", printed());
}

TEST_F(CompareReport, PrintedComparisonOfTwoProjects) {
    EXPECT_EQ(printComparison(), 1u);
    const std::string bytes = printed();
    expectPrintGolden("compare_projects.PRN", withoutTempDir(bytes));
    // No view was shown, and nothing was left open.
    for (const std::string& screenText : waitScreens) EXPECT_FALSE(contains(screenText, " DIFFERENCE TABLE "));
    EXPECT_EQ(printouts_.record->finished, 1);
}

TEST_F(CompareReport, LongComparisonRunsOverPagesNumberedFromOne) {
    // Twenty more differing pairs on pages of 24 lines.
    for (int n = 10; n < 30; ++n) {
        const std::string name = "PB0" + std::to_string(n);
        writeProjectFile(name + ".BIN", programBlockOfKind(kSt, name, padded({{0x1000, 1}})));
        writeSourceFile(name + ".BIN", programBlockOfKind(kSt, name, padded({{0x1000, 2}})));
    }
    session().pageLength = 24;
    EXPECT_EQ(printComparison(), 1u);
    const std::string bytes = printed();
    expectPrintGolden("compare_pages.PRN", withoutTempDir(bytes));
    // Every page has its header and its footer, numbered from 1.
    int pages = 0;
    for (size_t at = bytes.find("Comparison report"); at != std::string::npos;
         at = bytes.find("Comparison report", at + 1))
        ++pages;
    ASSERT_GT(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        char header[40], footer[40];
        std::snprintf(header, sizeof header, "page %3d", page);
        std::snprintf(footer, sizeof footer, "-- end of page %3d --", page);
        EXPECT_NE(bytes.find(header), std::string::npos);
        EXPECT_NE(bytes.find(footer), std::string::npos);
    }
}

TEST_F(CompareReport, EscapeAndYesStopTheReport) {
    // Y and Enter at the report's question stop it: nothing but the page
    // header and the title is written.  N goes on.
    const struct {
        const char* what;
        plat::InputEvent answer;
        bool stopped;
    } cases[] = {
        {"yes", kYes, true},
        {"no", kNo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printouts_.record->writes.clear();
        bool pressed = false;
        // At the list's first wait F8 goes in front of the key given there,
        // Esc, which the report then finds pending.
        EXPECT_EQ(run(0, std::vector<plat::InputEvent>{kChooseSecond} + kAllBlocks + std::vector{kEsc, c.answer, kEnter, kEsc},
                      [&](int) {
                          if (!pressed && contains(screen(), " DIFFERENCE TABLE ")) {
                              pressed = true;
                              console.scriptEvent(kF8);
                          }
                      }),
                  1u);
        const std::string bytes = printed();
        EXPECT_NE(bytes.find("DIFFERENCE TABLE"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find("FB004") == std::string::npos, c.stopped) << bytes;
        bool asked = false;
        for (const std::string& screenText : waitScreens) asked = asked || contains(screenText, "Stop printing or building?");
        EXPECT_TRUE(asked);
    }
}

// Direct reports of a pair list that the test builds.
class CompareReportDirect : public CompareReport {
protected:
    // Kind 3 with `count` pairs, each only in the project.
    uint16_t report(uint16_t codes, int count) {
        pairs_.assign(static_cast<size_t>(count) + 1, BlockPair{});
        for (int i = 0; i < count; ++i) {
            pairs_[static_cast<size_t>(i)].idA = static_cast<uint16_t>(0x2000 | (i & 0xFF));
            pairs_[static_cast<size_t>(i)].classA = kClassPlainCode;
        }
        record_ = ComparisonRecord{};
        handle_.session = &session();
        record_.context = &handle_;
        record_.kind = kKindProjectsAll;
        record_.pairs = pairs_.data();
        record_.pairCount = static_cast<uint16_t>(count);
        std::snprintf(record_.secondPath, sizeof record_.secondPath, "%s", sourceDirectory().c_str());
        return writeCompareReport(codes, record_);
    }
    std::vector<BlockPair> pairs_;
    ComparisonRecord record_;
    RequestContext handle_;
};

TEST_F(CompareReportDirect, AFailedWriteStopsTheReportAndSays125) {
    // Enough lines that the channel hands a part to the output while the
    // report is being written.
    printouts_.record->failWrites = true;
    feedKeys({});
    EXPECT_EQ(report(31, 900), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kComparePrintingFailed);
    // One refused write, none tried after it; the page window is closed.
    EXPECT_EQ(printouts_.record->refused, 1);
    EXPECT_EQ(record_.reportWindow, kNoReportWindow);
    EXPECT_EQ(g_printHandle, -1);
    // A sound output takes the same report whole.
    printouts_.record->failWrites = false;
    printouts_.record->writes.clear();
    EXPECT_EQ(report(31, 900), 1);
    EXPECT_NE(printed().find("PB131"), std::string::npos);
}

TEST_F(CompareReportDirect, APageTooShortGives85AndPrintsNothing) {
    const struct {
        uint16_t length;
        uint16_t result;
    } cases[] = {{16, 0}, {17, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The header takes two lines of the page.
        session().pageLength = c.length;
        printouts_.record->writes.clear();
        clearMessageLines();
        EXPECT_EQ(report(31, 3), c.result);
        EXPECT_EQ(lastMessageNumber() == msg::kComparePageTooShort, c.result == 0);
        EXPECT_EQ(printed().find("DIFFERENCE TABLE") != std::string::npos, c.result == 1);
    }
}

}  // namespace
