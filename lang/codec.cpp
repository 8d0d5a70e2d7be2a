// The instruction codec.  A code word holds the opcode in bits 15-10, the
// bracket form in bit 9, the indirect mark in bit 8, the operand area in
// bits 7-4, the operand size in bits 3-2, the variant in bit 1 and the
// negation in bit 0.
#include "lang/codec.h"

#include <array>
#include <cstring>

#include "shell/shell.h"
#include "ui/runstate.h"

namespace {

// Translates code words into mnemonic and area texts and typed mnemonics back into code words, and
// judges both by the program kind in g_programKind. decodeInstruction takes a base text and a mask
// from the row of the opcode, then corrects them from the lower bits. lookupMnemonic and
// classifyMnemonic search tables of their own by name. instructionPermitted keeps only the yes or
// no of decodeInstruction, once per code word and kind. A mask is tested against bit 2 for FS or 4
// for ST, so a program kind other than these matches no row.
constexpr uint8_t kAll = 7;    // FS and ST
// 5 is 4 + 1: the ST bit 4 matches and the FS bit 2 does not. Bit 0 is tested by neither kind.
constexpr uint8_t kSt = 5;     // ST only
constexpr uint8_t kFs = 3;     // FS only
// Refused for both kinds just like 0, but the row still carries a real mnemonic, which
// decodeInstruction hands out along with its refusal.
constexpr uint8_t kNever = 1;  // no program kind of this system
constexpr uint8_t kFree = 0;   // unused opcode

constexpr uint16_t kBracketBit = 0x0200;
constexpr uint16_t kIndirectBit = 0x0100;
constexpr uint16_t kVariantBit = 0x0002;
constexpr uint16_t kNegationBit = 0x0001;

unsigned opcodeOf(uint16_t code) { return code >> 10; }
unsigned areaOf(uint16_t code) { return (code >> 4) & 0x0F; }
unsigned sizeOf(uint16_t code) { return (code >> 2) & 0x03; }  // 0 bit, 1 byte, 2 word

// Copies text into a fixed output, always terminated, never past its end.
template <std::size_t N>
void setText(char (&out)[N], const char* text) {
    // Stopping at i + 1 < N keeps the last slot for the terminator, so longer text is cut off. The
    // text must not be null.
    std::size_t i = 0;
    for (; i + 1 < N && text[i] != '\0'; ++i) out[i] = text[i];
    out[i] = '\0';
}

// Appends one character when room is left for it and the terminator.
template <std::size_t N>
void appendChar(char (&out)[N], char c) {
    // Needs an output that is already terminated. When it is full the character is dropped without
    // a sign.
    const std::size_t length = std::strlen(out);
    if (length + 1 < N) {
        out[length] = c;
        out[length + 1] = '\0';
    }
}

// The area text of a general operand: area letters, then the size letter
// for the areas that have byte and word forms.
void generalAreaText(uint16_t code, char (&area)[kAreaTextSize]) {
    // The null entries for areas 5 and 14 must never reach setText. Both areas return early below,
    // since their size bits select a whole text and not a suffix.
    static const char* const kLetters[16] = {" =", "X",  "E",  "A",  "M",  nullptr, "P", "T",
                                             "Z",  "DL", "KY", "KC", "KH", "KM",    nullptr, ""};
    const unsigned a = areaOf(code);
    if (a == 5) {
        setText(area, (code & 0x08) != 0 ? "DW" : "DR");
        return;
    }
    if (a == 14) {
        setText(area, (code & 0x04) != 0 ? "KB" : "KF");
        return;
    }
    setText(area, kLetters[a]);
    // Only these areas take a size letter; for the others the size bits do not show. The low byte
    // 0x24 is area 2 with size 1 and gives "EB", and 0x20 with size 0 stays "E".
    const bool sized = (a >= 1 && a <= 4) || (a >= 6 && a <= 8);
    if (!sized) return;
    if (sizeOf(code) == 1) appendChar(area, 'B');
    if (sizeOf(code) == 2) appendChar(area, 'W');
}

// The area text of a block operand (A and CAL).
void blockAreaText(uint16_t code, bool dataBlockOnly, char (&area)[kAreaTextSize]) {
    // The flag affects area 0 alone: " =" when set, empty when not. Areas 1 to 5 give their block
    // letters either way, and 6 to 15 give an empty text.
    static const char* const kBlocks[6] = {"", "DB", "OB", "PB", "FB", "SB"};
    const unsigned a = areaOf(code);
    if (a == 0) {
        setText(area, dataBlockOnly ? " =" : "");
        return;
    }
    setText(area, a < 6 ? kBlocks[a] : "");
}

// The area text of a parameter declaration by the area/size byte; 0 when
// the declared area is not permitted.
int16_t declarationAreaText(uint8_t byte, char (&area)[kAreaTextSize]) {
    struct Entry {
        uint8_t byte;
        const char* text;
    };
    static const Entry kEntries[] = {
        {0x00, " ="}, {0x04, " ="}, {0x08, " ="}, {0x18, "XW"}, {0x20, "E"},  {0x24, "EB"},
        {0x28, "EW"}, {0x30, "A"},  {0x34, "AB"}, {0x38, "AW"}, {0x40, "M"},  {0x44, "MB"},
        {0x48, "MW"}, {0x54, "DR"}, {0x58, "DW"}, {0x64, "PB"}, {0x68, "PW"}, {0x70, "T"},
        {0x78, "TW"}, {0x80, "Z"},  {0x88, "ZW"}, {0x94, "DL"}, {0xA8, "KY"}, {0xB8, "KC"},
        {0xC8, "KH"}, {0xD8, "KM"}, {0xE4, "KB"}, {0xE8, "KF"}, {0xF0, "DB"},
    };
    // A byte that is not listed leaves the text empty and still answers 1; 0x78 is the one value
    // that answers 0.
    for (const Entry& entry : kEntries) {
        if (entry.byte == byte) {
            setText(area, entry.text);
            return byte == 0x78 ? 0 : 1;  // a timer word is no declared area here
        }
    }
    setText(area, "");
    return 1;
}

// Mnemonic groups of the accepted typed mnemonics.
struct GroupRow {
    const char* name;
    int16_t group;
    uint8_t mask;  // the program kinds that accept it
};

// The group numbers are what classifyMnemonic returns. Its own results 100 and -1 share that range
// of values, so no row may use them as a group.
constexpr GroupRow kGroups[] = {
    {"SPA", 0, kAll},  {"SPB", 0, kAll},  {"+", 1, kAll},    {"-", 1, kAll},    {"*", 1, kAll},
    {":", 1, kAll},    {"A", 2, kAll},    {"U", 3, kAll},    {"UN", 3, kAll},   {"ON", 3, kAll},
    {"LN", 3, kAll},   {"CAL", 4, kAll},  {"CALC", 4, kAll}, {">", 5, kAll},    {"!=", 5, kAll},
    {"<", 5, kAll},    {"AND", 6, kAll},  {"OR", 6, kAll},   {"XOR", 6, kAll},  {"I", 8, kAll},
    {"D", 8, kAll},    {"L", 9, kAll},    {"O", 10, kAll},   {"L(", 11, kAll},  {"U(", 11, kAll},
    {"O(", 11, kAll},  {")", 11, kAll},   {"KEW", 11, kAll}, {"KZW", 11, kAll}, {"TA", 11, kAll},
    {"BE", 11, kAll},  {"AF", 11, kAll},  {"AS", 11, kAll},  {"BAS", 11, kAll}, {"STP", 11, kAll},
    {"***", 11, kAll}, {"DEF", 11, kSt},  {"DUF", 11, kSt},  {"R", 12, kAll},   {"RL", 13, kAll},
    {"RR", 13, kAll},  {"SLV", 13, kAll}, {"SRV", 13, kAll}, {"SE", 15, kAll},  {"T", 16, kAll},
    {"ZV", 17, kAll},  {"ZR", 17, kAll},  {"=", 18, kAll},   {"=N", 18, kAll},  {"S", 18, kAll},
};

}  // namespace

