// Placeholders of the documentation subsystem that is not built yet.
#include <string>

#include "doc/doc.h"
#include "platform/calltrace.h"

void printPageSize(uint16_t& pageWidth, uint16_t& pageLength) {
    plat::noteCall("printPageSize " + std::to_string(pageWidth) + " " +
                   std::to_string(pageLength));
}

int16_t printChar(char character) {
    plat::noteCall("printChar " + std::to_string(static_cast<unsigned char>(character)));
    return 1;
}

int16_t printNewLine() {
    plat::noteCall("printNewLine");
    return 1;
}

int16_t printPadToColumn(uint16_t column) {
    plat::noteCall("printPadToColumn " + std::to_string(column));
    return 1;
}

int16_t printText(uint16_t limitColumn, const char* text, uint16_t options) {
    plat::noteCall("printText " + std::to_string(limitColumn) + " " + std::to_string(options) +
                   " " + (text ? text : ""));
    return 1;
}

int16_t openPrintOutput(int16_t request, SessionRecord&) {
    plat::noteCall("openPrintOutput " + std::to_string(request));
    return 0;
}

// Nothing is printed; the working words start as every call starts them.
int16_t printDocumentation(EditorTables&, BlockContext&, SessionRecord&, uint16_t* firstWord,
                           uint16_t* secondWord, uint16_t code) {
    plat::noteCall("printDocumentation " + std::to_string(code));
    if (firstWord != nullptr) *firstWord = 0;
    if (secondWord != nullptr) *secondWord = 9999;
    return 0;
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
