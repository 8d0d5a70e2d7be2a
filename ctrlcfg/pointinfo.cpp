// Point texts of the configurator: the names of I/O points and XW channels
// as the pages, the information window and the configuration check write
// them; the bracketed information fields of the pages; the information
// window of the point under the cursor and the passive point lists; the
// page labels of the XW alignments.
#include <algorithm>
#include <cstring>

#include <string>

#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "ctrlcfg/messages.h"
#include "platform/calltrace.h"
#include "ui/boxchars.h"
#include "ui/listview.h"
#include "ui/runstate.h"
#include "ui/ui.h"

// Turns point numbers into the texts the user reads and shows them in windows. pointKind sorts a
// point into input, XW channel or output, and formatPointName and its relatives write fixed-width
// names from that. For a window, cursorInfoCode or showPointList packs a kind and a value into one
// code; buildPointInfo looks up the kind's sections, infoSection chooses the lines and infoLine
// adds them to a PointInfoRecord. The record must be complete before it is measured and drawn, as
// label padding depends on all its lines. showPointInfo waits for a key, while showPointList
// leaves its window open.
uint16_t pointKind(uint16_t point) {
    if (point >= kConfigPoints) return kPointIsNone;
    const uint16_t position = point / 16;
    const uint16_t bit = point % 16;
    auto has = [&](uint16_t property) {
        return (getConfigWord(static_cast<uint16_t>(property << 8 | position)) >> bit & 1) != 0;
    };
    if (has(kPropertyInputs)) return kPointIsInput;
    // The XW mask of a slot's first position: its channel there is one of
    // the slot's inputs 0-7 or outputs 8-15 (xwChannelOfPoint).
    if (position % 2 == 0 && has(kPropertyXw))
        return xwChannelOfPoint(point) % 16 < 8 ? kPointIsXwInput : kPointIsXwOutput;
    if (has(kPropertyOutputs)) return kPointIsOutput;
    return kPointIsNone;
}

// Writes exactly five characters and no terminator. Point 53 in output form is slot 1, number 21,
// hence "A1.21".
void formatPointName(uint16_t formIndex, char* out) {
    const uint16_t point = formIndex & 0x1FF;
    char letter = ' ';
    switch (formIndex & 0x3000) {
    case kPointFormOutput: letter = 'A'; break;
    case kPointFormInput: letter = 'E'; break;
    case kPointFormPair:
        // In pair form the letter appears just for a point that holds a pair number; otherwise it
        // is blank.
        letter = point < kConfigPoints && g_outputPairTable[point] <= kHighestPairNumber ? 'A' : ' ';
        break;
    default: break;
    }
    const unsigned slot = point / 32 % 10;
    const unsigned number = point % 32;
    out[0] = letter;
    out[1] = static_cast<char>('0' + slot);
    out[2] = '.';
    out[3] = static_cast<char>('0' + number / 10);
    out[4] = static_cast<char>('0' + number % 10);
}

// Returns the length of the text alone. Without kPointEntryAtStart the text begins at column 5 for
// XW channels and column 3 for other points, and the columns before it are left untouched.
uint16_t formatPointEntry(uint16_t kindFlags, uint16_t point, char* out) {
    const uint16_t kind = kindFlags & 0xFF;
    const bool fromStart = (kindFlags & kPointEntryAtStart) != 0;
    if (kind == kPointIsXwOutput || kind == kPointIsXwInput) {
        char* text = out + (fromStart ? 0 : 5);
        const unsigned slot = point / 32 % 10;
        // XW channels are numbered eight to a slot: point 74 lies in slot 2 and gives 8 * 2 + 2 =
        // 18, as in "XW-E 18".
        const unsigned number = 8 * slot + point % 8;
        std::memcpy(text, kind == kPointIsXwInput ? "XW-E " : "XW-A ", 5);
        text[5] = static_cast<char>('0' + number / 10 % 10);
        text[6] = static_cast<char>('0' + number % 10);
        return 7;
    }
    // Indexed by point kind, so the order must match the kPointIs values. Kinds from 3 up use form
    // 0, a name with a blank letter.
    static constexpr uint16_t kForms[] = {0, kPointFormOutput, kPointFormInput};
    formatPointName(static_cast<uint16_t>((kind < 3 ? kForms[kind] : 0) | (point & 0x1FF)),
                    out + (fromStart ? 0 : 3));
    return 5;
}

std::string pointEntryText(uint16_t kind, uint16_t point) {
    // The zeroed buffer holds the longest entry, seven characters, and a terminator.
    char text[8] = {};
    const uint16_t n = formatPointEntry(static_cast<uint16_t>(kind | kPointEntryAtStart), point, text);
    return std::string(text, std::min<size_t>(n, sizeof text - 1));
}

// ---------------------------------------------------------------------------
// Alarm OBs, pulses and labels
// ---------------------------------------------------------------------------

