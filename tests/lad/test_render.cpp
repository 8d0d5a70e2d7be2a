// The ladder renderer: grid rows, written by hand or built by the scan,
// drawn into a window of the window library on a MemoryConsole and read
// back as characters and attributes.  The expected lines are written from
// the layout rules: pair k at columns 10k (junction) and 10k + 1 to
// 10k + 9 (element), boxes, call boxes and lists at their fixed columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bussummary.h"
#include "buscfg/buscfg.h"
#include "lad/grid.h"
#include "lad/messages.h"
#include "lad/render.h"
#include "ladderrender.h"
#include "lang/lang.h"
#include "platform/codepage.h"
#include "programkind.h"
#include "stlblock.h"
#include "ui/message.h"
#include "ui/ui.h"

namespace {

using testing_support::stl;
using testing_support::stlBody;

class LadderRender : public testing_support::LadderRenderFixture {
protected:
    void SetUp() override {
        LadderRenderFixture::SetUp();
        applyOperandTables(testing_support::kFs);
    }
    // Draws the whole window from grid row 0.
    uint16_t drawAll(uint16_t colourMode = 0) {
        tables().firstLine = 0;
        return ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, colourMode);
    }
    // The characters of row r from column `from` on (UTF-8), `count`
    // characters (code points).
    std::string cells(int r, int from, int count) const {
        std::string text;
        for (int x = from; x < from + count && x < 80; ++x) {
            const char c = static_cast<char>(console.cellAt(static_cast<int16_t>(x), static_cast<int16_t>(r)).ch);
            text += plat::cp850ToUtf8(std::string(1, c));
        }
        return text;
    }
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

    testing_support::ProgramKind kind_{testing_support::kFs};
};

