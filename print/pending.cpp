// Placeholders of the documentation subsystem that is not built yet: the
// program structure tree and the configuration printout.  Each notes its
// call for tests and shows nothing.
#include <string>

#include "print/print.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

namespace {

// Where the window lies: "x,y wxh".
std::string windowPlace(uint16_t window) {
    WindowInfo info{};
    if (!win_getInfo(static_cast<int16_t>(window), &info)) return "none";
    return std::to_string(info.x) + "," + std::to_string(info.y) + " " + std::to_string(info.width) +
           "x" + std::to_string(info.height);
}

}  // namespace

// Nothing is built, printed or chosen.
uint16_t showProgramStructure(uint16_t mode, uint8_t*, char*, uint16_t window, EditorTables&,
                              BlockContext&, RequestContext&) {
    plat::noteCall("showProgramStructure " + std::to_string(mode) + " " + windowPlace(window));
    return 0;
}

// Nothing is printed; the job the menu started ends here, as the printout
// ends it.
uint16_t printConfigurationDocument(BlockContext&, SessionRecord&) {
    plat::noteCall("printConfigurationDocument");
    closeTemporaryPrompt();
    printEndOfJob();
    return 1;
}
