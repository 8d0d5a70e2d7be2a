// The variable table of "Display variables": its entries and their byte
// order on the line, the unpacking of the controller's value reply, the
// drawing of the table, its cursor and pages, and the cyclic status
// display (requests 37, 39, 42 and 40).
//
// A table entry, 4 bytes, as the workstation keeps it:
//   0    0xC0 used, 0 free
//   1    operand area in the high nibble, size in the low nibble (0 bit,
//        4 byte, 8 word); 0xF0 selects a data block
//   2-3  operand number, low byte first (byte 2's low nibble is the bit
//        number of a bit); the controller wants it high byte first
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/lang.h"
#include "online/messages.h"
#include "online/online.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/ui.h"

using namespace varstatus;

namespace {

// A status run uses these requests in a fixed order: 37 with the list, 39 to start, 42 once per
// poll, and 40 to finish. runVariableStatus keeps that order.
constexpr uint16_t kSendList = 37;
constexpr uint16_t kStartStatus = 39;
constexpr uint16_t kEndStatus = 40;
constexpr uint16_t kFetchValues = 42;
constexpr uint8_t kReplyValues = 0xA2;
constexpr uint32_t kPollPauseMs = 200;
constexpr int16_t kOnOffColumn = 26;
// The requests without reply data still leave room for the class and
// detail of an error reply, so that a refusal shows its own message.
constexpr int16_t kNoReplyData = kShortReplyBytes;

// Keys of the cursor movement that keep the status display running.

// Code page 850 frame characters.
constexpr char kBar = '\xB3';
constexpr char kDoubleBar = '\xBA';
constexpr char kLine = '\xC4';
constexpr char kCross = '\xC5';
constexpr char kRightTee = '\xB4';

// Instruction code words that show a data block selection and a free entry
// through the instruction decoder.
constexpr uint16_t kBlockSelectionCode = 0xE010;
constexpr uint16_t kFreeEntryCode = 0xF820;

// Indexed by the high half of an unpacked timer value. Each text is 9 characters wide, so it fills
// columns 21 to 29, between "Time left" and the bar at 30; a new text must keep that width.
const char* const kTimeBases[] = {"[ 50 ms ]", "[100 ms ]", "[  1 s  ]", "[ 10 s  ]", "[  1 min]"};

// A window without information counts as height 0, which makes the drawing loops below end before
// their first line.
int16_t windowHeight(int16_t window) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0) return 0;
    return static_cast<int16_t>(info.height);
}

int16_t windowWidth(int16_t window) {
    WindowInfo info{};
    if (win_getInfo(window, &info) == 0) return 0;
    return static_cast<int16_t>(info.width);
}

// The table lines the window has room for.
int16_t visibleRows(int16_t window) {
    // At least one line, even for a window no taller than the head, so that the paging sums in
    // moveVariableCursor have a visible row to work with.
    return static_cast<int16_t>(std::max(1, windowHeight(window) - kTableTop));
}

// Translates a displayed row into its table entry. Without a map, row and entry are the same. A
// row or a mapped value outside the table gives nullptr, which isUsedEntry takes as "not used", so
// callers can pass the result straight on to it.
const uint8_t* entryOfRow(const uint8_t* list, const int16_t* rowMap, int row) {
    if (row < 0 || row >= kVariableEntries) return nullptr;
    const int entry = rowMap != nullptr ? rowMap[row] : row;
    if (entry < 0 || entry >= kVariableEntries) return nullptr;
    return list + entry * kEntryBytes;
}

bool isPrintable(uint8_t c) { return c >= 0x20 && c < 0x7F; }
char shown(uint32_t byte) { return isPrintable(static_cast<uint8_t>(byte)) ? static_cast<char>(byte) : ' '; }

