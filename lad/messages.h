// The message and help numbers that the ladder diagram editor can show.
// Every number here has its text in JEMKX.TXT (help in JEHKX.TXT); a test
// checks it.
#pragma once

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------
// The ladder view of the dynamic program display
// ---------------------------------------------------------------------------

namespace msg {

// No values from the controller yet (standing prompt).
inline constexpr uint16_t kLadStatusWaiting = 720;
// F7: waiting for one pass of the block; the pass is shown (prompts).
inline constexpr uint16_t kLadStatusOnceWaiting = 814;
inline constexpr uint16_t kLadStatusOnceShown = 807;
// "Edit block + transfer" of a fail-safe block: the block differs from its
// file; the controller's program does not match the project.
inline constexpr uint16_t kLadStatusBlockDiffers = 259;
inline constexpr uint16_t kLadStatusProgramDiffers = 258;

inline constexpr uint16_t kLadStatusMessages[] = {kLadStatusWaiting, kLadStatusOnceWaiting, kLadStatusOnceShown,
                                                  kLadStatusBlockDiffers, kLadStatusProgramDiffers};

}  // namespace msg

namespace msg {

// Internal: a ladder redraw without its window or with an operation it does
// not know, or a status byte of a call-box parameter out of range.
inline constexpr uint16_t kLadInternalError = 901;
// The printer page is too narrow for the ladder printout.
inline constexpr uint16_t kLadPageTooNarrow = 515;
// Esc while the ladder printout runs: stop printing? (question)
inline constexpr uint16_t kLadStopPrintingQuestion = 81;

// The cursor: down on the end row, page up within the first two rows.
inline constexpr uint16_t kLadEndOfBlock = 221;
// The grid would reach its last row (a page down, inserted rows).
inline constexpr uint16_t kLadGridFull = 224;
// No further segment below / above the cursor.
inline constexpr uint16_t kLadNoSegmentBelow = 225;
inline constexpr uint16_t kLadNoSegmentAbove = 226;
// Nothing can be inserted at the cursor position.
inline constexpr uint16_t kLadNoInsertionHere = 503;
// The statement list is full (521 units).
inline constexpr uint16_t kLadBlockFull = 218;
// No statement may go in front of a parameter line or call-parameter header.
inline constexpr uint16_t kLadInsertionRefused = 222;
// A parameter line, a call-parameter header or the block's head cannot be
// deleted.
inline constexpr uint16_t kLadDeletionRefused = 223;

inline constexpr uint16_t kLadMessages[] = {kLadInternalError,   kLadPageTooNarrow,  kLadStopPrintingQuestion,
                                            kLadEndOfBlock,      kLadGridFull,       kLadNoSegmentBelow,
                                            kLadNoSegmentAbove,  kLadNoInsertionHere, kLadBlockFull,
                                            kLadInsertionRefused, kLadDeletionRefused};

}  // namespace msg

namespace help {

// No help text of its own yet.
inline constexpr std::array<uint16_t, 0> kLadHelp{};

}  // namespace help

// ---------------------------------------------------------------------------
// Outputs and call boxes
// ---------------------------------------------------------------------------

namespace msg {

// A call's parameter field takes a letter or a full stop to begin its
// operand.
inline constexpr uint16_t kLadParameterNeedsOperand = 275;

inline constexpr uint16_t kLadOutputMessages[] = {kLadParameterNeedsOperand, kLadNoInsertionHere, kLadGridFull,
                                                  kLadBlockFull, kLadInternalError};

}  // namespace msg

// ---------------------------------------------------------------------------
// The ladder editor's main loop
// ---------------------------------------------------------------------------

namespace msg {

// The block cannot be drawn in ladder diagram: it is shown in STL.
inline constexpr uint16_t kLadNotDrawable = 49;
// Key 127 with the cursor in front of the first statement.
inline constexpr uint16_t kLadNothingToRestoreHere = 64;
// The block has no name any more after the block header editor.
inline constexpr uint16_t kLadBlockHasNoName = 103;
// "Save allocation Table" while no allocation table is open.
inline constexpr uint16_t kLadAllocationTableClosed = 133;
// Standing prompt of a call in a new rung: the block to call.
inline constexpr uint16_t kLadEnterCalledBlock = 512;
inline constexpr uint16_t kLadNoMemory = 900;
inline constexpr uint16_t kLadNoMoreWindows = 902;
// Shown by the block backup the loop takes and restores: no memory for
// the copy, nothing to restore, restore the block?
inline constexpr uint16_t kLadNoUndoCopy = 62;
inline constexpr uint16_t kLadNothingToUndo = 65;
inline constexpr uint16_t kLadRestoreQuestion = 66;

inline constexpr uint16_t kLadEditorMessages[] = {
    kLadNotDrawable,   kLadNothingToRestoreHere, kLadBlockHasNoName, kLadAllocationTableClosed,
    kLadEnterCalledBlock, kLadNoMemory,          kLadNoMoreWindows,  kLadNoUndoCopy,
    kLadNothingToUndo, kLadRestoreQuestion};

}  // namespace msg

namespace help {

// The ladder editor while its key loop runs.
inline constexpr uint16_t kLadderEditorLoop = 2400;
inline constexpr uint16_t kLadEditorHelp[] = {kLadderEditorLoop};

}  // namespace help

// ---------------------------------------------------------------------------
// Element insertion
// ---------------------------------------------------------------------------

