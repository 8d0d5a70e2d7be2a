// Placeholders of the controller configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "buscfg/buscfg.h"
#include "ctrlcfg/configurator.h"
#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/records.h"
#include "ui/ui.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

SessionRecord* g_configProject = nullptr;
uint16_t g_configRequest = 0;

// The configurator's pages, the page tables of the test pulses, XW
// addresses, alarms, signal groups and output pairs, and the fieldbus DBs
// are not built yet: their calls are noted and do nothing.
uint16_t buildBusDbs() {
    note("buildBusDbs");
    return 0;
}
uint16_t checkBusDbStamps(uint16_t mode) {
    note("checkBusDbStamps " + std::to_string(mode));
    return 0;
}

// The configuration check, the point texts and the information windows
// are not built yet: nothing is found, nothing mapped, nothing shown.
void showPointInfo() { note("showPointInfo"); }
