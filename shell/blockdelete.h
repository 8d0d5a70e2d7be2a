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

#include "print/print.h"
#include "shell/blocklist.h"
#include "shell/paths.h"

struct BlockContext;
struct CommandWords;
struct EditorTables;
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
