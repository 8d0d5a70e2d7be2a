// The display tables of the block editors, allocated while an editor is
// open (allocEditorTables, freeEditorTables in lang/statementarrays.h).
#pragma once

#include <cstdint>

// Sizes of the tables.
inline constexpr int kLineTableRows = 1250;
inline constexpr int kLineTableWords = 26;        // words of one row
inline constexpr int kStatementMapEntries = 521;  // one per statement index
inline constexpr int kStatusTableRows = 60;
inline constexpr int kStatusTableRowBytes = 52;
inline constexpr int kStatusEntries = 70;
inline constexpr int kStatusEntryBytes = 10;
inline constexpr int kStatusOperands = 128;
inline constexpr int kStatusOperandBytes = 4;

struct EditorTables {
    uint16_t (*lineTable)[kLineTableWords] = nullptr;  // kLineTableRows rows
    uint16_t firstLine = 0;                // first line shown
    uint16_t horizontalOffset = 0;         // shift in steps of 9 columns
    uint16_t (*statementMap)[2] = nullptr; // kStatementMapEntries: column word, line
    uint16_t displayCounter1 = 0;
    uint16_t displayCounter2 = 0;
    uint16_t* lineMap = nullptr;           // kLineTableRows entries
    uint8_t (*statusTable)[kStatusTableRowBytes] = nullptr;     // online display only
    uint16_t statusCounter = 0;
    uint8_t (*statusEntries)[kStatusEntryBytes] = nullptr;      // online display only
    uint8_t (*statusOperands)[kStatusOperandBytes] = nullptr;   // online display only
    uint16_t statusFirstLine = 0;
    // The dynamic display's first recorded statement, and the instruction
    // class of each statement (kStatementMapEntries), online display only.
    uint16_t statusFirstStatement = 0;
    uint16_t* statusClasses = nullptr;
};
