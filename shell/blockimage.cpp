// The block image: where its statements start.
#include "shell/blockimage.h"

#include "shell/shell.h"

int32_t blockCodeStart(const BlockContext& context) {
    // Header word 2 is the code word of unit 1; its high byte counts the
    // parameter declarations of 8 bytes (two units) each.
    const int32_t declarations = context.image[1].code >> 8;
    return g_headerUnits + 2 * declarations;
}
