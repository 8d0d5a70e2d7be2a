// Inside the window library: the print calls that printer-page windows write
// through, and read-only views of the window stacking.
#pragma once

#include <cstdint>

// The calls of the print channel that printer-page windows use.  They are the
// print channel's own functions; a test puts stand-ins here to see what a
// printer-page window prints.
struct WindowPrintCalls {
    int16_t (*printChar)(char character);
    int16_t (*printNewLine)();
    int16_t (*printPadToColumn)(uint16_t column);
    int16_t (*printText)(uint16_t limitColumn, const char* text, uint16_t options);
};
extern WindowPrintCalls g_windowPrintCalls;

// The z level of a window: 0..29 for screen windows, 0xFFFF for free entries,
// printer-page windows and numbers outside the table.
uint16_t windowLevel(int16_t window);
// The number of the visible window on top at a screen cell; 255 where no
// window covers it or the cell is off the screen.
uint8_t windowOwnerAt(int16_t column, int16_t row);