// Overwrites in place and keeps the line's length: text running past the end is cut, and a column
// outside the line changes nothing. The fixed bar positions depend on this, since an insertion
// would shift everything to its right.
void put(std::string& line, int column, const std::string& text) {
    if (column < 0 || column >= static_cast<int>(line.size())) return;
    line.replace(static_cast<size_t>(column), std::min(text.size(), line.size() - static_cast<size_t>(column)),
                 text.substr(0, line.size() - static_cast<size_t>(column)));
}

std::string rightAligned(long value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    return text;
}

// Masks to 16 bits, so a timer value that carries its time base in the high half shows its time
// count alone.
std::string hex4(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

// The binary digits of a value in a 17-character field (8 digits, a
// blank, 8 digits) at the entry's place: a bit at 15 - bit (one further
// below bit 8), a byte at 0 or 9, a word over the whole field.
std::string binaryField(const uint8_t* entry, uint32_t value) {
    std::string field(17, ' ');
    switch (entrySize(entry)) {
        case kSizeBit:
            // Example: bit 3 goes to position 13 and bit 9 to position 6. Position 8 is the blank
            // between the two halves.
            field[static_cast<size_t>(bitPosition(entry))] = (value & 1) ? '1' : '0';
            break;
        case kSizeByte: {
            const size_t at = isLeftByte(entry) ? 0 : 9;
            // The highest bit comes first: 0x81 gives "10000001", in the left or right half as
            // isLeftByte decides.
            for (int i = 0; i < 8; ++i) field[at + static_cast<size_t>(i)] = (value >> (7 - i)) & 1 ? '1' : '0';
            break;
        }
        case kSizeWord:
            for (int i = 0; i < 16; ++i)
                field[static_cast<size_t>(i < 8 ? i : i + 1)] = (value >> (15 - i)) & 1 ? '1' : '0';
            break;
        default:
            break;
    }
    return field;
}

// The two characters of a value: a word's high and low byte, a byte's
// character in its left or right place.
std::string characterField(const uint8_t* entry, uint32_t value) {
    std::string field(2, ' ');
    if (entrySize(entry) == kSizeWord) {
        field[0] = shown((value >> 8) & 0xFF);
        field[1] = shown(value & 0xFF);
    } else if (entrySize(entry) == kSizeByte) {
        field[isLeftByte(entry) ? 0 : 1] = shown(value & 0xFF);
    }
    return field;
}

// The operand text of an entry, 10 characters: the decoder's area text and
// the operand formatter's number.
std::string operandText(const uint8_t* entry, const BlockContext& context) {
    // The resize both pads and cuts, so the text fills columns 1 to 10 exactly and cannot
    // overwrite the bar at 11.
    std::string text = variableOperandText(entry, context);
    text.resize(10, ' ');
    return text;
}

// One table line from column 0 to 79 (the control part only for standard
// programs).
std::string tableLine(bool standard) {
    // These columns are shared by the separators, putNominal and drawVariableStatus. Moving a bar
    // means moving the matching offsets in all of them.
    std::string line(80, ' ');
    for (int column : {11, 30, 37, 42}) line[static_cast<size_t>(column)] = kBar;
    line[45] = kDoubleBar;
    if (standard)
        for (int column : {64, 71, 76, 79}) line[static_cast<size_t>(column)] = kBar;
    return line;
}

bool isStandard() { return g_programKind == 3; }

// Takes four bytes per table entry in the host's byte order, copied with memcpy so that no
// alignment is needed. The argument is the entry's index in the list: drawVariableRows passes the
// row after it went through the row map.
uint32_t nominalOf(const StatusDisplayRecord& record, int row) {
    uint32_t value = 0;
    std::memcpy(&value, record.nominalValues + row * 4, 4);
    return value;
}

// Writes the control part of a controlled row into the line.
void putNominal(std::string& line, const uint8_t* entry, uint32_t value) {
    // A data block selection has no nominal value (nominalValueBytes gives 0 for it), so its
    // control part stays empty.
    if (entry[1] == kBlockSelectionByte) return;
    put(line, 47, binaryField(entry, value));
    if (entrySize(entry) == kSizeBit) return;
    // Timers and bytes are shown unsigned, other words signed: a word 0xFFFF reads -1, while a
    // byte 0xFF reads 255. drawVariableStatus applies the same rule, so both halves of a line
    // agree.
    const long decimal = isTimer(entry) || entrySize(entry) == kSizeByte
                             ? static_cast<long>(value & 0xFFFF)
                             : static_cast<long>(static_cast<int16_t>(value & 0xFFFF));
    put(line, 65, rightAligned(decimal, 6));
    put(line, 72, hex4(value));
    put(line, 77, characterField(entry, value));
}

// Sends one request with data and a reply area of this function; the
// record is left pointing at nothing of them.
uint16_t request(RequestContext& context, uint16_t code, int16_t sendLength, int16_t capacity,
                 const uint8_t* data, uint8_t* reply) {
    // The pointers are cleared after the call because callers pass arrays from their own stack
    // frame, which would dangle in the longer-lived record. The reply code and length stay in the
    // record for the caller to read.
    const uint16_t result = onlineRequest(code, sendLength, capacity, data, reply, context);
    if (context.request != nullptr) {
        context.request->sendData = nullptr;
        context.request->replyBuffer = nullptr;
    }
    return result;
}

void writeOnOff(const char* text) { win_writeText(g_onlineWorkWindow, kOnOffColumn, 0, kAttrWindow, text); }

}  // namespace

