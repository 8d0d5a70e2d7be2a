// Placeholders of the controller configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <string>

#include "ctrlcfg/ctrlcfg.h"
#include "platform/calltrace.h"
#include "shell/records.h"

// The configurator only reads the command words.
uint16_t konfig(SessionRecord&, CommandWords& words) {
    plat::noteCall("konfig " + std::to_string(words.word[0]));
    return 0;
}
