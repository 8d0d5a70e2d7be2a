// The documentation menu: every print and display code dispatched to its
// printout, with the job started and ended around it; block printouts of a
// project written by the program's own block writer, printed into a file of
// the project and compared with golden printouts; the segment range, the
// blocks a block calls, refused blocks, the editor's statement position
// after a printout, and the pages of block printouts on the standard
// printer as the sheets of its PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "platform/calltrace.h"
#include "platform/files.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "printout.h"
#include "programkind.h"
#include "projectchoice.h"
#include "projectpair.h"
#include "shell/blockfile.h"
#include "shell/blocklist.h"
#include "shell/messages.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;
using Trace = std::vector<std::string>;

constexpr const char* kPrintFile = "DOC.PRN";
// The control strings, visible in the printed file.
constexpr const char* kStartText = "[S]";
constexpr const char* kEndText = "[E]";
constexpr const char* kFooterEndText = "<end of footer>";

// How often the text occurs in the bytes.
int occurrences(const std::string& bytes, const std::string& text) {
    int n = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
    return n;
}

// The statements of the texts, each block call followed by its parameter
// header (no parameters), "BE" at the end.
std::vector<Statement> withCalls(const std::vector<const char*>& texts) {
    std::vector<Statement> statements;
    for (const char* text : texts) {
        statements.push_back(stl(text));
        if (std::strncmp(text, "CAL ", 4) == 0) statements.push_back(callHeader(0));
    }
    if (texts.empty() || std::strcmp(texts.back(), "BE") != 0) statements.push_back(stl("BE"));
    return statements;
}

class Documentation : public StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(g_programKind);
        system.localNow = plat::LocalTime{2026, 3, 7, 9, 5, 0};
        std::memcpy(savedSelection_, g_blockSelectionMemory, sizeof savedSelection_);
        std::memset(g_blockSelectionMemory, 0, sizeof g_blockSelectionMemory);
        // The project's page templates, made from the shipped default.
        copyListTemplate(dir.path());
        ASSERT_EQ(readJezkxFile(kJezkxPageHeader | kJezkxPageFooter, session()), 1);
        session().pageWidth = 80;
        session().pageLength = 40;
        session().hardcopyHeader = session().hardcopyFooter = 1;
        session().hardcopyComments = 0;
        setSessionControlString(session(), kStartOfPrinting, kStartText);
        setSessionControlString(session(), kEndOfPrinting, kEndText);
        setSessionControlString(session(), kStartOfNewPage, "<new page>\f");
        setSessionControlString(session(), kEndOfFooter, kFooterEndText);
        // Whatever the session pointed at before must be there afterwards.
        session().headerCells = callerHeader_.data();
        session().footerCells = callerFooter_.data();
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, kPrintFile);
        // The editor tables belong to `edit` while a block prints.
        freeEditorTables(tables(), 0);
    }
    void TearDown() override {
        openPrintOutput(kClosePrintOutput, session());
        g_printOutputKind = kPrintToNothing;
        g_printDeviceName[0] = '\0';
        g_printJobOpen = 0;
        session().headerCells = session().footerCells = nullptr;
        std::memcpy(g_blockSelectionMemory, savedSelection_, sizeof savedSelection_);
        StlEditorFixture::TearDown();
    }

    // A program block of these statements saved into the project by the
    // program's block writer.
    void saveBlock(const char* name, const std::vector<const char*>& texts) {
        putImage(context(), stlImage(withCalls(texts), {}, 0, identityOf(name)));
        nameBlock(name);
        markBlockModified();
        ASSERT_EQ(transferBlockFile(kTransferSave | kTransferBlock, context(), session(), name), 1) << name;
        clearBlockModified();
    }
    // A block file written from its layout (protected blocks, which the
    // writer refuses to save): the statement units, the header flags and
    // word 1 as given.
    void writeBlock(const char* name, const std::vector<Unit>& units, uint8_t flags = 0,
                    uint16_t word1 = 0) {
        std::vector<uint16_t> words = programImage(identityOf(name), {}, units, 0, "", flags);
        if (word1 != 0) {
            words[1] = word1;
            sealImage(words, false);
        }
        const size_t count = words.size() / 2;
        writeProjectFile(std::string(name) + ".BIN",
                         blockFile(g_programKind, words, statementTexts(count, count - 1, {})));
    }
    // The block read into the editor as "Load block" leaves it.
    void load(const char* name) {
        nameBlock(name);
        ASSERT_EQ(transferBlockFile(kTransferBlock, context(), session(), name), 1) << name << " " << lastMessageNumber();
        clearBlockModified();
    }

    // Runs the menu code as the main loop does, with the keys given at its
    // waits, and closes the output behind it; the result.
    int16_t run(uint16_t code, std::vector<plat::InputEvent> keys = {}) {
        std::filesystem::remove(projectFile(kPrintFile));
        plat::clearCallTrace();
        // Popup menus open on their first item, not where the last case
        // left them.
        restorePopupMenus();
        feedKeys(std::move(keys));
        const int16_t result = printDocumentation(tables(), context(), session(), &from_, &to_, code);
        EXPECT_TRUE(allKeysTaken()) << code;
        EXPECT_EQ(session().headerCells, callerHeader_.data()) << code;
        EXPECT_EQ(session().footerCells, callerFooter_.data()) << code;
        EXPECT_EQ(session().printRunFlags, 0) << code;
        openPrintOutput(kClosePrintOutput, session());
        return result;
    }
    std::string printed() const {
        return projectFileExists(kPrintFile) ? readProjectFile(kPrintFile) : std::string();
    }
    bool printFileMade() const { return projectFileExists(kPrintFile); }
    // The screens at the waits of the last run, joined.
    std::string allWaitScreens() const {
        std::string all;
        for (const std::string& s : waitScreens) all += s;
        return all;
    }

    ProgramKind kind_{kSt};
    uint16_t from_ = 77;
    uint16_t to_ = 77;

