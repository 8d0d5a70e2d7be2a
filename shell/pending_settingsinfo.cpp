// Placeholder of the settings information window until it is built: it
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "platform/calltrace.h"
#include "shell/shell.h"

uint16_t showSettingsInfo(uint16_t mode) {
    plat::noteCall("showSettingsInfo " + std::to_string(mode));
    return 0;
}
