// The operand, tag and long-text input fields.  The operand field runs the
// field editor with a validator that sees every key: it keeps the area
// letters upper case, moves a number typed too early into the number part
// (which starts at position 3), pads the first number of a two-number
// operand with zeros when its separator is typed, checks every number
// field against its row of operandFieldTable as it is typed, and switches
// the template when the area names a kind with a template of its own
// (labels, block parameters, KM).
#include "lang/operandfield.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "lang/messages.h"
#include "shell/shell.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

using namespace operandfield;

constexpr uint16_t kFailSafe = 2;

// Forms of operandSyntaxTable.
enum Form : uint8_t { kOneNumber = 0, kTwoNumbers = 1, kKc = 2, kKm = 3, kKh = 4 };

// One row per operand kind: form, first and second field rows, separator.
struct SyntaxRow {
    uint8_t form;
    uint8_t first;
    uint8_t second;
    char separator;
};

// The rows are the same for both program kinds.
constexpr std::array<SyntaxRow, kOperandKindCount> operandSyntaxTable = {{
    {kTwoNumbers, 4, 0, '.'},   // 0 A
    {kTwoNumbers, 4, 1, '.'},   // 1 AB
    {kTwoNumbers, 4, 13, '.'},  // 2 AW
    {kOneNumber, 5, 0, 0},      // 3 DB
    {kOneNumber, 3, 0, 0},      // 4 DL
    {kOneNumber, 3, 0, 0},      // 5 DR
    {kOneNumber, 3, 0, 0},      // 6 DW
    {kTwoNumbers, 4, 0, '.'},   // 7 E
    {kTwoNumbers, 4, 1, '.'},   // 8 EB
    {kTwoNumbers, 4, 13, '.'},  // 9 EW
    {kOneNumber, 7, 0, 0},      // 10 FB
    {kOneNumber, 5, 0, 0},      // 11 KB
    {kKc, 0, 0, 0},             // 12 KC
    {kOneNumber, 6, 0, 0},      // 13 KF
    {kKh, 0, 0, 0},             // 14 KH
    {kKm, 0, 0, 0},             // 15 KM
    {kTwoNumbers, 5, 5, ','},   // 16 KY
    {kTwoNumbers, 8, 0, '.'},   // 17 M
    {kTwoNumbers, 8, 1, '.'},   // 18 MB
    {kTwoNumbers, 8, 13, '.'},  // 19 MW
    {kOneNumber, 7, 0, 0},      // 20 OB
    {kOneNumber, 0, 0, 0},      // 21
    {kTwoNumbers, 10, 13, '.'}, // 22 PW
    {kOneNumber, 7, 0, 0},      // 23 SB
    {kOneNumber, 12, 0, 0},     // 24 T
    {kTwoNumbers, 12, 11, '.'}, // 25 timer start
    {kOneNumber, 12, 0, 0},     // 26 TW
    {kOneNumber, 14, 0, 0},     // 27 XW
    {kOneNumber, 12, 0, 0},     // 28 Z
    {kOneNumber, 12, 0, 0},     // 29 ZW
    {kOneNumber, 0, 0, 0},      // 30 empty
    {kOneNumber, 0, 0, 0},      // 31 label
    {kOneNumber, 0, 0, 0},      // 32 block parameter
    {kOneNumber, 2, 0, 0},      // 33 shift count
    {kOneNumber, 9, 0, 0},      // 34 NOP operand
    {kOneNumber, 7, 0, 0},      // 35 PB block
    {kTwoNumbers, 10, 1, '.'},  // 36 PB peripheral byte
    {kTwoNumbers, 8, 13, '.'},  // 37 indirect
}};

// One row of operandFieldTable: width, minimum, maximum, message.  A
// minimum from 16 to 20 names a special check; for the special check 18
// the maximum and message columns hold the marker write and read masks.
struct FieldRow {
    int16_t width;
    int32_t minimum;
    int32_t maximum;
    uint16_t message;
};

constexpr int kSpecialByteOffset = 16;
constexpr int kSpecialUnit = 17;
constexpr int kSpecialMarkerUnit = 18;
constexpr int kSpecialWordOffset = 19;
constexpr int kSpecialBitNumber = 20;

constexpr std::array<FieldRow, 15> kFieldRowsFs = {{
    {2, kSpecialBitNumber, 0, 0},
    {2, kSpecialByteOffset, 0, 0},
    {2, 0, 15, msg::kShiftCountRange},
    {4, 0, 1023, msg::kDataWordRange},
    {2, kSpecialUnit, 95, msg::kUnitOutOfRangeFs},
    {3, 0, 255, 235},
    {6, -32768, 32767, msg::kKfOutOfRange},
    {3, 1, 255, 340},
    {3, kSpecialMarkerUnit, 0x200, 0x400},
    {1, 0, 1, msg::kNopOperandRange},
    {2, kSpecialUnit, 95, msg::kUnitOutOfRangeFs},
    {1, 0, 4, msg::kTimeBaseAbove4},
    {3, 64, 127, msg::kTimerCounterOutOfRangeFs},
    {2, kSpecialWordOffset, 0, 0},
    {3, 0, 767, msg::kXwOutOfRangeFs},
}};

