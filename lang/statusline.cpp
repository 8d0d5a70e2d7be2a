// The status line of the block editors (placeholder until it is built).
#include "lang/lang.h"
void drawEditorStatusLine(uint16_t, BlockContext&, SessionRecord&) {}
