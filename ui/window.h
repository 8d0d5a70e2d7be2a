// Inside the window library: views of the window stacking, and the
// replacement of a one-line window on top that the message service's
// prompts use.
#pragma once

#include <cstdint>

// The z level of a window: 0..29 for screen windows, 0xFFFF for free entries,
// printer-page windows and numbers outside the table.
uint16_t windowLevel(int16_t window);
// The number of the visible window on top at a screen cell; 255 where no
// window covers it or the cell is off the screen.
uint8_t windowOwnerAt(int16_t column, int16_t row);

// A visible frameless window of one line that stands above every other
// window (hidden ones too), closed and a window of the text's width opened
// at its place on top, in the colour given, and shown with the text at its
// column 0, in one step: the window takes the entry and the level that the
// new window would take, and only the cells of the line that the old and
// the new window cover go to the console, in one block.  The window's new
// number, or -1 when it is not such a window or the text is empty (then
// nothing has changed).
int16_t win_replaceLineOnTop(int16_t window, uint16_t colour, const char* text, uint16_t attribute);
