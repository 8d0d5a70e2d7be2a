// The program structure tree shown, browsed, saved and printed: the screen
// of a fixture, the cursor keys, the saved pair against its layout, the
// reader's checks, damaged pairs, write failures, the question for a saved
// pair, the printout with its page frames, and the caller's block and
// session left as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "lang/lang.h"
#include "online/records.h"
#include "platform/files.h"
#include "print/messages.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "print/programtree.h"
#include "printout.h"
#include "programkind.h"
#include "shell/messages.h"
#include "shell/sharedstate.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "treeproject.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using namespace programtree;

// Code page 850 glyphs as the screen and the printout carry them.
const std::string V = "\xB3";
const std::string T = "\xC3";
const std::string L = "\xC0";
const std::string H = "\xC4";
const std::string kRule = [] {
    std::string rule;
    for (int c = 0; c < 10; ++c) rule += std::string(7, '\xC4') + "\xC5";
    return rule;
}();
const std::string kLevels80 = "E 0     E 1     E 2     E 3     E 4     E 5     E 6     E 7     E 8     E 9";

// The grid words of the calls fixture, written from the grid layout: OB1
// at column 0, FB10 (CAL) and SB5 (CALC) at column 1, FB11 at column 2.
constexpr uint16_t kCalFb = 0xEC40;
constexpr uint16_t kCalcSb = 0xEC52;

std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The text of a message as the message file has it, without its number.
std::string messageText(uint16_t number) {
    switch (number) {
        case msg::kTreeFileNotOpened: return "(ZLBAUM.KT) cannot be opened";
        case msg::kTreeNamesNotOpened: return "(ZLBAUM.NT) cannot be opened";
        case msg::kTreeFileEmpty: return "(ZLBAUM.KT) is empty";
        case msg::kTreeFileTooLong: return "(ZLBAUM.KT) is too long";
        default: return "?";
    }
}

class ProgramTreeView : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        request.session = &session();
        session().lastBlockName[0] = '\0';
        writeTreeProject(session().projectPath, treeCallsProject());
    }
    void TearDown() override {
        if (window >= 0) win_close(window);
        BlockFileFixture::TearDown();
    }
    // The documentation's window: column 0, row 1, the screen's width and
    // its height less 2.
    int16_t openWindow() {
        uint16_t handle = kWinOnTop;
        EXPECT_EQ(setwindow(&handle, 0x07, 0, 0x07, 0, 1, 80, 23), 1);
        window = static_cast<int16_t>(handle);
        return window;
    }
    uint16_t show(uint16_t mode, std::vector<plat::InputEvent> keys, uint8_t* selection = nullptr) {
        if (window < 0) openWindow();
        feedKeys(std::move(keys));
        const uint16_t result = showProgramStructure(mode, selection, name, static_cast<uint16_t>(window),
                                                     frame.startBlock.editorTables, context(), request);
        EXPECT_TRUE(allKeysTaken());
        return result;
    }
    // Window line n of the screen at wait w.
    std::string line(int w, int n) const { return withoutTrailingBlanks(screenRow(waitScreens.at(static_cast<size_t>(w)), 1 + n)); }
    std::string pairFile(const char* name) const { return readProjectFile(name); }

    ProgramKind kind{kFs};
    RequestContext request;
    int16_t window = -1;
    char name[kLastBlockNameSize] = {};
};

