// Ladder diagram editor: the ladder grid of a block, its renderer and
// printout, the editor with its cursor, elements, boxes and undo, operand
// entry, and the ladder view of the dynamic program display.
#pragma once
