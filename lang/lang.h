// Instruction language and block editors: statements and the instruction
// codec, operand kinds and operand checks, instruction classes, the block
// structure check, the block editors and the allocation table.
#pragma once

#include <cstdint>

#include "lang/editortables.h"

// The statement of the block structure check's last sequence error.
extern int16_t g_sequenceErrorStatement;

// Sets the operand permission and check tables of a program kind.
void applyOperandTables(uint16_t kind);
