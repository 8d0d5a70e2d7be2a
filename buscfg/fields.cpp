// Device fields of the bus configurator: the address-list writer that turns
// a bit set or a word list into a text of numbers and ranges ("0-2,5,7-8")
// in the cursor's text buffer, the field table with the value and the text
// of every field code, and the number input of a field.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/busload.h"
#include "buscfg/bytes.h"
#include "buscfg/descriptions.h"
#include "buscfg/messages.h"
#include "buscfg/fields.h"
#include "buscfg/model.h"
#include "buscfg/sidefiles.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Appends bytes to the cursor's text at textLength; nothing is written past
// the buffer.
void appendText(DeviceCursor& cursor, const char* text, size_t length) {
    for (size_t i = 0; i < length && cursor.textLength < cursor.textBuffer.size(); ++i)
        cursor.textBuffer[cursor.textLength++] = static_cast<uint8_t>(text[i]);
}

// The entry as the options keep it: group words their number and access
// flag, address words their address and second side, other entries bits
// 0-6.  Entries are sorted and joined into runs in this form.
uint16_t maskEntry(uint16_t options, uint16_t entry) {
    if (options & kListGroupWords) return entry & 0x103F;
    if (options & kListAddressWords) return entry & 0x27F;
    return entry & 0x7F;
}

// The entry as it is written: a group word without the access flag is a
// master (".M"), an address word of the second side is marked ".B".
uint16_t shownEntry(uint16_t options, uint16_t entry) {
    if (options & kListGroupWords)
        return static_cast<uint16_t>((entry & 0x3F) | ((entry & kSlaveAccess) ? 0 : kListMasterMark));
    if (options & kListAddressWords)
        return static_cast<uint16_t>((entry & 0x7F) | ((entry & kSecondSide) ? kListSecondSideMark : 0));
    return entry;
}

// Bytes in front of a wrapped text at most: the count and the pairs.
constexpr size_t kWrapHeadBytes = 1 + 2 * kWrapMaxLines;

// Breaks the text into lines: each line skips its leading blanks (they move
// its start column on from kWrapFirstColumn and do not count against its
// width) and ends at the last break within its width (after a ",", or at a
// blank); a line without a break is cut at its width.  The pairs go in
// front of the text behind a byte with their count.  A text that needs more
// than kWrapMaxLines lines ends with the last of them; false then.
bool wrapLines(DeviceCursor& cursor) {
    size_t length = cursor.textLength;
    const uint8_t* text = cursor.textBuffer.data();
    std::vector<uint8_t> pairs;
    std::vector<size_t> ends;  // where each line ends in the text
    size_t at = 0;
    uint16_t width = cursor.firstWrapWidth == 0 ? 8 : cursor.firstWrapWidth;
    const uint16_t nextWidth = cursor.wrapWidth == 0 ? width : cursor.wrapWidth;
    bool whole = true;
    while (at < length) {
        size_t blanks = 0;
        while (at + blanks < length && text[at + blanks] == ' ') ++blanks;
        if (at + blanks >= length) break;
        if (pairs.size() == 2 * kWrapMaxLines) {
            length = at;  // the last whole line ends the text
            whole = false;
            break;
        }
        const size_t start = at + blanks;
        size_t end = std::min(length, start + width);
        if (end < length) {
            size_t lastBreak = 0;
            for (size_t i = start; i <= end; ++i) {
                if (i < end && text[i] == ',') lastBreak = i + 1;
                else if (text[i] == ' ' && i > start) lastBreak = i;
            }
            if (lastBreak > start) end = lastBreak;
        }
        pairs.push_back(static_cast<uint8_t>(std::min<size_t>(end - start, 255)));
        pairs.push_back(static_cast<uint8_t>(std::min<size_t>(kWrapFirstColumn + blanks, 255)));
        ends.push_back(end);
        at = end;
        width = nextWidth;
    }
    // The list writer keeps kWrapHeadBytes free behind a text that is to be
    // wrapped; a text that was there before may still leave too little room
    // for the pairs, and then loses its last lines.
    while (!ends.empty() && 1 + pairs.size() + length > cursor.textBuffer.size()) {
        ends.pop_back();
        pairs.resize(pairs.size() - 2);
        length = ends.empty() ? 0 : ends.back();
        whole = false;
    }
    const size_t head = 1 + pairs.size();
    if (head + length > cursor.textBuffer.size()) {
        cursor.textLength = 0;
        return false;
    }
    std::memmove(cursor.textBuffer.data() + head, cursor.textBuffer.data(), length);
    cursor.textBuffer[0] = static_cast<uint8_t>(pairs.size());
    std::copy(pairs.begin(), pairs.end(), cursor.textBuffer.begin() + 1);
    cursor.textLength = static_cast<uint16_t>(head + length);
    cursor.lineCount = static_cast<uint16_t>(pairs.size() / 2);
    return whole;
}

// Appends whole pieces of a list to the cursor's text while they fit below
// the limit; the first piece that does not fit fills the writer.
struct ListWriter {
    DeviceCursor& cursor;
    size_t limit;
    bool full = false;

    bool append(const std::string& piece) {
        if (full || cursor.textLength + piece.size() > limit) {
            full = true;
            return false;
        }
        appendText(cursor, piece.data(), piece.size());
        return true;
    }
};

// One number of a list as appendDeviceAddress writes it.
std::string listNumber(uint16_t value, const DeviceCursor& cursor) {
    if (cursor.cursorFlags & kCursorChannelB) value = static_cast<uint16_t>(value + 16);
    char text[16];
    const uint16_t length = formatDeviceAddress(value, text);
    return std::string(text, length);
}

}  // namespace

