// The texts the page engine lays into a page line: field texts, field
// values, the grid rows of the point pages and the slot line of the preset
// comparison.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ctrlcfg/configpage.h"
#include "shell/filewords.h"
#include "ui/boxchars.h"

namespace {

uint16_t gridValueWord(int word) { return g_basicDataValues != nullptr ? g_basicDataValues[word & 31] : 0; }

// Copies text into buffer (capacity bytes, zero-terminated); its length.
uint16_t copyFieldText(const char* text, size_t length, char* buffer, size_t capacity) {
    // Text that does not fit is cut, and the returned length is that of the cut text without its
    // terminator.
    if (buffer == nullptr || capacity == 0) return 0;
    const size_t n = std::min(length, capacity - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<uint16_t>(n);
}

constexpr char kFieldHexDigits[] = "0123456789ABCDEF";

void hexWord4(uint16_t value, char* out) {
    for (int i = 0; i < 4; ++i) out[i] = kFieldHexDigits[(value >> (12 - 4 * i)) & 15];
}

// The label of the alignment `index`, padded with blanks to 24 characters.
int alignmentLabel(uint16_t index, char* out) {
    // An index beyond the table gives 24 blanks. The output is not terminated, so the caller must
    // use the returned length, and out must have room for 24 bytes.
    const char* label = index < kPageLabelCount ? g_pageLabelTexts[index] : "";
    const size_t n = strnlen(label, kPageLabelLength);
    std::memset(out, ' ', 24);
    std::memcpy(out, label, n);
    return 24;
}

}  // namespace

// The low five bits of kindFlags are both field kind and width, which is why fieldText can pass
// its kind straight in. The buffer must hold 24 bytes, whatever the width, since the final copy is
// bounded by that size.
uint16_t formatFieldValue(uint16_t value, char* buffer, uint16_t kindFlags) {
    const int width = kindFlags & 31;
    char text[32] = {};
    int n = 0;
    bool number = false;
    // Tested before the 0xFFFF case, so a five-digit field shows 65535 as a number and not as
    // dashes.
    if (width == 5) {
        n = std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
        number = true;
    } else if (width == 6) {
        // Four digits and seven blanks make 11 cells, enough to cover the ten of a two-word value
        // shown in the same place.
        hexWord4(value, text);
        std::memset(text + 4, ' ', 7);
        n = 11;
    } else if (width == 16) {
        // Two hex words: a first of 0x0012 and a value of 0x0340 give "0012.0340 ". With
        // kValueSecond the first word comes from form field 4 and the dot is left out;
        // kValueFirstZero overrides either source.
        uint16_t first = (kindFlags & kValueSecond) && g_formFields != nullptr ? g_formFields[4].secondValue
                                                                               : gridValueWord(kValueHexSecond);
        if (kindFlags & kValueFirstZero) first = 0;
        hexWord4(first, text);
        n = 4;
        if (!(kindFlags & kValueSecond)) text[n++] = '.';
        hexWord4(value, text + n);
        n += 4;
        text[n++] = ' ';
    } else if (value == 0xFFFF) {
        // Dashes stand at the right edge and need three cells even in a narrower field: width 4
        // gives " ---" before the closing blank.
        const int w = std::max(width, 3);
        std::memset(text, ' ', static_cast<size_t>(w - 3));
        std::memcpy(text + w - 3, "---", 3);
        n = w;
    } else {
        n = std::snprintf(text, sizeof text, "%0*u", width, static_cast<unsigned>(value));
        number = true;
    }
    if (width < 6) {
        if ((kindFlags & kValueSecond) && value == 0) {
            buffer[0] = '\0';
            return 0;
        }
        // Stops before the last digit, so zero stays visible: width 3 turns "007" into "  7" and
        // "000" into "  0".
        if (number && (kindFlags & kValueBlankZeros))
            for (int i = 0; i < n - 1 && text[i] == '0'; ++i) text[i] = ' ';
        text[n++] = ' ';
    }
    return copyFieldText(text, static_cast<size_t>(n), buffer, 24);
}

namespace ctrlcfg {

// A code below 0x100 is a field number and shows what that field's record holds. A larger one is
// kind << 8 | parameter and shows a value word directly, without a record. Kinds without a case,
// such as 8, give an empty text and 0.
uint16_t fieldText(uint16_t code, char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    buffer[0] = '\0';
    uint16_t kind = 0;
    uint16_t parameter = 0;
    uint16_t value = 0;
    if (code < 0x100) {
        if (code >= kFormFieldCount || g_formFields == nullptr) return 0;
        const FormField& f = g_formFields[code];
        kind = f.kind;
        parameter = f.parameter;
        value = f.value;
    } else {
        kind = code >> 8;
        parameter = code & 0xFF;
        value = gridValueWord(parameter & 31);
    }
    char text[128] = {};
    switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 16: {
        const uint16_t n = formatFieldValue(value, text, static_cast<uint16_t>(kind | kValueBlankZeros));
        return copyFieldText(text, n, buffer, capacity);
    }
    case 7: case 9: case 14: case 15: {
        const uint16_t right = formatModuleDescription(parameter, kind, 0, text, sizeof text);
        return copyFieldText(text, std::min<size_t>(right, std::strlen(text)), buffer, capacity);
    }
    case 10: {
        const uint8_t letter = letterForCode(parameter >> 8, parameter & 0xFF);
        text[0] = letter == 0xFF ? ' ' : static_cast<char>(letter);
        return copyFieldText(text, 1, buffer, capacity);
    }
    case 11: {
        if (parameter == 0x24) return copyFieldText(text, static_cast<size_t>(alignmentLabel(value, text)), buffer, capacity);
        // The parameter keeps its upper digits and the value fills the low one: parameter 0x13
        // with value 2 looks up 0x12. Without a letter a blank is drawn, so the field still takes
        // one cell.
        const uint8_t letter = letterForCode(0, static_cast<uint16_t>((parameter & 0x0FF0) | value));
        text[0] = letter == 0xFF ? ' ' : static_cast<char>(letter);
        return copyFieldText(text, 1, buffer, capacity);
    }
    default: return 0;
    }
}

}  // namespace ctrlcfg

