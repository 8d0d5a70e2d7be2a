// Placeholders of the documentation subsystem that is not built yet.
#include <string>

#include "print/print.h"
#include "platform/calltrace.h"

// Nothing is printed; the working words start as every call starts them.
int16_t printDocumentation(EditorTables&, BlockContext&, SessionRecord&, uint16_t* firstWord,
                           uint16_t* secondWord, uint16_t code) {
    plat::noteCall("printDocumentation " + std::to_string(code));
    if (firstWord != nullptr) *firstWord = 0;
    if (secondWord != nullptr) *secondWord = 9999;
    return 0;
}

uint16_t editPrinterFile(SessionRecord&) {
    plat::noteCall("editPrinterFile");
    return 0;
}
