// The ladder editor's main loop and what it hands its keys and menu items
// to: the editor behind kedit with its windows and undo buffers, and the
// editing functions of elements, branches, rows, boxes, call boxes and
// operands that the loop calls.  Private to lad/.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;
struct LadderView;
struct RequestContext;
struct SessionRecord;

namespace ladeditor {

// The bits of ladFreeWorkBuffers' mask, one per undo buffer.
inline constexpr uint16_t kUndoStatements = 0x01;
inline constexpr uint16_t kUndoTexts = 0x02;
inline constexpr uint16_t kUndoKinds = 0x04;
inline constexpr uint16_t kUndoFields = 0x08;
inline constexpr uint16_t kUndoGrid = 0x10;
inline constexpr uint16_t kUndoMap = 0x20;
inline constexpr uint16_t kAllUndoBuffers = 0x3F;

// The bits of ladCloseWindows' mask, one per window.
inline constexpr uint16_t kInfoLineWindow = 0x1;
inline constexpr uint16_t kSoftKeyWindow = 0x2;
inline constexpr uint16_t kLadderWindow = 0x4;
inline constexpr uint16_t kStatusWindow = 0x8;
inline constexpr uint16_t kAllWindows = 0xF;

// The key code an editing function that reads keys itself takes for "the
// key that started me": pushed before it is called.
inline constexpr uint16_t kStartedByKey = 0xFFFF;

}  // namespace ladeditor

// The ladder editor behind kedit: with printLast above printFirst it prints
// the block in ladder diagram and gives the printout's result; otherwise
// it edits the block: 1 left with Esc, 2 the block is to be shown in
// statement list (the session's presentation words say so), 0 it could not
// start or the block lost its name, or the main-menu command of an Alt
// hotkey.
uint16_t runLadderEditor(EditorTables& tables, BlockContext& block, SessionRecord& session, int16_t printFirst,
                         int16_t printLast);

// Shows the message when it is not 0, then frees the undo buffers of the
// view whose bits (ladeditor::kUndo...) are set; their pointers become
// null.
void ladFreeWorkBuffers(LadderView& view, uint16_t mask, uint16_t message);
// Closes the windows whose bits (ladeditor::k...Window) are set; a handle
// below 0 names no window.
void ladCloseWindows(int16_t infoLine, int16_t softKeys, int16_t ladder, int16_t statusLine, uint16_t mask);

// ---------------------------------------------------------------------------
// The editing functions the loop calls.
// ---------------------------------------------------------------------------

