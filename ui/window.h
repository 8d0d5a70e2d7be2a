// Inside the window library: read-only views of the window stacking.
#pragma once

#include <cstdint>

// The z level of a window: 0..29 for screen windows, 0xFFFF for free entries,
// printer-page windows and numbers outside the table.
uint16_t windowLevel(int16_t window);
// The number of the visible window on top at a screen cell; 255 where no
// window covers it or the cell is off the screen.
uint8_t windowOwnerAt(int16_t column, int16_t row);
