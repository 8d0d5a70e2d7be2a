// The hooks of the console library with their neutral defaults.
#include "platform/process.h"
#include "ui/ui.h"

namespace {

uint16_t noPollTick() { return 2; }
// False tells rkeyin that nothing was suspended, so it skips resumeInteractive after reading the
// key.
bool noInteractiveFlag() { return false; }
void nothing() {}
uint16_t noInfoWindow(uint16_t) { return 0; }
// Unlike the other defaults this one acts: it ends the process with code 1.
void endWithFailure() { plat::endProcess(1); }
int16_t noPrintChar(uint16_t) { return 0; }
int16_t noPrintNewLine() { return 0; }
int16_t noPrintPad(uint16_t) { return 0; }
int16_t noPrintText(uint16_t, const char*, uint16_t) { return 0; }

}  // namespace

UiHooks defaultUiHooks() {
    // Filled by position; noPrintChar and noPrintPad share a signature, so swapping them would
    // still compile.
    return UiHooks{noPollTick,   noInteractiveFlag, nothing, noInfoWindow, endWithFailure,
                   {noPrintChar, noPrintNewLine, noPrintPad, noPrintText}};
}

UiHooks g_uiHooks = defaultUiHooks();
