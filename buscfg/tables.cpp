// The table views of the bus configurator: the column layouts of every
// table kind, the table preparation, the renderer that builds a view's line
// table and draws its heading and lines, and the handler that connects them
// to the view engine.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "buscfg/alarms.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/fields.h"
#include "buscfg/messages.h"
#include "buscfg/model.h"
#include "buscfg/views.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace {

// Every layout is a flat word array: three head words (column count with title flags above the low
// byte, title text index, field code of the key column 0), then three words per column: minimum
// cell width, heading text index, field code. The collapsible flag is or-ed onto the heading word
// and the editable flag onto the field word. Both words are masked with 0xFF before use, so text
// indexes and field codes must stay below 256.
constexpr uint16_t C = kColumnCollapsible;
constexpr uint16_t E = kColumnEditable;

// The I/O devices of the cursor's device: the lists and descriptions may be
// collapsed, the address stays; the untested outputs are edited.
constexpr std::array<uint16_t, 3 + 3 * 10> kIoDeviceTable = {
    10, 4, 42,
    8, 25, 4,          8, 12 | C, 15,    8, 10 | C, 10,   8, 14 | C, 16,  8, 6 | C, 2,
    9, 8 | C, 14,      9, 9 | C, 12,     9, 7 | C, 13,    9, 11 | C, 11,  9, 16, 7 | E,
};
// Read as an example: 3 columns, title text 2, key field 41. Column 2 is the triple 8, 17, 116:
// formatted at least 8 wide, headed by text 17, showing field 116, and collapsible. The first word
// must agree with the number of triples, as it alone sets how many columns are walked.
constexpr std::array<uint16_t, 3 + 3 * 3> kLdAccessTable = {
    3, 2, 41,
    8, 3, 115,  8, 17 | C, 116,  8, 18 | C, 117,
};
constexpr std::array<uint16_t, 3 + 3 * 4> kGroupAccessTable = {
    4, 1, 40,
    8, 6, 3,  8, 17 | C, 5,  8, 18 | C, 6,  15, 4 | C, 43,
};
// The triples with field code 9 carry no value. They become heading lines, whose text starts with
// a digit that headingLine reads as the drawing mode.
constexpr std::array<uint16_t, 3 + 3 * 9> kBusLoadTable = {
    9, 40, 49,
    8, 41, 120 | E,  8, 30, 123 | E,  8, 31, 19 | E,  8, 13, 9,  8, 19, 121 | E,
    8, 42, 118 | E,  8, 43, 119 | E,  8, 124, 9,      8, 22, 9,
};
// Field 51 is not formatted as a cell: the build expands it into a hex dump of the request data.
// Field 53 in the reply layout below does the same for the received bytes.
constexpr std::array<uint16_t, 3 + 3 * 4> kEditTelegram = {
    4, 50, 47,
    8, 52, 54 | E,  8, 53, 56 | E,  8, 54, 57 | E,  8, 55, 51 | E,
};
// With a column count of 0 the build appends no lines from columns. The key field in the third
// word still counts, because prepareCursor picks the page's own work by it: 60 here, then 36, 39
// and 50 for the next three.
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
// Key field 108 sends buildLineTable to the decoded error stack instead of the column loop. The
// two flags share the first word with the column count 0, which is why the count is masked with
// 0xFF wherever it is read.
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

// The top four bits of the kind choose the layout, except for 0x6xxx, which goes on to the two
// lower switches. The spans point at the constant arrays above and stay valid for the whole run.
// An empty span means an unknown kind, and prepareTableView then gives up for kinds 0x5xxx and
// 0x6xxx.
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
    // The low byte is tested before the subgroup, so 207 to 209 win whatever the third hex digit
    // from the right holds: 0x60CF has low byte 207 and gives the device id layout. A kind such as
    // 0x6113 passes through here and is matched below as 0x6110, its last digit being free for
    // other use.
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

// Replaces long heading texts by shorter ones in tables, where the heading helps to set the column
// width. Forms ask headingText for the long text. Drawing and width calculation must use the same
// form, or headings would overrun their columns.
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

// Keeps the width between 1 and 16 bytes. The lower bound also keeps hexDumpRule long enough for
// its cross at index 4, and the upper one keeps hexDumpHeading within the constant text.
int dumpWidth(int bytes) { return std::clamp(bytes, 1, kHexRowBytes); }

}  // namespace

std::string hexDumpHeading(int bytes) {
    // Six characters of lead and three per byte: 16 bytes give 54 characters, the whole constant,
    // and 4 bytes give 18, ending behind the column "3".
    return std::string(kHexHeading, static_cast<size_t>(dumpWidth(bytes) * 3 + 6));
}

std::string hexDumpRule(int bytes) {
    std::string rule(static_cast<size_t>(dumpWidth(bytes) * 3 + 5), kRuleLine);
    // Index 4 is where the heading text has its vertical bar. The shortest rule, for one byte, has
    // 8 characters, so the index exists.
    rule[4] = kRuleCross;
    return rule;
}

// Bytes behind the sixteenth are ignored, and a shorter row simply ends after its last byte;
// drawLine pads it with blanks. An empty span leaves the row number and the bar.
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
        // The remainder keeps the number at two digits, so this suffix is 16 characters long for
        // every device. fitWindow subtracts exactly that length, so a change to the wording must
        // be carried over there.
        std::snprintf(text, sizeof text, " ( Device : %02u )", static_cast<unsigned>(number % 100));
        title += text;
    }
    return title;
}

namespace {

int columnCount(const TableContext& table) {
    return table.layout.size() < kLayoutHeadWords ? 0 : std::min<int>(table.layout[0] & 0xFF, kTableMaxColumns);
}

// Columns count from 1, and the flag sits in the heading word, the second of the triple. For
// column 2 the index is 3 + 3 + 1 = 7, which in the I/O device table is 12 with the collapsible
// flag. A column outside the layout counts as not collapsible.
bool mayCollapse(const TableContext& table, int column) {
    const size_t at = kLayoutHeadWords + 3 * static_cast<size_t>(column - 1) + 1;
    return at < table.layout.size() && (table.layout[at] & kColumnCollapsible) != 0;
}

// Column 1 is bit 0 and column 10 is 0x200. The column must be at least 1, since the key column 0
// has no bit; callers check this first.
uint16_t columnBit(int column) { return static_cast<uint16_t>(1u << (column - 1)); }

// A collapsed column still takes one character, so its border remains visible and the columns
// behind it start one place further right, not at the same place.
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
    // sizeLimit packs two bytes, the height limit above and the width limit below. With a height
    // of 20 and 30 lines this gives 18 rows; with an empty line range the outer maximum still
    // leaves 1.
    const int limit = (view.sizeLimit >> 8) - 2;
    view.rows = static_cast<int16_t>(std::max(1, std::min(limit, view.endLine - view.firstLine)));
}

}  // namespace

