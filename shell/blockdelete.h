// Block deletion: blocks of the open project deleted by renaming their
// files to the deleted form, restored from it, and purged for good when the
// deletion is confirmed.  The import keeps the backups of the blocks it
// replaces in the same form, with the same helpers.
//
// The deleted form of a block file has its extension replaced by '_' and
// the first two letters of the old one: OB001.BIN, OB001.KOM, OB001.IND
// become OB001._BI, OB001._KO, OB001._IN.  Every deleted file of a project
// matches "?B???._??".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "print/print.h"
#include "shell/blocklist.h"
#include "shell/paths.h"

struct BlockContext;
struct CommandWords;
struct EditorTables;
struct ListView;
struct SessionRecord;

// The pattern of every deleted block file of a project.
inline constexpr const char* kDeletedFilePattern = "?B???._??";

// The state of a deletion, and of the backups of an import.
struct DeleteContext {
    SessionRecord* session = nullptr;
    BlockContext* context = nullptr;
    // The source unit named in the internal-error messages: "delbs" for
    // the deletion, "import" for the import.
    const char* unit = "delbs";
    int16_t listIndex = 0;
    uint16_t deletedCount = 0;
    uint16_t identity = 0;       // the current block: type bit high, number low
    char blockName[6] = {};
    uint16_t blockList[kBlockListSlots] = {};
    char filePath[kPathBufferSize] = {};
    char deletedPath[kPathBufferSize] = {};
    char purgePath[kPathBufferSize] = {};
    // One entry per number and type (print.h): 2 while the block's files are
    // renamed, 1 deleted, 0 restored from the list, kBlockTableEmpty none.
    uint16_t table[kBlockTableEntries] = {};
    uint16_t* lastEntry = nullptr;
};

// The flags of urename1 and renameBlockFiles.
enum RenameFlags : uint16_t {
    kRenameToDeleted = 0x08,   // delete: the file becomes its deleted form
    // Restore: a file without a deleted form is removed (the import's undo
    // of a block that did not exist before).  Without it such a file stays
    // as it is (a block whose deletion failed is still in place).
    kRestoreRemovesNew = 0x10,
};
// The result bits of urename1.
enum RenameResult : uint16_t {
    kRenameRemoveFailed = 1,   // nothing removed (also when there was nothing)
    kRenameFailed = 2,
};

// The table entry of a block identity; -1 for an identity of no type.
int blockTableIndex(uint16_t identity);
// The identity of a table entry's index.
uint16_t blockTableIdentity(int index);

// The file path with the extension given, and its deleted form in
// deletedPath.  With kRenameToDeleted: an old deleted form is removed, then
// the file is renamed to it.  Without it: the deleted form is renamed over
// the file in one step (the file is never missing in between); a file
// without a deleted form is removed only with kRestoreRemovesNew.  The
// result bits; a path shorter than 3 characters gives message 901 and 3.
uint16_t urename1(DeleteContext& dc, uint16_t flags, const char* extension);
// The block file path of the context's block name, then urename1 on BIN,
// KOM and IND: 1 when the BIN file could not be renamed, else 0.
uint16_t renameBlockFiles(DeleteContext& dc, uint16_t flags);
// Removes every deleted block file of the project.  Always 0; a purge
// path shorter than 9 characters gives message 901.
uint16_t udelall(DeleteContext& dc);
// Names the block in the context and sets its table entry: the old value.
uint16_t setDeletedMark(DeleteContext& dc, uint16_t identity, uint16_t value);

// The entries of a block table that are not empty, by type (OB, FB, PB, SB,
// DB) and, within a type, by number.
std::vector<int> filledTableEntries(const uint16_t* table);

// A list of the blocks of a block table (the deleted blocks of a deletion,
// the imported blocks of an import): a window of 28 columns at column 40,
// row 2, one line a block, beside the soft-key bar.
struct BlockTableList {
    uint16_t softKeyContext = 0;  // the soft-key bar and its keys
    uint16_t softKeys = 0;
    const char* title = "";       // in the top frame at column 2
    int lines = 0;                // the window is lines + 3 high, 20 from 16 lines on
    int16_t lineColumn = 0;       // where each line's text starts
    // The text of an entry's line, with the block's name.
    std::function<std::string(int entry, const char* name)> lineText;
    // The key that acts on the entry under the cursor, and the action: true
    // goes on with the list, false ends it with what it put in result.
    uint16_t actionKey = 0;
    std::function<bool(ListView& view, int entry, uint16_t& result)> act;
};
// Shows the list until Enter or Esc: the hotkey that left it (0 for none),
// or the result of an action that ended it.  When the soft-key bar or the
// window cannot be opened nothing is shown (message 900 for the window) and
// the result is 0.
uint16_t showBlockTableList(const std::vector<int>& entries, const BlockTableList& list);
