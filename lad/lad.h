// Ladder diagram editor: the ladder grid of a block, its renderer and
// printout, the editor with its cursor, elements, boxes and undo, operand
// entry, and the ladder view of the dynamic program display.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct LocateView;
struct RequestContext;
struct SessionRecord;

// The ladder diagram editor on the block (from < to prints it): 2 after it
// switched the block to statement list, 0 when it was left, or the
// main-menu command of an Alt hotkey.
uint16_t kedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
               int16_t to);
// The dynamic program display of the block as a ladder diagram: 0 its
// windows could not be made, 1 left normally, 2 the block cannot be shown
// as a ladder or was switched to statement list (chosenPresentation 1),
// 3 the user asks to edit the block, or the main-menu command of an Alt
// hotkey.
uint16_t ladStatusView(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to);

// Shows a hit of Locate in the ladder editor: the cursor put on the current
// statement, the ladder redrawn around it (highlighted while the view's
// flag is set): the screen row of the hit, or -1 when nothing is shown.
int16_t ladCursorToLocated(LocateView& view);

// While the editor and its display are placeholders, kedit and
// ladStatusView note their call and give what these give: by default what
// each gives when the user leaves it at once.  Tests put other functions
// here to see how a caller treats the other results.
struct LadderStandIns {
    uint16_t (*kedit)(EditorTables&, BlockContext&, SessionRecord&, int16_t from, int16_t to);
    uint16_t (*ladStatusView)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                              int16_t from, int16_t to);
};
extern LadderStandIns g_ladderStandIns;
