// The statement-list display drawn from fixture blocks: statements with
// their texts and markers, call boxes, segment rows, bracket depths, the
// draw modes and the operations that scroll, open and close rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/messages.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "printcapture.h"
#include "programkind.h"
#include "stlblock.h"
#include "stldisplayfixture.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using testing_support::kFs;
using testing_support::kSt;
using testing_support::ProgramKind;
using testing_support::stl;

// A row as text with the box characters of the code page as ASCII: '+' for
// corners and tees, '-' and '|' for the lines.
std::string plain(std::string row) {
    // Each box character is replaced byte for byte, so the columns of a row stay where they were
    // on the screen.
    for (char& c : row) {
        // The cast is needed where char is signed: a corner such as 0xDA would otherwise arrive as
        // a negative number and match none of the cases.
        switch (static_cast<uint8_t>(c)) {
            case 0xDA: case 0xBF: case 0xC0: case 0xD9: case 0xC1: case 0xC3: case 0xB4: c = '+'; break;
            case 0xC4: c = '-'; break;
            case 0xB3: c = '|'; break;
            default: break;
        }
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // Trailing blanks are gone by now, so expected rows can be written without padding. Checks
    // that depend on the full width read displayRow directly.
    return row;
}

// Gives the tests two views of the drawn window: rows as trimmed ASCII text, and the colour of
// single cells, which the text does not carry.
class StlDisplay : public testing_support::StlDisplayFixture {
protected:
    // Row 0 of the result is the first row of the display, and rows that are blank come back as
    // empty strings.
    std::vector<std::string> rows(int count) {
        std::vector<std::string> out;
        for (const std::string& r : displayRows(count)) out.push_back(plain(r));
        return out;
    }
    // The row counts from the top of the display, so kDisplayTop is added to reach the screen row;
    // the column is passed on unchanged.
    uint8_t attributeAt(int16_t column, int row) const {
        return console.cellAt(column, static_cast<int16_t>(kDisplayTop + row)).attr;
    }
    // The call of FB010 at s with its input parameter E 1.0 and its output
    // parameter AW 2.0 (offset 0).
    void callFb010(int s) {
        // The call has to be read first: that puts its list behind s, with the header at s + 1 and
        // the parameters at s + 2 and s + 3. Without the list, the two indexes would hit the
        // statements that follow the call.
        readCall(s, "FB010");
        setParameter(s + 2, "E", "E  1.0");
        setParameter(s + 3, "AW", "AW 2.0");
    }
};

TEST_F(StlDisplay, EmptyBlockShowsNothing) {
    ProgramKind kind(kSt);
    // The comparison covers rows 0 to 21, so a stray colon or depth number in any of them fails
    // the test.
    putBlock({});
    draw();
    EXPECT_EQ(rows(22), std::vector<std::string>(22, ""));
}

TEST_F(StlDisplay, StatementsWithDepthsTagsAndAnEmptyStatement) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    // "U(" raises the depth before its own row is drawn and ")" lowers it before its row. The rows
    // of "U(" and "O E 5.17" therefore show 01, while the row of ")" shows no depth.
    putBlock({stl("U E 1.0"), stl("U("), stl("O E 5.17"), stl(")"), stl(""), stl("L KM 1010"), stl("BE")});
    std::strcpy(context().statementTexts[start()], "START");
    draw();
    EXPECT_EQ(rows(8), (std::vector<std::string>{
                           "     :U    E  1.00   .START",
                           " 01  :U(",
                           " 01  :O    E  5.17",
                           "     :)",
                           "     :",
                           "     :L    KM 00000000 00001010",
                           "     :BE",
                           "",
                       }));
}

TEST_F(StlDisplay, FaultyOperandShowsItsMessageAndMarkerInTheErrorColour) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    // Unit 9 is rejected for this program kind, yet the row still shows the operand as "E  9.00",
    // so the user sees what is wrong.
    putBlock({stl("U E 9.0"), stl("BE")});
    draw();
    char message[90] = {};
    messageText(msg::kUnitOutOfRangeFs, message);
    std::string text = std::string("   ") + message;
    // The display has room for 40 characters of the text, including the three leading blanks. A
    // full piece starts at column 38 (78 - 40), and the marker leaves columns 38 to 70 of it, 33
    // characters. The subtraction needs a text of at least 7 characters.
    text.resize(std::min<size_t>(text.size(), 40));
    const std::string row = displayRow(0);
    EXPECT_EQ(row.substr(0, 18), "     :U    E  9.00");
    // The message ends at column 77; " ** E **" takes columns 71 to 78.
    EXPECT_EQ(row.substr(78 - text.size(), 71 - (78 - text.size())), text.substr(0, 71 - (78 - text.size())));
    EXPECT_EQ(row.substr(71, 8), " ** E **");
    // Column 75 lies in the marker, column 60 in the message, and column 6 in the mnemonic, which
    // keeps the normal colour. Column 60 belongs to the message if the text has at least 18
    // characters.
    EXPECT_EQ(attributeAt(75, 0), g_colorErrorMessage);
    EXPECT_EQ(attributeAt(60, 0), g_colorErrorMessage);
    EXPECT_EQ(attributeAt(6, 0), g_colorEditorPassive);
    EXPECT_EQ(plain(displayRow(1)), "     :BE");
}

