// The standard printer in folder mode: the print queue's jobs land in a
// folder as PDF files, which poppler's tools read back: pages, text, fonts
// and the picture of the line-drawing characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "print/print.h"
#include "print/messages.h"
#include "print/printchannel.h"
#include "printout.h"
#include "ui/ui.h"

namespace {

using testing_support::ScopedEnv;

TEST(StandardPrinterLayout, FitsThePageOnA4) {
    const struct {
        uint16_t pageLength, headerLines, pageWidth;
        int rows, fontHeight, charWidth, left, top, linesPerSheet;
    } cases[] = {
        // 70 + 3 + 7 = 80 rows are fewer than 92.
        {70, 3, 132, 92, -181, 82, 820, 543, 89},
        {90, 3, 132, 100, -166, 82, 820, 498, 97},
        {70, 0, 80, 92, -181, 90, 900, 543, 89},   // 90 twips fit: unchanged
        {85, 0, 110, 92, -181, 90, 900, 543, 89},  // 11762 / 120 = 98: still 90
        {85, 0, 121, 92, -181, 89, 890, 543, 89},  // 11762 / 131: narrower
        {70, 3, 200, 92, -181, 56, 560, 543, 89},  // 11762 / 210
        {120, 10, 132, 137, -121, 82, 820, 363, 134},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageLength << "+" << c.headerLines << " x "
                                        << c.pageWidth);
        const StandardPrinterLayout l = standardPrinterLayout(c.pageLength, c.headerLines, c.pageWidth);
        EXPECT_EQ(l.sheetWidth, 11906);
        EXPECT_EQ(l.sheetHeight, 16838);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.fontHeight, c.fontHeight);
        EXPECT_EQ(l.charWidth, c.charWidth);
        EXPECT_EQ(l.left, c.left);
        EXPECT_EQ(l.top, c.top);
        EXPECT_EQ(l.right, 11906 - 144);
        EXPECT_EQ(l.bottom, 16838 - 144);
        EXPECT_EQ(l.linesPerSheet, c.linesPerSheet);
        // The page's width fits between the margins.
        EXPECT_LE(l.left + c.pageWidth * l.charWidth, l.right);
    }
}

class StandardPrinter : public testing_support::PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        std::filesystem::create_directories(jobs());
        folder_ = std::make_unique<ScopedEnv>("ZLKVG_PRINT_DIR", jobs());
    }
    void TearDown() override {
        PrintFixture::TearDown();
        folder_.reset();
    }
    std::string jobs() const { return dir.file("jobs"); }
    std::vector<std::string> jobFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(jobs()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string job(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/job-%04d.pdf", n);
        return jobs() + name;
    }
    // Opens the standard printer and starts the job.
    void start() {
        ASSERT_EQ(openOutput(kPrintToStandardPrinter, "Standard"), 1);
        ASSERT_EQ(g_printHandle, kQueueHandle);
        ASSERT_EQ(startPrinterJob(session()), 1);
    }
    static void line(const std::string& text) {
        ASSERT_EQ(printText(200, text.c_str(), 1), 1);
        ASSERT_EQ(printNewLine(), 1);
    }

private:
    std::unique_ptr<ScopedEnv> folder_;
};

TEST_F(StandardPrinter, FormFeedsEndPagesAndEscapesVanish) {
    setControlString(kStartOfPrinting, "\x1B(s0p12H");
    setControlString(kEndOfPrinting, "\x1B" "E");
    start();
    line("first page");
    line("Gr\x94\xE1" "e \x9C 5");  // code page 850 letters and signs
    ASSERT_EQ(printChar(kFormFeed), 1);
    ASSERT_EQ(printChar(kFormFeed), 1);  // nothing held: no blank page
    line("second page");
    ASSERT_EQ(sendPrinterString("\x02\x0C\x0C"), 1);  // a string's form feeds end pages too
    line("third page");
    ASSERT_EQ(printEndOfJob(), 1);
    ASSERT_EQ(closeOutput(), 1);
    EXPECT_EQ(lastMessageNumber(), 0);

    ASSERT_EQ(jobFiles(), std::vector<std::string>{"job-0001.pdf"});
    EXPECT_EQ(testing_support::pdfPageCount(job(1)), 3);
    const char* texts[] = {"first page", "second page", "third page"};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const std::string text = testing_support::pdfText(job(1), page);
        EXPECT_NE(text.find(texts[page - 1]), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1B'), std::string::npos);
        EXPECT_EQ(text.find("12H"), std::string::npos);
    }
    EXPECT_NE(testing_support::pdfText(job(1), 1).find("Gr\u00F6\u00DFe \u00A3 5"), std::string::npos);
    EXPECT_NE(testing_support::pdfInfo(job(1)).find("ZLKVG-NT: Printing"), std::string::npos);
    // The text is in DejaVu Sans Mono, embedded.
    const std::string fonts = testing_support::pdfFonts(job(1));
    bool embedded = false;
    for (size_t at = 0; (at = fonts.find("DejaVuSansMono", at)) != std::string::npos; ++at) {
        const std::string row = fonts.substr(at, fonts.find('\n', at) - at);
        if (row.find(" yes ") != std::string::npos) embedded = true;
    }
    EXPECT_TRUE(embedded) << fonts;
}

TEST_F(StandardPrinter, PrintoutThatFlushesNothingMakesNoJob) {
    setControlString(kStartOfPrinting, "\x1B@");
    start();
    ASSERT_EQ(printChar(kFormFeed), 1);
    ASSERT_EQ(printEndOfJob(), 1);
    EXPECT_EQ(closeOutput(), 1);
    EXPECT_TRUE(jobFiles().empty());
}

