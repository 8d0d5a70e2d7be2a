// Placeholders of the ladder diagram editor that is not built yet.  Each
// notes its call for tests, shows nothing and gives what the function
// gives when the user leaves it at once (or what a test put in its place
// in g_ladderStandIns).
#include <string>

#include "lad/lad.h"
#include "platform/calltrace.h"

namespace {

uint16_t leaveEditor(EditorTables&, BlockContext&, SessionRecord&, int16_t, int16_t) { return 0; }

uint16_t leaveStatusView(EditorTables&, RequestContext&, BlockContext&, SessionRecord&, int16_t,
                         int16_t) {
    return 1;
}

}  // namespace

LadderStandIns g_ladderStandIns = {leaveEditor, leaveStatusView};

uint16_t kedit(EditorTables& tables, BlockContext& context, SessionRecord& session, int16_t from,
               int16_t to) {
    plat::noteCall("kedit " + std::to_string(from) + " " + std::to_string(to));
    return g_ladderStandIns.kedit(tables, context, session, from, to);
}

uint16_t ladStatusView(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to) {
    plat::noteCall("ladStatusView " + std::to_string(from) + " " + std::to_string(to));
    return g_ladderStandIns.ladStatusView(tables, request, context, session, from, to);
}

// Without a ladder editor there is no hit to show.
int16_t ladCursorToLocated(LocateView&) {
    plat::noteCall("ladCursorToLocated");
    return -1;
}
