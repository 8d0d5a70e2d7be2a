// Operand kinds: area texts, permissions, the area byte in the code word,
// and operand texts parsed into operand words and written back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "lang/operand.h"
#include "shell/records.h"
#include "ui/runstate.h"

#include "blockfixture.h"

namespace {

// Sets the operand tables and header size of a program kind for one test
// and restores the FS tables afterwards.
class OperandTables {
public:
    // Saves g_headerUnits in the initializer, before the body overwrites it. Kind 3 gets 7 header
    // units; every other kind, 0 included, gets 9.
    explicit OperandTables(uint16_t kind) : savedUnits_(g_headerUnits) {
        applyOperandTables(kind);
        g_headerUnits = kind == 3 ? 7 : 9;
    }
    // Puts the tables of kind 2 in force whatever was there before, while the header size goes
    // back to the saved value. Two of these objects must therefore not overlap: when the inner one
    // ended, the tables of the outer one would be gone. Calling applyOperandTables in between is
    // fine, as the timer word test does.
    ~OperandTables() {
        applyOperandTables(2);
        g_headerUnits = savedUnits_;
    }

private:
    uint16_t savedUnits_;
};

using testing_support::BlockFixture;
using testing_support::FixtureLabel;
using testing_support::FixtureParameter;

// A program block with two labels and four parameters: "EIN" (bit),
// "BYTE" (byte), "WORT" (word) and "BAD" of an unknown type 3.
constexpr FixtureLabel kLabels[] = {{"START", 1}, {"LOOPEND", 7}};
// An operand word names a parameter by its place in this list counted from 1, so EIN is 1, BYTE 2,
// WORT 3 and BAD 4. The number in each entry is the type and not the place: WORT has type 4 but
// operand 3.
constexpr FixtureParameter kParameters[] = {{1, "EIN"}, {2, "BYTE"}, {4, "WORT"}, {3, "BAD"}};

// One area text with the group it is looked up in. The expected kind 100 marks a text that is
// still unfinished, such as "D" on the way to "DB" or "DW", and -1 one that is no area in that
// group.
struct KindCase {
    const char* area;
    int16_t group;
    int16_t kind;
};

// The group decides as much as the text does: "PB" is kind 35 in groups 4, 31 and 39 but 36 in
// group 9, "T" is 24 in group 14 and 25 in group 15, and " =" is 31 in groups 0, 4 and 40 but 32
// in group 1. In group 13 both "E" and the empty text give 33, and in group 19 even "XYZ" gives
// 34, so there the text does not matter.
TEST(OperandKind, AreaTextsPerGroup) {
    OperandTables tables(2);
    const KindCase cases[] = {
        {"A", 1, 0},   {"AB", 1, 1},  {"AW", 1, 2},  {"D", 1, 100}, {"DB", 2, 3},  {"DL", 1, 4},
        {"DR", 1, 5},  {"DW", 1, 6},  {"E", 3, 7},   {"EB", 1, 8},  {"EW", 1, 9},  {"F", 4, 100},
        {"FB", 4, 10}, {"K", 5, 100}, {"KB", 5, 11}, {"KC", 5, 12}, {"KF", 5, 13}, {"KH", 5, 14},
        {"KM", 5, 15}, {"KY", 5, 16}, {"M", 3, 17},  {"MB", 1, 18}, {"MW", 1, 19}, {"O", 4, 100},
        {"OB", 4, 20}, {"P", 4, 100}, {"PB", 4, 35}, {"PB", 31, 35}, {"PB", 39, 35},
        {"PB", 9, 36}, {"PW", 9, 22}, {"S", 4, 100}, {"SB", 4, 23}, {"T", 14, 24},
        {"T", 15, 25}, {"TW", 9, -1}, {"X", 9, 100}, {"XW", 9, 27}, {"Z", 17, 28},
        {"ZW", 1, 29}, {"", 11, 30},  {" =", 0, 31}, {" =", 4, 31}, {" =", 40, 31},
        {" =", 1, 32}, {" =x", 1, -1}, {" ", 1, 100}, {" A", 1, -1}, {"AX", 1, -1},
        {"ABC", 1, -1}, {"Q", 1, -1}, {"E", 13, 33}, {"XYZ", 19, 34}, {"", 13, 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(operandKindFromText(c.area, c.group), c.kind)
            << "'" << c.area << "' group " << c.group;
}

// Under the tables of kind 0 "TW" is kind 26. Switching to kind 3 in the same scope has to take it
// away again, so applyOperandTables must not leave entries of the earlier kind behind.
TEST(OperandKind, TimerWordOnlyWithoutProgramKind) {
    OperandTables tables(0);
    EXPECT_EQ(operandKindFromText("TW", 9), 26);
    applyOperandTables(3);
    EXPECT_EQ(operandKindFromText("TW", 9), -1);
}

// The arguments are the group and the operand kind, and an admitted pair only has to give
// something other than zero. Kind 30, the empty operand, in group 10 is the entry that depends on
// the program kind: refused with tables 2, admitted with tables 3. Kind 24 in the same group is
// admitted with both.
TEST(OperandPermission, RowsAndTheGroupTenPatch) {
    {
        // The inner braces end this object before the one for kind 3 is made. Otherwise its
        // destructor would run while the other was still in use.
        OperandTables tables(2);
        EXPECT_NE(testOperandPermission(0, 31), 0);
        EXPECT_EQ(testOperandPermission(0, 32), 0);
        EXPECT_NE(testOperandPermission(10, 24), 0);
        EXPECT_NE(testOperandPermission(10, 28), 0);
        EXPECT_EQ(testOperandPermission(10, 30), 0) << "O without operand refused in FS";
        // Group 20 admits each kind from 0 to 37. Kind 38 is one past the last and must be
        // refused, and so must the group numbers 41 and -1.
        for (uint16_t k = 0; k < 38; ++k) EXPECT_NE(testOperandPermission(20, k), 0) << k;
        EXPECT_EQ(testOperandPermission(20, 38), 0);
        EXPECT_EQ(testOperandPermission(41, 0), 0);
        EXPECT_EQ(testOperandPermission(-1, 0), 0);
        EXPECT_NE(testOperandPermission(22, 36), 0);
        EXPECT_EQ(testOperandPermission(22, 2), 0);
    }
    OperandTables tables(3);
    EXPECT_NE(testOperandPermission(10, 30), 0) << "O without operand admitted in ST";
    EXPECT_NE(testOperandPermission(10, 24), 0);
}

// The kinds 100 and -1 are what operandKindFromText gives for an unfinished and an invalid area,
// so its result can be passed on without a check and yields 0. With the tables of kind 3, group 2
// admits operand kind 3 indirectly but still refuses kind 19, which group 1 admits.
TEST(OperandPermission, Indirect) {
    OperandTables tables(2);
    EXPECT_EQ(isIndirectPermitted(2, 3), 0) << "DB indirect only in ST";
    EXPECT_EQ(isIndirectPermitted(1, 19), 1);
    EXPECT_EQ(isIndirectPermitted(1, 11), 0) << "constants never indirect";
    EXPECT_EQ(isIndirectPermitted(22, 19), 0) << "declaration groups";
    EXPECT_EQ(isIndirectPermitted(1, 100), 0);
    EXPECT_EQ(isIndirectPermitted(1, -1), 0);
    applyOperandTables(3);
    EXPECT_EQ(isIndirectPermitted(2, 3), 1);
    EXPECT_EQ(isIndirectPermitted(2, 19), 0);
}

// A code word before and after the call, with the return value in result. The mode matters in the
// rows of groups 21 to 25, where 1 shows up as bit 8 and 2 as bit 9 of the new word; the other
// rows pass 0.
struct EncodeCase {
    uint16_t code;
    int16_t group;
    const char* area;
    uint16_t mode;
    uint16_t result;
    uint16_t expected;
    const char* what;
};

// The area goes into bits 4 to 7 and the size into bits 2 and 3. For "MW" 0x07FF keeps 0x0703 and
// gains 0x48, which gives 0x074B. Declarations are built on 0xC000 instead: "AB" with mode 1 is
// 0xC000, 0x0100 and 0x34 together, 0xC134. A refused area or mode leaves the word as it was.
TEST(EncodeOperandArea, Cases) {
    OperandTables tables(3);
    const EncodeCase cases[] = {
        {0x0400, 3, "E", 0, 1, 0x0420, "L E"},
        {0x0400, 3, "E ", 0, 1, 0x0420, "blank second letter counts as none"},
        {0x07FF, 1, "MW", 0, 1, 0x074B, "keeps opcode and bits 9, 8, 1, 0"},
        {0x1234, 0, "XX", 0, 1, 0x1234, "group 0 unchanged"},
        {0x1234, 11, "", 0, 1, 0x1234, "group 11 unchanged"},
        {0x1234, 13, "E", 0, 1, 0x1234, "group 13 unchanged"},
        {0x1234, 10, "", 0, 1, 0x4800, "O without operand"},
        {0x4801, 10, "E", 0, 1, 0x1421, "O with operand: opcode 18 becomes 5"},
        {0x1234, 1, "Q", 0, 0, 0x1234, "invalid area"},
        {0x1234, 1, "D", 0, 0, 0x1234, "unfinished area"},
        {0x1234, 8, "", 0, 1, 0x1234, "empty area: kind 30, no change"},
        {0x0000, 22, "AB", 1, 1, 0xC134, "AB declared byte mode 1 (OR, not plus)"},
        {0x0000, 22, "KB", 2, 1, 0xC2E4, "KB stays KB"},
        {0x0000, 23, "MW", 1, 1, 0xC148, "word declaration"},
        {0x0000, 21, "E", 2, 1, 0xC220, "bit declaration"},
        {0x0000, 25, "DB", 1, 1, 0xC1F0, "data block declaration"},
        {0x0000, 21, "E", 3, 0, 0x0000, "unknown mode"},
    };
    for (const auto& c : cases) {
        // The call changes its argument in place, so it works on a copy of the row. Comparing the
        // copy after a refusal also shows that nothing was written.
        uint16_t code = c.code;
        EXPECT_EQ(encodeOperandArea(code, c.group, c.area, c.mode), c.result) << c.what;
        EXPECT_EQ(code, c.expected) << c.what;
    }
}

// Runs through all 256 character values. Where char is signed the upper half arrives as negative
// numbers, which must give 255 like any other character that is no digit. Small and capital
// letters both give 10 to 15.
TEST(HexDigitValue, AllCharacters) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        uint8_t expected = 255;
        if (ch >= '0' && ch <= '9') expected = static_cast<uint8_t>(ch - '0');
        if (ch >= 'a' && ch <= 'f') expected = static_cast<uint8_t>(ch - 'a' + 10);
        if (ch >= 'A' && ch <= 'F') expected = static_cast<uint8_t>(ch - 'A' + 10);
        EXPECT_EQ(hexDigitValue(ch), expected) << c;
    }
}

// The text carries the area in its first two characters, filled with a blank if need be, and the
// operand from the third on. Kind and group are given outright, so the parser is tested without
// operandKindFromText.
struct ParseCase {
    uint16_t programKind;
    const char* text;
    int16_t kind;
    int16_t group;
    uint16_t operand;     // expected operand word
    const char* written;  // the text written back, nullptr when not checked
};

// Texts that parse, the operand word and the text written back.
TEST(ParseOperand, EdgeCasesAndRoundTrips) {
    // Unit and bit share a word as unit * 32 + bit: "E  5.17" gives 5 * 32 + 17 = 177, and 2047.31
    // gives 65535, the largest word. Other pairs take a byte each: "KY 1,255" gives 0x01FF, and "T
    // 12.2" puts the base 2 above the timer number 12, 0x020C. The width of the written text
    // follows the program kind, so 177 becomes " 5.17" in kind 2 and " 05.17" in kind 3.
    const ParseCase cases[] = {
        {2, "E  5.17", 7, 3, 177, " 5.17"},
        {3, "E  5.17", 7, 3, 177, " 05.17"},
        {3, "E  0005.17", 7, 3, 177, " 05.17"},
        {2, "M  7.03", 17, 3, 227, " 007.03"},
        {2, "A  12.5", 0, 3, 389, " 12.05"},
        {2, "AB 3.8", 1, 1, 104, " 3.08"},
        {3, "AW 3.16", 2, 1, 112, " 03.16"},
        {2, "EB 1.24", 8, 1, 56, " 1.24"},
        {2, "EW 0.0", 9, 1, 0, " 0.00"},
        {2, "MB 100.8", 18, 1, 3208, " 100.08"},
        {2, "MW 64.16", 19, 1, 2064, " 064.16"},
        {2, "PW 2.16", 22, 9, 80, " 2.16"},
        {2, "PB 2.8", 36, 9, 72, " 2.08"},
        {2, "E  2047.31", 7, 3, 65535, " 2047.31"},
        {2, "DB 12", 3, 2, 12, " 012"},
        {2, "DL 5", 4, 1, 5, " 0005"},
        {2, "DR 5", 5, 1, 5, " 0005"},
        {2, "DW 12345", 6, 1, 12345, " 12345"},
        {2, "FB 7", 10, 4, 7, " 007"},
        {2, "OB 1", 20, 4, 1, " 001"},
        {2, "SB 3", 23, 4, 3, " 003"},
        {2, "PB 9", 35, 4, 9, " 009"},
        {2, "KB 255", 11, 5, 255, " 255"},
        {2, "KF -100", 13, 5, 0xFF9C, " -00100"},
        {2, "KF -32768", 13, 5, 0x8000, " -32768"},
        {2, "KF 32767", 13, 5, 32767, " 032767"},
        {2, "KC AB", 12, 5, 0x4142, " AB"},
        {2, "KH 00FF", 14, 5, 255, " 00FF"},
        {2, "KH a", 14, 5, 10, " 000A"},
        {2, "KM 1000000000000001", 15, 5, 0x8001, " 1000000000000001"},
        {2, "KY 1,255", 16, 5, 0x01FF, " 001,255"},
        {2, "KY 2.3", 16, 5, 0x0203, " 002,003"},
        {2, "T  12", 24, 14, 12, " 012"},
        {2, "T  12.2", 25, 15, 0x020C, " 012.2"},
        {2, "T  5,1", 25, 15, 0x0105, " 005.1"},
        {2, "XW 767", 27, 9, 767, " 767"},
        {3, "XW 767", 27, 9, 767, " 00767"},
        {2, "Z  4", 28, 17, 4, " 004"},
        {2, "ZW 4", 29, 1, 4, " 004"},
        {2, "   3", 33, 13, 3, " 03"},
        {2, "   0", 34, 19, 0, " 0"},
        {2, "   1", 34, 19, 0xFFFF, " 1"},
        {3, "   0", 34, 19, 0, " 0"},
        {3, "   1", 34, 19, 0xFFFF, " 1"},
        {2, "MW(64.16)", 37, 1, 2064, "(064.16)"},
    };
    for (const auto& c : cases) {
        // Each row names its own program kind, so the tables are set for one pass of the loop and
        // undone at its end.
        OperandTables tables(c.programKind);
        Statement statement{0x0400, 0};
        ASSERT_EQ(parseOperand(nullptr, statement, c.text, c.kind, c.group, 0), 1) << c.text;
        EXPECT_EQ(statement.operand, c.operand) << c.text;
        const std::string written = formatOperandText(statement, c.kind, c.group, nullptr);
        EXPECT_EQ(written, c.written) << c.text;
        // The written text, behind the area, parses to the same word again.
        std::string again(c.text, 2);
        // The written text starts with the blank or the parenthesis behind the area, so two
        // characters of the input in front of it make a complete operand again. "KF" and " -00100"
        // become "KF -00100", which must read as 0xFF9C in spite of the added zeros.
        again += written;
        // Starts from the code word the first parse left, so the comparison of the code words
        // below shows that parsing again changes nothing more.
        Statement reparsed{statement.code, 0};
        EXPECT_EQ(parseOperand(nullptr, reparsed, again.c_str(), c.kind, c.group, 0), 1) << again;
        EXPECT_EQ(reparsed.operand, c.operand) << again;
        EXPECT_EQ(reparsed.code, statement.code) << again;
    }
}

// An opening parenthesis behind the area sets bit 8, which turns 0x0400 into 0x0500. The same
// statement is then parsed with a direct operand, which has to take the bit out again. Kind 34
// replaces the whole code word: 0x1234 becomes 0x0000 for 0 and 0xFFFF for 1.
TEST(ParseOperand, IndirectAndNopCodeWords) {
    OperandTables tables(2);
    Statement statement{0x0400, 0};
    ASSERT_EQ(parseOperand(nullptr, statement, "MW(2.0)", 19, 1, 0), 1);
    EXPECT_EQ(statement.code, 0x0500);
    ASSERT_EQ(parseOperand(nullptr, statement, "MW 2.0", 19, 1, 0), 1);
    EXPECT_EQ(statement.code, 0x0400) << "a direct operand clears bit 8";
    Statement group11{0x0400, 0};
    EXPECT_EQ(parseOperand(nullptr, group11, "  (", 30, 11, 0), 0);
    EXPECT_EQ(group11.code, 0x0400) << "group 11 never indirect";
    Statement nop{0x1234, 0};
    ASSERT_EQ(parseOperand(nullptr, nop, "   0", 34, 19, 0), 1);
    EXPECT_EQ(nop.code, 0x0000);
    ASSERT_EQ(parseOperand(nullptr, nop, "   1", 34, 19, 0), 1);
    EXPECT_EQ(nop.code, 0xFFFF);
}

struct RefuseCase {
    const char* text;
    int16_t kind;
    int16_t group;
    const char* what;
};

// The operand starts as 0x5555, so a half-finished result written before the refusal would show.
// Many rows lie just past a limit. 5.32 is refused although 5 * 32 + 32 = 192 fits the word,
// because 192 is also 6.00; 2048.0 is refused because 2048 * 32 = 65536 does not fit. The long
// digit run must be refused and not wrap round to a small number.
TEST(ParseOperand, RefusedTextsLeaveTheOperand) {
    OperandTables tables(2);
    const RefuseCase cases[] = {
        {"E  5.40", 7, 3, "bit number above 31"},
        {"E  5.32", 7, 3, "bit number 32"},
        {"E  2048.0", 7, 3, "n x 32 above 65535"},
        {"E  5", 7, 3, "no separator"},
        {"E  5.", 7, 3, "nothing behind the separator"},
        {"E  ", 7, 3, "no number"},
        {"E", 7, 3, "text ends before character 3"},
        {"", 7, 3, "empty text"},
        {"E  .5", 7, 3, "no byte number"},
        {"E  5,3", 7, 3, "comma is no bit separator"},
        {"KY 256,0", 16, 5, "KY high byte above 255"},
        {"KY 1,256", 16, 5, "KY low byte above 255"},
        {"KY 1", 16, 5, "KY without separator"},
        {"T  256", 24, 14, "timer number above 255"},
        {"T  256.1", 25, 15, "timer start number above 255"},
        {"T  12", 25, 15, "timer start without base"},
        {"T  12.", 25, 15, "timer start without base digit"},
        {"KB 256", 11, 5, "KB above 255"},
        {"KF 32768", 13, 5, "KF above 32767"},
        {"KF -32769", 13, 5, "KF below -32768"},
        {"KF -", 13, 5, "KF sign alone"},
        {"DW 65536", 6, 1, "decimal above 65535"},
        {"DW 99999999999999999999", 6, 1, "long digit run"},
        {"KC A", 12, 5, "KC with one character"},
        {"KH ", 14, 5, "KH without digits"},
        {"KH 0G", 14, 5, "KH with a non-hexadecimal digit"},
        {"KM 2", 15, 5, "KM with a non-binary digit"},
        {"   ", 21, 9, "kind 21"},
        {"   ", 30, 8, "kind 30"},
        {" = START", 31, 0, "labels are not parsed here"},
        {"   1", 38, 20, "kind above 37"},
        {" = EIN", 32, 1, "parameter without block"},
    };
    for (const auto& c : cases) {
        Statement statement{0x0400, 0x5555};
        EXPECT_EQ(parseOperand(nullptr, statement, c.text, c.kind, c.group, 0), 0) << c.what;
        EXPECT_EQ(statement.operand, 0x5555) << c.what;
    }
}

TEST(BlockParameter, ParseAndWrite) {
    for (uint16_t kind : {2, 3}) {
        OperandTables tables(kind);
        BlockFixture block(kLabels, kParameters);
        // Names are compared over four characters, so "WORTX" finds WORT and is written back
        // without the X. In group 15 a number behind a dot is required and goes into the high
        // byte: " = EIN.2" gives 0x0201. There 0 and 2 are accepted and 5 is refused. BAD is found
        // in the block but refused for its type.
        struct Case {
            const char* text;
            int16_t group;
            uint16_t result;
            uint16_t operand;
            uint16_t code;
            const char* written;
        } cases[] = {
            {" = EIN", 3, 1, 1, 0x0400, " EIN"},
            {" =    EIN", 3, 1, 1, 0x0400, " EIN"},
            {" = BYTE", 1, 1, 2, 0x0404, " BYTE"},
            {" = WORTX", 1, 1, 3, 0x0408, " WORT"},
            {" = WORT", 1, 1, 3, 0x0408, " WORT"},
            {" = EIN.2", 15, 1, 0x0201, 0x0400, " EIN.2"},
            {" = EIN  .0", 15, 1, 0x0001, 0x0400, " EIN.0"},
            {" = EIN.5", 15, 0, 0, 0, nullptr},
            {" = EIN", 15, 0, 0, 0, nullptr},
            {" = BAD", 1, 0, 0, 0, nullptr},
            {" = NONE", 1, 0, 0, 0, nullptr},
            {" =", 1, 0, 0, 0, nullptr},
            {" =    ", 1, 0, 0, 0, nullptr},
            {" =  .1", 15, 0, 0, 0, nullptr},
        };
        for (const auto& c : cases) {
            // Both size bits (0x0C) are set beforehand, so it would not be enough to add bits. A
            // bit parameter must clear them to 0x0400, a byte parameter leave 0x0404 and a word
            // parameter 0x0408.
            Statement statement{0x040C, 0x7777};
            EXPECT_EQ(parseOperand(&block.context, statement, c.text, 32, c.group, 0), c.result)
                << c.text;
            if (c.result == 0) {
                EXPECT_EQ(statement.operand, 0x7777) << c.text;
                // The refused rows have a null written text, which must not reach the string
                // comparison below.
                continue;
            }
            EXPECT_EQ(statement.operand, c.operand) << c.text;
            EXPECT_EQ(statement.code, c.code) << c.text;
            EXPECT_EQ(formatOperandText(statement, 32, c.group, &block.context), c.written);
        }
        // Number 5 lies behind the four parameters and number 0 before the first, so neither has a
        // name. In group 15 only the low byte is the number: 0x0305 names the missing parameter 5,
        // but its high byte is still written as ".3".
        EXPECT_EQ(formatOperandText(Statement{0x0400, 5}, 32, 1, &block.context), " ????");
        EXPECT_EQ(formatOperandText(Statement{0x0400, 0}, 32, 1, &block.context), " ????");
        EXPECT_EQ(formatOperandText(Statement{0x0400, 0x0305}, 32, 15, &block.context),
                  " ????.3");
        EXPECT_EQ(formatOperandText(Statement{0x0400, 1}, 32, 1, nullptr), " ????");
    }
}

// Names stored with blanks behind them (as other writers pad them) are
// found as well as names padded with zero bytes.
TEST(BlockParameter, NamePaddedWithBlanksIsFound) {
    OperandTables tables(3);
    BlockFixture block(kLabels, kParameters);
    // A name fills one unit with four characters: 0x4549 is "EI" and 0x4E00 is "N" with a zero
    // byte. Searching by content keeps the test independent of where the fixture stores the names.
    Statement* nameUnit = nullptr;
    for (Statement& unit : block.image)
        if (unit.code == 0x4549 && unit.operand == 0x4E00) nameUnit = &unit;  // "EIN"
    ASSERT_NE(nameUnit, nullptr);
    nameUnit->operand = 0x4E20;  // "EIN "
    Statement statement{0x040C, 0x7777};
    EXPECT_EQ(parseOperand(&block.context, statement, " = EIN", 32, 3, 0), 1);
    EXPECT_EQ(statement.operand, 1);
    // The padding must not come back in the text, which would otherwise end in a blank.
    EXPECT_EQ(formatOperandText(statement, 32, 3, &block.context), " EIN");
}

// A label is found by its number and not by its place: LOOPEND is the second entry but belongs to
// 7. A number without a label, or a call without a block, falls back to "SEG" and the number, and
// that form has no blank in front.
TEST(LabelOperand, Written) {
    OperandTables tables(2);
    BlockFixture block(kLabels, kParameters);
    EXPECT_EQ(formatOperandText(Statement{0x0000, 7}, 31, 0, &block.context), " LOOPEND");
    EXPECT_EQ(formatOperandText(Statement{0x0000, 1}, 31, 0, &block.context), " START");
    EXPECT_EQ(formatOperandText(Statement{0x0000, 9}, 31, 0, &block.context), "SEG 9");
    EXPECT_EQ(formatOperandText(Statement{0x0000, kLabelUnknownOperand}, 31, 0, &block.context),
              " ??????????????");
    EXPECT_EQ(formatOperandText(Statement{0x0000, 3}, 31, 0, nullptr), "SEG 3");
}

// The widths in the tables are minimum widths. Kind 2 writes unit 5 as a single digit, yet 1000 *
// 32 must still show all four digits of 1000. Kinds 30 and 21 have no number to write and give a
// single blank.
TEST(FormatOperandText, NumbersAreNeverCut) {
    OperandTables tables(2);
    EXPECT_EQ(formatOperandText(Statement{0, 1000 * 32}, 7, 3, nullptr), " 1000.00");
    EXPECT_EQ(formatOperandText(Statement{0, 65535}, 6, 1, nullptr), " 65535");
    EXPECT_EQ(formatOperandText(Statement{0, 0}, 30, 11, nullptr), " ");
    EXPECT_EQ(formatOperandText(Statement{0, 0}, 21, 9, nullptr), " ");
}

// formatOperand writes the text and returns what validateOperand says for the class of the code
// word. A null text pointer asks for the check alone and must give the same result. Kind 21
// returns 0 and replaces the earlier " 5.17" by a blank.
TEST(FormatOperand, TextAndCheckResult) {
    OperandTables tables(2);
    const uint16_t savedKind = g_programKind;
    // OperandTables does not save g_programKind, so the test keeps the old value itself.
    g_programKind = 2;
    Statement statement{0x0420, 0};
    ASSERT_EQ(parseOperand(nullptr, statement, "E  5.17", 7, 3, 0), 1);
    std::string text;
    const uint16_t result = formatOperand(&text, statement, 7, 3, nullptr);
    EXPECT_EQ(text, " 5.17");
    EXPECT_EQ(result, validateOperand(classifyInstruction(statement.code), statement.code,
                                      statement.operand, 0));
    EXPECT_EQ(formatOperand(nullptr, statement, 7, 3, nullptr), result);
    EXPECT_EQ(formatOperand(&text, statement, 21, 9, nullptr), 0);
    EXPECT_EQ(text, " ");
    g_programKind = savedKind;
}

// The check of a block parameter operand takes the parameter's type word
// whatever the operand size: a byte or word parameter sets the size bits
// of the code word, and the check must still see its type.
TEST(FormatOperand, ParameterTypeForEverySize) {
    for (uint16_t kind : {2, 3}) {
        OperandTables tables(kind);
        const uint16_t savedKind = g_programKind;
        g_programKind = kind;
        BlockFixture block(kLabels, kParameters);
        const struct {
            const char* text;
            int16_t group;
            uint16_t code;  // the code word after parsing
        } cases[] = {
            {" = EIN", 3, 0x1000},   // U with a bit parameter
            {" = BYTE", 9, 0x0404},  // L with a byte parameter
            {" = WORT", 9, 0x0408},  // L with a word parameter
            {" = WORT", 16, 0x0808}, // T with a word parameter
        };
        for (const auto& c : cases) {
            // The size bits are taken out of the expected code word, so the parse has to supply
            // them: 0x0408 starts as 0x0400 and the word type of WORT brings 0x08 back.
            Statement statement{static_cast<uint16_t>(c.code & 0xFFF3), 0};
            ASSERT_EQ(parseOperand(&block.context, statement, c.text, 32, c.group, 0), 1) << c.text;
            ASSERT_EQ(statement.code, c.code) << c.text;
            std::string text;
            EXPECT_EQ(formatOperand(&text, statement, 32, c.group, &block.context), 0)
                << c.text << " in kind " << kind;
        }
        // The same byte parameter named by a word load is refused by its type.
        Statement wrongType{0x0408, 2};
        // Operand 2 is BYTE, while the size bits of 0x0408 say word.
        EXPECT_EQ(formatOperand(nullptr, wrongType, 32, 9, &block.context), 216);
        g_programKind = savedKind;
    }
}

// The buffer holds two characters and the terminator. Only a blank in second place is dropped; the
// leading blank of " =" belongs to the area. Since the buffer is used again for each call, the
// empty text must also clear what the call before left in it.
TEST(GetOperandPrefix, DropsBlankSecondCharacter) {
    char area[3];
    getOperandPrefix("E  5.17", area);
    EXPECT_STREQ(area, "E");
    getOperandPrefix("MW 4.0", area);
    EXPECT_STREQ(area, "MW");
    getOperandPrefix(" = EIN", area);
    EXPECT_STREQ(area, " =");
    getOperandPrefix("", area);
    EXPECT_STREQ(area, "");
    getOperandPrefix("K", area);
    EXPECT_STREQ(area, "K");
}

}  // namespace
