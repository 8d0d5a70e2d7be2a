// Placeholders of the instruction language that is not built yet.
#include <string>

#include "lang/lang.h"
#include "platform/calltrace.h"

void applyOperandTables(uint16_t kind) {
    plat::noteCall("applyOperandTables " + std::to_string(kind));
}
