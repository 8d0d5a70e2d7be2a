// Placeholders of the fieldbus configurator that is not built yet.  Each
// notes its call for tests, shows nothing and gives the neutral result.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "buscfg/buscfg.h"
#include "buscfg/busonline.h"
#include "buscfg/views.h"
#include "buscfg/descriptions.h"
#include "buscfg/devices.h"
#include "buscfg/fieldeditor.h"
#include "buscfg/model.h"
#include "buscfg/session.h"
#include "platform/calltrace.h"

// No configuration is read from the controller yet (the session then
// reads the configuration file), unless a test put another function in
// g_busOnlineStandIns.
namespace {
uint16_t nothingRead(BusSession&) { return 32767; }
}  // namespace

BusOnlineStandIns g_busOnlineStandIns = {runBusOnlineStep, nothingRead};

uint16_t readBusConfigFromController(BusSession& session) {
    plat::noteCall("readBusConfigFromController");
    return g_busOnlineStandIns.readBusConfigFromController(session);
}

// The error-stack decoder is not built yet: the message files count as
// open, an entry adds no line, and closing has nothing to close (unless a
// test put other functions in g_busDecoderStandIns).
namespace {

uint16_t openNoFiles(BusErrorStack&) { return 1; }
uint16_t skipToEnd(BusErrorStack& context) {
    context.position = context.dataLength;
    return 1;
}
void closeNoFiles(BusErrorStack&) {}

}  // namespace

BusDecoderStandIns g_busDecoderStandIns = {openNoFiles, skipToEnd, closeNoFiles};

uint16_t ukl_open_mess(BusErrorStack& context) {
    plat::noteCall("ukl_open_mess");
    return g_busDecoderStandIns.openFiles(context);
}

uint16_t formatBusErrorEntry(BusErrorStack& context) { return g_busDecoderStandIns.formatEntry(context); }

uint16_t ukl_fstack(uint16_t mode, void* sessionOrContext, BusView*) {
    plat::noteCall("ukl_fstack " + std::to_string(mode));
    if (mode == 2 && sessionOrContext != nullptr)
        g_busDecoderStandIns.closeFiles(*static_cast<BusErrorStack*>(sessionOrContext));
    return 0;
}