private:
    std::array<uint16_t, kTemplateCells> callerHeader_{};
    std::array<uint16_t, kTemplateCells> callerFooter_{};
    uint8_t savedSelection_[sizeof g_blockSelectionMemory] = {};
};

// One block of each type, saved by the program, and OB001 in the editor.
class DocumentationProject : public Documentation {
protected:
    void SetUp() override {
        Documentation::SetUp();
        saveBlock("OB001", {"*** 1", "U E 1.0", "= A 2.0", "BE"});
        saveBlock("PB002", {"*** 1", "U E 1.1", "= A 2.1", "BE"});
        saveBlock("FB003", {"*** 1", "U E 1.2", "= A 2.2", "BE"});
        saveBlock("SB004", {"*** 1", "U E 1.3", "= A 2.3", "BE"});
        writeProjectFile("DB005.BIN", dataBlockOfKind(kSt, "DB005"));
        load("OB001");
    }
};

// The block items: the first code of a run of four (OB, PB, FB, SB), the
// presentation and the keys that get a block printed.
struct BlockRun {
    uint16_t first;
    uint16_t presentation;
    std::vector<plat::InputEvent> keys;
};

TEST_F(DocumentationProject, EveryCodeReachesItsPrintoutInsideOneJob) {
    const char* names[] = {"OB001", "PB002", "FB003", "SB004"};
    const std::string lad = "kedit 0 9999";
    struct Case {
        uint16_t code;
        std::vector<plat::InputEvent> keys;
        int16_t result;
        Trace trace;
        bool job;
        uint16_t presentation;  // 0: as before (2)
        const char* blockName;  // after the call; "" emptied
        uint16_t message = 0;
    };
    std::vector<Case> cases = {
        // The configuration printout of a program that is not fail-safe
        // finds no catalogue; it ends the job the menu started.
        {57, {}, 0, {}, true, 0, "OB001", msg::kConfigPrintCatalogue},
        // The program structure printed, and shown until Esc.
        {58, {}, 1, {}, true, 0, ""},
        {59, {kEsc}, 0, {}, false, 0, ""},
        // Select: the first block, then "All" of the "Print" menu.
        {224, {kEnter}, 1, {}, true, 1, "DB005"},
        {226, {}, 1, {}, true, 1, "DB005"},
        {163, {kEnter}, 1, {}, true, 1, "OB001"},
        // The ladder printout: these blocks begin their rung with U and
        // cannot be drawn, so each prints in STL.
        {203, {kEnter}, 1, {lad}, true, 3, "OB001"},
    };
    // Select, print all, with internal blocks, in STL and in LAD.
    const BlockRun runs[] = {
        {151, 1, {kEnter, kEnter}}, {191, 3, {kEnter, kEnter}}, {155, 1, {}},
        {195, 3, {}},               {159, 1, {kEnter}},         {199, 3, {kEnter}},
    };
    for (const BlockRun& r : runs)
        for (uint16_t i = 0; i < 4; ++i)
            cases.push_back({static_cast<uint16_t>(r.first + i), r.keys, 1,
                             r.presentation == 3 ? Trace{lad} : Trace{}, true, r.presentation, names[i]});
    for (uint16_t code = 170; code <= 174; ++code) cases.push_back({code, {}, 1, {}, true, 0, ""});
    // The cross-reference list: the dialogs left with Esc; "All operands"
    // printed and its list left with Esc; no block statement, indirect use
    // or constant in the project; 239 and 279 are no list.
    for (uint16_t print : {230, 270}) {
        const bool job = print == 230;
        const auto xref = [&](uint16_t code, std::vector<plat::InputEvent> keys, int16_t result, uint16_t message) {
            cases.push_back({code, std::move(keys), result, {"showCrossReferenceList " + std::to_string(code)}, job,
                             0, "OB001", message});
        };
        for (uint16_t item : {0, 1, 2, 6, 8}) xref(static_cast<uint16_t>(print + item), {kEsc}, 0, 0);
        xref(static_cast<uint16_t>(print + 3), job ? std::vector<plat::InputEvent>{} : std::vector{kEsc}, 1, 0);
        // Printing says so as a standing prompt, not on the message line.
        for (uint16_t item : {4, 5, 7})
            xref(static_cast<uint16_t>(print + item), {}, 1, job ? 0 : msg::kNoCrossReferences);
        xref(static_cast<uint16_t>(print + 9), {}, 0, msg::kNotAvailable);
    }
    // The main loop passes codes that name no printout.
    for (uint16_t code : {211, 218, 223, 225})
        cases.push_back({code, {}, 0, {}, false, 0, "OB001", msg::kNotAvailable});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        load("OB001");
        session().presentation = 2;
        clearMessageLines();
        const int16_t result = run(c.code, c.keys);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(trace(), c.trace);
        const std::string bytes = printed();
        EXPECT_EQ(occurrences(bytes, kStartText), c.job ? 1 : 0);
        EXPECT_EQ(occurrences(bytes, kEndText), c.job ? 1 : 0);
        EXPECT_EQ(g_printJobOpen, 0);
        EXPECT_EQ(session().presentation, c.presentation != 0 ? c.presentation : 2);
        EXPECT_STREQ(session().lastBlockName, c.blockName);
        EXPECT_EQ(lastMessageNumber(), c.message);
        // The print range words: the whole block.
        EXPECT_EQ(from_, 0);
        EXPECT_EQ(to_, 9999);
    }
}

