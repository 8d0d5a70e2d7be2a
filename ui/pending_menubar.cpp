// Placeholders until the main menu bar is built: each notes its call for tests,
// shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

uint16_t enablePulldownItems(uint16_t record, uint16_t mask0, uint16_t mask1, uint16_t mask2) {
    char a[8], b[8], c[8];
    note("enablePulldownItems " + std::to_string(record) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask0), 16, a, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask1), 16, b, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask2), 16, c, 4));
    return 0;
}

