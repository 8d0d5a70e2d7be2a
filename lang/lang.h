// Instruction language and block editors: statements and the instruction
// codec, operand kinds and operand checks, instruction classes, the block
// structure check, the block editors and the allocation table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lang/alloctable.h"
#include "lang/classes.h"
#include "lang/codec.h"
#include "lang/editortables.h"
#include "lang/operand.h"
#include "lang/operandcheck.h"
#include "lang/operandfield.h"
#include "lang/statement.h"
#include "lang/statementarrays.h"
#include "lang/stldisplay.h"
#include "lang/stlprint.h"

struct BlockContext;
struct SessionRecord;
struct RequestContext;

// ---------------------------------------------------------------------------
// The block structure check
// ---------------------------------------------------------------------------

// The modes of checkBlock.
namespace blockcheck {
inline constexpr int16_t kAsk = 1;              // question 973 on a failure
inline constexpr int16_t kQuiet = 2;            // no question
inline constexpr int16_t kWithoutOperands = 4;  // no operand check (the linker)
}  // namespace blockcheck

// The order of statements: row = the attribute group of the previous
// statement, column = that of the next (classAttributeTable, with "CALC"
// raised to 16); 1 where the next may follow.
inline constexpr int kSequenceGroups = 25;
extern const std::array<std::array<uint8_t, kSequenceGroups>, kSequenceGroups> statementSequenceTable;

// The first error of the last structure check: its message number (0 =
// none) and the statement it was found at.
extern uint16_t g_blockCheckError;
extern int16_t g_blockCheckStatement;
// The statement of the structure check's last sequence error (284).
extern int16_t g_sequenceErrorStatement;

// Checks the block in the context (statementCount becomes header word 9):
// 1 passed.  On a failure in mode kAsk question 973: yes accepts the block
// (an empty block gets the length of one statement, two units for a data
// block) and marks it modified, 1.  Otherwise the error's message on the
// message line, the current statement on the error, 0.  A block longer
// than 521 units cannot be checked: message 900, 0.
uint16_t checkBlock(BlockContext& context, int16_t mode);
// The number of errors the structure check finds in the image, every phase
// run to its end; a block that cannot be checked counts one.
uint16_t countBlockErrors(std::span<const Statement> image);
// The structure check of a block image (the header first, word 9 its
// length): 1 passed, or skipped for a data block or a locked fail-safe
// block; 0 an error was found (g_blockCheckError, g_blockCheckStatement);
// 2 the block does not fit the check's bounded work array (more than 521
// units, or more than the image holds).  Without operands, instead of the
// operand check only code words that the program kind does not know are
// refused (216).
int16_t checkBlockStructure(std::span<const Statement> image, bool withOperands = true);

// Sets the operand permission and check tables of a program kind.
void applyOperandTables(uint16_t kind);

// The block editor dispatcher: hands the block of the BlockContext to the
// editor of its type and presentation (aedit, kedit, dbedit), or with
// onlineMode 1 and the connection's request context to the dynamic
// program display, which may check and send a changed block.  With to not
// 0 and from < to the editor prints the statements from..to instead.  A
// block that may not be edited is refused (480, 421, 420; silently with 1
// when printing).  0 refused or an editor left at once; 1 left normally or
// no block loaded (100); 4 a changed fail-safe block left in the online
// display unsent; or the main-menu command of an Alt hotkey.
uint16_t edit(EditorTables& tables, RequestContext* online, BlockContext& context,
              SessionRecord& session, int16_t from, int16_t to, int16_t onlineMode);
// The statement list editor of program blocks: 1 left with Esc, 2 the
// presentation or the block type changed, 0 the block lost its name, or
// the main-menu command of an Alt hotkey.  from < to prints.
uint16_t aedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
               int16_t to);
// The data block editor: 1 after a normal end, 2 the block is no data
// block any more, 0 a window could not be opened or printing failed, or
// the main-menu command of an Alt hotkey.  from < to prints.
uint16_t dbedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
                int16_t to);
// The allocation table window: mode 0 one entry (first), a mode with
// first < last prints with the mode as selector, any other mode the full
// editor.  1 after a normal end, 0 when a window cannot be opened, or the
// main-menu command of an Alt hotkey.
uint16_t browseAllocationTable(EditorTables& tables, BlockContext& context, SessionRecord& session,
                               uint16_t first, uint16_t last, uint16_t mode);
// Segment and label statements of the block in the context.  Mode 4
// removes the unresolved labels that no jump names any more (the index is
// not used) and gives 1.  Modes 0 (number a new segment statement), 1
// (release a segment's number) and 2 (the label editor) need a segment or
// label statement at the index, else 0; mode 2 may give the main-menu
// command of a hotkey.
uint16_t runSegmentLabelOperation(uint16_t mode, BlockContext& context, SessionRecord& session,
                                  int16_t index);
// The used length of the data block in the context: the data words up to
// the last one whose type byte in the type table is not 0.
int16_t getDataBlockUsedLength(const BlockContext& context);
// Writes the used length u of the data block in the context back into its
// header: ceil(u / 4) type-table units into the high byte of word 2 (256
// as 0), the length g_headerUnits + ceil(u / 4) + ceil(u / 2) into word 9
// and into statementCount.  The insert-mode indicator goes off.
void storeDataBlockLength(BlockContext& context);