TEST_F(ProgramTreeView, TheScreenOfTheCallsFixture) {
    EXPECT_EQ(show(4, {kEsc}), 0);
    const std::vector<std::string> expected = {
        kLevels80,
        kRule,
        "TOB001",
        "OB001" + V + "  TFB010",
        "  (1)" + T + H + H + "FB010" + V + "  TFB011",
        "     " + V + "    (1)" + L + H + H + "FB011",
        "     " + V,
        "     " + V + "  TSB005",
        "  (2)" + L + "..SB005",
        "",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(line(0, static_cast<int>(i)), expected[i]) << i;
    // Esc leaves the name empty.
    EXPECT_STREQ(name, "");
}

TEST_F(ProgramTreeView, TheCursorKeys) {
    // The cursor on the first entry in 0x70, its text in the name buffer;
    // Down passes the entries one by one and stops at the last; Up, Left
    // and Backspace go back; Home and End.
    struct Step {
        plat::InputEvent key;
        const char* name;
        int16_t x;
        int16_t line;
    };
    const Step steps[] = {
        {kDown, "FB010", 8, 4}, {kRight, "FB011", 16, 5}, {kTab, "SB005", 8, 8},   {kDown, "SB005", 8, 8},
        {kUp, "FB011", 16, 5},  {kLeft, "FB010", 8, 4},   {keyEvent(8, 14), "OB001", 0, 3},
        {kEnd, "SB005", 8, 8},  {kHome, "OB001", 0, 3},
    };
    std::vector<plat::InputEvent> keys;
    for (const Step& s : steps) keys.push_back(s.key);
    keys.push_back(kEnter);
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> reversed;  // x, line of the cell in 0x70
    feedKeys(keys, [&](int) {
        names.emplace_back(name);
        for (int16_t y = 1; y < 24; ++y)
            for (int16_t x = 0; x < 80; ++x)
                if (console.cellAt(x, y).attr == 0x70) {
                    reversed.emplace_back(x, y - 1);
                    y = 24;
                    break;
                }
    });
    openWindow();
    EXPECT_EQ(showProgramStructure(4, nullptr, name, static_cast<uint16_t>(window), frame.startBlock.editorTables,
                                   context(), request),
              1);
    ASSERT_EQ(names.size(), std::size(steps) + 1);
    EXPECT_EQ(names[0], "OB001");
    EXPECT_EQ(reversed[0], (std::pair<int, int>{0, 3}));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(names[i + 1], steps[i].name) << i;
        EXPECT_EQ(reversed[i + 1], (std::pair<int, int>{steps[i].x, steps[i].line})) << i;
    }
    // Enter gives 1 and keeps the cursor entry's name.
    EXPECT_STREQ(name, "OB001");
}

TEST_F(ProgramTreeView, EnterGivesTheCallPathAndAHotkeyItsCommand) {
    uint8_t selection[64];
    std::memset(selection, 0, sizeof selection);
    EXPECT_EQ(show(4, {kDown, kDown, kEnter}, selection), 1);
    const uint8_t path[] = {0x80, 1, 0, 0, 0x40, 10, 1, 0, 0x40, 11, 1, 0};
    EXPECT_EQ(std::memcmp(selection, path, sizeof path), 0);
    for (size_t i = sizeof path; i < sizeof selection; ++i) EXPECT_EQ(selection[i], 0xFF) << i;
    EXPECT_STREQ(name, "FB011");

    // The second call of OB1.
    std::memcpy(session().lastBlockName, "FB099", 6);
    EXPECT_EQ(show(4, {kYes, kEnter, kEnd, kEnter}, selection), 1);
    EXPECT_NE(waitScreens[0].find("A saved program structure exists"), std::string::npos);
    const uint8_t second[] = {0x80, 1, 0, 0, 0x10, 5, 2, 0, 0xFF};
    EXPECT_EQ(std::memcmp(selection, second, sizeof second), 0);
    EXPECT_STREQ(session().lastBlockName, "FB099");

    // An Alt hotkey leaves with its command, the name emptied.
    const uint16_t result = show(4, {kYes, kEnter, kAltP});
    EXPECT_EQ(result, mainMenuHotkey(static_cast<int16_t>(kKeyAltP)));
    EXPECT_NE(result, 0);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(session().lastBlockName, "FB099");
}

