// Placeholders of the ladder diagram editor that is not built yet.  Each
// notes its call for tests, shows nothing and gives what the function
// gives when the user leaves it at once.
#include <string>

#include "lad/lad.h"
#include "platform/calltrace.h"

uint16_t kedit(EditorTables&, BlockContext&, SessionRecord&, int16_t from, int16_t to) {
    plat::noteCall("kedit " + std::to_string(from) + " " + std::to_string(to));
    return 0;
}

uint16_t ladStatusView(EditorTables&, RequestContext&, BlockContext&, SessionRecord&, int16_t from,
                       int16_t to) {
    plat::noteCall("ladStatusView " + std::to_string(from) + " " + std::to_string(to));
    return 1;
}