constexpr std::array<FieldRow, 15> kFieldRowsSt = {{
    {2, kSpecialBitNumber, 0, 0},
    {2, kSpecialByteOffset, 0, 0},
    {2, 0, 15, msg::kShiftCountRange},
    {4, 0, 1023, msg::kDataWordRange},
    {2, kSpecialUnit, 95, msg::kUnitOutOfRangeSt},
    {3, 0, 255, 235},
    {6, -32768, 32767, msg::kKfOutOfRange},
    {3, 1, 255, 340},
    {3, kSpecialMarkerUnit, 0x800, 0x1000},
    {1, 0, 1, msg::kNopOperandRange},
    {2, kSpecialUnit, 95, msg::kUnitOutOfRangeSt},
    {1, 0, 4, msg::kTimeBaseAbove4},
    {3, 0, 127, msg::kTimerCounterOutOfRangeSt},
    {2, kSpecialWordOffset, 0, 0},
    {5, 0, 16383, msg::kXwOutOfRangeSt},
}};

const FieldRow& fieldRow(int row) {
    const auto& rows = g_programKind == kFailSafe ? kFieldRowsFs : kFieldRowsSt;
    return rows[static_cast<size_t>(std::clamp(row, 0, 14))];
}

// The bit-number sub-checks: 0 when the number passes, else the message.
uint16_t bitNumberCheck(uint16_t subCheck, int32_t bit) {
    switch (subCheck) {
        case 1: return bit <= 31 ? 0 : msg::kBitNumberAbove31;
        case 2: return bit <= 1 ? 0 : msg::kBitNumberAbove1;
        case 3: return bit <= 3 ? 0 : msg::kBitNumberAbove3;
        case 4: return bit <= 5 ? 0 : msg::kBitNumberAbove5;
        case 5: return bit <= 4 ? 0 : msg::kBitNumberAbove4;
        case 7:
        case 9: return bit % 8 == 0 && bit <= 24 ? 0 : msg::kByteOffset0To24;
        case 10: return bit % 8 == 0 && bit <= 16 ? 0 : msg::kByteOffset0To16;
        case 11: return bit == 0 || bit == 16 ? 0 : msg::kByteOffset0Or16;
        default: return 0;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWriteGroup(int16_t group) { return group == 8 || group == 12 || group == 16 || group == 18; }

// The groups whose operand may be empty ("I", "D" and "O").
bool emptyOperandValid(int16_t group) { return group == 8 || group == 10; }

// Shows a message unless the check is silent; always 0, the result of a
// failed check.
uint16_t fail(bool show, uint16_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
    if (show) showMessage(kMsgLine, number, a1, a2);
    return 0;
}

// Where a check reports to: its messages, the caret of the fault, the
// program state it reads.
struct Check {
    bool messages;
    int16_t group;
    bool indirect;
    int16_t kind;
    uint16_t subCheck = 0;  // of the second field, set by the first
    int16_t caret = 0;
};

// The special checks of a two-number operand.  `first` tells the field.
uint16_t checkNumberFieldRange(Check& check, int special, int32_t value, const FieldRow& row,
                               bool first) {
    if (check.group == 38) return 1;
    if (!first) {
        const uint16_t message = bitNumberCheck(check.subCheck, value);
        return message == 0 ? 1 : fail(check.messages, message);
    }
    if (check.indirect) {
        check.subCheck = 11;
        return value == 114 ? 1 : fail(check.messages, msg::kIndirectAddressMw114);
    }
    const bool fs = g_programKind == kFailSafe;
    if (special == kSpecialUnit) {
        if (value > row.maximum) return fail(check.messages, row.message);
        switch (check.kind) {
            case 0: case 7: check.subCheck = 1; break;
            case 1: case 8: case 36: check.subCheck = 9; break;
            case 22:
                if (fs) {
                    check.subCheck = 11;
                    break;
                }
                [[fallthrough]];
            default: check.subCheck = value == 95 ? 10 : 9; break;
        }
        return 1;
    }
    if (special == kSpecialMarkerUnit) {
        const uint16_t entry = markerRangeEntry(value);
        if (entry == 0) return fail(check.messages, fs ? msg::kMarkerUnitNoRangeFs : msg::kMarkerUnitNoRangeSt);
        uint16_t sub;
        bool formAllowed;
        switch (check.kind) {
            case 17:
                sub = entry & 7;
                formAllowed = sub != 0;
                break;
            case 18:
                sub = static_cast<uint16_t>(((entry >> 3) & 7) + 6);
                formAllowed = sub != 6;
                break;
            default:
                sub = static_cast<uint16_t>(((entry >> 6) & 7) + 8);
                formAllowed = sub != 8;
                break;
        }
        if (!formAllowed) return fail(check.messages, msg::kMarkerNotAccessible);
        const auto write = static_cast<uint16_t>(row.maximum);
        const uint16_t read = row.message;
        const uint16_t needed = isWriteGroup(check.group) ? write : read;
        if ((entry & needed) == 0)
            return fail(check.messages, (entry & (write | read)) != 0 ? msg::kMarkerNotWritable
                                                                      : msg::kMarkerNotAccessible);
        check.subCheck = sub;
        return 1;
    }
    return 1;  // 16, 19, 20: nothing to check in the first field
}

// Reads the number of a field row from text[at]: 1 passed, 0 failed.
// `length` returns the characters read.  A partial check (while typing)
// refuses only what no valid operand can continue with: a character that
// is no digit, or a first number longer than its field.
uint16_t parseNumberField(Check& check, int rowIndex, const char* text, int at, int& length,
                          char separator, bool first, bool partial) {
    const FieldRow& row = fieldRow(rowIndex);
    const int size = static_cast<int>(std::strlen(text));
    int i = at;
    check.caret = static_cast<int16_t>(at);
    if (i >= size) {
        length = 0;
        if (partial) return 1;
        return fail(check.messages, msg::kDigitsOnly);
    }
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
    } else if (!isDigit(text[i])) {
        return fail(check.messages, msg::kDigitsOnly);
    }
    int32_t value = 0;
    int digits = 0;
    while (i < size) {
        const char c = text[i];
        if (isDigit(c)) {
            if (value < 1000000) value = value * 10 + (c - '0');
            ++digits;
            ++i;
            continue;
        }
        if (separator != 0 && c == separator) break;
        if (c == ')' && check.indirect && !first) break;
        if (c == ' ') {
            int j = i;
            while (j < size && text[j] == ' ') ++j;
            if (j == size) break;  // trailing blanks end the number
        }
        check.caret = static_cast<int16_t>(i);
        return fail(check.messages, msg::kDigitsOnly);
    }
    length = i - at;
    if (negative) value = -value;
    if (check.group == 39) return 1;
    if (partial) {
        // While the number is typed its range is not judged: more digits or
        // the next field may still make it valid (M 6 becomes M 64.00, T 1
        // becomes T 100).  Only the first number of a two-number operand
        // that has run past its field can never become valid: it is judged
        // as it stands, so that a unit too large shows its range, and a
        // unit in range leaves the missing separator to the caller.
        const bool pastItsField = first && separator != 0 && digits > row.width;
        if (!pastItsField) return 1;
    }
    if (row.minimum >= kSpecialByteOffset && row.minimum <= kSpecialBitNumber)
        return checkNumberFieldRange(check, row.minimum, value, row, first);
    if (value < row.minimum || value > row.maximum) {
        check.caret = static_cast<int16_t>(at);
        return fail(check.messages, row.message);
    }
    return 1;
}

int16_t kindWithIndirect(int16_t kind, bool indirect) { return indirect ? 37 : kind; }

// The permitted kinds of a declared parameter type.
bool parameterTypePermitted(uint16_t type, int16_t group) {
    std::array<int, 3> kinds{};
    switch (type & 0x1F) {
        case 1: kinds = {0, 7, 17}; break;
        case 2: kinds = {1, 8, 18}; break;
        case 4: kinds = {2, 9, 19}; break;
        case 8: kinds = {24, 25, 28}; break;
        case 16: kinds = {3, 3, 3}; break;
        default: return false;
    }
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](int k) { return testOperandPermission(group, static_cast<uint16_t>(k)) != 0; });
}

