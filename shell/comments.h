// The segment comments of the block being edited: the comment work file
// K31KOM.TMP with its index K31KOM.IND in the program directory, the
// search, replacement and appending of one segment's comment, and the
// comment window.  The block's own comment files (KOM, IND) are copies of
// the two work files (blockfile.h).
//
// K31KOM.TMP, the comment file:
//
//   offset  size  content
//     0      32   program file header (paths.h); its stamp, bytes 27-31, is
//                 the block's header word 8 as five digits: the highest
//                 comment number given out in the block
//    32     ...   comment entries, one after the other:
//
//   an entry: offset  size  content
//               0      1    '@'
//               1      5    its comment number, five digits, zero-padded
//               6      1    a blank
//               7     14    the label of its segment, blank-padded (blanks
//                           when it has none; '@' in it as the byte 0x01)
//              21    ...    the comment text, lines ended by CR, every '@'
//                           in it doubled; it ends where the next entry's
//                           single '@' begins, or at the end of the file
//
// K31KOM.IND, the sorted index (mode 2) of the comment file:
//
//   offset  size  content
//     0      2    count
//     2    6 x n  {u16 comment number, u32 offset}, ascending by number;
//                 the offset is that of the blank behind the five digits,
//                 so the label is at offset + 1 and the text at offset + 15
//
// A segment statement's operand word is its comment number (0: none yet).
#pragma once

#include <cstdint>

struct BlockContext;
struct SessionRecord;

inline constexpr int kCommentStampOffset = 27;
inline constexpr int kCommentStampDigits = 5;
inline constexpr int kCommentHeadSize = 21;
// From an entry's index offset: the blank and the label.
inline constexpr int kCommentLabelField = 15;
inline constexpr int kLabelCharacters = 14;
// The highest stamp a file header can carry.
inline constexpr uint16_t kMaxCommentStamp = 32767;

// The segment statement at or above the current statement, down to the
// code start; 0 when there is none.
int16_t findSegmentStart(const BlockContext& context);
// The comment of the segment whose segment statement is at `segment`: a
// zero-filled text from plat::allocateZeroed (the caller frees it with
// plat::freeMemory), empty when there is none; nullptr after message 900.
// `offset` receives the file position of the text, 0 when none was found.
void readSegmentComment(uint16_t mode, int16_t segment, uint32_t& offset, char*& text,
                        BlockContext& context);
// Writes the comment of the segment: replaces the text at `offset` when
// the segment has a comment number and the offset is not 0, otherwise
// appends a new entry under a new comment number (header word 8 + 1, which
// the segment statement gets).  1 written, 0 failed.
uint16_t writeSegmentComment(uint16_t mode, int16_t segment, uint32_t offset, const char* text,
                             BlockContext& context, SessionRecord& session);
// The full-screen comment window of the current segment: 1, the main-menu
// command of an Alt hotkey that ended it, or 0 when nothing could be shown.
uint16_t editSegmentComment(uint16_t mode, BlockContext& context, SessionRecord& session);

// Shared with the block files.
// The stamp of an open comment file: false when the read fails; `stamp` is
// -1 when the five bytes are no stamp of a block (not five digits, or above
// kMaxCommentStamp).
bool readCommentStamp(int32_t handle, int32_t& stamp);
// Writes the five digits of the stamp in place: true when written.
bool writeCommentStamp(int32_t handle, uint16_t stamp);
// The entry of a comment number in the open comment work file, found
// through its index (rebuilt when missing): true and the offset behind the
// entry's five digits.  An index whose entry does not carry the number
// belongs to another state of the file; it is rebuilt once, so that nothing
// is read or written at a wrong place.
bool findCommentEntry(int32_t commentHandle, uint16_t number, uint32_t& offset);
// Numbers the block's comments afresh from 1, in the order of the segment
// statements that name them (the block's, then those of the editors' undo
// copy), for when the comment counter (header word 8) has run up to the
// highest stamp: the work file is rewritten whole with the entries in that
// order (label and text unchanged) and the new count as its stamp, word 8
// becomes that count, every segment statement takes the new number of its
// entry (0 when its number had no entry), and the block counts as changed.
// Entries that no segment statement names are left out.  false when the
// work file cannot be read or written; nothing is changed then.
bool renumberBlockComments(BlockContext& context, const SessionRecord& session);
// Builds the index of the comment work file afresh (the old one is removed
// first, so that no stale index stays): true when there is an index.
bool rebuildCommentIndex();
