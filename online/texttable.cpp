// Tables of fixed texts written into a window.
#include "online/texttable.h"

#include "ui/ui.h"

// Writes a list of positioned texts into a window, up to its end mark; a null table draws nothing.
void drawTextTable(int16_t window, const TextTableEntry* table) {
    drawTextTableAt(window, table, 0);
}

void drawTextTableAt(int16_t window, const TextTableEntry* table, uint16_t rowOffset) {
    if (table == nullptr) return;
    for (const TextTableEntry* entry = table; entry->position != kTextTableEnd; ++entry) {
        const auto column = static_cast<int16_t>(entry->position >> 8);
        // Position 0x0A05 with rowOffset 3 lands in column 10, row 8.
        const auto row = static_cast<int16_t>((entry->position & 0xFF) + rowOffset);
        win_writeText(window, column, row, kAttrWindow, entry->text);
    }
}
