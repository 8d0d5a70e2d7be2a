// Segment and label statements: the label table of a block and the
// operations on segment statements that keep segment numbers, labels and
// jump operands together.
#pragma once

#include <cstddef>
#include <cstdint>

struct BlockContext;
struct FieldEditData;
struct SessionRecord;

// The code word of a segment or label statement: kSegmentCode OR the
// segment number in the low 9 bits.  Numbers run 0 .. 63.
inline constexpr uint16_t kSegmentCode = 0xFA00;
inline constexpr uint16_t kSegmentNumberMask = 0x1FF;
inline constexpr int kMaxSegmentNumber = 63;
// The characters of a label text.
inline constexpr int kLabelTextLength = 14;

// The jump instructions SPA .. SPP.
inline constexpr int16_t kFirstJumpClass = 80;
inline constexpr int16_t kLastJumpClass = 85;
// Entries of the label table besides the end mark.
inline constexpr int16_t kLabelEntries = 100;

// The entries in front of the end mark.
int16_t countLabelEntries(const BlockContext& context);
// The entry whose label text equals the text, or -1.
int16_t findLabelByText(const BlockContext& context, const char* text);
// The statement at the index is a jump (an instruction of the classes 80
// to 85).
bool isJumpStatement(const BlockContext& context, int16_t index);
// The jumps from the code start whose operand word is the operand, the
// statement `except` not counted (-1 counts all).
uint16_t countJumpsTo(const BlockContext& context, uint16_t operand, int16_t except);
// Removes label entry i: the entries behind it move down by one, their
// negative numbers and the jump operands below -i rise by one.
void removeLabelEntry(BlockContext& context, int16_t entry);
// Removes every unresolved label that no jump names any more.
void purgeUnusedLabels(BlockContext& context);

// The operations of segment statements that runSegmentLabelOperation
// hands a segment or label statement at `index` to.
uint16_t numberNewSegment(BlockContext& context, int16_t codeStart, int16_t index);
uint16_t removeSegmentNumber(BlockContext& context, int16_t codeStart, int16_t index);
uint16_t askSegmentOrLabel(BlockContext& context, int16_t codeStart, int16_t index);

// The number of the segment or label statement at the index, -1 when the
// statement is none.
int16_t segmentStatementNumber(const BlockContext& context, int16_t index);
// The label of the segment at the index is given up: jumps that name it
// keep it as an unresolved label, else its entry goes.
void releaseSegmentLabel(BlockContext& context, int16_t codeStart, int16_t index);
// Gives the segment at the index the label text: 1, or 0 after message 207
// (another segment carries it) or 273 (the table is full).
uint16_t assignLabel(BlockContext& context, int16_t codeStart, int16_t index, const char* text);
// The check of the label field.
uint16_t checkLabelKey(FieldEditData& data);

// Segment files: names of up to 8 characters; the file list shows at most
// 189 of them in columns of 21.
inline constexpr int kSegmentFileNameLength = 8;
inline constexpr std::size_t kMaxSegmentFiles = 189;
inline constexpr int kSegmentFileRows = 21;

// The index of the segment statement that carries the marked number, or 0
// after message 73.
int16_t findMarkedSegment(BlockContext& context);
// 1 when the current statement stands behind the block end BE: walking back
// from it over empty and segment statements, not below the limit.
uint16_t isAfterBlockEnd(const BlockContext& context, int16_t limit);
// Copies the statements of the marked segment (without its segment
// statement) in front of the current statement: 1 copied, 2 stopped because
// the block is full (`copied` statements are in), 0 nothing done.  A move
// into the segment itself is refused.
uint16_t copyMarkedSegment(BlockContext& context, uint16_t move, int16_t* copied = nullptr);
// Deletes the marked segment with its segment statement: 1, or 0.
uint16_t deleteMarkedSegment(BlockContext& context, SessionRecord& session);
// The check of the segment file name field.
uint16_t checkSegmentFileName(FieldEditData& data);
// Asks for a segment file name: the field's result (1 with the name).
uint16_t askSegmentFileName(char* name);
// Lets the user choose a segment file of the program directory: 1 with
// the name, 0, or a main-menu hotkey.
uint16_t chooseSegmentFile(char* name);
