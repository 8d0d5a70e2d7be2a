// What the controller configurator offers the online session: the session's
// request context while the configurator runs from the online menu, and the
// test whether the project holds a block file (the configuration data block
// DB002).
#include "ctrlcfg/ctrlcfg.h"
#include "shell/blocklist.h"

RequestContext* g_configOnlineRecord = nullptr;

int16_t blockFileExists(const SessionRecord& session, const char* name) {
    return projectBlockFileExists(session, name);
}