namespace varstatus {

int entrySize(const uint8_t* entry) { return entry[1] & 0x0F; }
// Accepts nullptr, unlike the other entry helpers, which read the entry at once. Test with this
// one first when the entry comes from entryOfRow.
bool isUsedEntry(const uint8_t* entry) { return entry != nullptr && entry[0] == kEntryUsed; }
bool isTimer(const uint8_t* entry) { return (entry[1] & 0xF0) == kAreaTimer; }
bool isDataOperand(const uint8_t* entry) {
    const uint8_t area = entry[1] & 0xF0;
    return area == kAreaDataRight || area == kAreaDataLeft;
}
// Valid for the workstation's byte order: bytes 2C 01 give 300. On a list that went through
// swapVariableNumbers the same entry would read as 0x2C01.
uint16_t entryNumber(const uint8_t* entry) { return static_cast<uint16_t>(entry[2] | entry[3] << 8); }
int bitPosition(const uint8_t* entry) {
    // Gives the place in the 17-character binary field: bit 15 at 0, bit 8 at 7, bit 7 at 9, bit 0
    // at 16. The extra 1 below bit 8 steps over the blank at 8.
    const int bit = entry[2] & 0x0F;
    return 15 - bit + (bit < 8 ? 1 : 0);
}
bool isLeftByte(const uint8_t* entry) {
    // For these two codes byte 1 alone decides the side. For others the low five bits of byte 2
    // do: 0x08 and 0x18 mean the byte starts at bit 8 and belongs on the left, 0x00 and 0x10 put
    // it on the right.
    if (entry[1] == 0x94) return true;
    if (entry[1] == 0x54) return false;
    const uint8_t offset = entry[2] & 0x1F;
    return offset == 8 || offset == 0x18;
}

std::string variableOperandText(const uint8_t* entry, const BlockContext& context) {
    // The entry is dressed up as an instruction so that the instruction decoder supplies its text.
    // A free entry keeps the free-entry code; a used one gets 0x0400 plus its byte 1, for example
    // 0x0494 for byte 0x94.
    Statement statement{kFreeEntryCode, 0};
    if (isUsedEntry(entry)) {
        statement.code = entry[1] == kBlockSelectionByte ? kBlockSelectionCode
                                                         : static_cast<uint16_t>(0x0400 + entry[1]);
        statement.operand = entryNumber(entry);
    }
    char mnemonic[kMnemonicTextSize] = {};
    char area[kAreaTextSize] = {};
    int16_t indirect = 0;
    decodeInstruction(statement, mnemonic, area, indirect, 0);
    int16_t kind = operandKindFromText(area, kOperandGroup);
    // A timer word has no operand text of its own in every program kind:
    // its number is written as the timer's.
    if ((kind < 0 || kind >= kOperandKindCount) && std::strcmp(area, "TW") == 0)
        kind = operandKindFromText("T", kOperandGroup);
    std::string text(area);
    if (text.empty()) return text;
    // The area text takes exactly two places, so "T" becomes "T " and the numbers of all lines
    // start in the same column.
    text.resize(2, ' ');
    if (kind >= 0 && kind < kOperandKindCount) {
        std::string number;
        formatOperand(&number, statement, kind, kOperandGroup, &context);
        // The second formatter is a fallback for when the first leaves the number empty.
        if (number.empty()) number = formatOperandText(statement, kind, kOperandGroup, &context);
        text += number;
    }
    return text;
}

}  // namespace varstatus

