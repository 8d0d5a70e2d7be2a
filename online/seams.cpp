// The seams of the dynamic program display (each notes its call and runs
// the function of g_onlineStandIns).
#include <string>

#include "online/online.h"
#include "online/transfer.h"
#include "platform/calltrace.h"
#include "shell/records.h"

// Callers go through the wrappers below, which look up their target in this writable table at each
// call, so a replaced entry takes effect at once. The initialisers are positional and must keep
// the member order of OnlineStandIns. pending.cpp defines the same table and wrappers, so a
// program can link only one of the two.
OnlineStandIns g_onlineStandIns = {showStlStatusNow,        sendEditedBlockNow,  runStatusCycleNow,
                                   readControllerBlockCopy, startBlockStatusNow, runOnlineSession,
                                   fillCallLabelsOfBlock};

uint16_t showStlStatus(EditorTables& tables, RequestContext& request, BlockContext& context,
                       SessionRecord& session, int16_t from, int16_t to) {
    // Noted before the call, so notes made inside the target come after this one.
    plat::noteCall("showStlStatus " + std::to_string(from) + " " + std::to_string(to));
    return g_onlineStandIns.showStlStatus(tables, request, context, session, from, to);
}

uint16_t sendEditedBlock(EditorTables& tables, BlockContext& context, RequestContext& request) {
    plat::noteCall("sendEditedBlock");
    return g_onlineStandIns.sendEditedBlock(tables, context, request);
}

// In dynamicDisplay a result of 0 ends the display without starting the block status.
uint16_t runStatusCycle(EditorTables& tables, RequestContext& request, BlockContext& context,
                        SessionRecord& session, int16_t flag) {
    plat::noteCall("runStatusCycle " + std::to_string(flag));
    return g_onlineStandIns.runStatusCycle(tables, request, context, session, flag);
}

// dynamicDisplay passes segment -1 until the user has entered one. For the last displayed block, a
// result of 0 leads on to block selection; 4 brings the question whether to link and transfer.
uint16_t startBlockStatus(EditorTables& tables, BlockContext& context, StatusDisplayRecord& record,
                          int16_t segment) {
    plat::noteCall("startBlockStatus " + std::to_string(segment));
    return g_onlineStandIns.startBlockStatus(tables, context, record, segment);
}