TEST_F(StlDisplay, CallBoxesWithAndWithoutApproval) {
    for (bool approved : {true, false}) {
        SCOPED_TRACE(approved ? "approved" : "not approved");
        ProgramKind kind(kFs);
        applyOperandTables(kFs);
        writeFb010(approved);
        putBlock({stl("CAL FB 10"), stl("BE")});
        callFb010(start());
        // The tag goes on the first parameter line, two units behind the call, and appears in the
        // left half of the box row.
        std::strcpy(context().statementTexts[start() + 2], "SWITCH");
        draw();
        // The approval word lies in the header unit behind the call, low byte first: bytes 0x34
        // and 0x12 would give 0x1234. It is read back here so that the expected box does not
        // depend on a fixed number.
        const uint16_t approval = context().statementKinds[start() + 1][2] | context().statementKinds[start() + 1][3] << 8;
        char hex[8];
        // A 16-bit value gives at most four hex digits, so the buffer has room for them and the
        // terminator.
        std::snprintf(hex, sizeof hex, "%04X", approval);
        EXPECT_EQ(approval != 0, approved);
        // The two parameters share one row because one stands on the left and the other on the
        // right. The call with its box thus takes rows 0 to 9, and BE follows in row 10.
        EXPECT_EQ(rows(13), (std::vector<std::string>{
                                "     :CAL  FB 010",
                                "                            +----------+",
                                "                            |  FB 010  |",
                                "                            | MIXER    |",
                                "                            | 09.01.05 |",
                                "                            |  10:12   |",
                                approved ? "                            |   " + std::string(hex) + "   |   APPROVED BLOCK"
                                         : "                            |          |",
                                "                            |          |",
                                "E  1.00   .SWITCH         -X+IN1   OUT +W-AW 2.00",
                                "                            +----------+",
                                "     :BE",
                                "",
                                "",
                            }));
    }
}

TEST_F(StlDisplay, BoxRowWithoutLeftParameterShowsTheBorder) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    writeCalledBlock("FB011", 0x400B, false,
                     {testing_support::parameterDeclaration(4, 2, "Q1"), testing_support::parameterDeclaration(2, 2, "Q2")});
    // Both parameters stand on the right of the box, so neither can share a row with the other and
    // the box grows by one row compared with a left and right pair.
    putBlock({stl("CAL FB 11"), stl("BE")});
    readCall(start(), "FB011");
    setParameter(start() + 2, "AW", "AW 4.0");
    setParameter(start() + 3, "AB", "AB 6.0");
    draw(stldraw::kWithoutParameterTags);
    const std::vector<std::string> shown = rows(12);
    // The letter between '+' and '-' follows the operand: W for AW, B for AB. This program kind
    // pads the unit to two digits, "04.00", where the other shows "2.00".
    EXPECT_EQ(shown[8], "                            |      Q1  +W-AW 04.00");
    EXPECT_EQ(shown[9], "                            |      Q2  +B-AB 06.00");
}

TEST_F(StlDisplay, ModeOneLeavesOutTheTagsOfParameterLines) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    writeFb010();
    putBlock({stl("CAL FB 10"), stl("BE")});
    callFb010(start());
    std::strcpy(context().statementTexts[start() + 2], "SWITCH");
    std::strcpy(context().statementTexts[start() + 3], "VALVE");
    // The drawing with tags comes first, so a tag left standing on the screen could show up in the
    // second one. Blanks take the place of the left tag, which keeps the box in its columns.
    for (uint16_t mode : {stldraw::kEditor, stldraw::kWithoutParameterTags}) {
        draw(mode);
        EXPECT_EQ(plain(displayRow(8)), mode == stldraw::kEditor
                                            ? "E  1.00   .SWITCH         -X+IN1   OUT +W-AW 2.00   .VALVE"
                                            : "E  1.00                   -X+IN1   OUT +W-AW 2.00");
    }
}

