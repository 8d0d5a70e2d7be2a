#include <gtest/gtest.h>

#include <string>

#include "lang/lang.h"
#include "shell/shell.h"

#include "mnemonicrows.h"
#include "programkind.h"

namespace {

using testing_support::inKind;
using testing_support::kFs;
using testing_support::kMnemonicRows;
using testing_support::kSt;
using testing_support::MnemonicRow;
using testing_support::ProgramKind;

struct Decoded {
    std::string mnemonic;
    std::string area;
    int16_t indirect;
    int16_t permitted;
};

Decoded decode(uint16_t code, int16_t declarationMode = 0) {
    char mnemonic[kMnemonicTextSize];
    char area[kAreaTextSize];
    int16_t indirect = -1;
    const int16_t permitted = decodeInstruction(Statement{code, 0}, mnemonic, area, indirect, declarationMode);
    return {mnemonic, area, indirect, permitted};
}

struct DecodeCase {
    uint16_t code;
    const char* mnemonic;
    const char* area;
    int16_t indirect;
    int16_t permittedFs;
    int16_t permittedSt;
};

// Instructions and the texts the editors show for them.
const DecodeCase kDecodeCases[] = {
    {0x0000, "NOP", "", 0, 1, 1},      // no operation 0
    {0xFFFF, "NOP", "", 0, 1, 1},      // no operation 1, indirect bit ignored
    {0x0401, "LN", " =", 0, 1, 1},     // load negated, block parameter
    {0xD810, "SPZ", " =", 0, 0, 0},    // jump on zero: opcode never permitted
    {0xF900, "***", "", 1, 0, 0},      // reserved statement word
    {0xFA00, "***", "", 0, 1, 1},      // segment statement 0
    {0xFBFF, "***", "", 1, 1, 1},      // label statement 511
    {0xF820, "", "", 0, 1, 1},         // empty statement
    {0xF82F, "", "", 0, 1, 1},         // empty statement, last form
    {0xF830, "***", "", 0, 0, 0},      // just past the empty statements
    {0xEC13, "CALCN", "DB", 0, 1, 1},  // conditional call, negated, data block
    {0xEE03, "CALC(N", "", 0, 1, 1},   // longest mnemonic text
    {0x7C10, "AF", "", 0, 1, 0},       // FS only
    {0x7C11, "AS", "", 0, 1, 0},       // FS text; see the ST row below
    {0x7C20, "AF", "", 0, 0, 0},       // never permitted
    {0x7C21, "BAS", "", 0, 1, 1},
    {0x7C30, "STP", "", 0, 1, 1},
    {0x7C31, "ZYK", "", 0, 0, 0},
    {0x7C40, "???", "", 0, 0, 0},      // unknown operation of that opcode
    {0x1C00, "#", "", 0, 0, 0},        // free opcode 7
    {0x4801, "O", "", 0, 0, 0},        // O without operand, negation not appended
    {0x4800, "O", "", 0, 0, 0},
    {0xD410, "SPN", " =", 0, 0, 0},    // jump opcode, area 1
    {0xD450, "SPN", " =", 0, 0, 0},    // jump opcode, area 5
    {0xD420, "SPP", " =", 0, 0, 0},
    {0xD430, "SPM", " =", 0, 0, 0},
    {0xD440, "SPZ", " =", 0, 0, 0},
    {0xD400, "SPA", " =", 0, 1, 1},
    {0xD402, "SPB", " =", 0, 1, 1},
    {0xD4F2, "SPB", " =", 0, 1, 1},    // area 15 like area 0
    {0xD460, "SPA", " =", 0, 1, 1},    // other areas keep the jump
    {0xD401, "SPA", " =", 0, 1, 1},    // negation never appended to a jump
    {0xE030, "A", "PB", 0, 1, 1},
    {0xEC12, "CALC", "DB", 0, 1, 1},
    {0xE000, "A", " =", 0, 1, 1},      // data block as a block parameter
    {0xEC00, "CAL", "", 0, 1, 1},
    {0xE060, "A", "", 0, 1, 1},        // no block area 6
    {0x1200, "U(", "", 0, 1, 1},
    {0x1238, "AND(", "", 0, 1, 1},
    {0x1038, "AND", "AW", 0, 1, 1},
    {0x1448, "OR", "MW", 0, 1, 1},
    {0x0858, "T", "DW", 0, 1, 1},
    {0x0854, "T", "DR", 0, 1, 1},
    {0x0894, "T", "DL", 0, 1, 1},
    {0x0820, "=", "E", 0, 1, 1},
    {0x0801, "=N", " =", 0, 1, 1},
    {0x1121, "UN", "E", 1, 1, 1},      // indirect bit operand
    {0x0418, "L", "XW", 0, 1, 1},
    {0x0464, "L", "PB", 0, 1, 1},
    {0x0478, "L", "TW", 0, 1, 1},
    {0x0488, "L", "ZW", 0, 1, 1},
    {0x04A8, "L", "KY", 0, 1, 1},
    {0x04B8, "L", "KC", 0, 1, 1},
    {0x04C8, "L", "KH", 0, 1, 1},
    {0x04D8, "L", "KM", 0, 1, 1},
    {0x04E4, "L", "KB", 0, 1, 1},
    {0x04E8, "L", "KF", 0, 1, 1},
    {0x04F0, "L", "", 0, 1, 1},        // area 15: none
    {0x0600, "L(", "", 0, 1, 1},
    {0x50E8, "KEW", "", 0, 1, 1},
    {0x6CE8, "TA", "", 0, 1, 1},
    {0x98E8, "I", "", 0, 1, 1},        // accumulator form
    {0x9848, "I", "MW", 0, 1, 1},      // memory operand form
    {0x9CE8, "D", "", 0, 1, 1},
    {0xB8E8, "RL", "", 0, 1, 1},
    {0xCCE8, "SRV", "", 0, 1, 1},
    {0x60E8, "DEF", "", 0, 0, 1},      // ST only
    {0x64E8, "DUF", "", 0, 0, 1},
    {0x5CE8, "CBW", "", 0, 0, 0},
    {0xC0E8, "SLN", "", 0, 0, 0},
    {0xF000, "BEA", "", 0, 0, 0},
    {0xF002, "BEB", "", 0, 0, 0},
    {0xF400, "BE", "", 0, 1, 1},
    {0x4C00, ")", "", 0, 1, 1},
    {0x2C72, "SE", "T", 0, 1, 1},
    {0x3882, "ZV", "Z", 0, 1, 1},
    {0x0C00, "LF", "", 0, 0, 0},
};

TEST(Codec, DecodesInstructionsInBothProgramKinds) {
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind programKind(kind);
        for (const DecodeCase& c : kDecodeCases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " code 0x" << std::hex << c.code);
            const Decoded d = decode(c.code);
            if (kind == kSt && c.code == 0x7C11) {
                EXPECT_EQ(d.mnemonic, "AF");  // the standard program shows both as "AF"
            } else {
                EXPECT_EQ(d.mnemonic, c.mnemonic);
            }
            EXPECT_EQ(d.area, c.area);
            EXPECT_EQ(d.indirect, c.indirect);
            EXPECT_EQ(d.permitted, kind == kFs ? c.permittedFs : c.permittedSt);
        }
    }
}

