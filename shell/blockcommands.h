// The block commands of the main menu and the block editors: loading a
// block of one type chosen in the block selection window, saving the
// block of the BlockContext to the project's block files after its
// structure check, and saving the allocation table under the project's
// name.  dispatchBlockCommand (mainloop.h) runs them by command code.
#pragma once

#include <cstdint>
#include <string>

struct BlockContext;
struct EditorTables;
struct SessionRecord;

// The command codes of dispatchBlockCommand.
enum BlockCommand : uint16_t {
    kCommandSaveBlock = 11,             // also 232
    kCommandSaveAllocationTable = 12,   // also 233
    kCommandLoadOB = 13,
    kCommandLoadPB = 14,
    kCommandLoadFB = 15,
    kCommandLoadSB = 16,
    kCommandLoadDB = 17,
    kCommandSaveBlockToo = 232,
    kCommandSaveAllocationTableToo = 233,
};

// The options of saveEditorBlock.
enum SaveBlockOption : uint16_t {
    kSaveFromEditor = 0x01,   // called from inside a block editor
    kSaveWithoutAsking = 0x02,  // an existing block file is replaced without question 122
};

// The session's block name as it stood when the keeper was made, or when
// keep() was called last; restore() puts it back.  A function that names
// blocks it does not leave in the editor (a selection, a read into a
// context of its own, a read that failed) puts the name back with it, so
// that the name that outlives the function names the block in the editor.
class BlockNameKeeper {
public:
    explicit BlockNameKeeper(SessionRecord& session) : session_(session) { keep(); }
    // The name as it stands now becomes the one kept.
    void keep();
    void restore() const;
    const std::string& name() const { return name_; }

private:
    SessionRecord& session_;
    std::string name_;
};

// After the save question for a changed block, lets the user choose a
// block of the type word's type (the flags of selectBlocks, and 0x400: the
// check word is not tested when the block is read) and reads it into the
// emptied BlockContext.  The list (kBlockListSlots words) receives the
// selection's list.  1 one block chosen and read; 2 several blocks chosen
// (nothing read, the list holds them); 0 nothing read (Esc, no block, or a
// block that could not be read: the BlockContext and lastBlockName are
// then empty); or the save question's or the selection's main-menu
// command of an Alt hotkey.
uint16_t selectAndLoadBlock(BlockContext& context, SessionRecord& session, uint16_t typeWord,
                            uint16_t* list);
// Saves the block named by lastBlockName after its structure check: 1 the
// block files were written (the block counts as unchanged); 0 nothing was
// written (no name, 703; question 122 for an existing file not answered
// yes; a failed write; a failed check from inside an editor).  A failed
// check outside an editor opens the block editor dispatcher on the block,
// and its result is the result.
uint16_t saveEditorBlock(EditorTables& tables, BlockContext& context, SessionRecord& session,
                         uint16_t options);
// Writes the allocation table as the project's allocation list, named
// after the project; a trailing '/' goes from the stored project path.
// The write's result (1 written: the table counts as unchanged), or 0
// when the allocation table is not open.
uint16_t saveProjectNameBlock(BlockContext& context, SessionRecord& session);
