// Placeholder of the ladder editor's element deletion, which is not built
// yet: it notes its call for tests and changes nothing.

#include "lad/editor.h"
#include "lad/lad.h"
#include "platform/calltrace.h"

void ladDeleteElement(int16_t, BlockContext&, EditorTables&, LadderView&) { plat::noteCall("ladDeleteElement"); }
void ladDeleteRung(int16_t, BlockContext&, EditorTables&, LadderView&) { plat::noteCall("ladDeleteRung"); }
