// Placeholders of the online functions that are not built yet.
#include "online/online.h"
#include "platform/calltrace.h"

void showControllerState(ConnectionRecord&) { plat::noteCall("showControllerState"); }
