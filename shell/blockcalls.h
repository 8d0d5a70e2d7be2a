// The parameter lists of block calls, filled from the called blocks, and
// segment files: a segment saved to a file and inserted into another block.
#pragma once

#include <cstdint>

struct BlockContext;
struct SessionRecord;

// Fills the fields of every block call with parameters.  Flag 0x001 keeps
// the present fields and starts at the context's workStatement; without it
// every field is cleared and the scan starts at the code start.  The scan
// ends at header word 9.  1 done; 0 when a call names a block type other
// than OB, PB, FB or SB, or (after message 318) when a call's list reaches
// beyond the end of the scan.
uint16_t resolveBlockCalls(uint16_t flags, BlockContext& context, SessionRecord& session);
// The parameter list of the call at the current statement, from the called
// block; with 0x020 (a call just entered) the count statement and the empty
// parameter statements are inserted too.  Unless quiet (0x800) the called
// block's name is shown as a prompt.  1 done, 0 not resolved (the block is
// then unchanged).
uint16_t readCalledBlockParameters(uint16_t flags, const char* calledBlock, BlockContext& context,
                                   SessionRecord& session);
// 0 for an SB numbered 256 or higher, which has no block file (its absence
// is not reported), else 1.
uint16_t blockFileExpected(const char* blockName);
// Opens an empty statement at `index`: the statements from there to the
// end move one place up with their texts, kind bytes and fields; the
// statement count and header word 9 grow by one.  0 when the count has
// reached 521 (or the index lies outside the statements and the place
// behind them), else 1.
uint16_t insertStatementSlot(BlockContext& context, int16_t index);
// Writes the current segment to a segment file: 1 or 0.
uint16_t putblock(const char* path, BlockContext& context, SessionRecord& session);
// Inserts the statements of a segment file at the current statement: 1 or
// 0 (a missing file or one without a header silently; the other failures
// after their message, with nothing inserted).
uint16_t readSegmentFile(const char* path, BlockContext& context, SessionRecord& session);