TEST_F(StlDisplay, SegmentRowsWithAndWithoutLabel) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    // Segment 0 has comment 1 with the label START; segment 1 has none.
    using testing_support::blockFile;
    const Statement input = stl("U E 0.16");
    const Statement end = stl("BE");
    // The low byte of the FA words is the segment number shown in the row. The operand is the
    // number of the comment, with 0 for none.
    const std::vector<uint16_t> words = testing_support::programImage(
        0x2007, {}, {{0xFA00, 1}, {input.code, input.operand}, {0xFA01, 0}, {end.code, end.operand}}, 1);
    writeProjectFile("PB007.BIN", blockFile(kFs, words, testing_support::statementTexts(13, 9, {})));
    // The label comes from this second file, so it is written before the block is transferred.
    writeProjectFile("PB007.KOM", testing_support::fileHeader(kFs, 1) +
                                      testing_support::commentEntry(1, "START", "first comment"));
    nameBlock("PB007");
    ASSERT_EQ(transferBlockFile(2, context(), session(), "PB007"), 1);
    draw();
    // The row shows the label but not the comment's text. Without a label the field is filled with
    // blanks, so the colons of both segment rows line up.
    EXPECT_EQ(rows(5), (std::vector<std::string>{
                           "START          : Segment  00",
                           "     :U    E  0.16",
                           "               : Segment  01",
                           "     :BE",
                           "",
                       }));
}

TEST_F(StlDisplay, TagsAndLongTextsOfTheAllocationTable) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    writeFb010();
    putBlock({stl("U E 1.0"), stl("CAL FB 10"), stl("BE")});
    // The call is the second statement here, so its parameters land at start() + 3 and start() +
    // 4.
    callFb010(start() + 1);
    // E 1.0 has the tag MOTOR and a long text.
    context().longTextFile =
        plat::fileOpen(dir.file("LT.TMP"), plat::kOpenReadWrite | plat::kOpenCreate | plat::kOpenTruncate);
    ASSERT_GT(context().longTextFile, 0);
    uint16_t entry = 0;
    // The entry is made for the operand of the first statement. The call's input parameter is the
    // same E 1.0, which is why the box shows MOTOR too, although no statement text is set in this
    // test.
    ASSERT_EQ(insertAllocationEntry(context().image[start()], "MOTOR", context(), entry, 0), 1);
    char text[kLongTextRecordSize] = "Main pump motor running";
    // The long text is tied to the entry number that the insertion has just returned, so the two
    // steps cannot change places.
    ASSERT_EQ(writeLongText(context(), text, entry), 1);
    session().allocationTableOpen = 1;
    struct Case {
        uint16_t longTexts;
        uint16_t mode;
        std::string statement;
    };
    // The long text needs both the session setting and a mode that allows it: setting 1 with
    // kWithoutParameterTags leaves it out, and so does setting 0 with kEditor. The statement's own
    // tag stays in all four cases.
    const Case cases[] = {
        // The long text from position 28 of the text: column 39.
        {1, stldraw::kEditor, "     :U    E  1.00   .MOTOR            Main pump motor running"},
        {1, stldraw::kPlain, "     :U    E  1.00   .MOTOR            Main pump motor running"},
        {1, stldraw::kWithoutParameterTags, "     :U    E  1.00   .MOTOR"},
        {0, stldraw::kEditor, "     :U    E  1.00   .MOTOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        session().longTextDisplay = c.longTexts;
        draw(c.mode);
        EXPECT_EQ(plain(displayRow(0)), c.statement);
        // The parameter line in the box shows the tag only.
        EXPECT_EQ(displayRow(9).substr(0, 26), c.mode == stldraw::kWithoutParameterTags
                                                   ? "E  1.00                   "
                                                   : "E  1.00   .MOTOR          ");
    }
    plat::fileClose(context().longTextFile);
    // The field must not go on naming a file that is already closed.
    context().longTextFile = -1;
}

TEST_F(StlDisplay, CurrentStatementHighlightedInModeFour) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("U E 1.0"), stl("= A 2.0"), stl("BE")});
    // The second statement is made current, so row 1 has to change colour while row 0 keeps the
    // passive one.
    context().currentStatement = static_cast<int16_t>(start() + 1);
    draw(stldraw::kHighlightCurrent);
    EXPECT_EQ(attributeAt(12, 0), g_colorEditorPassive);
    EXPECT_EQ(attributeAt(12, 1), g_colorEditorActive);
    EXPECT_EQ(attributeAt(6, 1), g_colorEditorActive);
}

