// The chooser that "Block selection" of the dynamic program display runs:
// the program structure tree in chooser mode.  It is reached through a
// pointer so that the display's tests can put a chooser of their own in
// its place; the program never changes it.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct RequestContext;

// mode, trigger record (64 bytes), chosen block name (6 bytes), work
// window and the records the tree works on: 1 when a choice was made, 0
// when none, or the main-menu command of an Alt hotkey.
using StatusChooser = uint16_t (*)(uint16_t mode, uint8_t* trigger, char* name, uint16_t window,
                                   EditorTables& tables, BlockContext& context, RequestContext& request);

// showProgramStructure unless a test put another chooser here.
extern StatusChooser g_statusChooser;
