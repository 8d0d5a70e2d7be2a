// The ladder printout: blocks printed in ladder diagram through the real
// print channel into a PrintCapture (pages of 70 lines and 132 columns,
// a page header of 3 lines and a footer of 2), compared with golden
// printouts written by hand from the layout rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "ladderrender.h"
#include "platform/codepage.h"
#include "lang/lang.h"
#include "print/messages.h"
#include "print/pageframe.h"
#include "print/print.h"
#include "print/printchannel.h"
#include "printcapture.h"
#include "printout.h"
#include "blockfiles.h"
#include "programkind.h"
#include "shell/shell.h"
#include "stlblock.h"
#include "ui/ui.h"

namespace {

using namespace testing_support;

class LadderPrint : public LadderRenderFixture {
protected:
    void SetUp() override {
        LadderRenderFixture::SetUp();
        applyOperandTables(kSt);
        pages_.begin(session(), 132, 70);
        setSessionControlString(session(), kStartOfNewPage, "");
        session().hardcopyComments = 1;
        session().longTextDisplay = 1;
        writeProjectFile("PROJ.KPF", pageTemplateBytes(session(), {"LADDER PRINTOUT          page #5", "", std::string(60, '=')}));
        writeProjectFile("PROJ.FUS", pageTemplateBytes(session(), {std::string(60, '-'), "end of page #5"}));
    }
    void TearDown() override {
        pages_.end(session());
        setPrintOutputOpener({});
        clearMessageLines();
        // The operand tables of the fail-safe kind, which the other ladder
        // tests take.
        applyOperandTables(kFs);
        LadderRenderFixture::TearDown();
    }
    // Prints the block (first 0) or the range into a capture: the result,
    // the lines in `printed` and the bytes in `raw`.  With `failAt`, the
    // capture refuses its writes and the channel's buffer is filled so that
    // it overflows at the byte of that offset of the printout: the step
    // that puts that byte fails (`refused` counts the writes tried).
    uint16_t print(uint16_t first = 0, uint16_t last = 9999, uint16_t width = 132,
                   std::optional<size_t> failAt = std::nullopt) {
        EXPECT_EQ(loadPageFrames(session()), 1);
        PrintCapture capture(session());
        EXPECT_TRUE(capture.started());
        if (failAt) {
            capture.record->failWrites = true;
            bool filled = true;
            for (size_t i = *failAt; i < static_cast<size_t>(kPrintBufferSize); ++i)
                filled = filled && printChar('x') == 1;
            EXPECT_TRUE(filled);
        }
        uint16_t handle = 0x600;
        EXPECT_EQ(setwindow(&handle, g_colorEditorPassive, 0, g_colorEditorPassive, 0, 1, static_cast<int16_t>(width),
                            static_cast<int16_t>(session().pageLength)),
                  1);
        const uint16_t result = ladPrintBlock(static_cast<int16_t>(handle), context(), tables(), view, first, last);
        refused = capture.record->refused;
        win_close(static_cast<int16_t>(handle));
        printed = capture.finish();
        raw = capture.record->all();
        return result;
    }
    void comment(int s, const char* text) {
        ASSERT_EQ(writeSegmentComment(0, static_cast<int16_t>(s), 0, text, context(), session()), 1);
    }
    std::string joined() const {
        std::string all;
        for (const std::string& line : printed) all += plat::cp850ToUtf8(line) + "\n";
        return all;
    }

    // Three segments: a series rung, a single contact and a box rung, with
    // comments on the first two and allocated operands in the first two.
    void threeSegments() {
        put(stlBody({"*** 1", "L E 1.0", "U E 1.1", "= A 2.0", "*** 2", "L E 1.0", "= A 2.1", "*** 3", "L MW 10.0",
                     "+", "T MW 12.0", "BE"}));
        addEntry("U E 1.0", "START", "Start button");
        addEntry("= A 2.0", "LAMP");
        comment(at(0), "First segment: the lamp.");
        comment(at(4),
                "Second segment. A longer comment that the printout wraps onto more than one line of the page "
                "because it is long.");
    }

