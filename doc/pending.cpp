// Placeholders of the documentation subsystem that is not built yet.
#include <string>

#include "doc/doc.h"
#include "platform/calltrace.h"

// Nothing is printed; the working words start as every call starts them.
int16_t printDocumentation(EditorTables&, BlockContext&, SessionRecord&, uint16_t* firstWord,
                           uint16_t* secondWord, uint16_t code) {
    plat::noteCall("printDocumentation " + std::to_string(code));
    if (firstWord != nullptr) *firstWord = 0;
    if (secondWord != nullptr) *secondWord = 9999;
    return 0;
}

// Nothing is printed; the page goes on as if the frame were off.
int16_t printPageHeader(int16_t, BlockContext*, SessionRecord&, uint16_t pageNumber) {
    plat::noteCall("printPageHeader " + std::to_string(pageNumber));
    return 1;
}

int16_t printPageFooter(int16_t, BlockContext*, SessionRecord&, uint16_t pageNumber) {
    plat::noteCall("printPageFooter " + std::to_string(pageNumber));
    return 1;
}

uint16_t editHeaderFooter(uint16_t which, SessionRecord&) {
    plat::noteCall("editHeaderFooter " + std::to_string(which));
    return 0;
}

uint16_t loadPrinterFile(SessionRecord&) {
    plat::noteCall("loadPrinterFile");
    return 0;
}

uint16_t editPrinterFile(SessionRecord&) {
    plat::noteCall("editPrinterFile");
    return 0;
}

uint16_t selectPrinter() {
    plat::noteCall("selectPrinter");
    return 0;
}

// No printer file can be read yet: as when none is named.
int16_t loadSessionPrinterFile(SessionRecord&) {
    plat::noteCall("loadSessionPrinterFile");
    return 1;
}
