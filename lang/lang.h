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
// The used length of the data block in the context: the data words up to
// the last one whose type byte in the type table is not 0.
int16_t getDataBlockUsedLength(const BlockContext& context);
