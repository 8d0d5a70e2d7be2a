// Placeholders until the text-file indexer is built: each notes its call for tests,
// shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "ui/ui.h"

uint16_t abhilfe(uint16_t codeWord) {
    char hex[8];
    plat::noteCall(std::string("abhilfe 0x") +
                   formatRadixPadded(static_cast<int16_t>(codeWord), 16, hex, 4));
    return 0;
}
