// Instruction language and block editors: statements and the instruction
// codec, operand kinds and operand checks, instruction classes, the block
// structure check, the block editors and the allocation table.
#pragma once

#include <cstdint>

#include "lang/alloctable.h"
#include "lang/classes.h"
#include "lang/codec.h"
#include "lang/editortables.h"
#include "lang/operand.h"
#include "lang/operandcheck.h"

// The statement of the block structure check's last sequence error.
extern int16_t g_sequenceErrorStatement;

// Sets the operand permission and check tables of a program kind.
void applyOperandTables(uint16_t kind);

struct BlockContext;
struct SessionRecord;
struct RequestContext;

// The block editor dispatcher: the block of the BlockContext in its
// presentation, offline (no request context) or online; from < to prints
// the statements from..to.  0, or the main-menu command of an Alt hotkey.
uint16_t edit(EditorTables& tables, RequestContext* online, BlockContext& context,
              SessionRecord& session, int16_t from, int16_t to, int16_t onlineMode);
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