std::string n(int count, const char* piece) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The junction at cell 2 (column 10) of row 1 takes its character from its
// four neighbours: up (row 0), right (cell 3), down (row 2), left (cell 1).
TEST_F(LadderRender, JunctionsFollowTheirFourNeighbours) {
    put(stlBody({"U E 1.0"}));
    const char* bySum[16] = {"─", "│", "─", "└", "│", "│", "┌", "├", "─", "┘", "─", "┴", "┐", "┤", "┬", "┼"};
    for (int sum = 0; sum < 16; ++sum) {
        SCOPED_TRACE(sum);
        std::string rows = "1: . " + std::string(sum & 8 ? "176" : ".") + " 151 " + (sum & 2 ? "176" : ".") + "\n";
        if (sum & 1) rows = "0: . . 151\n" + rows;
        if (sum & 4) rows += "2: . . 151\n";
        grid(rows);
        ASSERT_EQ(drawAll(), 1);
        EXPECT_EQ(cells(1, 10, 1), bySum[sum]);
    }
    // What does not count as a neighbour: a call box's output wire to the
    // right, and below a rung head, an operand list's rows and the end.
    const std::pair<const char*, const char*> others[] = {
        {"1: . . 151 188\n", "─"},     {"1: . . 151\n2: . . 177\n", "─"}, {"1: . . 151\n2: . . 189\n", "─"},
        {"1: . . 151\n2: . . 190\n", "─"}, {"1: . . 151\n2: . . 200\n", "─"}, {"1: . . 151\n2: . . 191\n", "│"},
    };
    for (const auto& [rows, expected] : others) {
        SCOPED_TRACE(rows);
        grid(rows);
        ASSERT_EQ(drawAll(), 1);
        EXPECT_EQ(cells(1, 10, 1), expected);
    }
    // The rail: below a rung head with the rail below it "│", with an
    // element to its right "├".
    grid("0: 177\n1: 151\n2: 151\n3: 151 152\n4: 151\n5: 177\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(1, 0, 1), "│");
    EXPECT_EQ(cells(3, 0, 1), "├");
}

TEST_F(LadderRender, ElementTextsInTheirNineColumns) {
    // s0 U, s1 LF, s2 LNF: the arrow forms follow the linked statement.
    put({stl("U E 1.0"), stl("LF E 1.0"), stl("LNF E 1.0")});
    const std::pair<int, const char*> elements[] = {
        {152, "───┤ ├───"}, {153, "───┤/├───"}, {154, "──┤ > ├──"}, {155, "──┤ >=├──"}, {156, "──┤ = ├──"},
        {157, "──┤ <=├──"}, {158, "──┤ < ├──"}, {159, "──┤ <>├──"}, {160, "───(=)──┤"}, {161, "──o(=)──┤"},
        {162, "───(S)──┤"}, {163, "───(R)──┤"}, {164, "──( SI)─┤"}, {165, "──( SV)─┤"}, {166, "──( SE)─┤"},
        {167, "──( SS)─┤"}, {168, "──( SA)─┤"}, {170, "──( ZV)─┤"}, {171, "──( ZR)─┤"}, {172, "──(CAL)─┤"},
        {173, "────────>"}, {174, "────>EXIT"}, {175, "───o>EXIT"}, {176, "─────────"}, {186, "──(SLV)─┤"},
        {187, "──(SRV)─┤"},
    };
    for (const auto& [code, text] : elements) {
        SCOPED_TRACE(code);
        // In slot 1 (columns 11 to 19), linked to the U from row 0.
        grid("0: . . . . . . . . . . . . . . . . | 17=s0\n2: . . . " + std::to_string(code) + "\n");
        ASSERT_EQ(drawAll(), 1);
        EXPECT_EQ(cells(2, 11, 9), text);
    }
    const std::pair<const char*, const char*> arrows[] = {
        {"152 | 17=s1", "──>┤ ├───"}, {"153 | 17=s2", "──>┤/├───"}, {"152 | 17=s2", "───┤ ├───"}};
    for (const auto& [spec, text] : arrows) {
        SCOPED_TRACE(spec);
        const std::string link = std::string(spec).substr(std::string(spec).find('|'));
        grid("0: . . . . . . . . . . . . . . . . " + link + "\n2: . . . " + std::string(spec).substr(0, 3) + "\n");
        ASSERT_EQ(drawAll(), 1);
        EXPECT_EQ(cells(2, 11, 9), text);
    }
    // On the screen the element bytes are the box characters themselves.
    grid("2: . 152\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(console.cellAt(4, 2).ch, 180);
    EXPECT_EQ(console.cellAt(6, 2).ch, 195);
}

TEST_F(LadderRender, BoxesJumpsAndTheirTexts) {
    // s0 the statement of the box row, its class taken from the pending
    // class while it is being entered (its operand is then not drawn).
    put(stlBody({"U E 1.0"}));
    const std::pair<int, const char*> texts[] = {
        {0, "NOP 0"},
        {30, "Accu +"},
        {31, "Accu -"},
        {32, "Accu *"},
        {33, "Accu :"},
        {50, "Invert accu"},
        {51, "Invert Accu + 1"},
        {53, "byte --> Word"},
        {54, "Decimal --> binary"},
        {55, "Binary --> decimal"},
        {56, "Accu <--> aux. accu"},
        {57, " +1"},
        {58, " -1"},
        {59, "<-Accu--< rotate"},
        {60, ">-Accu--> rotate"},
        {61, "<-Accu--(0) shift"},
        {62, "(0)--Accu-> shift"},
        {63, "<-Accu --(RLO) shift"},
        {64, "(RLO)--Accu-> shift"},
        {65, "Accu ANDN"},
        {66, "Accu ORN"},
        {69, "Accu + 1"},
        {70, "Accu - 1"},
        {71, "Data Block"},
        {74, "-----------------------------------------> EXIT"},
        {77, "***************** Block End *******************"},
        {82, "Accu != 0"},
        {83, "Accu <> 0"},
        {84, "Accu < 0"},
        {85, "Accu > 0"},
        {86, "Accu <--"},
        {87, "Accu AND"},
        {88, "Accu OR"},
        {89, "Accu XOR"},
        {90, "Accu -->"},
        {91, "Alarms free"},
        {92, "Alarms stop"},
        {93, "Command output free"},
        {94, "Command output blocked"},
        {95, "******************** STOP *********************"},
        {99, "NOP 1"},
        {100, "Scan trigger"},
        {101, "Accu <-F-"},
        {1, "?????"},
        {140, "?????"},
    };
    view.operandPending = 1;
    context().currentStatement = static_cast<int16_t>(start());
    for (const auto& [cls, text] : texts) {
        SCOPED_TRACE(cls);
        view.pendingClass = static_cast<uint16_t>(cls);
        grid("0: 178 179\n1: 178 181 | 16=s0\n2: 178 180\n3: 178 178\n");
        ASSERT_EQ(drawAll(), 1);
        EXPECT_EQ(row(0), "┌" + n(47, "─") + "┐");
        // Columns 1 to 47 inside the box: the text, "times" at 33 for the
        // rotations and shifts.
        std::string inside = text;
        inside.resize(47, ' ');
        if (cls >= 59 && cls <= 64) inside.replace(32, 5, "times");
        EXPECT_EQ(row(1), "│" + inside + "│");
        EXPECT_EQ(row(2), "└" + n(47, "─") + "┘");
        EXPECT_EQ(row(3), "│" + std::string(47, ' ') + "│");
    }
    view.operandPending = 0;

    // SPZ: the exit arrow at 48 and the jump label at 53; a box statement
    // with its operand at 23 and the tag at 33; the unconditional jump row.
    put({stl("L MW 10.0"), Statement{0xD800, 1}, stl("SPA 1")});
    addEntry("L MW 10.0", "COUNTER");
    grid("0: 178 181 185 | 16=s1\n1: 178 181 | 16=s0\n2: 184 184 | 16=s2\n");
    ASSERT_EQ(drawAll(), 1);
    // A jump's area text "=" starts one column later; the codec names an
    // unknown label "????".
    EXPECT_EQ(row(0), "│Accu != 0" + std::string(38, ' ') + "├───> = ????");
    EXPECT_EQ(row(1), "│Accu <--" + std::string(14, ' ') + "MW 010.00 .COUNTER       │");
    EXPECT_EQ(row(2), n(52, "─") + "> =SEG 1");
}

TEST_F(LadderRender, CallBoxRows) {
    // s0 CALC, s1 its header, s2 and s3 left and right parameters, s4 a
    // right one alone.
    put({stl("CAL FB 2"), testing_support::callHeader(3), stl("U E 1.0"), stl("U E 1.1"), stl("U A 2.0")},
        {0, 3, 1, 2, 2});
    const int call = at(0);
    const int header = at(1);
    auto field = [&](int s, const char* text) { std::memcpy(context().statementFields[s], text, 5); };
    field(call, "IMEX");  // byte order 1, 0, 3, 2: "MIXE"
    field(header, "ER\0\0");  // "RE  "
    field(at(2), "NI 1");  // "IN1 "
    field(at(3), "UO T");  // "OUT "
    field(at(4), "UO2T");  // "OUT2"
    context().statementKinds[at(2)][1] = 21;
    context().statementKinds[at(3)][1] = 23;
    context().statementKinds[at(4)][1] = 24;
    setParameter(at(2), "E", "E  1.0");
    setParameter(at(3), "AW", "AW 2.0");
    setParameter(at(4), "A", "A  2.0");
    // The stamp: 9 January 2005, 10:12; the check word 0x1234.
    const uint32_t stamp = (uint32_t{(5u << 5) | 1u} << 16) | (9u << 11) | (10u << 6) | 12u;
    context().statementKinds[call][1] = static_cast<uint8_t>(stamp >> 16);
    context().statementKinds[call][2] = static_cast<uint8_t>(stamp >> 24);
    context().statementKinds[call][3] = static_cast<uint8_t>(stamp);
    context().statementKinds[header][1] = static_cast<uint8_t>(stamp >> 8);
    context().statementKinds[header][2] = 0x34;
    context().statementKinds[header][3] = 0x12;
    const char* box =
        "0: 177 183 183 183\n"
        "1: 182 101\n"
        "2: 182 102 | 17=s0\n"
        "3: 182 103 | 17=s0 18=s1\n"
        "4: 182 104\n5: 182 105\n6: 182 106\n7: 182 107\n"
        "8: 182 108 108 | 17=s2 18=s3\n"
        "9: 182 . 108 | 18=s4\n"
        "10: 182 109\n"
        "11: 182 . 188\n";
    grid(box);
    ASSERT_EQ(drawAll(), 1);
    const std::string left(28, ' ');
    EXPECT_EQ(row(1), left + "┌─────┴─────┐");
    EXPECT_EQ(row(2), left + "│ FB 002    │");
    EXPECT_EQ(row(3), left + "│ MIXERE    │");
    EXPECT_EQ(row(4), left + "│ 09.01.05  │");
    EXPECT_EQ(row(5), left + "│  10:12    │");
    EXPECT_EQ(row(6), left + "│   1234    │  APPROVED BLOCK");
    EXPECT_EQ(row(7), left + "│           │");
    // Left: operand at 0, "─X┤" from 26, the name at 29; right: the name
    // at 36, "├W─" from 40, operand at 44.
    EXPECT_EQ(row(8), "E  1.00" + std::string(19, ' ') + "─X┤IN1    OUT ├W─ AW 2.00");
    EXPECT_EQ(row(9), std::string(28, ' ') + "│       OUT2├Z─ A  2.00");
    EXPECT_EQ(row(10), left + "└─────┬─────┘");
    EXPECT_EQ(cells(11, 34, 36), "└" + n(35, "─"));

    // A zero stamp gives blanks, a zero check word neither the word nor
    // the approval; a box without a wire above or below has plain edges.
    for (int b = 1; b <= 3; ++b) context().statementKinds[call][b] = 0;
    for (int b = 1; b <= 3; ++b) context().statementKinds[header][b] = 0;
    grid("1: 182 101\n2: 182 102 | 17=s0\n3: 182 103 | 17=s0 18=s1\n4: 182 104\n5: 182 105\n6: 182 106\n"
         "7: 182 109\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(row(1), left + "┌───────────┐");
    EXPECT_EQ(row(4), left + "│           │");
    EXPECT_EQ(row(5), left + "│           │");
    EXPECT_EQ(row(6), left + "│           │");
    EXPECT_EQ(row(7), left + "└───────────┘");
    // Rows 104 to 106 read the call named two, three and four rows above
    // only from a call-box row.
    context().statementKinds[call][1] = 0xA1;
    context().statementKinds[header][2] = 0x34;
    grid("0: 151 . . . . . . . . . . . . . . . | 17=s0\n1: 151 . . . . . . . . . . . . . . . | 17=s0\n"
         "2: 182 104\n3: 182 105\n4: 182 106\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(row(2), left + "│           │");
    EXPECT_EQ(row(3), left + "│           │");
    EXPECT_EQ(row(4), left + "│           │");
    // The enable wire turning down into the box's top.
    grid("0: . . 183\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(row(0), std::string(34, ' ') + "┌" + n(35, "─") + "┘");
}

TEST_F(LadderRender, SegmentRowsAndOperandLists) {
    put(stlBody({"*** 3", "U E 1.0", "U A 40.0"}));
    labels({{3, "START_UP"}});
    addEntry("U E 1.0", "START", "Start button, front panel");
    session().longTextDisplay = 1;
    grid("0: 116 116 | 16=s0\n1: 189 190\n2: 189 191 | 16=s1\n3: 189 191 | 16=s2\n4: 189 192\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(row(0), "START_UP       : Segment  03");
    const std::string stars(75, '*');
    EXPECT_EQ(row(1), stars);
    EXPECT_EQ(row(2), "*  E  1.00   .START            Start button, front panel" + std::string(18, ' ') + "*");
    EXPECT_EQ(row(3), "*  A  40.00" + std::string(63, ' ') + "*");
    EXPECT_EQ(row(4), stars);
    // The long text only while the session shows long texts.
    session().longTextDisplay = 0;
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(row(2), "*  E  1.00   .START" + std::string(55, ' ') + "*");
    // The current segment's name in the active colour, the rest of its row
    // in the cell's.
    context().currentStatement = static_cast<int16_t>(at(0));
    ASSERT_EQ(drawAll(ladrender::kHighlightCurrent), 1);
    EXPECT_EQ(row(0), "START_UP       : Segment  03");
    EXPECT_EQ(attributeAt(0, 0), kActive);
    EXPECT_EQ(attributeAt(7, 0), kActive);
    EXPECT_EQ(attributeAt(15, 0), kPassive);
    EXPECT_EQ(attributeAt(26, 0), kPassive);
}

}  // namespace
namespace {

// The rows a redraw wrote: the lines of the window (its first row is the
// screen's first) that received a line of cells.
std::set<int> linesWritten(const plat::MemoryConsole& console) {
    std::set<int> lines;
    for (const auto& write : console.rectWrites())
        if (write.h == 1) lines.insert(write.y);
    return lines;
}

std::set<int> range(int first, int last) {
    std::set<int> lines;
    for (int line = first; line <= last; ++line) lines.insert(line);
    return lines;
}

class LadderOperands : public LadderRender {};

TEST_F(LadderOperands, OperandsAndTagsAboveTheirElements) {
    // s0 U E 1.0 (tag START), s1 L KM (19 characters), s2 U E 1.1 (a tag of
    // 15 characters), s3 U E 1.2 (no tag).
    put({stl("U E 1.0"), stl("L KM 1010101010101010"), stl("U E 1.1"), stl("U E 1.2")});
    addEntry("U E 1.0", "START");
    addEntry("U E 1.1", "ABCDEFGHIJKLMNO");
    grid("0: 151 . . . . . . . . . . . . . . . | 16=s0 17=s1 18=s2 19=s3\n1: 151\n2: 151 152 151 152 151 152 151 152\n");
    ASSERT_EQ(drawAll(), 1);
    // Nine characters on the link row, the rest on the row below, both from
    // 10k + 1.
    EXPECT_EQ(cells(0, 1, 9), "E  1.00  ");
    EXPECT_EQ(cells(0, 11, 9), "KM 101010");
    EXPECT_EQ(cells(1, 11, 10), "1010101010");
    EXPECT_EQ(cells(0, 21, 9), "E  1.01  ");
    EXPECT_EQ(cells(1, 21, 9), "         ");
    // With the tag display flag the tag: "." and at most 14 characters;
    // an operand without a tag keeps its operand.
    view.tagDisplay = 1;
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(0, 1, 9), ".START   ");
    EXPECT_EQ(cells(0, 21, 9), ".ABCDEFGH");
    EXPECT_EQ(cells(1, 21, 9), "IJKLMN   ");
    EXPECT_EQ(cells(0, 31, 9), "E  1.02  ");
    EXPECT_EQ(attributeAt(1, 0), kPassive);

    // A text of 12 characters above the output in pair 7 (a conditional
    // jump to a label of nine): nine on the link row, three on the row
    // below, both from column 71.
    put({stl("U E 1.0"), stl("SPB 1")});
    labels({{1, "LABEL_ONE"}});
    grid("0: 151 . . . . . . . . . . . . . . . | 23=s1\n1: 151\n2: 151 . . . . . . . . . . . . . 151 173\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(0, 71, 9), " = LABEL_");
    EXPECT_EQ(cells(1, 71, 9), "ONE      ");
    put({stl("U E 1.0"), stl("L KM 1010101010101010"), stl("U E 1.1"), stl("U E 1.2")});
    grid("0: 151 . . . . . . . . . . . . . . . | 16=s0 17=s1 18=s2 19=s3\n1: 151\n2: 151 152 151 152 151 152 151 152\n");

    // The current statement in colour mode 4; the statement being entered
    // draws no operand.
    view.tagDisplay = 0;
    context().currentStatement = static_cast<int16_t>(at(2));
    ASSERT_EQ(drawAll(ladrender::kHighlightCurrent), 1);
    EXPECT_EQ(attributeAt(21, 0), kActive);
    EXPECT_EQ(attributeAt(1, 0), kPassive);
    view.operandPending = 1;
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(0, 21, 9), "         ");
    EXPECT_EQ(cells(0, 1, 9), "E  1.00  ");
    view.operandPending = 0;

    // An invalid operand in the error colour; a link at or beyond the
    // statement count draws nothing.
    context().image[at(3)].operand = 0xFFFF;
    context().image[at(9)] = stl("U E 1.0");  // left behind the block's end
    grid("0: 151 . . . . . . . . . . . . . . . | 16=s3 17=s9\n2: 151 152 151 152\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(attributeAt(1, 0), kError);
    EXPECT_EQ(cells(0, 11, 9), "         ");
}

TEST_F(LadderOperands, UntestedBusOutputsAndFaultyParametersAreMarked) {
    const KnfSummary saved = g_busSummary;
    g_busSummary = testing_support::untestedSummary(
        testing_support::busData({testing_support::plainBusEntry(40, 0, 0xFFFF, 0x0001)}));
    // Box rows of = A 40.0 (untested) and = A 41.0, then the operand list.
    put(stlBody({"= A 40.0", "= A 41.0"}));
    grid("0: 178 181 | 16=s0\n1: 178 178\n2: 178 181 | 16=s1\n3: 178 178\n"
         "4: 189 191 | 16=s0\n5: 189 191 | 16=s1\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(0, 23, 8), "A  40.00");
    EXPECT_EQ(cells(1, 60, 20), " **untested output**");
    EXPECT_EQ(row(3), "│" + std::string(47, ' ') + "│");
    EXPECT_EQ(cells(4, 60, 20), " **untested output**");
    EXPECT_EQ(cells(5, 74, 1), "*");
    // A coil carries no mark: its operand row's next line is the rung's.
    grid("0: 177\n1: 151 . . . . . . . . . . . . . . . | 23=s0\n2: 151\n"
         "3: 151 176 151 176 151 176 151 176 151 176 151 176 151 176 151 160\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(1, 71, 8), "A  40.00");
    EXPECT_EQ(row(2), "│");
    g_busSummary = saved;

    // Call-box parameters: an invalid operand ends its row with " ** E **".
    put({stl("CAL FB 2"), testing_support::callHeader(1), stl("U E 1.0")}, {0, 3, 1});
    context().statementKinds[at(2)][1] = 21;
    setParameter(at(2), "E", "E  1.0");
    context().image[at(2)].operand = 0xFFFF;
    grid("0: 182 108 | 17=s2\n");
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(0, 72, 8), " ** E **");
    EXPECT_EQ(attributeAt(0, 0), kError);
}

TEST_F(LadderOperands, OnlineStatusColours) {
    put({stl("CAL FB 2"), testing_support::callHeader(1), stl("U E 1.0"), stl("U E 1.1")}, {0, 3, 1, 2});
    context().statementKinds[at(2)][1] = 21;
    context().statementKinds[at(3)][1] = 21;
    setParameter(at(2), "E", "E  1.0");
    setParameter(at(3), "E", "E  1.1");
    // Grid rows 10 to 12; the table records from row 10 on.
    grid("10: 151 152 151 152 151 152 151 152\n11: 182 108 108 | 17=s2 18=s3\n");
    uint8_t status[kStatusTableRows][kStatusTableRowBytes] = {};
    tables().statusTable = status;
    tables().statusFirstLine = 10;
    uint8_t* row10 = &status[0][0];
    uint8_t* row11 = row10 + 26;
    row10[1] = 0;
    row10[3] = 1;
    row10[5] = 2;
    row10[7] = 7;
    row11[17] = 1;
    row11[18] = 2;
    tables().firstLine = 10;
    for (const uint16_t mode : {ladrender::kOnlineStatus, ladrender::kOnlineStatusToo}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, mode), 1);
        EXPECT_EQ(attributeAt(1, 0), kExempt);
        EXPECT_EQ(attributeAt(11, 0), kOpen);
        EXPECT_EQ(attributeAt(21, 0), kClosed);
        EXPECT_EQ(attributeAt(31, 0), kExempt);
        EXPECT_EQ(attributeAt(0, 1), kOpen);
        EXPECT_EQ(attributeAt(44, 1), kClosed);
    }
    // Mode 0 draws every cell in the passive colour.
    ASSERT_EQ(ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, 0), 1);
    EXPECT_EQ(attributeAt(11, 0), kPassive);
    // A status byte 3 for a bit parameter is reported; its text is drawn.
    row11[17] = 3;
    ASSERT_EQ(ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, 1), 1);
    EXPECT_NE(screen().find("Internal error"), std::string::npos);
    EXPECT_EQ(cells(1, 0, 7), "E  1.00");
    // Rows before the table's first row read as exempt, as does every row
    // offline.
    tables().firstLine = 0;
    grid("0: 151 152 151 152\n");
    ASSERT_EQ(ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, 1), 1);
    EXPECT_EQ(attributeAt(11, 0), kExempt);
    tables().statusTable = nullptr;
    grid("0: 151 152 151 152\n");
    ASSERT_EQ(ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, 2), 1);
    EXPECT_EQ(attributeAt(11, 0), kExempt);
}

TEST_F(LadderRender, RedrawsWriteOnlyTheirLines) {
    put(stlBody({"U E 1.0"}));
    // 40 rows of contacts, each row marked by its own link to tell it.
    std::string rows;
    for (int r = 0; r < 40; ++r) rows += std::to_string(r) + ": 177 152\n";
    grid(rows);
    openWindow(10);
    struct Case {
        uint16_t operation;
        int16_t row;
        std::set<int> lines;
    };
    // The window shows rows 5 to 14.
    const Case cases[] = {
        {ladrender::kWholeWindow, 0, range(0, 9)},
        {ladrender::kFourLines, 8, range(3, 6)},
        {ladrender::kFourLines, 2, range(0, 3)},  // above the window: from line 0
        {ladrender::kToWindowEnd, 12, range(7, 9)},
        {ladrender::kScrollDown, 3, range(0, 3)},
        {ladrender::kScrollDown, 25, range(0, 9)},
        {ladrender::kScrollUp, 3, range(7, 9)},
        {ladrender::kScrollUp, 25, range(0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " " << c.row);
        tables().firstLine = 5;
        console.clearLogs();
        ASSERT_EQ(ladRedraw(window, context(), tables(), view, c.row, c.operation, 0), 1);
        EXPECT_EQ(linesWritten(console), c.lines);
    }
    // A range that starts on the second text row of a line of elements
    // starts a row earlier, so that the continuation is drawn.
    put({stl("L KM 1010101010101010")});
    grid("0: 177\n1: 151 . . . . . . . . . . . . . . . | 16=s0\n2: 151\n3: 151 152\n");
    tables().firstLine = 2;
    ASSERT_EQ(ladRedraw(window, context(), tables(), view, 0, ladrender::kWholeWindow, 0), 1);
    EXPECT_EQ(cells(0, 1, 10), "1010101010");
    EXPECT_EQ(cells(1, 0, 1), "└");

    // No window, or an operation above 4: message 901 and nothing drawn.
    for (const auto& [w, operation] : {std::pair<int16_t, uint16_t>{window, 5}, {25, 0}}) {
        clearMessageLines();
        console.clearLogs();
        EXPECT_EQ(ladRedraw(w, context(), tables(), view, 0, operation, 0), 0);
        EXPECT_TRUE(linesWritten(console).count(0) == 0);
        EXPECT_NE(screen().find("Internal error"), std::string::npos);
    }
}

TEST_F(LadderRender, TextsAreCutAtTheLastColumn) {
    // Operands of 19 characters and tags of 14 above pair 7, beside boxes
    // and on both sides of a call box; a call of FB 1000.
    Statement call = stl("CAL FB 2");
    call.operand = 1000;
    put({stl("L KM 1010101010101010"), stl("U E 1.0"), call, testing_support::callHeader(2), stl("U E 1.0"),
         stl("U E 1.0")},
        {0, 0, 0, 3, 1, 2});
    addEntry("U E 1.0", "ABCDEFGHIJKLMN");
    for (int s : {at(4), at(5)}) {
        context().statementKinds[s][1] = 21;
        setParameter(s, "E", "E  1.0");
    }
    view.tagDisplay = 1;
    grid("0: 151 . . . . . . . . . . . . . . . | 22=s1 23=s0\n1: 151\n2: 151 152 151 152\n"
         "3: 178 181 185 | 16=s0\n4: 182 102 | 17=s2\n5: 182 108 108 | 17=s4 18=s5\n");
    LadderLines lines;
    initLadderLines(lines, kWindowColour);
    for (int16_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(drawLadderRow(context(), tables(), view, r, kWindowColour, lines, 0), 1);
        EXPECT_EQ(lines.currentLine()[2 * 80], 0) << "the current line keeps its zero";
        EXPECT_EQ(lines.nextLine()[2 * 80], 0) << "the next line keeps its zero";
    }
    ASSERT_EQ(drawAll(), 1);
    EXPECT_EQ(cells(0, 61, 19), ".ABCDEFGH KM 101010");
    EXPECT_EQ(cells(1, 61, 19), "IJKLMN    101010101");
    EXPECT_EQ(cells(3, 53, 27), "KM 1010101010101010        ");
    EXPECT_EQ(cells(4, 28, 13), "│ FB ???    │");
    EXPECT_EQ(cells(5, 44, 36), "E  1.00   .ABCDEFGHIJKLMN           ");
}

}  // namespace