TEST_F(DocumentationProject, ChangedBlockIsAskedAboutAndEscEndsWithoutAJob) {
    // Esc in the save question ends the printout before anything is
    // printed; the program structure starts its job before it asks, and
    // that job is ended.
    for (uint16_t code : {58, 59, 155, 170, 230, 270}) {
        SCOPED_TRACE(code);
        load("OB001");
        markBlockModified();
        const int16_t result = run(code, {kEsc});
        EXPECT_EQ(result, 0);
        EXPECT_NE(allWaitScreens().find("OB001"), std::string::npos);
        EXPECT_EQ(printed(), code == 58 ? std::string(kStartText) + kEndText : "");
        EXPECT_TRUE(trace().empty());
        EXPECT_EQ(g_printJobOpen, 0);
        clearBlockModified();
    }
}

// A project folder that takes no new file (write-protected): the footer
// that "Print configuration" offers to make cannot be made.  That is
// said, with the file's name, and nothing is printed; the next try asks
// again, and once the folder takes the file the printout starts.
TEST_F(DocumentationProject, AFooterThatCannotBeCreatedIsReportedAndNothingIsPrinted) {
    std::filesystem::remove(projectFile("PROJ.FUS"));
    clearMessageLines();
    plat::failReplaceFileAt(plat::ReplaceStep::Create);
    EXPECT_EQ(run(57, {kEnter}), 0);
    EXPECT_NE(allWaitScreens().find("The project has no page footer."), std::string::npos);
    EXPECT_EQ(lastMessageNumber(), msg::kWorkFileNotCreated);
    EXPECT_NE(screen().find("PROJ.FUS cannot be created or written."), std::string::npos) << screen();
    EXPECT_FALSE(projectFileExists("PROJ.FUS"));
    EXPECT_FALSE(printFileMade());
    EXPECT_EQ(g_printJobOpen, 0);

    clearMessageLines();
    EXPECT_EQ(run(57, {kEnter}), 0);
    EXPECT_NE(allWaitScreens().find("The project has no page footer."), std::string::npos);
    EXPECT_TRUE(projectFileExists("PROJ.FUS"));
    EXPECT_EQ(occurrences(printed(), kStartText), 1);
    EXPECT_EQ(occurrences(printed(), kEndText), 1);
}