// The position of a row is its opcode, so rows can't be moved or left out. The text field holds
// three letters and the terminator; longer or variant forms such as "CALC" and "SPB" are put in by
// decodeInstruction.
const MnemonicRow mnemonicTable[64] = {
    {kAll, "NOP"},   {kAll, "L"},     {kAll, "="},     {kNever, "LF"},  // 0-3
    {kAll, "U"},     {kAll, "O"},     {kAll, "XOR"},   {kFree, "#"},    // 4-7
    {kAll, "S"},     {kNever, "SI"},  {kNever, "SV"},  {kAll, "SE"},    // 8-11
    {kNever, "SS"},  {kNever, "SA"},  {kAll, "ZV"},    {kAll, "ZR"},    // 12-15
    {kAll, "R"},     {kFree, "#"},    {kNever, "O"},   {kAll, ")"},     // 16-19
    {kAll, "KEW"},   {kAll, "KZW"},   {kFree, "#"},    {kNever, "CBW"}, // 20-23
    {kSt, "DEF"},    {kSt, "DUF"},    {kFree, "#"},    {kAll, "TA"},    // 24-27
    {kFree, "#"},    {kFree, "#"},    {kFree, "#"},    {kAll, "AF"},    // 28-31
    {kAll, "+"},     {kAll, "-"},     {kAll, "*"},     {kAll, ":"},     // 32-35
    {kFree, "#"},    {kFree, "#"},    {kAll, "I"},     {kAll, "D"},     // 36-39
    {kAll, ">"},     {kNever, ">="},  {kAll, "!="},    {kNever, "<="},  // 40-43
    {kAll, "<"},     {kNever, "<>"},  {kAll, "RL"},    {kAll, "RR"},    // 44-47
    {kNever, "SLN"}, {kNever, "SRN"}, {kAll, "SLV"},   {kAll, "SRV"},   // 48-51
    {kFree, "#"},    {kAll, "SPA"},   {kNever, "SPZ"}, {kNever, "B"},   // 52-55
    {kAll, "A"},     {kFree, "#"},    {kFree, "#"},    {kAll, "CAL"},   // 56-59
    {kNever, "BEA"}, {kAll, "BE"},    {kAll, "***"},   {kAll, "NOP"},   // 60-63
};

