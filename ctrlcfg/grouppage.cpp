// The signal groups page.
#include "ctrlcfg/configpage.h"
#include "ctrlcfg/configurator.h"

uint16_t assignSignalGroup(uint16_t, uint16_t, uint16_t) { return 3; }
void releaseUnusedGroups() {}