// ---------------------------------------------------------------------------
// Grid rows
// ---------------------------------------------------------------------------
//
// A grid row is an optional label column, a template of cells and
// separators, and one glyph per cell:
//   0x11, 0x13, 0x15, 0x16  label "          | |" (13), the slot digit
//                           between the bars, the module's name before;
//                           32 cells at i + i / 8 of "        |" x 4
//   0x11 slot 9 or more     the pulse-output row: 16 cells of "        |        "
//   0x12                    label of 19 (slot digit at 17); 16 channels at
//                           c + c / 4, outputs (8-15) one further
//   0x14                    32 alarm cells at i + i / 10, no label
//   0x17                    32 group or reaction cells at i + i / 8, no label

namespace {

constexpr const char* kPointLabel = "          \xB3 \xB3";
constexpr const char* kXwLabel = "                \xB3 \xB3";
constexpr const char* kPointCells = "        \xB3        \xB3        \xB3        \xB3";
constexpr const char* kPulseCells = "        \xB3        ";
constexpr const char* kXwCells = "    \xB3    \xB3\xB3    \xB3    \xB3";
constexpr const char* kAlarmCells = "          \xB3          \xB3          \xB3  \xB3";
constexpr const char* kGroupCells = "0       \xB3        \xB3        \xB3        ";

struct GridLineWriter {
    char* buffer;
    size_t capacity;
    // Writes beyond the buffer are dropped and the last byte is left alone, so the callers need no
    // range checks of their own. No terminator is written.
    void put(size_t at, char c) const {
        if (at + 1 < capacity) buffer[at] = c;
    }
    void text(size_t at, const char* t) const {
        for (size_t i = 0; t[i] != '\0'; ++i) put(at + i, t[i]);
    }
};

bool isSlotGridKind(uint16_t kind) { return kind == 0x11 || kind == 0x12 || kind == 0x13 || kind == 0x15 || kind == 0x16; }

}  // namespace