// Swapping twice restores the list, so the same function converts in both directions. The count is
// in entries, not bytes, and list must point at the first entry rather than at anything in front
// of it.
void swapVariableNumbers(uint8_t* list, int entries) {
    for (int i = 0; i < entries; ++i) std::swap(list[i * kEntryBytes + 2], list[i * kEntryBytes + 3]);
}

void fillIdentityRowMap(int16_t* rowMap) {
    for (int16_t i = 0; i < kVariableEntries; ++i) rowMap[i] = i;
}

// Returns an offset from the beginning of list, not a count from start: with two used entries
// behind start the result is start + 8. The first entry not marked used ends the list, and a full
// list gives end.
int variableListLength(const uint8_t* list, int start, int end) {
    for (int offset = start; offset + kEntryBytes <= end; offset += kEntryBytes)
        if (list[offset] != kEntryUsed) return offset;
    return end;
}

int variableValueBytes(const uint8_t* list) {
    int bytes = 0;
    for (int i = 0; i < kVariableEntries; ++i) {
        const uint8_t* entry = list + i * kEntryBytes;
        // Stops at the first free entry, so used entries behind a gap would not be counted.
        // moveVariableCursor helps to keep the list free of gaps by not letting the cursor pass
        // the first free row.
        if (!isUsedEntry(entry)) break;
        bytes += nominalValueBytes(entry);
    }
    return bytes;
}

int nominalValueBytes(const uint8_t* entry) {
    if (entry[1] == kBlockSelectionByte) return 0;
    switch (entrySize(entry)) {
        case kSizeBit:
        case kSizeByte: return 1;
        case kSizeWord: return 2;
        default: return 0;
    }
}

void unpackVariableValues(const uint8_t* statusList, const uint8_t* valueReply, int received,
                          uint32_t* values) {
    // The reply carries its values back to back without marks, in list order, so each entry must
    // consume exactly the bytes the controller sent for it; one wrong length shifts every later
    // value. Entries that get no value keep kNoStatusValue.
    std::fill(values, values + kVariableEntries, kNoStatusValue);
    int at = 0;
    long blockLength = -1;  // no data block selected yet
    auto take = [&](int count, uint32_t& value) {
        // A value that is not completely within the received bytes is refused without consuming
        // anything, and the callers then stop. Bytes are combined low byte first: 34 12 becomes
        // 0x1234.
        if (at + count > received) return false;
        value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | valueReply[at + i];
        at += count;
        return true;
    };
    for (int i = 0; i < kVariableEntries; ++i) {
        const uint8_t* entry = statusList + i * kEntryBytes;
        if (!isUsedEntry(entry)) break;
        uint32_t value = 0;
        if (entry[1] == kBlockSelectionByte) {
            if (!take(2, value)) break;
            // The selection's value is the length of the data block, and it governs the data
            // operands that follow until the next selection.
            blockLength = value;
        } else if (isDataOperand(entry)) {
            const auto number = static_cast<int16_t>(entryNumber(entry));
            // With a block length of 10, operand 9 takes its bytes and operand 10 takes none. The
            // initial -1 and a length of 0 both skip every data operand. Using continue instead of
            // break matters, because later entries may still have values.
            if (number < 0 || number >= blockLength) continue;  // no value, no bytes
            if (!take(entrySize(entry) == kSizeWord ? 2 : 1, value)) break;
        } else if (entry[1] == kTimerWordByte) {
            uint32_t base = 0;
            uint32_t time = 0;
            if (!take(2, base) || !take(2, time)) break;
            // Packs two reply words into one value: base 1 and time 250 give 0x000100FA, which
            // drawVariableStatus takes apart again as "[100 ms ]" and 250.
            value = base << 16 | time;
        } else if (entrySize(entry) == kSizeWord) {
            if (!take(2, value)) break;
        } else if (entrySize(entry) == kSizeBit || entrySize(entry) == kSizeByte || isTimer(entry)) {
            if (!take(1, value)) break;
        } else {
            continue;
        }
        values[i] = value;
    }
}

