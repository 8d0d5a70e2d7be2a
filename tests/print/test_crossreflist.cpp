// The cross-reference list of the documentation menu: its table lines, the
// list on the screen (operands once, then their further uses; F7 into the
// editor), the printout against a golden file, the codes of the print and
// display menus, and the work file and the caller's block after every way
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "blockfiles.h"
#include "crossrefproject.h"
#include "keyfeeder.h"
#include "lang/alloctable.h"
#include "lang/dispatcher.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "link/messages.h"
#include "platform/files.h"
#include "print/crossref.h"
#include "print/crossreflist.h"
#include "print/messages.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "printout.h"
#include "programkind.h"
#include "shell/blockfile.h"
#include "shell/mainloop.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "shell/sharedstate.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Keys = std::vector<plat::InputEvent>;

const plat::InputEvent kF7 = keyEvent(0, 65);
// Operand words: the byte part times 32 plus the bit.
constexpr uint16_t bit(int byte, int b) { return static_cast<uint16_t>(byte * 32 + b); }

// Code page 850 of a text written with the box characters of the tables.
std::string cp850(const std::string& text) {
    static const std::map<std::string, char> kBox = {
        {"\u250C", '\xDA'}, {"\u2510", '\xBF'}, {"\u2514", '\xC0'}, {"\u2518", '\xD9'},
        {"\u2500", '\xC4'}, {"\u2502", '\xB3'}, {"\u252C", '\xC2'}, {"\u2534", '\xC1'},
        {"\u251C", '\xC3'}, {"\u2524", '\xB4'}, {"\u253C", '\xC5'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const auto found = kBox.find(text.substr(i, 3));
        EXPECT_NE(found, kBox.end()) << text;
        out += found == kBox.end() ? '?' : found->second;
        i += 3;
    }
    return out;
}

// The rows of the two layouts as the tables print them.
const std::string kOperandTop =
    cp850("┌─────────────────────────┬───────┬──────┬───┬───┬───┬───┬───┬───┐");
const std::string kOperandSeparator =
    cp850("├─────────────────────────┼───────┼──────┼───┼───┼───┼───┼───┼───┤");
const std::string kOperandBottom =
    cp850("└─────────────────────────┴───────┴──────┴───┴───┴───┴───┴───┴───┘");
const std::string kBlockTop = cp850("┌─────────────────────────┬───────┬──────┬────┬─────┬──────┬─────┐");
const std::string kBlockSeparator = cp850("├─────────────────────────┼───────┼──────┼────┼─────┼──────┼─────┤");
const std::string kBlockBottom = cp850("└─────────────────────────┴───────┴──────┴────┴─────┴──────┴─────┘");

// An operand line: the first cell's text, block, segment and usage cells.
std::string operandRow(const std::string& first, const std::string& block, const std::string& segment,
                       const std::string& usage) {
    return cp850("│" + first + "│" + block + "│" + segment + "│" + usage + "│");
}
// The six usage cells " 1 " or "   " of the letters given.
std::string uses(const std::string& letters) {
    std::string cells;
    for (char c : std::string("ASPLTI")) {
        if (!cells.empty()) cells += "│";
        cells += letters.find(c) != std::string::npos ? " 1 " : "   ";
    }
    return cells;
}

class CrossRefListTest : public BlockFileFixture {
protected:
    void SetUp() override {
        BlockFileFixture::SetUp();
        applyOperandTables(kSt);
        session().allocationTableOpen = 1;
        // E 1.0 twice in OB001 (before and in its first segment) and once
        // in FB005; E 1.1 in PB001; A 2.0 set in OB001 and PB001; OB001
        // calls FB005 and opens DB 7.
        write("OB001", joined({{stl("U E 1.0"), stl("*** 0"), stl("U E 1.0"), stl("= A 2.0")},
                               callWith("CAL FB 5", {}),
                               {stl("A DB 7"), stl("BE")}}));
        write("PB001", {stl("*** 0"), stl("U E 1.1"), stl("= A 2.0"), stl("BE")});
        write("FB005", {stl("*** 0"), stl("U E 1.0"), stl("BE")});
        // The caller: PB001 in the editor, E 1.0 tagged in its table.
        loadCaller();
        uint16_t position = 0;
        ASSERT_EQ(swapToAllocationList(context()), 1);
        ASSERT_EQ(insertAllocationEntry(stl("U E 1.0"), "START", context(), position, 0), 1);
        clearBlockModified();
    }
    void TearDown() override {
        plat::failFileWriteAt(0);
        g_editorStandIns = savedStandIns_;
        BlockFileFixture::TearDown();
    }
    void write(const std::string& name, const std::vector<Statement>& statements, uint8_t flags = 0) {
        writeProjectFile(name + ".BIN", codeBlockFile({name, statements, flags}));
    }
    std::string workFile() const { return programFile(kDocumentationWorkFile); }
    // PB001 read into the editor as the caller's block, unchanged.
    void loadCaller() {
        nameBlock("PB001");
        ASSERT_EQ(transferBlockFile(kTransferBlock | kTransferQuiet, context(), session(), "PB001"), 1);
        clearBlockModified();
    }

    // Runs the list of the code with the keys; its result.
    uint16_t run(uint16_t code, Keys keys) {
        waitScreens.clear();
        clearMessageLines();
        feedKeys(std::move(keys));
        const uint16_t result = showCrossReferenceList(context(), session(), code);
        EXPECT_TRUE(allKeysTaken()) << code;
        return result;
    }
    // Prints the code with the keys into XREF.PRN of the project, as the
    // documentation menu does around it: the printed bytes.
    std::string print(uint16_t code, Keys keys, uint16_t expected = 1) {
        const std::string file = projectFile("XREF.PRN");
        std::filesystem::remove(file);
        ProjectFilePages pages;
        pages.begin(session(), 80, 30);
        writeProjectFile("PROJ.KPF", pageTemplateBytes(session(), {"Cross-reference list      page #5"}));
        writeProjectFile("PROJ.FUS", pageTemplateBytes(session(), {"-- end of page #5 --"}));
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "XREF.PRN");
        EXPECT_EQ(startPrintJob(session()), 1);
        EXPECT_EQ(run(code, std::move(keys)), expected) << code;
        closeTemporaryPrompt();
        printEndOfJob();
        pages.end(session());
        return std::filesystem::exists(file) ? readProjectFile("XREF.PRN") : std::string();
    }
    // The rows of the last wait's screen from the row on, each cut to the
    // table's width.
    std::vector<std::string> tableRows(const std::string& screen, int from, int count) const {
        std::vector<std::string> rows;
        for (int r = from; r < from + count; ++r) rows.push_back(screenRow(screen, r).substr(0, 66));
        return rows;
    }
    // The caller's block as it was: PB001 with its statements and tag.
    void expectCallerUntouched() {
        EXPECT_STREQ(session().lastBlockName, "PB001");
        EXPECT_EQ(context().image[8].code, stl("U E 1.1").code);
        EXPECT_EQ(isBlockModified(), 0);
        uint16_t position = 0;
        ASSERT_EQ(swapToAllocationList(context()), 1);
        ASSERT_EQ(findOperandEntry(stl("U E 1.0"), context(), position, 0), 1);
        EXPECT_STREQ(context().workArea[position], "START");
        EXPECT_FALSE(plat::fileExists(workFile()));
    }

    ProgramKind kind_{kSt};
    EditorStandIns savedStandIns_ = g_editorStandIns;
};

