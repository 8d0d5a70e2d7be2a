// Pages of the bus configurator that are not built yet: the alarm page and
// the device-object table editor.  Each notes its call for tests, shows
// nothing and gives the neutral result: the alarm page accepts every
// cursor place and changes nothing.
#include <string>

#include "buscfg/fieldeditor.h"
#include "buscfg/model.h"
#include "platform/calltrace.h"

uint16_t editBusAlarms(uint16_t request, DeviceCursor&) {
    plat::noteCall("editBusAlarms " + std::to_string(request));
    return 0;
}

void editDeviceObjects(DeviceCursor& cursor) { plat::noteCall("editDeviceObjects " + std::to_string(cursor.address)); }
