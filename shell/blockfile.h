// The files of the block being edited: the block file (BIN) in the project
// directory and, for program blocks, its comment file (KOM) and comment
// index (IND), read into the BlockContext and written back from it through
// one entry, transferBlockFile (declared in mainloop.h).  The same entry
// reaches the project's allocation list and segment files.
#pragma once

#include <cstdint>

#include "shell/mainloop.h"

struct BlockContext;
struct SessionRecord;

// The flag bits of transferBlockFile.
enum TransferFlags : uint16_t {
    kTransferSave = 0x001,            // save; without it, read
    kTransferBlock = 0x002,           // the block file and its comment files
    kTransferAllocationList = 0x008,  // the project's allocation list
    kTransferCallParameters = 0x020,  // read: the call at the current statement
    kTransferSegmentFile = 0x040,     // a segment file in the program directory
    kTransferFileAlone = 0x100,       // the block file alone, without comments
    kTransferNoMissingMessage = 0x200,  // read: a missing block file is no error
    kTransferNoCheckWord = 0x400,     // read: the check word is not tested
    kTransferQuiet = 0x800,           // none of the prompts
};

// Whether the context holds the block that the name names ("PB001"): an
// image with the block magic whose identity word has the name's number and
// whose kind is the name's type.  A block file is written only under the
// name of the block it holds.
bool contextHoldsBlock(const BlockContext& context, const char* name);

// Reads a block: the block file at blockPath into the context and, for a
// program block, its comment files into the comment work files at
// commentPath (K31KOM.TMP) and beside it.  1 read, 0 failed, or the result
// of the allocation list's load when kTransferAllocationList is set too.
uint16_t lesen(uint16_t flags, BlockContext& context, SessionRecord& session,
               const char* blockPath, const char* commentPath, const char* name);
// Saves a block: 1 saved, 0 failed, or the main-menu command of a hotkey
// that answered the check-word question.
uint16_t sichern(uint16_t flags, BlockContext& context, SessionRecord& session,
                 const char* blockPath, const char* commentPath, const char* name);
// Reads a block file into the context: 1, or 0 after its message.
uint16_t getzwcode(uint16_t flags, const char* blockPath, BlockContext& context);
// Writes the block of the context as its block file: 1, 0 after its
// message, or the main-menu command of a hotkey.
uint16_t putzwcode(const char* blockPath, BlockContext& context, SessionRecord& session);

// After the comment file was copied to the work file: makes the work
// file's stamp and header word 8 agree, asking whether comments of
// another state of the block are to be taken.  1 accepted, 0 failed.
uint16_t checkCompanionFileStamp(const char* commentPath, BlockContext& context,
                                 SessionRecord& session, const char* blockPath);
// Stores the segment labels in the heads of the segment comment entries of
// the work file, giving new entries to segments without one: 1, or 0 after
// message 321.
uint16_t storeBlockComments(BlockContext& context, SessionRecord& session);
// Rewrites the header of the comment file with the stamp of header word 8
// (a program block that is not locked, with word 8 not 0): 1, or 0 after
// message 319.
uint16_t writeCommentFileStamp(const char* commentFile, BlockContext& context,
                               SessionRecord& session);
// Reads the segment labels back from the comment work files into the label
// table: 1, or 0 when there are no comment work files (no labels).
uint16_t buildLabelList(BlockContext& context);
// From the current statement backwards to the code start, the first
// segment statement; 0 when there is none.
int16_t findPrevSegmentStatement(const BlockContext& context);
// Looks a key up in an open mode-2 index: 1 and the offset of its entry, or
// 0 when the key is 0, the index ends first or a greater key comes first.
uint16_t indexLookup(int32_t indexHandle, uint16_t key, uint32_t& offset);
// Marks the parameter lists of the block calls read with a block file
// alone, so that they are not decoded as instructions: 1, or 0 when a list
// reaches beyond the block (a damaged file).
uint16_t markTableData(BlockContext& context);