TEST(Codec, DecodesParameterDeclarations) {
    struct Case {
        uint16_t code;
        const char* area;
        int16_t permitted;
    };
    const Case cases[] = {
        {0xC100, " =", 1}, {0xC204, " =", 1}, {0xC108, " =", 1}, {0xC118, "XW", 1},
        {0xC220, "E", 1},  {0xC124, "EB", 1}, {0xC128, "EW", 1}, {0xC130, "A", 1},
        {0xC134, "AB", 1}, {0xC138, "AW", 1}, {0xC140, "M", 1},  {0xC144, "MB", 1},
        {0xC148, "MW", 1}, {0xC154, "DR", 1}, {0xC158, "DW", 1}, {0xC164, "PB", 1},
        {0xC168, "PW", 1}, {0xC170, "T", 1},  {0xC178, "TW", 0}, {0xC180, "Z", 1},
        {0xC188, "ZW", 1}, {0xC194, "DL", 1}, {0xC1A8, "KY", 1}, {0xC1B8, "KC", 1},
        {0xC1C8, "KH", 1}, {0xC1D8, "KM", 1}, {0xC1E4, "KB", 1}, {0xC1E8, "KF", 1},
        {0xC1F0, "DB", 1}, {0xC110, "", 1},   {0xC1FF, "", 1},   {0x04E8, "KF", 1},
    };
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind programKind(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " code 0x" << std::hex << c.code);
            const Decoded d = decode(c.code, 1);
            EXPECT_EQ(d.mnemonic, "");
            EXPECT_EQ(d.area, c.area);
            EXPECT_EQ(d.indirect, 0);
            EXPECT_EQ(d.permitted, c.permitted);
        }
    }
}

