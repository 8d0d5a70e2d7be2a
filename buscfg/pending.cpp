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
// asks for nothing, and no configuration is read from the controller (the
// session then reads the configuration file), unless a test put other
// functions in g_busOnlineStandIns.
namespace {
uint16_t noOnlineStep(uint16_t, BusSession&) { return 0; }
uint16_t nothingRead(BusSession&) { return 32767; }
}  // namespace

BusOnlineStandIns g_busOnlineStandIns = {noOnlineStep, nothingRead};

uint16_t busOnlineStep(uint16_t step, BusSession& session) {
    plat::noteCall("busOnlineStep " + std::to_string(step));
    return g_busOnlineStandIns.busOnlineStep(step, session);
}

uint16_t readBusConfigFromController(BusSession& session) {
    plat::noteCall("readBusConfigFromController");
    return g_busOnlineStandIns.readBusConfigFromController(session);
}

// No device mask is derived yet: the masks stay as they are.
void computeDeviceMasks(BusDeviceMasks&) { plat::noteCall("computeDeviceMasks"); }
