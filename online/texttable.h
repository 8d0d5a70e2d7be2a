// Tables of fixed texts written into a window in one call: the masks of the
// online displays and the column titles of the project directory.
#pragma once

#include <cstdint>

// One text of a table and its place in the window: the column in the high
// byte of the position, the row in its low byte.  An entry whose position
// is kTextTableEnd ends the table.
struct TextTableEntry {
    uint16_t position;
    const char* text;
};
inline constexpr uint16_t kTextTableEnd = 0x7FFF;

constexpr uint16_t textTablePosition(uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(column << 8 | row);
}

// Writes every text of the table at its place, in the window's own colour.
void drawTextTable(int16_t window, const TextTableEntry* table);
// The same with rowOffset added to the row of every text.
void drawTextTableAt(int16_t window, const TextTableEntry* table, uint16_t rowOffset);
