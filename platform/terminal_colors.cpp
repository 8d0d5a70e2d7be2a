#include "platform/terminal_colors.h"

namespace plat {

namespace {

// Blue (bit 0) and red (bit 2) change places; green stays.
short cursesColor(unsigned rgb) {
    return static_cast<short>(((rgb & 1) << 2) | (rgb & 2) | ((rgb & 4) >> 2));
}

// A rough brightness of a console colour (0-15) for the choice of reverse
// video on a terminal without colours: green counts most, blue least.
int brightness(unsigned color) {
    int value = ((color & 2) ? 59 : 0) + ((color & 4) ? 30 : 0) + ((color & 1) ? 11 : 0);
    if (color & 8) value += 100;
    return value;
}

}  // namespace

TerminalColors attributeColors(uint8_t attr, int colorCount) {
    const unsigned fg = attr & 0x0F;
    const unsigned bg = (attr >> 4) & 0x0F;
    TerminalColors c;
    if (colorCount >= 16) {
        c.fg = static_cast<short>(cursesColor(fg & 7) + ((fg & 8) ? 8 : 0));
        c.bg = static_cast<short>(cursesColor(bg & 7) + ((bg & 8) ? 8 : 0));
    } else if (colorCount >= 8) {
        c.fg = cursesColor(fg & 7);
        c.bg = cursesColor(bg & 7);
        c.bold = (fg & 8) != 0;
    } else {
        c.bold = (fg & 8) != 0;
        c.reverse = brightness(bg) > brightness(fg);
    }
    return c;
}

}  // namespace plat
