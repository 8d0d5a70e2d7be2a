// Device fields of the bus configurator: the address-list writer that turns
// a bit set or a word list into a text of numbers and ranges ("0-2,5,7-8")
// in the cursor's text buffer, and the small writers it is built of.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "buscfg/busload.h"
#include "buscfg/bytes.h"
#include "buscfg/fields.h"
#include "buscfg/model.h"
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

// Breaks the text behind `offset` into lines: each line skips its leading
// blanks and ends at the last break within its width (after a ",", or at a
// blank); a line without a break is cut at its width.  The (length, start)
// byte pairs go in front of the text behind a byte with their count.
void wrapLines(DeviceCursor& cursor) {
    const size_t length = cursor.textLength;
    const uint8_t* text = cursor.textBuffer.data();
    std::vector<uint8_t> pairs;
    size_t at = 0;
    uint16_t width = cursor.firstWrapWidth == 0 ? 8 : cursor.firstWrapWidth;
    const uint16_t nextWidth = cursor.wrapWidth == 0 ? width : cursor.wrapWidth;
    while (at < length && pairs.size() < 254) {
        while (at < length && text[at] == ' ') ++at;
        if (at >= length) break;
        const size_t start = at;
        size_t end = std::min(length, start + width);
        if (end < length) {
            size_t lastBreak = 0;
            for (size_t i = start; i < end; ++i) {
                if (text[i] == ',') lastBreak = i + 1;
                else if (text[i] == ' ' && i > start) lastBreak = i;
            }
            if (lastBreak > start) end = lastBreak;
        }
        pairs.push_back(static_cast<uint8_t>(std::min<size_t>(end - start, 255)));
        pairs.push_back(static_cast<uint8_t>(std::min<size_t>(start, 255)));
        at = end;
        width = nextWidth;
    }
    const size_t head = 1 + pairs.size();
    if (head + length > cursor.textBuffer.size()) return;  // no room: the text stays unwrapped
    std::memmove(cursor.textBuffer.data() + head, cursor.textBuffer.data(), length);
    cursor.textBuffer[0] = static_cast<uint8_t>(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Starts count in the text behind the head.
        cursor.textBuffer[1 + i] = pairs[i];
    }
    cursor.textLength = static_cast<uint16_t>(head + length);
    cursor.lineCount = static_cast<uint16_t>(pairs.size() / 2);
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

    // The marked entry that closes a run (option 0x40).
    const bool closeAtMark = (options & kListCloseAtMark) && (options & (kListGroupWords | kListAddressWords));
    const uint16_t mark = (options & kListGroupWords) ? static_cast<uint16_t>(bitSet & 0x3F) : bitSet;
    const auto isMark = [&](uint16_t entry) {
        return closeAtMark && ((options & kListGroupWords) ? (entry & 0x3F) == mark : entry == mark);
    };
    bool first = true;
    bool inRun = false;
    uint16_t previous = 0;
    for (uint16_t entry : entries) {
        if (first) {
            appendDeviceAddress(shownEntry(options, entry), cursor);
            first = false;
        } else if (entry == previous + 1 && !isMark(previous)) {
            inRun = true;
        } else {
            if (inRun) appendRangeItem(static_cast<uint16_t>(shownEntry(options, previous) | kListRangeEnd), cursor);
            inRun = false;
            appendRangeItem(shownEntry(options, entry), cursor);
        }
        previous = entry;
    }
    if (inRun) appendRangeItem(static_cast<uint16_t>(shownEntry(options, previous) | kListRangeEnd), cursor);
    cursor.cursorFlags = savedFlags;

    if (options & kListEndText) {
        if (cursor.textLength == 0) appendText(cursor, "---", 3);
        if (cursor.textLength < cursor.textBuffer.size()) cursor.textBuffer[cursor.textLength] = 0;
    }
    if ((options & kListWrap) && cursor.firstWrapWidth != 127 &&
        cursor.textLength > (cursor.firstWrapWidth == 0 ? 8 : cursor.firstWrapWidth))
        wrapLines(cursor);
    return cursor.textLength;
}

std::span<uint8_t> fieldValuePointer(uint16_t fieldCode, DeviceCursor& cursor) {
    switch (fieldCode) {
        case kFieldLogicDeviceBlock:
            return cursor.record.size() > 24 ? cursor.record.subspan(24) : std::span<uint8_t>{};
        default: return {};
    }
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
    if (data.caret < 0 || data.caret >= length) return kFieldReject;
    const char ch = data.buffer[data.caret];
    return (ch >= '0' && ch <= '9') || ch == '-' ? kFieldAccept : kFieldReject;
}

namespace {

// Transmission rates by rate code.
constexpr const char* kRateTexts[] = {" 20 (3500 m)", " 50 (1400 m)", "125 ( 550 m)", "250 ( 240 m)", "500 (  95 m)"};
constexpr uint16_t kDioTestPulseWordA = 5;
constexpr uint16_t kDioTestPulseWordB = 6;
constexpr size_t kDioTerminalByte = 9;
constexpr uint16_t kFirstDeviceWithSides = 17;  // class and sub values from here on have channels
// Address word bits of a logic device's and a management device's side.
constexpr uint16_t kLogicSideBits = 0x400 | 0x800;

void setText(DeviceCursor& cursor, const char* text) {
    cursor.textLength = 0;
    appendText(cursor, text, std::strlen(text));
    if (cursor.textLength < cursor.textBuffer.size()) cursor.textBuffer[cursor.textLength] = 0;
}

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
    setText(cursor, text.c_str());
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
void formatTerminalBlocks(DeviceCursor& cursor) {
    const std::span<uint8_t> dio = cursorDioPart(kReportMissing, cursor);
    if (dio.size() <= kDioTerminalByte) {
        setText(cursor, "");
        return;
    }
    const unsigned byte = dio[kDioTerminalByte];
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
    setText(cursor, text.c_str());
}

// The test-pulse channels: "A,B", "A", "B" or nothing.
void formatTestPulseChannels(DeviceCursor& cursor) {
    const std::span<uint8_t> dio = cursorDioPart(kReportMissing, cursor);
    const bool a = buscfg_bytes::wordAt(dio, 2 * kDioTestPulseWordA) != 0;
    const bool b = buscfg_bytes::wordAt(dio, 2 * kDioTestPulseWordB) != 0;
    setText(cursor, a && b ? "A,B" : a ? "A" : b ? "B" : "");
}

void formatRate(DeviceCursor& cursor) {
    const std::span<uint8_t> record = cursorMdRecord(kReportMissing, cursor);
    const uint16_t code = std::min<uint16_t>(buscfg_bytes::wordAt(record, 2 * kMdRateWord), 4);
    setText(cursor, kRateTexts[code]);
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
    switch (fieldCode) {
        case 2:
        case 33: formatGroupNumber(cursor, cursor.group); break;
        case 3: formatGroupNumber(cursor, cursor.formNumber); break;
        case 4: formatAddressField(cursor); break;
        case 16: formatVersion(cursor); break;
        case 24:
        case 123: formatRate(cursor); break;
        case 73: formatTestPulseChannels(cursor); break;
        case 74: formatTerminalBlocks(cursor); break;
        case 115: {
            char text[8];
            std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(cursor.formNumber & 127));
            setText(cursor, text);
            break;
        }
        default: setText(cursor, ""); break;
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
