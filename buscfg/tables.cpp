// The table views of the bus configurator: the column layouts of every
// table kind and the short headings of narrow table columns.
#include <algorithm>
#include <array>
#include <cstdio>

#include "buscfg/descriptions.h"
#include "buscfg/views.h"

namespace {

constexpr uint16_t C = kColumnCollapsible;
constexpr uint16_t E = kColumnEditable;

// The I/O devices of the cursor's device: the lists and descriptions may be
// collapsed, the address stays; the untested outputs are edited.
constexpr std::array<uint16_t, 3 + 3 * 10> kIoDeviceTable = {
    10, 4, 42,
    8, 25, 4,          8, 12 | C, 15,    8, 10 | C, 10,   8, 14 | C, 16,  8, 6 | C, 2,
    9, 8 | C, 14,      9, 9 | C, 12,     9, 7 | C, 13,    9, 11 | C, 11,  9, 16, 7 | E,
};
constexpr std::array<uint16_t, 3 + 3 * 3> kLdAccessTable = {
    3, 2, 41,
    8, 3, 115,  8, 17 | C, 116,  8, 18 | C, 117,
};
constexpr std::array<uint16_t, 3 + 3 * 4> kGroupAccessTable = {
    4, 1, 40,
    8, 6, 3,  8, 17 | C, 5,  8, 18 | C, 6,  15, 4 | C, 43,
};
constexpr std::array<uint16_t, 3 + 3 * 9> kBusLoadTable = {
    9, 40, 49,
    8, 41, 120 | E,  8, 30, 123 | E,  8, 31, 19 | E,  8, 13, 9,  8, 19, 121 | E,
    8, 42, 118 | E,  8, 43, 119 | E,  8, 124, 9,      8, 22, 9,
};
constexpr std::array<uint16_t, 3 + 3 * 4> kEditTelegram = {
    4, 50, 47,
    8, 52, 54 | E,  8, 53, 56 | E,  8, 54, 57 | E,  8, 55, 51 | E,
};
constexpr std::array<uint16_t, 3> kDeviceError = {0, 60, 60};
constexpr std::array<uint16_t, 3> kAlarmConfiguration = {0, 33, 36};
constexpr std::array<uint16_t, 3> kRemedy = {0, 32, 39};
constexpr std::array<uint16_t, 3> kReminder = {0, 123, 50};
constexpr std::array<uint16_t, 3 + 3 * 5> kReplyTelegram = {
    5, 51, 48,
    8, 52, 54,  8, 37, 52,  8, 56, 55,  8, 57, 58,  8, 55, 53,
};
constexpr std::array<uint16_t, 3 + 3 * 12> kDeviceId = {
    12 | kLayoutNumberedTitle, 116, 102,
    8, 117, 103,  8, 118, 104,  8, 121, 107,  8, 120, 106,  8, 119, 105,  8, 133, 132,
    8, 135, 134,  8, 136, 135,  8, 137, 136,  8, 138, 137,  8, 139, 138,  8, 140, 139,
};
constexpr std::array<uint16_t, 3> kErrorStack = {0 | kLayoutNumberedTitle | kLayoutErrorPrefix, 122, 108};
constexpr std::array<uint16_t, 3 + 3 * 11> kCanDiagnostics = {
    11, 99, 101,
    8, 112, 97,  8, 113, 98,  8, 114, 99,  8, 115, 100,  8, 97, 0,  8, 106, 91,
    8, 107, 92,  8, 108, 93,  8, 109, 94,  8, 110, 95,   8, 111, 96,
};
constexpr std::array<uint16_t, 3 + 3 * 10> kIoDeviceForm = {
    10, 36, 46,
    8, 25, 4,  8, 12, 15,  8, 10, 10,  8, 14, 16,  8, 6, 33 | E,
    9, 7, 13,  9, 8, 14,   8, 125, 128 | E,  8, 126, 129 | E,  8, 127, 130 | E,
};
constexpr std::array<uint16_t, 3 + 3 * 8> kLogicDeviceForm = {
    8, 24, 45,
    8, 25, 4,  8, 12, 15,  8, 10, 10,  8, 14, 16,  8, 35, 29,
    8, 125, 128 | E,  8, 126, 129 | E,  8, 127, 130 | E,
};
constexpr std::array<uint16_t, 3 + 3 * 15> kManagementDeviceForm = {
    15, 23, 44,
    8, 25, 4,  8, 12, 15,  8, 10, 10,  8, 14, 16,
    8, 30, 24 | E,  8, 26, 20 | E,  8, 29, 23 | E,  8, 31, 19 | E,  8, 27, 21 | E,  8, 28, 22 | E,
    8, 34, 28,  8, 35, 27,
    8, 125, 128 | E,  8, 126, 129 | E,  8, 127, 130 | E,
};

}  // namespace

std::span<const uint16_t> columnLayout(uint16_t tableKind) {
    switch (tableKind & 0xF000) {
        case 0x2000: return kIoDeviceTable;
        case 0x3000: return kLdAccessTable;
        case 0x4000: return kGroupAccessTable;
        case 0x5000: return kBusLoadTable;
        case 0x8000:
        case 0x9000: return kIoDeviceForm;
        case 0xA000: return kLogicDeviceForm;
        case 0xB000: return kManagementDeviceForm;
        case 0x6000: break;
        default: return {};
    }
    switch (tableKind & 0xFF) {
        case 207: return kDeviceId;
        case 208: return kErrorStack;
        case 209: return kCanDiagnostics;
        default: break;
    }
    switch (tableKind & 0xFFF0) {
        case 0x6100: return kEditTelegram;
        case 0x6110: return kDeviceError;
        case 0x6120: return kAlarmConfiguration;
        case 0x6130: return kRemedy;
        case 0x6140: return kReminder;
        case 0x6200: return kReplyTelegram;
        default: return {};
    }
}