uint16_t formatDeviceAddress(uint16_t value, char* text) {
    int length = std::snprintf(text, 8, "%u", static_cast<unsigned>((value & 0x0FFF) % 1000));
    if (value & kListMasterMark) {
        std::memcpy(text + length, ".M", 2);
        length += 2;
    }
    if (value & kListSecondSideMark) {
        std::memcpy(text + length, ".B", 2);
        length += 2;
    }
    text[length] = ' ';
    text[length + 1] = 0;
    return static_cast<uint16_t>(length);
}

void appendDeviceAddress(uint16_t value, DeviceCursor& cursor) {
    if (cursor.cursorFlags & kCursorChannelB) value = static_cast<uint16_t>(value + 16);
    char text[16];
    const uint16_t length = formatDeviceAddress(value, text);
    appendText(cursor, text, length);
}

void appendSeparator(uint16_t kind, DeviceCursor& cursor) {
    if (kind == 1) appendText(cursor, ",", 1);
    else if (kind == 2) appendText(cursor, "  ", 2);
}

void appendRangeItem(uint16_t value, DeviceCursor& cursor) {
    appendText(cursor, (value & kListRangeEnd) ? "-" : ",", 1);
    appendDeviceAddress(static_cast<uint16_t>(value & ~kListRangeEnd), cursor);
}

uint16_t formatAddressList(uint16_t options, uint16_t bitSet, DeviceCursor& cursor, const BusList* list) {
    if (!(options & kListAppend)) cursor.textLength = 0;
    const uint16_t savedFlags = cursor.cursorFlags;
    std::vector<uint16_t> entries;
    if ((options & kListFromList) && list != nullptr) {
        cursor.cursorFlags &= ~kCursorChannelB;
        for (uint16_t i = 0; i < list->entries(); ++i) entries.push_back(list->entry(i));
    } else {
        for (uint16_t bit = 0; bit < 16; ++bit)
            if (bitSet & (1u << bit)) entries.push_back(bit);
    }
    for (uint16_t& entry : entries) entry = maskEntry(options, entry);
    if (!(options & kListKeepZero)) std::erase(entries, uint16_t{0});
    std::sort(entries.begin(), entries.end());

    // Room for the NUL, and for the pairs of a wrapped text.
    const size_t reserve = 1 + ((options & kListWrap) ? kWrapHeadBytes : 0);
    ListWriter writer{cursor, cursor.textBuffer.size() > reserve ? cursor.textBuffer.size() - reserve : 0};

    // The marked entry that closes a run (option 0x40).
    const bool closeAtMark = (options & kListCloseAtMark) && (options & (kListGroupWords | kListAddressWords));
    const uint16_t mark = (options & kListGroupWords) ? static_cast<uint16_t>(bitSet & 0x3F) : bitSet;
    const auto isMark = [&](uint16_t entry) {
        return closeAtMark && ((options & kListGroupWords) ? (entry & 0x3F) == mark : entry == mark);
    };
    // A run's end that does not fit takes its first number back with it:
    // the text ends at the last whole entry.
    const auto closeRun = [&](uint16_t last, uint16_t itemStart) {
        if (writer.append("-" + listNumber(shownEntry(options, last), cursor))) return true;
        cursor.textLength = itemStart;
        return false;
    };
    bool first = true;
    bool inRun = false;
    uint16_t previous = 0;
    uint16_t itemStart = cursor.textLength;
    for (uint16_t entry : entries) {
        if (first) {
            itemStart = cursor.textLength;
            if (!writer.append(listNumber(shownEntry(options, entry), cursor))) break;
            first = false;
        } else if (entry == previous + 1 && !isMark(previous)) {
            inRun = true;
        } else {
            if (inRun && !closeRun(previous, itemStart)) break;
            inRun = false;
            itemStart = cursor.textLength;
            if (!writer.append("," + listNumber(shownEntry(options, entry), cursor))) break;
        }
        previous = entry;
    }
    if (inRun && !writer.full) closeRun(previous, itemStart);
    cursor.cursorFlags = savedFlags;

    bool whole = !writer.full;
    if ((options & kListEndText) && cursor.textLength == 0 && whole) appendText(cursor, "---", 3);
    if ((options & kListWrap) && cursor.firstWrapWidth != 127 &&
        cursor.textLength > (cursor.firstWrapWidth == 0 ? 8 : cursor.firstWrapWidth))
        whole = wrapLines(cursor) && whole;
    if ((options & kListEndText) && cursor.textLength < cursor.textBuffer.size())
        cursor.textBuffer[cursor.textLength] = 0;
    if (!whole) reportNoRoom();
    return cursor.textLength;
}

uint16_t formatFieldNumber(uint16_t value, std::span<char> text, uint16_t options) {
    if (text.empty()) return 0;
    const int width = options & 0x1F;
    char digits[40];
    int length = 0;
    if (value == 0 && (options & kNumberEmptyZero)) {
        length = 0;
    } else if (value == kFieldNoNumber) {
        const int blanks = std::max(width - 3, 0);
        length = std::snprintf(digits, sizeof digits, "%*s---", blanks, "");
    } else {
        // A number wider than the field keeps all its digits.
        length = std::snprintf(digits, sizeof digits, "%0*u", width, static_cast<unsigned>(value));
        if (options & kNumberBlankZeros)
            for (int i = 0; i + 1 < length && digits[i] == '0'; ++i) digits[i] = ' ';
    }
    if (length > 0) digits[length++] = ' ';
    const size_t copied = std::min(static_cast<size_t>(length), text.size() - 1);
    std::memcpy(text.data(), digits, copied);
    text[copied] = '\0';
    return static_cast<uint16_t>(copied);
}