namespace pointinfo {

constexpr int kAlarmObBase = 140;
// The alarm table has three parts: a position per alarm in bytes 0 to 31, the edge per alarm in 32
// to 63, and from 64 on the alarm number of each point.
constexpr int kAlarmInputBytes = 64;
constexpr int kAlarmsInTable = 32;
constexpr uint16_t kTypeCompactFlag = 0x0800;
constexpr uint16_t kTypeShutdownFlag = 0x0200;
constexpr uint16_t kTypeFieldbusFlag = 0x0400;

// Writes leading zeros and no terminator, and drops digits beyond the width: 7 in width 3 gives
// "007".
void writeInfoDigits(char* out, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

bool compactType() { return g_configDbHeader != nullptr && (g_configDbHeader->typeFlags & kTypeCompactFlag) != 0; }

// The pulse byte of a cell (blank, "no pulse", for none).
uint8_t pulseCellByte(uint16_t index) { return g_pulseTable != nullptr && index < kPulseTableBytes ? g_pulseTable[index] : 0x20; }

}  // namespace pointinfo

uint16_t formatAlarmOb(uint16_t /*flags*/, uint16_t cell, char* out) {
    using namespace pointinfo;
    // The word packs the alarm from bit 11, the position in bits 6-10 and the point in bits 2-5.
    // 0x18D4 is alarm 3, position 3, point 5, which gives "OB 143:E1.21".
    const uint16_t info = alarmEntryInfo(cell);
    const unsigned alarm = info >> 11;
    const auto point = static_cast<uint16_t>(16 * ((info >> 6) & 31) + ((info >> 2) & 15));
    std::memcpy(out, "OB ", 3);
    writeInfoDigits(out + 3, kAlarmObBase + alarm, 3);
    out[6] = ':';
    formatPointName(static_cast<uint16_t>(kPointFormInput | point), out + 7);
    return kAlarmObWidth;
}

// The pulse comes from one of three sources: the low four bits of the index for an output row, the
// distance from the mask base for a pulse output, or the cell's byte in the pulse table. Pulse 5
// with base 48 gives "Pulse05: A1.21".
uint16_t formatPulseEntry(uint16_t flags, uint16_t index, char* out) {
    using namespace pointinfo;
    const uint16_t base = g_configMaskBase;
    int pulse = -1;
    if (flags & kPulseEntryOutputRow) {
        pulse = index & 15;
    } else if (index >= base && index < base + 16u && (g_configMask >> (index - base) & 1)) {
        pulse = index - base;
    } else {
        const uint8_t b = pulseCellByte(index);
        // Either of the bits 0x30 means no pulse, which covers the blank 0x20 that pulseCellByte
        // returns out of range.
        if ((b & 0x30) == 0) pulse = b & 15;
    }
    // The dashes stay in place when there is no pulse, and blanks fill the name, so the width does
    // not change.
    std::memcpy(out, "Pulse--: ", 9);
    if (pulse >= 0) writeInfoDigits(out + 5, static_cast<unsigned>(pulse), 2);
    if (pulse < 0) {
        std::memcpy(out + 9, "     ", 5);
    } else if (compactType() || base >= kConfigPoints) {
        // Where the outputs have no point name, on a compact type or with a base behind the last
        // point, the pulse is shown as T and its last digit.
        out[9] = 'T';
        out[10] = static_cast<char>('0' + pulse % 10);
        std::memcpy(out + 11, "   ", 3);
    } else {
        formatPointName(static_cast<uint16_t>(kPointFormOutput | ((base + pulse) & 0x1FF)), out + 9);
    }
    return kPulseEntryWidth;
}

// Writes the label into an existing line without a terminator. The result is the free column
// behind it or, with kLabelEndsAt, the column where it starts.
uint16_t insertLabel(uint16_t columnFlags, char* out, const char* text) {
    const int column = columnFlags & 0x0FFF;
    const int length = static_cast<int>(std::strlen(text));
    // With kLabelEndsAt the column is the end of the text: three characters at column 20 start at
    // 17. A label too long for that starts at 0 and runs past the column.
    const int start = (columnFlags & kLabelEndsAt) ? std::max(column - length, 0) : column;
    std::memcpy(out + start, text, static_cast<size_t>(length));
    int end = start + length;
    if (columnFlags & kLabelBlankBehind) out[end++] = ' ';
    return static_cast<uint16_t>((columnFlags & kLabelEndsAt) ? start : end);
}

// ---------------------------------------------------------------------------
// The bracketed information fields of the pages
// ---------------------------------------------------------------------------

namespace pointinfo {

constexpr uint16_t kFieldAlarmRows = 5;
constexpr uint16_t kFieldPulseRow = 11;
constexpr uint16_t kFieldGroupRow = 13;
constexpr uint16_t kFieldPulseInputs = 17;
constexpr uint16_t kFieldXw = 18;
constexpr uint16_t kFieldGroupPoints = 21;
constexpr uint16_t kFieldPairs = 22;
constexpr uint16_t kFieldTypeList = 14;
constexpr uint16_t kFieldVariantList = 15;
// The same mode bit that the pairs page sets while it awaits a second output.
constexpr uint16_t kModeSelectingPair = 0x0004;
constexpr uint16_t kAlarmFirstRow = 32;
constexpr uint16_t kXwListCursor = 7;
constexpr uint16_t kModeXwForm = 0x0002;

// Tests the mask directly, so it also holds for pulse cells that lie behind the last configurable
// point.
bool isPulseOutputCell(uint16_t point) {
    return point >= g_configMaskBase && point < g_configMaskBase + 16u && (g_configMask >> (point - g_configMaskBase) & 1);
}

// A point's text by its kind, from column 0.
std::string pointText(uint16_t point) { return pointEntryText(pointKind(point), point); }

std::string outputName(uint16_t point) {
    char text[6] = {};
    formatPointName(static_cast<uint16_t>(kPointFormOutput | (point & 0x1FF)), text);
    return std::string(text, 5);
}

bool hasPair(uint16_t point) {
    return g_outputPairTable != nullptr && point < kConfigPoints && g_outputPairTable[point] <= kHighestPairNumber;
}

std::string pairText(uint16_t point) {
    // During a selection the second output is still open and appears as a placeholder, as in
    // "A1.21, x.xx".
    if ((g_configPageMode & kModeSelectingPair) && g_outputPairSelection < kConfigPoints)
        return outputName(g_outputPairSelection) + ", x.xx";
    if (point >= kConfigPoints || pointKind(point) != kPointIsOutput) return "";
    if (!hasPair(point)) return pointText(point);
    const uint16_t partner = findPairPartner(0, point);
    if (partner >= kConfigPoints) return pointText(point);
    // The lower point comes first whichever member the cursor is on: 10 and 53 give "A0.10,A1.21".
    return outputName(std::min(point, partner)) + "," + outputName(std::max(point, partner));
}

std::string infoTwoDigits(unsigned value) {
    char text[3] = {};
    writeInfoDigits(text, value % 100, 2);
    return text;
}

std::string infoThreeDigits(unsigned value) {
    char text[4] = {};
    writeInfoDigits(text, value % 1000, 3);
    return text;
}

}  // namespace pointinfo

// Returns the number of characters written without the terminator. When there is nothing to show
// the result is 0 and the buffer holds an empty string.
uint16_t drawInfoField(uint16_t field, char* out, size_t capacity) {
    using namespace pointinfo;
    if (plat::callTraceEnabled()) plat::noteCall("drawInfoField " + std::to_string(field));
    if (out == nullptr || capacity == 0) return 0;
    out[0] = '\0';
    const uint16_t saved = field < kPageCursorCount ? g_pageCursors[field] : 0;
    std::string text;
    char buffer[32] = {};
    // A cell that names nothing shows no field.
    auto pointField = [](uint16_t point) { return point < kConfigPoints && pointKind(point) != kPointIsNone ? pointText(point) : ""; };
    switch (field) {
    case kFieldAlarmRows: {
        // The current slot counts if it is an alarm row, 32 to 63. Otherwise the saved cursor is
        // folded into that range: 70 becomes 32 + 70 % 32 = 38.
        const uint16_t row = g_configSlot >= kAlarmFirstRow && g_configSlot < kAlarmFirstRow + kAlarmsInTable
                                 ? g_configSlot
                                 : static_cast<uint16_t>(kAlarmFirstRow + saved % kAlarmsInTable);
        if (alarmEntryInfo(row) == 0) return 0;
        text.assign(buffer, formatAlarmOb(0, row, buffer));
        break;
    }
    case kFieldPulseRow:
        if (!isPulseOutputCell(saved)) return 0;
        text.assign(buffer, formatPulseEntry(0, saved, buffer));
        break;
    case kFieldGroupRow:
        if (g_currentSignalGroup >= 32) return 0;
        text = "Signal group " + infoTwoDigits(g_currentSignalGroup);
        break;
    case kFieldPulseInputs: text = pointField(saved); break;
    case kFieldGroupPoints: text = pointField(g_signalGroupPoint); break;
    case kFieldXw:
        if (g_xwChannelCursor >= kXwChannels) return 0;
        text = pointField(xwPointOfChannel(g_xwChannelCursor));
        break;
    case kFieldPairs: text = pairText(saved); break;
    default: return 0;
    }
    if (text.empty()) return 0;
    text = "[" + text + "]";
    // One character is kept for the terminator; a text too long for the buffer loses its end,
    // closing bracket included.
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<uint16_t>(n);
}

// ---------------------------------------------------------------------------
// The information window: its lines, kinds and sections
// ---------------------------------------------------------------------------

uint16_t g_infoConflictCell = 0;
uint16_t g_infoConflictBits = 0;

namespace pointinfo {

// Value kinds of the lines.
enum InfoValue : uint8_t {
    kNoValue = 0,
    kValueName = 1,
    kValueOutput = 2,
    kValueAlarmOb = 3,
    kValueEdge = 4,
    kValueTwoDigits = 5,
    kValuePulse = 6,
    kValueModule = 7,
    kValueThreeDigits = 8,
    kValueDescription = 9,
    // Takes its cell from g_infoConflictCell and ignores the value passed with the line.
    kValueConflictPulse = 10,
    kValueTypeName = 11,
    kValueShutdownDb = 12,
    kValueBusDb = 13,
    kValueYes = 14,
    kValueNo = 15,
    kValueNotPossible = 16,
};

// One line of a window: the code asked for, the fixed label, and the InfoValue that says how the
// line's number becomes text.
struct InfoLineEntry {
    uint8_t code;
    const char* label;
    uint8_t value;
};

// Searched by code, so gaps and order do not matter, but of two entries with one code the second
// would not be found. An empty label puts the value at column 0.
constexpr InfoLineEntry kInfoLineTable[] = {
    {0x01, " Info. about pulsed output ", kNoValue},
    {0x02, " Info. about DIF input ", kNoValue},
    {0x03, " Info. about DI input ", kNoValue},
    {0x04, " Info. about output address ", kNoValue},
    {0x05, " Info. about signal group ", kNoValue},
    {0x06, " Info. about XW address ", kNoValue},
    {0x07, " Info. ", kNoValue},
    {0x08, " Info. about registered hardware ", kNoValue},
    {0x10, "ZLK type", kValueTypeName},
    {0x11, "Output pair accepted", kNoValue},
    {0x12, "Affected I/O points :", kNoValue},
    {0x13, "Pulsed output accepted", kNoValue},
    {0x14, "Affected I/O points :", kNoValue},
    {0x15, "Test pulses conflict :", kNoValue},
    {0x17, "Selective Shutdown", kValueYes},
    {0x18, "Selective Shutdown", kValueNo},
    {0x19, "", kValueConflictPulse},
    {0x1A, "Selective Shutdown - DB", kValueShutdownDb},
    {0x1B, "Selective Shutdown", kValueNotPossible},
    {0x1D, "Output pair part of the same group-of-eight", kNoValue},
    {0x1E, "Input part of different test pulses", kNoValue},
    {0x1F, "Input part of a different signal group", kNoValue},
    {0x20, "Module", kValueModule},
    {0x21, "Pulsed output", kValuePulse},
    {0x22, "Address", kValueName},
    {0x23, "Signal group", kValueThreeDigits},
    {0x24, "Reaction type", kValueThreeDigits},
    {0x25, "Deactivation OB", kValueThreeDigits},
    {0x26, "Output pair", kValueOutput},
    {0x27, "Assigned Alarm OB", kValueAlarmOb},
    {0x28, "Edge that triggers an alarm", kValueEdge},
    {0x29, "Maximum alarm reaction time", kValueTwoDigits},
    {0x2A, "Signal group", kValueThreeDigits},
    {0x2B, "Reaction type", kValueThreeDigits},
    {0x2C, "", kValueName},
    {0x2D, "Address", kValueName},
    {0x2E, "Assigned pulsed output", kValuePulse},
    {0x2F, "", kValueDescription},
    {0x30, "List of the pulsed inputs :", kNoValue},
    {0x31, "List of I/O points in the signal group :", kNoValue},
    {0x32, "", kValueModule},
    {0x34, "Keyralink", kValueYes},
    {0x35, "Keyralink", kValueNo},
    {0x36, "Keyralink - DB", kValueBusDb},
};

const InfoLineEntry* findInfoLine(uint16_t code) {
    for (const InfoLineEntry& e : kInfoLineTable)
        if (e.code == code) return &e;
    return nullptr;
}

// Indexed by the low two bits of an alarm's edge byte.
constexpr const char* kEdgeTexts[4] = {"No alarm", "Rising edge ", "Falling edge ", "Any edge"};

// A window kind: the line code of its title and up to four selectors that infoSection works
// through in order.
struct InfoKindEntry {
    uint8_t title;
    uint8_t sections[4];
};
constexpr int kInfoKinds = 16;
// Indexed by the code's bits from 9 up. Kinds 8 to 15 serve showPointList, which adds 8 to its
// sub-code.
constexpr InfoKindEntry kInfoKindTable[kInfoKinds] = {
    {0x01, {0x11, 0x29, 0x22, 0x19}}, {0x02, {0x12, 0x29, 0x21, 0x1B}}, {0x03, {0x12, 0x29, 0x20, 0x1B}},
    {0x04, {0x12, 0x29, 0x22, 0x18}}, {0x05, {0x15, 0x28, 0x20, 0x1A}}, {0x06, {0x16, 0x29, 0x20, 0x1F}},
    {0x07, {0x10, 0x2A, 0x20, 0x18}}, {0x08, {0x10, 0x2B, 0x20, 0x18}}, {0x07, {0x10, 0x28, 0x24, 0x18}},
    {0x07, {0x10, 0x28, 0x24, 0x1C}}, {0x07, {0x10, 0x28, 0x24, 0x1C}}, {0x07, {0x10, 0x28, 0x24, 0x1C}},
    {0x07, {0x10, 0x28, 0x24, 0x1C}}, {0x07, {0x10, 0x28, 0x24, 0x1C}}, {0x05, {0x10, 0x28, 0x20, 0x18}},
    {0x05, {0x10, 0x28, 0x20, 0x18}},
};

// The marks of the scratch table that a point list of sub-code v names:
// the output pairs of a conflict, else every mark but "not concerned".
uint8_t scratchMask(uint16_t subCode) { return subCode == 5 ? 8 : 0x3F; }

bool shutdownOn() { return pageCondition(4) != 0; }

// Returns 0xFF without a table or for a point out of range; callers take values from 32 up as no
// group.
uint8_t groupOf(uint16_t point) {
    return g_signalGroupTable != nullptr && point < kConfigPoints ? g_signalGroupTable[point] : 0xFF;
}

// Without a page state, or for a word out of range, the result is 0.
uint16_t pageState(int word) {
    return g_configPageState != nullptr && word >= 0 && word < kPageStateWords ? g_configPageState->word[word] : 0;
}

// The pulse feeding an input, -1 when none does.
int pulseOf(uint16_t point) {
    if (point >= kConfigPoints || g_pulseTable == nullptr) return -1;
    const uint8_t b = g_pulseTable[point];
    // The low four bits are a pulse number when both bits 0x30 are clear: 0x05 is pulse 5, 0x20 is
    // none.
    return (b & 0x30) == 0 ? b & 15 : -1;
}

std::string moduleText(uint16_t slot) {
    char text[96] = {};
    formatModuleDescription(static_cast<uint16_t>(slot % kConfigSlots), 33, 0, text, sizeof text);
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string pulseText(uint16_t flags, uint16_t index) {
    char text[16] = {};
    // The call that fills the buffer is an argument of the constructor, so it is finished before
    // the characters are copied.
    return std::string(text, formatPulseEntry(flags, index, text));
}

// The controller type of a kind-6 window: the entry code it was opened on.
TypeDescription typeDescription(const PointInfoRecord& record) {
    const uint16_t entry = record.code & 0x1FF;
    // Without a catalogue or for an entry below the module codes the description has no lines, and
    // the window gets none from it.
    if (entry < kFirstModuleCode || g_hwCatalogue2 == nullptr) return {};
    return typeDescriptionText(entry, g_hwCatalogue2, g_hwCatalogue2Size);
}

// Not free of side effects: a description line moves record.descriptionLine on, so a value must be
// asked for once per line shown.
std::string infoValueText(uint8_t kind, uint16_t value, PointInfoRecord& record) {
    const ControllerParameters* p = g_configDbHeader;
    switch (kind) {
    case kValueName: return pointText(value);
    case kValueOutput: return outputName(value);
    case kValueAlarmOb: {
        char text[16] = {};
        // The value is an input's point; its cell in the alarm table lies 64 bytes further on.
        return std::string(text, formatAlarmOb(0, static_cast<uint16_t>(kAlarmInputBytes + value), text));
    }
    case kValueEdge: return kEdgeTexts[value & 3];
    // Both values stand for "not set" and show dashes instead of digits.
    case kValueTwoDigits: return value == 511 || value == 0xFFFF ? "---" : infoTwoDigits(value);
    case kValuePulse: return pulseText(0, value);
    case kValueModule: return moduleText(value / 32);
    case kValueThreeDigits: return infoThreeDigits(value);
    case kValueDescription: {
        const TypeDescription d = typeDescription(record);
        if (record.descriptionLine >= d.lineCount()) return "";
        // Each call takes the next line of the description, which is how repeated 0x2F lines print
        // the whole text.
        return std::string(d.line(record.descriptionLine++));
    }
    case kValueConflictPulse: return pulseText(0, g_infoConflictCell);
    case kValueTypeName: {
        if (p == nullptr) return "";
        // The length is bounded by the field, so a name that fills it without a terminator is read
        // correctly.
        const size_t n = strnlen(p->typeName, sizeof p->typeName);
        std::string s(p->typeName, n);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    case kValueShutdownDb: return p != nullptr ? infoThreeDigits(p->shutdownDb) : "";
    case kValueBusDb: return p != nullptr ? infoThreeDigits(p->busDb) : "";
    case kValueYes: return "yes";
    // The blank behind "no" gives it the width of "yes".
    case kValueNo: return "no ";
    case kValueNotPossible: return "not possible";
    default: return "";
    }
}

// Measures labelled lines and leaves list lines out. A label without a value does not count
// towards widestLabel, so a long heading does not push the colons to the right.
void measureLine(PointInfoRecord& record, const PointInfoLine& line) {
    if (line.indent < 0 && !line.value.empty())
        record.widestValue = std::max<uint16_t>(record.widestValue, static_cast<uint16_t>(line.value.size()));
    if (line.indent < 0 && !line.label.empty() && !line.value.empty())
        record.widestLabel = std::max<uint16_t>(record.widestLabel, static_cast<uint16_t>(line.label.size()));
}

}  // namespace pointinfo

// The code's low byte selects the table entry, bits 8-10 the way the line is added. Apart from an
// empty line, a code without a table entry adds nothing.
void infoLine(uint16_t codeMode, uint16_t value, PointInfoRecord& record) {
    using namespace pointinfo;
    const uint16_t mode = codeMode & 0x700;
    const InfoLineEntry* entry = findInfoLine(codeMode & 0xFF);
    // Handled before the entry is checked, because an empty line needs no code.
    if (mode == kInfoEmptyLine) {
        record.lines.push_back({});
        return;
    }
    if (entry == nullptr) return;
    if (mode == kInfoTitle) {
        record.title = entry->label;
        return;
    }
    if (mode == kInfoEndLine) {
        record.lines.push_back({entry->label, "", -1});
        return;
    }
    // Worked out after the title and heading modes have returned, since fetching a value can move
    // the description on by a line.
    const std::string text = entry->value != kNoValue ? infoValueText(entry->value, value, record) : "";
    if (mode == kInfoLabelLine) {
        PointInfoLine line{entry->label, text, -1};
        // An indent of 0 instead of -1 marks the line as plain text, so it gets no colon and is
        // not measured as a labelled line.
        if (entry->label[0] == '\0') line.indent = 0;
        record.lines.push_back(line);
        measureLine(record, record.lines.back());
        return;
    }
    if (mode == kInfoIndentedLine) {
        record.lines.push_back({"", text, kInfoIndent});
        return;
    }
    // An entry of a list line: behind ", " while the line stays inside the
    // width limit, else on a new indented line.
    if (!record.lines.empty() && record.lines.back().indent == kInfoIndent && !record.lines.back().value.empty() &&
        kInfoIndent + record.lines.back().value.size() + 2 + text.size() <= record.widthLimit) {
        // The limit counts the indent, the text so far, two characters for ", " and the new entry.
        // A fourth five-character name behind three others needs 19 + 2 + 5 = 26 characters plus
        // the indent.
        record.lines.back().value += ", " + text;
        return;
    }
    record.lines.push_back({"", text, kInfoIndent});
}

// To be called once all lines are in the record, as widestLabel may still grow until then.
std::string infoLineText(const PointInfoRecord& record, size_t k) {
    if (k >= record.lines.size()) return "";
    const PointInfoLine& line = record.lines[k];
    if (line.indent >= 0) return std::string(static_cast<size_t>(line.indent), ' ') + line.value;
    if (line.value.empty()) return line.label;
    std::string text = line.label;
    // Aligns the colons: "Module" is filled to the 13 characters of "Pulsed output" when that is
    // the widest label.
    text.resize(record.widestLabel, ' ');
    return text + " : " + line.value;
}

namespace pointinfo {

// The lines of one section selector for value v.
void infoSection(uint16_t selector, uint16_t v, PointInfoRecord& record) {
    auto line = [&](uint16_t code, uint16_t value) { infoLine(static_cast<uint16_t>(kInfoLabelLine | code), value, record); };
    // The first point opens a new indented line, later ones are appended to it or wrapped by
    // infoLine. Callers must clear the flag themselves after each entry.
    auto listEntry = [&](uint16_t point, bool first) {
        infoLine(static_cast<uint16_t>((first ? kInfoIndentedLine : kInfoAddValue) | 0x2C), point, record);
    };
    switch (selector) {
    case 0x11:
        line(0x20, v);
        line(0x21, v);
        break;
    case 0x12:
    case 0x16:
        line(0x20, v);
        line(0x22, v);
        break;
    case 0x15:
        // The reaction type is kept for groups below 32, and the section is left out while page
        // condition 4 does not hold.
        if (!shutdownOn() || v >= 32) break;
        line(0x23, v);
        // The reaction types start at word 9 of the page state, so group 5 is word 14 and its
        // deactivation OB is 205.
        line(0x24, pageState(9 + v));
        line(0x25, static_cast<uint16_t>(200 + v));
        break;
    case 0x19: {
        // The inputs fed by v's pulse, slot by slot.
        const int pulse = v >= g_configMaskBase && v < g_configMaskBase + 16u ? v - g_configMaskBase : -1;
        // The heading is added even when no input follows.
        infoLine(kInfoEndLine | 0x30, 0, record);
        if (pulse < 0) break;
        for (uint16_t slot = 0; slot < kConfigSlots; ++slot) {
            bool first = true;
            for (uint16_t point = 32 * slot; point < 32 * slot + 32u; ++point) {
                if (pulseOf(point) != pulse) continue;
                // The module line comes just before the first fed input of its slot, so modules
                // without such inputs do not appear.
                if (first) infoLine(kInfoLabelLine | 0x32, point, record);
                listEntry(point, first);
                first = false;
            }
        }
        break;
    }
    case 0x1A: {
        infoLine(kInfoEndLine | 0x31, 0, record);
        bool first = true;
        for (uint16_t point = 0; point < kConfigPoints; ++point) {
            if (groupOf(point) != v) continue;
            listEntry(point, first);
            first = false;
        }
        break;
    }
    case 0x1B:
        if (pulseOf(v) >= 0) line(0x2E, v);
        break;
    case 0x1C: {
        if (g_configBuf288 == nullptr) break;
        const uint8_t mask = scratchMask(v % 16);
        // Sub-codes 2 and 4 have already added this heading through section 0x24; the check keeps
        // it from appearing twice.
        if (record.lines.empty() || record.lines.back().label != "Affected I/O points :")
            infoLine(kInfoEndLine | 0x14, 0, record);
        bool first = true;
        for (uint16_t point = 0; point < kConfigPoints; ++point) {
            const uint8_t mark = g_configBuf288[point];
            // Mark 0x40 rules a point out even if a bit of the mask matches as well.
            if ((mark & 0x40) || (mark & mask) == 0) continue;
            listEntry(point, first);
            first = false;
        }
        break;
    }
    case 0x21: {
        if (g_alarmTable == nullptr || v >= kConfigPoints) break;
        const uint8_t alarm = g_alarmTable[kAlarmInputBytes + v];
        // An alarm number from 32 up means the input triggers no alarm.
        if (alarm >= kAlarmsInTable) break;
        line(0x27, v);
        line(0x28, static_cast<uint16_t>(g_alarmTable[kAlarmsInTable + alarm] & 3));
        // Without basic data the value 0xFFFF is passed, which infoValueText shows as dashes.
        line(0x29, g_basicDataValues != nullptr ? g_basicDataValues[5] : 0xFFFF);
        break;
    }
    case 0x22: {
        if (!shutdownOn() || !hasPair(v)) break;
        const uint16_t partner = findPairPartner(0, v);
        if (partner < kConfigPoints) line(0x26, partner);
        break;
    }
    case 0x24: {
        // The low four bits of v are the sub-code of the list, and 0x10 plus the sub-code is its
        // first line.
        const uint16_t sub = v % 16;
        const uint16_t code = static_cast<uint16_t>(0x10 + sub);
        // A code with a value needs a label line to show it, others are plain headings. A code
        // that is not in the table, such as 0x16, is dropped by infoLine.
        infoLine(static_cast<uint16_t>((findInfoLine(code) != nullptr && findInfoLine(code)->value != kNoValue
                                            ? kInfoLabelLine
                                            : kInfoEndLine) |
                                       code),
                 0, record);
        const ControllerParameters* p = g_configDbHeader;
        if (sub == 0 && p != nullptr) {
            if (p->typeFlags & kTypeShutdownFlag) {
                // The option bits are negative, so the function is on while its bit is clear. The
                // DB number follows in that case alone.
                const bool on = (p->optionBits & kParamsNoShutdownDb) == 0;
                line(on ? 0x17 : 0x18, 0);
                if (on) line(0x1A, 0);
            }
            if (p->typeFlags & kTypeFieldbusFlag) {
                const bool on = (p->optionBits & kParamsNoBusConfig) == 0;
                line(on ? 0x34 : 0x35, 0);
                if (on) line(0x36, 0);
            }
        } else if (sub == 3) {
            line(0x19, 0);
        } else if (sub == 5) {
            if (g_infoConflictBits & 1) infoLine(kInfoEndLine | 0x1E, 0, record);
            if (g_infoConflictBits & 2) infoLine(kInfoEndLine | 0x1F, 0, record);
            if (g_infoConflictBits & 8) infoLine(kInfoEndLine | 0x1D, 0, record);
        }
        break;
    }
    case 0x29: {
        if (!shutdownOn()) break;
        const uint8_t group = groupOf(v);
        // Also drops the 0xFF that groupOf returns for a point without an entry.
        if (group >= 32) break;
        line(0x2A, group);
        line(0x2B, pageState(9 + group));
        break;
    }
    case 0x2A: {
        const size_t count = typeDescription(record).lineCount();
        // The value is not used; infoValueText takes the description line by line from the counter
        // in the record.
        for (size_t k = 0; k < count; ++k) line(0x2F, 0);
        break;
    }
    default: break;  // 0x10, 0x18, 0x1F, 0x20, 0x28, 0x2B: no lines
    }
}

}  // namespace pointinfo

// The code carries the kind from bit 9 up and the value in the low nine bits: 0x0635 is kind 3, an
// output, at point 53. Returns the number of lines, 0 for a kind outside the table.
uint16_t buildPointInfo(uint16_t kindValue, PointInfoRecord& record, uint16_t /*mode*/) {
    using namespace pointinfo;
    // The one field a caller may set beforehand; it survives the reset of the record, and 0 is
    // replaced by 48.
    const uint16_t limit = record.widthLimit;
    record = PointInfoRecord{};
    record.widthLimit = limit != 0 ? limit : 48;
    record.code = kindValue;
    const uint16_t kind = kindValue >> 9;
    if (kind >= kInfoKinds) return 0;
    const uint16_t v = kindValue & 0x1FF;
    const InfoKindEntry& entry = kInfoKindTable[kind];
    infoLine(static_cast<uint16_t>(kInfoTitle | entry.title), 0, record);
    for (uint8_t selector : entry.sections) infoSection(selector, v, record);
    // Two more columns for the bars that writeTitle puts around the title.
    uint16_t widest = static_cast<uint16_t>(record.title.size() + 2);
    // A second pass over the finished record, because label padding is settled once the last
    // section is in.
    for (size_t k = 0; k < record.lines.size(); ++k)
        widest = std::max<uint16_t>(widest, static_cast<uint16_t>(infoLineText(record, k).size()));
    record.widestLine = widest;
    return static_cast<uint16_t>(record.lines.size());
}

// ---------------------------------------------------------------------------
// The windows
// ---------------------------------------------------------------------------

namespace pointinfo {

// Cannot clash with a code from the cursor, since kind 6 with the largest value gives 0x0DFF.
constexpr uint16_t kNoInfo = 0xFFFF;
constexpr uint16_t kInfoFrameStyle = 1;
constexpr int kInfoScreenColumns = 80;
// Aligns the window to the right: one 40 columns wide starts at column 38.
constexpr int kInfoRightEdge = 78;
constexpr uint16_t kListWidthLimit = 32;
constexpr uint16_t kLongListWidthLimit = 48;
constexpr uint16_t kLongListLines = 15;

// Remembers the open list between calls, since nothing waits for it to be closed; -1 means none is
// open.
int16_t g_pointListWindow = -1;

uint16_t infoCode(uint16_t kind, uint16_t value) { return static_cast<uint16_t>(kind << 9 | (value & 0x1FF)); }

// The kind of a point's window: an output (a pulse output), an input (one
// that can take an alarm), an XW channel; kNoInfo for none.
uint16_t pointInfoCode(uint16_t point) {
    // Tested before the range check, because pulse output cells may lie up to 16 behind the last
    // point, and before the kind, which would call such a point an ordinary output.
    if (point < kConfigPoints + 16 && isPulseOutputCell(point)) return infoCode(0, point);
    if (point >= kConfigPoints) return kNoInfo;
    switch (pointKind(point)) {
    case kPointIsOutput: return infoCode(3, point);
    case kPointIsInput: {
        const uint16_t alarms = getConfigWord(static_cast<uint16_t>(kPropertyAlarmInputs << 8 | point / 16));
        // Kind 1 for an input that can take an alarm, kind 2 for one that cannot.
        return infoCode((alarms >> (point % 16) & 1) ? 1 : 2, point);
    }
    case kPointIsXwOutput:
    case kPointIsXwInput: return infoCode(5, point);
    default: return kNoInfo;
    }
}

// What the page field under the cursor shows information about.
uint16_t cursorInfoCode() {
    // The kind of the field decides how the slot is read: as a point, an alarm row, a channel, a
    // group or a list entry.
    uint16_t field = g_fieldCursorKind;
    // The XW page puts the cursor on its list cell with kind 7, and on the
    // channel form's fields with theirs: its grid tells the page.
    if ((field == kXwListCursor || (g_configPageMode & kModeXwForm)) && g_gridOrigins[kFieldXw] != kNoGridOrigin)
        field = kFieldXw;
    switch (field) {
    case kFieldPulseRow: return isPulseOutputCell(g_configSlot) ? infoCode(0, g_configSlot) : kNoInfo;
    case kFieldPulseInputs:
    case kFieldGroupPoints:
    case kFieldPairs: return pointInfoCode(g_configSlot);
    case kFieldAlarmRows: {
        const uint16_t row = g_configSlot;
        const uint16_t alarm = static_cast<uint16_t>(row - kAlarmFirstRow);
        // The alarm's position byte must name a real position; otherwise the row holds no alarm to
        // describe.
        if (row < kAlarmFirstRow || alarm >= kAlarmsInTable || g_alarmTable == nullptr || g_alarmTable[alarm] >= kConfigPositions)
            return kNoInfo;
        // An alarm row opens the window of its input, so the point is unpacked from the same word
        // formatAlarmOb uses.
        const uint16_t info = alarmEntryInfo(row);
        return pointInfoCode(static_cast<uint16_t>(16 * ((info >> 6) & 31) + ((info >> 2) & 15)));
    }
    case kFieldXw: {
        // In the channel form the slot belongs to the form's fields, so the channel is taken from
        // the list's own cursor.
        const uint16_t channel = (g_configPageMode & kModeXwForm) ? g_xwChannelCursor : g_configSlot;
        return channel < kXwChannels ? infoCode(5, xwPointOfChannel(channel)) : kNoInfo;
    }
    case kFieldGroupRow: return g_configSlot < 32 ? infoCode(4, g_configSlot) : kNoInfo;
    case kFieldTypeList:
    case kFieldVariantList: {
        const uint16_t entry = g_pageCursors[field];
        // The code has nine bits for the value, hence the limit 0x200.
        return entry >= kFirstModuleCode && entry < 0x200 ? infoCode(6, entry) : kNoInfo;
    }
    default: return kNoInfo;
    }
}

std::string paddedLine(const PointInfoRecord& record, size_t k, int width) {
    std::string text = " " + infoLineText(record, k);
    // Fills or cuts the text to the exact width, so a line drawn over a longer one leaves nothing
    // of it behind.
    text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return text;
}

void writeTitle(int16_t window, const PointInfoRecord& record, int width) {
    if (record.title.empty()) return;
    std::string title = std::string(1, box::kVertical) + record.title + box::kVertical;
    if (static_cast<int>(title.size()) > width) title.resize(static_cast<size_t>(std::max(width, 0)));
    // Centred on row 0, the frame's top line: 24 characters in a width of 40 start at column 8.
    win_writeText(window, static_cast<int16_t>((width - static_cast<int>(title.size())) / 2), 0, kAttrWindow,
                  title.c_str());
}

// The window's size for a measured record: the widest line with a blank
// either side inside the frame, at most kInfoWindowLines lines.
int infoWindowWidth(const PointInfoRecord& record) { return std::min<int>(record.widestLine + 4, kInfoScreenColumns); }
int infoWindowHeight(const PointInfoRecord& record) {
    // At least one line and at most kInfoWindowLines, plus two rows for the frame.
    return std::min<int>(std::max<int>(static_cast<int>(record.lines.size()), 1), kInfoWindowLines) + 2;
}

}  // namespace pointinfo

// Called back by the list view, with either a line index or one of the special codes.
uint16_t drawInfoWindowLine(ListView& list, int16_t lineCode, const PointInfoRecord& record) {
    using namespace pointinfo;
    const int width = list.windowInfo.width > 2 ? list.windowInfo.width : infoWindowWidth(record);
    if (lineCode == kListClear) return 1;
    if (lineCode == kListFrame || lineCode == kListScrolledTop || lineCode == kListScrolledBottom) {
        // The title sits on the frame's row, so it is written again with the frame and after
        // scrolling.
        writeTitle(list.window, record, width);
        return 0;
    }
    const int16_t index = lineCode == kListCursorLine ? list.cursor : lineCode;
    if (index < list.top || index >= list.itemCount || index >= list.top + list.pageSize) return 1;
    // Row 0 belongs to the frame, so the top line goes to row 1.
    const auto row = static_cast<int16_t>(index - list.top + 1);
    const std::string text = paddedLine(record, static_cast<size_t>(index), width - 2);
    const uint16_t attribute = lineCode == kListCursorLine ? g_colorEditorActive : static_cast<uint16_t>(kAttrWindow);
    win_writeText(list.window, 1, row, attribute, text.c_str());
    if (lineCode == kListCursorLine) win_setCursor(list.window, 1, row);
    return 1;
}

void showPointInfo() {
    using namespace pointinfo;
    if (plat::callTraceEnabled()) plat::noteCall("showPointInfo");
    const uint16_t code = cursorInfoCode();
    if (code == kNoInfo) return;
    PointInfoRecord record;
    // A window without lines gets a blank one, so the list view has an item to put its cursor on.
    if (buildPointInfo(code, record) == 0) record.lines.push_back({});
    const int width = infoWindowWidth(record);
    const int height = infoWindowHeight(record);
    int16_t column = 0;
    int16_t row = 0;
    // Kept from before the window opens and put back after it closes, so the page continues at the
    // same place.
    win_getScreenCursor(&column, &row);
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kInfoFrameStyle, g_colorEditorActive,
                   static_cast<int16_t>(std::max(kInfoRightEdge - width, 0)), 1, static_cast<int16_t>(width),
                   static_cast<int16_t>(height))) {
        showMessage(kMsgLine, msg::kConfigNoWindow);
        return;
    }
    record.window = static_cast<int16_t>(handle);
    win_show(record.window);
    ListView view;
    view.window = record.window;
    view.itemCount = static_cast<int16_t>(record.lines.size());
    view.pageSize = static_cast<int16_t>(height - 2);
    view.firstListRow = 1;
    // Holds the record by reference, so the record must outlive the view; both are local here.
    view.draw = [&record](ListView& list, int16_t lineCode) { return drawInfoWindowLine(list, lineCode, record); };
    for (;;) {
        runListView(view);
        // Other keys return to the list. The window closes on Enter, Esc, F10 or a hot-key
        // command.
        if (view.key == kKeyEnter || view.key == kKeyEsc || view.key == kKeyF10 || view.hotkeyCommand != 0) break;
    }
    win_close(record.window);
    win_setScreenCursor(column, row);
}

// Shows a passive list and returns at once. A list still open is closed first, so there is one at
// most.
void showPointList(uint16_t code) {
    using namespace pointinfo;
    if (plat::callTraceEnabled()) plat::noteCall("showPointList " + std::to_string(code));
    if (g_pointListWindow >= 0) {
        win_close(g_pointListWindow);
        g_pointListWindow = -1;
    }
    // Code 0 only takes the list away (before the page menu opens).
    if (code == 0) return;
    // The low four bits choose the kind and also stay in the value, where sections 0x24 and 0x1C
    // read them as the sub-code: code 5 becomes 0x1A05, kind 13.
    const auto kindValue = static_cast<uint16_t>((8 + code % 16) << 9 | (code & 0x1FF));
    // Sub-codes above 7 lie outside the kind table and show nothing.
    if ((kindValue >> 9) >= kInfoKinds) return;
    PointInfoRecord record;
    record.widthLimit = kListWidthLimit;
    // Built narrow first. With more than 15 lines it is built again at width 48, where more points
    // fit on a line.
    if (buildPointInfo(kindValue, record) > kLongListLines) {
        record = PointInfoRecord{};
        record.widthLimit = kLongListWidthLimit;
        buildPointInfo(kindValue, record);
    }
    if (record.lines.empty()) record.lines.push_back({});
    const int width = infoWindowWidth(record);
    const int height = infoWindowHeight(record);
    int16_t column = 0;
    int16_t row = 0;
    win_getScreenCursor(&column, &row);
    ScreenInfo screen{};
    win_getScreenInfo(&screen);
    // Falls back to 25 rows when the screen reports none.
    const int rows = screen.rows != 0 ? screen.rows : 25;
    // Below the cursor's row when the window fits there, else above it.
    int top = row + 1;
    // With 25 rows and a height of 8, a cursor on row 10 puts the window at row 11. On row 20 it
    // would reach row 29, so it moves up to row 12 and ends just above the cursor.
    if (top + height > rows - 1) top = row - height;
    if (top < 0) top = 0;
    // Starts at the cursor's column but moves left to fit: column 70 with a width of 30 becomes
    // 50.
    const int left = std::clamp<int>(column, 0, std::max(kInfoScreenColumns - width, 0));
    uint16_t handle = kWinOnTop;
    if (!setwindow(&handle, g_colorEditorPassive, kInfoFrameStyle, g_colorEditorPassive, static_cast<int16_t>(left),
                   static_cast<int16_t>(top), static_cast<int16_t>(width), static_cast<int16_t>(height))) {
        showMessage(kMsgLine, msg::kConfigNoWindow);
        return;
    }
    g_pointListWindow = static_cast<int16_t>(handle);
    win_show(g_pointListWindow);
    writeTitle(g_pointListWindow, record, width);
    // The list does not scroll; lines beyond the window's height are not shown.
    for (size_t k = 0; k < record.lines.size() && k < static_cast<size_t>(height - 2); ++k)
        win_writeText(g_pointListWindow, 1, static_cast<int16_t>(k + 1), kAttrWindow,
                      paddedLine(record, k, width - 2).c_str());
    win_setScreenCursor(column, row);
}

void loadPageLabels() {
    if (plat::callTraceEnabled()) plat::noteCall("loadPageLabels");
    // Cleared first, so the labels are empty if the message cannot be loaded or a line is too
    // short.
    for (auto& label : g_pageLabelTexts) label[0] = '\0';
    MessageLineBuffer<1000> buffer;
    if (loadMessageLines(kPageLabelMessage, buffer.record) == 0) return;
    constexpr uint16_t kFirstLabelLine = 2;
    constexpr uint16_t kLabelSkip = 6;
    for (int k = 0; k < kPageLabelCount; ++k) {
        const auto index = static_cast<uint16_t>(kFirstLabelLine + k);
        const uint16_t length = getMessageLineLength(index, buffer.record);
        const char* line = getMessageLine(index, buffer.record);
        if (line == nullptr || length <= kLabelSkip) continue;
        std::string text(line + kLabelSkip, std::min<size_t>(length - kLabelSkip, kPageLabelLength));
        // The line length may run past an embedded terminator, so the text is cut there before
        // trailing blanks are removed.
        const size_t end = text.find('\0');
        if (end != std::string::npos) text.resize(end);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // Copies the terminator too, so an entry needs room for kPageLabelLength + 1 characters.
        std::memcpy(g_pageLabelTexts[k], text.c_str(), text.size() + 1);
    }
}
