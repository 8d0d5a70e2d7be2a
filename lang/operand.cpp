// Operand kinds, the operand permission table and the operand text.
#include "lang/operand.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "lang/lang.h"
#include "shell/records.h"

namespace {

// Turns operand text into statement words and back, driven by a kind number. The usual path takes
// the first two characters of the text through getOperandPrefix and operandKindFromText to a kind;
// encodeOperandArea then puts the area into the code word, and parseOperand reads the rest, from
// character 3 on, into the operand word. formatOperandText goes the other way, and formatOperand
// also hands the statement to validateOperand. Digit widths, the meaning of some texts and the
// permission table depend on the program kind that applyOperandTables sets, so that call has to
// come first.
struct KindInfo {
    // Digits to which the number is zero-padded for display, one column per program kind; 0 means
    // no padding. The parser takes shorter and longer numbers as well.
    uint8_t digitsFS;
    uint8_t digitsST;
    // Low byte of the code word in an instruction: area in the upper bits, operand size in bits 2
    // and 3. Kinds 0, 1 and 2 show it with 0x30, 0x34 and 0x38, where the size part is 0, 4 and 8.
    uint8_t instructionByte;
    // The same byte for encodeOperandArea modes 1 and 2. It differs from the instruction byte for
    // some kinds, such as 0xF0 against 0x10 for DB.
    uint8_t declarationByte;
};

// Indexed by the kind number that operandKindFromText returns, so the order is fixed. The same
// numbers are the bit positions in the permission rows and the case labels further down; moving an
// entry means changing all of them.
constexpr std::array<KindInfo, kOperandKindCount> kKinds = {{
    {1, 2, 0x30, 0x30},  // 0 A
    {1, 2, 0x34, 0x34},  // 1 AB
    {1, 2, 0x38, 0x38},  // 2 AW
    {3, 3, 0x10, 0xF0},  // 3 DB
    {4, 4, 0x94, 0x94},  // 4 DL
    {4, 4, 0x54, 0x54},  // 5 DR
    {4, 4, 0x58, 0x58},  // 6 DW
    {1, 2, 0x20, 0x20},  // 7 E
    {1, 2, 0x24, 0x24},  // 8 EB
    {1, 2, 0x28, 0x28},  // 9 EW
    {3, 3, 0x40, 0x00},  // 10 FB
    {3, 3, 0xE4, 0xE4},  // 11 KB
    {0, 0, 0xB8, 0xB8},  // 12 KC
    {6, 6, 0xE8, 0xE8},  // 13 KF
    {0, 0, 0xC8, 0xC8},  // 14 KH
    {0, 0, 0xD8, 0xD8},  // 15 KM
    {3, 3, 0xA8, 0xA8},  // 16 KY
    {3, 3, 0x40, 0x40},  // 17 M
    {3, 3, 0x44, 0x44},  // 18 MB
    {3, 3, 0x48, 0x48},  // 19 MW
    {3, 3, 0x20, 0x00},  // 20 OB
    {0, 0, 0x00, 0x00},  // 21
    {1, 1, 0x68, 0x68},  // 22 PW
    {3, 3, 0x50, 0x00},  // 23 SB
    {3, 3, 0x70, 0x70},  // 24 T
    {3, 3, 0x70, 0x00},  // 25 T timer start
    {3, 3, 0x78, 0x78},  // 26 TW
    {3, 5, 0x18, 0x18},  // 27 XW
    {3, 3, 0x80, 0x80},  // 28 Z
    {3, 3, 0x88, 0x88},  // 29 ZW
    {0, 0, 0xF0, 0x00},  // 30 empty
    {0, 0, 0x00, 0x00},  // 31 label
    {0, 0, 0x00, 0x00},  // 32 block parameter
    {2, 2, 0x00, 0x00},  // 33 shift count
    {0, 0, 0x00, 0x00},  // 34 NOP operand
    {3, 3, 0x30, 0x00},  // 35 PB block
    {1, 1, 0x64, 0x64},  // 36 PB area
    {3, 3, 0x00, 0x00},  // 37 indirect
}};

using PermissionRow = std::array<uint8_t, 5>;

// Packs a list of kinds into a bit set with kind 0 at the top bit of byte 0. Kind 30 lands in byte
// 30 / 8 = 3 with mask 0x80 >> 6 = 0x02. testOperandPermission reads the rows with the same
// formula.
constexpr PermissionRow row(std::initializer_list<int> kinds) {
    PermissionRow r{};
    for (int k : kinds) r[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(0x80u >> (k % 8));
    return r;
}

// A row has 5 bytes and so room for 40 kinds; a kind number of 40 or more would need a wider
// PermissionRow.
constexpr PermissionRow allKinds() {
    PermissionRow r{};
    for (int k = 0; k < kOperandKindCount; ++k)
        r[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(0x80u >> (k % 8));
    return r;
}

// One row per operand group, the group number being the index. Row 26 doubles as the list of kinds
// that isIndirectPermitted consults for most other groups, so a change there reaches beyond group
// 26.
constexpr std::array<PermissionRow, kOperandGroupCount> kInitialPermissions = {{
    row({31}),
    row({1, 2, 4, 5, 6, 8, 9, 11, 13, 18, 19, 26, 29, 32, 37}),
    row({3, 32, 37}),
    row({0, 7, 17, 24, 28, 32, 37}),
    row({10, 21, 23, 35}),
    row({1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 26, 29, 32, 37}),
    row({1, 2, 4, 5, 6, 8, 9, 14, 15, 18, 19, 32, 37}),
    row({7, 8, 9, 32}),
    row({1, 2, 6, 8, 9, 18, 19, 30, 32, 37}),
    row({0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 26, 27, 28,
         29, 32, 36, 37}),
    row({0, 7, 17, 24, 28, 32, 37}),  // 10: kind 30 added for ST at start-up
    row({30}),
    row({0, 7, 17, 24, 28, 32, 37}),
    row({33}),
    row({24, 32, 37}),
    row({25, 32, 37}),
    row({1, 2, 4, 5, 6, 8, 9, 18, 19, 21, 22, 26, 27, 29, 32, 36, 37}),
    row({28, 32, 37}),
    row({0, 7, 17, 32, 37}),
    row({33, 34}),
    allKinds(),
    row({0, 7, 17, 32}),
    row({1, 4, 5, 8, 11, 18, 21, 32, 36}),
    row({2, 6, 9, 12, 13, 14, 15, 16, 19, 22, 26, 27, 29, 32}),
    row({24, 28, 32}),
    row({3, 32}),
    row({0, 1, 2, 4, 5, 6, 7, 8, 9, 17, 18, 19, 21, 22, 24, 25, 26, 27, 28, 29, 36, 37}),
    row({11, 12, 13, 14, 15, 16}),
    row({0, 1, 2, 7, 8, 9, 17, 18, 19, 21, 22, 24, 25, 26, 27, 28, 29, 36}),
    row({1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 21, 22, 26, 27, 29, 32, 36}),
    row({8, 9, 32}),
    row({3, 10, 23, 35}),
    row({0, 1, 2, 4, 5, 6, 7, 8, 9, 17, 18, 19, 22, 24, 25, 26, 27, 28, 29, 36}),
    row({0, 2, 7, 9, 17, 19, 22, 24, 26, 27, 28, 29}),
    row({2, 9, 19, 22, 26, 27, 29}),
    row({0, 7, 17, 24, 28}),
    row({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 19, 24, 26, 27, 28, 29}),
    row({0, 1, 2, 3, 7, 8, 9, 10, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 36}),
    row({0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 24, 26, 27, 28, 29,
         32, 36}),
    row({3, 10, 21, 23, 35}),
    row({31}),
}};

// Working copy that the permission test reads. applyOperandTables overwrites it from the constant
// table, so any other change made here is lost at the next call.
std::array<PermissionRow, kOperandGroupCount> g_operandPermissions = kInitialPermissions;
// The program kind the operand tables were set for: 0 none, 2 FS, 3 ST.
uint16_t g_operandProgramKind = 0;

// Program kinds 0 and 2 both count as not ST and therefore take the FS digit widths.
bool isST() { return g_operandProgramKind == 3; }

// Kinds whose operand is written as unit and bit, "n.m", and stored as n * 32 + m. The byte and
// word kinds belong here too, not just the single-bit ones. parseOperand and formatOperandText
// must agree on this list, or a stored operand would read back as another one.
bool isBitAddressKind(int16_t kind) {
    switch (kind) {
    case 0: case 1: case 2: case 7: case 8: case 9: case 17: case 18: case 19: case 22: case 36:
    case 37:
        return true;
    default:
        return false;
    }
}

// Kinds whose operand word is one plain decimal number. Kind 13 is the one with a sign and gets
// its own treatment in both directions.
bool isDecimalKind(int16_t kind) {
    switch (kind) {
    case 3: case 4: case 5: case 6: case 10: case 11: case 13: case 20: case 23: case 24: case 26:
    case 27: case 28: case 29: case 33: case 35:
        return true;
    default:
        return false;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an unsigned decimal number at pos (any number of leading zeros);
// false without a digit or above the limit.
bool readNumber(std::string_view text, size_t& pos, uint32_t limit, uint32_t& value) {
    if (pos >= text.size() || !isDigit(text[pos])) return false;
    uint32_t v = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        v = v * 10 + static_cast<uint32_t>(text[pos] - '0');
        // Checked at each digit, so v never grows past the limit before the next multiplication
        // and cannot overflow 32 bits with the limits used here. On failure value is untouched,
        // but pos may have moved.
        if (v > limit) return false;
        ++pos;
    }
    value = v;
    return true;
}

// Reads "n<sep>m" from character 3 with one of the separators.
bool readPair(std::string_view text, const char* separators, uint32_t firstLimit,
              uint32_t secondLimit, uint32_t& first, uint32_t& second) {
    // Characters 0 and 1 hold the area and character 2 a blank or an opening bracket, so the
    // number starts at 3.
    size_t pos = 3;
    if (!readNumber(text, pos, firstLimit, first)) return false;
    if (pos >= text.size() || std::strchr(separators, text[pos]) == nullptr) return false;
    ++pos;
    // Text behind the second number is not looked at; that is how the closing bracket of an
    // indirect operand passes.
    return readNumber(text, pos, secondLimit, second);
}

// The count sits in the high byte of unit 1's code word. The image must not be null; parameterUnit
// tests that before it calls.
uint16_t parameterCount(const BlockContext& context) {
    return static_cast<uint16_t>(context.image[1].code >> 8);
}

// The first unit of block parameter p's entry; -1 when p is no parameter
// of the block or the entry lies outside the image.
int32_t parameterUnit(const BlockContext& context, uint32_t p) {
    if (context.image == nullptr || p < 1 || p > parameterCount(context)) return -1;
    // Each parameter takes two units behind the block header, the first with its type and the
    // second with its name. Parameter 3 starts at g_headerUnits + 4. Both units must lie inside
    // the image, hence the test on unit + 1.
    const int32_t unit = static_cast<int32_t>(g_headerUnits + 2 * (p - 1));
    if (unit + 1 >= kImageUnits) return -1;
    return unit;
}

// Fills up with leading zeros and never cuts: 7 with width 3 gives "007", 1234 with width 3 stays
// "1234".
std::string padded(uint32_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

// Looks up a block parameter by name and stores its number, counted from 1, as the operand. The
// size bits of the code word follow from the declared type. Returns 0 without touching the
// statement when there is no image, the name is empty or unknown, or the type has no size here.
// With duplicate names the first entry decides.
uint16_t parseParameter(const BlockContext* context, Statement& statement, std::string_view text,
                        int16_t group) {
    if (context == nullptr || context->image == nullptr) return 0;
    size_t pos = 3;
    while (pos < text.size() && pos < 7 && text[pos] == ' ') ++pos;
    std::string_view name = pos < text.size() ? text.substr(pos) : std::string_view{};
    uint32_t base = 0;
    // Group 15 needs a time base behind the name, ".0" to ".4". It is cut off before the name is
    // compared, together with blanks in front of the point.
    if (group == 15) {
        if (name.size() < 2 || name[name.size() - 2] != '.') return 0;
        const char digit = name.back();
        if (digit < '0' || digit > '4') return 0;
        base = static_cast<uint32_t>(digit - '0');
        name.remove_suffix(2);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    }
    // A name fills one unit, that is four characters in two words; anything longer is compared by
    // its first four.
    if (name.size() > 4) name = name.substr(0, 4);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) return 0;
    const uint16_t count = parameterCount(*context);
    for (uint32_t p = 1; p <= count; ++p) {
        const int32_t unit = parameterUnit(*context, p);
        if (unit < 0) return 0;
        // A stored name may be padded with blanks or with zero bytes.
        const Statement& nameUnit = context->image[unit + 1];
        // Two characters per word, high byte first. parameterText unpacks them in the same order.
        const char stored[4] = {static_cast<char>(nameUnit.code >> 8),
                                static_cast<char>(nameUnit.code & 0xFF),
                                static_cast<char>(nameUnit.operand >> 8),
                                static_cast<char>(nameUnit.operand & 0xFF)};
        std::string_view storedName(stored, 4);
        while (!storedName.empty() && (storedName.back() == ' ' || storedName.back() == '\0'))
            storedName.remove_suffix(1);
        if (storedName != name) continue;
        uint16_t size = 0;
        // The low five bits of the type unit choose the size: types 1, 8 and 16 give 0x00, type 2
        // gives 0x04, type 4 gives 0x08. Another type ends the search with 0, even if a later
        // entry has the same name.
        switch (context->image[unit].code & 0x1F) {
        case 1: case 8: case 16: size = 0x00; break;
        case 2: size = 0x04; break;
        case 4: size = 0x08; break;
        default: return 0;
        }
        statement.code = static_cast<uint16_t>((statement.code & ~0x000Cu) | size);
        // Parameter 2 with time base 3 becomes 0x0302. Outside group 15 base is 0 and the operand
        // is just the parameter number.
        statement.operand = static_cast<uint16_t>(base << 8 | p);
        return 1;
    }
    return 0;
}

std::string parameterText(const Statement& statement, int16_t group, const BlockContext* context) {
    // In group 15 the high byte holds the time base and must be masked off, or 0x0302 would be
    // looked up as parameter 770.
    const uint32_t index = group == 15 ? (statement.operand & 0xFFu) : statement.operand;
    std::string out = " ";
    const int32_t unit = context != nullptr ? parameterUnit(*context, index) : -1;
    if (unit < 0) {
        // A number without a parameter entry still yields a text, so a damaged or foreign
        // statement can be displayed.
        out += "????";
    } else {
        const Statement& nameUnit = context->image[unit + 1];
        const uint16_t words[2] = {nameUnit.code, nameUnit.operand};
        std::string name;
        for (uint16_t w : words) {
            name += static_cast<char>(w >> 8);
            name += static_cast<char>(w & 0xFF);
        }
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        out += name;
    }
    if (group == 15) {
        out += '.';
        out += std::to_string(statement.operand >> 8);
    }
    return out;
}

// Shows the label name if the operand is in the label table, otherwise "SEG" with the number. The
// table is filled from the front: the first empty name ends the search. Names may fill all 16
// characters without a closing zero byte, which is why strnlen limits the length.
std::string labelText(uint16_t operand, const BlockContext* context) {
    if (operand == kLabelUnknownOperand) return " ??????????????";
    if (context != nullptr && context->labelNames != nullptr && context->labelNumbers != nullptr) {
        for (int i = 0; i < kLabelSlots && context->labelNames[i][0] != '\0'; ++i) {
            if (context->labelNumbers[i] != operand) continue;
            return " " + std::string(context->labelNames[i], strnlen(context->labelNames[i], 16));
        }
    }
    return "SEG " + std::to_string(operand);
}

}  // namespace

void applyOperandTables(uint16_t kind) {
    g_operandProgramKind = kind;
    g_operandPermissions = kInitialPermissions;
    // Byte 3 of row 10 covers kinds 24 to 31. 0x88 permits 24 and 28; 0x8A adds kind 30, the empty
    // operand. The table is restored first so that nothing of an earlier program kind remains.
    g_operandPermissions[10][3] = kind == 3 ? 0x8A : 0x88;
}

// Writes up to two characters and the closing zero, so area needs three bytes. A blank second
// character is dropped, which makes "E 1.0" give "E", while a blank first one stays and keeps " ="
// intact.
void getOperandPrefix(const char* text, char* area) {
    area[0] = area[1] = area[2] = '\0';
    if (text == nullptr || text[0] == '\0') return;
    area[0] = text[0];
    if (text[1] != '\0' && text[1] != ' ') area[1] = text[1];
}

// Separates a text that may still become an area (kOperandKindUnfinished, as for "D") from one
// that cannot (kOperandKindInvalid). The group matters because the same letters mean different
// kinds: "T" is 25 in group 15 and 24 elsewhere, "PB" is 35 in groups 4, 31 and 39 and 36
// elsewhere. Groups 13 and 19 have no area letters, so their kind is settled before the text is
// read. Whether the group permits the kind is a separate question for testOperandPermission.
int16_t operandKindFromText(const char* area, int16_t group) {
    if (group == 19) return 34;
    if (group == 13) return 33;
    const std::string_view t = area != nullptr ? std::string_view(area) : std::string_view{};
    if (t.empty()) return 30;
    if (t[0] == ' ') {
        if (t.size() == 1) return kOperandKindUnfinished;
        if (t == " =") return group == 0 || group == 4 || group == 40 ? 31 : 32;
        return kOperandKindInvalid;
    }
    if (t.size() > 2) return kOperandKindInvalid;
    const char first = t[0];
    const char second = t.size() == 2 ? t[1] : '\0';
    switch (first) {
    case 'A':
        if (second == '\0') return 0;
        if (second == 'B') return 1;
        if (second == 'W') return 2;
        break;
    case 'D':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'B') return 3;
        if (second == 'L') return 4;
        if (second == 'R') return 5;
        if (second == 'W') return 6;
        break;
    case 'E':
        if (second == '\0') return 7;
        if (second == 'B') return 8;
        if (second == 'W') return 9;
        break;
    case 'F':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'B') return 10;
        break;
    case 'K':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'B') return 11;
        if (second == 'C') return 12;
        if (second == 'F') return 13;
        if (second == 'H') return 14;
        if (second == 'M') return 15;
        if (second == 'Y') return 16;
        break;
    case 'M':
        if (second == '\0') return 17;
        if (second == 'B') return 18;
        if (second == 'W') return 19;
        break;
    case 'O':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'B') return 20;
        break;
    case 'P':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'B') return group == 4 || group == 31 || group == 39 ? 35 : 36;
        if (second == 'W') return 22;
        break;
    case 'S':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'B') return 23;
        break;
    case 'T':
        if (second == '\0') return group == 15 ? 25 : 24;
        // Accepted just while no program kind is set; under FS and ST the text is refused.
        if (second == 'W') return g_operandProgramKind == 0 ? 26 : kOperandKindInvalid;
        break;
    case 'X':
        if (second == '\0') return kOperandKindUnfinished;
        if (second == 'W') return 27;
        break;
    case 'Z':
        if (second == '\0') return 28;
        if (second == 'W') return 29;
        break;
    default:
        break;
    }
    return kOperandKindInvalid;
}

