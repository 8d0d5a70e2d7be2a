// Data blocks: the used length from the type table, and the header words
// that follow from it.
#include "lang/lang.h"
#include "shell/shell.h"
#include "ui/runstate.h"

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

void storeDataBlockLength(BlockContext& context) {
    const int32_t used = getDataBlockUsedLength(context);
    // One type byte per data word, four to a unit; two data words to a
    // unit.  1024 words take 256 type units, which the byte holds as 0.
    const int32_t typeUnits = (used + 3) / 4;
    const int32_t dataUnits = (used + 1) / 2;
    uint16_t& word2 = context.image[1].code;
    word2 = static_cast<uint16_t>((word2 & 0x00FF) | ((typeUnits & 0xFF) << 8));
    const auto length = static_cast<uint16_t>(g_headerUnits + typeUnits + dataUnits);
    context.image[4].operand = length;
    context.statementCount = static_cast<int16_t>(length);
    setInsertMode(0);
}
