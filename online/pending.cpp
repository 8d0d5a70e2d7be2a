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

// No directory is read yet: the list stays empty and no block of the type
// is found.
int16_t controllerBlockNumbers(const SessionRecord&, uint16_t* list, uint16_t typeWord,
                               const uint16_t*, const uint16_t*) {
    constexpr int kListSlots = 257;
    plat::noteCall("controllerBlockNumbers " + std::to_string(typeWord));
    std::fill(list, list + kListSlots, uint16_t{0xFFFF});
    return 0;
}
