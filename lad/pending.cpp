// Placeholders of the ladder diagram editor that is not built yet.  Each
// notes its call for tests, shows nothing and gives what the function
// gives when nothing was done.
#include <string>

#include "lad/editor.h"
#include "lad/lad.h"
#include "platform/calltrace.h"

void ladShiftRight(int16_t, BlockContext&, EditorTables&, LadderView&) { plat::noteCall("ladShiftRight"); }

uint16_t ladInsertBox(int16_t, BlockContext&, EditorTables&, LadderView&, SessionRecord&, int16_t instructionClass) {
    plat::noteCall("ladInsertBox " + std::to_string(instructionClass));
    return 0;
}

uint16_t ladInsertSegmentStart(int16_t, BlockContext&, EditorTables&, LadderView&, SessionRecord&) {
    plat::noteCall("ladInsertSegmentStart");
    return 0;
}

uint16_t ladDeleteSegment(int16_t, BlockContext&, EditorTables&, LadderView&, SessionRecord&) {
    plat::noteCall("ladDeleteSegment");
    return 0;
}

void ladDeleteElement(int16_t, BlockContext&, EditorTables&, LadderView&) { plat::noteCall("ladDeleteElement"); }
