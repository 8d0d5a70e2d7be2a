// Placeholder of the documentation subsystem that is not built yet: the
// configuration printout.  It notes its call for tests and shows nothing.
#include "print/print.h"
#include "platform/calltrace.h"
#include "ui/ui.h"

// Nothing is printed; the job the menu started ends here, as the printout
// ends it.
uint16_t printConfigurationDocument(BlockContext&, SessionRecord&) {
    plat::noteCall("printConfigurationDocument");
    closeTemporaryPrompt();
    printEndOfJob();
    return 1;
}