void drawVariableRows(int16_t firstRow, int16_t firstLine, int16_t lines, const int16_t* rowMap,
                      const BlockContext& context, const StatusDisplayRecord& record) {
    const int16_t window = g_onlineWorkWindow;
    const bool standard = isStandard();
    // firstLine 0 asks for the head as well, and lines then counts table rows from kTableTop on.
    // Any other firstLine is a window line, at which only rows are drawn.
    if (firstLine == 0) {
        // The heads stand on lines of their own: whatever the window showed
        // before (a block chooser's tree) goes.
        const std::string blank(static_cast<size_t>(windowWidth(window)), ' ');
        for (int16_t head = 0; head < kTableTop; ++head) win_writeText(window, 0, head, kAttrWindow, blank.c_str());
        win_writeText(window, 11, 0, kAttrWindow, " Status displ.                      ");
        if (standard) win_writeText(window, 46, 0, kAttrWindow, "Control - Nominal                    ");
        // The string literals are split after some frame characters because a hex escape takes in
        // every hex digit that follows: "\xB3Dec" would read D, e and c as part of the character
        // code.
        win_writeText(window, 1, 2, kAttrWindow, "Contact   \xB3 High          Low\xB3" "Dec.  \xB3Hex \xB3" "AS\xBA");
        if (standard) win_writeText(window, 46, 2, kAttrWindow, " High          Low\xB3" "Dec.  \xB3Hex \xB3" "AS\xB3");
        std::string separator(10, kLine);
        // The 45 characters from column 1 put the crosses at 11, 30, 37 and 42 and the double bar
        // at 45, under the bars of tableLine.
        separator += kCross + std::string(18, kLine) + kCross + std::string(6, kLine) + kCross +
                     std::string(4, kLine) + kCross + std::string(2, kLine) + kDoubleBar;
        win_writeText(window, 1, 3, kAttrWindow, separator.c_str());
        if (standard) {
            std::string control(18, kLine);
            control += kCross + std::string(6, kLine) + kCross + std::string(4, kLine) + kCross +
                       std::string(2, kLine) + kRightTee;
            win_writeText(window, 46, 3, kAttrWindow, control.c_str());
        }
        firstLine = kTableTop;
    }
    const int16_t height = windowHeight(window);
    for (int16_t k = 0; k < lines && firstLine + k < height; ++k) {
        const int row = firstRow + k;
        // Rows beyond the table are written as blanks, which clears what the window showed there.
        // Rows within it get their bars even when the entry is free, and their status part stays
        // empty until drawVariableStatus fills it.
        std::string line(80, ' ');
        if (row >= 0 && row < kVariableEntries) {
            line = tableLine(standard);
            const uint8_t* entry = entryOfRow(record.statusList, rowMap, row);
            if (entry != nullptr) {
                put(line, 1, operandText(entry, context));
                // The map can be read without another check here, since entryOfRow has returned an
                // entry and so has tested both the row and the mapped value.
                const int index = rowMap != nullptr ? rowMap[row] : row;
                if (standard && isUsedEntry(entry) && record.controlFlags[index] != 0)
                    putNominal(line, entry, nominalOf(record, index));
            }
        }
        win_writeText(window, 0, static_cast<int16_t>(firstLine + k), kAttrWindow, line.c_str());
    }
}

