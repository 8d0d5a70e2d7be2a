// Placeholders of the online functions that are not built yet.  Each notes
// its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "online/online.h"
#include "online/transfer.h"
#include "platform/calltrace.h"
#include "shell/records.h"

// The displays give what they give when the user leaves them at once;
// nothing is sent to or read from the controller (unless a test put
// another function in g_onlineStandIns).
namespace {

uint16_t leaveStlStatus(EditorTables&, RequestContext&, BlockContext&, SessionRecord&, int16_t,
                        int16_t) {
    return 1;
}
uint16_t sendNothing(EditorTables&, BlockContext&, RequestContext&) { return 0; }
uint16_t giveUpStatusCycle(EditorTables&, RequestContext&, BlockContext&, SessionRecord&, int16_t) {
    return 0;
}
uint16_t showNoBlockStatus(EditorTables&, BlockContext&, StatusDisplayRecord&, int16_t) { return 0; }

}  // namespace

OnlineStandIns g_onlineStandIns = {leaveStlStatus,          sendNothing,       giveUpStatusCycle,
                                   readControllerBlockCopy, showNoBlockStatus, runOnlineSession,
                                   fillCallLabelsOfBlock};

uint16_t showStlStatus(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to) {
    plat::noteCall("showStlStatus " + std::to_string(from) + " " + std::to_string(to));
    return g_onlineStandIns.showStlStatus(tables, request, context, session, from, to);
}

uint16_t sendEditedBlock(EditorTables& tables, BlockContext& context, RequestContext& request) {
    plat::noteCall("sendEditedBlock");
    return g_onlineStandIns.sendEditedBlock(tables, context, request);
}

uint16_t runStatusCycle(EditorTables& tables, RequestContext& request, BlockContext& context,
                        SessionRecord& session, int16_t flag) {
    plat::noteCall("runStatusCycle " + std::to_string(flag));
    return g_onlineStandIns.runStatusCycle(tables, request, context, session, flag);
}

// The functions of the online menu that are not built yet: each gives what
// it gives when the user leaves it at once (1), or, for the dynamic
// display, what it gives when nothing could be shown (0).
uint16_t startBlockStatus(EditorTables& tables, BlockContext& context, StatusDisplayRecord& record,
                          int16_t segment) {
    plat::noteCall("startBlockStatus " + std::to_string(segment));
    return g_onlineStandIns.startBlockStatus(tables, context, record, segment);
}

uint16_t statusAndForcing(uint8_t*, uint16_t, EditorTables&, BlockContext&, StatusDisplayRecord&) {
    plat::noteCall("statusAndForcing");
    return 1;
}
