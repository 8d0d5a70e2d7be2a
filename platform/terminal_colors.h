// Console attributes to terminal colours.
//
// An attribute byte holds the foreground in the low nibble and the
// background in the high nibble, each as bit 0 blue, bit 1 green, bit 2 red
// and bit 3 bright; bit 7 is a bright background.  Curses numbers its
// colours with red as 1 and blue as 4, so red and blue change places.
#pragma once

#include <cstdint>

namespace plat {

struct TerminalColors {
    short fg = -1;        // curses colour number; -1: the terminal's default
    short bg = -1;
    bool bold = false;    // stands in for a bright foreground
    bool reverse = false; // stands in for a light background without colours
    bool operator==(const TerminalColors&) const = default;
};

// The colours of an attribute on a terminal with colorCount colours:
// 16 or more shows all sixteen (bright ones are 8-15); 8 shows a bright
// foreground as bold and drops a bright background; fewer than 8 shows no
// colour, only bold for a bright foreground and reverse video where the
// background is lighter than the foreground.
TerminalColors attributeColors(uint8_t attr, int colorCount);

}  // namespace plat