TEST_F(StlDisplay, DynamicModeColoursThePartsOfALineByItsStatusRecord) {
    ProgramKind kind(kFs);
    applyOperandTables(kFs);
    // The tables are allocated anew with 1 because this test fills the status table; the release
    // at the end passes the same 1.
    freeEditorTables(tables(), 0);
    ASSERT_EQ(allocEditorTables(tables(), 1), 1);
    writeFb010();
    putBlock({stl("U E 1.0"), stl("CAL FB 10"), stl("BE")});
    callFb010(start() + 1);
    // Records of 26 bytes from the table's first line (here line 1) on:
    // byte 0 the line, bytes 16 and 17 the left and right parameter.
    tables().statusFirstLine = 1;
    uint8_t* records = &tables().statusTable[0][0];
    auto record = [&](int line) { return records + 26 * (line - 1); };
    record(1)[0] = 2;   // the call: closed circuit
    record(9)[0] = 0;  // the parameter row
    // The two sides of the row get different values, 1 for open and 2 for closed, to show that
    // each side is coloured by its own byte.
    record(9)[16] = 1;
    record(9)[17] = 2;
    record(11)[0] = 7;  // BE, no colour: internal error B3
    ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
    drawStlDisplay(static_cast<uint16_t>(displayWindow), context(), tables(), 0, stlop::kRepaint, 0, 0, session(),
                   stldraw::kDynamic);
    EXPECT_EQ(attributeAt(6, 1), g_colorDynClosedCircuit);
    // Column 2 lies in the left parameter and column 45 on the unit digit of "AW 2.00".
    EXPECT_EQ(attributeAt(2, 9), g_colorDynOpenCircuit);
    EXPECT_EQ(attributeAt(45, 9), g_colorDynClosedCircuit);
    EXPECT_EQ(attributeAt(6, 11), g_colorEditorPassive);
    // A value without a colour is reported, but the line is still drawn in the passive colour.
    EXPECT_EQ(lastMessageNumber(), 901);
    EXPECT_NE(console.rowText(23).find("B3"), std::string::npos);
    // Line 0 lies in front of the table: the window's colour.
    EXPECT_EQ(attributeAt(6, 0), g_colorEditorPassive);
    freeEditorTables(tables(), 1);
}

TEST_F(StlDisplay, BadDrawModeAndOperationAreInternalErrors) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    putBlock({stl("U E 1.0"), stl("BE")});
    struct Case {
        uint16_t operation;
        uint16_t mode;
        const char* location;
    };
    // Modes 3 and 6 must both report location B4, and the unknown operation 11 must report B2.
    for (const Case& c : {Case{0, 3, "B4"}, Case{0, 6, "B4"}, Case{11, 0, "B2"}}) {
        SCOPED_TRACE(c.location);
        ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
        drawStlDisplay(static_cast<uint16_t>(displayWindow), context(), tables(), 0, c.operation, 0, 0, session(), c.mode);
        EXPECT_EQ(lastMessageNumber(), msg::kInternalError);
        EXPECT_NE(console.rowText(23).find(std::string("at ") + c.location), std::string::npos) << console.rowText(23);
        // Without this, the B4 text of the first case could still be on the screen and satisfy the
        // second case, which expects the same location.
        clearMessageLines();
    }
    // The bad mode still draws the line in the window's colour.
    EXPECT_EQ(plain(displayRow(0)), "     :U    E  01.00");
}

// With a print job open, the printout draws into the window it is given,
// here the display: the block's header box (its foot is still in view) and
// its statement.
TEST_F(StlDisplay, PrintOperationReachesThePrintoutAndKeepsTheLongTextSetting) {
    ProgramKind kind(kSt);
    putBlock({stl("BE")});
    session().longTextDisplay = 1;
    ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
    // The job has to be open before the print operation is called, and the object stays alive
    // until the end of the test.
    testing_support::PrintCapture job(session());
    ASSERT_TRUE(job.started());
    // The range 0 to 9999 takes in the whole block.
    drawStlDisplay(static_cast<uint16_t>(displayWindow), context(), tables(), 0, stlop::kPrint, 0, 9999, session(), 0);
    const std::string screen = console.screenText();
    // The raw screen is searched here, so the box foot is given in code page bytes: the lower left
    // corner and two horizontal lines.
    EXPECT_NE(screen.find("\xC0\xC4\xC4"), std::string::npos) << screen;
    EXPECT_NE(screen.find("     :BE"), std::string::npos) << screen;
    // The setting was switched on before printing and must still be on afterwards.
    EXPECT_EQ(session().longTextDisplay, 1);
}

