// Placeholders of the ladder diagram editor that is not built yet.  Each
// notes its call for tests, shows nothing and gives what the function
// gives when nothing was done.  Those that read the key the editor pushed
// for them drop it, so that the editor's loop never reads it.
#include <string>

#include "lad/editor.h"
#include "lad/lad.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {

// Notes the call and drops the key pushed for the function.
void noteAndDropKey(const char* name) {
    plat::noteCall(name);
    clearPendingKey();
}

}  // namespace

uint16_t ladOpenBranch(int16_t, BlockContext&, EditorTables&, LadderView&) {
    plat::noteCall("ladOpenBranch");
    return 0;
}

uint16_t ladDrawBranch(int16_t, BlockContext&, EditorTables&, LadderView&, int16_t, SessionRecord&) {
    noteAndDropKey("ladDrawBranch");
    return 0;
}

uint16_t ladNewRung(int16_t, BlockContext&, EditorTables&, LadderView&, int16_t, SessionRecord&) {
    noteAndDropKey("ladNewRung");
    return 0;
}

uint16_t ladPlaceOutput(int16_t, BlockContext&, EditorTables&, LadderView&, int16_t, SessionRecord&) {
    noteAndDropKey("ladPlaceOutput");
    return 0;
}

uint16_t ladInsertCallBox(int16_t, BlockContext&, EditorTables&, LadderView&, SessionRecord&, int16_t, int16_t mode) {
    plat::noteCall("ladInsertCallBox " + std::to_string(mode));
    return 0;
}

void ladDeleteElement(int16_t, BlockContext&, EditorTables&, LadderView&) { plat::noteCall("ladDeleteElement"); }