void drawVariableStatus(const uint8_t* statusList, const int16_t* rowMap, const uint32_t* values,
                        int16_t firstRow) {
    const int16_t window = g_onlineWorkWindow;
    const int16_t height = windowHeight(window);
    for (int16_t line = kTableTop; line < height; ++line) {
        const int row = firstRow + line - kTableTop;
        const uint8_t* entry = entryOfRow(statusList, rowMap, row);
        if (!isUsedEntry(entry)) continue;
        const uint32_t value = values[rowMap != nullptr ? rowMap[row] : row];
        // The part is built with the window's own column numbers and cut to columns 12 to 44 at
        // the end, so the operand text and the control part are not rewritten on each poll. The
        // value columns are those of putNominal less 34.
        std::string part = tableLine(false).substr(0, 46);
        if (value == kNoStatusValue) {
            put(part, 12, " No status info ");
        } else if (entry[1] == kTimerWordByte) {
            const uint32_t base = value >> 16;
            put(part, 12, "Time left");
            // A base beyond the five known ones shows a placeholder of the same width instead of
            // reading past the table.
            put(part, 21, base < 5 ? kTimeBases[base] : "[xxxxxxx]");
            put(part, 31, rightAligned(static_cast<long>(value & 0xFFFF), 6));
            put(part, 38, hex4(value));
            put(part, 43, characterField(entry, value));
        } else if (entry[1] == kBlockSelectionByte) {
            if (value == 0) {
                put(part, 12, "DB does not exist");
            } else {
                put(part, 12, " No. of data words");
                put(part, 31, rightAligned(static_cast<long>(value & 0xFFFF), 6));
                put(part, 38, hex4(value));
            }
        } else {
            put(part, 13, binaryField(entry, value));
            if (entrySize(entry) != kSizeBit) {
                const long decimal = isTimer(entry) || entrySize(entry) == kSizeByte
                                         ? static_cast<long>(value & 0xFFFF)
                                         : static_cast<long>(static_cast<int16_t>(value & 0xFFFF));
                put(part, 31, rightAligned(decimal, 6));
                put(part, 38, hex4(value));
                put(part, 43, characterField(entry, value));
            }
        }
        // The status part lies between the bars at 11 and 45.
        win_writeText(window, 12, line, kAttrWindow, part.substr(12, 33).c_str());
    }
}

int16_t variableCaretColumn(const uint8_t* entry, int16_t column) {
    // A free row has nothing but its operand field, which starts at column 1.
    if (!isUsedEntry(entry)) return 1;
    const int size = entrySize(entry);
    switch (column) {
        case kColumnBinary:
            if (size == kSizeBit) return static_cast<int16_t>(kColumnBinary + bitPosition(entry));
            if (size == kSizeByte) return static_cast<int16_t>(kColumnBinary + (isLeftByte(entry) ? 0 : 9));
            return kColumnBinary;
        // Values are right-aligned, so on a byte the caret skips the places that a number up to
        // 255, or two hex digits, leaves unused.
        case kColumnDecimal: return static_cast<int16_t>(kColumnDecimal + (size == kSizeByte ? 3 : 0));
        case kColumnHex: return static_cast<int16_t>(kColumnHex + (size == kSizeByte ? 2 : 0));
        case kColumnChars: return static_cast<int16_t>(kColumnChars + (size == kSizeByte ? 1 : 0));
        default: return column;
    }
}

