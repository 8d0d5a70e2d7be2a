// Placeholders of the online functions that are not built yet.  Each notes
// its call for tests, shows nothing and gives the neutral result.
#include <algorithm>
#include <string>

#include "online/online.h"
#include "platform/calltrace.h"
#include "shell/records.h"

void showControllerState(ConnectionRecord&) { plat::noteCall("showControllerState"); }

// No session is run; the command words are left as the session leaves them
// at its entry: nothing queued, and the online item taken into word 0.
uint16_t onlineSession(EditorTables&, BlockContext&, SessionRecord&, CommandWords& words) {
    constexpr uint16_t kOnline = 71;
    plat::noteCall("onlineSession " + std::to_string(words.word[0]));
    words.word[1] = 0;
    if (words.word[0] != kOnline) words.word[0] = kOnline;
    return 0;
}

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
uint16_t readNothing(BlockContext&, RequestRecord*) { return 0; }

}  // namespace

OnlineStandIns g_onlineStandIns = {leaveStlStatus, sendNothing, giveUpStatusCycle, readNothing};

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

uint16_t readBlockFromController(BlockContext& context, RequestRecord* request) {
    plat::noteCall("readBlockFromController");
    return g_onlineStandIns.readBlockFromController(context, request);
}

void fillCallLabelsFromController(BlockContext&, RequestRecord*) {
    plat::noteCall("fillCallLabelsFromController");
}

// No directory is read yet: the list stays empty and no block of the type
// is found.
int16_t controllerBlockNumbers(const SessionRecord&, uint16_t* list, uint16_t typeWord,
                               const uint16_t*, const uint16_t*) {
    constexpr int kListSlots = 257;
    plat::noteCall("controllerBlockNumbers " + std::to_string(typeWord));
    std::fill(list, list + kListSlots, uint16_t{0xFFFF});
    return 0;
}