    // Segment 1: `rungs` rungs of operands without tags; segment 2: one
    // rung of three operands (tagged by twoSegmentTags), then BE.  Each
    // segment has a comment of one line.
    void twoSegmentTags() {
        addEntry("U E 1.0", "START", "Start button");
        addEntry("U E 1.1", "STOP", "Stop button");
        addEntry("= A 2.0", "LAMP");
    }
    void twoSegments(int rungs) {
        std::vector<const char*> texts = {"*** 1"};
        for (int i = 0; i < rungs; ++i) {
            texts.push_back("L E 3.0");
            texts.push_back("= A 3.1");
        }
        for (const char* text : {"*** 2", "L E 1.0", "U E 1.1", "= A 2.0", "BE"}) texts.push_back(text);
        put(stlBody(texts));
        comment(at(0), "Filler rungs.");
        comment(at(1 + 2 * rungs), "The lamp.");
    }

    ProgramKind kind_{kSt};
    std::vector<std::string> printed;
    std::string raw;  // the bytes of the printout as the output took them
    int refused = 0;

private:
    ProjectFilePages pages_;
};


TEST_F(LadderPrint, WholeBlockWithCommentsAndOperandLists) {
    threeSegments();
    EXPECT_EQ(print(), 1u);
    expectPrintGolden("ladprint_block.txt", joined());
}

// Segment 2 would fit the rest of page 1 were it not for the lines its
// measure counts for what is left out: two comment lines with the comment
// option off, one operand-list line with the long texts off.  Either count
// makes it begin page 2.
TEST_F(LadderPrint, OptionsLeaveOutCommentsAndListsButTheirLinesCount) {
    const struct {
        const char* golden;
        int rungs;
        uint16_t comments, longTexts;
    } cases[] = {
        {"ladprint_nocomments.txt", 8, 0, 1},
        {"ladprint_nolists.txt", 9, 1, 0},
    };
    twoSegmentTags();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        twoSegments(c.rungs);
        session().hardcopyComments = c.comments;
        session().longTextDisplay = c.longTexts;
        EXPECT_EQ(print(), 1u);
        expectPrintGolden(c.golden, joined());
        EXPECT_EQ(session().longTextDisplay, c.longTexts);
    }
}

TEST_F(LadderPrint, RangeOfOneSegment) {
    threeSegments();
    // The second segment: from its segment statement to the statement
    // before the third.
    EXPECT_EQ(print(static_cast<uint16_t>(at(4)), static_cast<uint16_t>(at(6))), 1u);
    const std::string all = joined();
    EXPECT_NE(all.find("Segment  02"), std::string::npos);
    EXPECT_EQ(all.find("Segment  01"), std::string::npos);
    EXPECT_EQ(all.find("Segment  03"), std::string::npos);
    const size_t comment = all.find("Second segment.");
    const size_t rung = all.find("A  02.01");
    const size_t list = all.find(std::string(75, '*'));
    const size_t footer = all.find("end of page   1");
    ASSERT_NE(comment, std::string::npos);
    EXPECT_LT(comment, rung);
    EXPECT_LT(rung, list);
    EXPECT_LT(list, footer);
    expectPrintGolden("ladprint_range.txt", all);
}

TEST_F(LadderPrint, BlocksThatCannotBePrinted) {
    // A page window of 9 columns: 515 and nothing printed.
    threeSegments();
    EXPECT_EQ(print(0, 9999, 9), 0u);
    EXPECT_EQ(lastMessageNumber(), msg::kLadPageTooNarrow);
    EXPECT_EQ(joined().find("PB005"), std::string::npos);
    // A block the scan refuses (eight contacts in series): 2, statement
    // list chosen, nothing printed, the long-text flag as it was.
    clearMessageLines();
    put(stlBody({"L E 1.0", "U E 1.1", "U E 1.2", "U E 1.3", "U E 1.4", "U E 1.5", "U E 1.6", "U E 1.7", "= A 2.0"}));
    session().chosenPresentation = 3;
    EXPECT_EQ(print(), 2u);
    EXPECT_EQ(session().chosenPresentation, 1);
    EXPECT_EQ(session().longTextDisplay, 1);
    EXPECT_EQ(joined().find("LADDER PRINTOUT"), std::string::npos);
}