// The result is the mask bit, not 1: kind 30 answers 0x02 when permitted. Compare it with 0. A
// negative kind converted to uint16_t becomes large and is refused by the range test.
uint16_t testOperandPermission(int16_t group, uint16_t kind) {
    if (group < 0 || group >= kOperandGroupCount || kind >= kOperandKindCount) return 0;
    return g_operandPermissions[static_cast<size_t>(group)][kind / 8] & (0x80u >> (kind % 8));
}

uint16_t isIndirectPermitted(int16_t group, int16_t kind) {
    if (kind < 0 || kind >= kOperandKindCount) return 0;
    if (group >= 21 && group <= 25) return 0;
    // Row 26 lacks kind 3, so this line is the one way to an indirect DB, and it needs ST.
    if (group == 2) return kind == 3 && isST() ? 1 : 0;
    return testOperandPermission(26, static_cast<uint16_t>(kind)) != 0 ? 1 : 0;
}

// Mode 0 puts the area into an existing instruction, modes 1 and 2 build a whole declaration word.
// Returns 1 with the code unchanged where the group or kind has no area to encode, and 0 for an
// unknown area or mode.
uint16_t encodeOperandArea(uint16_t& code, int16_t group, const char* area, uint16_t mode) {
    if (group == 0 || group == 11 || group == 13) return 1;
    char prefix[3];
    getOperandPrefix(area, prefix);
    // " =" keeps its blank first character; getOperandPrefix drops only a
    // blank second one.
    if (group == 10 && prefix[0] == '\0') {
        code = 0x4800;
        return 1;
    }
    const int16_t kind = operandKindFromText(prefix, group);
    if (kind < 0 || kind >= kOperandKindCount) return 0;
    if (kind == 30 || kind == 33) return 1;
    const KindInfo& info = kKinds[static_cast<size_t>(kind)];
    if (mode == 1 || mode == 2) {
        const uint16_t base = group == 22 ? 0xC004 : group == 23 ? 0xC008 : 0xC000;
        // The mode itself goes into bits 8 and 9. Kind 9 with mode 1 gives 0xC000 | 0x0100 | 0x28
        // = 0xC128.
        code = static_cast<uint16_t>(base | (mode << 8) | info.declarationByte);
        return 1;
    }
    if (mode != 0) return 0;
    // Keeps the high byte and the two lowest bits; area and size come from the kind table.
    uint16_t merged = static_cast<uint16_t>((code & 0xFF03) | info.instructionByte);
    // Group 10 uses two opcodes: 18 in the top six bits (0x4800) without an operand, 5 with one.
    // When an operand is added to 0x4800, kind 7 first gives 0x4820 and then 0x1420.
    if (group == 10 && (merged >> 10) == 18) merged = static_cast<uint16_t>((5u << 10) | (merged & 0x3FF));
    code = merged;
    return 1;
}