int32_t parseFieldNumber(const char* text, int16_t width) {
    int32_t value = 0;
    for (int i = 0; i < width && text[i] != '\0'; ++i) {
        if (text[i] == '-') return kParsedNoNumber;
    }
    for (int i = 0; i < width && text[i] != '\0'; ++i) {
        if (text[i] >= '0' && text[i] <= '9') value = std::min(value * 10 + (text[i] - '0'), 999999);
    }
    return value;
}

uint16_t numberKeyFilter(FieldEditData& data) {
    switch (data.key) {
        case kKeyBackspace:
        case ' ':
        case kKeyLeft:
        case kKeyRight:
        case kKeyDel: return kFieldAccept;
        default: break;
    }
    if (data.buffer == nullptr) return kFieldReject;
    const int length = static_cast<int>(std::strlen(data.buffer));
    if (data.key == kKeyEnter || data.event == kFieldEventLeave) {
        int i = 0;
        while (i < length && data.buffer[i] == ' ') ++i;
        while (i < length && data.buffer[i] >= '0' && data.buffer[i] <= '9') ++i;
        if (i < length && data.buffer[i] == '-') ++i;
        while (i < length && data.buffer[i] == ' ') ++i;
        if (i == length) return kFieldAccept;
        data.caret = static_cast<int16_t>(i);
        return kFieldReject;
    }
    if (data.untouched && data.event == kFieldEventKey) {
        // The first look at a key, before the editor places it: a typed
        // character is judged by itself, other keys are the editor's.
        if (data.key < 32 || data.key > 255) return kFieldAccept;
        return (data.key >= '0' && data.key <= '9') || data.key == '-' ? kFieldAccept : kFieldReject;
    }
    if (data.caret < 0 || data.caret >= length) return kFieldReject;
    const char ch = data.buffer[data.caret];
    return (ch >= '0' && ch <= '9') || ch == '-' ? kFieldAccept : kFieldReject;
}

