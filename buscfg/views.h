// The view engine of the bus configurator: every window of the configurator
// is a BusView whose handler draws its lines and says where the cursor may
// stand.  The engine opens and re-opens the window, reads one key per pass,
// moves the packed cursor over the positions the handler accepts, scrolls
// the window in place and draws the scroll marks in its right frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "buscfg/buscfg.h"

// Style bits of a BusView.
enum BusViewStyle : uint16_t {
    kViewShown = 0x0001,           // the window is open and shown
    kViewPrepared = 0x0002,        // the contents are prepared
    kViewHandlerMoves = 0x0004,    // the handler moves the cursor itself
    kViewIdlePolling = 0x0008,     // ten seconds without a key end the step
    kViewNoWidthFit = 0x0010,
    kViewRedraw = 0x0040,          // the next pass redraws all visible lines
    kViewDisplayOnly = 0x0100,     // a step reads no key and returns 3
    kViewPassiveRun = 0x0200,      // a passive refresh is running
    kViewPassiveColours = 0x0400,  // the window was opened in the passive colours
    kViewKeepTop = 0x0800,         // a reset keeps topLine; a move re-prepares
    kViewKeepsTab = 0x1000,        // Tab and Shift-Tab do not leave the view
    kViewPacked8 = 0x2000,         // the cursor is packed 8 + 8 bits
    kViewRedrawToo = 0x4000,       // also asks for a redraw
};

// Requests sent to a view's handler.
enum BusViewRequest : int16_t {
    kViewDrawHighlight = -1,
    kViewRemoveHighlight = -2,
    kViewTestPosition = -3,
    kViewDrawLines = -4,  // lines drawFrom .. drawTo - 1
    kViewClear = -5,
    kViewUpdate = -6,
    kViewPrepare = -8,
};

// Answers of kViewTestPosition.
enum BusViewPositionAnswer : uint16_t {
    kPositionNoRowField = 0x1,     // keep moving vertically
    kPositionNoColumnField = 0x2,  // keep moving horizontally
    kPositionTryAgain = 0x4,       // the contents changed
    kPositionBackOneColumn = 8,    // move back one column and stop
};

// Request bits of openView.
enum OpenViewRequest : uint16_t {
    kOpenAgain = 1,   // close the window (if any) and open it again
    kOpenReset = 2,   // reset the scrolling, normalise the cursor
    kOpenRedraw = 4,  // redraw all visible lines
    kOpenWindow = 8,  // open the window
};

inline constexpr uint16_t kViewNoWindow = 0x7FFF;
inline constexpr uint16_t kViewNoCursor = 0x7FFF;
inline constexpr int16_t kViewNoKey = 0x7FFF;
inline constexpr int16_t kViewIdleKey = 0x7FFE;

// Pass results of runViewStep besides a hotkey's command.
inline constexpr uint16_t kViewStepDone = 0;
inline constexpr uint16_t kViewStepNoWindow = 1;
inline constexpr uint16_t kViewStepLeft = 3;  // Tab left the view, or display only

// Classes of navigationClass.
enum ViewKeyClass : int16_t {
    kKeyClassLeft = 1,
    kKeyClassRight = 2,
    kKeyClassUp = 3,
    kKeyClassDown = 4,
    kKeyClassPage = 5,
    kKeyClassHomeEnd = 8,  // also no key
    kKeyClassTab = 9,
    kKeyClassFunction = 10,
    kKeyClassOther = 11,
};

uint16_t openView(uint16_t requests, BusView& view);
uint16_t runViewStep(BusView& view);
int16_t stepViewCursor(BusView& view);
void showViewPassive(uint16_t options, BusView& view);
int16_t navigationClass(const BusView& view);
int16_t clampViewRow(int16_t row, BusView& view);
// The packed cursor: with kViewPacked8 the column is the high byte and the
// row the low byte; otherwise the column is bits 10-15 and the row bits
// 0-9.  Values beyond a part's range are limited to it.
uint16_t packCursor(int16_t row, int16_t column, uint16_t style);
int16_t unpackCursor(int16_t* column, uint16_t packedCursor, uint16_t style);
int16_t getViewCursor(int16_t* column, const BusView& view);
// 0x7FFF for the row or the column keeps that part.
void setViewCursor(int16_t row, int16_t column, BusView& view);
void drawScrollMarks(BusView& view);
// Writes " text " with a terminating zero into out (the text cut where out
// is too small) and gives the start column of a centred title: (width -
// length) / 2, or width - length when that half is negative.
int16_t centreTitle(int16_t width, std::span<char> out, const char* text);

