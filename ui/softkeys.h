// The soft-key bar: the labels of the function keys F1 to F10 on a
// window's last row.
#pragma once

#include <cstdint>

// Draws the bar that the context code names (an unknown code gives the
// fallback bar) on the window's last row.  Mask bit 0x200 is F1, 0x100 F2,
// ... 0x001 F10.  A key whose bit is set and whose label is not blank shows
// its number in the frame colour and its label in the window colour; any
// other key shows eight blanks in the window colour.
void drawFunctionKeyBar(int16_t window, uint16_t context, uint16_t mask);

// Opens a foot-line window on the screen's last row at the next free level
// and draws the bar there: its handle, or -1 after the message that no
// window is left.
int16_t openFunctionKeyFoot(uint16_t context, uint16_t mask);