TEST_F(ProgramTreeView, PagesAndDeepEntriesComeIntoView) {
    // OB1 calls the chain PB1 -> PB2 -> ... -> PB15 and then SB1 to SB60:
    // a tree longer and wider than the window.
    auto blocks = treeChainProject(16);
    for (int n = 1; n <= 60; ++n) {
        blocks[0].calls.push_back("CAL SB " + std::to_string(n));
        char sb[16];
        std::snprintf(sb, sizeof sb, "SB%03d", n);
        blocks.push_back(TreeBlock(sb));
    }
    writeTreeProject(session().projectPath, blocks);
    std::vector<std::string> names;
    // The attribute where PB012's text stands once the columns have
    // shifted, at each key's wait (the window is left empty afterwards).
    std::vector<uint8_t> pb012Attributes;
    feedKeys({kPgDn, kPgDn, kPgUp, kHome, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown,
              kDown, kDown, kEsc},
             [&](int) {
                 names.emplace_back(name);
                 pb012Attributes.push_back(console.cellAt(8 * 9, static_cast<int16_t>(1 + 2 + 13)).attr);
             });
    openWindow();
    EXPECT_EQ(showProgramStructure(4, nullptr, name, static_cast<uint16_t>(window), frame.startBlock.editorTables,
                                   context(), request),
              0);
    ASSERT_EQ(waitScreens.size(), 17u);
    // A window of 23 lines pages by 21 rows (22 rounded down to a multiple
    // of 3): the first body line shows row 0, 21, 42, 21 and after Home 0.
    const auto firstBody = [&](int w) { return withoutTrailingBlanks(screenRow(waitScreens[static_cast<size_t>(w)], 3)); };
    EXPECT_EQ(firstBody(0), "TOB001");
    EXPECT_EQ(firstBody(1), firstBody(3));
    EXPECT_NE(firstBody(1), firstBody(2));
    EXPECT_EQ(firstBody(4), "TOB001");
    // OB1's call k + 1, SBk, has its head row at 3k + 1 and the 14 rows
    // the chain adds below PB1: row 42 is SB009's.
    EXPECT_EQ(firstBody(2), "     " + V + "  TSB009");
    // Down goes into the chain; the 12th reaches PB012 in column 12, and
    // the columns shift so that its text is in view: first column 3.
    EXPECT_EQ(names[16], "PB012");
    EXPECT_EQ(screenRow(waitScreens[16], 1).substr(0, 8), "E 3     ");
    EXPECT_EQ(pb012Attributes.at(16), 0x70);
}

TEST_F(ProgramTreeView, TheSavedPairEqualsItsLayout) {
    EXPECT_EQ(show(4, {kEsc}), 0);
    // ZLBAUM.KT: the row count 8, then 8 rows of 17 words.
    std::vector<uint16_t> words(1 + 8 * 17, 0);
    words[0] = 8;
    auto at = [&](int row, int column) -> uint16_t& { return words[static_cast<size_t>(1 + row * 17 + column)]; };
    at(0, 0) = 0xEC20;
    at(1, 0) = 1;
    at(1, 1) = kCalFb;
    at(2, 1) = 10;
    at(2, 2) = kCalFb;
    at(3, 1) = 1;
    at(3, 2) = 11;
    at(4, 2) = 1;
    at(5, 1) = kCalcSb;
    at(6, 1) = 5;
    at(7, 1) = 2;
    std::string kt;
    for (uint16_t w : words) {
        kt += static_cast<char>(w & 0xFF);
        kt += static_cast<char>(w >> 8);
    }
    EXPECT_EQ(pairFile("ZLBAUM.KT"), kt);
    // ZLBAUM.NT: 8 name bytes per row, names in the head rows only, and
    // the flags word 0.
    std::string nt(8 * 8 + 2, '\0');
    nt.replace(0, 8, "TOB001  ");
    nt.replace(8, 8, "TFB010  ");
    nt.replace(16, 8, "TFB011  ");
    nt.replace(40, 8, "TSB005  ");
    EXPECT_EQ(pairFile("ZLBAUM.NT"), nt);
    EXPECT_EQ(stl("CAL FB 10").code, kCalFb);
    EXPECT_EQ(stl("CALC SB 5").code, kCalcSb);
}

