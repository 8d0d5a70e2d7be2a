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
struct RequestContext;
struct ScreenInfo;
struct SessionRecord;

// Starts a print job: both counters to 0, the control strings and the page
// size of the session taken over, the start-of-printing string sent.  1 and
// the job open when it was sent, else 0.
int16_t startPrinterJob(const SessionRecord& session);
// Sends the end-of-printing string of the open job; 0 when no job is open.
// The output stays open.
int16_t printEndOfJob();
// Sends the new-page string of the open job and sets line and column to 0;
// on the standard printer the page held goes out as one sheet.  0 when no
// job is open or the string or the page cannot be sent.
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
// the printout provides (SessionRecord::headerCells and footerCells); the
// bits of SessionRecord::printRunFlags:
inline constexpr uint16_t kPrintSeveralBlocks = 0x1;
inline constexpr uint16_t kPrintFirstBlockPending = 0x2;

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
// The documentation menu: the print or display item of the menu code (the
// block printouts, the allocation table, the configuration, the
// cross-reference list, the program structure).  The two words are set to
// 0 and 9999 first and hold the print range while a block is printed.  It
// asks whether to save the block being edited, starts the print job where
// the item prints and ends it on every way out (the configuration printout
// ends its own); the session's template pointers and run flags are as
// before afterwards.  The output stays open for the caller to close.  1, 0
// after a cancel or a failure, or the main-menu command of an Alt hotkey.
int16_t printDocumentation(EditorTables& tables, BlockContext& context, SessionRecord& session,
                           uint16_t* firstWord, uint16_t* secondWord, uint16_t code);
// The save question before a printout: 1 go on, 0 cancelled, or the
// main-menu command of an Alt hotkey (which also sets `to` to 0).
int16_t checkSaveBeforePrint(BlockContext& context, SessionRecord& session, uint16_t& to);
// The index of the segment statement of the number in the block of the
// context, searched from the code start; the statement count when there
// is none (numbers above 63 name none).
int16_t segmentStart(const BlockContext& context, uint16_t segment);
// The program structure printed into a printer page of the session's page
// size at the top left, or shown in a window at column 0, row 1 over the
// screen's width and its height less 2 rows: the structure's result, or 0
// after message 902 when the window cannot be opened.
int16_t printProgramStructure(EditorTables& tables, BlockContext& block, SessionRecord& session);
int16_t displayProgramStructure(EditorTables& tables, BlockContext& block, SessionRecord& session,
                                const ScreenInfo& screen);
// The program structure tree: mode 4 shows it in the window, 2 prints it
// into a printer page of its own below the page header (the window passed
// is not used then); 0 and 1 choose a block for the online displays.  The
// request record carries the session.
uint16_t showProgramStructure(uint16_t mode, uint8_t* selection, char* name, uint16_t window,
                              EditorTables& tables, BlockContext& block, RequestContext& request);
// The cross-reference list of a documentation code: printed (230-238) or
// shown (270-278).  0, 1 or the main-menu command of an Alt hotkey.
uint16_t showCrossReferenceList(BlockContext& block, SessionRecord& session, uint16_t code);
// The configuration printout into the job the menu started; it ends the
// job itself.  1, 0 when the job failed, or an Alt hotkey's command.
uint16_t printConfigurationDocument(BlockContext& block, SessionRecord& session);
// The page header (1) or page footer (2) editor: 1 when left, 0 when its
// windows cannot be opened, or the main-menu command of an Alt hotkey.
uint16_t editHeaderFooter(uint16_t which, SessionRecord& session);
// "Load printer file": 1 loaded, 0 not loaded (cancelled, none there, or
// it failed and the previous one stays), or an Alt hotkey's command.
uint16_t loadPrinterFile(SessionRecord& session);
// "Edit printer file": the form of a printer file of the program directory
// and its translation table; leaving saves the file when it was changed.
// 1 left, 0 when the file choice was cancelled or a window could not be
// opened, or the main-menu command of an Alt hotkey.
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

// ---------------------------------------------------------------------------
// The blocks a block calls
// ---------------------------------------------------------------------------

// A table of one u16 entry per block number and type, shared by the block
// deletion, the import and the collection of called blocks: entry
// number x 5 + t, t the blockTypeIndex of the type (OB 0, FB 1, PB 2, SB 3,
// DB 4); kBlockTableEmpty where no block is entered.
inline constexpr int kBlockTableTypes = 5;
inline constexpr int kBlockTableEntries = 256 * kBlockTableTypes + 1;
inline constexpr uint16_t kBlockTableEmpty = 0xFFFF;
// The marks of a collected entry beside its number.
inline constexpr uint16_t kBlockScanned = 0x100;
inline constexpr uint16_t kBlockUnreadable = 0x200;
// The option bits of collectInternalBlocks' flags word.
inline constexpr uint16_t kCollectWithoutCheckWord = 0x400;
inline constexpr uint16_t kCollectNoSystemBlocks = 0x2000;

// The table index of a type letter: 'O' 0, 'F' 1, 'P' 2, 'S' 3, any other 4.
int16_t blockTypeIndex(char letter);
// From the statement at index on, the next block call of the block in the
// context: CAL, CALC, "A DB" or a block parameter (a parameter line whose
// code word has all of 0xF0): 1 with index on it, 0 at the end of the block.
int16_t nextBlockCall(int16_t& index, const BlockContext& context);
// Enters the block named by the session's lastBlockName (loaded in the
// context) and every block it calls, directly or indirectly, into the
// table, which the caller filled with kBlockTableEmpty: an entry holds its
// block number, with kBlockScanned once the block was read and scanned and
// kBlockUnreadable when it could not be read.  Called OB, FB, PB and SB are
// read one after the other (each read replaces the block in the context;
// lastBlockName names the one read last); data blocks are entered only.
// A block with attribute bits for selector 2 is not scanned, and its bits
// go into the low byte of flags, which is cleared first.  flags options:
// kCollectWithoutCheckWord reads without the check-word test,
// kCollectNoSystemBlocks leaves DB 0-3 and DB 6-9 out at the end.  1 when
// the collection is complete; 0 when the user stopped it (Esc and yes to
// question 356), or the main-menu command of the hotkey that stopped it.
int16_t collectInternalBlocks(uint16_t* table, BlockContext& context, SessionRecord& session,
                              uint16_t& flags);