namespace msg {

// No room for a further element here, or the brackets would nest too
// deeply.
inline constexpr uint16_t kLadNoFurtherElement = 504;
// F2 where no branch can hang.
inline constexpr uint16_t kLadNoBranchHere = 505;
// F2 on the output of a rung whose output is a call.
inline constexpr uint16_t kLadNoBranchFromCall = 511;
// A branch whose brackets would nest too deeply.
inline constexpr uint16_t kLadBranchTooDeep = 519;

inline constexpr uint16_t kLadInsertionMessages[] = {kLadNoFurtherElement, kLadNoBranchHere, kLadNoBranchFromCall,
                                                     kLadBranchTooDeep};

}  // namespace msg

// ---------------------------------------------------------------------------
// Operand entry and the operand dialog
// ---------------------------------------------------------------------------

namespace msg {

// The agreement of operand, tag and long text with the allocation table,
// as in the statement-list line entry.
inline constexpr uint16_t kLadOpTableFull = 213;
inline constexpr uint16_t kLadOpNotAllocatable = 214;          // ~ area, operand or mnemonic
inline constexpr uint16_t kLadOpNotPermitted = 216;
// A new element of a rung whose instruction the program kind does not
// permit: no operand can be stored for it, and the element is taken back
// with what was drawn with it.
inline constexpr uint16_t kLadOpNewElementNotPermitted = 254;  // ~ mnemonic
inline constexpr uint16_t kLadOpTagHasOtherOperand = 219;      // question: ~ tag, ~ its operand
inline constexpr uint16_t kLadOpAreaUnknown = 253;
inline constexpr uint16_t kLadOpAreaNotPermitted = 255;        // ~ area, ~ mnemonic
inline constexpr uint16_t kLadOpNoOperand = 256;               // ~ mnemonic
inline constexpr uint16_t kLadOpNoFreeLabel = 273;
inline constexpr uint16_t kLadOpTakeTagOperand = 522;          // question: ~ the tag's operand[, ~ mnemonic]
inline constexpr uint16_t kLadOpOperandHasOtherTag = 554;      // question: ~ operand, ~ its tag
inline constexpr uint16_t kLadOpAgreementRefused = 555;
inline constexpr uint16_t kLadOpMadeUpTagUsed = 557;           // ~ tag, ~ its operand
// The called block of a CAL or CALC: no valid block name, or its file
// cannot be opened, closed or read.
inline constexpr uint16_t kLadOpInvalidBlock = 832;            // ~ the operand
inline constexpr uint16_t kLadOpBlockFileNotOpened = 310;
inline constexpr uint16_t kLadOpBlockFileNotClosed = 311;
inline constexpr uint16_t kLadOpFileDamaged = 318;
// The location text of the operand lists' internal error.
inline constexpr const char* kLadOpListLocation = "C:\\VG\\KGETADR";

inline constexpr uint16_t kLadOperandMessages[] = {
    kLadOpTableFull,          kLadOpNotAllocatable,   kLadOpNotPermitted,    kLadOpTagHasOtherOperand,
    kLadOpAreaUnknown,        kLadOpAreaNotPermitted, kLadOpNoOperand,       kLadOpNoFreeLabel,
    kLadOpTakeTagOperand,     kLadOpOperandHasOtherTag, kLadOpAgreementRefused, kLadOpMadeUpTagUsed,
    kLadOpInvalidBlock,       kLadOpBlockFileNotOpened, kLadOpBlockFileNotClosed, kLadOpFileDamaged,
    kLadInternalError,        kLadNoMoreWindows,      kLadGridFull,          kLadOpNewElementNotPermitted};

}  // namespace msg

// Rows, boxes and segments of the ladder editor.
namespace msg {
inline constexpr uint16_t kLadNoElementToMakeRoomFor = 502;
inline constexpr uint16_t kLadDiagramFull = 501;
inline constexpr uint16_t kLadNoBoxRowBelowEnd = 516;
inline constexpr uint16_t kLadNoSegmentStartToDelete = 202;

// F6 finds nothing to shift right at the cursor.
inline constexpr uint16_t kLadNothingToShift = 500;
// A box statement on a box's bottom edge.
inline constexpr uint16_t kLadNoBoxOnBottomEdge = 509;
// SPA where no new rung can start.
inline constexpr uint16_t kLadJumpNeedsOwnRung = 517;
// A segment start on the end row when it is the grid's last.
inline constexpr uint16_t kLadNoRoomForSegmentStart = 400;
// A class of the operations menu that has no box (the blank item).
inline constexpr uint16_t kLadKeyNotValidHere = 205;

inline constexpr uint16_t kLadRowMessages[] = {kLadNoElementToMakeRoomFor, kLadDiagramFull, kLadNoBoxRowBelowEnd,
                                               kLadNoSegmentStartToDelete, kLadNothingToShift,
                                               kLadNoBoxOnBottomEdge, kLadJumpNeedsOwnRung,
                                               kLadNoRoomForSegmentStart, kLadKeyNotValidHere,
                                               kLadNoInsertionHere, kLadGridFull};
}  // namespace msg

// ---------------------------------------------------------------------------
// Deletion of elements
// ---------------------------------------------------------------------------

namespace msg {

// Del on a rung's rail or its only output: delete the whole rung?
inline constexpr uint16_t kLadDeleteRungQuestion = 43;
// Del on a call box: delete it with its parameters?
inline constexpr uint16_t kLadDeleteCallBoxQuestion = 306;
// Del on a junction or an empty cell of a line, or a deletion whose result
// the diagram could not show.
inline constexpr uint16_t kLadNothingToDeleteHere = 514;

inline constexpr uint16_t kLadDeletionMessages[] = {kLadDeleteRungQuestion, kLadDeleteCallBoxQuestion,
                                                    kLadNothingToDeleteHere};

}  // namespace msg