TEST_F(ProgramTreeView, TheSavedPairIsOfferedAgain) {
    EXPECT_EQ(show(4, {kEsc}), 0);
    const std::string kt = pairFile("ZLBAUM.KT");
    const std::string nt = pairFile("ZLBAUM.NT");
    // The project changes: SB5 is gone from OB1.
    writeTreeProject(session().projectPath, {{"OB001", {"CAL FB 10"}, 2}});

    // Yes shows the saved tree and leaves the files as they are.
    EXPECT_EQ(show(4, {kYes, kEnter, kEsc}), 0);
    EXPECT_NE(waitScreens[0].find("A saved program structure exists"), std::string::npos);
    EXPECT_EQ(line(2, 8), "  (2)" + L + "..SB005");
    EXPECT_EQ(pairFile("ZLBAUM.KT"), kt);
    EXPECT_EQ(pairFile("ZLBAUM.NT"), nt);

    // No builds it anew and rewrites the pair.
    EXPECT_EQ(show(4, {kNo, kEnter, kEsc}), 0);
    EXPECT_EQ(line(2, 8), "");
    EXPECT_NE(pairFile("ZLBAUM.KT"), kt);
    EXPECT_EQ(pairFile("ZLBAUM.KT").size(), 2u + 5 * 34);

    // A pair in other case is found as well.
    std::filesystem::rename(projectFile("ZLBAUM.KT"), projectFile("zlbaum.kt"));
    std::filesystem::rename(projectFile("ZLBAUM.NT"), projectFile("Zlbaum.Nt"));
    EXPECT_EQ(show(4, {kYes, kEnter, kEsc}), 0);
    EXPECT_NE(waitScreens[0].find("A saved program structure exists"), std::string::npos);
    EXPECT_EQ(line(2, 8), "");
}

