// Page frames in print: the field texts, a framed printout written through
// printer-page windows into a file, the templates loaded (or made from the
// shipped default) when a printout starts, and the page break between the
// blocks of one printout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/printchannel.h"
#include "link/link.h"
#include "platform/files.h"
#include "printout.h"
#include "programkind.h"
#include "projectchoice.h"
#include "shell/alloclist.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

using namespace testing_support::keys;

// A system whose local time stands still.
class FixedClock : public testing_support::TestSystem {
public:
    // Aggregate order is year, month, day, hour, minute, second: the current-date field is
    // expected as "07.03.2026 09:05" from these values.
    plat::LocalTime localTime() override { return {2026, 3, 7, 9, 5, 0}; }
};

// Fixture that lends the session raw pointers to its own arrays: the template cells, the block
// image and the block name. They stay valid only while the fixture lives, so a new pointer set in
// SetUp needs its counterpart in TearDown. Header and footer both start switched on; a test that
// writes no template for one of them switches that one off.
class PageFrames : public testing_support::PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        // Replaces the system object of the base fixture, so it has to come after the base SetUp;
        // otherwise the printed date would not be the fixed one.
        plat::setSystem(&clock_);
        session().versionWord = 0x04A0;
        session().lastBlockName = blockName_;
        session().hardcopyHeader = 1;
        session().hardcopyFooter = 1;
        session().headerCells = header_.data();
        session().footerCells = footer_.data();
        block_.image = image_.data();
        // OB012 "MOTORS", made on 24.12.2025 at 17:45.
        std::strcpy(blockName_, "OB012");
        // Year above a five-bit month: 2025 << 5 | 12 is 64812, which still fits in 16 bits. The
        // cast is needed because the shift yields an int.
        setHeaderWord(6, static_cast<uint16_t>(2025 << 5 | 12));
        // Day from bit 11, hour from bit 6, minute in the low six bits: 24, 17 and 45 pack to
        // 50285.
        setHeaderWord(7, static_cast<uint16_t>(24 << 11 | 17 << 6 | 45));
        // The two written zeros bring the name to the eight bytes the loop reads, first character
        // in the high byte: word 10 is 0x4D4F for "MO" and word 13 is 0. The field test expects
        // these zero bytes to print as blanks.
        const char name[] = "MOTORS\0\0";
        for (int w = 0; w < 4; ++w)
            setHeaderWord(10 + w, static_cast<uint16_t>(static_cast<uint8_t>(name[2 * w]) << 8 |
                                                        static_cast<uint8_t>(name[2 * w + 1])));
    }
    // Takes the borrowed pointers out of the session and puts the base fixture's system back
    // before the members they refer to are destroyed. The base TearDown comes last, so it runs
    // with its own system again.
    void TearDown() override {
        session().headerCells = session().footerCells = nullptr;
        session().lastBlockName = nullptr;
        plat::setSystem(&system);
        PrintFixture::TearDown();
    }
    // Two header words share one Statement, the even one in code and the odd one in operand: word
    // 7 lands in image_[3].operand. The highest word set here is 13, so the image needs at least
    // seven units.
    void setHeaderWord(int word, uint16_t value) {
        Statement& unit = image_[static_cast<size_t>(word / 2)];
        (word % 2 ? unit.operand : unit.code) = value;
    }
    // Writes a template file of the project: lines of text, '#' followed by
    // a digit d standing for the field 1000 + d over its width.
    void writeTemplate(const char* extension, uint16_t width, const std::vector<std::string>& lines) {
        dir.write(std::string("PROJ/PROJ.") + extension, testing_support::pageTemplateBytes(session(), lines, width));
    }
    // The handle variable goes in as the window kind and comes back as the handle of the opened
    // window. A failed open gives -1, which callers can tell from a valid handle by its sign.
    int16_t pageWindow(int16_t width, int16_t height) {
        uint16_t handle = kWinPrinterPage;
        if (setwindow(&handle, 7, 0, 7, 0, 0, width, height) != 1) return -1;
        return static_cast<int16_t>(handle);
    }
    // Call it before startPrintJob, which opens the output chosen here. The name is copied without
    // a length check, so it must fit g_printDeviceName.
    void selectFile(const char* name) {
        g_printOutputKind = kPrintToProgramFile;
        std::strcpy(g_printDeviceName, name);
    }

    BlockContext block_;
    testing_support::ProgramKind kind_{testing_support::kSt};

