// Placeholders until the message service and the help viewer is built: each notes its call for tests,
// shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "ui/ui.h"

uint16_t g_currentHelpNumber = 0;

uint16_t showMessage(uint16_t kind, uint16_t number, const char* argument1, const char*) {
    std::string entry = "showMessage " + std::to_string(kind) + " " + std::to_string(number);
    if (argument1) entry += std::string(" ") + argument1;
    plat::noteCall(entry);
    return kind == kMsgTemporaryPrompt && number == 0 ? 0 : 1;
}

void closeTemporaryPrompt() { plat::noteCall("closeTemporaryPrompt"); }

void clearMessageLines() { plat::noteCall("clearMessageLines"); }

void rhilfe() { plat::noteCall("rhilfe " + std::to_string(g_currentHelpNumber)); }