// Makes the cursor's column visible by choosing which columns are collapsed. It opens that column,
// collapses columns from the left until the column starts inside the window, then gives spare room
// back. Returns true only if the set of collapsed columns changed. The widths must come from an
// earlier build, and contentWidth, fitWidth and editableColumns from fitWindow.
bool fitColumnsToCursor(TableContext& table, BusView& view, int column) {
    const int count = columnCount(table);
    if (column < 1 || column > count) return false;
    // Shifting away the columns left of the cursor leaves zero when nothing from here rightwards
    // can be edited, and then the view is left as it is.
    if ((table.editableColumns >> (column - 1)) == 0) return false;
    // Everything fits and nothing is collapsed, so no choice is needed. The width is put back
    // because an earlier call may have set it for a different column.
    if (table.collapsedColumns == 0 && view.contentWidth <= view.fitWidth) {
        view.width = view.fitWidth;
        return false;
    }
    const uint16_t before = table.collapsedColumns;
    uint16_t mask = static_cast<uint16_t>(before & ~columnBit(column));
    for (;;) {
        int left = 0;
        for (int c = 1; c < column; ++c) left += shownWidth(table, mask, c);
        // Example with a fit width of 40, the cursor on column 4 and widths 20, 15 and 10 before
        // it: 45 is too much, so column 1 is collapsed, leaving 1 + 15 + 10 = 26, and the loop
        // ends. The window width then becomes that part plus all columns from the cursor on, cut
        // to the width limit.
        if (left < view.fitWidth) {
            int right = 0;
            for (int c = column; c <= count; ++c) right += shownWidth(table, mask, c);
            view.width = static_cast<int16_t>(std::min(left + right, view.sizeLimit & 0xFF));
            break;
        }
        int next = 0;
        for (int c = 1; c < column && next == 0; ++c)
            if (mayCollapse(table, c) && !(mask & columnBit(c))) next = c;
        // Nothing left of the cursor can be collapsed any more. The loop has to end here even
        // though the column still starts too far right, and view.width keeps its former value.
        if (next == 0) break;
        mask |= columnBit(next);
    }
    if (mask == before) return false;
    // Room left over goes to collapsed columns from the cursor rightwards,
    // then to those left of it while each still fits.
    int total = totalWidth(table, mask);
    // The total is tested before a column is opened, not after. With a total of 38, a fit width of
    // 40 and a column 13 wide, the column is opened and the total becomes 50, after which the loop
    // stops. The loop to the left is stricter: it tests the grown total and stops at the first
    // column that does not fit.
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
    // Giving room back may have reopened just what was collapsed above. The picture is then the
    // old one, and a redraw would be wasted.
    if (mask == before) return false;
    table.collapsedColumns = mask;
    // Without the shown flag drawable() refuses all output, so nothing is drawn with the new
    // widths into the old window until the flag is set again.
    view.style &= static_cast<uint16_t>(~kViewShown);
    refitRows(view);
    return true;
}

// ---------------------------------------------------------------------------
// The table renderer
// ---------------------------------------------------------------------------