namespace {

// ---------------------------------------------------------------------------
// The field table
// ---------------------------------------------------------------------------
//
// One entry per field code: where the value lies, its size and how it is
// shown.
//
// Record-based fields (offsets in the cursor's device record, words little
// endian): 18 the logic-device block from byte 24 (base words 12-29);
// 19 word 23 (router correction time); 20 and 118 word 18 (event timeout);
// 21 word 19 (byte timeout); 22 word 20 (domain timeout); 23 and 119 word 21
// (cycle timeout); 24 and 123 word 22 (transmission rate code).  Fields 31,
// 32, 34 and 35 are the first I/O device of a logic device's block: 31 word
// 24 (server number), 32 byte 50 (instance), 34 byte 51 (master LD), 35
// byte 52 (I/O group); the second I/O device lies 6 bytes further.
// Model fields: 120 and 122 model word 11 (calculation basis), 121 model
// word 12 (number of events).  Session fields 54 to 58: request code, last
// reply code, send length, reply capacity, last reply length.
//
// Replies of the online requests (the session's reply buffer, big-endian
// words; word 0 is the number of words that follow it):
//   device identification: word 1 the kind (field 103 "Manufacturer"),
//     word 2 the type (104 "Device type"), 3 "Serial number high" (105),
//     4 "Serial number low" (132), 5 "Release number" (106), 6 "Version
//     number" (107), 7-12 "Additional word 1..6" (134-139).  A reply of
//     kind 1 and type 2, 3, 4, 6, 7, 8 or 9 has no version word: its
//     additional words follow the release number, one word earlier.
//   CAN diagnostics: words 1-4 the bus loads (fields 97, 98, 99, 100),
//     words 5-10 the error counters (fields 91-96).
// Field 51 is the session's device-mask record (its first byte, 52, the
// byte the bus requests send), 53 the reply buffer.
//
// Numbers are shown in as many digits as their largest value needs:
// timeouts (at most 500) and byte values in three, words in five.
constexpr uint8_t kNumber2 = 0x22;         // two digits, leading zeros shown
constexpr uint8_t kNumber3 = 0x3B;         // three digits, leading zeros blank
constexpr uint8_t kNumber5 = 0x5D;         // five digits, leading zeros blank
constexpr uint8_t kNumberDigit = 0x19;     // one digit in a cell of one
constexpr uint8_t kSpecial1 = kFieldFormatSpecial | 1;  // entered with one digit
constexpr uint8_t kSpecial2 = kFieldFormatSpecial | 2;
constexpr uint8_t kSpecial3 = kFieldFormatSpecial | 3;
constexpr uint8_t kSpecial5 = kFieldFormatSpecial | 5;

constexpr std::array<FieldTableEntry, kFieldCodes> buildFieldTable() {
    std::array<FieldTableEntry, kFieldCodes> t{};
    for (auto& e : t) e = {0, 0, kFieldFormatSpecial};
    const auto set = [&t](uint16_t code, uint8_t offset, uint8_t size, uint8_t format) {
        t[code] = {offset, size, format};
    };
    set(0, 0, 0, kNumber2);  // bus address 32..95
    set(1, 0, 0, kNumber2);  // at most 31
    set(2, 0, 0, kSpecial2);
    set(3, 0, 0, kSpecial2);
    set(4, 0, 0, kSpecial2);
    for (uint16_t code : {5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 27, 28, 29, 43, 51, 53, 73, 116, 117, 128, 129, 130})
        set(code, 0, 0, kFieldFormatText);
    set(7, 2 * kScratchUntestedOutputs, 2, kFieldFormatText);
    set(11, 2 * kScratchFirstPoles, 2, kFieldFormatText);
    set(12, 2 * kScratchTestSources, 2, kFieldFormatText);
    set(13, 2 * kScratchOutputMask, 2, kFieldFormatText);
    set(14, 2 * kScratchInputMask, 2, kFieldFormatText);
    set(kFieldLogicDeviceBlock, 24, 2, kFieldFormatText);
    set(19, 46, 2, kNumber5);
    set(20, 36, 2, kNumber3);
    set(21, 38, 2, kNumber3);
    set(22, 40, 2, kNumber3);
    set(23, 42, 2, kNumber3);
    set(24, 44, 2, kSpecial1);
    set(31, 48, 2, kNumber5);
    set(32, 50, 1, kNumber3);
    set(33, 0, 0, kSpecial2);
    set(34, 51, 1, kNumber3);
    set(35, 52, 1, kNumber3);
    // Key columns: they prepare the cursor and give no text.
    for (uint16_t code : {36, 39, 40, 41, 42, 44, 45, 46, 47, 48, 49, 50, 60, 101, 102, 108, 126, 127})
        set(code, 0, 0, kFieldFormatText);
    set(52, 0, 1, kSpecial2);
    set(54, 0, 2, kSpecial2);
    set(55, 0, 2, kSpecial2);
    set(56, 0, 2, kNumber5);
    set(57, 0, 2, kNumber5);
    set(58, 0, 2, kNumber5);
    set(74, 9, 1, kFieldFormatText);
    for (uint16_t i = 0; i < 4; ++i) set(static_cast<uint16_t>(97 + i), static_cast<uint8_t>(2 + 2 * i), 6, kNumber3);
    for (uint16_t i = 0; i < 6; ++i) set(static_cast<uint16_t>(91 + i), static_cast<uint8_t>(10 + 2 * i), 6, kNumber5);
    set(103, 2, 6, kNumber5);
    set(104, 4, 6, kNumber5);
    set(105, 6, 6, kNumber5);
    set(132, 8, 6, kNumber5);
    set(106, 10, 6, kNumber5);
    set(107, 12, 6, kNumber5);
    for (uint16_t i = 0; i < 6; ++i) set(static_cast<uint16_t>(134 + i), static_cast<uint8_t>(14 + 2 * i), 6, kNumber5);
    set(115, 0, 0, kSpecial2);
    set(118, 36, 2, kSpecial3);
    set(119, 42, 2, kSpecial3);
    set(120, 22, 2, kSpecial1);
    set(121, 24, 2, kSpecial5);
    set(122, 22, 2, kNumberDigit);
    set(123, 44, 2, kSpecial1);
    set(131, 0, 1, kSpecial1);
    set(133, 0, 1, kSpecial1);
    return t;
}

constexpr std::array<FieldTableEntry, kFieldCodes> kFieldTable = buildFieldTable();

// Types of kind 1 whose identification reply has no version word.
bool shortIdentification(uint16_t kind, uint16_t type) {
    return kind == 1 && (type == 2 || type == 3 || type == 4 || (type >= 6 && type <= 9));
}

bool isIdentificationField(uint16_t code) {
    return (code >= 103 && code <= 107) || code == 132 || (code >= 134 && code <= 139);
}

uint16_t bigEndianWord(std::span<const uint8_t> bytes, size_t offset) {
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// The value of a field that has none in the reply: a zero word.
std::span<uint8_t> emptyWord() {
    static std::array<uint8_t, 2> zero{};
    zero = {};
    return zero;
}

// The session's reply buffer, as far as its capacity goes.
std::span<uint8_t> replyBytes(const BusSession* session) {
    if (session == nullptr || session->replyBuffer == nullptr) return {};
    return {session->replyBuffer, session->replyCapacity};
}

// A field of the identification or CAN diagnostic reply.
std::span<uint8_t> replyField(uint16_t code, const DeviceCursor& cursor) {
    const std::span<uint8_t> reply = replyBytes(cursor.session);
    size_t offset = kFieldTable[code].offset;
    if (isIdentificationField(code)) {
        const uint16_t words = bigEndianWord(reply, 0);
        const bool shortReply = shortIdentification(bigEndianWord(reply, 2), bigEndianWord(reply, 4));
        const bool inside = offset / 2 <= words;
        if (!inside) {
            if (!(shortReply && code == 138)) return emptyWord();
            offset -= 2;
        } else if (shortReply) {
            if (code == 107) return emptyWord();
            if (code >= 134) offset -= 2;
        }
    }
    if (offset + 2 > reply.size()) return emptyWord();
    return reply.subspan(offset);
}

// The bytes of a word of the session record.
std::span<uint8_t> sessionWord(uint16_t& word) {
    static_assert(std::endian::native == std::endian::little, "session words are read as little-endian words");
    return {reinterpret_cast<uint8_t*>(&word), sizeof word};
}

// The byte of a side file that fields 131 and 133 show; read anew each time.
std::span<uint8_t> sideFileByte(uint16_t code, DeviceCursor& cursor) {
    static std::array<uint8_t, 1> value{};
    value[0] = 0;
    if (code == 131) addFile(kSideGet, cursor.session, cursor.address, value.data());
    else mfpFile(kMfpGetMode, cursor.session, cursor.address, 0, value.data());
    return value;
}

BusConfigModel* sessionModel(const DeviceCursor& cursor) {
    return cursor.session != nullptr ? cursor.session->model : nullptr;
}

std::span<uint8_t> recordField(uint16_t code, DeviceCursor& cursor) {
    const std::span<uint8_t> record = cursorMdRecord(kReportMissing, cursor);
    size_t offset = kFieldTable[code].offset;
    if ((code == 31 || code == 32 || code == 34 || code == 35) && (cursor.address & kSecondSide)) offset += 6;
    return offset < record.size() ? record.subspan(offset) : std::span<uint8_t>{};
}

}  // namespace

FieldTableEntry fieldTableEntry(uint16_t fieldCode) {
    return fieldCode < kFieldCodes ? kFieldTable[fieldCode] : FieldTableEntry{0, 0, kFieldFormatSpecial};
}

std::span<uint8_t> fieldValuePointer(uint16_t fieldCode, DeviceCursor& cursor) {
    // The scratch words from one on, as bytes (the words are native, and
    // the session's words are read as little-endian words).
    const auto scratch = [&cursor](uint16_t word) {
        return std::span<uint8_t>(reinterpret_cast<uint8_t*>(cursor.scratch.data() + word),
                                  2u * (cursor.scratch.size() - word));
    };
    BusSession* session = cursor.session;
    switch (fieldCode) {
        case 2:
        case 33: return sessionWord(cursor.group);
        case 4:
        case 115: return sessionWord(cursor.address);
        case 7: return scratch(kScratchUntestedOutputs);
        case 11: return scratch(kScratchFirstPoles);
        case 12: return scratch(kScratchTestSources);
        case 13:
        case 73: return scratch(kScratchOutputMask);
        case 14: return scratch(kScratchInputMask);
        case kFieldLogicDeviceBlock:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 31:
        case 32:
        case 34:
        case 35:
        case 118:
        case 119:
        case 123: return recordField(fieldCode, cursor);
        case 51:
            if (session == nullptr || session->deviceMasks == nullptr) return {};
            return {session->deviceMasks->bytes, BusDeviceMasks::kBytes};
        case 52:
            if (session == nullptr || session->deviceMasks == nullptr) return {};
            return {session->deviceMasks->bytes + BusDeviceMasks::kSendDatum, 1};
        case 53: return replyBytes(session);
        case 54: return session != nullptr ? sessionWord(session->requestCode) : std::span<uint8_t>{};
        case 55: return session != nullptr ? sessionWord(session->replyCode) : std::span<uint8_t>{};
        case 56: return session != nullptr ? sessionWord(session->sendLength) : std::span<uint8_t>{};
        case 57: return session != nullptr ? sessionWord(session->replyCapacity) : std::span<uint8_t>{};
        case 58: return session != nullptr ? sessionWord(session->replyLength) : std::span<uint8_t>{};
        case 74: {
            const std::span<uint8_t> dio = cursorDioPart(kReportMissing, cursor);
            return dio.size() > kFieldTable[74].offset ? dio.subspan(kFieldTable[74].offset) : std::span<uint8_t>{};
        }
        case 120:
        case 121:
        case 122: {
            BusConfigModel* model = sessionModel(cursor);
            if (model == nullptr) return {};
            return model->span(kFieldTable[fieldCode].offset, 2);
        }
        case 128:
        case 129:
        case 130: {
            const char* line = deviceCommentFile(kSideGet, session, cursor.address,
                                                 static_cast<uint16_t>(fieldCode - 127), nullptr);
            if (line == nullptr) return {};
            // The side files' line buffer: the line's characters and its NUL.
            return {reinterpret_cast<uint8_t*>(const_cast<char*>(line)), std::strlen(line)};
        }
        case 131:
        case 133: return sideFileByte(fieldCode, cursor);
        default:
            if ((fieldCode >= 91 && fieldCode <= 107) || fieldCode == 132 || (fieldCode >= 134 && fieldCode <= 139))
                return replyField(fieldCode, cursor);
            return {};
    }
}

namespace {

// Transmission rates by rate code.
constexpr const char* kRateTexts[] = {" 20 (3500 m)", " 50 (1400 m)", "125 ( 550 m)", "250 ( 240 m)", "500 (  95 m)"};
// Manufacturers by their code 1 to 9.
constexpr const char* kManufacturerNames[] = {
    "Quon GmbH & Co.",          "Norvan Elektronik GmbH", "Halbert Elektronik",
    "Wardline GmbH",            "Lumen Optosafe GmbH & Co.", "Kessel & Brand - Optrix",
    "Sensoria AG",              "Datavista S.p.A.",       "Vedra S.p.A."};
constexpr uint16_t kDioTestPulseWordA = 5;
constexpr uint16_t kDioTestPulseWordB = 6;
constexpr uint16_t kFirstDeviceWithSides = 17;  // class and sub values from here on have channels
// Address word bits of a logic device's and a management device's side.
constexpr uint16_t kLogicSideBits = 0x400 | 0x800;
constexpr size_t kDeviceNameChars = 18;
constexpr size_t kHexDumpBytes = 16;
// Address lists of the fields.
constexpr uint16_t kBitList = kListKeepZero | kListWrap | kListEndText;                  // 137
constexpr uint16_t kWrappedText = kListKeepZero | kListWrap | kListAppend | kListEndText;  // 139
constexpr uint16_t kAddressList = kListKeepZero | kListWrap | kListFromList | kListEndText;  // 141
constexpr uint16_t kGroupList = kAddressList | kListGroupWords;                           // 157
constexpr uint16_t kLdList = kListWrap | kListFromList | kListEndText;                     // 13
constexpr uint16_t kMemberList = kAddressList | kListAddressWords;                        // 173
// List space of the fields' lists: every LD, group or member once.
constexpr uint16_t kFieldListWords = 2 + 2 * 64;

void setText(DeviceCursor& cursor, const char* text) {
    cursor.textLength = 0;
    appendText(cursor, text, std::strlen(text));
    if (cursor.textLength < cursor.textBuffer.size()) cursor.textBuffer[cursor.textLength] = 0;
}

void setText(DeviceCursor& cursor, const std::string& text) { setText(cursor, text.c_str()); }

// "   nn", or "   --" for no group (32 and above).
void formatGroupNumber(DeviceCursor& cursor, uint16_t number) {
    char text[8];
    if (number >= 32)
        std::snprintf(text, sizeof text, "   --");
    else
        std::snprintf(text, sizeof text, "   %02u", static_cast<unsigned>(number));
    setText(cursor, text);
}

// The address in two digits, with ".A" or ".B" for a device with two
// channels that is not a logic or management device.
void formatAddressField(DeviceCursor& cursor) {
    char text[8];
    int length = std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(cursor.address & 0x7F));
    if (cursor.deviceClassCode >= kFirstDeviceWithSides && !(cursor.address & kLogicSideBits)) {
        const bool typeWithChannels = cursor.manufacturer == 1 && (cursor.deviceType == 5 || cursor.deviceType == 0x103);
        const bool second = (cursor.address & kSecondSide) || (typeWithChannels && cursor.channel == 1);
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), second ? ".B" : ".A");
    }
    setText(cursor, text);
}

