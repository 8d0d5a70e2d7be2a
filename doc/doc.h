// Documentation and cross-reference: the documentation menu and its
// printouts, the printer files, page header and footer templates, the print
// channel with its outputs, the cross-reference list and the program
// structure.
#pragma once

#include <cstdint>

#include "ui/runstate.h"

// The print channel.
extern uint16_t g_printOutputKind;  // 0 = none
extern int32_t g_printHandle;       // -1 = none

// Sets the page size: a nonzero value becomes the channel's, a 0 is replaced
// by the channel's current value.
void printPageSize(uint16_t& pageWidth, uint16_t& pageLength);

// Output into the print channel; each answers 0 when the output fails,
// else 1.
// One print code: its low byte is the byte; with 0x100 (a byte of a control
// string that begins with ESC) or 0x200 (of any other control string) it is
// sent as it is, without either it is a text character and goes through the
// print translation table.  It does not move the column.
int16_t printChar(uint16_t code);
// Carriage return and line feed: counts the line, sets the column to 0.
int16_t printNewLine();
// Blanks until the current column reaches the given one.
int16_t printPadToColumn(uint16_t column);
// The characters of the text at the stride of options & 3 (1 every
// character, 2 every second byte) while the column does not pass the limit;
// with option 0x10 up to the text's end without counting columns, then a new
// line when the column has reached the limit.
int16_t printText(uint16_t limitColumn, const char* text, uint16_t options);

struct EditorTables;
struct BlockContext;
struct SessionRecord;

// Starts a print job: both counters to 0, the control strings and the page
// size of the session taken over, the start-of-printing string sent.  1 and
// the job open when it was sent, else 0.
int16_t startPrinterJob(const SessionRecord& session);
// Sends the end-of-printing string of the open job; 0 when no job is open.
// The output stays open.
int16_t printEndOfJob();
// Sends the new-page string of the open job and sets line and column to 0;
// 0 when no job is open or the string cannot be sent.
int16_t printNewPage();

// The page header and the page footer of the project's templates on the
// page window (the footer on its bottom rows), with the block's fields when
// a block is given; nothing when the session's hardcopy option for it is
// off.  Each first sets the line counter to 0.  1, or 0 when the window is
// no valid window or a control string or a line cannot be written.
int16_t printPageHeader(int16_t window, BlockContext* context, SessionRecord& session,
                        uint16_t pageNumber);
int16_t printPageFooter(int16_t window, BlockContext* context, SessionRecord& session,
                        uint16_t pageNumber);

// The page frames of a printout live in two buffers of 8 x 132 cells that
// the printout provides, and the session points at them while it runs; the
// session's print run flags: bit 0 while several blocks are printed in one
// printout, bit 1 until the first of them has been printed.
inline constexpr uint16_t kPrintSeveralBlocks = 0x1;
inline constexpr uint16_t kPrintFirstBlockPending = 0x2;
void setPageFrameBuffers(SessionRecord& session, uint16_t* headerCells, uint16_t* footerCells);
uint16_t* pageHeaderCells(const SessionRecord& session);
uint16_t* pageFooterCells(const SessionRecord& session);
uint16_t& printRunFlags(SessionRecord& session);

// Starts a printout: loads the page templates, opens the output, starts the
// job and shows the prompt of a running printout.  1, or 0 when a step
// failed (nothing further is done).
int16_t startPrintJob(SessionRecord& session);
// Between two blocks of a printout of several blocks without a footer:
// ends the page, so that every block starts on a page of its own.
void separateBlockPages(SessionRecord& session);

// Requests 0-2 open the output by kind.  Request 3 writes out what the
// channel holds and keeps the output open; request 5 writes it out, closes
// the output (the handle becomes -1) and ends the job.  Neither sends the
// end-of-printing string: printEndOfJob does, before the final request 5.
// Requests 3 and 5 answer whether everything was written.
int16_t openPrintOutput(int16_t request, SessionRecord& session);
// The documentation function of a menu code (print or display of blocks,
// program, allocation table, cross-reference, structure).  It sets the two
// words (0 and 9999) at the start and works with them.  0, or the main-menu
// command of an Alt hotkey.
int16_t printDocumentation(EditorTables& tables, BlockContext& context, SessionRecord& session,
                           uint16_t* firstWord, uint16_t* secondWord, uint16_t code);
// The page header (1) or page footer (2) editor: 1 when left, 0 when its
// windows cannot be opened, or the main-menu command of an Alt hotkey.
uint16_t editHeaderFooter(uint16_t which, SessionRecord& session);
// "Load printer file": 1 loaded, 0 not loaded (cancelled, none there, or
// it failed and the previous one stays), or an Alt hotkey's command.
uint16_t loadPrinterFile(SessionRecord& session);
// The printer-file editor: 0, or the main-menu command of an Alt hotkey.
uint16_t editPrinterFile(SessionRecord& session);
// "Select printer" (also offered when a printout opens with no output
// chosen): sets the output kind and the device name.  1 (chosen or left),
// 0 when a name form failed, 0xFFFE when a menu cannot be opened, or an
// Alt hotkey's command.
uint16_t selectPrinter();
// Loads the printer file named in the session's printerFile: its page size,
// control strings and translation table.  1 when no file is named or it
// was loaded; 0 when it cannot be read (printerFile is then emptied).
int16_t loadSessionPrinterFile(SessionRecord& session);
