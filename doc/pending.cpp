// Placeholders of the documentation subsystem that is not built yet.
#include <string>

#include "doc/doc.h"
#include "platform/calltrace.h"

void printPageSize(uint16_t& pageWidth, uint16_t& pageLength) {
    plat::noteCall("printPageSize " + std::to_string(pageWidth) + " " +
                   std::to_string(pageLength));
}
