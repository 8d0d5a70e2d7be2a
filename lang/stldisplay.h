// The statement-list display of a program block: its rows drawn from the
// STL line table (statements, call boxes, segment rows, bracket depths,
// tags, long texts and the markers of faulty operands), its scrolling,
// the cursor that moves through it statement by statement, the editor's
// status line, and the two pieces of the STL editor the cursor needs: the
// insertion of an empty statement and the view record of Locate.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct LadderView;
struct SessionRecord;

// Draw modes of the display (low byte), and the bits beside them.
namespace stldraw {
inline constexpr uint16_t kEditor = 0;
inline constexpr uint16_t kWithoutParameterTags = 1;
inline constexpr uint16_t kDynamic = 2;           // colours from the status table
inline constexpr uint16_t kHighlightCurrent = 4;  // the current statement in the active colour
inline constexpr uint16_t kPlain = 5;
inline constexpr uint16_t kPrinting = 0x100;
inline constexpr uint16_t kLeftParameter = 0x200;   // writeStatementText: left side of a box
inline constexpr uint16_t kRightParameter = 0x400;  // right side
}  // namespace stldraw

// Operations of drawStlDisplay (low byte of the operation word).
namespace stlop {
inline constexpr uint16_t kRepaint = 0;
inline constexpr uint16_t kScrollForward = 1;
inline constexpr uint16_t kScrollBack = 2;
inline constexpr uint16_t kDrawRow = 3;
inline constexpr uint16_t kOpenGap = 4;
inline constexpr uint16_t kRepaintToo = 5;
inline constexpr uint16_t kCloseGap = 6;
inline constexpr uint16_t kBracketDepths = 7;
inline constexpr uint16_t kDrawFromRow = 8;
inline constexpr uint16_t kPrint = 9;
inline constexpr uint16_t kDrawRowShifted = 10;
}  // namespace stlop

// The width of the text of one statement that writeStatementText writes.
inline constexpr int kStatementTextWidth = 69;

// Runs a display operation on the window (see stlop).  The result is 1,
// 0 when the window's size cannot be read or the operation is unknown
// (message 901), or for the print operation the printout's result.
uint16_t drawStlDisplay(uint16_t window, BlockContext& context, EditorTables& tables, int16_t lineArgument,
                        uint16_t operation, uint16_t from, uint16_t to, SessionRecord& session,
                        uint16_t drawMode);
// Draws the lines from firstLine into the window rows firstRow..lastRow:
// 1, or 0 at a row outside the window or once the table's last row was
// drawn.
uint16_t drawStlRows(uint16_t window, BlockContext& context, SessionRecord& session, EditorTables& tables,
                     int16_t firstLine, int16_t firstRow, int16_t lastRow, uint16_t drawMode);
// Draws one line of the table into a window row with the display shifted
// left by `shift` columns: 1 drawn (also nothing for a line behind the end
// or of an unknown code), 2 the end row, 0 a failed write.
uint16_t drawStlLine(uint16_t window, BlockContext& context, SessionRecord& session, EditorTables& tables,
                     int16_t line, int16_t shift, int16_t row, uint16_t drawMode);
// Writes the 69-character text of a statement (area, operand, tag, long
// text) at the column: 0 the write failed, else the operand check's result
// (1 for 0, and for an empty statement).
uint16_t writeStatementText(uint16_t window, BlockContext& context, SessionRecord& session, int16_t statement,
                            int16_t column, int16_t row, uint16_t attribute, uint16_t drawMode);
// "**** BIT **** " for the messages of a bit number, else "**** ADR **** ".
const char* bitOrAddressMarker(uint16_t message);
// The date (form 1, "dd.mm.yy") or the time (form 0, "hh:mm") of a call's
// stamp, into 8 characters and a zero; 8 blanks for the value 0.
void formatCallStamp(uint32_t value, char* text, uint16_t form);
// The called block's stamp as a call keeps it: kind bytes 1 and 2 of the
// call as the high half (byte 1 low), kind byte 3 of the call and kind byte
// 1 of its parameter header as the low half (the header's byte high).
uint32_t callStamp(const uint8_t* callKinds, const uint8_t* headerKinds);

// The view record an editor hands to Locate.
struct LocateView {
    uint16_t highlight = 0;              // the located statement is highlighted
    int16_t* displayWindow = nullptr;
    int16_t* parameterWindow = nullptr;
    uint16_t* drawMode = nullptr;        // the draw mode of the cursor functions
    BlockContext* context = nullptr;
    SessionRecord* session = nullptr;
    EditorTables* tables = nullptr;
    // The ladder editor's view while Locate runs there, null in the
    // statement-list editor and displays.
    LadderView* ladder = nullptr;
};

// Operations of moveStlCursor.
namespace stlcursor {
inline constexpr uint16_t kPlace = 0;
inline constexpr uint16_t kLine = 1;
inline constexpr uint16_t kPage = 2;
inline constexpr uint16_t kFirstOrLast = 3;
inline constexpr uint16_t kSegment = 4;
}  // namespace stlcursor

// Moves the cursor of the display (see stlcursor; up 1 towards the block's
// start) and keeps the display scrolled around it and the parameter line
// window shown or hidden.
void moveStlCursor(int16_t displayWindow, int16_t parameterWindow, BlockContext& context,
                   SessionRecord& session, EditorTables& tables, uint16_t operation, uint16_t up,
                   uint16_t drawMode);
// Writes the parameter line of the current statement into row 0 of the
// parameter window.
void showParameterLine(int16_t parameterWindow, BlockContext& context);
// Places the cursor on the current statement, redraws its row (highlighted
// while the view's flag is set) and gives its screen row.
int16_t syncStlDisplay(LocateView& view);

// Draws the editor's status line into the status window.
void drawEditorStatusLine(uint16_t window, BlockContext& context, SessionRecord& session);

// Inserts an empty statement at the index: 1 inserted; 0 refused with
// message 222 on a parameter line or a call's parameter header, or 218
// when the block holds 521 units.
uint16_t insertStatementAt(BlockContext& context, int16_t index);

// The block printout of the statement list into a printer-page window.
uint16_t printStlBlock(uint16_t window, BlockContext& context, EditorTables& tables, uint16_t from, uint16_t to,
                       SessionRecord& session);
