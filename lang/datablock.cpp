// Data blocks: the used length from the type table.
#include "lang/lang.h"
#include "shell/shell.h"

int16_t getDataBlockUsedLength(const BlockContext& context) {
    // The size byte counts 4-byte units of one type byte per data word; a
    // size byte of 0 stands for 256 units in a block longer than its header.
    int32_t units = context.image[1].code >> 8;
    if (units == 0) units = context.image[4].operand > g_headerUnits ? 256 : 0;
    const auto* types = reinterpret_cast<const uint8_t*>(context.statementTexts);
    int32_t used = 4 * units;
    while (used > 0 && types[used - 1] == 0) --used;
    return static_cast<int16_t>(used);
}
