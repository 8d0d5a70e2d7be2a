// The program's own services behind the hooks of the console library: the
// online poll tick and the connection's interactive flag for the key
// reader, the settings information window for the menu bar, the print
// channel for printer-page windows and the program's exit for a fatal
// failure of the text files.
#include "print/print.h"
#include "online/online.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

uint16_t pollTick() { return onlinePollTick(g_onlineConnection); }

bool suspendInteractive() {
    if ((g_onlineConnection.flagsB & kConnInteractive) == 0) return false;
    g_onlineConnection.flagsB &= static_cast<uint8_t>(~kConnInteractive);
    return true;
}

void resumeInteractive() { g_onlineConnection.flagsB |= kConnInteractive; }

void endProgram() { exitProgram(); }

}  // namespace

void installUiHooks() {
    g_uiHooks = UiHooks{pollTick,         suspendInteractive, resumeInteractive,
                        showSettingsInfo, endProgram,
                        {printChar, printNewLine, printPadToColumn, printText}};
}