TEST_F(StandardPrinter, EachOpeningIsOneDocument) {
    for (const char* text : {"one", "two"}) {
        start();
        line(text);
        ASSERT_EQ(closeOutput(), 1);
    }
    EXPECT_EQ(jobFiles(), (std::vector<std::string>{"job-0001.pdf", "job-0002.pdf"}));
    EXPECT_NE(testing_support::pdfText(job(2)).find("two"), std::string::npos);
}

// The page ends of a printout end sheets whatever the printer file's
// strings hold: a new page and the end of a footer with empty strings (no
// printer file), and a new page whose string holds a form feed, which
// makes no blank sheet behind it.
TEST_F(StandardPrinter, EveryPageEndOfThePrintoutEndsASheet) {
    start();
    line("first page");
    ASSERT_EQ(printNewPage(), 1);
    line("second page");
    ASSERT_EQ(printFooterEnd(session()), 1);
    line("third page");
    setControlString(kStartOfNewPage, "\x0C");
    ASSERT_EQ(startPrinterJob(session()), 1);  // takes the new-page string
    line("still the third page");
    ASSERT_EQ(printNewPage(), 1);
    ASSERT_EQ(printNewPage(), 1);  // nothing held: no blank sheet
    line("fourth page");
    ASSERT_EQ(closeOutput(), 1);
    ASSERT_EQ(testing_support::pdfPageCount(job(1)), 4);
    const char* texts[] = {"first page", "second page", "still the third page", "fourth page"};
    for (int page = 1; page <= 4; ++page)
        EXPECT_NE(testing_support::pdfText(job(1), page).find(texts[page - 1]), std::string::npos) << page;
    // The line printed before the job took its new-page string is a line
    // of the third sheet, above the line printed after: taking the string
    // ends no sheet.
    std::vector<std::string> third;
    std::istringstream lines(testing_support::pdfText(job(1), 3));
    for (std::string row; std::getline(lines, row);) {
        const size_t first = row.find_first_not_of(" \f");
        const size_t last = row.find_last_not_of(" \f");
        if (first != std::string::npos) third.push_back(row.substr(first, last - first + 1));
    }
    const auto own = std::find(third.begin(), third.end(), "third page");
    ASSERT_NE(own, third.end()) << testing::PrintToString(third);
    EXPECT_NE(std::find(own, third.end(), "still the third page"), third.end()) << testing::PrintToString(third);
}

// A page of more lines than the sheet has rows (a printout that overruns
// its page) stays one sheet: it is drawn smaller, every line on it.
TEST_F(StandardPrinter, APageLongerThanTheSheetStaysOneSheet) {
    start();
    for (int n = 1; n <= 150; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "line %03d", n);
        line(text);
    }
    ASSERT_EQ(closeOutput(), 1);
    ASSERT_EQ(testing_support::pdfPageCount(job(1)), 1);
    const std::string sheet = testing_support::pdfText(job(1), 1);
    for (const char* text : {"line 001", "line 089", "line 090", "line 150"})
        EXPECT_NE(sheet.find(text), std::string::npos) << text;
}

TEST_F(StandardPrinter, LineDrawingCharactersJoin) {
    start();
    line(std::string(20, '\xC4'));  // row 0: a run of horizontal lines
    for (int row = 1; row <= 5; ++row) line(std::string(10, ' ') + '\xB3');
    line(std::string(10, '\xC4') + '\xC5' + std::string(9, '\xC4'));  // row 6: a crossing
    ASSERT_EQ(closeOutput(), 1);

    const StandardPrinterLayout l = standardPrinterLayout(70, 0, 132);
    const int cw = l.charWidth, ch = -l.fontHeight;
    const auto picture =
        testing_support::pdfPicture(job(1), 1, 288, l.left, l.top, 21 * cw, 8 * ch);
    ASSERT_GT(picture.width, 0);
    const int dark = 128, light = 200;
    const double middle = cw * 10 + cw / 2.0;
    // Every pixel along the runs, across the cells' edges, is ink; the
    // runs' own ends are left a pixel's room.
    const int end = 6;
    for (int x = end; x < 20 * cw - end; ++x) {
        ASSERT_LT(picture.darkestNear(x, ch / 2.0, 0, 2), dark) << "row 0 at " << x;
        ASSERT_LT(picture.darkestNear(x, 6 * ch + ch / 2.0, 0, 2), dark) << "row 6 at " << x;
    }
    for (int y = ch + end; y < 7 * ch - end; ++y)
        ASSERT_LT(picture.darkestNear(middle, y, 2, 0), dark) << "column 10 at " << y;
    // Nothing between the lines: above the vertical run, beside it, and
    // right of the runs.
    EXPECT_GT(picture.darkestNear(middle, ch * 0.8, 2, 2), light);
    EXPECT_GT(picture.darkestNear(middle - cw, 3 * ch, 2, 2), light);
    EXPECT_GT(picture.darkestNear(20 * cw + cw / 2.0, ch / 2.0, 2, 2), light);
}

TEST_F(StandardPrinter, FolderThatCannotBeWrittenGives125) {
    ScopedEnv folder("ZLKVG_PRINT_DIR", dir.file("no-such-folder"));
    start();
    line("lost");
    EXPECT_EQ(closeOutput(), 0);
    EXPECT_EQ(lastMessageNumber(), msg::kPrintingFailed);
    EXPECT_EQ(g_printHandle, -1);
    EXPECT_EQ(g_printJobOpen, 0);
}

}  // namespace
