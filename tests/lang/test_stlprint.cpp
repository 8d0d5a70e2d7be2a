// The statement-list printout: a program block printed through `edit` with
// a print range into a file of the project, as the documentation printout
// does it (page templates, start of the job, the block, end of the job),
// compared with golden printouts; and the page geometry and unit checks on
// their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "lang/lang.h"
#include "lang/messages.h"
#include "printout.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "stleditorfixture.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;
using namespace testing_support::keys;

class StlPrint : public StlEditorFixture {
protected:
    void SetUp() override {
        StlEditorFixture::SetUp();
        applyOperandTables(kSt);
        pages_.begin(session(), 80, 24);
        session().hardcopyComments = 0;
        writeTemplate("KPF", {"PB005 listing            page #5", std::string(60, '=')});
        writeTemplate("FUS", {"-- end of page #5 --"});
    }
    void TearDown() override {
        pages_.end(session());
        setPrintOutputOpener({});
        clearMessageLines();
        StlEditorFixture::TearDown();
    }
    // A template of the project: '#' and a digit d stand for field 1000 + d.
    void writeTemplate(const char* extension, const std::vector<std::string>& lines) {
        writeProjectFile(std::string("PROJ.") + extension, pageTemplateBytes(session(), lines));
    }
    // Prints the statements from..to (0 and 9999: the whole block) as the
    // documentation printout does, with a key pressed before it starts
    // (the page checks look for one without waiting) and the keys typed
    // when it waits; the printed file.
    std::string print(uint16_t from, uint16_t to, uint16_t pressed = 0, std::vector<plat::InputEvent> keys = {},
                      uint16_t expected = 1) {
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "STL.PRN");
        // An existing file would be asked about.
        std::filesystem::remove(projectFile("STL.PRN"));
        EXPECT_EQ(startPrintJob(session()), 1);
        feedKeys(std::move(keys));
        if (pressed != 0) pushKey(pressed);
        // edit allocates the editor tables itself.
        freeEditorTables(tables(), 0);
        EXPECT_EQ(edit(tables(), nullptr, context(), session(), static_cast<int16_t>(from),
                       static_cast<int16_t>(to), 0),
                  expected);
        EXPECT_TRUE(allKeysTaken());
        EXPECT_EQ(printEndOfJob(), 1);
        EXPECT_EQ(openPrintOutput(kClosePrintOutput, session()), 1);
        return readProjectFile("STL.PRN");
    }
    // The comment of the segment statement at index s.
    void comment(int s, const char* text) {
        ASSERT_EQ(writeSegmentComment(0, static_cast<int16_t>(s), 0, text, context(), session()), 1);
    }
    // Statement index of the n-th (0-based) statement behind the code start.
    int16_t at(int n) { return static_cast<int16_t>(start() + n); }
    // The labels of the segments by number, as a loaded block has them.
    void labels(const std::vector<std::pair<uint16_t, const char*>>& named) {
        size_t i = 0;
        for (const auto& [number, name] : named) {
            std::memset(context().labelNames[i], 0, sizeof context().labelNames[i]);
            std::strncpy(context().labelNames[i], name, sizeof context().labelNames[i] - 1);
            context().labelNumbers[i++] = number;
        }
        context().labelNumbers[i] = kLabelEndMark;
    }

    ProgramKind kind_{kSt};

private:
    ProjectFilePages pages_;
};

// Three segments: the first short, the second with a block call, the
// third long enough to need a page of its own.
std::vector<Statement> threeSegments() {
    std::vector<const char*> texts = {"*** 1", "U E 1.0", "U E 1.1", "= A 2.0",
                                      "*** 2", "U E 1.0", "= A 2.1", "CAL FB 10",
                                      "*** 3"};
    for (int i = 0; i < 8; ++i) texts.push_back(i % 2 ? "U E 3.1" : "O M 4.0");
    texts.push_back("= A 2.2");
    texts.push_back("BE");
    return stlBody(texts);
}

TEST_F(StlPrint, PageGeometryFollowsTheFrames) {
    const struct {
        uint16_t header, footer, headerLines, footerLines;
        int16_t reserve, bodyEnd;
    } cases[] = {
        {1, 1, 3, 2, 4, 66},
        {0, 0, 0, 0, 1, 69},
        {1, 0, 3, 0, 1, 69},
        {0, 1, 0, 1, 3, 67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.header << c.footer << c.headerLines << c.footerLines);
        session().pageLength = 70;
        session().hardcopyHeader = c.header;
        session().hardcopyFooter = c.footer;
        session().headerLines = c.headerLines;
        session().footerLines = c.footerLines;
        EXPECT_EQ(printFooterReserve(session()), c.reserve);
        EXPECT_EQ(printBodyEnd(session()), c.bodyEnd);
    }
}