TEST_F(StlDisplay, CallStampTexts) {
    // Room for eight characters and the terminator; shorter texts are padded with blanks to eight.
    char text[9];
    formatCallStamp(0, text, 1);
    EXPECT_STREQ(text, "        ");
    // The upper 16 bits hold the year from bit 5 up and the month below it; the lower 16 hold the
    // day from bit 11, the hour from bit 6 and the minute. Here that is 0xFD4C and 0x79C5, which
    // gives 15.12.26 and 07:05. The year has 11 bits, so it can reach 2047.
    const uint32_t stamp = (uint32_t{(2026 << 5) | 12} << 16) | (15u << 11) | (7u << 6) | 5u;
    formatCallStamp(stamp, text, 1);
    EXPECT_STREQ(text, "15.12.26");
    // The last argument selects the part of the stamp: 1 gives the date, 0 the time.
    formatCallStamp(stamp, text, 0);
    EXPECT_STREQ(text, "07:05   ");
    EXPECT_STREQ(bitOrAddressMarker(msg::kBitNumberAbove31), "**** BIT **** ");
    EXPECT_STREQ(bitOrAddressMarker(msg::kUnitOutOfRangeFs), "**** ADR **** ");
}

TEST_F(StlDisplay, ScrollingMovesRowsAndDrawsThoseThatComeIntoView) {
    ProgramKind kind(kSt);
    applyOperandTables(kSt);
    std::vector<Statement> body;
    // The constant equals the line number, so the text of a row tells which statement was drawn
    // there. Forty statements are more than the 22 visible rows.
    for (int i = 0; i < 40; ++i) body.push_back(stl("L KF " + std::to_string(i)));
    putBlock(body);
    draw();
    const auto w = static_cast<uint16_t>(displayWindow);
    drawStlDisplay(w, context(), tables(), 5, stlop::kScrollForward, 0, 0, session(), 0);
    EXPECT_EQ(tables().firstLine, 5);
    EXPECT_EQ(plain(displayRow(0)), "     :L    KF 000005");
    EXPECT_EQ(plain(displayRow(21)), "     :L    KF 000026");
    drawStlDisplay(w, context(), tables(), 9, stlop::kScrollBack, 0, 0, session(), 0);
    EXPECT_EQ(tables().firstLine, 0);
    EXPECT_EQ(plain(displayRow(0)), "     :L    KF 000000");
    EXPECT_EQ(plain(displayRow(21)), "     :L    KF 000021");
    // A gap opened for statement 3 and closed again.
    drawStlDisplay(w, context(), tables(), static_cast<int16_t>(start() + 3), stlop::kOpenGap, 0, 0, session(), 0);
    EXPECT_EQ(plain(displayRow(3)), "     :");
    // Statement 3 moves down one row to make room for the empty line.
    EXPECT_EQ(plain(displayRow(4)), "     :L    KF 000003");
    // Closing takes the display line, 3, whereas opening took the statement's index, start() + 3.
    drawStlDisplay(w, context(), tables(), 3, stlop::kCloseGap, 0, 0, session(), 0);
    EXPECT_EQ(plain(displayRow(3)), "     :L    KF 000003");
    // The gap had pushed the last line out of view, so closing it has to draw that line again.
    EXPECT_EQ(plain(displayRow(21)), "     :L    KF 000021");
}

// Every code word of both program kinds, in a statement row and as a
// parameter line, draws within the row (the sanitizers watch the buffers).
TEST_F(StlDisplay, EveryCodeWordDrawsWithinItsRow) {
    for (uint16_t programKind : {kFs, kSt}) {
        ProgramKind kind(programKind);
        applyOperandTables(programKind);
        putBlock({stl("U E 1.0"), stl("BE")});
        // The line table is built once, from the valid block. The loop then exchanges the words of
        // the first statement underneath it and redraws that single line.
        ASSERT_EQ(buildStlLineTable(context(), tables()), 1);
        const int s = start();
        // The counter is wider than the code word: a 16-bit one would wrap from 0xFFFF to 0 and
        // the loop would not end.
        for (uint32_t code = 0; code <= 0xFFFF; ++code) {
            // The operand varies with the code and is cut to 16 bits: code 0x2493 gives 0x10005,
            // stored as 0x0005.
            context().image[s] = Statement{static_cast<uint16_t>(code), static_cast<uint16_t>(code * 7)};
            context().statementKinds[s][0] = 0;
            drawStlLine(static_cast<uint16_t>(displayWindow), context(), session(), tables(), 0, 0, 0, 0);
            drawEditorStatusLine(static_cast<uint16_t>(statusWindow), context(), session());
            // Messages raised by one code word are removed before the next one is drawn.
            clearMessageLines();
        }
        EXPECT_EQ(displayRow(0).size(), 80u);
    }
}

}  // namespace