// The version: the 4-bit digits of bits 12-15 (when not 0) and 8-11, ".",
// those of bits 4-7 (when not 0) and 0-3, "+"; each digit in decimal.
void formatVersion(DeviceCursor& cursor) {
    const unsigned v = cursor.deviceVersion;
    std::string text;
    if (v >> 12) text += std::to_string(v >> 12);
    text += std::to_string((v >> 8) & 0xF) + ".";
    if ((v >> 4) & 0xF) text += std::to_string((v >> 4) & 0xF);
    text += std::to_string(v & 0xF) + "+";
    setText(cursor, text);
}

// The terminal blocks of one nibble: "0-3" when all four are clear, else the
// numbers of the clear bits separated by ",".
std::string clearTerminals(unsigned nibble) {
    if (nibble == 0) return "0-3";
    std::string text;
    for (unsigned bit = 0; bit < 4; ++bit) {
        if (nibble & (1u << bit)) continue;
        if (!text.empty()) text += ",";
        text += std::to_string(bit);
    }
    return text;
}

// The test-pulse terminal blocks of DIO byte 9: its low nibble X3, its high
// nibble X4, a set bit a block without test pulses.
void formatTerminalBlocks(DeviceCursor& cursor, std::span<const uint8_t> value) {
    if (value.empty()) {
        setText(cursor, "");
        return;
    }
    const unsigned byte = value[0];
    if (byte == 0xFF) {
        setText(cursor, "---");
        return;
    }
    std::string text;
    if ((byte & 0xF) != 0xF) text = "X3:T" + clearTerminals(byte & 0xF);
    if ((byte >> 4) != 0xF) {
        if (!text.empty()) text += ", ";
        text += "X4:T" + clearTerminals(byte >> 4);
    }
    setText(cursor, text);
}