// The field editor's check of the cursor on a form line: 0 the cursor may
// stay, 1 move on, 2 or more a device page's check result.
uint16_t checkFormCursor(BusView& view);

// ---------------------------------------------------------------------------
// Table views
// ---------------------------------------------------------------------------

// Column layouts of the table views, one constant word table per table
// kind: word 0 the number of data columns n | kLayoutNumberedTitle |
// kLayoutErrorPrefix, word 1 the title's tabtxt index, word 2 the field
// word of the key column, then n triples (minimum width, heading word,
// field word).  A heading word is a tabtxt index, with kColumnCollapsible
// for a column that may be shown one character wide; a field word is a
// field code, with kColumnEditable for a column the cursor may stand on.
inline constexpr uint16_t kLayoutNumberedTitle = 0x100;  // " ( Device : nn )" follows the title
inline constexpr uint16_t kLayoutErrorPrefix = 0x200;    // "Class═══No.══P══" precedes it
inline constexpr uint16_t kColumnCollapsible = 0x100;
inline constexpr uint16_t kColumnEditable = 0x100;
inline constexpr int kLayoutHeadWords = 3;

// The layout of a table kind (the high nibble, and for 0x6000 the
// subtypes: 0x6100 .. 0x6140, 0x6200, or the low byte 207, 208, 209);
// empty for a kind without one.
std::span<const uint16_t> columnLayout(uint16_t tableKind);
// The short form of a heading in table headings: 129 for 9 ("Test
// pulses"), 130 for 11, 131 for 16, 128 for 25; other indices unchanged.
uint16_t shortHeading(uint16_t index);

// The lines of a hex dump in a form: the heading "Adr │ 0  1 ..." of n
// bytes (n x 3 + 6 characters), the rule below it (n x 3 + 5 "─" with "│"
// in the fifth place) and one row: its number as two hex digits, a blank,
// "│", then each byte as two hex digits and a blank.  n is 1..16.
std::string hexDumpHeading(int bytes);
std::string hexDumpRule(int bytes);
std::string hexDumpRow(int rowNumber, std::span<const uint8_t> bytes);
// The title of a table layout: the layout's title text, after the error
// stack's column prefix "Class═══No.══P══" and followed by " ( Device : nn )"
// with the number in two digits when the layout asks for them.
std::string tableTitle(std::span<const uint16_t> layout, uint16_t number);

inline constexpr int kTableMaxColumns = 16;
// A table's line table holds at most this many words (two per line).
inline constexpr int kLineTableMaxWords = 180;
// Bytes of a table view's content buffer unless the view says otherwise.
inline constexpr uint16_t kTableContentBytes = 400;

// Style bits of a table view.
inline constexpr uint16_t kViewFormLayout = 0x0010;  // one entry as label and value lines
inline constexpr uint16_t kViewKeepColumn = 0x0020;  // a form keeps its window column

// Line descriptors of the line table (high nibble) and the special lines
// of forms (bits 8-14; the low byte is the column, or a length).
inline constexpr uint16_t kLineEntry = 0x4000;
inline constexpr uint16_t kLineFirstPiece = 0x6000;
inline constexpr uint16_t kLineNextPiece = 0x7000;
inline constexpr uint16_t kLineSpecial = 0x5000;
inline constexpr uint16_t kLineFormText = 0x5200;
inline constexpr uint16_t kLineTabText = 0x5800;
inline constexpr uint16_t kLineHexHeading = 0x5900;
inline constexpr uint16_t kLineHexRule = 0x5A00;
inline constexpr uint16_t kLineHexRow = 0x5B00;
inline constexpr uint16_t kLineCursorText = 0x5C00;
inline constexpr uint16_t kHexRowReply = 0x80;  // a hex row of the reply data

