// Placeholders until the popup menu engine is built: each notes its call for tests,
// shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

int16_t popupMenu(int16_t, int16_t, int16_t, uint16_t request) {
    note("popupMenu " + std::to_string(request));
    return -1;
}

uint16_t enablePopupItems(uint16_t menu, uint16_t mask0, uint16_t mask1, uint16_t mask2) {
    char a[8], b[8], c[8];
    note("enablePopupItems " + std::to_string(menu) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask0), 16, a, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask1), 16, b, 4) + " 0x" +
         formatRadixPadded(static_cast<int16_t>(mask2), 16, c, 4));
    return 0;
}

void setPopupMenuColors(uint16_t menu, uint16_t, uint16_t) {
    note("setPopupMenuColors " + std::to_string(menu));
}

