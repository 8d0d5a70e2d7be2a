/*
 * Puts a wrapper in place of one console library hook: it notes the request, then forwards it and
 * returns its result unchanged.
 */
#include "infotrace.h"

#include <string>

#include "platform/calltrace.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace testing_support {

namespace {
uint16_t notedInfoWindow(uint16_t mode) {
    plat::noteCall("showSettingsInfo " + std::to_string(mode));
    return showSettingsInfo(mode);
}
}  // namespace

void traceInfoWindowRequests() { g_uiHooks.showInfoWindow = notedInfoWindow; }

}  // namespace testing_support