// Branches, rows, boxes and segments.
uint16_t ladOpenBranch(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
uint16_t ladOpenRows(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view, int16_t n);
void ladShiftRight(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
uint16_t ladInsertBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                      SessionRecord& session, int16_t instructionClass);
uint16_t ladInsertBoxRow(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
uint16_t ladInsertSegmentStart(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                               SessionRecord& session);
uint16_t ladDeleteSegmentStart(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                               SessionRecord& session);
uint16_t ladDeleteSegment(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session);
// Element insertion.
uint16_t ladInsertElement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session);
void ladReplaceElement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                       int16_t onCompare);
// Parallel branches and new rungs, drawn with keys.
uint16_t ladDrawBranch(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                       int16_t softKeys, SessionRecord& session);
uint16_t ladNewRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                    int16_t softKeys, SessionRecord& session);
// Outputs and call boxes.
uint16_t ladPlaceOutput(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        int16_t softKeys, SessionRecord& session);
uint16_t ladInsertCallBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          SessionRecord& session, int16_t row, int16_t mode);
// Deletion of the element under the cursor.
void ladDeleteElement(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// The whole rung under the cursor, after the user agrees.
void ladDeleteRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// The contact or compare under the cursor, the statements around it tidied.
void ladDeleteContact(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// Operand entry of the element under the cursor.
uint16_t kGetAdr(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                 SessionRecord& session);

// ---------------------------------------------------------------------------
// Element insertion: where a new contact or compare goes and the statements
// around it that change with it.  Each gives 1 done (or found), 0 not.
// ---------------------------------------------------------------------------

// The statement of the nearest element left / right of the cursor on its
// line; the flag tells whether a parallel group closes on the left / opens
// on the right instead.
uint16_t ladNeighbourLeft(EditorTables& tables, LadderView& view, int16_t& statement, uint16_t& parallelLeft);
uint16_t ladNeighbourRight(EditorTables& tables, LadderView& view, int16_t& statement, uint16_t& parallelRight);
// The index behind / in front of the parallel group beside the cursor,
// its brackets made where the group needs them.
uint16_t ladFindParallelLeft(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index);
uint16_t ladFindParallelRight(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index);
// Inserts the new element's statement at index (first form L / LN).
uint16_t ladInsertElementStatement(BlockContext& block, EditorTables& tables, LadderView& view, int16_t& index,
                                   int16_t firstForm, uint16_t& wrap);
// An O contact at index opens an O( term of its own and becomes L.
uint16_t ladOpenOrGroup(BlockContext& block, EditorTables& tables, int16_t& index, int16_t& value);
// A compare at index goes into U( and ).
uint16_t ladWrapCompare(BlockContext& block, EditorTables& tables, int16_t& index, uint16_t& shifted);
// The bracket pair directly around the compare at index.
uint16_t ladFindCompareBrackets(BlockContext& block, int16_t index, int16_t& opening, int16_t& closing);
// An OR of AND terms in front of index goes into U( and ).
uint16_t ladWrapOrTerms(BlockContext& block, EditorTables& tables, int16_t& index, int16_t& opening,
                        int16_t& closing, int16_t flag);
// U( and ) directly around the range.
uint16_t ladFindAndBracket(BlockContext& block, int16_t first, int16_t last, int16_t& opening, int16_t& closing);
// Widens the range until every bracket in it is closed.
uint16_t ladBalanceRange(BlockContext& block, int16_t& first, int16_t& last);

// ---------------------------------------------------------------------------
// Parallel branches and new rungs: the drawing on the grid turned into
// statements.  Each gives 1 done (or found), 0 refused or left, or the
// main-menu command of a hotkey that ended an operand entry.
// ---------------------------------------------------------------------------

// Whether a branch starting in startColumn and ending in `column` (on
// `row`) finds a line above it, not above topRow, to join.
uint16_t ladFindBranchRow(const EditorTables& tables, int16_t column, int16_t row, int16_t topRow,
                          int16_t startColumn);
// The branch drawn on startRow from startColumn to endColumn, closed up to
// closeRow below the line of upperRow, made an O term of the line above.
uint16_t ladConvertBranch(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                          int16_t startColumn, int16_t startRow, int16_t endColumn, int16_t closeRow,
                          int16_t upperRow, SessionRecord& session);
// The elements of the new rung on the cursor row made its statements.
uint16_t ladConvertRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                        SessionRecord& session);
// Whether the block's statements can still be drawn: a scan into tables of
// its own, the view's grid untouched.  1 also when no tables could be had
// for it.
uint16_t ladBlockDrawable(BlockContext& block, const LadderView& view);

// ---------------------------------------------------------------------------
// Operand entry: the operand dialog of an element, its window, and the
// operand lists under the rungs kept in step with the allocation table.
// ---------------------------------------------------------------------------

struct Statement;

// The operand, tag and long text of a box or word instruction just placed
// (the view's pending class), in a dialog beside its row: 0 nothing stored,
// 1 stored, or the main-menu command of an Alt hotkey.
uint16_t enterBoxOperand(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                         SessionRecord& session);
// Opens the 70 by 3 dialog window below the element under the cursor
// (placement 0, its row `rowOffset` rows above the element's row + 1) or
// beside the cursor row (placement 1), kept inside the ladder window; on a
// rung row an arrow on its top frame points at the element.  1 opened
// (handle set, its cursor at column 1, row 1), 0 after message 902.
uint16_t openOperandWindow(int16_t window, EditorTables& tables, LadderView& view, int16_t& handle,
                           int16_t rowOffset, int16_t placement);
// Brings the operand lists of the rungs in step with the allocation table
// for the current statement's operand: every rung that uses it lists it
// when it has an entry and not when it has none.  Only while long texts are
// shown; the cursor row moves with the rows inserted or deleted above it.
void updateOperandLists(BlockContext& block, EditorTables& tables, LadderView& view);

// The name of the block a CAL or CALC calls ("FB012"), from its block type
// (FB, SB, PB) and number (0-255) into a buffer of 6 bytes: 1, or 0 (the
// name empty) when the statement names no such block.
uint16_t calledBlockName(const Statement& call, char* name);
// Whether the operand dialog takes an element of this mnemonic (not a
// parameter line's size letter): the code word the mnemonic stands for
// must be one that the program kind in force permits.
bool dialogMnemonicPermitted(const char* mnemonic);
// The operand dialog on the window at its cursor: mnemonic (up to 4
// characters, or for a parameter line its size letter), operand, tag and
// long text (buffers as the STL line entry's), statement the current
// statement's two words.  0 left with Esc (the statement as it was), 1
// stored, 6 stored with Up, or the main-menu command of an Alt hotkey (the
// statement as it was).
uint16_t runOperandDialog(int16_t window, char* mnemonic, char* operand, char* tag, char* longText,
                          Statement& statement, BlockContext& block, SessionRecord& session);
// The dialog line drawn without input, its operand field at (column, row).
void drawOperandDialog(int16_t window, int16_t column, int16_t row, BlockContext& block, SessionRecord& session,
                       char* mnemonic, char* operand, char* tag, char* longText);
// The check before storing, finished in `field` (2 operand, 3 tag, 4 long
// text): 1 accepted (the texts as they are to be stored, the statement
// encoded unless the operand is a jump label), 0 refused with `field` the
// one to go on in (2 or 3).
uint16_t checkOperandDialog(BlockContext& block, SessionRecord& session, int16_t group, Statement& statement,
                            int16_t& field, char* mnemonic, char* operand, char* tag, char* longText,
                            uint8_t kindByte);

// Places a box (mode 0 in a new rung at the cursor, 1 into the box row
// under the cursor) or a jump rung (mode 2) for the view's pending class,
// its statement inserted or replaced and its operand asked for: 1 entered,
// 0 refused or cancelled (the undo set taken back), or the main-menu
// command of the hotkey that ended the entry.
uint16_t ladPlaceBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view,
                     SessionRecord& session, int16_t mode);