// The declared name of parameter p (1-based), blanks and zeros cut.
std::string declaredName(const BlockContext& context, int p) {
    const int unit = g_headerUnits + 2 * (p - 1) + 1;
    if (unit >= kImageUnits) return {};
    const Statement& s = context.image[unit];
    std::string name{static_cast<char>(s.code >> 8), static_cast<char>(s.code & 0xFF),
                     static_cast<char>(s.operand >> 8), static_cast<char>(s.operand & 0xFF)};
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    return name;
}

// The KC, KM and KH constants from position 3.
uint16_t checkConstant(Check& check, int form, const char* text, bool partial) {
    const int size = static_cast<int>(std::strlen(text));
    const int n = std::max(size - 3, 0);
    if (form == kKc) {
        if (n > 2 || (!partial && n != 2)) {
            check.caret = 3;
            return fail(check.messages, msg::kKcTwoCharacters);
        }
        return 1;
    }
    const bool km = form == kKm;
    for (int i = 3; i < size; ++i) {
        const bool ok = km ? (text[i] == '0' || text[i] == '1') : hexDigitValue(text[i]) != 255;
        if (!ok) {
            check.caret = static_cast<int16_t>(i);
            return fail(check.messages, km ? msg::kKmBinaryDigits : msg::kKhHexDigits);
        }
    }
    if (n > (km ? 16 : 4)) {
        check.caret = static_cast<int16_t>(km ? 19 : 7);
        return fail(check.messages, km ? msg::kKmTooLong : msg::kKhTooLong);
    }
    if (!partial && n == 0) {
        check.caret = 3;
        return fail(check.messages, msg::kOperandIncomplete);
    }
    return 1;
}