// Every code word in every mode: the texts stay terminated inside their
// buffers (the sanitizers watch the writes) and the flags stay 0 or 1.
TEST(Codec, DecodesEveryCodeWord) {
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind programKind(kind);
        for (int16_t mode : {int16_t{0}, int16_t{1}}) {
            for (uint32_t code = 0; code <= 0xFFFF; ++code) {
                char mnemonic[kMnemonicTextSize];
                char area[kAreaTextSize];
                int16_t indirect = -1;
                const int16_t permitted =
                    decodeInstruction(Statement{static_cast<uint16_t>(code), 0}, mnemonic, area, indirect, mode);
                ASSERT_TRUE(permitted == 0 || permitted == 1) << std::hex << code;
                ASSERT_TRUE(indirect == 0 || indirect == 1) << std::hex << code;
                ASSERT_LT(std::string(mnemonic).size(), sizeof mnemonic);
                ASSERT_LT(std::string(area).size(), sizeof area);
            }
        }
    }
}

TEST(Codec, DecodesNothingAsPermittedWithoutAProgramKind) {
    ProgramKind programKind(0);
    EXPECT_EQ(decode(0x0400).permitted, 0);
    EXPECT_EQ(decode(0x0400).mnemonic, "L");
}

struct LookupCase {
    const char* text;
    uint16_t code;
    int16_t permittedFs;
    int16_t permittedSt;
};

// Typed texts beyond the shared mnemonic rows (which hold every complete
// mnemonic), the code word they encode to, and whether FS / ST permit them.
const LookupCase kLookupCases[] = {
    {"NOP", 0x0000, 1, 1},
    {"BAF", 0x7C20, 1, 1},
    {"LF", 0x0C00, 0, 0},
    {"LNF", 0x0C01, 0, 0},
    {"SI", 0x2402, 0, 0},
    {"SV", 0x2802, 0, 0},
    {"SS", 0x3002, 0, 0},
    {"SA", 0x3402, 0, 0},
    {"ANDN", 0x1001, 0, 0},
    {"ORN", 0x1401, 0, 0},
    {">=", 0xA400, 0, 0},
    {"<=", 0xAC00, 0, 0},
    {"<>", 0xB400, 0, 0},
    {"CBW", 0x5CE8, 0, 0},
    {"SLN", 0xC0E8, 0, 0},
    {"SRN", 0xC4E8, 0, 0},
    {"SPZ", 0xD800, 0, 0},
    {"SPN", 0xD810, 0, 0},
    {"SPP", 0xD820, 0, 0},
    {"SPM", 0xD830, 0, 0},
    {"BEA", 0xF000, 0, 0},
    {"BEB", 0xF002, 0, 0},
    {"BEBN", 0xF003, 0, 0},
    {"ZYK", 0x7C31, 0, 0},
    {"spa", 0xF820, 0, 0},    // case-sensitive: not found
    {"SPX", 0xF820, 0, 0},
    {"CALCX", 0xF820, 0, 0},
    {"#", 0xF820, 0, 0},      // the text of a free opcode is no mnemonic
};

TEST(Codec, LooksUpTypedMnemonics) {
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind programKind(kind);
        for (const MnemonicRow& row : kMnemonicRows) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mnemonic \"" << row.name << "\"");
            Statement statement{0x1234, 0x5678};
            EXPECT_EQ(lookupMnemonic(statement, row.name), inKind(row.permitted, kind) ? 1 : 0);
            EXPECT_EQ(statement.code, row.code);
            EXPECT_EQ(statement.operand, 0);
        }
        for (const LookupCase& c : kLookupCases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " text \"" << c.text << "\"");
            Statement statement{0x1234, 0x5678};
            EXPECT_EQ(lookupMnemonic(statement, c.text), kind == kFs ? c.permittedFs : c.permittedSt);
            EXPECT_EQ(statement.code, c.code);
            EXPECT_EQ(statement.operand, 0);
        }
    }
}

