// The comparison run on the screen: two projects side by side, the block in
// the editor with its file, and the linked program file with the project;
// the pair list, the single view and the linked-program view as they show.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "projectpair.h"
#include "programkind.h"
#include "shell/shell.h"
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

bool traced(const std::string& entry) {
    for (const std::string& e : plat::callTrace())
        if (e == entry) return true;
    return false;
}

class CompareProjects : public ProjectPair {
protected:
    void SetUp() override {
        ProjectPair::SetUp();
        plat::clearCallTrace();
        for (uint16_t menu : kMenus) kept_.push_back(*popupMenuTable[menu]);
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(kMenus); ++i) *popupMenuTable[kMenus[i]] = kept_[i];
        ProjectPair::TearDown();
    }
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
    // F8 in the single view and in the list reach the report.
    EXPECT_TRUE(traced("writeCompareReport 31"));
    int lists = 0;
    for (const std::string& s : waitScreens)
        if (contains(s, " DIFFERENCE TABLE ") && !contains(s, " SEG/DW difference ")) ++lists;
    EXPECT_GE(lists, 3) << "the list before F5, after the refused F5 and after F4";
}

TEST_F(CompareProjects, DetailsFromTheSingleView) {
    writeProjectFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0x1000, 1}}));
    writeSourceFile("OB001.BIN", programBlockOfKind(kSt, "OB001", {{0x1000, 2}}));
    // "1, selected OB": the block, then "Display all differences".
    const std::vector<plat::InputEvent> oneOb = {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter};
    const uint32_t result = run(0, std::vector<plat::InputEvent>{kChooseSecond} + oneOb +
                                       std::vector{kEnter, kDown, kEnter, kF6});
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(traced("showComparisonDetails"));
    const std::string single = waitShowing(" SEG/DW difference ");
    EXPECT_TRUE(contains(single, "----")) << single;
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
    // The printed comparison ends at once until the report is built.
    EXPECT_EQ(run(5, {}), 0u);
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

}  // namespace