// The number part of an operand text as far as it is typed (partial) or
// whole: the fields of the kind's syntax row.
uint16_t checkNumbers(Check& check, char* text, bool partial, bool quietOpenEnd) {
    const SyntaxRow& syntax = operandSyntaxTable[static_cast<size_t>(kindWithIndirect(check.kind, check.indirect))];
    const int size = static_cast<int>(std::strlen(text));
    int length = 0;
    switch (syntax.form) {
        case kOneNumber:
            if (check.kind == 13 && size > 3 && text[3] != '-' && !isDigit(text[3])) {
                check.caret = 3;
                return fail(check.messages, msg::kNumberMustFollow);
            }
            return parseNumberField(check, syntax.first, text, 3, length, 0, true, partial);
        case kTwoNumbers: {
            const int width = fieldRow(syntax.first).width;
            const int separatorAt = width + 3;
            const char expected[2] = {syntax.separator, '\0'};
            if (!partial && size <= separatorAt) {
                check.caret = 3;
                return fail(check.messages, msg::kOperandIncomplete);
            }
            // The first field: its digits up to the separator, those beyond
            // the width included, so that a unit too large shows its range.
            if (!parseNumberField(check, syntax.first, text, 3, length, syntax.separator, true, partial))
                return 0;
            if (length > width || (3 + length < size && 3 + length != separatorAt)) {
                check.caret = static_cast<int16_t>(separatorAt);
                return fail(check.messages, msg::kSeparatorExpected, expected);
            }
            if (3 + length >= size) {
                if (partial) return 1;
                if (quietOpenEnd && check.group == 15) return 0;
                check.caret = static_cast<int16_t>(separatorAt);
                return fail(check.messages, msg::kSeparatorExpected, expected);
            }
            const int secondAt = separatorAt + 1;
            if (size == secondAt) {
                if (partial) return 1;
                if (quietOpenEnd && check.group == 15) return 0;
                check.caret = static_cast<int16_t>(secondAt);
                return fail(check.messages, msg::kOperandIncomplete);
            }
            if (!parseNumberField(check, syntax.second, text, secondAt, length, 0, false, partial)) return 0;
            if (check.indirect) {
                const int behind = secondAt + length;
                if (partial) {
                    if (behind < size && !(text[behind] == ')' && behind + 1 == size)) {
                        check.caret = static_cast<int16_t>(behind);
                        return fail(check.messages, msg::kDigitsOnly);
                    }
                    return 1;
                }
                // The second field two digits wide, then ")".
                std::string digits(text + secondAt, text + behind);
                if (digits.size() == 1) digits.insert(0, 1, '0');
                std::string whole = std::string(text, text + secondAt) + digits + ")";
                if (static_cast<int>(whole.size()) < kOperandTextSize)
                    std::memcpy(text, whole.c_str(), whole.size() + 1);
            }
            return 1;
        }
        default:
            return checkConstant(check, syntax.form, text, partial);
    }
}

// The area of the text: its kind in the group, with 253 or 255.
uint16_t checkArea(Check& check, const char* text, const char* mnemonic) {
    char area[3];
    getOperandPrefix(text, area);
    const int16_t kind = operandKindFromText(area, check.group);
    check.caret = 0;
    if (kind < 0 || kind >= kOperandKindCount) return fail(check.messages, msg::kAreaUnknown);
    if (testOperandPermission(check.group, static_cast<uint16_t>(kind)) == 0)
        return fail(check.messages, msg::kAreaNotPermitted, area, mnemonic);
    check.kind = kind;
    return 1;
}

// The label text from position 3: cut at 17 characters, trailing blanks
// removed; nothing left is 287.
uint16_t checkLabelText(Check& check, char* text) {
    if (std::strlen(text) > 17) text[17] = '\0';
    int n = static_cast<int>(std::strlen(text));
    while (n > 3 && text[n - 1] == ' ') text[--n] = '\0';
    if (n <= 3) {
        check.caret = 3;
        return fail(check.messages, msg::kLabelEmpty);
    }
    return 1;
}

}  // namespace

uint16_t checkParameterName(const BlockContext* context, const char* text, int16_t group, bool messages) {
    std::string name = std::strlen(text) > 3 ? std::string(text + 3) : std::string();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (group == 15) {
        if (name.size() >= 2 && name[name.size() - 2] == '.') {
            const char base = name.back();
            if (base < '0' || base > '4') return fail(messages, msg::kTimeBaseAbove4);
            name.resize(name.size() - 2);
            while (!name.empty() && name.back() == ' ') name.pop_back();
        }
    }
    if (context != nullptr && context->image != nullptr && !name.empty() && name.size() <= 4) {
        const int count = context->image[1].code >> 8;
        for (int p = 1; p <= count; ++p) {
            if (declaredName(*context, p) != name) continue;
            const uint16_t type = context->image[g_headerUnits + 2 * (p - 1)].code;
            return parameterTypePermitted(type, group) ? 1 : 2;
        }
    }
    return fail(messages, msg::kParameterNotDeclared);
}

uint16_t checkOperandInput(BlockContext* context, int16_t group, int16_t& kind, char* text,
                           const char* mnemonic, int16_t& caret, int16_t messageMode) {
    Check check{messageMode != 0, group, false, -1};
    const bool quietOpenEnd = messageMode == 2;
    const int size = static_cast<int>(std::strlen(text));
    auto failed = [&]() {
        caret = check.caret;
        kind = check.kind;
        return uint16_t{0};
    };
    if (size < 2) {
        if (size == 0 && emptyOperandValid(group)) {
            kind = 30;
            return 1;
        }
        check.caret = 0;
        fail(check.messages, msg::kAreaUnknown);
        return failed();
    }
    if (!checkArea(check, text, mnemonic)) return failed();
    if (size < 3) {
        check.caret = 2;
        fail(check.messages, msg::kOperandIncomplete);
        return failed();
    }
    check.indirect = text[2] == '(';
    if (check.indirect && isIndirectPermitted(group, check.kind) == 0) {
        check.caret = 2;
        fail(check.messages, msg::kIndirectNotPermitted);
        return failed();
    }
    if (check.kind == 31) {
        if (!checkLabelText(check, text)) return failed();
    } else if (check.kind == 32) {
        check.caret = 3;
        const uint16_t found = checkParameterName(context, text, group, check.messages);
        if (found == 0) return failed();
        if (found == 2) {
            fail(check.messages, msg::kParameterTypeNotPermitted);
            return failed();
        }
    } else {
        if (check.indirect && size == 3) {
            check.caret = 3;
            if (!quietOpenEnd) fail(check.messages, msg::kOperandIncomplete);
            return failed();
        }
        if (!checkNumbers(check, text, false, quietOpenEnd)) return failed();
    }
    kind = kindWithIndirect(check.kind, check.indirect);
    return 1;
}