struct ClassifyCase {
    const char* text;
    int16_t groupFs;
    int16_t groupSt;
};

// Typed texts beyond the complete mnemonics of the shared rows, and their
// mnemonic group in FS / ST: 100 while still typing, -1 when no accepted
// mnemonic begins with the text.
const ClassifyCase kClassifyCases[] = {
    // Proper beginnings.
    {"SP", 100, 100}, {"C", 100, 100}, {"CA", 100, 100}, {"K", 100, 100}, {"KE", 100, 100},
    {"Z", 100, 100},  {"B", 100, 100}, {"BA", 100, 100}, {"**", 100, 100}, {"!", 100, 100},
    {"X", 100, 100},  {"SL", 100, 100}, {"AN", 100, 100}, {"ST", 100, 100},
    {"DE", -1, 100},  {"DU", -1, 100},
    // Invalid texts.
    {"NOP", -1, -1},  {"N", -1, -1},    {"NO", -1, -1},   {"BAF", -1, -1}, {"SPX", -1, -1},
    {"SPN", -1, -1},  {"SPZ", -1, -1},  {"SPAX", -1, -1}, {"CALCX", -1, -1}, {"CALC ", -1, -1},
    {"LNF", -1, -1},  {"LF", -1, -1},   {"ANDN", -1, -1}, {"ORN", -1, -1},  {"BEA", -1, -1},
    {"BEB", -1, -1},  {"ZYK", -1, -1},  {">=", -1, -1},   {"<>", -1, -1},   {"CBW", -1, -1},
    {"SLN", -1, -1},  {"SI", -1, -1},   {"l", -1, -1},    {"#", -1, -1},    {"Q", -1, -1},
    {"L((", -1, -1},  {"UNN", -1, -1},
};

TEST(Codec, ClassifiesTypedMnemonics) {
    for (uint16_t kind : {kFs, kSt}) {
        ProgramKind programKind(kind);
        for (const MnemonicRow& row : kMnemonicRows) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mnemonic \"" << row.name << "\"");
            EXPECT_EQ(classifyMnemonic(row.name), inKind(row.classified, kind) ? row.group : -1);
        }
        for (const ClassifyCase& c : kClassifyCases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " text \"" << c.text << "\"");
            EXPECT_EQ(classifyMnemonic(c.text), kind == kFs ? c.groupFs : c.groupSt);
        }
    }
}

// Every mnemonic that classifies as a complete mnemonic in a program kind
// is one lookupMnemonic knows; the permitted ones decode back to the text.
TEST(Codec, TypedMnemonicsRoundTripThroughTheCodeWord) {
    struct Case {
        const char* text;
        uint16_t operandBits;  // area and size the operand encoding would add
    };
    const Case cases[] = {
        {"L", 0x0048},  {"=", 0x0020},  {"=N", 0x0020}, {"U", 0x0020},  {"UN", 0x0020},
        {"ON", 0x0020}, {"O", 0x0020},  {"T", 0x0048},  {"AND", 0x0048}, {"OR", 0x0048},
        {"XOR", 0x0048}, {"L(", 0},     {"U(", 0},      {"O(", 0},      {"SPB", 0},
        {"CALC", 0x0010}, {"KEW", 0},   {"DEF", 0},     {"SE", 0x0070}, {"BAS", 0},
    };
    ProgramKind programKind(kSt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Statement statement;
        ASSERT_EQ(lookupMnemonic(statement, c.text), 1);
        statement.code = static_cast<uint16_t>(statement.code | c.operandBits);
        char mnemonic[kMnemonicTextSize];
        char area[kAreaTextSize];
        int16_t indirect = 0;
        EXPECT_EQ(decodeInstruction(statement, mnemonic, area, indirect, 0), 1);
        EXPECT_STREQ(mnemonic, c.text);
    }
}

TEST(Codec, ClassifiesNothingWithoutAProgramKind) {
    ProgramKind programKind(0);
    EXPECT_EQ(classifyMnemonic("L"), -1);
    Statement statement;
    EXPECT_EQ(lookupMnemonic(statement, "L"), 0);
    EXPECT_EQ(statement.code, 0x0400);
}

}  // namespace