// The test-pulse channels: "A,B", "A", "B" or nothing.
void formatTestPulseChannels(DeviceCursor& cursor) {
    const std::span<uint8_t> dio = cursorDioPart(kReportMissing, cursor);
    const bool a = buscfg_bytes::wordAt(dio, 2 * kDioTestPulseWordA) != 0;
    const bool b = buscfg_bytes::wordAt(dio, 2 * kDioTestPulseWordB) != 0;
    setText(cursor, a && b ? "A,B" : a ? "A" : b ? "B" : "");
}

// The rate text of the rate code (code 0 without a record).
void formatRate(DeviceCursor& cursor, std::span<const uint8_t> value) {
    const uint16_t code = std::min<uint16_t>(buscfg_bytes::wordAt(value, 0), 4);
    setText(cursor, kRateTexts[code]);
}

// The device name cut to 18 characters; "----" for none or one with a
// control character.
void formatDeviceName(DeviceCursor& cursor) {
    const BusConfigModel* model = sessionModel(cursor);
    const std::span<uint8_t> record = cursorMdRecord(kReportMissing, cursor);
    std::span<uint8_t> name;
    if (model != nullptr && !record.empty())
        name = poolText(0, buscfg_bytes::wordAt(record, 2 * kRecordNameWord), *model);
    std::string text(reinterpret_cast<const char*>(name.data()), name.size());
    text = text.substr(0, text.find('\0'));
    const bool control = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 32; });
    setText(cursor, text.empty() || control ? std::string("----") : text.substr(0, kDeviceNameChars));
}

// The manufacturer's name, when the catalogue holds a description of its
// code.
void formatManufacturer(DeviceCursor& cursor) {
    const std::span<uint8_t> record = cursorMdRecord(kReportMissing, cursor);
    if (record.empty()) {
        setText(cursor, "");
        return;
    }
    const uint16_t code = buscfg_bytes::wordAt(record, 2 * kRecordManufacturerWord);
    DescriptionCatalogue* catalogue = cursor.session != nullptr ? cursor.session->catalogue : nullptr;
    if (catalogue == nullptr || findDescription(2 | 4, *catalogue, code, 0, 0) == nullptr)
        setText(cursor, "unbekannt2");
    else if (code >= 1 && code <= std::size(kManufacturerNames))
        setText(cursor, kManufacturerNames[code - 1]);
    else
        setText(cursor, "unbekannt1");
}

// An address list of a bus list query.
void formatQueryList(DeviceCursor& cursor, uint16_t mode, uint16_t key, uint16_t options) {
    BusConfigModel* model = sessionModel(cursor);
    if (model == nullptr) {
        setText(cursor, "");
        return;
    }
    std::array<uint8_t, 2 * kFieldListWords> room{};
    BusList list(room);
    buildBusList(mode, key, *model, list);
    formatAddressList(options, key, cursor, &list);
}

