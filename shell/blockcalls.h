// The parameter lists of block calls, filled from the called blocks, and
// segment files: a segment saved to a file and inserted into another block.
#pragma once

#include <cstdint>

struct BlockContext;
struct SessionRecord;

// Fills the fields of every block call with parameters.  Flag 0x001 keeps
// the present fields and starts at the context's workStatement; without it
// every field is cleared and the scan starts at the code start.  1 done; 0
// when a call names a block type other than OB, PB, FB or SB.
uint16_t resolveBlockCalls(uint16_t flags, BlockContext& context, SessionRecord& session);
// The parameter list of the call at the current statement, from the called
// block; with 0x020 (a call just entered) the count statement and the empty
// parameter statements are inserted too.  1 done, 0 not resolved.
uint16_t readCalledBlockParameters(uint16_t flags, const char* calledBlock, BlockContext& context,
                                   SessionRecord& session);
// Writes the current segment to a segment file: 1 or 0.
uint16_t putblock(const char* path, BlockContext& context, SessionRecord& session);
// Inserts the statements of a segment file at the current statement: 1 or 0.
uint16_t readSegmentFile(const char* path, BlockContext& context, SessionRecord& session);