uint16_t shortHeading(uint16_t index) {
    switch (index) {
        case 9: return 129;
        case 11: return 130;
        case 16: return 131;
        case 25: return 128;
        default: return index;
    }
}

namespace {

constexpr char kHexHeading[] =
    "Adr \xB3 0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f  ";
constexpr int kHexRowBytes = 16;
constexpr char kRuleLine = '\xC4';
constexpr char kRuleCross = '\xB3';

int dumpWidth(int bytes) { return std::clamp(bytes, 1, kHexRowBytes); }

}  // namespace

std::string hexDumpHeading(int bytes) {
    return std::string(kHexHeading, static_cast<size_t>(dumpWidth(bytes) * 3 + 6));
}

std::string hexDumpRule(int bytes) {
    std::string rule(static_cast<size_t>(dumpWidth(bytes) * 3 + 5), kRuleLine);
    rule[4] = kRuleCross;
    return rule;
}

std::string hexDumpRow(int rowNumber, std::span<const uint8_t> bytes) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x \xB3", static_cast<unsigned>(rowNumber & 0xFF));
    std::string row = text;
    for (size_t i = 0; i < bytes.size() && i < kHexRowBytes; ++i) {
        std::snprintf(text, sizeof text, "%02x ", static_cast<unsigned>(bytes[i]));
        row += text;
    }
    return row;
}

std::string tableTitle(std::span<const uint16_t> layout, uint16_t number) {
    if (layout.size() < kLayoutHeadWords) return {};
    std::string title;
    if (layout[0] & kLayoutErrorPrefix) title = "Class\xCD\xCD\xCDNo.\xCD\xCDP\xCD\xCD";
    title += tabtxt(layout[1]);
    if (layout[0] & kLayoutNumberedTitle) {
        char text[24];
        std::snprintf(text, sizeof text, " ( Device : %02u )", static_cast<unsigned>(number % 100));
        title += text;
    }
    return title;
}

namespace {

int columnCount(const TableContext& table) {
    return table.layout.size() < kLayoutHeadWords ? 0 : std::min<int>(table.layout[0] & 0xFF, kTableMaxColumns);
}

bool mayCollapse(const TableContext& table, int column) {
    const size_t at = kLayoutHeadWords + 3 * static_cast<size_t>(column - 1) + 1;
    return at < table.layout.size() && (table.layout[at] & kColumnCollapsible) != 0;
}

uint16_t columnBit(int column) { return static_cast<uint16_t>(1u << (column - 1)); }

int shownWidth(const TableContext& table, uint16_t mask, int column) {
    return (mask & columnBit(column)) ? 1 : table.columnWidth[static_cast<size_t>(column - 1)];
}

// 1 for the frame plus the width of every column as the mask shows it.
int totalWidth(const TableContext& table, uint16_t mask) {
    int total = 1;
    for (int c = 1; c <= columnCount(table); ++c) total += shownWidth(table, mask, c);
    return total;
}

// Rows as many as the contents need and the size limit allows, at least 1.
void refitRows(BusView& view) {
    const int limit = (view.sizeLimit >> 8) - 2;
    view.rows = static_cast<int16_t>(std::max(1, std::min(limit, view.endLine - view.firstLine)));
}

}  // namespace

bool fitColumnsToCursor(TableContext& table, BusView& view, int column) {
    const int count = columnCount(table);
    if (column < 1 || column > count) return false;
    if ((table.editableColumns >> (column - 1)) == 0) return false;
    if (table.collapsedColumns == 0 && view.contentWidth <= view.fitWidth) {
        view.width = view.fitWidth;
        return false;
    }
    const uint16_t before = table.collapsedColumns;
    uint16_t mask = static_cast<uint16_t>(before & ~columnBit(column));
    for (;;) {
        int left = 0;
        for (int c = 1; c < column; ++c) left += shownWidth(table, mask, c);
        if (left < view.fitWidth) {
            int right = 0;
            for (int c = column; c <= count; ++c) right += shownWidth(table, mask, c);
            view.width = static_cast<int16_t>(std::min(left + right, view.sizeLimit & 0xFF));
            break;
        }
        int next = 0;
        for (int c = 1; c < column && next == 0; ++c)
            if (mayCollapse(table, c) && !(mask & columnBit(c))) next = c;
        if (next == 0) break;
        mask |= columnBit(next);
    }
    if (mask == before) return false;
    // Room left over goes to collapsed columns from the cursor rightwards,
    // then to those left of it while each still fits.
    int total = totalWidth(table, mask);
    for (int c = column; c <= count && total < view.fitWidth; ++c) {
        if (!(mask & columnBit(c))) continue;
        mask &= static_cast<uint16_t>(~columnBit(c));
        total += table.columnWidth[static_cast<size_t>(c - 1)] - 1;
    }
    for (int c = column - 1; c >= 1; --c) {
        if (!(mask & columnBit(c))) continue;
        const int grown = total + table.columnWidth[static_cast<size_t>(c - 1)] - 1;
        if (grown > view.fitWidth) break;
        mask &= static_cast<uint16_t>(~columnBit(c));
        total = grown;
    }
    for (int c = 1; c <= count; ++c)
        table.effectiveWidth[static_cast<size_t>(c - 1)] = static_cast<uint16_t>(shownWidth(table, mask, c));
    if (mask == before) return false;
    table.collapsedColumns = mask;
    view.style &= static_cast<uint16_t>(~kViewShown);
    refitRows(view);
    return true;
}
