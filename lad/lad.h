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

// The ladder diagram editor on the block: 1 left with Esc; 2 the block is
// to be shown in statement list (the session's presentation words say
// so); 0 the editor could not start, or the block has no name any more
// after the block header editor; or the main-menu command of the Alt
// hotkey that left it.  With from < to it prints the block in ladder
// diagram instead: 1 printed, 2 the block cannot be drawn and is to be
// printed in statement list, 0 the printout failed or was stopped, or a
// hotkey's command.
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

// kedit and ladStatusView note their call and run what stands here: by
// default the ladder editor and the ladder view themselves.  Tests put
// other functions here to see how a caller treats the results.
struct LadderStandIns {
    uint16_t (*kedit)(EditorTables&, BlockContext&, SessionRecord&, int16_t from, int16_t to);
    uint16_t (*ladStatusView)(EditorTables&, RequestContext&, BlockContext&, SessionRecord&,
                              int16_t from, int16_t to);
};
extern LadderStandIns g_ladderStandIns;
