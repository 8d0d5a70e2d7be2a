// The statement-list printout of a program block: the rows of the STL line
// table drawn onto printed pages with page header and footer, page breaks
// that keep a segment, its head and a call box together where they fit,
// each segment's comment under its segment line, and behind each segment a
// framed list of the allocation-table entries its statements use.
#pragma once

#include <cstdint>
#include <string>

struct BlockContext;
struct EditorTables;
struct SessionRecord;
struct WindowInfo;

// What the measuring, the unit check and the printout share.
struct PrintLayout {
    uint16_t unitFlags = 0;            // bit 0: the rows up to unitEnd form a judged unit
    int16_t unitEnd = 0;               // the first row behind the current unit
    int16_t operandLines = 0;          // O: the operand list of the segment being printed
    int16_t previousOperandLines = 0;  // P: that of the previous segment
    int16_t totalLines = 0;            // T: all lines of the segment
    int16_t commentLines = 0;          // C: its comment lines
    int16_t segmentEnd = 0;            // the row at which the measuring walk stopped
};

// The page geometry of a printout: the lines kept for the page footer (its
// line count + 2 with a footer, else 1) and the body end E = page length
// less that reserve.
int16_t printFooterReserve(const SessionRecord& session);
int16_t printBodyEnd(const SessionRecord& session);

// Measures the segment whose step is at `row` (a segment row, or the start
// row of a range): comment lines C, operand-list lines O, total T and the
// segment end into the layout.  The result is the statement lines S.
int16_t measurePrintSegment(BlockContext& context, EditorTables& tables, const SessionRecord& session,
                            const WindowInfo& info, int16_t row, PrintLayout& layout);
// Judges the unit that begins at the row against the rest of the page: 1
// go on on this page, 0 begin a new page first, 2 the row is the end row.
int16_t fitPrintUnit(BlockContext& context, EditorTables& tables, int16_t row, const SessionRecord& session,
                     const WindowInfo& info, int16_t line, PrintLayout& layout);
// After a printed line: finishes a range whose end row the row counter has
// reached (operand list, footer, new page: 1), finishes a full page and
// starts the next, and asks question 81 on Esc.  2 go on, 1 the range is
// finished, 0 a failed write or stopped, or the main-menu command of the
// hotkey that stopped it.  A row counter of -1 never finishes a range.
uint16_t checkPrintPage(uint16_t window, BlockContext& context, EditorTables& tables, SessionRecord& session,
                        int16_t rowCounter, int16_t& line, uint16_t& pageNumber, int16_t rangeEndRow,
                        int16_t previousSegmentRow, int16_t row);
// The page footer, the new-page control and the next page number: 1, or 0
// when either fails.
uint16_t finishPrintPage(uint16_t window, BlockContext& context, SessionRecord& session, uint16_t& pageNumber);
// The framed operand list of the rows first .. end - 1: 1 done (nothing
// without long texts or without an allocated operand), 0 a failed write or
// stopped, or the main-menu command of the hotkey that stopped it.
uint16_t printSegmentOperands(uint16_t window, BlockContext& context, EditorTables& tables,
                              SessionRecord& session, int16_t first, int16_t end, int16_t& line,
                              uint16_t& pageNumber);
// The comment of a segment statement, wrapped to a page of the width (the
// text starts in column 6): nullptr when it has none.  The caller frees it
// with plat::freeMemory.
char* wrappedSegmentComment(BlockContext& context, int16_t segment, uint16_t width);
// One line of an operand list: the entry's area, operand, tag and long
// text between the frame's asterisks (75 characters, "*" at 0 and 74), with
// the marker of a faulty or an untested operand ending at column 78.
std::string operandListLine(BlockContext& context, SessionRecord& session, uint16_t entry);
// The sort order of the operand list: the difference of two entry numbers
// as signed 16-bit numbers.
int16_t compareEntryNumbers(uint16_t a, uint16_t b);
