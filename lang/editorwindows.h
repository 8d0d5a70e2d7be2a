// What the table editors (the data block editor and the allocation table
// window) share of their windows and printouts.
#pragma once

#include <cstdint>

// A window of the window library on top of all others, in one colour with
// the frame style given (0 none), shown: its handle, or -1 when no window
// is left.
int16_t openTopWindow(uint16_t colour, uint16_t frameStyle, int16_t column, int16_t row, int16_t width,
                      int16_t height);
// Between the lines of a printout: a key pressed is read, and Esc or an Alt
// hotkey asks question 81 (default yes).  true when printing is to stop,
// with `hotkey` the hotkey's main-menu command (0 for Esc).
bool printingStopped(uint16_t& hotkey);