void moveVariableCursor(int16_t& currentRow, int16_t& column, int16_t& line, const int16_t* rowMap,
                        int16_t& firstRow, int16_t step, BlockContext& context, StatusDisplayRecord& record) {
    const uint8_t* list = record.statusList;
    auto used = [&](int row) { return isUsedEntry(entryOfRow(list, rowMap, row)); };
    int target = 0;
    if (step == kStepFirst) {
        target = 0;
    } else if (step == kStepLast) {
        // An empty list leaves the cursor on row 0.
        target = 0;
        for (int row = kVariableEntries - 1; row >= 0; --row)
            if (used(row)) {
                target = row;
                break;
            }
    } else {
        target = currentRow + step;
    }
    target = std::clamp(target, 0, kVariableEntries - 1);
    // A data block selection has no value fields, so outside the operand column the cursor steps
    // past it in the direction of the movement.
    if (column != kColumnOperand) {
        const uint8_t* entry = entryOfRow(list, rowMap, target);
        if (isUsedEntry(entry) && entry[1] == kBlockSelectionByte)
            target = std::clamp(target + (step < 0 ? -1 : 1), 0, kVariableEntries - 1);
    }
    while (target > 0 && !used(target - 1)) --target;
    // By now the target has moved back until the row above it is used. With rows 0 to 4 used, a
    // jump to row 12 ends on row 5, the first free one, where the next entry can be added.
    currentRow = static_cast<int16_t>(target);

    const int16_t window = g_onlineWorkWindow;
    const int16_t visible = visibleRows(window);
    int16_t newFirst = firstRow;
    // Moving up leaves one row visible above the target, except at the top; moving down makes the
    // target the last visible row. With 20 visible rows from row 0, target 20 makes row 1 the
    // first; with first row 5, target 4 makes it row 3.
    if (target < firstRow) newFirst = static_cast<int16_t>(std::max(0, target - 1));
    else if (target > firstRow + visible - 1) newFirst = static_cast<int16_t>(target - visible + 1);
    if (newFirst != firstRow) {
        const int16_t delta = static_cast<int16_t>(newFirst - firstRow);
        firstRow = newFirst;
        // A jump of a whole window or more leaves nothing to keep, so everything is drawn again. A
        // shorter one scrolls and draws just the uncovered lines: with 20 visible rows and a delta
        // of 3, the last three. firstRow must already hold its new value for these calls.
        if (std::abs(delta) >= visible) {
            drawVariableRows(firstRow, kTableTop, visible, rowMap, context, record);
        } else {
            win_scrollArea(window, 0, kTableTop, 80, visible, static_cast<int16_t>(-delta));
            if (delta > 0)
                drawVariableRows(static_cast<int16_t>(firstRow + visible - delta),
                                 static_cast<int16_t>(kTableTop + visible - delta), delta, rowMap, context, record);
            else
                drawVariableRows(firstRow, kTableTop, static_cast<int16_t>(-delta), rowMap, context, record);
        }
    }
    const uint8_t* entry = entryOfRow(list, rowMap, target);
    // The corrected column goes back to the caller and holds for the next moves too: crossing a
    // bit row from the decimal column leaves the cursor in the binary column afterwards.
    if (!isUsedEntry(entry)) column = kColumnOperand;
    else if (entrySize(entry) == kSizeBit && column != kColumnOperand) column = kColumnBinary;
    line = static_cast<int16_t>(kTableTop + target - firstRow);
    win_setCursor(window, variableCaretColumn(entry, column), line);
}