// Builds the row in the caller's buffer from position on and returns the line's new length. 0
// means that nothing was written and the row should not appear, as for a slot that is not
// configured. screenPosition is where the line's first cell stands, not where the grid begins.
uint16_t gridLine(uint16_t kind, uint16_t slot, char* buffer, size_t capacity, uint16_t position,
                  uint16_t screenPosition) {
    if (buffer == nullptr || capacity < 2 || kind < 0x11 || kind > 0x17) return 0;
    const GridLineWriter out{buffer, capacity};
    const bool pulseRow = kind == 0x11 && slot >= kConfigSlots;
    const bool slotRow = isSlotGridKind(kind) && !pulseRow;
    if (slotRow && (slot >= kConfigSlots || slot >= configuredSlotCount())) return 0;

    size_t at = position;
    // The label is left out when any of the mode's bits 4-7 is set; the cells then start directly
    // at position.
    if (slotRow && (g_configPageMode & 0x00F0) == 0) {
        const char* label = kind == 0x12 ? kXwLabel : kPointLabel;
        // The module's name and slot digit, then the bars of the label, so
        // that a long name ends before them.
        const size_t width = std::strlen(label);
        char text[32] = {};
        std::memset(text, ' ', width);
        formatModuleDescription(slot, kind, 0, text, sizeof text);
        for (size_t i = 0; i < width; ++i) out.put(at + i, label[i] != ' ' ? label[i] : text[i]);
        at += width;
    }
    const int screenRow = screenPosition >> 8;
    const int screenColumn = screenPosition & 0xFF;
    // Only the first row drawn records the origin, and at already includes the label. A line at
    // column 4 with a 13-character label from position 0 has its first cell at column 17.
    if (slotRow && g_gridOrigins[kind] == kNoGridOrigin)
        g_gridOrigins[kind] = static_cast<uint16_t>(screenRow << 8 | ((screenColumn + at) & 0xFF));

    const char* cells = kPointCells;
    if (pulseRow) cells = kPulseCells;
    else if (kind == 0x12) cells = kXwCells;
    else if (kind == 0x14) cells = kAlarmCells;
    else if (kind == 0x17) cells = kGroupCells;
    // The template goes in first because the glyphs below overwrite just their own cells and leave
    // the bars standing.
    out.text(at, cells);
    const size_t end = at + std::strlen(cells);

    switch (kind) {
    case 0x11:
        if (pulseRow) {
            const uint16_t p = g_configPageState != nullptr ? g_configPageState->word[pagestate::kPulsePosition] & 0xFF : 0;
            // A pulse position out of range falls back to the first 16 cells, so the index stays
            // within the known positions.
            const int base = p < kConfigPositions ? 16 * p : 0;
            for (int i = 0; i < 16; ++i)
                out.put(at + i + i / 8, static_cast<char>(pulseCellGlyph(static_cast<uint16_t>(0x1000 | (base + i)))));
        } else {
            for (int i = 0; i < 32; ++i) out.put(at + i + i / 8, static_cast<char>(pulseCellGlyph(static_cast<uint16_t>(32 * slot + i))));
        }
        break;
    case 0x12:
        // The extra step for outputs skips the double bar in the middle: channel 7 lands on cell
        // 8, channel 8 on 8 + 2 + 1 = 11, with the bars at 9 and 10.
        for (int c = 0; c < 16; ++c)
            out.put(at + c + c / 4 + (c >= 8 ? 1 : 0), static_cast<char>(xwCellGlyph(static_cast<uint16_t>(16 * slot + c))));
        break;
    case 0x13:
        // Module alarms are numbered from 64, so slot 2 begins at 128. Kind 0x14 starts at 0
        // instead, and its slots 0 and 1 cover the 64 before them.
        for (int i = 0; i < 32; ++i)
            out.put(at + i + i / 8, static_cast<char>(alarmCellGlyph(static_cast<uint16_t>(64 + 32 * slot + i))));
        break;
    case 0x14:
        for (int i = 0; i < 32; ++i) out.put(at + i + i / 10, static_cast<char>(alarmCellGlyph(static_cast<uint16_t>(32 * slot + i))));
        break;
    case 0x15:
        for (int i = 0; i < 32; ++i) out.put(at + i + i / 8, static_cast<char>(signalGroupGlyph(static_cast<uint16_t>(32 * slot + i))));
        break;
    case 0x16:
        for (int i = 0; i < 32; ++i) out.put(at + i + i / 8, static_cast<char>(outputPairGlyph(static_cast<uint16_t>(32 * slot + i))));
        break;
    case 0x17: {
        // Here slot is no slot number but the selector bits 0x2000 or 0x4000 from gridElement.
        // Their low five bits are clear, so the cell index can be joined in.
        for (int i = 0; i < 32; ++i) out.put(at + i + i / 8, static_cast<char>(signalGroupGlyph(static_cast<uint16_t>(slot | i))));
        // The current group is marked in the group row: in this line when
        // it is that row, else straight on the screen.
        const uint16_t origin = g_gridOrigins[13];
        // Entry 13 is the group row's first cell, recorded by a page element. Group 20 stands 20 +
        // 20 / 8 = 22 columns to its right. Inside this line the column is counted from the line's
        // start.
        if (g_currentSignalGroup < 32 && origin != kNoGridOrigin) {
            const int g = g_currentSignalGroup;
            const int column = (origin & 0xFF) + g + g / 8;
            const int row = origin >> 8;
            if (row == screenRow && column >= screenColumn)
                out.put(static_cast<size_t>(column - screenColumn), 'X');
            else
                win_writeCountedText(static_cast<int16_t>(g_configWindow), static_cast<int16_t>(column),
                                     static_cast<int16_t>(row), kAttrWindow, "X", 1);
        }
        break;
    }
    default: break;
    }
    return static_cast<uint16_t>(std::min(end, capacity - 1));
}

