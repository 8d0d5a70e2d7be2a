// Import from another project: blocks (all, of one type, chosen, or a
// block with every block it calls), the page header and footer files, and
// the merge of the other project's allocation list into the open table.
// Blocks of the other program kind are converted; replaced blocks are kept
// in their deleted form (blockdelete.h) until the import is confirmed.
#pragma once

#include <cstdint>

#include "lang/statement.h"
#include "shell/blockdelete.h"
#include "shell/records.h"

// The target directory: the identities of the target's block files,
// sorted ascending.
inline constexpr int kMaxTargetBlocks = 1280;
// The merge reads the source list in windows of this many entries.
inline constexpr int16_t kMergeWindow = 32;

// The state of one import.
struct ImportContext {
    SessionRecord* session = nullptr;   // projectPath on the source while blocks are copied
    BlockContext* context = nullptr;
    int16_t listIndex = 0;              // the merge: the long-text record to read
    int16_t countersWindow = -1;
    int16_t selectionResult = 0;        // 1: a single block was chosen
    uint16_t replaceFlags = 0;          // 0x01 replacement agreed, 0x02 replace all further
    uint16_t errorSum = 0;
    uint16_t blocksWithErrors = 0;
    uint16_t blocksWithoutErrors = 0;
    uint16_t pendingHotkey = 0;         // a hotkey that stopped the import
    char targetPath[kPathSize] = {};
    char sourcePath[kPathSize] = {};
    uint16_t identity = 0;
    char blockName[6] = {};
    uint16_t blockList[kBlockListSlots] = {};
    uint16_t targetCount = 0;
    uint16_t targetBlocks[kMaxTargetBlocks] = {};
    // The session on the target: a copy of the session whose projectPath
    // is targetPath.  Every helper that touches the target works on it.
    SessionRecord targetSession;
    // The backups and the import table (in table: the error count of each
    // imported block, kBlockTableEmpty for none).
    DeleteContext backups;

    // The merge.
    int32_t listFile = -1;
    uint16_t entryCount = 0;
    uint16_t longTextCount = 0;
    int16_t windowSize = kMergeWindow;
    int16_t windowStart = 0;
    uint16_t sectionTable[21] = {};
    uint16_t operandWindow[kMergeWindow] = {};
    uint16_t longTextWindow[kMergeWindow] = {};
    char tagWindow[kMergeWindow][16] = {};
    char longText[41] = {};
};

// Imports the block of the context's identity: 0 go on, 1 a copy failure
// ends the import, or the stop question's 16, 20, 24.
int16_t importOneBlock(ImportContext& ic);
// Imports the blocks of a list on the source (collectBlockList of the type,
// or with kSelectMultiple the list as it stands): the first non-zero result.
int16_t importBlocksOfList(ImportContext& ic, uint16_t typeWord);
// The identities of the target's block files, sorted.
uint16_t buildTargetDirectory(ImportContext& ic);
// The position (1 and up) of the context's identity in the target
// directory, 0 when the target has no such block.
int16_t findTargetBlock(const ImportContext& ic);
// Copies the block files of the context's identity from the source to the
// target, converting the image to the program kind; an existing target
// block (replace true) is backed up first.  0 copied or skipped, 1 the
// import ends.
int16_t copyBlockFiles(ImportContext& ic, bool replace);
// The stop question between blocks.  Occasion 2 counts as Esc; otherwise
// the keyboard is polled (a main-menu hotkey counts as Esc, and is kept as
// the import's pending hotkey).  0 go on; after yes to question 356: 24,
// or, when the occasion is not 0 and blocks were imported, 16 undo, 20
// keep, 24 stop from question 437.
int16_t checkImportAbort(ImportContext& ic, uint16_t occasion, uint16_t blocksSoFar);

// Reads the source allocation list: step 0 opens and tests it and reads
// its section table and first window, step 1 the next window, step 2 the
// long text of the record in listIndex.  1 read; 0 nothing to merge (no
// list, not a list, refused); -1 a read failed or the list does not hold
// together (message 322, the list closed).
int readSourceAllocationList(ImportContext& ic, uint16_t step);
// Draws an entry line of the merge dialog in four pieces (characters 0-4,
// 5-16, 17-33, 34 on) from the column on, the piece that differs in the
// state highlighted: the operand in state 5, the tag in state 1, the long
// text in state 3.
void drawConflictLine(int16_t state, int16_t window, int16_t column, int16_t row, const char* line);

// The merge of the source project's allocation list into the open
// allocation table: 0, 6 an insertion was refused, 7 a failure or the user
// stopped, 24 from the stop question, or a hotkey.
int16_t mergeAllocationTable(EditorTables& tables, ImportContext& ic);