// Requests of renderTable besides a line number.
inline constexpr int16_t kTableBuild = 0x43FF;
inline constexpr int16_t kTableFit = 0x23FF;
inline constexpr int16_t kTableHeading = 0x13FF;
inline constexpr int16_t kTableDrawLine = 0;  // draws line `row`

// The state of one table view.
struct TableContext {
    uint16_t tableKind = 0;          // high nibble the kind, low 12 bits an address or number
    uint16_t tableNumber = 0;        // bits 0-6 a number for the title; bit 14 the cursor is placed
    uint16_t collapsedColumns = 0;   // bit c: data column c + 1 is shown one character wide
    uint16_t editableColumns = 0;    // bit c: data column c + 1 is editable and not collapsed
    uint8_t* cellText = nullptr;
    uint16_t cellTextBytes = 0;      // room at cellText
    uint16_t contentBytes = kTableContentBytes;  // room of the view's content buffer
    uint16_t currentEntry = 0;       // content word of the current entry's key pair
    uint16_t labelWidth = 0;         // form layout: label and value widths
    uint16_t valueWidth = 0;
    BusConfigModel* model = nullptr;
    BusView* view = nullptr;
    std::span<const uint16_t> layout;
    BusSession* session = nullptr;
    std::array<uint16_t, kTableMaxColumns> columnWidth{};     // by data column - 1
    std::array<uint16_t, kTableMaxColumns> cellWidth{};
    std::array<uint16_t, kTableMaxColumns + 1> cellShown{};
    std::array<uint16_t, kTableMaxColumns> effectiveWidth{};
    std::array<uint16_t, kTableMaxColumns + 1> cellLength{};
    // A line table kept outside the view's content (the decoded error
    // stack): its words, and the text its 0x5C00 lines point into.  None
    // for every other table.
    const uint16_t* outsideLines = nullptr;
    uint16_t outsideLineWords = 0;
    const char* outsideText = nullptr;
    size_t outsideTextBytes = 0;
};

// Fits the columns of a table wider than its window to a cursor on data
// column `column` (1..16) when an editable column lies at or right of it:
// columns left of it that may collapse are collapsed until the cursor's
// column starts inside the window, and collapsed ones expanded again while
// they fit.  A changed mask re-opens the window (style 0x0001 cleared) and
// refits the rows.  True when the mask changed.
bool fitColumnsToCursor(TableContext& table, BusView& view, int column);

// The table renderer: kTableBuild builds the line table from the key list
// at the start of the view's content (row: unused); kTableFit fits the
// window to it (row 1: the rows only); kTableHeading draws the title and
// the column headings; kViewUpdate gives the line under the packed cursor
// `row` (drawTo its descriptor, drawFrom its value & 0xFFF); kViewDrawHighlight
// draws the cursor's line with its cell highlighted; any other value draws
// line `row`.  Writes into the content buffer and the cell text area stop
// at their room: what would not fit is left out and message 900 shown
// once per build.
uint16_t renderTable(int16_t request, int16_t row, TableContext& table);
// One line of a form as it stands in the window from column 0: the frame,
// the label and ":", and the value (or a rule, a heading, a hex dump line).
std::string renderFormLine(int16_t line, TableContext& table);
// The piece of a cell text at `offset` of cellText for a line of the given
// type (kLineEntry, kLineFirstPiece, kLineNextPiece with the piece number
// in the value's low byte): (length << 16) | offset of the piece's text,
// or kCellPlain for a single-line text on a first line.  A cell whose first
// byte is below 32 is wrapped: that byte is twice its line count, the
// (length, start column) pairs follow, then the text.
inline constexpr uint32_t kCellPlain = 0x7FFF;
uint32_t cellPiece(uint16_t offset, uint16_t lineType, uint16_t value, const uint8_t* cellText);
// The number of lines of a cell text: 1 for a plain one.
int cellLines(const uint8_t* cell, uint16_t length);
// Chooses the layout, the help number and the key list of a table view by
// its kind, builds its line table and, while the screen is drawn, fits the
// window.  1 when the view has nothing to show, else 0.
uint16_t prepareTableView(TableContext& table);
// The handler of the table views for the view engine.
uint16_t tableViewHandler(BusView& view, int16_t request);
