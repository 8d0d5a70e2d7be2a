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

// The configuration check is not built yet: nothing is found, nothing
// mapped.
uint16_t checkConfiguration() {
    note("checkConfiguration");
    return 0;
}
uint16_t mapConfigLocation(uint16_t location, uint16_t message) {
    note("mapConfigLocation " + std::to_string(location) + " " + std::to_string(message));
    return 0;
}
