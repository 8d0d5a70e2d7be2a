// Shared state flags, the work area and its swap files, buffers and timing.
#pragma once

#include <cstddef>
#include <cstdint>

struct BlockContext;

// ---------------------------------------------------------------------------
// Shared state flags, work area, timing
// ---------------------------------------------------------------------------

extern uint16_t g_blockModified;
extern uint16_t g_allocTableModified;
extern uint16_t g_allocListChanged;
extern uint16_t g_commentsChanged;
extern uint16_t g_workAreaContent;

void resetSharedFlags();

// What changed since the last save.  The block flag is 77 ('M') when set.
void markBlockModified();
void clearBlockModified();
uint16_t isBlockModified();
// A changed allocation table: its tags in the work area differ from
// "TEMPZULI" as well.
void markAllocationTableModified();
void clearAllocationTableModified();
uint16_t isAllocationTableModified();
void markAllocListChanged();
void clearAllocListChanged();
uint16_t isAllocListChanged();
// The comment texts in the work area differ from "TEMPKOMM"; the data block
// editor marks them through its own entry.
void markCommentsChanged();
void markDataBlockChanged();
void clearCommentsChanged();
uint16_t isCommentsChanged();

// What the work area holds.
enum WorkAreaContent : uint16_t {
    kWorkAreaEmpty = 0,
    kWorkAreaTags = 1,
    kWorkAreaComments = 2,
};
void setWorkAreaContent(uint16_t content);
uint16_t getWorkAreaContent();
// The linked program: 2 unknown, 1 current, 0 obsolete.
void setLinkedProgramState(uint16_t state);
uint16_t getLinkedProgramState();

extern char g_stationText[3];
const char* getStationText();

// The swap files of the work area, in the program directory: the tags of
// the allocation table and the comment texts of the block.  Each holds the
// 65504 bytes of the work area, nothing else.
inline constexpr const char* kTagSwapFile = "TEMPZULI";
inline constexpr const char* kCommentSwapFile = "TEMPKOMM";

// The n-th 16-byte entry of the work area; nullptr for n outside 0..4093.
char* workAreaEntry(BlockContext& context, int16_t n);
// Make the work area hold the comment texts (or the tags): the other
// content is saved to its swap file first when it changed, then the wanted
// one is read from its own (none there: all zero).  1 when the work area
// holds the wanted content; 0 when the other content could not be saved
// (the work area is as it was) or the wanted one could not be read (the
// work area then holds nothing).
uint16_t swapToComments(BlockContext& context);
uint16_t swapToAllocationList(BlockContext& context);
// Sets the statement count behind the last used statement (kept when none
// is used), then raises it to the code start and beyond the current one.
void trimStatementCount(BlockContext& context);

// Buffers of up to 65535 bytes are handled in pieces of 16384 bytes and a
// remainder.
inline constexpr uint16_t kLargeBufferPiece = 16384;
void fillLargeBuffer(void* buffer, uint8_t value, uint16_t count);
// The file calls of the piece reads and writes, as plat::fileRead and
// plat::fileWrite take them; nullptr means those.
using LargeBufferReader = int (*)(int handle, void* buffer, std::size_t count);
using LargeBufferWriter = int (*)(int handle, const void* buffer, std::size_t count);
// Reads count bytes, each piece where the last one ended: the total read;
// a failed read ends it with the total so far, -1 when nothing was read.
int32_t readLargeBuffer(int32_t file, void* buffer, uint16_t count,
                        LargeBufferReader read = nullptr);
// Writes count bytes the same way: the total written; a failed piece ends it
// with the total so far (-1 when nothing was written), a remainder written
// short gives -1.
int32_t writeLargeBuffer(int32_t file, const void* buffer, uint16_t count,
                         LargeBufferWriter write = nullptr);

// 1 for a decimal digit of 0..127, else 0.
uint16_t isDigitChar(int16_t c);
// a..z to A..Z; every other value as it is.
int16_t toUpperAscii(int16_t c);
// The empty hook of menus and editors.
void noOp();

struct ConnectionRecord;
// Refreshes the controller state while the online functions wait for a key:
// 0 refreshed now, 1 not now, 2 polling is off.
uint16_t onlinePollTick(ConnectionRecord& connection);

