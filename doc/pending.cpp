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