uint16_t slotLine(char* buffer, size_t capacity, uint16_t position) {
    // The conditional line that opened this row has already raised the counter, so the slot is one
    // less. A counter of 0 gives -1 and no line.
    const int s = gridValueWord(kValueLineCounter) - 1;
    if (buffer == nullptr || g_configBuf288 == nullptr || s < 0 || s >= kConfigSlots) return 0;
    const size_t e = position;
    // The row itself takes cells e to e + 24. Blanks run on to cell 39 at least, although the
    // returned length ends at e + 25.
    const size_t filled = std::max<size_t>(40, e + 25);
    if (filled + 1 >= capacity) return 0;
    for (size_t i = e; i < filled; ++i) buffer[i] = ' ';
    buffer[filled] = '\0';
    const GridLineWriter out{buffer, capacity};
    // The slot digit goes into text that is already in the line, five cells before the row starts.
    if (e >= 5) out.put(e - 5, static_cast<char>('0' + s));
    const uint16_t current = getWord(g_configBuf288 + 2 * s);
    // The buffer holds kConfigSlots current words followed by as many preset words, so both
    // entries of a slot lie 2 * kConfigSlots bytes apart.
    const uint16_t preset = getWord(g_configBuf288 + 2 * (kConfigSlots + s));
    // Each module's text keeps to its column of ten: the bars stand over
    // whatever of a longer name runs on.
    formatModuleDescription(current, 32, static_cast<uint16_t>(e), buffer, capacity);
    for (size_t i = e + 10; i < e + 14; ++i) out.put(i, ' ');
    out.put(e + 10, box::kVertical);
    out.put(e + 12, box::kVertical);
    formatModuleDescription(preset, 32, static_cast<uint16_t>(e + 14), buffer, capacity);
    out.put(e + 24, box::kVertical);
    return static_cast<uint16_t>(e + 25);
}