TEST_F(ProgramTreeView, TheReaderChecksThePair) {
    const std::string nt7(7 * 8 + 2, '\0');
    auto kt = [](uint16_t rows, size_t bytes) {
        std::string out(bytes, '\0');
        if (bytes >= 2) {
            out[0] = static_cast<char>(rows & 0xFF);
            out[1] = static_cast<char>(rows >> 8);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::optional<std::string> kt;
        std::optional<std::string> nt;
        uint16_t result;
        uint16_t message;  // 0: none
    };
    const Case cases[] = {
        {"no KT", std::nullopt, nt7, 0, msg::kTreeFileNotOpened},
        {"empty KT", std::string(), nt7, 0, msg::kTreeFileEmpty},
        {"KT of 65536 bytes", kt(7, 65536), nt7, 0, msg::kTreeFileTooLong},
        {"no NT", kt(7, 2 + 7 * 34), std::nullopt, 0, msg::kTreeNamesNotOpened},
        {"1927 rows", kt(1927, 65535), std::string(1927 * 8 + 2, '\0'), 0, 0},
        {"KT shorter than its rows", kt(7, 2 + 7 * 34 - 1), nt7, 0, 0},
        {"short NT", kt(7, 2 + 7 * 34), std::string(7 * 8 - 1, '\0'), 0, 0},
        {"NT without the flags", kt(7, 2 + 7 * 34), std::string(7 * 8, '\0'), 0, 0},
        {"KT of one byte", kt(0, 1), nt7, 0, 0},
        {"a whole pair", kt(7, 2 + 7 * 34), nt7, 1, 0},
        {"1926 rows", kt(1926, 2 + 1926 * 34), std::string(1926 * 8 + 2, '\0'), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(projectFile("ZLBAUM.KT"));
        std::filesystem::remove(projectFile("ZLBAUM.NT"));
        if (c.kt) writeProjectFile("ZLBAUM.KT", *c.kt);
        if (c.nt) writeProjectFile("ZLBAUM.NT", *c.nt);
        clearMessageLines();
        showMessage(kMsgRemoveByFlags, 0);
        ProgramTree tree;
        EXPECT_EQ(loadProgramTree(tree, session()), c.result);
        // Every message of the reader names one of the two files.
        const std::string shown = screen();
        if (c.message != 0) {
            EXPECT_NE(shown.find(messageText(c.message)), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find("ZLBAUM"), std::string::npos) << shown;
        }
    }
}

TEST_F(ProgramTreeView, DamagedPairsStayInsideTheTree) {
    std::mt19937 random(4711);
    const std::vector<plat::InputEvent> everyKey = {kDown, kDown, kRight, kTab,  kPgDn, kPgDn, kEnd,
                                                    kUp,   kLeft, kPgUp, kPgUp, kHome, kDown, kEnter};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int rows = static_cast<int>(random() % 120) + 1;
        std::string kt(2 + static_cast<size_t>(rows) * 34, '\0');
        std::string nt(static_cast<size_t>(rows) * 8 + 2, '\0');
        kt[0] = static_cast<char>(rows);
        // Words of call codes, small numbers and noise.
        const uint16_t pool[] = {0xEC20, 0xEC40, 0xEC52, 0xEC30, 0xEC02, 1, 2, 3, 0, 0, 0, 0xFFFF, 0x8000};
        for (size_t i = 2; i + 1 < kt.size(); i += 2) {
            const uint16_t w = round % 2 == 0 ? pool[random() % std::size(pool)] : static_cast<uint16_t>(random());
            kt[i] = static_cast<char>(w & 0xFF);
            kt[i + 1] = static_cast<char>(w >> 8);
        }
        for (char& ch : nt) ch = static_cast<char>(random());
        // Every third pair is cut short somewhere.
        if (round % 3 == 2) {
            kt.resize(random() % kt.size());
            nt.resize(random() % nt.size());
        }
        writeProjectFile("ZLBAUM.KT", kt);
        writeProjectFile("ZLBAUM.NT", nt);
        uint8_t selection[64];
        std::vector<plat::InputEvent> keys = {kYes, kEnter};
        ProgramTree probe;
        const bool loads = loadProgramTree(probe, session()) == 1;
        if (loads) keys.insert(keys.end(), everyKey.begin(), everyKey.end());
        // An empty tree has no entry for Enter.
        if (loads && probe.rows < 3) keys.back() = kEsc;
        const uint16_t result = show(4, keys, selection);
        EXPECT_LE(result, 1);
        if (window >= 0) win_close(window);
        window = -1;
    }
}

TEST_F(ProgramTreeView, AWriteFailureLeavesNoPairAndTheTreeIsShown) {
    struct Case {
        const char* what;
        const char* failing;
    };
    for (const Case c : {Case{"KT", "ZLBAUM.KT"}, Case{"NT", "ZLBAUM.NT"}}) {
        SCOPED_TRACE(c.what);
        std::vector<plat::InputEvent> keys = {kEsc};
        if (std::strcmp(c.what, "KT") == 0) {
            // An old pair that must not survive, not taken.
            writeProjectFile("ZLBAUM.KT", std::string(2 + 34, '\0'));
            writeProjectFile("ZLBAUM.NT", std::string(10, '\0'));
            keys = {kNo, kEnter, kEsc};
            plat::failReplaceFileAt(plat::ReplaceStep::Write);
        } else {
            // The names file cannot replace a folder of its name.
            std::filesystem::create_directory(projectFile("ZLBAUM.NT"));
            std::filesystem::create_directory(projectFile("ZLBAUM.NT/x"));
        }
        EXPECT_EQ(show(4, keys), 0);
        plat::failReplaceFileAt(plat::ReplaceStep::None);
        EXPECT_FALSE(std::filesystem::exists(projectFile("ZLBAUM.KT")));
        EXPECT_FALSE(std::filesystem::is_regular_file(projectFile("ZLBAUM.NT")));
        // Message 319 with the file's name, over the tree.
        bool named = false;
        for (const std::string& s : waitScreens) named = named || s.find(c.failing) != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_EQ(line(static_cast<int>(waitScreens.size()) - 1, 3), "OB001" + V + "  TFB010");
        std::filesystem::remove_all(projectFile("ZLBAUM.NT"));
    }
}

TEST_F(ProgramTreeView, TheCallersBlockAndSessionStayAsTheyWere) {
    // A changed block in the editor with its name, and the editor tables.
    putProgramBlock("PB007", 0x2007, {stl("U E 1.0"), stl("= A 2.0"), stl("BE")});
    markBlockModified();
    std::strcpy(session().lastBlockName, "PB007");
    const int units = kImageUnits;
    std::vector<Statement> image(context().image, context().image + units);
    const int16_t count = context().statementCount;
    std::vector<uint8_t> kinds(&context().statementKinds[0][0], &context().statementKinds[0][0] + kStatementSlots * 4);
    std::vector<char> texts(&context().statementTexts[0][0], &context().statementTexts[0][0] + kStatementSlots * 16);
    EditorTables& tables = frame.startBlock.editorTables;
    const EditorTables tablesBefore = tables;

    for (uint16_t mode : {uint16_t{4}, uint16_t{2}}) {
        SCOPED_TRACE(mode);
        if (mode == 4) {
            EXPECT_EQ(show(4, {kEsc}), 0);
        } else {
            ProjectFilePages pages;
            pages.begin(session(), 80, 40);
            g_printOutputKind = kPrintToProjectFile;
            std::strcpy(g_printDeviceName, "TREE.PRN");
            ASSERT_EQ(startPrinterJob(session()), 1);
            uint16_t handle = kWinPrinterPage;
            ASSERT_EQ(setwindow(&handle, 0, 0, 0, 0, 0, 80, 40), 1);
            EXPECT_EQ(showProgramStructure(2, nullptr, name, handle, tables, context(), request), 1);
            win_close(static_cast<int16_t>(handle));
            pages.end(session());
        }
        EXPECT_TRUE(std::equal(image.begin(), image.end(), context().image,
                               [](const Statement& a, const Statement& b) { return a.code == b.code && a.operand == b.operand; }));
        EXPECT_EQ(context().statementCount, count);
        EXPECT_TRUE(std::equal(kinds.begin(), kinds.end(), &context().statementKinds[0][0]));
        EXPECT_TRUE(std::equal(texts.begin(), texts.end(), &context().statementTexts[0][0]));
        EXPECT_STREQ(session().lastBlockName, "PB007");
        EXPECT_NE(isBlockModified(), 0);
        EXPECT_EQ(std::memcmp(&tables, &tablesBefore, sizeof tables), 0);
    }
    clearBlockModified();
}

// The printout through the documentation menu: page frames of the
// project's templates, the level headings after each header, the NOTE line
// with program flags, and the stop question.
class ProgramTreePrint : public ProgramTreeView {
protected:
    void SetUp() override {
        ProgramTreeView::SetUp();
        pages_.begin(session(), 80, 16);
        writeProjectFile("PROJ.KPF", pageTemplateBytes(session(), {"Program structure", std::string(30, '=')}));
        writeProjectFile("PROJ.FUS", pageTemplateBytes(session(), {"-- end of page --"}));
    }
    void TearDown() override {
        pages_.end(session());
        ProgramTreeView::TearDown();
    }
    std::string print(std::vector<plat::InputEvent> keys = {}, uint16_t pressed = 0, int16_t expected = 1) {
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "TREE.PRN");
        std::filesystem::remove(projectFile("TREE.PRN"));
        feedKeys(std::move(keys));
        if (pressed != 0) pushKey(pressed);
        EXPECT_EQ(printDocumentation(frame.startBlock.editorTables, context(), session(), nullptr, nullptr, 58),
                  expected);
        EXPECT_TRUE(allKeysTaken());
        openPrintOutput(kClosePrintOutput, session());
        return readProjectFile("TREE.PRN");
    }

private:
    ProjectFilePages pages_;
};