void toOperandFieldForm(char* text, int16_t group) {
    char area[3];
    getOperandPrefix(text, area);
    const int16_t kind = operandKindFromText(area, group);
    const int size = static_cast<int>(std::strlen(text));
    if (kind < 0 || kind >= kOperandKindCount || size < 4) return;
    const bool indirect = text[2] == '(';
    const SyntaxRow& syntax = operandSyntaxTable[static_cast<size_t>(kindWithIndirect(kind, indirect))];
    if (syntax.form != kTwoNumbers) return;
    const char* separator = std::strchr(text + 3, syntax.separator);
    if (separator == nullptr) return;
    const int digits = static_cast<int>(separator - (text + 3));
    const int width = fieldRow(syntax.first).width;
    if (digits >= width || size + (width - digits) >= kOperandTextSize) return;
    std::string padded = std::string(text, 3) + std::string(static_cast<size_t>(width - digits), '0') + (text + 3);
    std::memcpy(text, padded.c_str(), padded.size() + 1);
}

namespace {

// The key has typed a character at the caret; the text holds it.
bool typedCharacter(const FieldEditData& data) { return data.key < 256 && data.key != kKeyBackspace; }

// The template a kind asks for.
int16_t templateOfKind(int16_t kind) {
    if (kind == 15) return kConstantKmTemplate;
    if (kind == 31) return kLabelTemplate;
    if (kind == 32) return kParameterTemplate;
    return kNormalTemplate;
}

// Step 8: the field is being left; the full check decides.
uint16_t leaveCheck(OperandFieldState& s, bool atEnd) {
    int16_t kind = s.kind;
    int16_t caret = s.caret;
    if (!checkOperandInput(s.context, s.group, kind, s.buffer, s.mnemonic, caret, 1)) {
        s.caret = caret;
        return kFieldReject;
    }
    s.kind = kind;
    if (atEnd && s.key != kKeyEnter && (s.key == kKeyRight || s.key == kKeyTab) &&
        (s.options & kStayAtEnd) == 0) {
        s.request = kLeaveChecked;
        return kFieldAcceptAndEnd;
    }
    return kFieldAccept;
}

// Whether a byte or word area that begins with the letter (AB, AW, EB, ...)
// is permitted for the group.
bool widerAreaPermitted(char letter, int16_t group) {
    for (const char size : {'B', 'W'}) {
        const char wider[3] = {letter, size, '\0'};
        const int16_t kind = operandKindFromText(wider, group);
        if (kind >= 0 && kind < kOperandKindCount && testOperandPermission(group, static_cast<uint16_t>(kind)) != 0)
            return true;
    }
    return false;
}

// Step 5: a key on the area letters.
uint16_t areaKey(OperandFieldState& s) {
    char* text = s.buffer;
    const int caret = s.caret;
    if (!typedCharacter(s)) return kFieldAccept;
    if (s.group == 13 || s.group == 19) {
        // These groups have no area: the key belongs to the number.
        pushKey(s.key);
        std::strncpy(text, s.previousText, kOperandTextSize - 1);
        const size_t before = std::strlen(text);
        text[0] = text[1] = text[2] = ' ';
        if (before < 3) text[3] = '\0';
        s.caret = 2;
        return kFieldAccept;
    }
    char c = text[caret];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text[caret] = c;
    if (caret == 0 && c == '=') {
        // The text becomes " =" alone: nothing of an old operand stays
        // behind the label that follows.
        text[0] = ' ';
        text[1] = '=';
        text[2] = '\0';
        s.caret = 1;
    } else if (caret == 1 && std::strchr("AEMTZ", text[0]) != nullptr && text[0] != '\0') {
        const char pair[3] = {text[0], c, '\0'};
        const bool widerArea = c != ' ' && !isDigit(c) && operandKindFromText(pair, s.group) >= 0;
        if (isInsertMode() && c != ' ' && !widerArea) {
            // The character went in at position 1 and moved the rest right:
            // the typed text moves on to position 3, where the number starts,
            // and what stands there decides.
            const std::string moved = std::string(1, text[0]) + "  " + (text + 1);
            if (moved[3] == '(') {
                showMessage(kMsgLine, msg::kAreaUnknown);
                return kFieldReject;
            }
            if (!isDigit(moved[3])) {
                showMessage(kMsgLine, msg::kKeyNotPermitted);
                return kFieldReject;
            }
            const size_t kept = std::min(moved.size(), static_cast<size_t>(std::max<int16_t>(s.templateWidth, 4)));
            std::memcpy(text, moved.c_str(), kept);
            text[kept] = '\0';
            s.caret = 3;  // the field editor steps on behind the digit
        } else if (isDigit(c)) {
            pushKey(static_cast<uint16_t>(c));
            text[1] = ' ';
            return kFieldAccept;
        } else if (c == '(') {
            s.caret = 0;
            showMessage(kMsgLine, msg::kAreaUnknown);
            return kFieldReject;
        }
    }
    char area[3];
    getOperandPrefix(text, area);
    const int16_t kind = operandKindFromText(area, s.group);
    if (kind == kOperandKindUnfinished) return kFieldAccept;
    if (kind < 0 || kind >= kOperandKindCount) {
        showMessage(kMsgLine, msg::kAreaUnknown);
        return kFieldReject;
    }
    if (testOperandPermission(s.group, static_cast<uint16_t>(kind)) == 0) {
        // "M" of a transfer is no operand yet, but "MB" and "MW" are.
        if (caret == 0 && area[1] == '\0' && widerAreaPermitted(area[0], s.group)) return kFieldAccept;
        showMessage(kMsgLine, msg::kAreaNotPermitted, area, s.mnemonic);
        return kFieldReject;
    }
    s.kind = kind;
    const int16_t wanted = templateOfKind(kind);
    if (wanted != s.templateId) {
        s.request = wanted;
        return kFieldAcceptAndEnd;
    }
    return kFieldAccept;
}

// Step 6: a key on position 2.
uint16_t bracketKey(OperandFieldState& s) {
    if (!typedCharacter(s)) return kFieldAccept;
    char* text = s.buffer;
    const char c = text[2];
    if (c == ' ') {
        s.indirect = 0;
        return kFieldAccept;
    }
    if (c == '(') {
        if (isIndirectPermitted(s.group, s.kind) != 0) {
            s.indirect = 1;
            return kFieldAccept;
        }
        showMessage(kMsgLine, msg::kIndirectNotPermitted);
        return kFieldReject;
    }
    pushKey(s.key);
    std::strncpy(text, s.previousText, kOperandTextSize - 1);
    if (std::strlen(text) < 2) text[1] = text[1] == '\0' ? ' ' : text[1];
    if (text[0] == '\0') text[0] = ' ';
    text[2] = ' ';
    return kFieldAccept;
}

// Step 7, form 1: a separator typed before the first field is full moves
// the digits typed so far to the right end of the field.
bool padFirstField(OperandFieldState& s) {
    const SyntaxRow& syntax = operandSyntaxTable[static_cast<size_t>(kindWithIndirect(s.kind, s.indirect != 0))];
    if (syntax.form != kTwoNumbers || s.key != static_cast<uint16_t>(syntax.separator)) return false;
    const int width = fieldRow(syntax.first).width;
    const int caret = s.caret;
    if (caret < 3 || caret >= width + 3) return false;
    std::string digits(s.buffer + 3, s.buffer + caret);
    std::string padded = std::string(s.buffer, 3) + std::string(static_cast<size_t>(width) - digits.size(), '0') +
                         digits + syntax.separator + (s.buffer + caret + 1);
    if (static_cast<int>(padded.size()) > s.templateWidth) return false;
    std::memcpy(s.buffer, padded.c_str(), padded.size() + 1);
    s.caret = static_cast<int16_t>(width + 3);  // the field moves on behind the separator
    return true;
}

// Step 7: a key in the number part.
uint16_t numberKey(OperandFieldState& s) {
    if (s.key == kKeyBackspace || s.key == kKeyDel) return kFieldAccept;
    if (!typedCharacter(s)) return kFieldAccept;
    if (s.kind == 31) return kFieldAccept;  // a label takes any text
    if (s.kind == 32) {
        if (s.group == 15) {
            const char* dot = std::strchr(s.buffer + 3, '.');
            if (dot != nullptr && dot[1] != '\0' && (dot[1] < '0' || dot[1] > '4')) {
                showMessage(kMsgLine, msg::kTimeBaseAbove4);
                return kFieldReject;
            }
        }
        return kFieldAccept;
    }
    if (s.kind < 0 || s.kind >= kOperandKindCount) return kFieldAccept;
    const SyntaxRow& syntax = operandSyntaxTable[static_cast<size_t>(kindWithIndirect(s.kind, s.indirect != 0))];
    if (syntax.form == kTwoNumbers && s.caret == 3 && s.key == static_cast<uint16_t>(syntax.separator)) {
        showMessage(kMsgLine, msg::kNumberMustFollow);
        return kFieldReject;
    }
    padFirstField(s);
    Check check{true, s.group, s.indirect != 0, s.kind};
    const int16_t caret = s.caret;
    if (!checkNumbers(check, s.buffer, true, false)) return kFieldReject;
    s.caret = caret;
    return kFieldAccept;
}

}  // namespace