TEST_F(LadderPrint, EscAsksWhetherToStop) {
    threeSegments();
    // No: the printout goes on to its footer.
    feedKeys({keys::kNo, keys::kEnter});
    pushKey(kKeyEsc);
    EXPECT_EQ(print(), 1u);
    ASSERT_FALSE(waitScreens.empty());
    EXPECT_NE(waitScreens.front().find("[Y]"), std::string::npos) << "answered yes by default";
    EXPECT_NE(joined().find("end of page   1"), std::string::npos);
    // Yes: it stops at once, without a footer.
    feedKeys({keys::kEnter});
    pushKey(kKeyEsc);
    EXPECT_EQ(print(), 0u);
    EXPECT_EQ(joined().find("end of page   1"), std::string::npos);
    // A main-menu hotkey asks the same and, answered yes, is the result.
    feedKeys({keys::kYes, keys::kEnter});
    pushKey(kKeyAltD);
    EXPECT_EQ(print(), mainMenuHotkey(static_cast<int16_t>(kKeyAltD)));
    EXPECT_EQ(joined().find("end of page   1"), std::string::npos);
}

// The index of the first printed line that holds the text, from `from` on;
// -1 when none does.
int lineOf(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (plat::cp850ToUtf8(lines[static_cast<size_t>(i)]).find(text) != std::string::npos) return i;
    return -1;
}

int countBetween(const std::vector<std::string>& lines, const std::string& text, int from, int to) {
    int n = 0;
    for (int i = std::max(from, 0); i < to && i < static_cast<int>(lines.size()); ++i)
        if (plat::cp850ToUtf8(lines[static_cast<size_t>(i)]).find(text) != std::string::npos) ++n;
    return n;
}

TEST_F(LadderPrint, ASegmentLongerThanAPageStartsAPageAndRunsAcrossTheBreak) {
    // Segment 2: 20 rungs of five rows each, about a page and a half.
    std::vector<const char*> texts = {"*** 1", "L E 1.0", "= A 2.0", "*** 2"};
    for (int i = 0; i < 20; ++i) {
        texts.push_back("L E 1.1");
        texts.push_back("= A 2.1");
    }
    texts.push_back("BE");
    put(stlBody(texts));
    session().longTextDisplay = 0;
    EXPECT_EQ(print(), 1u);
    const int end1 = lineOf(printed, "end of page   1");
    const int end2 = lineOf(printed, "end of page   2");
    const int segment2 = lineOf(printed, "Segment  02");
    ASSERT_GT(end1, 0);
    ASSERT_GT(end2, end1);
    // A fresh page: the segment row is the first line behind page 2's
    // header, and page 1 holds nothing of it.
    EXPECT_EQ(lineOf(printed, "=====", end1), segment2 - 2);
    EXPECT_EQ(countBetween(printed, "A  02.01", 0, end1), 0);
    // Across the break: its rungs on pages 2 and 3, each rung whole.
    EXPECT_GT(countBetween(printed, "A  02.01", end1, end2), 10);
    EXPECT_GT(countBetween(printed, "A  02.01", end2, static_cast<int>(printed.size())), 0);
    EXPECT_EQ(countBetween(printed, "A  02.01", end1, end2), countBetween(printed, "(=)", end1, end2));
    expectPrintGolden("ladprint_longsegment.txt", joined());
}

// A block whose last row takes the page's last line: the operand list that
// the long texts leave out has nothing to print and begins no page.
TEST_F(LadderPrint, AListWithNothingToPrintBeginsNoPage) {
    std::vector<const char*> texts = {"*** 1"};
    for (int i = 0; i < 14; ++i) {
        texts.push_back("L E 1.1");
        texts.push_back("= A 2.1");
    }
    texts.push_back("BE");
    put(stlBody(texts));
    session().longTextDisplay = 0;
    EXPECT_EQ(print(), 1u);
    // The segment fills page 2 down to its last line, the box of BE (a
    // page behind the first begins on the line that ends the footer).
    ASSERT_EQ(printed.size(), 139u);
    std::string bottom = "└";
    for (int i = 0; i < 47; ++i) bottom += "─";
    EXPECT_EQ(plat::cp850ToUtf8(printed[134]), bottom + "┘");
    EXPECT_EQ(plat::cp850ToUtf8(printed[138]), "end of page   2");
}