// Some names share a code word: "U" and "AND" are both 0x1000, "=" and "T" both 0x0800. In
// decoding, the size bits tell such pairs apart. The empty name must stay last because it ends the
// search.
const MnemonicLookupRow mnemonicLookupTable[kMnemonicLookupRows] = {
    {kAll, "NOP", 0x0000},   {kAll, "L", 0x0400},     {kAll, "=", 0x0800},     {kAll, "=N", 0x0801},
    {kAll, "U", 0x1000},     {kAll, "UN", 0x1001},    {kAll, "ON", 0x1401},    {kAll, "S", 0x2002},
    {kAll, "SE", 0x2C02},    {kAll, "ZV", 0x3802},    {kAll, "ZR", 0x3C02},    {kAll, "R", 0x4002},
    {kAll, "O", 0x1400},     {kAll, "L(", 0x0600},    {kAll, "U(", 0x1200},    {kAll, "O(", 0x1600},
    {kAll, ")", 0x4C00},     {kAll, "T", 0x0800},     {kAll, "AND", 0x1000},   {kAll, "OR", 0x1400},
    {kAll, "XOR", 0x1800},   {kAll, "+", 0x8000},     {kAll, "-", 0x8400},     {kAll, "*", 0x8800},
    {kAll, ":", 0x8C00},     {kAll, ">", 0xA000},     {kAll, "!=", 0xA800},    {kAll, "<", 0xB000},
    {kAll, "KEW", 0x50E8},   {kAll, "KZW", 0x54E8},   {kAll, "TA", 0x6CE8},    {kAll, "I", 0x98E8},
    {kAll, "D", 0x9CE8},     {kAll, "RL", 0xB8E8},    {kAll, "RR", 0xBCE8},    {kAll, "SLV", 0xC8E8},
    {kAll, "SRV", 0xCCE8},   {kAll, "SPA", 0xD400},   {kAll, "SPB", 0xD402},   {kAll, "A", 0xE000},
    {kAll, "CAL", 0xEC00},   {kAll, "CALC", 0xEC02},  {kAll, "BE", 0xF400},    {kAll, "BAF", 0x7C20},
    {kAll, "BAS", 0x7C21},   {kAll, "STP", 0x7C30},   {kAll, "***", 0xFA00},   {kSt, "DEF", 0x60E8},
    {kSt, "DUF", 0x64E8},    {kFs, "AF", 0x7C10},     {kFs, "AS", 0x7C11},     {kNever, "LN", 0x0401},
    {kNever, "LF", 0x0C00},  {kNever, "LNF", 0x0C01}, {kNever, "SI", 0x2402},  {kNever, "SV", 0x2802},
    {kNever, "SS", 0x3002},  {kNever, "SA", 0x3402},  {kNever, "ANDN", 0x1001}, {kNever, "ORN", 0x1401},
    {kNever, ">=", 0xA400},  {kNever, "<=", 0xAC00},  {kNever, "<>", 0xB400},  {kNever, "CBW", 0x5CE8},
    {kNever, "SLN", 0xC0E8}, {kNever, "SRN", 0xC4E8}, {kNever, "SPZ", 0xD800}, {kNever, "SPN", 0xD810},
    {kNever, "SPP", 0xD820}, {kNever, "SPM", 0xD830}, {kNever, "BEA", 0xF000}, {kNever, "BEB", 0xF002},
    {kNever, "BEBN", 0xF003}, {kNever, "ZYK", 0x7C31}, {0, "", 0},
};