// ---------------------------------------------------------------------------
// Deletion of the element under the cursor (Del): the class of the cursor
// position and one deletion per class.  Each tests the statements it
// removes before it changes anything, patches the grid in place, and ends
// with the window redrawn and the cursor normalised where it changed
// something.
// ---------------------------------------------------------------------------

// The class of the cursor position, 0 (nothing) to 9; a cursor on a
// junction in a horizontal line moves onto the wire beside it.
int16_t ladClassifyDeletion(EditorTables& tables, LadderView& view);
// The run of empty rows at the cursor (one row kept at each end where a
// line passes in the output column).
void ladDeleteEmptyRows(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// A text or blank row of a box, or the whole box with its rung head when
// its only text row is under the cursor.
void ladDeleteBoxRow(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// The call box with its header and parameter lines, after the user agrees.
void ladDeleteCallBox(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// The output under the cursor, the outputs below it closing up.
void ladDeleteOutput(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// A piece of line; two lines of elements too far apart close up.
void ladDeleteLine(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// The column pair of the wire under the cursor, from the whole rung; an
// element in that column leaves it to ladDeleteContact.
void ladDeleteWireColumn(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
// The jump under the cursor with its rung head.
void ladDeleteJumpRung(int16_t window, BlockContext& block, EditorTables& tables, LadderView& view);