TEST_F(LadderPrint, ACallBoxThatDoesNotFitMovesToTheNextPage) {
    writeCalledBlock("FB002", 0x4002, false,
                     {parameterDeclaration(1, 1, "IN1"), parameterDeclaration(1, 1, "IN2"),
                      parameterDeclaration(1, 2, "OT1"), parameterDeclaration(1, 2, "OT2"),
                      parameterDeclaration(4, 2, "OT3")});
    // A segment longer than a page: it begins page 2, where 12 rungs in
    // front of the call bring it near the page's end; there the box's 8 + 3
    // lines no longer fit.
    std::vector<const char*> texts = {"*** 1"};
    for (int i = 0; i < 12; ++i) {
        texts.push_back("L E 1.1");
        texts.push_back("= A 2.1");
    }
    texts.push_back("CAL FB 2");
    texts.push_back("BE");
    put(stlBody(texts));
    readCall(at(25), "FB002");
    // IN1, IN2 on the left, OT1 to OT3 on the right.
    const std::pair<const char*, const char*> operands[] = {
        {"E", "E  1.0"}, {"E", "E  1.1"}, {"A", "A  2.0"}, {"A", "A  2.1"}, {"AW", "AW 4.0"}};
    for (int i = 0; i < 5; ++i) setParameter(at(27 + i), operands[i].first, operands[i].second);
    session().longTextDisplay = 0;
    EXPECT_EQ(print(), 1u);
    const int top = lineOf(printed, "┌─────┴─────┐") >= 0 ? lineOf(printed, "┌─────┴─────┐") : lineOf(printed, "┌───────────┐");
    const int bottom = lineOf(printed, "└───────────┘", top);
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom, top);
    // The page the box begins: its header two lines above the box; the
    // page before ends with the rungs and blank lines, the box whole on its
    // page.
    const int header = lineOf(printed, "=====", top - 2);
    EXPECT_EQ(header, top - 2);
    const int pageEnd = lineOf(printed, "end of page", top);
    EXPECT_LT(bottom, pageEnd);
    const int previousEnd = pageEnd - 69;
    EXPECT_NE(plat::cp850ToUtf8(printed[static_cast<size_t>(previousEnd)]).find("end of page"), std::string::npos);
    EXPECT_EQ(plat::cp850ToUtf8(printed[static_cast<size_t>(previousEnd - 2)]), "");
    EXPECT_EQ(plat::cp850ToUtf8(printed[static_cast<size_t>(previousEnd - 3)]), "");
    expectPrintGolden("ladprint_callbox.txt", joined());
}

// A page header, page footer, ladder row or operand-list line whose write
// fails ends the printout with 0, the failure reported once.
TEST_F(LadderPrint, AFailedPrintStepGivesZero) {
    threeSegments();
    session().pageLength = 40;
    EXPECT_EQ(print(), 1u);
    const std::string plain = raw;
    const size_t secondPage = plain.find("end of page   1");
    const struct {
        const char* what;
        size_t at;
    } places[] = {
        {"first page header", plain.find("LADDER PRINTOUT")},
        {"page footer", plain.find(std::string(60, '-'))},
        {"next page header", plain.find("LADDER PRINTOUT", secondPage)},
        {"ladder row", plain.find("A  02.01")},
        {"operand list", plain.find("*  E  01.00")},
        {"last footer", plain.rfind("end of page")},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        ASSERT_NE(place.at, std::string::npos);
        clearMessageLines();
        EXPECT_EQ(print(0, 9999, 132, place.at), 0u);
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(lastMessageNumber(), msg::kPrintingFailed);
    }
}

TEST_F(LadderPrint, WithoutItsPageWindowNothingIsPrinted) {
    threeSegments();
    PrintCapture capture(session());
    EXPECT_EQ(ladPrintBlock(25, context(), tables(), view, 0, 9999), 0);
    EXPECT_EQ(plat::cp850ToUtf8(capture.record->all()).find("PB005"), std::string::npos);
}

}  // namespace
