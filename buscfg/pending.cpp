// Placeholders of the fieldbus configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/views.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "platform/calltrace.h"

// The online bus functions are not built yet: a step starts nothing and
// asks for nothing, unless a test put another function in
// g_busOnlineStandIns.
namespace {
uint16_t noOnlineStep(uint16_t, BusSession&) { return 0; }
}  // namespace

BusOnlineStandIns g_busOnlineStandIns = {noOnlineStep};

uint16_t busOnlineStep(uint16_t step, BusSession& session) {
    plat::noteCall("busOnlineStep " + std::to_string(step));
    return g_busOnlineStandIns.busOnlineStep(step, session);
}

// No device mask is derived yet: the masks stay as they are.
void computeDeviceMasks(BusDeviceMasks&) { plat::noteCall("computeDeviceMasks"); }