uint16_t validateOperandKey(FieldEditData& data) {
    auto& s = static_cast<OperandFieldState&>(data);
    const uint16_t key = s.key;
    // The first key of an untouched field is shown before it types: the
    // text does not hold it yet, and the check after typing decides.
    if (s.untouched == kFieldUntouched && s.event == kFieldEventKey && key != kKeyRight && key != kKeyTab)
        return kFieldAccept;
    if (key == kKeyLeft || s.event == kFieldEventBackAtStart) return kFieldAccept;
    if (key > 255 && key != kKeyRight && key != kKeyDown && key != kKeyDel && key != kKeyUp)
        return kFieldReject;
    const int length = static_cast<int>(std::strlen(s.buffer));
    if (key == kKeyRight || key == kKeyTab) {
        if (s.caret < length && s.event != kFieldEventLeave) return kFieldAccept;
        if (s.mode == kRefuseRightAtEnd && key == kKeyRight) {
            showMessage(kMsgLine, msg::kNotBehindText);
            return kFieldReject;
        }
        if ((s.options & kStayAtEnd) != 0) return kFieldReject;
        return leaveCheck(s, true);
    }
    if (s.event == kFieldEventLeave && !typedCharacter(s)) return leaveCheck(s, false);
    if (key == kKeyEnter) return leaveCheck(s, false);
    // Step 3: "." into an empty field or behind an open bracket.
    if (key == '.') {
        const int before = static_cast<int>(std::strlen(s.previousText));
        if (before == 0) {
            s.buffer[0] = '\0';
            s.request = kLeaveEmpty;
            return kFieldAcceptAndEnd;
        }
        if (before == 3 && s.previousText[2] == '(' && s.caret == 3) {
            std::strncpy(s.buffer, s.previousText, kOperandTextSize - 1);
            s.request = kLeaveAtBracket;
            return kFieldAcceptAndEnd;
        }
    }
    if (s.caret <= 1) return areaKey(s);
    // Step 4: the prefix typed so far.
    if (s.group != 13 && s.group != 19 && length > 1) {
        Check check{true, s.group, false, -1};
        if (!checkArea(check, s.buffer, s.mnemonic)) {
            s.caret = 0;
            return kFieldReject;
        }
        s.kind = check.kind;
    } else if (s.group == 13 || s.group == 19) {
        s.kind = operandKindFromText("", s.group);
    }
    if (s.caret == 2) return bracketKey(s);
    s.indirect = length > 2 && s.buffer[2] == '(' ? 1 : 0;
    return numberKey(s);
}