// Three organisation blocks with their statements, the last of two
// segments.
class ThreeObs : public Documentation {
protected:
    void SetUp() override {
        Documentation::SetUp();
        saveBlock("OB001", {"*** 1", "U E 1.1", "= A 2.1", "BE"});
        saveBlock("OB002", {"*** 1", "U E 1.2", "= A 2.2", "BE"});
        saveBlock("OB003", {"*** 1", "U E 1.3", "= A 2.3", "*** 2", "U E 1.4", "= A 2.4", "*** 3", "U E 1.5",
                            "= A 2.5", "BE"});
        load("OB002");
    }
};

TEST_F(ThreeObs, PrintAllObsGivesEveryBlockWithItsPageFrames) {
    ASSERT_EQ(run(155), 1);
    const std::string bytes = printed();
    expectPrintGolden("doc_all_obs.PRN", bytes);
    // Each block in number order, with the header template's fields.
    size_t at = 0;
    for (const char* text : {"OB001", "E  01.01", "OB002", "E  01.02", "OB003", "E  01.03", "E  01.05"}) {
        const size_t found = bytes.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    EXPECT_STREQ(session().lastBlockName, "OB003");
}

TEST_F(ThreeObs, WithoutFooterEveryLaterBlockStartsAfterOneFooterEnd) {
    session().hardcopyFooter = 0;
    ASSERT_EQ(run(155), 1);
    const std::string bytes = printed();
    // No footer is printed: the end-of-footer string only separates the
    // blocks, once before the second and once before the third.
    EXPECT_EQ(occurrences(bytes, kFooterEndText), 2);
    const size_t first = bytes.find("E  01.01");
    const size_t second = bytes.find("E  01.02");
    const size_t third = bytes.find("E  01.03");
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(bytes.find(kFooterEndText), bytes.find(kFooterEndText, first));
    EXPECT_LT(bytes.find(kFooterEndText, first), second);
    EXPECT_LT(bytes.find(kFooterEndText, second), third);
    EXPECT_EQ(bytes.find(kFooterEndText, bytes.find(kFooterEndText, second) + 1), std::string::npos);
}

TEST_F(Documentation, PrintAllDbsAndNoBlocksOfTheType) {
    writeProjectFile("DB005.BIN", dataBlockOfKind(kSt, "DB005"));
    writeProjectFile("DB007.BIN", dataBlockOfKind(kSt, "DB007"));
    ASSERT_EQ(run(226), 1);
    expectPrintGolden("doc_all_dbs.PRN", printed());
    // "Print all PBs" without a program block: 702, and no print file at all.
    clearMessageLines();
    EXPECT_EQ(run(156), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockFound);
    EXPECT_FALSE(printFileMade());
}

TEST_F(ThreeObs, SelectWithTwoMarkedBlocksPrintsBoth) {
    // '+' on OB001, Right, Right, '+' on OB003, Enter.
    const plat::InputEvent plus = keyEvent('+', 13);
    ASSERT_EQ(run(151, {plus, kRight, kRight, plus, kEnter}), 1);
    const std::string bytes = printed();
    EXPECT_NE(bytes.find("E  01.01"), std::string::npos);
    EXPECT_EQ(bytes.find("E  01.02"), std::string::npos);
    EXPECT_NE(bytes.find("E  01.05"), std::string::npos);
    EXPECT_EQ(occurrences(bytes, kStartText), 1);
    EXPECT_STREQ(session().lastBlockName, "OB003");
}

// The "Print" menu and the segment window of "Print block in VG".
TEST_F(ThreeObs, SegmentRangeOfTheBlockInTheEditor) {
    load("OB003");
    const std::vector<plat::InputEvent> partially = {kDown, kEnter};
    struct Case {
        const char* name;
        std::vector<plat::InputEvent> keys;
        std::vector<const char*> printedTexts, absentTexts;
        bool job;
    };
    const Case cases[] = {
        {"All", {kEnter}, {"E  01.03", "E  01.04", "E  01.05"}, {}, true},
        {"1 to 1", partially + entered("1") + entered("1"), {"E  01.03"}, {"E  01.04", "E  01.05"}, true},
        {"3 to 2", partially + entered("3") + entered("2"), {}, {}, false},
        {"2 to a segment that is not there", partially + entered("2") + entered("9"), {"E  01.04", "E  01.05"},
         {"E  01.03"}, true},
        {"2 to 999", partially + entered("2") + entered("999"), {"E  01.04", "E  01.05"}, {"E  01.03"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context().currentStatement = static_cast<int16_t>(start() + 2);
        run(163, c.keys);
        const std::string bytes = printed();
        EXPECT_EQ(printFileMade(), c.job);
        for (const char* text : c.printedTexts) EXPECT_NE(bytes.find(text), std::string::npos) << text;
        for (const char* text : c.absentTexts) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
        EXPECT_EQ(context().currentStatement, start() + 2);
    }
    // Where the menu and the window stand.
    run(163, partially + entered("1") + std::vector<plat::InputEvent>{kEsc});
    ASSERT_EQ(waitScreens.size(), 5u);
    // The menu's frame at (80 - 65, 25 - 16), the window's at (4, 25 - 13)
    // with the label on its middle row.
    const std::string menu = screenRow(waitScreens[0], 25 - 16);
    EXPECT_EQ(menu.find_first_not_of(' '), 80u - 65) << menu;
    EXPECT_NE(menu.find("Print"), std::string::npos) << menu;
    EXPECT_NE(screenRow(waitScreens[0], 25 - 16 + 2).find("Partially"), std::string::npos);
    for (int w : {2, 4}) {
        EXPECT_EQ(screenRow(waitScreens[w], 25 - 13).find_first_not_of(' '), 4u);
        EXPECT_EQ(screenRow(waitScreens[w], 25 - 13).find_last_not_of(' '), 4u + 19);
        EXPECT_EQ(screenRow(waitScreens[w], 25 - 13 + 3).find_first_not_of(' '), std::string::npos);
    }
    const std::string from = screenRow(waitScreens[2], 25 - 13 + 1);
    EXPECT_EQ(from.find("From segment"), 4u + 1) << from;
    const std::string to = screenRow(waitScreens[4], 25 - 13 + 1);
    EXPECT_EQ(to.find("To segment"), 4u + 1) << to;
}

TEST_F(ThreeObs, EscOrAHotkeyInASegmentFieldEnds) {
    load("OB003");
    const std::vector<plat::InputEvent> partially = {kDown, kEnter};
    const struct {
        const char* name;
        std::vector<plat::InputEvent> keys;
        bool hotkey;
    } cases[] = {
        {"Esc in from", partially + std::vector<plat::InputEvent>{kEsc}, false},
        {"Esc in to", partially + entered("1") + std::vector<plat::InputEvent>{kEsc}, false},
        {"Alt+D in from", partially + std::vector<plat::InputEvent>{kAltD}, true},
        {"Alt+P in to", partially + entered("1") + std::vector<plat::InputEvent>{kAltP}, true},
        {"Esc in the menu", {kEsc}, false},
        {"Alt+D in the menu", {kAltD}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t result = run(163, c.keys);
        if (c.hotkey)
            EXPECT_NE(mainMenuHotkey(result), 0) << result;
        else
            EXPECT_EQ(result, 0);
        EXPECT_FALSE(printFileMade());
        EXPECT_EQ(g_printJobOpen, 0);
    }
}


// The statement units of the texts, "BE" behind them, for block files
// written from their layout.
std::vector<Unit> units(const std::vector<const char*>& texts) {
    std::vector<Unit> result;
    for (const Statement& st : withCalls(texts)) result.push_back({st.code, st.operand});
    return result;
}

// How often the text was drawn on the screen since the logs were cleared,
// not counting the repaints of the whole screen.
int timesDrawn(const plat::MemoryConsole& console, const std::string& text) {
    int n = 0;
    for (const auto& rect : console.rectWrites()) {
        if (rect.w == console.cols() && rect.h == console.rows()) continue;
        for (int16_t y = 0; y < rect.h; ++y) {
            std::string line;
            for (int16_t x = 0; x < rect.w; ++x)
                line += static_cast<char>(rect.cells[static_cast<size_t>(y * rect.w + x)].ch);
            n += occurrences(line, text);
        }
    }
    return n;
}

// The blocks of the printed page headers, in their order, each once.
std::vector<std::string> printedBlocks(const std::string& bytes) {
    std::vector<std::string> names;
    for (size_t at = bytes.find("Block: "); at != std::string::npos; at = bytes.find("Block: ", at + 1)) {
        const std::string name = bytes.substr(at + 7, 5);
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
}

// Fail-safe blocks, whose header flags say locked, approved or marked.
class FailSafeDocumentation : public Documentation {
protected:
    void SetUp() override {
        Documentation::SetUp();
        applyOperandTables(kFs);
    }
    static constexpr uint8_t kLockedFlags = 0x96;
    static constexpr uint8_t kApprovedFlags = 0x9C;
    static constexpr uint16_t kMarkedWord = 0x02A6;
    static constexpr const char* kApprovedText = "Called blocks that are approved are not printed.";
    static constexpr const char* kModulesText = "Assembler modules were not followed";

    // How often the screen gets the text of the message when it is shown
    // once; the message line is empty and the logs cleared afterwards.
    int drawsOfOneShowing(uint16_t number, const char* text) {
        clearMessageLines();
        console.clearLogs();
        showMessage(kMsgLine, number);
        const int draws = timesDrawn(console, text);
        EXPECT_GT(draws, 0) << number;
        clearMessageLines();
        console.clearLogs();
        return draws;
    }

    ProgramKind failSafe_{kFs};
};

TEST_F(FailSafeDocumentation, BlockWithItsCalledBlocksInTypeAndNumberOrder) {
    // OB001 calls FB010, PB003 (damaged), PB002 and the approved SB006 and
    // SB008; FB010 calls SB005 and opens DB007.
    saveBlock("OB001", {"*** 1", "CAL FB 10", "CAL PB 3", "CAL PB 2", "CAL SB 6", "CAL SB 8"});
    saveBlock("FB010", {"*** 1", "A DB 7", "CAL SB 5"});
    saveBlock("PB002", {"*** 1", "U E 1.2"});
    saveBlock("SB005", {"*** 1", "U E 1.5"});
    writeProjectFile("PB003.BIN", "damaged");
    writeBlock("SB006", units({"*** 1"}), kApprovedFlags);
    writeBlock("SB008", units({"*** 1"}), kApprovedFlags);
    writeProjectFile("DB007.BIN", dataBlockOfKind(kFs, "DB007"));
    load("OB001");
    // OB001 chosen; PB003's read failure acknowledged while the calls are
    // collected, and twice when OB001's printout reads its calls.
    const int once = drawsOfOneShowing(msg::kCalledApprovedNotPrinted, kApprovedText);
    ASSERT_EQ(run(159, {kEnter, kEnter, kEnter, kEnter}), 1);
    EXPECT_EQ(printedBlocks(printed()), (std::vector<std::string>{"OB001", "FB010", "PB002", "SB005", "DB007"}));
    EXPECT_EQ(timesDrawn(console, kApprovedText), once);
    EXPECT_EQ(timesDrawn(console, "Assembler modules"), 0);
    EXPECT_EQ(occurrences(printed(), kStartText), 1);
}

TEST_F(FailSafeDocumentation, AssemblerModuleIsReportedOnceBeforeTheFirstBlock) {
    // Locked blocks are not followed while the calls are collected.
    saveBlock("OB001", {"*** 1", "CAL PB 4", "CAL PB 5", "CAL PB 2"});
    saveBlock("PB002", {"*** 1", "U E 1.2"});
    writeBlock("PB004", units({"*** 1", "CAL SB 9"}), kLockedFlags);
    writeBlock("PB005", units({"*** 1"}), kLockedFlags);
    saveBlock("SB009", {"*** 1", "U E 1.9"});
    load("OB001");
    const int once = drawsOfOneShowing(msg::kModulesNotFollowed, kModulesText);
    ASSERT_EQ(run(159, {kEnter}), 1);
    EXPECT_EQ(timesDrawn(console, kModulesText), once);
    EXPECT_EQ(printedBlocks(printed()), (std::vector<std::string>{"OB001", "PB002"}));
}

TEST_F(FailSafeDocumentation, EscWhileCollectingAsksWhetherToStop) {
    saveBlock("OB001", {"*** 1", "CAL PB 2", "CAL PB 3"});
    saveBlock("PB002", {"*** 1", "U E 1.2"});
    saveBlock("PB003", {"*** 1", "U E 1.3"});
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        load("OB001");
        // Enter takes OB001 in the selection; the Esc waits for the
        // collection's look at the keyboard.
        pushKey(kKeyEnter);
        console.scriptEvent(kEsc);
        const int16_t result = run(159, stop ? std::vector<plat::InputEvent>{kEnter}
                                             : std::vector<plat::InputEvent>{kNo, kEnter});
        EXPECT_EQ(result, stop ? 0 : 1);
        ASSERT_FALSE(waitScreens.empty());
        EXPECT_NE(waitScreens[0].find("Stop the running operation?"), std::string::npos);
        if (stop)
            EXPECT_FALSE(printFileMade());
        else
            EXPECT_EQ(printedBlocks(printed()), (std::vector<std::string>{"OB001", "PB002", "PB003"}));
    }
}

TEST_F(FailSafeDocumentation, RefusedBlocksAreReportedOnceAndNotPrinted) {
    const struct {
        const char* name;
        uint8_t flags;
        uint16_t word1;
        uint16_t message;
        const char* text;
    } cases[] = {
        {"locked", kLockedFlags, 0, msg::kLockedNotPrinted, "Locked blocks are not printed."},
        {"approved", kApprovedFlags, 0, msg::kApprovedNotPrinted, "Approved blocks are not printed."},
        {"marked", 0, kMarkedWord, msg::kMarkedNotPrinted, "Marked blocks are not printed."},
    };
    saveBlock("OB003", {"*** 1", "U E 1.3"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBlock("OB001", units({"*** 1"}), c.flags, c.word1);
        writeBlock("OB002", units({"*** 1"}), c.flags, c.word1);
        // A list: the first refused block is reported, the other printed.
        const int once = drawsOfOneShowing(c.message, c.text);
        EXPECT_EQ(run(155), 1);
        EXPECT_EQ(timesDrawn(console, c.text), once);
        EXPECT_EQ(printedBlocks(printed()), std::vector<std::string>{"OB003"});
        // The refused block in the editor: its message, nothing printed.
        load("OB001");
        clearMessageLines();
        EXPECT_EQ(run(163), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_FALSE(printFileMade());
    }
    // No block in the editor.
    session().lastBlockName[0] = '\0';
    clearMessageLines();
    EXPECT_EQ(run(163), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kNoBlockToPrint);
    EXPECT_FALSE(printFileMade());
}

TEST_F(Documentation, StatementPositionStaysInsideTheLastPrintedBlock) {
    saveBlock("OB001", {"*** 1", "U E 1.1", "= A 2.1"});
    saveBlock("OB002", {"*** 1", "U E 1.2", "= A 2.2"});
    // A long block in the editor with the cursor on statement 300.
    std::vector<const char*> texts = {"*** 1"};
    for (int i = 0; i < 399; ++i) texts.push_back(i % 2 ? "= A 2.0" : "U E 1.0");
    saveBlock("PB009", texts);
    load("PB009");
    ASSERT_GE(context().statementCount, start() + 400);
    context().currentStatement = static_cast<int16_t>(start() + 300);
    ASSERT_EQ(run(155), 1);
    EXPECT_STREQ(session().lastBlockName, "OB002");
    EXPECT_GE(context().currentStatement, start());
    EXPECT_LT(context().currentStatement, context().statementCount);
}


TEST_F(ThreeObs, QueueThatRefusesTheJobIsReportedWithItsReason) {
    RecordingQueueClient lp;
    lp.exitWith(1);
    lp.complainWith("lp: Destination \"office\" is not accepting jobs.\n");
    g_printOutputKind = kPrintToQueue;
    std::strcpy(g_printDeviceName, "office");
    // The printout runs; the output's close hears the refusal.
    run(155);
    EXPECT_NE(screen().find("Printing to office failed: lp: Destination \"office\" is not accepting jobs."),
              std::string::npos)
        << screen();
    EXPECT_EQ(g_printJobOpen, 0);
    EXPECT_EQ(g_printHandle, -1);
    EXPECT_FALSE(printFileMade());
    // The queue is back: the same printout goes through.
    lp.exitWith(0);
    lp.complainWith("");
    clearMessageLines();
    EXPECT_EQ(run(155), 1);
    EXPECT_EQ(lastMessageNumber(), 0);
    const auto calls = lp.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(printedBlocks(calls[1].input), (std::vector<std::string>{"OB001", "OB002", "OB003"}));
    EXPECT_EQ(calls[1].input, calls[0].input);
}


TEST_F(DocumentationProject, WithoutAWindowLeftNothingIsShownOrPrinted) {
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    const std::function<int16_t()> calls[] = {
        [&] { return printProgramStructure(tables(), context(), session()); },
        [&] { return displayProgramStructure(tables(), context(), session(), screen); },
    };
    for (const auto& call : calls) {
        // Every window taken (the message line of the last call freed one).
        clearMessageLines();
        for (int i = 0; i < kMaxWindows; ++i) {
            uint16_t handle = kWinLowestFreeLevel;
            if (setwindow(&handle, 7, 0, 7, 0, 0, 1, 1) != 1) break;
        }
        plat::clearCallTrace();
        EXPECT_EQ(call(), 0);
        EXPECT_EQ(lastMessageNumber(), msg::kNoMoreWindows);
        EXPECT_TRUE(trace().empty());
    }
}

}  // namespace

namespace {

// "Print all PBs" on the standard printer as on a first run, with no
// printer file loaded: every control string empty, pages of 132 x 70 with
// the shipped header (its second line "Project: ... Page: n") and footer
// (a rule, then "Page: n" as its last line).  Each page that the printout
// prints is one sheet of the PDF: the header's line first, the footer's
// line last, the page numbers of each block running from 1.
class StandardPrinterDocumentation : public Documentation {
protected:
    void SetUp() override {
        Documentation::SetUp();
        std::filesystem::create_directories(dir.file("jobs"));
        jobs_ = std::make_unique<ScopedEnv>("ZLKVG_PRINT_DIR", dir.file("jobs"));
        for (int slot = kStartOfPrinting; slot <= kEndOfFooter; ++slot) setSessionControlString(session(), slot, "");
        session().pageWidth = 132;
        session().pageLength = 70;
        g_printOutputKind = kPrintToStandardPrinter;
        std::strcpy(g_printDeviceName, "Standard");
    }
    void TearDown() override {
        Documentation::TearDown();
        jobs_.reset();
    }
    // The PDF of the last job.
    std::string lastJob() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("jobs"))) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names.empty() ? std::string() : names.back();
    }
    // The sheets of the job: the block name and page number of each, from
    // its header line; each sheet's text lines must begin with the header's
    // and end with the footer's, of the same page, with none between.
    std::vector<std::pair<std::string, int>> sheets(const std::string& pdf) const {
        std::vector<std::pair<std::string, int>> pages;
        const int count = pdfPageCount(pdf);
        for (int page = 1; page <= count; ++page) {
            SCOPED_TRACE(testing::Message() << "sheet " << page);
            std::vector<std::string> lines;
            std::istringstream text(pdfText(pdf, page));
            for (std::string line; std::getline(text, line);)
                if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
            if (lines.size() < 2) {
                ADD_FAILURE() << "a sheet without a page";
                continue;
            }
            const std::string& head = lines.front();
            const std::string& foot = lines.back();
            EXPECT_NE(head.find("Project:"), std::string::npos) << head;
            const size_t block = head.find("Block:");
            const size_t headPage = head.rfind("Page:");
            const size_t footPage = foot.rfind("Page:");
            EXPECT_EQ(foot.find("Project:"), std::string::npos) << foot;
            if (block == std::string::npos || headPage == std::string::npos || footPage == std::string::npos) {
                ADD_FAILURE() << "no header or no footer:\n" << head << "\n" << foot;
                continue;
            }
            int between = 0;
            for (size_t i = 1; i + 1 < lines.size(); ++i)
                if (lines[i].find("Page:") != std::string::npos) ++between;
            EXPECT_EQ(between, 0) << "a footer or header in the middle of the sheet";
            const int number = std::atoi(head.c_str() + headPage + 5);
            EXPECT_EQ(std::atoi(foot.c_str() + footPage + 5), number) << foot;
            std::istringstream name(head.substr(block + 6));
            std::string blockName;
            name >> blockName;
            pages.emplace_back(blockName, number);
        }
        return pages;
    }

private:
    std::unique_ptr<ScopedEnv> jobs_;
};

TEST_F(StandardPrinterDocumentation, EveryPrintedPageIsOneSheetWithItsFooterLast) {
    // PB001: a long block in STL; PB002: rungs that the ladder draws, over
    // several pages in either presentation.
    std::vector<const char*> longBlock = {"*** 1"};
    for (int i = 0; i < 384; ++i) longBlock.push_back(i % 2 ? "= A 2.0" : "U E 1.0");
    saveBlock("PB001", longBlock);
    std::vector<const char*> rungs;
    for (int segment = 0; segment < 6; ++segment) {
        rungs.push_back("*** 1");
        for (int rung = 0; rung < 8; ++rung)
            for (const char* text : {"L E 1.0", "U E 1.1", "= A 2.0"}) rungs.push_back(text);
    }
    saveBlock("PB002", rungs);
    load("PB002");
    const struct {
        const char* what;
        uint16_t code;
    } runs[] = {{"STL", 156}, {"LAD", 196}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(run(r.code), 1);
        const std::vector<std::pair<std::string, int>> pages = sheets(lastJob());
        // The pages of each block, numbered from 1, and no sheet besides.
        std::map<std::string, int> last;
        for (const auto& [block, number] : pages) {
            EXPECT_EQ(number, last[block] + 1) << block;
            last[block] = number;
        }
        EXPECT_EQ(last.size(), 2u);
        EXPECT_GE(last["PB001"], 2);
        EXPECT_GE(last["PB002"], 2);
    }
}

}  // namespace