// The rows of page 1 that hold a statement or segment line: the page
// window begins on the page's line 1, so row r is line r + 1 of the file.
std::vector<int> bodyRows(const std::string& printed) {
    const std::string page = printed.substr(0, printed.find('\f'));
    std::vector<int> rows;
    int line = 0;
    for (size_t at = 0; at < page.size(); ++line) {
        const size_t end = std::min(page.find("\r\n", at), page.size());
        const std::string text = page.substr(at, end - at);
        if (text.find(":U ") != std::string::npos || text.find("Segment") != std::string::npos)
            rows.push_back(line - 1);
        at = end + 2;
    }
    return rows;
}

TEST_F(StlPrint, BodyLinesLieBetweenHeaderAndFooter) {
    std::vector<const char*> texts = {"*** 1"};
    for (int i = 0; i < 100; ++i) texts.push_back("U E 1.0");
    texts.push_back("BE");
    putBlock(stlBody(texts));
    session().pageLength = 70;
    const struct {
        uint16_t frames;
        std::vector<std::string> header, footer;
        int first, last;
    } cases[] = {
        {1, {"PB005 page #5", "line 2", "line 3"}, {"footer 1", "footer 2"}, 4, 65},
        {0, {}, {}, 1, 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        session().hardcopyHeader = session().hardcopyFooter = c.frames;
        if (c.frames) {
            writeTemplate("KPF", c.header);
            writeTemplate("FUS", c.footer);
        }
        // From the segment on: no block header lines.
        const std::vector<int> rows = bodyRows(print(static_cast<uint16_t>(at(0)), 9999));
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
        EXPECT_EQ(rows.size(), static_cast<size_t>(c.last - c.first + 1));
    }
}

TEST_F(StlPrint, WholeBlockKeepsSegmentsTogetherOnItsPages) {
    writeFb010();
    putBlock(threeSegments());
    readCall(at(7), "FB010");
    const std::string printed = print(0, 9999);
    expectPrintGolden("stlprint_pages.PRN", printed);
    // Segment 3 does not fit behind segment 2 and starts page 3; the
    // footer closes every page, the new-page string all but the last.
    const size_t page3 = printed.find("page   3");
    ASSERT_NE(page3, std::string::npos);
    EXPECT_GT(printed.find("Segment  03"), page3);
    EXPECT_LT(printed.find("Segment  02"), page3);
    EXPECT_EQ(printed.find("page   4"), std::string::npos);
    size_t footers = 0;
    for (size_t p = printed.find("-- end of page"); p != std::string::npos; p = printed.find("-- end of page", p + 1))
        ++footers;
    EXPECT_EQ(footers, 3u);
    EXPECT_EQ(lastMessageNumber(), 0);
}

// A block as a user writes one: labelled and commented segments, a jump,
// a block call with its parameters and allocated operands, on pages of 70
// lines with a page header of 3 lines and a footer of 2 (body lines 4 to
// 65, the footer on the page's last two lines).
TEST_F(StlPrint, LabelledSegmentsWithCommentsCallBoxAndOperandListsOnPagesOfSeventyLines) {
    writeTemplate("KPF", {"PB005 listing            page #5", std::string(60, '='), "Conveyor line 1"});
    writeTemplate("FUS", {std::string(60, '-'), "-- end of page #5 --"});
    session().pageLength = 70;
    session().hardcopyComments = 1;
    writeFb010();
    addEntry("U E 1.0", "START", "Start button");
    addEntry("U E 1.1", "GUARD", "Guard closed");
    addEntry("= A 2.0", "MOTOR", "Conveyor motor");
    addEntry("= A 2.1", "LAMP", "Signal lamp");
    std::vector<const char*> texts = {"*** 1", "U E 1.0", "U E 1.1", "= A 2.0", "UN E 1.0", "SPB 3",
                                      "*** 2", "U E 1.1", "CAL FB 10"};
    for (int i = 0; i < 8; ++i) texts.push_back(i % 2 ? "U E 3.1" : "O M 4.0");
    for (const char* t : {"= A 2.1", "*** 3", "U E 1.0", "= A 2.1", "BE"}) texts.push_back(t);
    putBlock(stlBody(texts));
    comment(at(0), "Runs the conveyor while the start button is held and the guard is closed; the motor "
                   "stops as soon as either of them drops.");
    comment(at(18), "Lamp test");
    readCall(at(8), "FB010");
    setParameter(at(10), "E", "E  1.0");
    setParameter(at(11), "AW", "AW 2.0");
    labels({{1, "CONVEYOR"}, {3, "LAMPTEST"}});

    const std::string printed = print(0, 9999);
    expectPrintGolden("stlprint_labels.PRN", printed);
    EXPECT_EQ(session().headerLines, 3);
    EXPECT_EQ(session().footerLines, 2);
    // Segments 1 and 2 fill page 1; segment 3 does not fit behind the
    // operand list of segment 2 and begins page 2.
    const size_t page2 = printed.find('\f');
    ASSERT_NE(page2, std::string::npos);
    EXPECT_LT(printed.find("CONVEYOR       : Segment  01"), page2);
    EXPECT_LT(printed.find("               : Segment  02"), page2);
    EXPECT_GT(printed.find("LAMPTEST       : Segment  03"), page2);
    // The footer's two lines are the page's last: lines 68 and 69.
    const std::string page1 = printed.substr(0, page2);
    EXPECT_EQ(std::count(page1.begin(), page1.end(), '\n'), 69);
    EXPECT_NE(page1.rfind("-- end of page   1 --"), std::string::npos);
    EXPECT_GT(page1.rfind("-- end of page   1 --"), page1.rfind('\n'));
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(StlPrint, OperandListHasOneLinePerEntryInEntryOrder) {
    addEntry("U E 1.1", "LIMIT", "Limit switch");
    addEntry("U E 1.0", "START", "Start button");
    addEntry("= A 2.0", "MOTOR", "");
    addEntry("= A 2.1", "LAMP", "Signal lamp");
    session().pageLength = 40;
    putBlock(stlBody({"*** 1", "U E 1.0", "U E 1.1", "UN E 1.0", "= A 2.0", "*** 2", "U M 4.0", "= A 2.1",
                      "BE"}));
    const std::string withList = print(0, 9999);
    expectPrintGolden("stlprint_operands.PRN", withList);
    const std::string frame = std::string(75, '*');
    // Segment 1: E 1.0 (twice), E 1.1 and A 2.0, framed; segment 2: A 2.1.
    const size_t first = withList.find(frame);
    ASSERT_NE(first, std::string::npos);
    const size_t start = withList.find("START", first);
    const size_t limit = withList.find("LIMIT", first);
    const size_t motor = withList.find("MOTOR", first);
    EXPECT_LT(start, limit);
    EXPECT_LT(limit, motor);
    EXPECT_EQ(withList.find("START", start + 1), withList.find("START", withList.find(frame, motor)));
    EXPECT_NE(withList.find("Start button", first), std::string::npos);

    // Without long texts no segment gets a list.
    session().longTextDisplay = 0;
    const std::string without = print(0, 9999);
    EXPECT_EQ(without.find(frame), std::string::npos);
    EXPECT_EQ(session().longTextDisplay, 0);
}

TEST_F(StlPrint, SegmentCommentsAreWrappedUnderTheirSegmentRows) {
    session().hardcopyComments = 1;
    session().pageLength = 40;
    putBlock(stlBody({"*** 1", "U E 1.0", "= A 2.0", "*** 2", "U E 1.1", "= A 2.1", "BE"}));
    comment(at(0), "Starts the conveyor when the start button is pressed and the guard is closed; "
                   "stops it otherwise.");
    comment(at(3), "Lamp");
    const std::string printed = print(0, 9999);
    expectPrintGolden("stlprint_comments.PRN", printed);
    EXPECT_NE(printed.find("      Starts the conveyor"), std::string::npos);
    EXPECT_NE(printed.find("      Lamp"), std::string::npos);
    // Without the option no comment is printed.
    session().hardcopyComments = 0;
    EXPECT_EQ(print(0, 9999).find("conveyor"), std::string::npos);
}

TEST_F(StlPrint, RangeBeforeTheLastSegmentEndsWithItsListFooterAndNewPage) {
    addEntry("= A 2.1", "LAMP", "Signal lamp");
    addEntry("= A 2.2", "HORN", "");
    session().pageLength = 40;
    putBlock(stlBody({"*** 1", "U E 1.0", "= A 2.0", "*** 2", "U E 1.1", "= A 2.1", "*** 3", "= A 2.2", "BE"}));
    // Segment 2 alone: its segment statement to its last statement.
    const std::string printed = print(static_cast<uint16_t>(at(3)), static_cast<uint16_t>(at(5)));
    expectPrintGolden("stlprint_range.PRN", printed);
    EXPECT_EQ(printed.find("Segment  01"), std::string::npos);
    EXPECT_EQ(printed.find("Segment  03"), std::string::npos);
    EXPECT_EQ(printed.find("HORN"), std::string::npos);
    const size_t lamp = printed.find("Signal lamp");
    ASSERT_NE(lamp, std::string::npos);
    const size_t footer = printed.find("-- end of page   1 --", lamp);
    ASSERT_NE(footer, std::string::npos);
    EXPECT_NE(printed.find("<new page>\f", footer), std::string::npos);

    // A range whose first statement has no row prints the frame only: the
    // page header, blank body lines and the footer, with result 1.
    const std::string frameOnly = print(600, 601);
    const size_t body = frameOnly.find(std::string(60, '='));
    const size_t frameFooter = frameOnly.find("-- end of page   1 --");
    ASSERT_NE(body, std::string::npos);
    ASSERT_NE(frameFooter, std::string::npos);
    EXPECT_NE(frameOnly.find("page   1"), std::string::npos);
    const std::string between = frameOnly.substr(body + 60, frameFooter - body - 60);
    EXPECT_EQ(between.find_first_not_of(" \r\n"), std::string::npos) << between;
    EXPECT_EQ(std::count(frameOnly.begin(), frameOnly.end(), '\n'), session().pageLength - 1);
}

TEST_F(StlPrint, EscAnsweredNoChangesNothingAndYesStops) {
    putBlock(threeSegments());
    const std::string plain = print(0, 9999);
    EXPECT_EQ(print(0, 9999, kKeyEsc, {kNo, kEnter}), plain);
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens.front().find("Stop printing or building? (Y/N) [N]"), std::string::npos);
    // Yes stops at once: no footer on the page begun.
    const std::string stopped = print(0, 9999, kKeyEsc, {kYes, kEnter}, 0);
    EXPECT_LT(stopped.size(), plain.size());
    EXPECT_EQ(stopped.find("-- end of page"), std::string::npos);
    // A main-menu hotkey asks as Esc does; yes stops with its command.
    const uint16_t command = mainMenuHotkey(kKeyAltP);
    ASSERT_NE(command, 0);
    EXPECT_EQ(print(0, 9999, kKeyAltP, {kYes, kEnter}, command), stopped);
    EXPECT_EQ(print(0, 9999, kKeyAltP, {kEnter}), plain);
}

// The output refuses a write somewhere in the printout: the earlier
// printouts of the job fill the channel's buffer, so that it must be
// written out exactly when the byte at that place of the printout comes.
// Whatever the printout was writing, it ends at once with 0 and tries no
// further write; the next printout of the channel is whole again.
TEST_F(StlPrint, AFailedWriteEndsThePrintoutAtOnce) {
    session().hardcopyComments = 1;
    writeFb010();
    addEntry("U E 1.0", "START", "Start button");
    addEntry("= A 2.1", "LAMP", "Signal lamp");
    putBlock(threeSegments());
    comment(at(0), "Starts the conveyor");
    readCall(at(7), "FB010");
    const std::string plain = print(0, 9999);
    const size_t secondPage = plain.find('\f');
    ASSERT_NE(secondPage, std::string::npos);
    const struct {
        const char* what;
        size_t at;
    } places[] = {
        {"first page header", plain.find("PB005 listing")},
        {"block header", plain.find("\xDA")},
        {"segment line", plain.find(": Segment  01")},
        {"comment", plain.find("Starts the conveyor")},
        {"statement", plain.find(":U    E  01.01")},
        {"operand list frame", plain.find("*****")},
        {"operand list line", plain.find("*  E  01.00")},
        {"page footer", plain.find("-- end of page   1")},
        {"new page", plain.find("<new page>")},
        {"next page header", plain.find("PB005 listing", secondPage)},
        {"call box", plain.find("MIXER")},
        {"last footer", plain.rfind("-- end of page")},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        ASSERT_NE(place.at, std::string::npos);
        ASSERT_LT(place.at, static_cast<size_t>(kPrintBufferSize));
        auto record = std::make_shared<RecordedOutput>();
        record->failWrites = true;
        setPrintOutputOpener([record] { return recordingSink(record); });
        g_printOutputKind = kPrintToProjectFile;
        std::strcpy(g_printDeviceName, "STL.PRN");
        std::filesystem::remove(projectFile("STL.PRN"));
        ASSERT_EQ(startPrintJob(session()), 1);
        for (size_t i = place.at; i < static_cast<size_t>(kPrintBufferSize); ++i) ASSERT_EQ(printChar('x'), 1);
        clearMessageLines();
        freeEditorTables(tables(), 0);
        EXPECT_EQ(edit(tables(), nullptr, context(), session(), 0, 9999, 0), 0);
        EXPECT_EQ(record->refused, 1);
        EXPECT_EQ(lastMessageNumber(), msg::kPrintingFailed);
        EXPECT_EQ(session().longTextDisplay, 1);
        // What is left cannot be written either; the output is given up.
        clearMessageLines();
        EXPECT_EQ(openPrintOutput(kClosePrintOutput, session()), 0);
        EXPECT_EQ(g_printHandle, -1);
        setPrintOutputOpener({});
    }
    EXPECT_EQ(print(0, 9999), plain);
}

TEST_F(StlPrint, WindowNarrowerThanTenColumnsGives515) {
    putBlock(stlBody({"*** 1", "U E 1.0", "BE"}));
    g_printOutputKind = kPrintToProjectFile;
    std::strcpy(g_printDeviceName, "STL.PRN");
    ASSERT_EQ(startPrintJob(session()), 1);
    uint16_t handle = kWinPrinterPage;
    ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 1, 9, 20), 1);
    ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
    EXPECT_EQ(printStlBlock(handle, context(), tables(), 0, 9999, session()), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPageTooNarrow);
    win_close(static_cast<int16_t>(handle));
    EXPECT_EQ(openPrintOutput(kClosePrintOutput, session()), 1);
    EXPECT_EQ(readProjectFile("STL.PRN"), "");
}