namespace {

// The field templates of the operand field.
constexpr const char* kNormalText = "__________";
constexpr const char* kLabelText = "_________________";
constexpr const char* kParameterText = "________";
constexpr const char* kTimerParameterText = "_________";
constexpr const char* kKmText = "___________ ________";

const char* templateText(int16_t id, int16_t group) {
    switch (id) {
        case kLabelTemplate: return kLabelText;
        case kParameterTemplate: return group == 15 ? kTimerParameterText : kParameterText;
        case kConstantKmTemplate: return kKmText;
        default: return kNormalText;
    }
}

// The input positions of a template (its literals excluded).
int16_t templateInputs(const char* text) {
    return static_cast<int16_t>(std::count(text, text + std::strlen(text), '_'));
}

// The kinds that have a section of the allocation table, where a tag may
// stand behind the operand.
bool kindHasTag(int16_t kind) {
    switch (kind) {
        case 0: case 1: case 2: case 7: case 8: case 9: case 17: case 18: case 19: case 22:
        case 24: case 26: case 27: case 28: case 29: case 36: case 37:
            return true;
        default:
            return false;
    }
}

// The field editor's options from the operand field's option bits.
uint16_t editorOptions(uint16_t options, uint16_t mode) {
    uint16_t result = kFieldKeepOnTyping;
    if (options & kStayAtStart) result |= kFieldKeepAtStart;
    if (options & kStayAtEnd) result |= kFieldKeepAtEnd;
    if (options & kStayOnDown) result |= kFieldKeepDown;
    if (options & kStayOnUp) result |= kFieldKeepUp;
    if (mode == kShowOnly) result |= kFieldShowOnly;
    return result;
}

uint16_t mapResult(uint16_t result) {
    switch (result) {
        case kFieldEnter: return 1;
        case kFieldOutAtStart: return 2;
        case kFieldOutAtEnd:
        case kFieldTypedPastEnd: return 3;
        case kFieldUp: return 5;
        case kFieldDown: return 4;
        default: return result;  // 0 or a main-menu command
    }
}

// Blanks `count` columns of the window's row from a column.
void blankColumns(int16_t window, int16_t column, int16_t row, int count) {
    if (count <= 0) return;
    const std::string blanks(static_cast<size_t>(count), ' ');
    win_writeText(window, column, row, kAttrWindow, blanks.c_str());
}

}  // namespace

uint16_t editOperandField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret,
                          char* text, BlockContext& context, int16_t group, const char* mnemonic) {
    int16_t column = 0;
    int16_t row = 0;
    win_getCursor(window, &column, &row);
    text[kOperandTextSize - 1] = '\0';
    toOperandFieldForm(text, group);

    OperandFieldState state;
    state.group = group;
    state.context = &context;
    state.mode = mode;
    state.options = options;
    state.mnemonic = mnemonic != nullptr ? mnemonic : "";
    char area[3];
    getOperandPrefix(text, area);
    state.kind = group == 13 || group == 19 ? operandKindFromText("", group) : operandKindFromText(area, group);
    state.indirect = std::strlen(text) > 2 && text[2] == '(' ? 1 : 0;
    state.templateId = state.kind >= 0 && state.kind < kOperandKindCount ? templateOfKind(state.kind)
                                                                          : int16_t{kNormalTemplate};
    for (;;) {
        const char* fieldTemplate = templateText(state.templateId, group);
        state.templateWidth = templateInputs(fieldTemplate);
        if ((options & kKeepTagColumns) == 0 && !kindHasTag(state.kind)) blankColumns(window, column + 11, row, 14);
        state.request = kRequestNone;
        const uint16_t result = editField(window, column, row, kAttrWindow, state.templateWidth, caret,
                                          fieldTemplate, text, validateOperandKey, state,
                                          editorOptions(options, mode));
        if (result != kFieldEndedByCheck) return mapResult(result);
        const int16_t oldWidth = static_cast<int16_t>(std::strlen(fieldTemplate));
        switch (state.request) {
            case kRequestNone: continue;  // a refused first key
            case kNormalTemplate: {
                state.templateId = kNormalTemplate;
                const int16_t newWidth = static_cast<int16_t>(std::strlen(kNormalText));
                if (oldWidth > newWidth) blankColumns(window, column + newWidth, row, oldWidth - newWidth);
                text[newWidth] = '\0';
                while (std::strlen(text) < 3) std::strcat(text, " ");
                text[2] = state.indirect ? text[2] : ' ';
                caret = 3;
                continue;
            }
            case kLabelTemplate:
            case kParameterTemplate:
                state.templateId = state.request;
                while (std::strlen(text) < 3) std::strcat(text, " ");
                caret = 3;
                continue;
            case kConstantKmTemplate:
                state.templateId = kConstantKmTemplate;
                while (std::strlen(text) < 3) std::strcat(text, " ");
                if (std::strlen(text) == 3) std::strcat(text, "0000000000000000");
                caret = 3;
                continue;
            case kLeaveEmpty: return 6;
            case kLeaveAtBracket: return 7;
            case kLeaveChecked: return 3;
            default:
                showMessage(kMsgLine, msg::kInternalError, "GA");
                return 0;
        }
    }
}