namespace {

constexpr int kKeyColumnWidth = 11;
constexpr int kFormMinimumWidth = 10;
constexpr int kMaxWindowWidth = 79;
constexpr int kScreenColumns = 80;
constexpr int kTableContentRow = 3;  // frame, heading, rule
constexpr int kFormContentRow = 1;
// Set in tableNumber once the cursor has been placed, so that a rebuild leaves the cursor where
// the user moved it. The device number is read from the low seven bits and is not disturbed.
constexpr uint16_t kPlacedBit = 0x4000;
constexpr uint16_t kErrorStackField = 108;  // the key field of the error-stack view
constexpr uint16_t kHeadingEnd = 9;   // field code of a heading line without value
constexpr char kFrame[] = "\xB3";
constexpr char kCross = '\xC5';
constexpr char kRule = '\xC4';

// The content holds little-endian words read byte by byte, so the buffer needs no alignment. An
// index outside it, or a missing buffer, reads as 0, which a caller cannot tell from a stored 0.
uint16_t contentWord(const TableContext& table, int index) {
    const BusView& view = *table.view;
    if (view.content == nullptr || index < 0 || 2 * index + 1 >= table.contentBytes) return 0;
    return static_cast<uint16_t>(view.content[2 * index] | (view.content[2 * index + 1] << 8));
}

// Writes nothing and returns false when the word would not fit whole. appendLine relies on this to
// notice a full content area.
bool setContentWord(TableContext& table, int index, uint16_t value) {
    BusView& view = *table.view;
    if (view.content == nullptr || index < 0 || 2 * index + 1 >= table.contentBytes) return false;
    view.content[2 * index] = static_cast<uint8_t>(value);
    view.content[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool isForm(const TableContext& table) { return (table.view->style & kViewFormLayout) != 0; }

int dataColumns(const TableContext& table) {
    return table.layout.size() < kLayoutHeadWords ? 0 : std::min<int>(table.layout[0] & 0xFF, kTableMaxColumns);
}

// Word k (0 minimum width, 1 heading word, 2 field word) of data column c.
uint16_t columnWord(const TableContext& table, int column, int k) {
    const size_t at = kLayoutHeadWords + 3 * static_cast<size_t>(column - 1) + static_cast<size_t>(k);
    return at < table.layout.size() ? table.layout[at] : 0;
}

// Column 0 means the key field in the third head word. The mask removes the editable flag, so the
// result can be compared with plain field codes.
uint16_t columnField(const TableContext& table, int column) {
    return column == 0 ? static_cast<uint16_t>(table.layout.size() >= kLayoutHeadWords ? table.layout[2] & 0xFF : 0)
                       : static_cast<uint16_t>(columnWord(table, column, 2) & 0xFF);
}

std::string headingText(const TableContext& table, int column, bool shortForm) {
    const uint16_t index = static_cast<uint16_t>(columnWord(table, column, 1) & 0xFF);
    if (index == 0) return {};
    return tabtxt(shortForm ? shortHeading(index) : index);
}

int keyListWords(const TableContext& table) {
    const int used = contentWord(table, 0);
    return std::clamp(used, 2, table.contentBytes / 2);
}

// Message 900 once for one build of the line table.  Drawing a line
// formats its cells again and cuts them as the build did, which has
// reported already: it reports nothing.
struct RoomReport {
    // A silent report starts as already shown, so the call operator never reaches showMessage.
    explicit RoomReport(bool silent = false) : shown(silent) {}
    bool shown;
    void operator()() {
        if (!shown) showMessage(kMsgLine, msg::kNoMemory);
        shown = true;
    }
};

// Moves the model's text area of the forms 10000 bytes behind the free
// pointer when it lies below it, where the model has that room.
void moveFormTextArea(TableContext& table, RoomReport& noRoom) {
    if (table.model == nullptr) return;
    BusConfigModel& model = *table.model;
    constexpr uint32_t kBehind = 10000;
    // An area already behind the free pointer stays put, so repeated calls during one build keep
    // the texts written so far.
    if (model.header(ModelWord::TextAreaOffset) >= model.freePointer()) return;
    const uint32_t at = model.freePointer() + kBehind;
    // The offset is stored in a 16-bit header word, hence the first limit. On failure the old
    // offset is kept.
    if (at >= 0xFFFF || at >= model.capacity()) {
        noRoom();
        return;
    }
    model.setHeader(ModelWord::TextAreaOffset, static_cast<uint16_t>(at));
    // The area is new, so its fill count starts again at 0; texts in the old place no longer
    // count.
    model.setHeader(ModelWord::TextAreaUsed, 0);
}

// Prepares the device cursor for the field of a column of the entry whose
// key pair is (entry, second).
void prepareCursor(TableContext& table, uint16_t field, uint16_t entry, uint16_t second, RoomReport& noRoom) {
    // Called first with the key field and then with each column's field, and this order matters:
    // the key field selects the device or prepares a page, and the columns are formatted from the
    // cursor it leaves.
    if (table.session == nullptr || table.session->cursor == nullptr || table.model == nullptr) return;
    DeviceCursor& cursor = *table.session->cursor;
    BusConfigModel& model = *table.model;
    switch (field) {
        case 3:
        case 5:
        case 6:
        case 43:
        case 115:
        case 116:
        // These fields work on a form number taken from the entry word, so no device is selected
        // for them. For all other fields it is cleared below, so that no number from the previous
        // column stays in the cursor.
        case 117: cursor.formNumber = entry & 0x7F; return;
        default: break;
    }
    cursor.formNumber = 0;
    switch (field) {
        case 42:
        case 44:
        case 45:
        case 46:
        case 126:
        case 127: selectDevice(0, second, cursor, model); break;
        case 49:
        case 50: {
            if (field == 50) moveFormTextArea(table, noRoom);
            // The bus load and reminder pages belong to the management device named in the model
            // header. Their key list has no pairs, so entry and second are 0 here and cannot name
            // a device.
            selectDevice(0, model.header(ModelWord::ManagementDevice), cursor, model);
            std::vector<uint8_t> workArea(kBusLoadWorkBytes, 0);
            bus_last(workArea.data(), cursor, model);
            if (field == 50) udevice_xxxx(0x305, cursor);  // the reminder lines
            break;
        }
        case 36:
            // The alarm page writes its own lines behind the key list.
            moveFormTextArea(table, noRoom);
            // buildLineTable sets firstLine only at its end, but the alarm lines are made now, so
            // their start must be known before the call. The build later takes endLine back from
            // the view.
            if (table.view != nullptr) table.view->firstLine = static_cast<int16_t>(keyListWords(table) / 2);
            editBusAlarms(8, cursor);
            break;
        case 39: moveFormTextArea(table, noRoom); break;
        case 60:
            moveFormTextArea(table, noRoom);
            // This page has no pairs either; the device address is part of the table kind.
            selectDevice(0, table.tableKind & kAddressBits, cursor, model);
            udevice_xxxx(0x105, cursor);  // the device error text
            break;
        default: break;
    }
}

// The cells of one entry, formatted into cellText one after the other.
struct EntryCells {
    // Both arrays are indexed by column number, so slot 0 stays free. The offsets point into
    // table.cellText, which the next formatEntry fills again from the start, so a result must be
    // used before the next call.
    std::array<uint16_t, kTableMaxColumns + 1> offset{};
    std::array<uint16_t, kTableMaxColumns + 1> length{};
    int pieces = 1;  // the most lines of any cell
};

// A text that would pass the cell area ends at its last whole line or
// entry: wrapped texts lose their last lines, plain ones end behind their
// last "," that fits.
uint16_t fitCellText(uint8_t* text, uint16_t length, uint16_t room) {
    // Returns the length to keep and may change the text in place. 0 means that nothing usable
    // fits and the cell stays empty.
    if (length <= room) return length;
    if (room == 0) return 0;
    // A first byte from 1 to 31 marks a wrapped text. That byte is the size of a table of pairs,
    // length and column, two bytes per line, with the text behind it. A first byte of 4 thus means
    // two lines and text from index 5.
    if (text[0] < 32 && text[0] != 0) {
        int lines = text[0] / 2;
        while (lines > 0) {
            // The text of the first `lines` lines ends where their last piece ends.
            uint32_t end = 0;
            uint32_t position = 1u + text[0];
            for (int k = 0; k < lines; ++k) {
                const int indent = std::max(0, text[2 + 2 * k] - kWrapFirstColumn);
                position += static_cast<uint32_t>(indent);
                end = position + text[1 + 2 * k];
                position = end;
            }
            // Dropping lines also removes their pairs, so the test uses the size after the table
            // has shrunk. Two lines of 5 and 3 characters without indent end at 13. With room for
            // 11, one line ends at 10, less 2 for the dropped pair is 8, and that fits.
            if (end - static_cast<uint32_t>(text[0] - 2 * lines) <= room) break;
            --lines;
        }
        if (lines == 0) return 0;
        const int dropped = text[0] - 2 * lines;
        // Closes the gap left by the dropped pairs, so that the text again starts right behind the
        // table as cellPiece expects. The length returned may cover remains of dropped lines, but
        // no pair refers to them.
        std::memmove(text + 1 + 2 * lines, text + 1 + text[0], length - 1u - text[0]);
        text[0] = static_cast<uint8_t>(2 * lines);
        return static_cast<uint16_t>(std::min<int>(room, length - dropped));
    }
    uint16_t end = 0;
    // Finds the last comma inside the room and cuts in front of it: "12,34,56" with room for 7
    // keeps "12,34". A text without a comma gives 0, as a number cut in the middle would read as a
    // different one.
    for (uint16_t i = 0; i < room; ++i)
        if (text[i] == ',') end = i;
    return end;
}

// Formats the cells of one entry into table.cellText, one behind the other, and returns where each
// lies. keyWord is the word index of the entry's key pair in the content, 0 for none. A nonzero
// onlyColumn limits the result to one column, which spares a form from formatting the whole page
// for each line drawn.
EntryCells formatEntry(TableContext& table, int keyWord, int onlyColumn, RoomReport& noRoom) {
    EntryCells cells;
    // A form without entries (keyWord 0) has no key pair.
    const uint16_t entry = keyWord >= 2 ? contentWord(table, keyWord) : 0;
    const uint16_t second = keyWord >= 2 ? contentWord(table, keyWord + 1) : 0;
    prepareCursor(table, columnField(table, 0), entry, second, noRoom);
    if (table.session == nullptr || table.session->cursor == nullptr) return cells;
    DeviceCursor& cursor = *table.session->cursor;
    uint16_t used = 0;
    for (int c = 1; c <= dataColumns(table); ++c) {
        const uint16_t field = columnField(table, c);
        cells.offset[static_cast<size_t>(c)] = used;
        // Field 116 is formatted even when another column is wanted. Its text is then dropped by
        // the second test below, so what counts is the state the call leaves in the cursor for the
        // columns after it.
        if (onlyColumn != 0 && c != onlyColumn && field != 116) continue;
        prepareCursor(table, field, entry, second, noRoom);
        // These columns have no cell text: heading lines take their text from the layout, and the
        // hex dumps read the session's bytes. Their length stays 0.
        if (field == 0 || field == kHeadingEnd || field == 51 || field == 53) continue;
        formatDeviceField(table.cellWidth[static_cast<size_t>(c - 1)], field, cursor);
        if (onlyColumn != 0 && c != onlyColumn) continue;
        uint16_t length = std::min<uint16_t>(cursor.textLength, static_cast<uint16_t>(cursor.textBuffer.size()));
        // A plain text ends at its first zero byte even if the cursor reports more. A wrapped one
        // is not searched, since the pairs at its start are numbers and not characters.
        if (length > 0 && cursor.textBuffer[0] >= 32) {
            const auto* end = static_cast<const uint8_t*>(std::memchr(cursor.textBuffer.data(), 0, length));
            if (end != nullptr) length = static_cast<uint16_t>(end - cursor.textBuffer.data());
        }
        // The room shrinks with each column, so a long early cell can leave later ones empty.
        // Without a cell area the room is 0, and every cell with text is reported and dropped,
        // which keeps the copy below from running.
        const uint16_t room = static_cast<uint16_t>(table.cellText == nullptr ? 0 : table.cellTextBytes - used);
        if (length > room) {
            noRoom();
            length = fitCellText(cursor.textBuffer.data(), length, room);
        }
        if (length > 0) std::memcpy(table.cellText + used, cursor.textBuffer.data(), length);
        cells.length[static_cast<size_t>(c)] = length;
        used = static_cast<uint16_t>(used + length);
        // The tallest cell decides how many lines the entry takes in a table; the shorter cells
        // show blanks on the remaining lines.
        cells.pieces = std::max(cells.pieces, cellLines(table.cellText + cells.offset[static_cast<size_t>(c)], length));
    }
    for (size_t c = 0; c < cells.length.size(); ++c) table.cellLength[c] = cells.length[c];
    return cells;
}

// The widest piece of a cell as it shows.
int cellDisplayWidth(const uint8_t* cell, uint16_t length) {
    if (length == 0) return 0;
    if (cell[0] >= 32) return length;
    int widest = 0;
    const int lines = cellLines(cell, length);
    for (int k = 0; k < lines; ++k) {
        const uint32_t piece = cellPiece(0, k == 0 ? kLineFirstPiece : kLineNextPiece, static_cast<uint16_t>(k), cell);
        widest = std::max<int>(widest, static_cast<int>(piece >> 16));
    }
    return widest;
}

// The text of a cell piece for a line of the given type.
std::string pieceText(const TableContext& table, const EntryCells& cells, int column, uint16_t lineType,
                      uint16_t value) {
    const uint16_t length = cells.length[static_cast<size_t>(column)];
    if (length == 0 || table.cellText == nullptr) return {};
    const uint16_t offset = cells.offset[static_cast<size_t>(column)];
    const uint8_t head = table.cellText[offset];
    // Tests that the table of pairs lies inside the cell before cellPiece reads it, since
    // cellPiece has no length to check against. A first byte of 4 needs at least 5 bytes.
    if (head < 32 && 1 + std::min<int>(head, 2 * kWrapMaxLines) > length) return {};
    const uint32_t piece = cellPiece(offset, lineType, value, table.cellText);
    if (piece == kCellPlain) return {reinterpret_cast<const char*>(table.cellText + offset), length};
    const uint32_t at = piece & 0xFFFF;
    const uint32_t size = piece >> 16;
    if (at + size > static_cast<uint32_t>(offset) + length) return {};
    return {reinterpret_cast<const char*>(table.cellText + at), size};
}

// Overwrites without shifting what is already there and fills any gap with blanks. Text placed
// later wins where two overlap.
void place(std::string& line, size_t at, const std::string& text) {
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

// Text column of data column c in a table line: behind the frame, a blank
// and the columns before it.
int textColumn(const TableContext& table, int column) {
    // With effective widths of 11 and 15 the texts start at 2, 13 and 28. The sums use the
    // effective widths, so collapsed columns count as 1, and the same function places headings and
    // cells in line with each other.
    int at = 2;
    for (int c = 1; c < column; ++c) at += table.effectiveWidth[static_cast<size_t>(c - 1)];
    return at;
}

// A line of the line table: its descriptor and value.
struct Line {
    // The top four bits are the line type. In a table the low twelve bits are the word index of
    // the entry's key pair; in a form the low byte is the column number.
    uint16_t descriptor = 0;
    // Its meaning depends on the type: the piece number in the low byte for continuation lines,
    // with the line count above it; offset, text index or dump data for special lines.
    uint16_t value = 0;
};

// Hides where the lines are kept: in the error stack's own table when one is attached, else in the
// view's content. A line outside either gives zeros.
Line lineAt(const TableContext& table, int line) {
    if (table.outsideLines != nullptr) {
        if (line < 0 || 2 * line + 1 >= table.outsideLineWords) return {};
        return {table.outsideLines[2 * line], table.outsideLines[2 * line + 1]};
    }
    return {contentWord(table, 2 * line), contentWord(table, 2 * line + 1)};
}

std::string specialLine(TableContext& table, const Line& l);

std::string composeTableLine(TableContext& table, int line, std::vector<std::pair<int, int>>* cellSpans) {
    const Line l = lineAt(table, line);
    const uint16_t type = l.descriptor & 0xF000;
    if (type == kLineSpecial) return specialLine(table, l);
    std::string text = kFrame;
    text += ' ';
    if (type != kLineEntry && type != kLineFirstPiece && type != kLineNextPiece) return text;
    RoomReport noRoom(true);
    const EntryCells cells = formatEntry(table, l.descriptor & 0xFFF, 0, noRoom);
    for (int c = 1; c <= dataColumns(table); ++c) {
        const int at = textColumn(table, c);
        // The span is stored before the collapsed test, so there is one for every column and
        // drawLine can index the list with the column number less 1.
        if (cellSpans != nullptr)
            cellSpans->emplace_back(at, table.effectiveWidth[static_cast<size_t>(c - 1)]);
        if (table.collapsedColumns & columnBit(c)) continue;
        place(text, static_cast<size_t>(at), pieceText(table, cells, c, type, l.value));
    }
    return text;
}

// The data of a hex dump: the request data (field 51) up to the send
// length, or the reply (field 53) up to the last reply length; never more
// than the field's bytes.
std::span<const uint8_t> dumpBytes(TableContext& table, bool reply) {
    if (table.session == nullptr || table.session->cursor == nullptr) return {};
    const BusSession& session = *table.session;
    const auto bytes = fieldValuePointer(reply ? 53 : 51, *session.cursor);
    return {bytes.data(), std::min<size_t>(bytes.size(), reply ? session.replyLength : session.sendLength)};
}

std::string specialLine(TableContext& table, const Line& l) {
    std::string text = kFrame;
    text += ' ';
    // The mask drops the low byte, which holds the column or, for cursor texts, the length, so
    // that the bits between decide the kind.
    switch (l.descriptor & 0x7F00) {
        case kLineFormText & 0x7F00: {
            if (table.model == nullptr) break;
            const BusConfigModel& model = *table.model;
            // The line's value is an offset inside the text area, whose start comes from the model
            // header. The text ends at its zero byte or after 200 bytes, whichever comes first.
            const uint32_t at = static_cast<uint32_t>(model.header(ModelWord::TextAreaOffset)) + l.value;
            const auto bytes = model.span(at, 200);
            const auto* end = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
            text.append(reinterpret_cast<const char*>(bytes.data()),
                        end != nullptr ? static_cast<size_t>(end - bytes.data()) : bytes.size());
            break;
        }
        case kLineTabText & 0x7F00: text += tabtxt(l.value); break;
        case kLineHexHeading & 0x7F00: text += hexDumpHeading(l.value); break;
        case kLineHexRule & 0x7F00: text += hexDumpRule(l.value); break;
        case kLineHexRow & 0x7F00: {
            const auto bytes = dumpBytes(table, (l.value & kHexRowReply) != 0);
            // The value holds the row number above, the reply flag, and the byte count in five
            // bits, since a full row of 16 needs the fifth. For 20 bytes the second row has row 1
            // and count 4, and starts at byte 16. The session's length may have shrunk since the
            // build, so the count is cut again, down to 0 if need be.
            const size_t from = static_cast<size_t>(l.value >> 8) * kHexRowBytes;
            const size_t count = l.value & 0x1F;
            const size_t shown = from < bytes.size() ? std::min(count, bytes.size() - from) : 0;
            text += hexDumpRow(l.value >> 8, bytes.subspan(from < bytes.size() ? from : bytes.size(), shown));
            break;
        }
        case kLineCursorText & 0x7F00: {
            // Lines of the decoded error stack point into its own text, not the cursor's. In both
            // cases the low byte of the descriptor is the length and the low 15 bits of the value
            // are the offset, and text is cut at the end of its buffer.
            if (table.outsideText != nullptr) {
                const size_t at = l.value & 0x7FFF;
                if (at >= table.outsideTextBytes) break;
                text.append(table.outsideText + at, std::min<size_t>(l.descriptor & 0xFF, table.outsideTextBytes - at));
                break;
            }
            if (table.session == nullptr || table.session->cursor == nullptr) break;
            const auto buffer = table.session->cursor->textBuffer;
            const size_t at = l.value & 0x7FFF;
            if (at >= buffer.size()) break;
            const size_t count = std::min<size_t>(l.descriptor & 0xFF, buffer.size() - at);
            text.append(reinterpret_cast<const char*>(buffer.data() + at), count);
            break;
        }
        default: break;
    }
    return text;
}

// A heading line of a form (field code 9): "0" its text centred in a rule,
// "1" a rule with the text behind the label column, "2" the text at column
// 2 of a blank line.
std::string headingLine(const TableContext& table, int column) {
    const std::string heading = headingText(table, column, false);
    // The two characters left out are the frame columns. The heading is laid over a rule of this
    // length, so a text that is too long is cut and cannot reach the right frame.
    const int inner = std::max(table.view->width - 2, 0);
    std::string text = kFrame;
    const std::string rest = heading.empty() ? std::string() : heading.substr(1);
    const char mode = heading.empty() ? '0' : heading[0];
    if (mode == '2') {
        text += ' ';
        text += rest;
        return text;
    }
    std::string rule(static_cast<size_t>(inner), kRule);
    if (mode == '1') {
        // The frame character in front adds one, so the text starts at labelWidth + 3, the same
        // column in which renderFormLine puts the values.
        const size_t at = static_cast<size_t>(std::min<int>(table.labelWidth + 2, inner));
        if (at < rule.size()) rule.replace(at, std::min(rest.size(), rule.size() - at), rest, 0, rule.size() - at);
    } else if (!rest.empty()) {
        // A text of 10 in an inner width of 40 starts at 15. An empty heading leaves the rule
        // unbroken, and a first character other than 1 or 2 is treated like 0.
        const int at = std::max(0, (inner - static_cast<int>(rest.size())) / 2);
        if (static_cast<size_t>(at) < rule.size())
            rule.replace(static_cast<size_t>(at), std::min(rest.size(), rule.size() - static_cast<size_t>(at)), rest, 0,
                         rule.size() - static_cast<size_t>(at));
    }
    return text + rule;
}

}  // namespace

// Counts the lines a formatted cell takes, at least 1, so an empty cell still gets its line. A
// first byte of 6 stands for three lines if the cell has the 7 bytes that its table needs;
// otherwise it counts as a single line.
int cellLines(const uint8_t* cell, uint16_t length) {
    if (cell == nullptr || length == 0 || cell[0] >= 32) return 1;
    const int lines = std::min<int>(cell[0] / 2, kWrapMaxLines);
    if (1 + 2 * lines > length) return 1;
    return std::max(lines, 1);
}

// Returns the piece as its length in the upper 16 bits and its position in cellText in the lower.
// A plain cell gives kCellPlain for its first line and a bare offset, length 0, for later ones.
// The caller must know that the cell's table of pairs is complete.
uint32_t cellPiece(uint16_t offset, uint16_t lineType, uint16_t value, const uint8_t* cellText) {
    const uint8_t* cell = cellText + offset;
    const uint16_t type = lineType & 0xF000;
    if (cell[0] >= 32) return type == kLineNextPiece ? offset : kCellPlain;
    const int lines = std::min<int>(cell[0] / 2, kWrapMaxLines);
    const int k = type == kLineNextPiece ? (value & 0xFF) : 0;
    if (k >= lines) return offset;
    // Lines before the wanted one have to be walked, since only lengths and columns are stored. At
    // offset 10 with two lines of 5 and 3 characters, the second indented by 2, the text starts at
    // 15 and the second piece at 15 + 5 + 2 = 22. The indent is skipped because it is held in the
    // text as blanks.
    uint32_t position = offset + 1u + cell[0];
    for (int i = 0;; ++i) {
        position += static_cast<uint32_t>(std::max(0, cell[2 + 2 * i] - kWrapFirstColumn));
        if (i == k) break;
        position += cell[1 + 2 * i];
    }
    return (static_cast<uint32_t>(cell[1 + 2 * k]) << 16) | position;
}

std::string renderFormLine(int16_t line, TableContext& table) {
    const Line l = lineAt(table, line);
    const uint16_t type = l.descriptor & 0xF000;
    if (type == kLineSpecial) return specialLine(table, l);
    std::string text = kFrame;
    const int column = l.descriptor & 0xFF;
    if (type != kLineEntry && type != kLineFirstPiece && type != kLineNextPiece) return text;
    if (column < 1 || column > dataColumns(table)) return text;
    if (columnField(table, column) == kHeadingEnd) return headingLine(table, column);
    // With a longest heading of 10, labelWidth is 12: the label starts at 2, the colon stands at
    // 13 and the value at 15. Continuation lines repeat the colon but not the label.
    const int colon = 1 + table.labelWidth;
    if (type != kLineNextPiece) place(text, 2, headingText(table, column, false));
    place(text, static_cast<size_t>(colon), ":");
    RoomReport noRoom(true);
    // Uses the entry the build chose as current, so the form shows one device however many pairs
    // the key list has.
    const EntryCells cells = formatEntry(table, table.currentEntry, column, noRoom);
    place(text, static_cast<size_t>(colon + 2), pieceText(table, cells, column, type, l.value));
    return text;
}

namespace {

// words counts what has been added behind the key list. It advances only when both words were
// stored, so a line that was half written is not counted. The table can be full by its own limit
// or because the content area ends; both are reported, and false tells the caller to stop.
bool appendLine(TableContext& table, int& words, uint16_t descriptor, uint16_t value, RoomReport& noRoom) {
    const int at = keyListWords(table) + words;
    if (words + 2 > kLineTableMaxWords || !setContentWord(table, at, descriptor) ||
        !setContentWord(table, at + 1, value)) {
        noRoom();
        return false;
    }
    words += 2;
    return true;
}

void appendHexDump(TableContext& table, int& words, int column, bool reply, RoomReport& noRoom) {
    const size_t length = dumpBytes(table, reply).size();
    if (length == 0) return;
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(length, kHexRowBytes));
    const uint16_t low = static_cast<uint16_t>(column & 0xFF);
    // The dump begins with a title text, the heading and the rule. All three are left out when
    // there are no bytes, so an empty dump takes no space in the form. 20 bytes give these three
    // lines and two rows of 16 and 4.
    if (!appendLine(table, words, kLineTabText | low, 55, noRoom) ||
        !appendLine(table, words, kLineHexHeading | low, n, noRoom) ||
        !appendLine(table, words, kLineHexRule | low, n, noRoom))
        return;
    for (size_t row = 0; row * kHexRowBytes < length; ++row) {
        const size_t bytes = std::min<size_t>(kHexRowBytes, length - row * kHexRowBytes);
        const auto value = static_cast<uint16_t>((row << 8) | (reply ? kHexRowReply : 0) | bytes);
        if (!appendLine(table, words, kLineHexRow | low, value, noRoom)) return;
    }
}

// The decoded error stack of the device whose entry the table shows: the
// stack's own line table becomes the view's, its lines pointing into the
// decoded text.
void buildErrorStackLines(TableContext& table) {
    BusView& view = *table.view;
    if (table.session != nullptr) {
        // Always over this session's reply: the context outlives sessions.
        ukl_fstack(0, table.session, &view);
        ukl_fstack(kDecodeSelectedDevice, table.session, &view);
    }
    const BusErrorStack& stack = busSessionErrorStack();
    table.outsideLines = stack.lineTable;
    table.outsideLineWords = stack.lineTable != nullptr ? stack.lineWords : 0;
    table.outsideText = stack.output;
    table.outsideTextBytes = stack.output != nullptr && stack.end != nullptr
                                 ? static_cast<size_t>(static_cast<const uint8_t*>(stack.end) -
                                                       reinterpret_cast<const uint8_t*>(stack.output))
                                 : 0;
    view.contentWidth = static_cast<int16_t>(stack.lineWidth + 2);
    view.labelWidth = view.valueWidth = 0;
    // The view's lines begin at 1, so the first two words of the stack's table are not shown. With
    // no table endLine becomes 1 as well and the range is empty.
    view.firstLine = 1;
    view.endLine = static_cast<int16_t>(std::max<int>(table.outsideLineWords / 2, 1));
    // The cursor starts on the newest entry, the first line; a refresh
    // keeps it where it was as far as the lines reach.
    int16_t column = 0;
    int row = getViewCursor(&column, view);
    if (!(table.tableNumber & kPlacedBit)) row = view.firstLine;
    row = std::clamp(row, static_cast<int>(view.firstLine), std::max<int>(view.firstLine, view.endLine - 1));
    setViewCursor(static_cast<int16_t>(row), 0, view);
    table.tableNumber |= kPlacedBit;
}

// The table's lines are its view's content again.
void forgetOutsideLines(TableContext& table) {
    table.outsideLines = nullptr;
    table.outsideLineWords = 0;
    table.outsideText = nullptr;
    table.outsideTextBytes = 0;
}

// Turns the key list in the view's content into the line table behind it, measuring columns on the
// way. Order matters: the headings give starting widths and the cell formats, formatting the
// entries widens the columns, and only then are the widths copied and the line range set.
// fitWindow and all drawing depend on these results.
void buildLineTable(TableContext& table) {
    BusView& view = *table.view;
    forgetOutsideLines(table);
    RoomReport noRoom;
    // Every build opens all columns again; what fitColumnsToCursor collapsed is worked out anew.
    table.collapsedColumns = 0;
    table.labelWidth = table.valueWidth = 0;
    view.contentWidth = 0;
    view.contentRow = static_cast<int16_t>(isForm(table) ? kFormContentRow : kTableContentRow);
    table.cellShown.fill(0);
    table.cellLength.fill(0);
    if (columnField(table, 0) == kErrorStackField) {
        buildErrorStackLines(table);
        return;
    }
    const int keyWords = keyListWords(table);
    const int count = dataColumns(table);

    // The current entry: the key's address in the second word, else its low byte.
    const uint16_t key = contentWord(table, 1);
    int current = 0;
    // The first pass compares the full 12-bit address, the second just the low byte, so a weaker
    // match is taken only if no exact one exists. For key 0x123 an entry 0x023 can match in the
    // second pass alone. In kinds 0x1xxx the first pass also wants the entry's form number to
    // equal the table number.
    for (int pass = 0; pass < 2 && current == 0; ++pass) {
        for (int w = 2; w + 1 < keyWords; w += 2) {
            const uint16_t second = contentWord(table, w + 1);
            const bool match = pass == 0 ? (second & 0xFFF) == (key & 0xFFF) &&
                                               ((table.tableKind & 0xF000) != 0x1000 ||
                                                (contentWord(table, w) & 0x7F) == (table.tableNumber & 0x7F))
                                         : (second & 0xFF) == (key & 0xFF);
            if (match) {
                current = w;
                break;
            }
        }
    }
    // Without a match the first pair is used. If there are no pairs, current stays 0, which
    // formatEntry takes as a form without a key pair.
    if (current == 0 && keyWords > 2) current = 2;
    table.currentEntry = static_cast<uint16_t>(current);

    // Widths from the headings.
    int widestLabel = 0;
    for (int c = 1; c <= count; ++c) {
        const size_t i = static_cast<size_t>(c - 1);
        const int minimum = columnWord(table, c, 0);
        if (!isForm(table)) {
            const int heading = static_cast<int>(headingText(table, c, true).size());
            // A column starts three wider than its heading and may grow with its cells later. A
            // column without a heading starts at 1, the width of a collapsed one. The cell format
            // is separate: with a heading of 8 and a minimum of 10, cells are formatted for 10.
            table.columnWidth[i] = static_cast<uint16_t>(heading == 0 ? 1 : heading + 3);
            table.cellWidth[i] = static_cast<uint16_t>(std::max(minimum, heading));
        } else {
            const int heading = static_cast<int>(headingText(table, c, false).size());
            if (columnField(table, c) == kHeadingEnd) {
                // A heading line has no label, so it must not widen the label column. It only sets
                // a least content width.
                view.contentWidth = static_cast<int16_t>(std::max<int>(view.contentWidth, heading));
                table.columnWidth[i] = 0;
                table.cellWidth[i] = 0;
                continue;
            }
            table.columnWidth[i] = static_cast<uint16_t>(heading + 3);
            table.cellWidth[i] = static_cast<uint16_t>(std::max(minimum, kFormMinimumWidth));
            widestLabel = std::max(widestLabel, heading + 3);
        }
    }
    if (isForm(table)) table.labelWidth = static_cast<uint16_t>(std::max(widestLabel - 1, 0));

    int words = 0;
    if (!isForm(table)) {
        for (int w = 2; w + 1 < keyWords; w += 2) {
            const EntryCells cells = formatEntry(table, w, 0, noRoom);
            for (int c = 1; c <= count; ++c) {
                const size_t i = static_cast<size_t>(c - 1);
                const int shown = cellDisplayWidth(table.cellText + cells.offset[i + 1], cells.length[i + 1]);
                table.cellShown[i + 1] = static_cast<uint16_t>(shown);
                if (shown > 0)
                    table.columnWidth[i] = static_cast<uint16_t>(std::max<int>(table.columnWidth[i], shown + 3));
            }
            // The descriptor keeps the position of the key pair and no text. Cells are formatted
            // again when a line is drawn, so the key list must remain unchanged as long as the
            // line table is in use.
            const auto at = static_cast<uint16_t>(w & 0xFFF);
            if (cells.pieces <= 1) {
                if (!appendLine(table, words, kLineEntry | at, 0, noRoom)) break;
                continue;
            }
            // An entry at word 4 with three pieces gives three lines with the values 0x300, 0x301
            // and 0x302, all carrying 4 in the descriptor.
            if (!appendLine(table, words, kLineFirstPiece | at, static_cast<uint16_t>(cells.pieces << 8), noRoom)) break;
            for (int k = 1; k < cells.pieces; ++k)
                if (!appendLine(table, words, kLineNextPiece | at, static_cast<uint16_t>((cells.pieces << 8) | k),
                                noRoom))
                    break;
        }
    } else {
        // A form formats its entry once and turns columns into lines, one or more for each, where
        // a table turns entries into lines.
        const EntryCells cells = formatEntry(table, current, 0, noRoom);
        for (int c = 1; c <= count; ++c) {
            const uint16_t field = columnField(table, c);
            if (field == 51 || field == 53) {
                appendHexDump(table, words, c, field == 53, noRoom);
                continue;
            }
            const size_t i = static_cast<size_t>(c);
            const int lines = cellLines(table.cellText + cells.offset[i], cells.length[i]);
            const int shown = cellDisplayWidth(table.cellText + cells.offset[i], cells.length[i]);
            table.cellShown[i] = static_cast<uint16_t>(shown);
            if (field != kHeadingEnd)
                table.valueWidth = static_cast<uint16_t>(std::max<int>(table.valueWidth, shown + 4));
            const auto low = static_cast<uint16_t>(c);
            if (lines <= 1) {
                if (!appendLine(table, words, kLineEntry | low, field, noRoom)) break;
                continue;
            }
            if (!appendLine(table, words, kLineFirstPiece | low, static_cast<uint16_t>(lines - 1), noRoom)) break;
            for (int k = 1; k < lines; ++k)
                if (!appendLine(table, words, kLineNextPiece | low, static_cast<uint16_t>((lines << 8) | k), noRoom))
                    break;
        }
    }
    const bool alarmPage = columnField(table, 0) == 36;
    // The alarm lines were written during formatEntry above, which also reads the form's key
    // field, so their count is taken from endLine. With 2 key words and endLine 20 this gives 38
    // words, and the sum further down returns to 20.
    if (alarmPage) words = std::max(0, 2 * view.endLine - keyWords);
    for (int c = 1; c <= count; ++c)
        table.effectiveWidth[static_cast<size_t>(c - 1)] = table.columnWidth[static_cast<size_t>(c - 1)];
    view.labelWidth = static_cast<int16_t>(table.labelWidth);
    view.valueWidth = static_cast<int16_t>(table.valueWidth);
    view.firstLine = static_cast<int16_t>(keyWords / 2);
    view.endLine = static_cast<int16_t>((keyWords + words) / 2);
    // Only the first build places the cursor: in a table on the first line of the current entry,
    // in a form on its first line. Later builds leave it alone.
    if (!(table.tableNumber & kPlacedBit)) {
        int row = view.firstLine;
        if (!isForm(table)) {
            for (int line = view.firstLine; line < view.endLine; ++line) {
                if ((lineAt(table, line).descriptor & 0xFFF) == current) {
                    row = line;
                    break;
                }
            }
        }
        // The alarm page starts on its first alarm.
        setViewCursor(static_cast<int16_t>(alarmPage ? row + kAlarmCodeRow - 1 : row), alarmPage ? 1 : 0, view);
        table.tableNumber |= kPlacedBit;
    }
}

// Sets the window size from the widths of the last build. rowsOnly adapts the height and leaves
// columns, width and position as they are. For tables it also renews editableColumns, which
// fitColumnsToCursor tests first.
void fitWindow(TableContext& table, bool rowsOnly) {
    BusView& view = *table.view;
    refitRows(view);
    if (rowsOnly) return;
    const int count = dataColumns(table);
    int limitWidth = view.sizeLimit & 0xFF;
    if (!isForm(table)) {
        table.editableColumns = 0;
        for (int c = 1; c <= count; ++c) {
            const size_t i = static_cast<size_t>(c - 1);
            const bool collapsed = (table.collapsedColumns & columnBit(c)) != 0;
            table.effectiveWidth[i] = collapsed ? 1 : table.columnWidth[i];
            // A collapsed column cannot be edited, so its bit is left out even if the layout
            // allows editing.
            if (!collapsed && (columnWord(table, c, 2) & kColumnEditable))
                table.editableColumns |= columnBit(c);
        }
        int16_t column = 0;
        getViewCursor(&column, view);
        // The cursor must not stay in a column that is collapsed or cannot be edited; it goes back
        // to the key column.
        if (column < 1 || column > count || !(table.editableColumns & columnBit(column)))
            setViewCursor(kViewNoKey, 0, view);
        view.leftColumn = 0;
        const int total = totalWidth(table, table.collapsedColumns);
        const int width = std::min(total, kMaxWindowWidth);
        // A table too wide for its limit grows to the left. With a limit of 60 and a width of 70
        // the limit becomes 70 and a left edge at 30 moves to 20, so the right edge stays. The
        // left edge stops at 0.
        if (width > limitWidth) {
            const int excess = width - limitWidth;
            limitWidth = std::min(limitWidth + excess, kMaxWindowWidth);
            view.sizeLimit = static_cast<uint16_t>((view.sizeLimit & 0xFF00) | limitWidth);
            const int left = std::max((view.position & 0xFF) - excess, 0);
            view.position = static_cast<uint16_t>((view.position & 0xFF00) | left);
        }
        // width stops at 79 while contentWidth keeps the full total. That difference tells
        // fitColumnsToCursor that columns have to be collapsed.
        view.width = view.fitWidth = static_cast<int16_t>(width);
        view.contentWidth = static_cast<int16_t>(total);
        return;
    }
    int total = table.labelWidth + 1 + table.valueWidth;
    // The title counts with its column prefix; the device number's room
    // is the 20 added for a numbered title.
    const bool numbered = table.layout.size() > 0 && (table.layout[0] & kLayoutNumberedTitle);
    // The title was made with number 0 and includes the 16 characters of the device suffix. They
    // are taken off here and replaced by 20 in the next line, so the sum does not depend on the
    // number.
    const int titleLength = static_cast<int>(tableTitle(table.layout, 0).size()) - (numbered ? 16 : 0);
    total = std::max(total, titleLength + 4 + (numbered ? 20 : 0));
    total = std::max<int>(total, view.contentWidth);
    // Kinds 0x5xxx set their own width limit from the contents, up to the 255 that the low byte
    // can hold.
    if ((table.tableKind & 0xF000) == 0x5000) {
        limitWidth = std::min(total + 3, 0xFF);
        view.sizeLimit = static_cast<uint16_t>((view.sizeLimit & 0xFF00) | limitWidth);
    }
    int width = std::min(limitWidth, total + 2);
    if (width > kScreenColumns) width = 70;
    view.width = view.fitWidth = static_cast<int16_t>(width);
    view.contentWidth = static_cast<int16_t>(total);
    // Unless the view keeps its column, the form is set against the right edge of the screen: a
    // width of 50 starts at column 30.
    if (!(view.style & kViewKeepColumn))
        view.position = static_cast<uint16_t>((view.position & 0xFF00) | (kScreenColumns - width));
}

bool drawable(const BusView& view) {
    return g_busRepaint != 0 && (view.style & kViewShown) && view.window != kViewNoWindow;
}

void drawHeading(TableContext& table) {
    BusView& view = *table.view;
    if (!drawable(view)) return;
    const auto window = static_cast<int16_t>(view.window);
    const uint16_t frameColour = (view.style & kViewPassiveColours) ? g_colorEditorPassive : g_colorEditorActive;
    const std::string title = tableTitle(table.layout, table.tableNumber & 0x7F);
    std::array<char, 120> centred{};
    const int16_t at = centreTitle(view.width, centred, title.c_str());
    win_writeText(window, std::max<int16_t>(at, 0), 0, frameColour, centred.data());
    if (isForm(table)) return;
    std::string heading = kFrame;
    heading += ' ';
    // The rule covers the whole content and is cut to the window afterwards, so it scrolls
    // together with the heading. The minimum of 2 makes sure that index 0 exists.
    std::string rule(static_cast<size_t>(std::max<int>(view.contentWidth, 2)), kRule);
    rule[0] = '\xC3';
    for (int c = 1; c <= dataColumns(table); ++c) {
        const int at2 = textColumn(table, c);
        // The column border lies one place before the text. It is drawn for collapsed columns too,
        // whose heading is then left out.
        if (c > 1 && static_cast<size_t>(at2 - 1) < rule.size()) rule[static_cast<size_t>(at2 - 1)] = kCross;
        if (table.collapsedColumns & columnBit(c)) continue;
        place(heading, static_cast<size_t>(at2), headingText(table, c, true));
    }
    const size_t room = static_cast<size_t>(std::max(view.width - 1, 0));
    // Scrolls a line by leftColumn and pads it to the window, so that the blanks overwrite
    // whatever stood there before.
    const auto cut = [&](std::string text) {
        text = static_cast<size_t>(view.leftColumn) < text.size() ? text.substr(static_cast<size_t>(view.leftColumn)) : std::string();
        text.resize(room, ' ');
        return text;
    };
    win_writeText(window, 0, 1, kAttrWindow, cut(heading).c_str());
    std::string ruleLine = cut(rule);
    if (view.leftColumn == 0 && !ruleLine.empty()) ruleLine[0] = '\xC3';
    win_writeText(window, 0, 2, kAttrWindow, ruleLine.c_str());
}

void drawLine(TableContext& table, int line, bool highlighted) {
    BusView& view = *table.view;
    // Lines outside the visible range are dropped here, so callers may ask for any line.
    if (!drawable(view) || line < view.topLine || line >= view.bottomLine) return;
    std::vector<std::pair<int, int>> spans;
    std::string text = isForm(table) ? renderFormLine(static_cast<int16_t>(line), table)
                                     : composeTableLine(table, line, &spans);
    const size_t room = static_cast<size_t>(std::max(view.width - 1, 0));
    text = static_cast<size_t>(view.leftColumn) < text.size() ? text.substr(static_cast<size_t>(view.leftColumn)) : std::string();
    text.resize(room, ' ');
    // Scrolling may have cut off the frame, so it is put back into the first column.
    if (!text.empty()) text[0] = kFrame[0];
    const auto window = static_cast<int16_t>(view.window);
    const auto row = static_cast<int16_t>(line - view.topLine + view.contentRow);
    win_writeText(window, 0, row, kAttrWindow, text.c_str());
    // The highlight is written over the plain line just drawn. Drawing the line again without it
    // is therefore enough to remove it.
    if (!highlighted) return;
    int16_t column = 0;
    getViewCursor(&column, view);
    int from = 1;
    int width = static_cast<int>(room) - 1;
    if (isForm(table)) {
        // In a form the highlight starts behind the colon and runs to the end of the line; in a
        // table it covers the cursor's column, or the whole row for the key column 0.
        from = 2 + table.labelWidth;
        width = static_cast<int>(room) - from;
    } else if (column >= 1 && static_cast<size_t>(column) <= spans.size()) {
        // The span starts at the text, so one place less takes in the blank before it. Scrolling
        // may push the start out of the window, which the clamping below corrects.
        from = spans[static_cast<size_t>(column - 1)].first - 1 - view.leftColumn;
        width = spans[static_cast<size_t>(column - 1)].second;
    }
    from = std::clamp(from, 1, static_cast<int>(room));
    width = std::clamp(width, 0, static_cast<int>(room) - from);
    if (width > 0)
        win_writeText(window, static_cast<int16_t>(from), row, g_colorEditorActive,
                      text.substr(static_cast<size_t>(from), static_cast<size_t>(width)).c_str());
    win_setCursor(window, static_cast<int16_t>(from), row);
    if (view.helpNumber != 0) g_currentHelpNumber = view.helpNumber;
}

}  // namespace

// The single entry to the renderer. Build has to come before fit, and both before drawing.
// table.view must be set, else nothing happens. A request that is not listed draws the line given
// in row without highlight.
uint16_t renderTable(int16_t request, int16_t row, TableContext& table) {
    if (table.view == nullptr) return 0;
    BusView& view = *table.view;
    switch (request) {
        case kTableBuild: buildLineTable(table); return 0;
        case kTableFit: fitWindow(table, row == 1); return 0;
        case kTableHeading: drawHeading(table); return 0;
        case kViewUpdate: {
            // Here row is a packed cursor, not a line number. The answer goes into drawTo and
            // drawFrom, which otherwise hold the line range for kViewDrawLines, so that range must
            // be set again before the next drawing.
            const Line l = lineAt(table, unpackCursor(nullptr, static_cast<uint16_t>(row), view.style));
            view.drawTo = static_cast<int16_t>(l.descriptor);
            view.drawFrom = static_cast<int16_t>(l.value & 0xFFF);
            return 0;
        }
        case kViewDrawHighlight: drawLine(table, getViewCursor(nullptr, view), true); return 0;
        default: drawLine(table, row, false); return 0;
    }
}

// ---------------------------------------------------------------------------
// Table preparation and the handler
// ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kSideLogic = 0x400;
constexpr uint16_t kSideManagement = 0x800;
constexpr uint16_t kListWords = 200;

// Wraps a raw layout without copying it, so the words must outlive the table's use of them. The
// length comes from the column count, capped at the most columns a table can have.
std::span<const uint16_t> layoutAt(const void* pointer) {
    const auto* words = static_cast<const uint16_t*>(pointer);
    if (words == nullptr) return {};
    const size_t n = std::min<size_t>(words[0] & 0xFF, kTableMaxColumns);
    return {words, kLayoutHeadWords + 3 * n};
}

// Copies a list's entries into the key list as pairs (entry, 0).
bool spreadIntoPairs(const BusList& list, BusList& keys) {
    // A list with 5 and 9 becomes the pairs (5, 0) and (9, 0), because the build steps through the
    // key list two words at a time. When the room ends the list is left partly filled, and the
    // caller then empties it.
    keys.start(list.key());
    for (uint16_t i = 0; i < list.entries(); ++i) {
        if (!keys.append(list.entry(i)) || !keys.append(0)) {
            showMessage(kMsgLine, msg::kNoMemory);
            return false;
        }
    }
    return true;
}

void clearWindow(const BusView& view) {
    if (!drawable(view)) return;
    // Blanks the inside of the window only. Row 0 with the title is left out, as the heading is
    // drawn again right after this.
    const std::string blank(static_cast<size_t>(std::max(view.width - 2, 0)), ' ');
    for (int row = 1; row < view.rows + view.contentRow; ++row)
        win_writeText(static_cast<int16_t>(view.window), 1, static_cast<int16_t>(row), kAttrWindow, blank.c_str());
}

// The position test of a table: the key column always; a data column when
// it is editable (the columns are fitted to it); further right while an
// editable column lies there, else one column back.
uint16_t testTablePosition(TableContext& table, BusView& view) {
    if (view.endLine <= view.firstLine) return 0;
    int16_t column = 0;
    getViewCursor(&column, view);
    if (column == 0) return 0;
    const int count = dataColumns(table);
    bool editableAhead = false;
    for (int c = column; c <= count; ++c)
        if (columnWord(table, c, 2) & kColumnEditable) editableAhead = true;
    if (column > count || !editableAhead) return kPositionBackOneColumn;
    if (!(columnWord(table, column, 2) & kColumnEditable)) return kPositionNoColumnField;
    // This must come before the loop below, since it decides which columns are collapsed and so
    // can be edited. It still tests the editable columns of the previous state.
    fitColumnsToCursor(table, view, column);
    for (int c = 1; c <= count; ++c) {
        const bool collapsed = (table.collapsedColumns & columnBit(c)) != 0;
        if (!collapsed && (columnWord(table, c, 2) & kColumnEditable)) table.editableColumns |= columnBit(c);
        else table.editableColumns &= static_cast<uint16_t>(~columnBit(c));
    }
    return 0;
}

}  // namespace

namespace {

// A view with nothing to show keeps no lines of an earlier preparation.
uint16_t showNothing(BusList& keys, BusView& view) {
    // Emptying the key list and the line range together keeps the drawing code from reading old
    // words as lines. The 1 returned tells prepareTableView's caller that the view is not
    // prepared.
    keys.start(0);
    view.firstLine = view.endLine = 1;
    view.topLine = view.bottomLine = 1;
    view.rows = 1;
    return 1;
}

}  // namespace

// Fills the key list, chooses the layout and help number, then builds and fits the view. Returns 0
// when the view is ready and 1 when it has nothing to show or the kind is unknown. The key list
// must be complete before the build, because the line table is written directly behind it.
uint16_t prepareTableView(TableContext& table) {
    if (table.view == nullptr || table.model == nullptr || table.view->content == nullptr) return 1;
    BusView& view = *table.view;
    BusConfigModel& model = *table.model;
    forgetOutsideLines(table);
    // The list works directly on the view's content, so filling it destroys the former line table.
    // That is why the other list kinds are first gathered in a separate buffer.
    BusList keys({table.view->content, table.contentBytes});
    const uint16_t kind = table.tableKind;
    const bool form = (view.style & kViewFormLayout) != 0;
    std::array<uint8_t, 2 * kListWords> room{};
    BusList scratch(room);
    switch (kind & 0xF000) {
        case 0x2000:
        case 0x8000:
        case 0x9000:
        case 0xA000:
        case 0xB000: {
            const uint16_t selector = kind & 0xFFF;
            const uint16_t sideMode = buildDeviceSideList(selector, keys, model);
            const uint16_t high = kind & 0xF000;
            uint16_t help = help::kIoDeviceTable;
            table.layout = columnLayout(high);
            if (high == 0x8000 || high == 0x9000) help = help::kIoDeviceForm;
            // The management kind uses its own layout as a form only; as a table it shares the
            // logic device's.
            if (high == 0xA000 || (high == 0xB000 && !form)) {
                table.layout = columnLayout(0xA000);
                help = help::kLogicDeviceView;
            }
            if (high == 0xB000 && form) help = help::kManagementDeviceView;
            const bool logic = sideMode == kSideLogic || sideMode == kSideManagement;
            if (high == 0x2000 && form && !logic && (selector & kAddressBits) != 0 && table.session != nullptr &&
                table.session->cursor != nullptr) {
                DeviceCursor& cursor = *table.session->cursor;
                selectDevice(0, selector, cursor, model);
                // Cleared first, so that a pointer left from another device is not taken for this
                // one's layout. If the call sets none, layoutAt returns an empty span and the
                // common layout stays.
                cursor.formPointer = nullptr;
                udevice_xxxx(0x20C, cursor);
                const auto own = layoutAt(cursor.formPointer);
                if (!own.empty()) {
                    table.layout = own;
                    help = cursor.formNumber;
                }
            }
            if (high == 0x2000 && logic) {
                table.layout = columnLayout(0xA000);
                help = help::kLogicDeviceView;
                if (sideMode == kSideManagement && form) {
                    table.layout = columnLayout(0xB000);
                    help = help::kManagementDeviceView;
                }
            }
            view.helpNumber = help;
            break;
        }
        case 0x3000:
            buildBusList(0x510, kind & 0xFFF, model, scratch);
            if (scratch.entries() == 0 || !spreadIntoPairs(scratch, keys)) return showNothing(keys, view);
            table.layout = columnLayout(kind);
            break;
        case 0x4000:
            buildBusList(0x720, 0x7FFF, model, scratch);
            if (scratch.entries() == 0 || !spreadIntoPairs(scratch, keys)) return showNothing(keys, view);
            table.layout = columnLayout(kind);
            break;
        case 0x5000:
        case 0x6000:
            table.layout = columnLayout(kind);
            // Leaves before the key list is touched. These kinds have a key but no pairs, so the
            // build works with current entry 0.
            if (table.layout.empty()) return 1;
            keys.start(kind & 0xFFF);
            break;
        default: return 1;
    }
    renderTable(kTableBuild, 0, table);
    // The window is fitted only while the repaint state is exactly 1; otherwise the lines are
    // rebuilt and the window keeps its size.
    if (g_busRepaint == 1) renderTable(kTableFit, 0, table);
    return 0;
}

// Connects the view engine's requests to the preparation and the renderer. The context is the
// table; it is bound to the calling view on each request, since every function here reaches the
// view through it.
uint16_t tableViewHandler(BusView& view, int16_t request) {
    auto* table = static_cast<TableContext*>(view.context);
    if (table == nullptr) return 0;
    table->view = &view;
    switch (request) {
        case kViewPrepare:
            if (table->session != nullptr && table->session->cursor != nullptr)
                table->session->cursor->pendingToken = 0;
            // A failed preparation also returns 0. The engine can see the failure only by the
            // missing prepared flag.
            if (prepareTableView(*table) == 0) view.style |= kViewPrepared;
            return 0;
        case kViewUpdate:
        case kViewDrawHighlight: return renderTable(request, static_cast<int16_t>(view.cursor), *table);
        case kViewClear:
            clearWindow(view);
            return renderTable(kTableHeading, 0, *table);
        case kViewRemoveHighlight:
            // shownCursor is where the highlight was last drawn, which may differ from the present
            // cursor. That line is drawn plain again, and there is nothing to do if no highlight
            // was shown.
            if (view.shownCursor == kViewNoCursor) return 0;
            return renderTable(kTableDrawLine, unpackCursor(nullptr, view.shownCursor, view.style), *table);
        case kViewDrawLines:
            // drawTo itself is not drawn, as the range is half open.
            for (int line = view.drawFrom; line < view.drawTo; ++line)
                renderTable(kTableDrawLine, static_cast<int16_t>(line), *table);
            return 0;
        case kViewTestPosition:
            if (view.style & kViewFormLayout) return checkFormCursor(view);
            return testTablePosition(*table, view);
        default: return 0;
    }
}