uint16_t runVariableStatus(int16_t& column, int16_t& line, int16_t* rowMap, int16_t& firstRow,
                           int16_t& currentRow, BlockContext& context, StatusDisplayRecord& record) {
    RequestContext* requestContext = record.context;
    // The polling reads the reply code and length from the request record, so without a context
    // and its record the display is refused before anything is sent.
    if (requestContext == nullptr || requestContext->request == nullptr) {
        showMessage(kMsgLine, msg::kInternalError, "VS");
        return 0;
    }
    RequestContext& rc = *requestContext;
    uint8_t none[kShortReplyBytes] = {};
    writeOnOff("ON ");
    // Every exit after a successful start goes through here, so the controller is told to stop
    // even when a fetch has failed. The outcome of the end request does not change the result.
    auto end = [&](uint16_t result) {
        request(rc, kEndStatus, 0, kNoReplyData, nullptr, none);
        writeOnOff("OFF");
        return result;
    };

    // The list goes out as a copy with its numbers in the controller's
    // order; the table itself stays in the workstation's.
    const int length = variableListLength(record.requestBuffer, kStatusTriggerBytes, kStatusListEnd);
    uint8_t send[kStatusRequestBytes] = {};
    // The length includes the trigger bytes in front of the entries. They are copied unchanged,
    // and the swap starts behind them.
    std::memcpy(send, record.requestBuffer, static_cast<size_t>(length));
    swapVariableNumbers(send + kStatusTriggerBytes, (length - kStatusTriggerBytes) / kEntryBytes);
    if (request(rc, kSendList, static_cast<int16_t>(length), kNoReplyData, send, none) != kRequestDone ||
        request(rc, kStartStatus, 0, kNoReplyData, nullptr, none) != kRequestDone) {
        // A refused list also keeps the start request from being sent. As no status display is
        // running then, the end request is left out.
        writeOnOff("OFF");
        return 0;
    }

    // Holds the values of all entries, not just the visible ones, and outlives a single poll. Rows
    // brought in by scrolling therefore need no new list; their values appear with the next poll.
    uint32_t values[kVariableEntries];
    std::fill(values, values + kVariableEntries, kNoStatusValue);
    const int16_t page = static_cast<int16_t>(windowHeight(g_onlineWorkWindow) - 6);
    for (;;) {
        // The wait blocks on the console with the poll pause as its
        // time-out; a key ends it early and stays for the read below.
        if (!waitForKeyInput(static_cast<int>(kPollPauseMs))) {
            if (request(rc, kFetchValues, 0, kStatusValueReplyBytes, nullptr, record.valueReply) != kRequestDone)
                return end(0);
            // Any other reply code leaves the last values on the screen, and polling goes on.
            if (static_cast<uint8_t>(rc.request->replyCode) == kReplyValues) {
                // The clamp keeps unpackVariableValues within the reply buffer whatever length the
                // record reports. The unpacking walks statusList, so that must name the same
                // entries in the same order as the list sent from requestBuffer.
                const int received = std::clamp<int>(rc.request->replyLength, 0, kStatusValueReplyBytes);
                unpackVariableValues(record.statusList, record.valueReply, received, values);
                drawVariableStatus(record.statusList, rowMap, values, firstRow);
            }
            const uint8_t* entry = entryOfRow(record.statusList, rowMap, currentRow);
            win_setCursor(g_onlineWorkWindow, variableCaretColumn(entry, column), line);
            continue;
        }
        const uint16_t key = pollKey();
        int16_t step = 0;
        switch (key) {
            // No key after all: go back to waiting.
            case 0: continue;
            case kKeyUp: step = -1; break;
            case kKeyDown: step = 1; break;
            case kKeyHome: step = kStepFirst; break;
            case kKeyEnd: step = kStepLast; break;
            case kKeyPgUp: step = static_cast<int16_t>(-page); break;
            case kKeyPgDn: step = page; break;
            case kKeyUpAlt: step = -1; break;
            case kKeyDownAlt: step = 1; break;
            // Swallowed here, since the default branch would otherwise end the display.
            case kKeyInsert: continue;
            default: {
                // Any key not handled above ends the display. The result is the main-menu command
                // if the key is a hotkey, otherwise 1, which keeps both apart from the 0 of a
                // failure.
                const uint16_t hotkey = mainMenuHotkey(static_cast<int16_t>(key));
                return end(hotkey != 0 ? hotkey : 1);
            }
        }
        moveVariableCursor(currentRow, column, line, rowMap, firstRow, step, context, record);
    }
}