TEST_F(CrossRefListTest, TheLayoutsLinesAreThoseOfTheTable) {
    EXPECT_EQ(crossRefFrameLine(XrefFrame::Top, false), kOperandTop);
    EXPECT_EQ(crossRefFrameLine(XrefFrame::Separator, false), kOperandSeparator);
    EXPECT_EQ(crossRefFrameLine(XrefFrame::Bottom, false), kOperandBottom);
    EXPECT_EQ(crossRefFrameLine(XrefFrame::Top, true), kBlockTop);
    EXPECT_EQ(crossRefFrameLine(XrefFrame::Separator, true), kBlockSeparator);
    EXPECT_EQ(crossRefFrameLine(XrefFrame::Bottom, true), kBlockBottom);
    EXPECT_EQ(crossRefFrameLine(XrefFrame::RewiringTop, false),
              cp850("┌─────────────────────────┌───────┬──────┐"));
    EXPECT_EQ(crossRefFrameLine(XrefFrame::RewiringSeparator, false),
              cp850("├─────────────────────────├───────┼──────┤"));
    EXPECT_EQ(crossRefFrameLine(XrefFrame::RewiringBottom, false),
              cp850("└─────────────────────────└───────┴──────┘"));

    // Title lines: the head row with the area's name from character 1.
    EXPECT_EQ(crossRefTitleLine(32), cp850("│Input                    │ Block │ SEG  │ A │ S │ P │ L │ T │ I │"));
    EXPECT_EQ(crossRefTitleLine(72), cp850("│Flag Word                │ Block │ SEG  │ A │ S │ P │ L │ T │ I │"));
    EXPECT_EQ(crossRefTitleLine(4), cp850("│F-Block                  │ Block │ SEG  │  A │ CAL │ CALC │ PAR │"));
    EXPECT_EQ(crossRefTitleLine(5), cp850("│S-Block                  │ Block │ SEG  │  A │ CAL │ CALC │ PAR │"));
    EXPECT_EQ(crossRefTitleLine(240), cp850("│Instructions             │ Block │ SEG  │ A │ S │ P │ L │ T │ I │"));
    EXPECT_EQ(crossRefTitleLine(250), cp850("│default                  │ Block │ SEG  │ A │ S │ P │ L │ T │ I │"));

    // Item lines: the block from character 28 with its mark, the segment
    // less 1 at 37-39 ('-' before the first), a '1' under each usage; the
    // block layout puts A at 43, S at 49, P at 62, L at 56, T at 44.
    struct Case {
        CrossRefItem item;
        uint16_t marks;
        std::string line;
    } cases[] = {
        {{32, 32, 0x8001, 0x0100, 7, 0x0001}, kXrefShowBlock,
         operandRow("                         ", " OB001 ", "    - ", uses("A"))},
        {{32, 32, 0x4005, 0x0103, 9, 0x0121}, kXrefShowBlock,
         operandRow("                         ", " FB005-", "    2 ", uses("AI"))},
        {{48, 64, 0x2001, 0x020C, 9, 0x033E}, 0,
         operandRow("                         ", "       ", "   11 ", uses("SPLTI"))},
        {{4, 5, 0x8001, 0x4801, 12, 0x0002}, kXrefShowAll,
         cp850("│FB 5                     │ OB001 │    0 │    │  1  │      │     │")},
        {{4, 5, 0x8001, 0x4901, 14, 0x0208}, kXrefShowBlock,
         cp850("│                         │ OB001+│    0 │    │     │   1  │     │")},
        {{1, 7, 0x10FF, 0x4701, 9, 0x0010}, kXrefShowAll,
         cp850("│DB 7                     │ SB255 │    0 │  1 │     │      │     │")},
        {{3, 2, 0x8001, 0x8201, 9, 0x0004}, kXrefShowAll,
         cp850("│PB 2                     │ OB001 │    0 │    │     │      │  1  │")},
        {{1, 3, 0x8001, 0x8201, 9, 0x0001}, 0,
         cp850("│                         │       │    0 │ 1  │     │      │     │")},
        // An SSNR entry: its number from character 12, no operand.
        {{27, 42, 0x8001, 0x4801, 9, 0}, kXrefShowAll,
         cp850("│           042           │ OB001 │    0 │   │   │   │   │   │   │")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(crossRefItemLine(c.item, c.marks, nullptr), c.line);
    }
}

TEST_F(CrossRefListTest, TheListShowsAnOperandOnceAndThenItsUses) {
    const uint16_t result = run(273, {kEsc});
    EXPECT_EQ(result, 1);
    ASSERT_EQ(waitScreens.size(), 1u);
    const std::string& screen = waitScreens[0];
    // The list window begins on row 1; its first row stays blank.
    EXPECT_EQ(screenRow(screen, 1).find_first_not_of(' '), std::string::npos);
    const std::vector<std::string> expected = {
        kOperandTop,
        crossRefTitleLine(32),
        kOperandSeparator,
        operandRow("E  01.00  START          ", " FB005 ", "    0 ", uses("A")),
        operandRow("                         ", " OB001 ", "    - ", uses("A")),
        operandRow("                         ", "       ", "    0 ", uses("A")),
        operandRow("E  01.01                 ", " PB001 ", "    0 ", uses("A")),
        kOperandSeparator,
        crossRefTitleLine(48),
        kOperandSeparator,
        operandRow("A  02.00                 ", " PB001 ", "    0 ", uses("S")),
        operandRow("                         ", " OB001 ", "    0 ", uses("S")),
        kOperandBottom,
    };
    EXPECT_EQ(tableRows(screen, 2, static_cast<int>(expected.size())), expected);
    // Blank rows below the table; the soft keys on the last row.
    EXPECT_EQ(screenRow(screen, 2 + static_cast<int>(expected.size())).find_first_not_of(' '), std::string::npos);
    const std::string bar = screenRow(screen, 24);
    EXPECT_NE(bar.find("Help"), std::string::npos);
    EXPECT_NE(bar.find("Edit"), std::string::npos);
    expectCallerUntouched();
}

TEST_F(CrossRefListTest, TheDisplayCodesShowWhatThePrintCodesPrint) {
    // A constant and an indirect use besides the operands and blocks.
    write("SB003", {stl("*** 0"), stl("L KH 00FF"), indirect("U E 1.0", bit(12, 0)), stl("BE")});
    const Keys range = typed("E1.0") + Keys{kEnter} + typed("E1.7") + Keys{kEnter};
    const struct Case {
        uint16_t code;
        Keys keys;
    } cases[] = {
        {230, range},
        {231, typed("FB5") + Keys{kEnter} + typed("FB10") + Keys{kEnter}},
        {236, typed("KH0000") + Keys{kEnter} + typed("KHFFFF") + Keys{kEnter}},
        {233, {}},
        {234, {}},
        {237, {}},
        {235, {}},
        {232, {kEnter}},  // the area menu's first area: E
        {238, {kEnter}},  // the first group of instructions: binary
    };
    // The rows of the tables: every line that begins with a box character.
    const auto tables = [](const std::vector<std::string>& lines) {
        std::vector<std::string> rows;
        for (std::string line : lines) {
            line = line.substr(0, 66);
            if (!line.empty() && static_cast<unsigned char>(line[0]) >= 0xB3) rows.push_back(line);
        }
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string printed = print(c.code, c.keys);
        std::vector<std::string> printedLines;
        for (size_t at = 0; at < printed.size();) {
            const size_t end = std::min(printed.find("\r\n", at), printed.size());
            printedLines.push_back(printed.substr(at, end - at));
            at = end + 2;
        }
        const std::vector<std::string> printedRows = tables(printedLines);
        ASSERT_FALSE(printedRows.empty());
        EXPECT_EQ(run(c.code + 40, c.keys + Keys{kEsc}), 1);
        ASSERT_FALSE(waitScreens.empty());
        std::vector<std::string> shownLines;
        for (int r = 0; r < 25; ++r) shownLines.push_back(screenRow(waitScreens.back(), r));
        EXPECT_EQ(tables(shownLines), printedRows);
        expectCallerUntouched();
    }
}

TEST_F(CrossRefListTest, Codes239And279AreNoListAndNothingFoundIs378) {
    for (uint16_t code : {239, 279}) {
        EXPECT_EQ(run(code, {}), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kNotAvailable);
    }
    // No constant in the project: the message on the screen and, when
    // printing, as a standing prompt; nothing printed.
    EXPECT_EQ(run(277, {}), 1);
    EXPECT_EQ(lastMessageNumber(), msg::kNoCrossReferences);
    const std::string printed = print(237, {});
    EXPECT_NE(screen().find("No cross-references were found for this selection."), std::string::npos);
    EXPECT_EQ(printed.find('\xB3'), std::string::npos);
    expectCallerUntouched();
}

TEST_F(CrossRefListTest, TheWorkFileIsGoneAndTheCallersBlockKeptAfterEveryWayOut) {
    const struct Case {
        const char* what;
        uint16_t code;
        Keys keys;
        uint16_t result;
        int failWrite;
        uint16_t message;
    } cases[] = {
        {"Esc in the dialog", 270, {kEsc}, 0, 0, 0},
        {"the list left with Esc", 273, {kEsc}, 1, 0, 0},
        {"an Alt hotkey in the list", 273, {kAltP}, static_cast<uint16_t>(kHotkeyCommandBase + 'P'), 0, 0},
        {"nothing found", 277, {}, 1, 0, msg::kNoCrossReferences},
        {"the work file cannot be written", 273, {}, 0, 1, msg::kFileNotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::failFileWriteAt(c.failWrite);
        EXPECT_EQ(run(c.code, c.keys), c.result);
        plat::failFileWriteAt(0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        expectCallerUntouched();
    }
}

// What the editor stand-in saw: the block name and the current statement.
std::vector<std::pair<std::string, int>> g_edited;
uint16_t g_editResult = 1;
uint16_t editorStandIn(EditorTables&, BlockContext& context, SessionRecord& session, int16_t, int16_t) {
    g_edited.emplace_back(session.lastBlockName, context.currentStatement);
    return g_editResult;
}

TEST_F(CrossRefListTest, F7OpensTheBlockAtTheStatementAndTheCallersBlockComesBack) {
    g_editorStandIns.aedit = editorStandIn;
    session().presentation = 1;
    // The first item is E 1.0 in FB005; below it the two uses in OB001,
    // the first before the first segment (statement 7), the second in it
    // (statement 9).
    g_edited.clear();
    g_editResult = 1;
    EXPECT_EQ(run(273, {kDown, kF7, kDown, kF7, kEsc}), 1);
    const std::vector<std::pair<std::string, int>> expected = {{"OB001", 7}, {"OB001", 9}};
    EXPECT_EQ(g_edited, expected);
    // The list is drawn again after the editor.
    EXPECT_EQ(screenRow(waitScreens.back(), 2).substr(0, 66), kOperandTop);
    expectCallerUntouched();

    // An Alt hotkey in the editor leaves the list with it.
    g_edited.clear();
    g_editResult = kHotkeyCommandBase + 'P';
    EXPECT_EQ(run(273, {kF7}), kHotkeyCommandBase + 'P');
    ASSERT_EQ(g_edited.size(), 1u);
    EXPECT_EQ(g_edited[0].first, "FB005");
    expectCallerUntouched();
}

// An editor stand-in that changes the statement it opens on to U E 7.7
// and leaves the block marked changed.
uint16_t changingEditorStandIn(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
                               int16_t to) {
    context.image[context.currentStatement] = stl("U E 7.7");
    markBlockModified();
    return editorStandIn(tables, context, session, from, to);
}

// The block opened with F7 and left changed without a word on it (Esc at
// its save question, or a hotkey in the editor) stays in the editor with
// its name and its change; only N at the question gives it up.
TEST_F(CrossRefListTest, AnF7BlockLeftChangedStaysInTheEditor) {
    g_editorStandIns.aedit = changingEditorStandIn;
    session().presentation = 1;
    const std::string onDisk = readProjectFile("FB005.BIN");
    const struct Case {
        const char* what;
        uint16_t edited;  // what the editor gives back
        Keys keys;
        uint16_t result;
        bool asked;  // question 98 on FB005
        bool kept;
    } cases[] = {
        {"an Alt hotkey in the editor", kHotkeyCommandBase + 'P', {kF7}, kHotkeyCommandBase + 'P', false, true},
        {"Esc at the save question", 1, {kF7, kEsc}, 1, true, true},
        {"N at the save question", 1, {kF7, kNo, kEnter, kEsc}, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadCaller();
        g_edited.clear();
        g_editResult = c.edited;
        // The first item is E 1.0 in FB005, statement 8.
        EXPECT_EQ(run(273, c.keys), c.result);
        EXPECT_EQ(g_edited, (std::vector<std::pair<std::string, int>>{{"FB005", 8}}));
        const bool asked = std::any_of(waitScreens.begin(), waitScreens.end(), [](const std::string& s) {
            return s.find("Block FB005 has been changed. Save it?") != std::string::npos;
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(readProjectFile("FB005.BIN"), onDisk);
        if (c.kept) {
            EXPECT_STREQ(session().lastBlockName, "FB005");
            EXPECT_NE(isBlockModified(), 0);
            EXPECT_EQ(context().image[8].code, stl("U E 7.7").code);
            EXPECT_EQ(context().image[8].operand, stl("U E 7.7").operand);
            EXPECT_FALSE(plat::fileExists(workFile()));
        } else {
            expectCallerUntouched();
        }
    }
}

TEST_F(CrossRefListTest, TheListTakesWhatFitsItsWindowWithRoomToSpare) {
    // A window of 100 items: 29 items and 51 fit in 100 less 20, 30 do not.
    for (int n : {29, 30}) {
        SCOPED_TRACE(n);
        std::vector<CrossRefItem> items;
        for (int i = 0; i < n; ++i)
            items.push_back({64, static_cast<uint16_t>(i), 0x8001, 0x0001, static_cast<uint16_t>(7 + i), 0x0001});
        std::vector<CrossRefItem> storage(101);
        CrossRefRequest r;
        r.context = &context();
        r.session = &session();
        r.windowStorage = storage.data();
        r.capacity = 100;
        r.workFile = plat::fileOpen(workFile(), plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
        ASSERT_GE(r.workFile, 0);
        ASSERT_TRUE(writeCrossRefItems(r.workFile, 0, items.data(), n));
        uint16_t handle = kWinOnTop;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 1, 80, 23), 1);
        waitScreens.clear();
        clearMessageLines();
        feedKeys(n == 29 ? Keys{kEsc} : Keys{});
        EXPECT_EQ(displayCrossReference(handle, r), n == 29 ? 1 : 0);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(lastMessageNumber(), n == 29 ? 0 : msg::kListTooLong);
        win_close(static_cast<int16_t>(handle));
        plat::fileClose(r.workFile);
        plat::fileDelete(workFile());
    }
}

// A work file written item by item, printed on pages of 100 x 30 with a
// one-line header and footer: the blocks' group with two areas, then the
// operands' group with its legend and the note on assembler modules, an
// operand whose uses go on over the page end, and an area that finds two
// lines left and begins a new page.
TEST_F(CrossRefListTest, ThePrintoutFramesItsPagesGroupsAndAreas) {
    const uint16_t OB1 = 0x8001, FB5 = 0x4005, PB1 = 0x2001;
    std::vector<CrossRefItem> items = {
        {32, bit(1, 0), FB5, 0x0101, 8, 0x0001},  {32, bit(1, 0), OB1, 0x0100, 7, 0x0001},
        {32, bit(1, 0), OB1, 0x0101, 9, 0x0001},  {32, bit(1, 1), PB1, 0x0101, 8, 0x0001},
        {48, bit(2, 0), PB1, 0x0101, 9, 0x0002},  {48, bit(2, 0), OB1, 0x0101, 10, 0x0002},
        {64, bit(0, 0), OB1, 0x0102, 11, 0x0001}, {64, bit(0, 0), OB1, 0x0102, 12, 0x0002},
        {64, bit(0, 0), OB1, 0x0102, 13, 0x0010}, {64, bit(0, 1), OB1, 0x0102, 14, 0x0001},
        {64, bit(0, 2), PB1, 0x0101, 10, 0x0201}, {1, 7, OB1, 0x4701, 16, 0x0010},
        {4, 5, OB1, 0x4801, 12, 0x0002},          {4, 5, PB1, 0x4902, 11, 0x0008},
    };
    // Enough uses of A 2.0 in OB001 to leave the flags two lines on page 2.
    for (uint16_t s = 20; s < 34; ++s) items.push_back({48, bit(2, 0), OB1, 0x0101, s, 0x0002});
    const std::string file = projectFile("XREF.PRN");
    std::filesystem::remove(file);
    ProjectFilePages pages;
    pages.begin(session(), 100, 30);
    writeProjectFile("PROJ.KPF", pageTemplateBytes(session(), {"Cross-reference list      page #5"}));
    writeProjectFile("PROJ.FUS", pageTemplateBytes(session(), {"-- end of page #5 --"}));
    g_printOutputKind = kPrintToProjectFile;
    std::strcpy(g_printDeviceName, "XREF.PRN");
    ASSERT_EQ(startPrintJob(session()), 1);

    CrossRefRequest r;
    r.context = &context();
    r.session = &session();
    r.stateFlags = 0x2000;  // assembler modules were skipped
    ASSERT_TRUE(allocCrossRefWindow(r));
    r.workFile = plat::fileOpen(workFile(), plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    ASSERT_GE(r.workFile, 0);
    // Written in another order: the printout sorts them.
    std::vector<CrossRefItem> shuffled(items.rbegin(), items.rend());
    ASSERT_TRUE(writeCrossRefItems(r.workFile, 0, shuffled.data(), static_cast<int32_t>(shuffled.size())));
    uint16_t handle = kWinPrinterPage;
    ASSERT_EQ(setwindow(&handle, 0, 0, 0, 0, 0, 100, 29), 1);
    EXPECT_EQ(printCrossReference(handle, r), 1);
    win_close(static_cast<int16_t>(handle));
    freeCrossRefWindow(r);
    plat::fileClose(r.workFile);
    plat::fileDelete(workFile());
    closeTemporaryPrompt();
    printEndOfJob();
    pages.end(session());
    expectPrintGolden("xref_pages.PRN", readProjectFile("XREF.PRN"));
}
}  // namespace

namespace {

TEST_F(CrossRefListTest, SkippedAssemblerModulesAreSaidBeforeTheList) {
    write("SB009", {stl("U E 9.0"), stl("BE")}, 0x96);
    EXPECT_EQ(run(273, {kEsc}), 1);
    ASSERT_EQ(waitScreens.size(), 1u);
    EXPECT_NE(waitScreens[0].find("Assembler modules were disregarded"), std::string::npos);
    EXPECT_EQ(waitScreens[0].find("E  09.00"), std::string::npos);
    expectCallerUntouched();
}

}  // namespace

namespace {

// The caller's block changed and not saved stays as it is in memory: the
// list reads the blocks into a context of its own.
TEST_F(CrossRefListTest, AChangedBlockOfTheCallerStaysChanged) {
    context().image[8] = stl("U E 7.7");
    markBlockModified();
    EXPECT_EQ(run(273, {kEsc}), 1);
    EXPECT_NE(isBlockModified(), 0);
    EXPECT_EQ(context().image[8].operand, stl("U E 7.7").operand);
    EXPECT_STREQ(session().lastBlockName, "PB001");
    clearBlockModified();
}

// A page without room for a table's head, one item and its bottom frame
// is refused: the printout could never get on from one page to the next.
TEST_F(CrossRefListTest, APageTooShortForTheTableIsRefused) {
    const std::string printed = [&] {
        ProjectFilePages pages;
        pages.begin(session(), 80, 5);
        session().hardcopyHeader = session().hardcopyFooter = 0;
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "XREF.PRN");
        std::filesystem::remove(projectFile("XREF.PRN"));
        EXPECT_EQ(startPrintJob(session()), 1);
        EXPECT_EQ(run(233, {}), 1);
        closeTemporaryPrompt();
        printEndOfJob();
        pages.end(session());
        return readProjectFile("XREF.PRN");
    }();
    EXPECT_EQ(lastMessageNumber(), msg::kPageTooShortForTable);
    EXPECT_EQ(printed.find('\xB3'), std::string::npos);
    expectCallerUntouched();
}

}  // namespace

namespace {

// F1 in the list: the operand list's help, the block list's after "4, All
// blocks "; the help before it afterwards.
TEST_F(CrossRefListTest, TheListsHelpIsThatOfItsKind) {
    const struct {
        uint16_t code, before, during;
    } cases[] = {{273, 1075, help::kXrefOperandList}, {274, help::kXrefAllBlocksItem, help::kXrefBlockList}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        g_currentHelpNumber = c.before;
        uint16_t seen = 0;
        feedKeys({kEsc}, [&](int) { seen = g_currentHelpNumber; });
        EXPECT_EQ(showCrossReferenceList(context(), session(), c.code), 1);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(seen, c.during);
        EXPECT_EQ(g_currentHelpNumber, c.before);
    }
    g_currentHelpNumber = 0;
}

}  // namespace
