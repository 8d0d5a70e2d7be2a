// Placeholders of the controller configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/records.h"

namespace {
void note(const std::string& entry) { plat::noteCall(entry); }
}  // namespace

// The configurator only reads the command words (and notes whether the
// online session's request context is at hand).
uint16_t konfig(SessionRecord&, CommandWords& words) {
    note("konfig " + std::to_string(words.word[0]) + (g_configOnlineRecord != nullptr ? " online" : ""));
    return 0;
}

// No password is asked yet: nothing is entered, so the online start sends
// no start request (unless a test put a dialog in g_configStandIns).
namespace {
uint16_t enterNothing(uint16_t& entered, uint16_t&, uint16_t) {
    entered = 0;
    return 1;
}
}  // namespace

ConfigStandIns g_configStandIns = {enterNothing};

uint16_t startupPasswordDialog(uint16_t& entered, uint16_t& value, uint16_t mode) {
    note("startupPasswordDialog " + std::to_string(mode));
    return g_configStandIns.startupPasswordDialog(entered, value, mode);
}