// Works in stages: base text and mask from the opcode row, corrections per opcode, suffixes, then
// the area text. Any stage may return early, so a refused instruction can come back with its plain
// mnemonic and no area text.
int16_t decodeInstruction(const Statement& statement, char (&mnemonic)[kMnemonicTextSize],
                          char (&area)[kAreaTextSize], int16_t& indirect, int16_t declarationMode) {
    const uint16_t code = statement.code;
    const uint8_t kindBit = programKindMaskBit(g_programKind);
    // Cleared first so that each early return below leaves a terminated text.
    setText(area, "");
    // Only the low byte counts in a declaration, and the program kind plays no part. 0x24 gives an
    // empty mnemonic and the area "EB".
    if (declarationMode != 0) {
        setText(mnemonic, "");
        indirect = 0;
        return declarationAreaText(static_cast<uint8_t>(code & 0xFF), area);
    }

    indirect = (code & kIndirectBit) != 0 ? 1 : 0;
    const unsigned opcode = opcodeOf(code);
    const MnemonicRow& row = mnemonicTable[opcode];
    setText(mnemonic, row.text);
    int16_t permitted = (row.mask & kindBit) != 0 ? 1 : 0;

    // All bits are set here, including the indirect, bracket and negation marks. Without this exit
    // the text would grow to "NOP(N" and the indirect mark would read 1.
    if (code == 0xFFFF) {
        indirect = 0;
        return permitted;
    }

    // A byte or word operand changes the name of three opcodes. 0x0828 is opcode 2 with area 2 and
    // size 2, so "=" becomes "T" and the area text "EW".
    const bool sized = sizeOf(code) != 0;
    switch (opcode) {
    case 2:
        if (sized) setText(mnemonic, "T");
        break;
    case 4:
        if (sized) setText(mnemonic, "AND");
        break;
    case 5:
        if (sized) setText(mnemonic, "OR");
        break;
    case 31:
        switch (code & 0xFF) {
        case 0x10:
            if (kindBit != kMaskFailSafe) permitted = 0;
            break;
        case 0x11:
            if (kindBit == kMaskFailSafe) {
                setText(mnemonic, "AS");
            } else {
                permitted = 0;  // the standard program knows neither; both show as "AF"
            }
            break;
        case 0x20:
            permitted = 0;
            break;
        case 0x21:
            setText(mnemonic, "BAS");
            break;
        case 0x30:
            setText(mnemonic, "STP");
            break;
        case 0x31:
            setText(mnemonic, "ZYK");
            permitted = 0;
            break;
        default:
            setText(mnemonic, "???");
            permitted = 0;
            break;
        }
        // Leaves before the suffixes are added, because bit 0 belongs to the operation number
        // here: 0x7C21 would otherwise read "BASN".
        return permitted;
    case 53: {
        setText(area, " =");
        const unsigned a = areaOf(code);
        // Areas 0 and 15 are the plain jumps, with the variant bit choosing "SPB". Areas 1 to 5
        // carry a condition: their name is shown but the answer is 0. Areas 6 to 14 keep "SPA" and
        // the answer of the mask.
        if (a == 0 || a == 15) {
            if ((code & kVariantBit) != 0) setText(mnemonic, "SPB");
        } else if (a >= 1 && a <= 5) {
            static const char* const kConditional[6] = {"", "SPN", "SPP", "SPM", "SPZ", "SPN"};
            setText(mnemonic, kConditional[a]);
            permitted = 0;
        }
        return permitted;
    }
    case 54:
        permitted = 0;
        setText(area, " =");
        break;
    case 59:
        if ((code & kVariantBit) != 0) setText(mnemonic, "CALC");
        break;
    case 60:
        permitted = 0;
        if ((code & kVariantBit) != 0) setText(mnemonic, "BEB");
        break;
    case 62:
        // These words have bit 9 set, so going on would add a bracket to "***".
        if (code >= 0xFA00) return permitted;  // segment or label statement
        if (code >= kEmptyStatementCode && code <= 0xF82F) {
            setText(mnemonic, "");
            return permitted;
        }
        // What remains of opcode 62, such as 0xF800, is refused whatever the mask says.
        return 0;
    default:
        break;
    }

    // From here on only permitted instructions get the bracket, the negation and an area text.
    if (permitted == 0) return 0;
    // The bracket goes before the "N". The buffer has room for both after a four-letter mnemonic.
    if ((code & kBracketBit) != 0) appendChar(mnemonic, '(');
    if ((code & kNegationBit) != 0) appendChar(mnemonic, 'N');

    switch (opcode) {
    // These opcodes take no operand, yet their area bits may be set. "KEW" is 0x50E8 with area 14,
    // which would show as "KF" without this exit.
    case 0: case 18: case 19: case 20: case 21: case 27:
    case 46: case 47: case 50: case 51: case 61:
        return permitted;
    case 1: case 4: case 5:
        // The bracket forms have no operand either; the plain forms go on to the area text.
        if ((code & kBracketBit) != 0) return permitted;
        break;
    case 23: case 60:
        return 0;
    case 24: case 25:
        return kindBit == kMaskFailSafe ? 0 : permitted;
    case 38: case 39:
        // Area 14 is the form without operand, as in 0x98E8 for "I". With any other area the
        // operand is shown.
        if (areaOf(code) == 14) return permitted;  // accumulator form
        break;
    case 56:
        blockAreaText(code, true, area);
        return permitted;
    case 59:
        blockAreaText(code, false, area);
        return permitted;
    default:
        break;
    }
    // The common end for instructions with an operand: 0x1021 is opcode 4 with the negation bit
    // and area 2, and comes out as "UN" and "E".
    generalAreaText(code, area);
    return permitted;
}