TEST_F(ProgramTreePrint, PagesWithFramesAndHeadings) {
    // 18 rows of a chain of 16 levels: the first page holds 10 of them.
    std::filesystem::remove(projectFile("FB010.BIN"));
    writeTreeProject(session().projectPath, treeChainProject(16));
    expectPrintGolden("tree_chain.PRN", print());
    // Printing never writes the pair.
    EXPECT_FALSE(projectFileExists("ZLBAUM.KT"));
    EXPECT_FALSE(projectFileExists("ZLBAUM.NT"));
}

TEST_F(ProgramTreePrint, TheNoteLineWithProgramFlags) {
    TreeBlock fb{"FB010", {"CAL FB 11"}};
    fb.flags = 0x9C;  // approved
    writeTreeProject(session().projectPath, {{"OB001", {"CAL FB 10"}}, fb});
    std::filesystem::remove(projectFile("SB005.BIN"));
    expectPrintGolden("tree_note.PRN", print());
}

TEST_F(ProgramTreePrint, EscAsksWhetherToStop) {
    const std::string whole = print();
    // No: the printout goes on as it was.
    EXPECT_EQ(print({kNo, kEnter}, kKeyEsc), whole);
    // Yes: it stops, without the footer.
    const std::string stopped = print({kYes, kEnter}, kKeyEsc, 0);
    EXPECT_EQ(stopped.find("-- end of page --"), std::string::npos);
    EXPECT_LT(stopped.size(), whole.size());
}

}  // namespace