private:
    FixedClock clock_;
    std::array<uint16_t, kTemplateCells> header_{};
    std::array<uint16_t, kTemplateCells> footer_{};
    std::array<Statement, kImageUnits> image_{};
    char blockName_[kLastBlockNameSize] = {};
};

TEST_F(PageFrames, FieldTextsFollowTheTable) {
    g_linkCrc[0] = 0x12;
    g_linkCrc[1] = 0xAB;
    setLinkedProgramState(1);
    // The page number fills three places, right-aligned, and keeps only its last three digits: 7
    // gives "  7" and 1234 gives "234". The CRC prints its bytes in array order, 0x12 then 0xAB.
    const struct {
        uint16_t code;
        uint16_t page;
        std::string text;
    } cases[] = {
        {kFieldProjectName, 1, "PROJ    "},
        {kFieldBlockNumber, 1, "OB012"},
        {kFieldBlockName, 1, "MOTORS  "},
        {kFieldDateCreated, 1, "24.12.2025 17:45"},
        {kFieldCurrentDate, 1, "07.03.2026 09:05"},
        {kFieldPageNumber, 7, "  7"},
        {kFieldPageNumber, 123, "123"},
        {kFieldPageNumber, 1000, "000"},
        {kFieldPageNumber, 1234, "234"},
        {kFieldCrcSum, 1, "12AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " page " << c.page);
        EXPECT_EQ(fieldText(c.code, &block_, session(), c.page), c.text);
    }
    // The CRC of a linked program whose state is not known.
    setLinkedProgramState(2);
    EXPECT_EQ(crcSumField(), "xxxx");
    setLinkedProgramState(0);
    EXPECT_EQ(crcSumField(), "12AB");
    // Without a block, or without a current block name: blanks.
    EXPECT_EQ(blockNameField(nullptr, session()), "        ");
    EXPECT_EQ(blockDateField(nullptr, session()), std::string(16, ' '));
    // Writes into the fixture's own buffer, which the session points to. It comes after the table
    // because an empty block name blanks all three block fields, even when a block is passed.
    session().lastBlockName[0] = '\0';
    EXPECT_EQ(blockNumberField(session()), "     ");
    EXPECT_EQ(blockNameField(&block_, session()), "        ");
    EXPECT_EQ(blockDateField(&block_, session()), std::string(16, ' '));
    // Without a project: blanks.
    session().projectPath = nullptr;
    EXPECT_EQ(projectNameField(session()), "        ");
}

TEST_F(PageFrames, FramedPrintoutWritesItsPartsInOrder) {
    // Each control string gets a visible marker, so the file shows where it was sent.
    setControlString(kStartOfPrinting, "[S]");
    setControlString(kEndOfPrinting, "[E]");
    setControlString(kStartOfNewPage, "[N]\f");
    setControlString(kStartOfHeader, "[H");
    setControlString(kEndOfHeader, "H]");
    setControlString(kStartOfFooter, "[F");
    setControlString(kEndOfFooter, "F]");
    g_linkCrc[0] = 0xBE;
    g_linkCrc[1] = 0xEF;
    setLinkedProgramState(1);
    // The digit after '#' picks the field: #1 is the block number, #2 the block name and #5 the
    // page number. With page 7 in three places, "Page #5" becomes "Page   7".
    writeTemplate("KPF", 60, {"\xDA\xC4\xC4\xBF Project #0 Block #1 #2", "\xC0\xC4\xC4\xD9 Page #5 CRC #6"});
    writeTemplate("FUS", 60, {"\xC4\xC4\xC4 printed #4"});
    selectFile("FRAME.PRN");
    ASSERT_EQ(startPrintJob(session()), 1);
    EXPECT_EQ(session().headerLines, 2);
    EXPECT_EQ(session().footerLines, 1);
    EXPECT_EQ(session().headerWidth, 60);
    const int16_t window = pageWindow(70, 12);
    ASSERT_GE(window, 0);
    EXPECT_EQ(printPageHeader(window, &block_, session(), 7), 1);
    EXPECT_EQ(win_writeText(window, 2, 5, kAttrWindow, "body of the page"), 1);
    EXPECT_EQ(printPageFooter(window, &block_, session(), 7), 1);
    win_close(window);
    EXPECT_EQ(printNewPage(), 1);
    EXPECT_EQ(printEndOfJob(), 1);
    // The output is closed before the file is read back, so that everything still buffered is in
    // it.
    EXPECT_EQ(closeOutput(), 1);
    const std::string printed = testing_support::readFile(dir.file("FRAME.PRN"));
    testing_support::expectPrintGolden("FRAMEPAGE.PRN", printed);
    // The parts in their order.
    size_t at = 0;
    for (const char* part : {"[S]", "[H", "Project PROJ", "OB012 MOTORS", "Page   7 CRC BEEF", "H]",
                             "body of the page", "[F", "printed 07.03.2026 09:05", "F]", "[N]\f",
                             "[E]"}) {
        // Each search starts behind the previous match, so a part that is present but too early
        // fails as well. After the loop the position must equal the file size, which proves that
        // nothing follows "[E]".
        const size_t found = printed.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found + std::strlen(part);
    }
    EXPECT_EQ(at, printed.size());
    EXPECT_EQ(lastMessageNumber(), 0);
}

TEST_F(PageFrames, WideTemplateInANarrowWindowPrintsItsFirstColumns) {
    writeTemplate("KPF", 132, {std::string(132, 'x')});
    // No footer template is written in this test, so the footer is switched off before the job
    // starts.
    session().hardcopyFooter = 0;
    selectFile("WIDE.PRN");
    ASSERT_EQ(startPrintJob(session()), 1);
    const int16_t window = pageWindow(80, 10);
    EXPECT_EQ(printPageHeader(window, nullptr, session(), 1), 1);
    win_close(window);
    EXPECT_EQ(printEndOfJob(), 1);
    EXPECT_EQ(closeOutput(), 1);
    // The header's top line is moved to line 1 before its first character.
    EXPECT_EQ(testing_support::readFile(dir.file("WIDE.PRN")), "\r\n" + std::string(80, 'x'));
}

// The header starts on the page's second line whatever its first cell
// holds, and every template line stays one printed line: a field at the
// start of the first line is printed on that line with the rest of it.
TEST_F(PageFrames, HeaderStartingWithAFieldKeepsItsFirstLineWhole) {
    session().hardcopyFooter = 0;
    // Template lines are printed over their full width, trailing blanks included, so the expected
    // text is filled up to the 60 columns of the template.
    const auto padded = [](std::string text) {
        text.resize(60, ' ');
        return text;
    };
    const struct {
        const char* file;
        std::vector<std::string> lines;
        std::vector<std::string> printed;
    } cases[] = {
        {"FIELD.PRN", {"#1 listing", "#5 of the block"}, {"OB012 listing", "  7 of the block"}},
        {"PLAIN.PRN", {"Block #1 listing", "page #5"}, {"Block OB012 listing", "page   7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Overwrites the header template of the previous case; the following startPrintJob loads
        // the new one.
        writeTemplate("KPF", 60, c.lines);
        selectFile(c.file);
        ASSERT_EQ(startPrintJob(session()), 1);
        const int16_t window = pageWindow(80, 10);
        EXPECT_EQ(printPageHeader(window, &block_, session(), 7), 1);
        EXPECT_EQ(win_getTop(window), 1);
        // A body line written below the header follows it on the page.
        EXPECT_EQ(win_writeText(window, 0, 3, kAttrWindow, "body"), 1);
        win_close(window);
        EXPECT_EQ(printEndOfJob(), 1);
        EXPECT_EQ(closeOutput(), 1);
        EXPECT_EQ(testing_support::readFile(dir.file(c.file)),
                  "\r\n" + padded(c.printed[0]) + "\r\n" + padded(c.printed[1]) + "\r\n\r\nbody");
    }
}

TEST_F(PageFrames, HeaderSwitchedOffPrintsNothing) {
    session().hardcopyHeader = 0;
    session().hardcopyFooter = 0;
    selectFile("OFF.PRN");
    ASSERT_EQ(startPrintJob(session()), 1);
    EXPECT_EQ(session().headerLines, 0);
    // A value other than 0 shows that printPageHeader resets the line count even with the header
    // switched off.
    g_printLine = 5;
    const int16_t window = pageWindow(80, 10);
    EXPECT_EQ(printPageHeader(window, nullptr, session(), 1), 1);
    EXPECT_EQ(g_printLine, 0);
    EXPECT_EQ(printPageFooter(window, nullptr, session(), 1), 1);
    EXPECT_EQ(g_printBufferCount, 0);
    // A window that does not exist.
    session().hardcopyHeader = 1;
    // With the header switched on again, the invalid window is reported as 0 instead of the 1 that
    // a switched-off header returns.
    EXPECT_EQ(printPageHeader(29, nullptr, session(), 1), 0);
    win_close(window);
}

TEST_F(PageFrames, SeparateBlockPagesFollowsItsConditions) {
    setControlString(kEndOfFooter, "F]");
    selectFile("SEP.PRN");
    writeTemplate("KPF", 60, {"h"});
    writeTemplate("FUS", 60, {"f"});
    ASSERT_EQ(startPrintJob(session()), 1);
    // The page ends only if several blocks are printed, the first one is no longer pending and the
    // footer is off. Each of the other rows breaks at least one of these conditions.
    const struct {
        uint16_t flags;
        uint16_t footer;
        bool ends;
    } cases[] = {
        {kPrintSeveralBlocks, 0, true},
        {kPrintSeveralBlocks | kPrintFirstBlockPending, 0, false},
        {kPrintSeveralBlocks, 1, false},
        {0, 0, false},
        {kPrintFirstBlockPending, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " footer " << c.footer);
        g_printLine = 9;
        // Bytes from earlier cases stay in the buffer, so only the growth is compared. The
        // expected 2 matches the length of "F]", the one control string set here.
        const int16_t before = g_printBufferCount;
        session().printRunFlags = c.flags;
        session().hardcopyFooter = c.footer;
        separateBlockPages(session());
        EXPECT_EQ(g_printBufferCount - before, c.ends ? 2 : 0);
        EXPECT_EQ(g_printLine, c.ends ? 0 : 9);
    }
}

TEST_F(PageFrames, MissingTemplateIsMadeFromTheDefaultOnYes) {
    testing_support::copyListTemplate(dir.path());
    session().hardcopyFooter = 0;
    // No: no printout, nothing made, nothing opened.
    selectFile("NO.PRN");
    // Yes is preselected, so declining takes two keys while accepting takes Enter alone. The No
    // case has to run first: once Yes has created PROJ.KPF, the template is no longer missing.
    feedKeys({kNo, kEnter});
    EXPECT_EQ(startPrintJob(session()), 0);
    EXPECT_TRUE(allKeysTaken());
    EXPECT_NE(waitScreens.at(0).find("The project has no page header."), std::string::npos);
    EXPECT_FALSE(plat::fileExists(projectDirectory() + "/PROJ.KPF"));
    EXPECT_FALSE(plat::fileExists(dir.file("NO.PRN")));
    // Yes (the default): made from JEZKX.TXT, and the printout starts.
    selectFile("YES.PRN");
    feedKeys({kEnter});
    EXPECT_EQ(startPrintJob(session()), 1);
    const std::string made = testing_support::readFile(projectDirectory() + "/PROJ.KPF");
    ASSERT_EQ(made.size(), 2148u);
    testing_support::expectPrintGolden("DEFAULT.KPF", made);
    EXPECT_EQ(session().headerWidth, 132);
    EXPECT_EQ(session().headerLines, 3);
    EXPECT_EQ(closeOutput(), 1);
}

TEST_F(PageFrames, UnreadableTemplateStaysUntouched) {
    // The default text is available here, so the test also shows that a damaged template is not
    // replaced from it.
    testing_support::copyListTemplate(dir.path());
    const struct {
        const char* file;
        uint16_t message;
    } cases[] = {
        {"PROJ/PROJ.FUS", msg::kFooterFileNotRead},
        {"PROJ/PROJ.KPF", msg::kHeaderFileNotRead},
    };
    writeTemplate("KPF", 60, {"h"});
    writeTemplate("FUS", 60, {"f"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears the message of the previous case, so the number checked below comes from this
        // one.
        clearMessageLines();
        const std::string damaged(300, '\x01');
        dir.write(c.file, damaged);
        selectFile("NONE.PRN");
        // No keys are supplied: unlike a missing template, an unreadable one is refused with a
        // message and without a question.
        feedKeys({});
        EXPECT_EQ(startPrintJob(session()), 0);
        EXPECT_EQ(lastMessageNumber(), c.message);
        EXPECT_EQ(testing_support::readFile(dir.file(c.file)), damaged);
        EXPECT_FALSE(plat::fileExists(dir.file("NONE.PRN")));
        // Restores a readable template so that the next case fails only on its own file. The
        // pointer skips to the last three characters: in "PROJ/PROJ.FUS" offset 10 leaves "FUS".
        writeTemplate(c.file + std::strlen(c.file) - 3, 60, {"x"});
    }
}

}  // namespace