// The groups an LD masters (field 116: its sorted group words before the
// first with the access flag) or in which it is slave (117: the rest).
void formatLdGroups(DeviceCursor& cursor, bool masters) {
    BusConfigModel* model = sessionModel(cursor);
    if (model == nullptr) {
        setText(cursor, "");
        return;
    }
    std::array<uint8_t, 2 * kFieldListWords> room{};
    BusList list(room);
    buildBusList(0x420, static_cast<uint16_t>(cursor.formNumber & kAddressBits), *model, list);
    uint16_t split = 0;
    while (split < list.entries() && !(list.entry(split) & kSlaveAccess)) ++split;
    std::array<uint8_t, 2 * kFieldListWords> partRoom{};
    BusList part(partRoom);
    part.start(list.key());
    for (uint16_t i = masters ? 0 : split; i < (masters ? split : list.entries()); ++i) part.append(list.entry(i));
    formatAddressList(kAddressList, 0, cursor, &part);
}

// A row of "0" as wide as the hex dump of the data: 3 per byte up to 16
// bytes, plus 6.
void formatDumpWidth(DeviceCursor& cursor, uint16_t length) {
    setText(cursor, std::string(3 * std::min<size_t>(length, kHexDumpBytes) + 6, '0'));
}

// The comment line with its control characters shown as blanks.
void formatComment(DeviceCursor& cursor, std::span<const uint8_t> value) {
    std::string text(reinterpret_cast<const char*>(value.data()), value.size());
    for (char& c : text)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    setText(cursor, text);
}

// The value of a numeric field by its size; false when there is none.
bool readFieldValue(std::span<const uint8_t> value, uint8_t size, uint16_t& number) {
    if (size == kFieldSizeByte && !value.empty()) {
        number = value[0];
        return true;
    }
    if (value.size() < 2) return false;
    number = size == kFieldSizeBigEndianWord ? bigEndianWord(value, 0) : buscfg_bytes::wordAt(value, 0);
    return size == kFieldSizeWord || size == kFieldSizeBigEndianWord;
}

// A numeric format: w - d blanks, then d digits with leading zeros, all but
// the last blank with bit 3; a number with more digits keeps them all.
void formatNumeric(DeviceCursor& cursor, uint8_t format, std::span<const uint8_t> value, uint8_t size) {
    uint16_t number = 0;
    if (!readFieldValue(value, size, number)) {
        setText(cursor, "");
        return;
    }
    const int width = format & 7;
    const int digits = (format >> 4) & 7;
    char text[24];
    int length = std::snprintf(text, sizeof text, "%*s%0*u", std::max(width - digits, 0), "", digits,
                               static_cast<unsigned>(number));
    if (format & 8)
        for (int i = std::max(width - digits, 0); i + 1 < length && text[i] == '0'; ++i) text[i] = ' ';
    setText(cursor, std::string(text, static_cast<size_t>(length)));
}

void formatHex(DeviceCursor& cursor, std::span<const uint8_t> value, uint8_t size) {
    uint16_t number = 0;
    if (!readFieldValue(value, size, number)) {
        setText(cursor, "");
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    setText(cursor, text);
}

}  // namespace

void setWrapWidths(uint16_t layoutWord, DeviceCursor& cursor) {
    const uint16_t first = (layoutWord & 0xFF) == 0 ? 8 : (layoutWord & 0xFF);
    cursor.firstWrapWidth = first;
    cursor.wrapWidth = (layoutWord >> 8) == 0 ? first : (layoutWord >> 8);
    cursor.lineCount = 0;
}

uint16_t formatDeviceField(uint16_t layoutWord, uint16_t fieldCode, DeviceCursor& cursor) {
    setWrapWidths(layoutWord, cursor);
    cursor.textLength = 0;
    const FieldTableEntry entry = fieldTableEntry(fieldCode);
    const std::span<uint8_t> value = fieldValuePointer(fieldCode, cursor);
    cursor.formPointer = value.empty() ? nullptr : value.data();
    const uint16_t* scratch = cursor.scratch.data();
    const BusSession* session = cursor.session;
    if (entry.format < kFieldFormatSpecial && fieldCode != 2 && fieldCode != 33) {
        formatNumeric(cursor, entry.format, value, entry.size);
        return 0;
    }
    switch (fieldCode) {
        case 2:
        case 33: formatGroupNumber(cursor, cursor.group); break;
        case 3: formatGroupNumber(cursor, cursor.formNumber); break;
        case 4: formatAddressField(cursor); break;
        case 5: formatQueryList(cursor, 0xB10, cursor.formNumber, kAddressList); break;
        case 6: formatQueryList(cursor, 0x300, cursor.formNumber, kAddressList); break;
        case 7:
        case 11:
            formatAddressList(kBitList, scratch[fieldCode == 7 ? kScratchUntestedOutputs : kScratchFirstPoles] &
                                            scratch[kScratchOutputMask], cursor);
            break;
        case 10: formatDeviceName(cursor); break;
        case 12:
            // The device-specific configuration writes the text; it is then
            // wrapped as a list.
            cursor.textLength = 0;
            udevice_xxxx(4, cursor);
            formatAddressList(kWrappedText, 0, cursor);
            break;
        case 13:
            formatAddressList(kBitList, scratch[kScratchOutputMask] & ~scratch[kScratchSecondPoles], cursor);
            break;
        case 14: formatAddressList(kBitList, scratch[kScratchInputMask], cursor); break;
        case 15: formatManufacturer(cursor); break;
        case 16: formatVersion(cursor); break;
        case 24:
        case 123: formatRate(cursor, value); break;
        case 27: formatQueryList(cursor, 0x620, 0, kGroupList); break;
        case 28: formatQueryList(cursor, 0x510, 0, kLdList); break;
        case 29: formatQueryList(cursor, 0x420, cursor.address & kAddressBits, kGroupList); break;
        case 43: formatQueryList(cursor, 0x700, cursor.formNumber, kMemberList); break;
        case 51: formatDumpWidth(cursor, session != nullptr ? session->sendLength : 0); break;
        case 53: formatDumpWidth(cursor, session != nullptr ? session->replyLength : 0); break;
        case 52:
        case 54:
        case 55: formatHex(cursor, value, entry.size); break;
        case 73: formatTestPulseChannels(cursor); break;
        case 74: formatTerminalBlocks(cursor, value); break;
        case 115: {
            char text[8];
            std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(cursor.formNumber & 127));
            setText(cursor, text);
            break;
        }
        case 116: formatLdGroups(cursor, true); break;
        case 117: formatLdGroups(cursor, false); break;
        case 118:
        case 119:
        case 120:
        case 121: bus_txt(fieldCode, cursor); break;
        case 128:
        case 129:
        case 130: formatComment(cursor, value); break;
        case 131: setText(cursor, !value.empty() && value[0] == 1 ? "fast" : "default"); break;
        case 133: {
            const uint8_t mode = value.empty() ? 0 : value[0];
            setText(cursor, mode == 1 ? "default" : mode == 2 ? "user defined" : "none");
            break;
        }
        default: setText(cursor, entry.format == kFieldFormatSpecial ? "INTR-FHL-1" : ""); break;
    }
    return 0;
}