// Inside a segment longer than a page, a call box that does not fit the
// rest of the page begins a new one; the head never breaks by itself.
TEST_F(StlPrint, CallBoxThatDoesNotFitBeginsANewPage) {
    writeFb010();
    std::vector<const char*> texts = {"*** 1"};
    for (int i = 0; i < 6; ++i) texts.push_back("U E 1.0");
    texts.push_back("CAL FB 10");
    for (int i = 0; i < 3; ++i) texts.push_back("U E 1.1");
    texts.push_back("BE");
    putBlock(stlBody(texts));
    readCall(at(7), "FB010");
    ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
    WindowInfo info{};
    info.width = 80;
    session().pageLength = 24;
    session().headerLines = 2;
    session().footerLines = 1;
    // E = 24 - 3 = 21; the box has 8 + 1 lines.
    int callRow = -1;
    for (int r = 0; r < kLineTableRows && callRow < 0; ++r)
        if (tables().lineTable[r][stlline::kCodeWord] == stlline::kBoxTop) callRow = r - 1;
    ASSERT_GT(callRow, 0);
    const struct {
        int16_t line;
        int16_t result;
    } cases[] = {{8, 1}, {9, 0}, {15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PrintLayout layout{};
        EXPECT_EQ(fitPrintUnit(context(), tables(), static_cast<int16_t>(callRow), session(), info, c.line, layout),
                  c.result);
        EXPECT_EQ(layout.unitEnd, callRow + 10);
    }
    // The head of the segment: a unit that never asks for a new page.
    PrintLayout layout{};
    measurePrintSegment(context(), tables(), session(), info, 0, layout);
    EXPECT_GE(layout.totalLines + 1, printBodyEnd(session()));
    EXPECT_EQ(fitPrintUnit(context(), tables(), 0, session(), info, 19, layout), 1);
    EXPECT_EQ(layout.unitEnd, 1);

    // The whole printout: the call would stand on line 17 of 21 and moves
    // with its box to page 2.
    const std::string printed = print(0, 9999);
    expectPrintGolden("stlprint_callbox.PRN", printed);
    const size_t page2 = printed.find("page   2");
    ASSERT_NE(page2, std::string::npos);
    EXPECT_GT(printed.find(":CAL"), page2);
}

}  // namespace
