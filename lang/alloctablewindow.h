// The allocation table window's printout (its editor is
// browseAllocationTable in lang.h).
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct SessionRecord;

// Prints the entries that the selector names (170 all, 171 inputs, 172
// outputs, 173 markers, 174 timers and counters, any other the entries
// 0 .. last - 1) onto pages with the page header and footer: 1, or the
// main-menu command of a hotkey.
uint16_t printAllocationTable(EditorTables& tables, BlockContext& context, SessionRecord& session,
                              uint16_t first, uint16_t last, uint16_t selector);