bool fieldNumberFits(uint16_t fieldCode, int32_t parsed, uint16_t maximum) {
    const int32_t value = parsed == kParsedNoNumber ? kFieldNoNumber : parsed;
    if (parsed != kParsedNoNumber && (parsed < 0 || parsed > kFieldNumberMax)) return false;
    switch (fieldCode) {
        case 0: return value >= 32 && value <= 95;
        case 1:
        case 2: return value <= 31;
        case 20:
        case 23:
        case 118:
        case 119: return value <= 300;
        case 21:
        case 22: return value <= 500;
        default: return maximum == 0 || value <= maximum;
    }
}

uint16_t fieldAlteredFlag(uint16_t fieldCode) {
    switch (fieldCode) {
        case 20:
        case 118: return 0x0400;
        case 23:
        case 119: return 0x0800;
        case 121: return 0x0100;
        default: return 0;
    }
}

namespace {

// The digits a field is entered with: bits 0-2 of its format, five for a
// format without them.
uint16_t entryDigits(uint16_t fieldCode) {
    const uint16_t digits = fieldTableEntry(fieldCode).format & 7;
    return digits == 0 ? 5 : digits;
}

// Stores an entered value and marks what it changes in the model.
void storeFieldNumber(uint16_t fieldCode, int32_t parsed, uint16_t& value, BusSession* session) {
    value = parsed == kParsedNoNumber ? kFieldNoNumber : static_cast<uint16_t>(parsed);
    const uint16_t flag = fieldAlteredFlag(fieldCode);
    if (flag != 0 && session != nullptr && session->model != nullptr)
        session->model->setHeader(ModelWord::AlteredFlags,
                                  static_cast<uint16_t>(session->model->header(ModelWord::AlteredFlags) | flag));
}

}  // namespace

uint16_t enterFieldNumber(uint16_t fieldCode, uint16_t position, uint16_t startKey, uint16_t& value,
                          uint16_t maximum, BusSession* session) {
    uint16_t digits = 2;
    uint16_t shown = value;
    uint16_t startDigitKey = 0;  // the key that opened the field, for the input field
    if (startKey != kEnterTwoDigits) {
        digits = entryDigits(fieldCode);
        if (!(startKey & kEnterNoStartKey)) {
            const uint16_t typed = (startKey >> 4) & 0xF;
            if (digits == 1 && typed <= 9) {
                // A one-digit field takes the digit as it is typed.
                if (fieldNumberFits(fieldCode, typed, maximum)) storeFieldNumber(fieldCode, typed, value, session);
                else showMessage(kMsgLine, msg::kFieldInputRefused);
                return 0;
            }
            if (typed >= 11) return 0;
            startDigitKey = typed <= 9 ? static_cast<uint16_t>('0' + typed) : uint16_t{'a'};
            shown = 0;
        }
    }

    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorPulldownPassive, 1, g_colorPulldownPassive, static_cast<int16_t>(position & 0xFF),
                   static_cast<int16_t>(position >> 8), static_cast<int16_t>(digits + 2), 3)) {
        showMessage(kMsgLine, msg::kNoMoreWindows);
        return 0;
    }
    const auto window = static_cast<int16_t>(handle);
    win_show(window);
    if (startDigitKey != 0) pushKey(startDigitKey);
    const std::string mask(digits, '_');
    for (;;) {
        std::array<char, 8> text{};
        formatFieldNumber(shown, std::span(text.data(), digits + 1u), static_cast<uint16_t>(kNumberEmptyZero | digits));
        FieldEditData data;
        int16_t caret = 0;
        const uint16_t result = editField(window, 1, 1, g_colorEditorActive, static_cast<int16_t>(digits), caret,
                                          mask.c_str(), text.data(), numberKeyFilter, data,
                                          kFieldKeepInside | kFieldKeepUpDown | kFieldKeepOnTyping);
        if (result == kFieldEndedByCheck) {
            // A first key the field does not take.
            showMessage(kMsgLine, msg::kFieldInputRefused);
            continue;
        }
        if (result != kFieldEnter) break;  // Esc or a hotkey: the value stays
        const int32_t parsed = parseFieldNumber(text.data(), static_cast<int16_t>(digits));
        if (!fieldNumberFits(fieldCode, parsed, maximum)) {
            showMessage(kMsgLine, msg::kFieldInputRefused);
            continue;
        }
        win_close(window);
        storeFieldNumber(fieldCode, parsed, value, session);
        return 1;
    }
    win_close(window);
    return 0;
}
