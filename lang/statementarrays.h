// The statement arrays of the block in the editor (image, texts, fields
// and kinds of the BlockContext, one entry per statement index) and the
// operations that move statements as a whole; the editors' one undo copy;
// the editor tables and the STL line table, which lays a block's
// statements out into display lines with a box for every block call.
#pragma once

#include <cstdint>

struct BlockContext;
struct EditorTables;

// Line codes of the STL line table (word 0 of a row); words 16 and 17 hold
// statement indices.
namespace stlline {
inline constexpr int kCodeWord = 0;
inline constexpr int kFirstStatementWord = 16;
inline constexpr int kSecondStatementWord = 17;

inline constexpr uint16_t kStatement = 100;        // word 16 the statement
inline constexpr uint16_t kBoxTop = 101;
inline constexpr uint16_t kBoxCall = 102;          // word 16 the call
inline constexpr uint16_t kBoxCallHeader = 103;    // word 16 the call, word 17 its header
inline constexpr uint16_t kBoxLine1 = 104;         // word 16 the header
inline constexpr uint16_t kBoxLine2 = 105;
inline constexpr uint16_t kBoxLine3 = 106;
inline constexpr uint16_t kBoxAboveParameters = 107;
inline constexpr uint16_t kBoxParameters = 108;    // word 16 left, word 17 right line
inline constexpr uint16_t kBoxBottom = 109;
inline constexpr uint16_t kSegment = 116;          // word 16 the statement
inline constexpr uint16_t kEnd = 200;

// Row 1249 is the last row the layout reaches: the end row at the latest.
inline constexpr int kLastRow = 1249;
// The column word of a parameter line of the left and the right side.
inline constexpr uint16_t kLeftColumn = 0;
inline constexpr uint16_t kRightColumn = 42;
// Statement map entries of statements without a line.
inline constexpr uint16_t kNoEntry = 0xFFFF;
// A call box holds at most this many parameter lines.
inline constexpr uint16_t kMaxParameterLines = 64;
}  // namespace stlline

// Allocates the line table, the line map and the statement map, zero
// filled, and with `online` not 0 the three tables of the online display.
// 1, or 0 after message 900 with none of them kept.
uint16_t allocEditorTables(EditorTables& tables, uint16_t online);
// Frees the tables (the online ones too with `online` not 0); the freed
// pointers become null.
void freeEditorTables(EditorTables& tables, uint16_t online);
// The counters of the display to their start values (the second to 1) and
// the line table and both maps to zero bytes.
void resetEditorTables(EditorTables& tables);
// Lays the statements from the code start to statementCount - 1 out into
// the line table and fills the statement map: 1 built; 0 after message 224
// (more than 1249 rows: the table ends at row 1249), 227 (a call with more
// than 64 parameter lines) or 228 (a call's lines run past the block end),
// the latter two ending the table at row 0.
uint16_t buildStlLineTable(const BlockContext& context, EditorTables& tables);

// Inserts an empty statement at the current statement: 1 inserted (or the
// current statement lies behind the block, nothing to do); 0 after message
// 115 on a parameter line or a call header, or 109 when the block holds
// 520 statements.
uint16_t insertEditorLine(BlockContext& context);
// Deletes n statements from the current statement on, at most up to index
// 519; the entries behind move down and the freed ones at the end are zero.
void deleteEditorLines(BlockContext& context, int16_t n);

// The undo copy of a deletion: the statements first .. first + n - 1 (n
// cut to index 520).  Any older copy is freed first; message 62 when the
// copy cannot be allocated (no copy then).
void saveDeletedLines(BlockContext& context, int16_t first, int16_t n);
// Puts the saved statements back in front of the current statement after
// question 63: 1 restored (the copy is gone, the block marked modified);
// 0 with no copy (prompt 65), answered no, or when the block would pass
// 521 units (message 218, the copy kept).
uint16_t undoDeletedLines(BlockContext& context);
// The full copy of the block from unit 0 for the ladder editor: any older
// copy is freed first; message 62 when it cannot be allocated (no copy).
void saveBlockBackup(BlockContext& context);
// Puts the full copy back after question 66: the block, its statement
// count and current statement become those of the copy, the copy is gone;
// 1.  0 with no copy (prompt 65) or answered no.
uint16_t restoreBlockBackup(BlockContext& context);
// Frees the undo copy of either kind and clears its three counters.
void freeBlockBackup(BlockContext& context);