namespace {

// The record of the tag and long-text validators.
struct TextFieldState : FieldEditData {
    uint16_t options = 0;
    bool ended = false;  // the validator ended the edit (not a refused first key)
};

uint16_t runTextField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* text,
                      const char* fieldTemplate, FieldValidator validator, TextFieldState& state) {
    int16_t column = 0;
    int16_t row = 0;
    win_getCursor(window, &column, &row);
    state.options = options;
    state.ended = false;
    return editField(window, column, row, kAttrWindow, templateInputs(fieldTemplate), caret, fieldTemplate,
                     text, validator, state, editorOptions(options, mode));
}

void cutTrailingBlanks(char* text) {
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

}  // namespace

uint16_t checkTagKey(FieldEditData& data) {
    auto& s = static_cast<TextFieldState&>(data);
    if (s.key == kKeyBackspace || s.key == kKeyLeft || s.key == kKeyDel) return kFieldAccept;
    if (s.untouched == kFieldUntouched && s.event == kFieldEventKey && s.key != kKeyRight) return kFieldAccept;
    if (s.buffer[0] == ' ') return kFieldReject;
    const int length = static_cast<int>(std::strlen(s.buffer));
    if (s.key == kKeyRight && (s.caret >= length || s.event == kFieldEventLeave)) {
        if (s.options & operandfield::kStayAtEnd) return kFieldReject;
        cutTrailingBlanks(s.buffer);
        s.ended = true;
        return kFieldAcceptAndEnd;
    }
    return kFieldAccept;
}

uint16_t inputTagField(int16_t window, uint16_t options, uint16_t mode, int16_t& caret, char* tag,
                       BlockContext& context, uint16_t& entry) {
    for (;;) {
        TextFieldState state;
        tag[kTagTextSize - 1] = '\0';
        const uint16_t result =
            runTextField(window, options, mode, caret, tag, "______________", checkTagKey, state);
        entry = kNoEntry;
        Statement operand{0x400, 0};
        int16_t kind = 0;
        if (tag[0] != '\0') findEntryByTag(tag, context, entry, operand, kind);
        if (result == kFieldEndedByCheck) {
            if (state.ended) return 3;
            continue;  // a refused first key
        }
        if (result <= kFieldDown || result >= 1280) return mapResult(result);
        showMessage(kMsgLine, msg::kInternalError, "S1");
    }
}

uint16_t checkLongTextKey(FieldEditData& data) {
    auto& s = static_cast<TextFieldState&>(data);
    if (s.key == kKeyBackspace || s.key == kKeyDel) return kFieldAccept;
    if (s.untouched == kFieldUntouched && s.event == kFieldEventKey && s.key != kKeyRight && s.key != kKeyTab)
        return kFieldAccept;
    if (s.key > 255 && s.key != kKeyTab && s.key != kKeyUp && s.key != kKeyLeft && s.key != kKeyRight &&
        s.key != kKeyDown)
        return kFieldReject;
    if (s.buffer[0] == ' ') return kFieldReject;
    const int length = static_cast<int>(std::strlen(s.buffer));
    if (s.key == kKeyRight && s.caret >= length && s.event != kFieldEventLeave) return kFieldReject;
    if (s.event == kFieldEventLeave) {
        if (length > kLongTextMaxLength) return kFieldReject;
        cutTrailingBlanks(s.buffer);
    }
    return kFieldAccept;
}

uint16_t editLongText(int16_t window, uint16_t options, uint16_t mode, char* text, BlockContext&,
                      uint16_t) {
    for (;;) {
        TextFieldState state;
        int16_t caret = 0;
        text[kLongTextBufferSize - 1] = '\0';
        const uint16_t result = runTextField(window, options, mode, caret, text,
                                             "________________________________________", checkLongTextKey, state);
        if (result == kFieldEndedByCheck) continue;  // a refused first key
        if (result <= kFieldDown || result >= 1280) return mapResult(result);
        showMessage(kMsgLine, msg::kInternalError, "GL");
    }
}