// Zero initialisation means that nothing has been asked yet. An answer depends only on the code
// word and the program kind, and each kind has its own half, so a change of g_programKind needs no
// clearing.
std::array<std::array<uint8_t, 0x10000>, 2> g_instructionAnswers{};

bool instructionPermitted(uint16_t code) {
    auto& answers = g_instructionAnswers;
    const uint8_t kindBit = programKindMaskBit(g_programKind);
    const auto ask = [code] {
        char mnemonic[kMnemonicTextSize];
        char area[kAreaTextSize];
        int16_t indirect = 0;
        // The operand word can be 0 because decodeInstruction reads only the code.
        return decodeInstruction(Statement{code, 0}, mnemonic, area, indirect, 0) != 0;
    };
    // Another program kind has no half in the table, so it is decoded each time and must not reach
    // the index below.
    if (kindBit != kMaskFailSafe && kindBit != kMaskStandard) return ask();
    uint8_t& answer = answers[kindBit == kMaskFailSafe ? 0 : 1][code];
    // Stores 2 for permitted and 1 for refused, never 0, so a refusal is remembered too and not
    // worked out again.
    if (answer == 0) answer = ask() ? 2 : 1;
    return answer == 2;
}

int16_t lookupMnemonic(Statement& statement, const char* text) {
    // Set before the search so that an empty or unknown text leaves the empty statement behind.
    // Only the return value tells the two apart, 1 for empty and 0 for unknown.
    statement.code = kEmptyStatementCode;
    statement.operand = 0;
    if (text == nullptr || text[0] == '\0') return 1;
    const uint8_t kindBit = programKindMaskBit(g_programKind);
    for (const MnemonicLookupRow& row : mnemonicLookupTable) {
        if (row.name[0] == '\0') break;
        if (std::strcmp(row.name, text) != 0) continue;
        // The code is stored before the mask is tested. "SI" therefore returns 0 but leaves 0x2402
        // in the statement, so a caller must look at the result.
        statement.code = row.code;
        return (row.mask & kindBit) != 0 ? 1 : 0;
    }
    return 0;
}

int16_t classifyMnemonic(const char* text) {
    const uint8_t kindBit = programKindMaskBit(g_programKind);
    // Comes before the test for empty text, so without a valid program kind even an empty line
    // gives -1.
    if (kindBit == 0) return -1;
    if (text == nullptr || text[0] == '\0') return 11;  // the empty statement
    const std::size_t length = std::strlen(text);
    bool beginning = false;
    for (const GroupRow& row : kGroups) {
        // Rows that the kind does not accept count neither as a match nor as a beginning: "DE"
        // gives 100 for ST and -1 for FS.
        if ((row.mask & kindBit) == 0) continue;
        // An exact match wins even after a longer name was seen. "L" first meets "LN", which sets
        // the flag, and later its own row, which returns 9.
        if (std::strcmp(row.name, text) == 0) return row.group;
        // The name must be strictly longer than the text. "CA" has no row of its own but begins
        // "CAL", so the result is 100.
        if (std::strlen(row.name) > length && std::strncmp(row.name, text, length) == 0) beginning = true;
    }
    return beginning ? 100 : -1;
}
