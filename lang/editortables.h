// The display tables of the block editors, allocated while an editor is
// open.
#pragma once

#include <cstdint>

struct EditorTables {
    uint16_t (*lineTable)[26] = nullptr;   // 1250 rows of 26 words
    uint16_t firstLine = 0;                // first line shown
    uint16_t horizontalOffset = 0;         // shift in steps of 9 columns
    uint16_t (*statementMap)[2] = nullptr; // 521 entries: column word, line
    uint16_t displayCounter1 = 0;
    uint16_t displayCounter2 = 0;
    uint16_t* lineMap = nullptr;           // 1250 entries
    uint8_t (*statusTable)[52] = nullptr;  // 60 rows, online display only
    uint16_t statusCounter = 0;
    uint8_t (*statusEntries)[10] = nullptr;   // 70 entries, online display only
    uint8_t (*statusOperands)[4] = nullptr;   // 128 entries, online display only
    uint16_t statusFirstLine = 0;
};