uint8_t hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 255;
}

// Reads the operand behind the area into the statement. The indirect bit in the code word is set
// or cleared before the number is read, so the code may have changed even when the result is 0; a
// caller that wants the old statement back must keep a copy.
uint16_t parseOperand(const BlockContext* context, Statement& statement, const char* text,
                      int16_t kind, int16_t group, uint16_t mode) {
    const std::string_view t = text != nullptr ? std::string_view(text) : std::string_view{};
    // Bit 0x0100 marks an indirect operand in mode 0 alone. In the declaration modes it is part of
    // the mode number and must stay.
    if (mode == 0 && group != 11) {
        if (t.size() > 2 && t[2] == '(') {
            // The bracket overrides the caller's kind, since the text inside is a unit and bit
            // address whatever the area in front is.
            kind = 37;
            statement.code |= 0x0100;
        } else {
            statement.code &= static_cast<uint16_t>(~0x0100u);
        }
    }
    uint32_t first = 0;
    uint32_t second = 0;
    if (isBitAddressKind(kind)) {
        // Unit 2047 with bit 31 gives 2047 * 32 + 31 = 65535, exactly a full word. "1.07" gives
        // 39.
        if (!readPair(t, ".", 0xFFFF / 32, 31, first, second)) return 0;
        const uint32_t operand = first * 32 + second;
        if (operand > 0xFFFF) return 0;
        statement.operand = static_cast<uint16_t>(operand);
        return 1;
    }
    if (isDecimalKind(kind)) {
        size_t pos = 3;
        bool negative = false;
        if (kind == 13 && pos < t.size() && t[pos] == '-') {
            negative = true;
            ++pos;
        }
        const uint32_t limit = kind == 13 ? (negative ? 32768u : 32767u)
                               : kind == 11 || kind == 24 || kind == 26 ? 255u
                                                                        : 0xFFFFu;
        uint32_t value = 0;
        if (!readNumber(t, pos, limit, value)) return 0;
        // Two's complement: -5 is stored as 0xFFFB, and "-0" wraps to 0.
        statement.operand = static_cast<uint16_t>(negative ? (0x10000u - value) & 0xFFFFu : value);
        return 1;
    }
    switch (kind) {
    case 12:
        if (t.size() < 5) return 0;
        // The casts to uint8_t keep characters above 127 from being sign-extended over the other
        // byte.
        statement.operand =
            static_cast<uint16_t>(static_cast<uint8_t>(t[3]) << 8 | static_cast<uint8_t>(t[4]));
        return 1;
    case 14: {
        uint32_t value = 0;
        size_t pos = 3;
        // At most four digits are read and the value is right-aligned: "1F" gives 0x001F. No digit
        // at all is refused below.
        for (; pos < t.size() && pos < 7; ++pos) {
            const uint8_t digit = hexDigitValue(t[pos]);
            if (digit == 255) return 0;
            value = value << 4 | digit;
        }
        if (pos == 3) return 0;
        statement.operand = static_cast<uint16_t>(value);
        return 1;
    }
    case 15: {
        uint32_t value = 0;
        size_t pos = 3;
        // Up to 16 binary digits, right-aligned as well: "101" gives 5.
        for (; pos < t.size() && pos < 19; ++pos) {
            if (t[pos] != '0' && t[pos] != '1') return 0;
            value = value << 1 | static_cast<uint32_t>(t[pos] - '0');
        }
        if (pos == 3) return 0;
        statement.operand = static_cast<uint16_t>(value);
        return 1;
    }
    case 16:
        if (!readPair(t, ".,", 255, 255, first, second)) return 0;
        statement.operand = static_cast<uint16_t>(first << 8 | second);
        return 1;
    case 25: {
        size_t pos = 3;
        if (!readNumber(t, pos, 255, first)) return 0;
        if (pos >= t.size() || (t[pos] != '.' && t[pos] != ',')) return 0;
        ++pos;
        if (pos >= t.size() || !isDigit(t[pos])) return 0;
        second = static_cast<uint32_t>(t[pos] - '0');
        // Timer number in the low byte, the single time base digit in the high byte: "5.2" becomes
        // 0x0205.
        statement.operand = static_cast<uint16_t>(second << 8 | first);
        return 1;
    }
    case 32:
        return parseParameter(context, statement, t, group);
    case 34:
        // This kind replaces the whole statement, code word included. Any text other than a 0 at
        // character 3, even a missing one, selects 0xFFFF.
        if (t.size() > 3 && t[3] == '0') {
            statement.operand = 0;
            statement.code = 0;
        } else {
            statement.operand = 0xFFFF;
            statement.code = 0xFFFF;
        }
        return 1;
    default:
        return 0;
    }
}

int16_t operandDigitWidth(int16_t kind) {
    if (kind < 0 || kind >= kOperandKindCount) return 0;
    const KindInfo& info = kKinds[static_cast<size_t>(kind)];
    return isST() ? info.digitsST : info.digitsFS;
}

// A result of 0 can mean a kind out of range or a table entry that is itself 0, such as the
// declaration byte of FB.
uint8_t operandAreaByte(int16_t kind, bool declaration) {
    if (kind < 0 || kind >= kOperandKindCount) return 0;
    const KindInfo& info = kKinds[static_cast<size_t>(kind)];
    return declaration ? info.declarationByte : info.instructionByte;
}

// The text starts at character 2, directly behind a two-character area, so appending it to the
// area gives the layout that parseOperand reads. A label shown as "SEG" with its number is the
// exception and has no leading blank.
std::string formatOperandText(const Statement& statement, int16_t kind, int16_t group,
                              const BlockContext* context) {
    const uint16_t operand = statement.operand;
    const int width = operandDigitWidth(kind);
    if (isBitAddressKind(kind)) {
        std::string out = kind == 37 ? "(" : " ";
        // Operand 39 of kind 8 shows as " 1.07" under FS and " 01.07" under ST.
        out += padded(operand / 32u, width) + "." + padded(operand % 32u, 2);
        if (kind == 37) out += ')';
        return out;
    }
    if (kind == 13 && (operand & 0x8000) != 0) {
        const uint32_t magnitude = 0x10000u - operand;
        // The sign takes one of the digit places so that the columns line up: 5 shows as " 000005"
        // and -5 as " -00005". The magnitude is computed in 32 bits, so 0x8000 correctly gives
        // 32768.
        return " -" + padded(magnitude, width - 1);
    }
    if (isDecimalKind(kind)) return " " + padded(operand, width);
    switch (kind) {
    case 12: {
        std::string out = " ";
        out += static_cast<char>(operand >> 8);
        out += static_cast<char>(operand & 0xFF);
        return out;
    }
    case 14: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out = " ";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(operand >> shift) & 0xF];
        return out;
    }
    case 15: {
        std::string out = " ";
        for (int bit = 15; bit >= 0; --bit) out += ((operand >> bit) & 1) != 0 ? '1' : '0';
        return out;
    }
    case 16:
        return " " + padded(operand >> 8, 3) + "," + padded(operand & 0xFFu, 3);
    case 25:
        return " " + padded(operand & 0xFFu, 3) + "." + std::to_string(operand >> 8);
    case 31:
        return labelText(operand, context);
    case 32:
        return parameterText(statement, group, context);
    case 34:
        return operand == 0 ? " 0" : " 1";
    default:
        return " ";
    }
}

// The text is written before any check, so out is filled even for an operand that is then refused.
// The result is that of validateOperand, or 0 for kind 21 and kinds out of range. With out null
// the function is a pure check.
uint16_t formatOperand(std::string* out, const Statement& statement, int16_t kind, int16_t group,
                       const BlockContext* context) {
    if (out != nullptr) *out = formatOperandText(statement, kind, group, context);
    if (kind < 0 || kind >= kOperandKindCount || kind == 21) return 0;
    uint16_t parameterType = 0;
    // The low byte alone, because a parameter in group 15 carries its time base in the high byte.
    const uint32_t p = statement.operand & 0xFFu;
    if (context != nullptr && (statement.code & 0x00F0) == 0 && p != 0) {  // area 0, any size
        const int32_t unit = parameterUnit(*context, p);
        if (unit >= 0) parameterType = context->image[unit].code;
    }
    // Groups 21 to 25 get the fixed class 130 instead of one derived from the code word.
    const int16_t cls = group >= 21 && group <= 25 ? 130 : classifyInstruction(statement.code);
    return validateOperand(cls, statement.code, statement.operand, parameterType);
}
